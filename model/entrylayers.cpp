#include "model/entrylayers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/entrydetails.h"
#include "model/entryrecord.h"
#include "model/records.h"
#include "model/smartshapes.h"
#include "shell/hostinterface.h"

namespace {

// Both offsets address two-byte values inside a region record, so neither may exceed 18 while the
// size is 20.
constexpr int RegionRecordSize = 20;
constexpr int RegionStartMeasureOffset = 4;
constexpr int RegionEndMeasureOffset = 14;

using namespace entryrecord;

// The end measure of the host's second region record: how far a layer may reach.
int ScoreEndMeasure() {
    std::uint32_t unused = 0;
    std::uint8_t selection[RegionRecordSize] = {};
    std::uint8_t extent[RegionRecordSize] = {};
    fx::GetCurERegions(&unused, selection, extent);
    std::int16_t start = bytes::ReadSigned16(extent, RegionStartMeasureOffset);
    std::int16_t end = bytes::ReadSigned16(extent, RegionEndMeasureOffset);
    if (start == 0 && end == 0) return 0;
    return end;
}

std::int16_t SlotOfStaff(int staffID) {
    return fx::InstToSlot(static_cast<std::int16_t>(staffID), 0);
}

// The host addresses staves by slot while the classes here keep staff IDs, so the ID is converted
// at each load. Callers check for null and release the frame with FreeTGF.
fx::Frame* LoadFrame(int staffID, int measure, int layerIndex, bool loadFlag) {
    return fx::LoadTGF(0, SlotOfStaff(staffID), static_cast<std::int16_t>(measure),
                       static_cast<std::int16_t>(layerIndex), loadFlag ? 1 : 0);
}

bool IsReadOnly(const fx::Frame* frame) { return frame->readOnly != 0; }

bool HostShowsLayer(int layerIndex) {
    return fx::GetShowLayer(static_cast<std::int16_t>(layerIndex)) != 0;
}

// A negative count is raised to zero because Load casts the result to size_t, where a negative
// number would become an enormous vector size.
int MaximumLayers() { return std::max<int>(fx::GetMaxLayers(), 0); }

// The frame is normalized before the host changes it. A zero result means refusal, and after
// success pointers to the frame's records must be fetched again.
[[nodiscard]] fx::Result16 InsertRecords(fx::Frame* frame, int index, int count) {
    NormalizeEntryFrame(frame);
    return fx::InsertEXENTRY(frame, index, count);
}

[[nodiscard]] fx::Result16 DeleteRecords(fx::Frame* frame, int index, int count) {
    NormalizeEntryFrame(frame);
    return fx::DeleteEXENTRY(frame, index, count);
}

std::uint32_t RecordNumber(const fx::Frame* frame, int index) {
    return bytes::Read32(FrameRecord(frame, index), NumberOffset);
}

// Must be asked before a save, since zero is the number of a record that the host has not yet
// numbered.
bool HasUnnumberedRecord(const fx::Frame* frame) {
    for (int index = 0; index < frame->entryCount; ++index) {
        if (RecordNumber(frame, index) == 0) return true;
    }
    return false;
}

// A frame left out with the load flag clear is a cell without entries.
std::span<const std::uint8_t> RecordsOf(const fx::Frame* frame) {
    if (frame == nullptr) return {};
    return {frame->entries, static_cast<std::size_t>(frame->entryCount) * fx::EntryRecordSize};
}

int EntryCountOf(const std::vector<fx::Frame*>& frames) {
    int count = 0;
    for (const fx::Frame* frame : frames) {
        // Slots are null for layers or measures that were not loaded; they add nothing to the
        // count used for reserving.
        if (frame != nullptr) count += frame->entryCount;
    }
    return count;
}

void CopyRecord(std::uint8_t* destination, const std::uint8_t* source) {
    // The destination's number is read before memcpy overwrites it and written back afterwards, so
    // the copy keeps its own identity instead of claiming the source's number. Flag bits outside
    // the two masks are dropped from the copy.
    std::uint32_t ownNumber = bytes::Read32(destination, NumberOffset);
    std::memcpy(destination, source, fx::EntryRecordSize);
    bytes::Write32(destination, NumberOffset, ownNumber);
    bytes::Write32(destination, FlagsOffset,
                   bytes::Read32(destination, FlagsOffset) & CopiedFlagsMask);
    bytes::Write16(destination, SecondFlagsOffset,
                   bytes::Read16(destination, SecondFlagsOffset) & CopiedSecondFlagsMask);
}

// Replaces the destination's records by copies of the source's. A host that refuses to make
// room leaves a frame whose records do not match the source's, so the copy fails.
bool CopyRecordsInto(std::span<const std::uint8_t> records, fx::Frame* destination) {
    auto count = static_cast<int>(records.size() / fx::EntryRecordSize);
    if (destination->entryCount > 0 &&
        DeleteRecords(destination, 0, destination->entryCount) == 0) {
        return false;
    }
    if (count > 0 && InsertRecords(destination, 0, count) == 0) return false;
    if (destination->entryCount != count) return false;
    for (int index = 0; index < count; ++index) {
        CopyRecord(FrameRecord(destination, index),
                   records.data() + static_cast<std::size_t>(index) * fx::EntryRecordSize);
    }
    return true;
}

// The key holds the entry number in bytes 0 to 3 and n, the tuplet's index on that entry, in bytes
// 4 and 5; the last two bytes stay zero. Entry 300 with two tuplets therefore takes two records,
// with n 0 and 1.
[[nodiscard]] bool SaveTuplet(std::uint32_t entryNumber, int n, const std::uint8_t* description) {
    FCTuplet tuplet;
    std::uint8_t keys[8] = {};
    bytes::Write32(keys, 0, entryNumber);
    bytes::Write16(keys, 4, static_cast<std::uint16_t>(n));
    return fx::SaveEData(tuplet.GetTag(), keys, description, TupletDescriptionSize,
                         tuplet.GetVersionStamp()) != 0;
}

constexpr bool IsDroppedByCopy(const EntryMarkers& markers) {
    return (markers.flags & CopiedFlagsMask) == 0 &&
           (markers.secondFlags & CopiedSecondFlagsMask) == 0;
}

// What lets a record without an entry object be passed over when its attachments go.
static_assert(
    IsDroppedByCopy(FCTuplet::Markers) && IsDroppedByCopy(FCArticulation::Markers) &&
    IsDroppedByCopy(FCLyricSyllable::Markers) && IsDroppedByCopy(FCEntryAlterMod::Markers) &&
    IsDroppedByCopy(FCBeamMod::Markers) && IsDroppedByCopy(FCBrokenBeamMod::Markers) &&
    IsDroppedByCopy(FCSecondaryBeamBreakMod::Markers) && IsDroppedByCopy(FCStemMod::Markers) &&
    IsDroppedByCopy(FCCustomStemMod::Markers) && IsDroppedByCopy(FCDotMod::Markers) &&
    IsDroppedByCopy(FCTieMod::Markers) && IsDroppedByCopy(FCAccidentalMod::Markers) &&
    IsDroppedByCopy(FCNoteheadMod::Markers) && IsDroppedByCopy(FCPercussionNoteMod::Markers) &&
    IsDroppedByCopy(FCPerformanceMod::Markers) && IsDroppedByCopy(FCSmartShapeEntryMark::Markers));

bool CarriesDroppedMarker(const std::uint8_t* record) {
    return (bytes::Read32(record, FlagsOffset) & ~CopiedFlagsMask) != 0 ||
           (bytes::Read16(record, SecondFlagsOffset) & ~CopiedSecondFlagsMask) != 0;
}

// Every kind of attachment marks its entry with a marker a copy drops, so a note without one
// holds none; a rest may hold records whose markers making it a rest cleared.
bool RecordMayHoldAttachments(const std::uint8_t* record) {
    constexpr std::uint32_t NoteEntryFlag = std::uint32_t{1} << FCNoteEntry::NoteEntryBit;
    return CarriesDroppedMarker(record) ||
           (bytes::Read32(record, FlagsOffset) & NoteEntryFlag) == 0;
}

// Deletes what is attached to the record at index through the entry object standing for it,
// pointed at the record first (deletions before may have moved it), or through a passing
// entry when none stands for it.
bool DeleteAttachmentsOfRecord(fx::Frame* frame, int index, FCNoteEntry* entry) {
    if (entry == nullptr || entry->GetFrame() != frame) {
        return FCNoteEntry(FrameRecord(frame, index), frame, nullptr).DeleteAttachments();
    }
    entry->Retarget(FrameRecord(frame, index), frame);
    return entry->DeleteAttachments();
}

}  // namespace

// Callers take a zero result as a failed save.
fx::Result16 SaveEntryFrame(fx::Frame* frame) {
    NormalizeEntryFrame(frame);
    return fx::SaveTGF(frame);
}

// ---- FCNoteEntryCell ----

FCNoteEntryCell::~FCNoteEntryCell() { FreeFrames(); }

// Null means either an index out of range or a layer that was not loaded, so callers need one
// check for both.
fx::Frame* FCNoteEntryCell::GetFrame(int layerIndex) const {
    if (layerIndex < 0 || layerIndex >= static_cast<int>(frames_.size())) return nullptr;
    return frames_[static_cast<std::size_t>(layerIndex)];
}

// Named selections are tried first. Otherwise 1 to 4 picks a single layer, so 3 matches layer
// index 2, and any remaining value is a bit set starting at bit 8. With 0x500, if that is no named
// value, bits 8 and 10 are set: layers 0 and 2 match, while layer 1 tests bit 9 and does not.
bool FCNoteEntryCell::WantsLayer(int layerIndex) const {
    switch (layerSelection_) {
        case NoLayers:
            return false;
        case HiddenLayers:
            return !HostShowsLayer(layerIndex);
        case AllLayers:
            return true;
        case ShownLayers:
            return HostShowsLayer(layerIndex);
        default:
            break;
    }
    if (layerSelection_ >= 1 && layerSelection_ <= 4) return layerIndex == layerSelection_ - 1;
    return (layerSelection_ >> (8 + layerIndex) & 1) != 0;
}

// Layers that the selection leaves out keep a null slot. A wanted layer that fails to load
// abandons the whole cell, so no partly loaded cell remains.
bool FCNoteEntryCell::Load() {
    FreeFrames();
    frames_.assign(static_cast<std::size_t>(MaximumLayers()), nullptr);
    for (int layerIndex = 0; layerIndex < static_cast<int>(frames_.size()); ++layerIndex) {
        if (!WantsLayer(layerIndex)) continue;
        fx::Frame* frame = LoadFrame(staffID_, measure_, layerIndex, loadFlag_);
        if (frame == nullptr) {
            FreeFrames();
            return false;
        }
        frames_[static_cast<std::size_t>(layerIndex)] = frame;
    }
    BuildEntries();
    return true;
}

// Each layer has a chain of its own.
void FCNoteEntryCell::BuildEntries() {
    PrepareEntries(EntryCountOf(frames_));
    for (fx::Frame* frame : frames_) {
        if (frame != nullptr) AppendFrameEntries(frame, nullptr);
    }
}

// Stops at the first refusal, so frames saved before it stay saved. A cell with no frames counts
// as saved.
bool FCNoteEntryCell::Save() {
    for (fx::Frame* frame : frames_) {
        if (frame == nullptr || IsReadOnly(frame)) continue;
        if (SaveEntryFrame(frame) == 0) return false;
    }
    return true;
}

// Each frame loses all its zero-duration entries before it is saved, once: a frame saved between
// two deletions would hand the host entries of no duration, inside tuplets too.
bool FCNoteEntryCell::EraseZeroDurationEntries() {
    bool erased = true;
    // A refusal ends the loop: frames already handled stay saved, and later ones are not touched.
    for (fx::Frame* frame : frames_) {
        if (frame == nullptr || IsReadOnly(frame)) continue;
        if (!EraseFromFrame(frame)) {
            erased = false;
            break;
        }
    }
    // The deletions gave the frames new buffers, so the entries are rebuilt whatever the saves.
    BuildEntries();
    return erased;
}

// Deletes the frame's zero-duration entries with their attachments; false when the host refused,
// the frame then not saved.
bool FCNoteEntryCell::EraseFromFrame(fx::Frame* frame) {
    int first = 0;
    while (first < GetCount() && GetItemAt(first)->GetFrame() != frame) ++first;
    bool hasEntries = first + frame->entryCount <= GetCount();
    bool erased = false;
    // From the back, so that the records before keep their indexes, though not their addresses.
    for (int index = frame->entryCount - 1; index >= 0; --index) {
        if (bytes::Read16(FrameRecord(frame, index), DurationOffset) != 0) continue;
        if (!DeleteAttachmentsOfRecord(frame, index,
                                       hasEntries ? GetItemAt(first + index) : nullptr) ||
            DeleteRecords(frame, index, 1) == 0) {
            return false;
        }
        erased = true;
    }
    return !erased || SaveEntryFrame(frame) != 0;
}

void FCNoteEntryCell::FreeFrames() {
    ClearEntries();
    for (fx::Frame*& frame : frames_) {
        if (frame != nullptr) fx::FreeTGF(frame);
        frame = nullptr;
    }
}

// ---- FCNoteEntryLayer ----

FCNoteEntryLayer::FCNoteEntryLayer(int layerIndex, int staffID, int firstMeasure, int lastMeasure)
    : FCNoteEntryLayer(layerIndex, staffID, firstMeasure, lastMeasure, ScoreEndMeasure()) {}

FCNoteEntryLayer::FCNoteEntryLayer(int layerIndex, int staffID, int firstMeasure, int lastMeasure,
                                   int scoreEndMeasure)
    : layerIndex_(layerIndex),
      staffID_(staffID),
      firstMeasure_(std::max(firstMeasure, 1)),
      lastMeasure_(lastMeasure) {
    if (lastMeasure_ == -1 || lastMeasure_ > scoreEndMeasure) lastMeasure_ = scoreEndMeasure;
}

FCNoteEntryLayer::~FCNoteEntryLayer() { FreeFrames(); }

fx::Frame* FCNoteEntryLayer::GetFrame(int measure) const {
    // Slots count from the first measure: in a layer starting at measure 5, measure 7 is slot 2.
    int slot = measure - firstMeasure_;
    if (slot < 0 || slot >= static_cast<int>(frames_.size())) return nullptr;
    return frames_[static_cast<std::size_t>(slot)];
}

bool FCNoteEntryLayer::SkipsLayer(int layerIndex) const {
    // The host is asked about visibility only when the layer is limited to visible ones.
    return visibleOnly_ && !HostShowsLayer(layerIndex);
}

bool FCNoteEntryLayer::Load() {
    if (!LoadFrames()) return false;
    BuildEntries();
    return true;
}

bool FCNoteEntryLayer::LoadFrames() {
    FreeFrames();
    if (MeasureCount() < 1) return false;
    frames_.assign(static_cast<std::size_t>(MeasureCount()), nullptr);
    if (SkipsLayer(layerIndex_)) return true;
    for (int slot = 0; slot < MeasureCount(); ++slot) {
        fx::Frame* frame = LoadFrame(staffID_, firstMeasure_ + slot, layerIndex_, loadFlag_);
        if (frame == nullptr && loadFlag_) {
            FreeFrames();
            return false;
        }
        frames_[static_cast<std::size_t>(slot)] = frame;
    }
    KeepLoadedRecords();
    return true;
}

void FCNoteEntryLayer::BuildEntriesOfFrames() { BuildEntries(); }

void FCNoteEntryLayer::KeepLoadedRecords() {
    if (!keepLoadedRecords_ || SkipsLayer(layerIndex_)) return;
    loadedCells_.assign(frames_.size(), LoadedCell{});
    loadedRecords_.reserve(static_cast<std::size_t>(EntryCountOf(frames_)) * fx::EntryRecordSize);
    int first = 0;
    for (std::size_t slot = 0; slot < frames_.size(); ++slot) {
        const fx::Frame* frame = frames_[slot];
        // A frame left out with the load flag clear is a cell without entries.
        int count = frame != nullptr ? frame->entryCount : 0;
        if (count > 0) {
            loadedRecords_.insert(loadedRecords_.end(), frame->entries,
                                  frame->entries + count * fx::EntryRecordSize);
        }
        loadedCells_[slot] = LoadedCell{first, count};
        first += count;
    }
}

std::optional<std::span<const std::uint8_t>> FCNoteEntryLayer::LoadedRecords(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(loadedCells_.size())) return std::nullopt;
    const LoadedCell& cell = loadedCells_[static_cast<std::size_t>(slot)];
    if (cell.count < 0) return std::nullopt;
    return std::span<const std::uint8_t>(loadedRecords_)
        .subspan(static_cast<std::size_t>(cell.first) * fx::EntryRecordSize,
                 static_cast<std::size_t>(cell.count) * fx::EntryRecordSize);
}

// A save, even a refused one, may leave the host holding other records than those loaded.
void FCNoteEntryLayer::ForgetLoadedRecords(int slot) {
    if (slot >= 0 && slot < static_cast<int>(loadedCells_.size())) {
        loadedCells_[static_cast<std::size_t>(slot)] = LoadedCell{};
    }
}

// One chain through all measures.
void FCNoteEntryLayer::BuildEntries() {
    PrepareEntries(EntryCountOf(frames_));
    FCNoteEntry* previous = nullptr;
    for (fx::Frame* frame : frames_) {
        if (frame != nullptr) previous = AppendFrameEntries(frame, previous);
    }
}

void FCNoteEntryLayer::FreeFrames() {
    ClearEntries();
    for (fx::Frame* frame : frames_) {
        if (frame != nullptr) fx::FreeTGF(frame);
    }
    frames_.clear();
    loadedRecords_.clear();
    loadedCells_.clear();
}

bool FCNoteEntryLayer::Save() {
    if (frames_.empty()) return false;
    for (int slot = 0; slot < static_cast<int>(frames_.size()); ++slot) {
        if (!SaveFrame(slot)) return false;
    }
    return true;
}

bool FCNoteEntryLayer::SaveMeasure(int measure) {
    int slot = measure - firstMeasure_;
    if (slot < 0 || slot >= static_cast<int>(frames_.size())) return false;
    return SaveFrame(slot);
}

bool FCNoteEntryLayer::SaveAndFreeFrames() {
    if (frames_.empty()) return false;
    // The records hold all the entries changed; they go while the last walk left them cached.
    ClearEntries();
    for (int slot = 0; slot < static_cast<int>(frames_.size()); ++slot) {
        fx::Frame* frame = frames_[static_cast<std::size_t>(slot)];
        if (frame == nullptr || IsReadOnly(frame)) continue;
        ForgetLoadedRecords(slot);
        if (SaveEntryFrame(frame) == 0) return false;
    }
    FreeFrames();
    return true;
}

bool FCNoteEntryLayer::HasReadOnlyFrame() const {
    return std::any_of(frames_.begin(), frames_.end(), [](const fx::Frame* frame) {
        return frame != nullptr && IsReadOnly(frame);
    });
}

// Attachments are deleted first, while the entries still point at valid records. A refusal partway
// leaves earlier frames emptied, so the entries are rebuilt from what remains. The frames are not
// saved here; that takes a call to Save.
bool FCNoteEntryLayer::DeleteAllEntries() {
    if (!DeleteEntryAttachments()) return false;
    for (fx::Frame* frame : frames_) {
        if (frame == nullptr || frame->entryCount == 0 || IsReadOnly(frame)) continue;
        if (DeleteRecords(frame, 0, frame->entryCount) == 0) {
            BuildEntries();
            return false;
        }
    }
    ClearAll();
    return true;
}

// New records get their numbers from the host's save; a reload shows them to the entries.
// A failed save leaves the numbers unassigned, so there is nothing to reload then, and a bare
// copy has no entries to show them to.
bool FCNoteEntryLayer::SaveFrame(int slot) {
    fx::Frame* frame = frames_[static_cast<std::size_t>(slot)];
    if (frame == nullptr || IsReadOnly(frame)) return true;
    bool hadNewRecords = GetCount() > 0 && HasUnnumberedRecord(frame);
    ForgetLoadedRecords(slot);
    if (SaveEntryFrame(frame) == 0) return false;
    return !hadNewRecords || ReloadFrame(slot);
}

// Keeps the old frame when the reload fails: the entries then still point at valid records.
bool FCNoteEntryLayer::ReloadFrame(int slot) {
    fx::Frame* old = frames_[static_cast<std::size_t>(slot)];
    // The location comes from the old frame itself, so the reload fetches the same staff, measure
    // and layer whatever the layer's own fields say.
    fx::Frame* fresh = fx::LoadTGF(old->staffList, static_cast<std::int16_t>(old->slot),
                                   static_cast<std::int16_t>(old->measure),
                                   static_cast<std::int16_t>(old->layerIndex), 1);
    if (fresh == nullptr) return false;
    auto [first, end] = EntriesOf(old);
    // A run whose length differs from the record count means the search did not find exactly this
    // frame's entries. The whole list is then walked, and the frame comparison in the loop filters
    // out the others.
    if (end - first != old->entryCount) {
        first = 0;
        end = GetCount();
    }
    for (int position = first; position < end; ++position) {
        FCNoteEntry* entry = GetItemAt(position);
        if (entry->GetFrame() != old) continue;
        // Records are matched by index: an entry on record 2 of the old frame moves to record 2 of
        // the fresh one. The old frame must live until the loop ends, since the index is looked up
        // in it.
        int index = IndexOfRecordInFrame(old, entry->GetRecord());
        if (index >= 0 && index < fresh->entryCount) {
            entry->Retarget(FrameRecord(fresh, index), fresh);
        }
    }
    fx::FreeTGF(old);
    frames_[static_cast<std::size_t>(slot)] = fresh;
    return true;
}

// One failure does not stop the others; a frame that fails to reload keeps its old contents and
// the result turns false.
bool FCNoteEntryLayer::ReloadFrames() {
    bool reloaded = true;
    for (int slot = 0; slot < static_cast<int>(frames_.size()); ++slot) {
        if (frames_[static_cast<std::size_t>(slot)] != nullptr && !ReloadFrame(slot)) {
            reloaded = false;
        }
    }
    return reloaded;
}

// Entries in read-only frames keep their attachments, since their records will not be deleted
// either.
bool FCNoteEntryLayer::DeleteEntryAttachments() {
    for (int position = 0; position < GetCount(); ++position) {
        FCNoteEntry* entry = GetItemAt(position);
        if (entry->GetFrame() == nullptr || IsReadOnly(entry->GetFrame())) continue;
        if (!entry->DeleteAttachments()) return false;
    }
    return true;
}

// Erasing finds records by number, and several unsaved records would share the number zero, so the
// callers refuse to start until all are numbered.
bool FCNoteEntryLayer::EveryEntryHasNumber() const {
    for (int position = 0; position < GetCount(); ++position) {
        const FCNoteEntry* entry = GetItemAt(position);
        if (entry->GetRecord() == nullptr || entry->GetEntryNumber() == 0) return false;
    }
    return true;
}

bool FCNoteEntryLayer::EraseZeroDurationEntries() {
    if (!EveryEntryHasNumber()) return false;
    __FCCollection jobs;
    std::vector<fx::Frame*> touched;
    std::vector<bool> doomed(static_cast<std::size_t>(GetCount()), false);
    for (int position = 0; position < GetCount(); ++position) {
        FCNoteEntry* entry = GetItemAt(position);
        if (entry->GetDuration() != 0) continue;
        jobs.Add(new _FCNoteEntryErase(entry, entry->GetFrame(), entry->GetEntryNumber()));
        if (touched.empty() || touched.back() != entry->GetFrame()) {
            touched.push_back(entry->GetFrame());
        }
        fx::Frame* frame = entry->GetFrame();
        doomed[static_cast<std::size_t>(position)] =
            frame != nullptr && frame->entries != nullptr && !IsReadOnly(frame);
    }
    if (jobs.GetCount() == 0) return true;
    bool erased = true;
    for (int job = 0; job < jobs.GetCount() && erased; ++job) {
        erased = static_cast<_FCNoteEntryErase*>(jobs.GetItemAt(job))->Run();
    }
    // Once per frame, after all its deletions, as in a cell.
    for (std::size_t at = 0; at < touched.size() && erased; ++at) {
        fx::Frame* frame = touched[at];
        if (frame == nullptr || IsReadOnly(frame)) continue;
        ForgetLoadedRecords(frame->measure - firstMeasure_);
        if (SaveEntryFrame(frame) == 0) erased = false;
    }
    if (!erased || !KeepSurvivors(doomed)) BuildEntries();
    return erased;
}

bool FCNoteEntryLayer::EraseZeroDurationEntriesAndSave() {
    std::vector<bool> savedByErase(frames_.size(), false);
    for (int position = 0; position < GetCount(); ++position) {
        const FCNoteEntry* entry = GetItemAt(position);
        int slot = entry->GetMeasure() - firstMeasure_;
        if (entry->GetDuration() == 0 && slot >= 0 && slot < static_cast<int>(frames_.size())) {
            savedByErase[static_cast<std::size_t>(slot)] = true;
        }
    }
    if (!EraseZeroDurationEntries() || frames_.empty()) return false;
    for (int slot = 0; slot < static_cast<int>(frames_.size()); ++slot) {
        if (!savedByErase[static_cast<std::size_t>(slot)] && !SaveFrame(slot)) return false;
    }
    return true;
}

// The deletions gave the erased frames new buffers; the entries left there are pointed at their
// records again instead of the whole layer being rebuilt. False, the entries then to be rebuilt,
// when a frame's records do not match the entries left of it.
bool FCNoteEntryLayer::KeepSurvivors(const std::vector<bool>& doomed) {
    std::vector<int> left(frames_.size(), 0);
    for (int position = 0; position < GetCount(); ++position) {
        fx::Frame* frame = GetItemAt(position)->GetFrame();
        if (frame == nullptr) return false;
        if (doomed[static_cast<std::size_t>(position)]) continue;
        int slot = frame->measure - firstMeasure_;
        if (slot < 0 || slot >= static_cast<int>(frames_.size()) ||
            frames_[static_cast<std::size_t>(slot)] != frame) {
            return false;
        }
        ++left[static_cast<std::size_t>(slot)];
    }
    for (std::size_t slot = 0; slot < frames_.size(); ++slot) {
        if (frames_[slot] != nullptr && left[slot] != frames_[slot]->entryCount) return false;
    }
    ClearItemsMarked(doomed);
    FCNoteEntry* previous = nullptr;
    int index = 0;
    for (int position = 0; position < GetCount(); ++position) {
        FCNoteEntry* entry = GetItemAt(position);
        fx::Frame* frame = entry->GetFrame();
        index = previous != nullptr && previous->GetFrame() == frame ? index + 1 : 0;
        std::uint8_t* record = FrameRecord(frame, index);
        if (entry->GetRecord() != record) entry->Retarget(record, frame);
        entry->SetPrevious(previous);
        if (previous != nullptr) previous->SetNext(entry);
        previous = entry;
    }
    if (previous != nullptr) previous->SetNext(nullptr);
    return true;
}

bool FCNoteEntryLayer::EraseAllEntries() {
    if (!EveryEntryHasNumber()) return false;
    std::vector<fx::Frame*> emptied = WritableFramesWithEntries();
    if (!DeleteAllEntries()) return false;
    bool erased = SaveEmptiedFrames(emptied);
    // Entries are left only in read-only frames.
    if (EntryCountOf(frames_) > 0) BuildEntries();
    return erased;
}

bool FCNoteEntryLayer::EraseAllRecords() {
    for (const fx::Frame* frame : frames_) {
        if (frame != nullptr && HasUnnumberedRecord(frame)) return false;
    }
    if (!DeleteRecordAttachments()) return false;
    std::vector<fx::Frame*> emptied = WritableFramesWithEntries();
    for (fx::Frame* frame : emptied) {
        if (DeleteRecords(frame, 0, frame->entryCount) == 0) return false;
    }
    return SaveEmptiedFrames(emptied);
}

std::vector<fx::Frame*> FCNoteEntryLayer::WritableFramesWithEntries() const {
    std::vector<fx::Frame*> frames;
    for (fx::Frame* frame : frames_) {
        if (frame != nullptr && frame->entryCount > 0 && !IsReadOnly(frame))
            frames.push_back(frame);
    }
    return frames;
}

bool FCNoteEntryLayer::SaveEmptiedFrames(const std::vector<fx::Frame*>& emptied) {
    for (fx::Frame* frame : emptied) {
        ForgetLoadedRecords(frame->measure - firstMeasure_);
        if (SaveEntryFrame(frame) == 0) return false;
    }
    return true;
}

// A passing entry stands for each record that may hold any, so that a rest's hidden records
// are probed as an entry's would be.
bool FCNoteEntryLayer::DeleteRecordAttachments() {
    for (fx::Frame* frame : frames_) {
        if (frame == nullptr || IsReadOnly(frame)) continue;
        for (int index = 0; index < frame->entryCount; ++index) {
            if (RecordMayHoldAttachments(FrameRecord(frame, index)) &&
                !DeleteAttachmentsOfRecord(frame, index, nullptr)) {
                return false;
            }
        }
    }
    return true;
}

bool FCNoteEntryLayer::MayHoldAttachments() const {
    for (const fx::Frame* frame : frames_) {
        if (frame == nullptr || IsReadOnly(frame)) continue;
        for (int index = 0; index < frame->entryCount; ++index) {
            if (RecordMayHoldAttachments(FrameRecord(frame, index))) return true;
        }
    }
    return false;
}

// A measure whose entries in this layer are all rests loses them.
bool FCNoteEntryLayer::RemoveRestMeasures() {
    if (!EveryEntryHasNumber()) return false;
    bool emptied = false;
    int position = 0;
    while (position < GetCount()) {
        int measure = GetItemAt(position)->GetMeasure();
        int end = position;
        bool onlyRests = true;
        // Collects the run of entries sharing one measure. A measure of two rests qualifies, while
        // a rest followed by a note does not.
        for (; end < GetCount() && GetItemAt(end)->GetMeasure() == measure; ++end) {
            onlyRests = onlyRests && GetItemAt(end)->IsRest();
        }
        if (onlyRests) {
            // Zero duration is only the mark; the records go in EraseZeroDurationEntries below.
            // That call covers the whole layer, so entries already at zero in other measures go
            // too.
            for (int rest = position; rest < end; ++rest) GetItemAt(rest)->SetDuration(0);
            emptied = true;
        }
        position = end;
    }
    // The result is also false when no measure consisted of rests alone, so false does not by
    // itself mean a refusal.
    return emptied && EraseZeroDurationEntries();
}

// The entries run measure by measure as the frames do, so those of one frame are found by
// halving instead of by walking the layer, which would make every per-measure step cost the
// whole layer.
std::pair<int, int> FCNoteEntryLayer::EntriesOf(const fx::Frame* frame) const {
    int first = 0;
    int beyond = GetCount();
    // Finds the first entry whose measure is not below the frame's. For entries in measures 1, 1,
    // 2, 2, 3 and a frame of measure 2, middle 2 lowers beyond to 2, then middle 1 raises first to
    // 2, and the run ends at 4. This holds only while the list stays in measure order.
    while (first < beyond) {
        int middle = first + (beyond - first) / 2;
        const fx::Frame* at = GetItemAt(middle)->GetFrame();
        if (at != nullptr && at->measure < frame->measure) {
            first = middle + 1;
        } else {
            beyond = middle;
        }
    }
    // The run is extended by frame pointer, not by measure, so a frame that does not belong to
    // this layer gives an empty range.
    int end = first;
    while (end < GetCount() && GetItemAt(end)->GetFrame() == frame) ++end;
    return {first, end};
}

// Looks in the entry's own frame's run first; an entry found nowhere there (or not of this
// layer) costs a walk.
int FCNoteEntryLayer::PositionOf(const FCNoteEntry* entry) const {
    if (entry->GetFrame() != nullptr) {
        auto [first, end] = EntriesOf(entry->GetFrame());
        for (int position = first; position < end; ++position) {
            if (GetItemAt(position) == entry) return position;
        }
    }
    for (int position = 0; position < GetCount(); ++position) {
        if (GetItemAt(position) == entry) return position;
    }
    return -1;
}

// Gives the first new entry, or null if nothing was inserted. The new records have no numbers
// until a save, and until then EraseZeroDurationEntries and RemoveRestMeasures return false.
FCNoteEntry* FCNoteEntryLayer::InsertEntriesAfter(FCNoteEntry* entry, int count) {
    if (frames_.empty() || count < 1) return nullptr;
    fx::Frame* frame = nullptr;
    int index = 0;
    int position = 0;
    // Without an entry to follow, insertion is allowed only into an empty layer and goes to the
    // start of its first measure.
    if (entry == nullptr) {
        if (GetCount() > 0) return nullptr;
        frame = frames_.front();
    } else {
        position = PositionOf(entry);
        if (position < 0) return nullptr;
        ++position;
        frame = entry->GetFrame();
        int entryIndex = IndexOfRecordInFrame(frame, entry->GetRecord());
        if (entryIndex < 0) return nullptr;
        index = entryIndex + 1;
    }
    if (frame == nullptr || IsReadOnly(frame)) return nullptr;
    if (InsertRecords(frame, index, count) == 0) return nullptr;

    // The old successor is noted before new entries are chained behind entry, so that the chain
    // can be joined to it again after the last one.
    FCNoteEntry* oldNext = entry != nullptr ? entry->GetNext() : nullptr;
    FCNoteEntry* previous = entry;
    FCNoteEntry* first = nullptr;
    for (int k = 0; k < count; ++k) {
        // List position and record index advance together but start differently. Inserting two
        // after the entry at list position 4, which is record 1 of its frame, uses records 2 and 3
        // and list positions 5 and 6.
        auto* created = new FCNoteEntry(FrameRecord(frame, index + k), frame, previous);
        InsertItemAt(created, position + k);
        if (first == nullptr) first = created;
        previous = created;
    }
    previous->SetNext(oldNext);
    if (oldNext != nullptr) oldNext->SetPrevious(previous);
    // The host moves the frame's tuplet table along with the records.
    RetargetAround(entry, oldNext, frame, index, count);
    return first;
}

// The insertion moved the frame's records: the entries on either side of the new ones are
// pointed at their records again.
void FCNoteEntryLayer::RetargetAround(FCNoteEntry* before, FCNoteEntry* after, fx::Frame* frame,
                                      int index, int count) {
    // Walks outwards along the chain from the gap and stops where the frame changes. With index 2,
    // count 2 and five records after insertion, the entries before get records 1 and 0, and the
    // one after gets record 4.
    int at = index - 1;
    for (FCNoteEntry* entry = before; entry != nullptr && entry->GetFrame() == frame && at >= 0;
         entry = entry->GetPrevious()) {
        entry->Retarget(FrameRecord(frame, at--), frame);
    }
    at = index + count;
    for (FCNoteEntry* entry = after;
         entry != nullptr && entry->GetFrame() == frame && at < frame->entryCount;
         entry = entry->GetNext()) {
        entry->Retarget(FrameRecord(frame, at++), frame);
    }
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateCopyAt(int layerIndex, int staffID, int firstMeasure) {
    return CopyInto(layerIndex, staffID, firstMeasure, nullptr, true);
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateCopyInto(FCNoteEntryLayer* destination) {
    return CopyIntoLender(destination, true);
}

bool FCNoteEntryLayer::CarriesDroppedMarkers() const {
    for (const fx::Frame* frame : frames_) {
        if (frame == nullptr) continue;
        for (int index = 0; index < frame->entryCount; ++index) {
            if (CarriesDroppedMarker(FrameRecord(frame, index))) return true;
        }
    }
    return false;
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateBareCopyAt(int layerIndex, int staffID,
                                                     int firstMeasure) {
    return CopyInto(layerIndex, staffID, firstMeasure, nullptr, false);
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateBareCopyInto(FCNoteEntryLayer* destination) {
    return CopyIntoLender(destination, false);
}

int FCNoteEntryLayer::CountRecords() const { return EntryCountOf(frames_); }

FCNoteEntryLayer* FCNoteEntryLayer::CopyIntoLender(FCNoteEntryLayer* destination,
                                                   bool buildEntries) {
    // Its entries point into the frames that the copy takes.
    destination->ClearAll();
    FCNoteEntryLayer* copy = CopyInto(destination->layerIndex_, destination->staffID_,
                                      destination->firstMeasure_, destination, buildEntries);
    destination->FreeFrames();
    return copy;
}

FCNoteEntryLayer* FCNoteEntryLayer::PlaceCopy(int layerIndex, int staffID, int firstMeasure) const {
    auto* copy = new FCNoteEntryLayer(layerIndex_, staffID_, firstMeasure_, lastMeasure_);
    copy->SetVisibleOnly(visibleOnly_);
    if (copy->MeasureCount() >= 1) {
        copy->frames_.assign(static_cast<std::size_t>(copy->MeasureCount()), nullptr);
    }
    int sourceFirst = copy->firstMeasure_;
    copy->layerIndex_ = layerIndex;
    copy->staffID_ = staffID;
    copy->firstMeasure_ = firstMeasure;
    copy->lastMeasure_ += firstMeasure - sourceFirst;
    return copy;
}

FCNoteEntryLayer* FCNoteEntryLayer::CopyInto(int layerIndex, int staffID, int firstMeasure,
                                             FCNoteEntryLayer* lender, bool buildEntries) {
    FCNoteEntryLayer* copy = PlaceCopy(layerIndex, staffID, firstMeasure);
    int sourceStaffID = staffID_;
    if (lender != nullptr && lender->frames_.size() != copy->frames_.size()) lender = nullptr;
    // A hidden destination counts as empty to every visible-only reader, so it is not wiped.
    if (!copy->frames_.empty() && !SkipsLayer(layerIndex_) && !copy->SkipsLayer(layerIndex)) {
        for (int slot = 0; slot < static_cast<int>(copy->frames_.size()); ++slot) {
            fx::Frame* frame = lender != nullptr ? lender->TakeFrame(slot) : nullptr;
            if (frame == nullptr) {
                frame = LoadFrame(copy->staffID_, copy->firstMeasure_ + slot, layerIndex, true);
            }
            if (!CopyMeasureInto(copy, slot, frame, sourceStaffID)) {
                copy->FreeFrames();
                return copy;
            }
        }
    }
    if (buildEntries) copy->BuildEntries();
    return copy;
}

bool FCNoteEntryLayer::SaveBareCopyInto(FCNoteEntryLayer* destination, bool emptyThis) {
    // Entries of either layer would point into frames that go.
    destination->ClearAll();
    ClearAll();
    bool saved = !destination->frames_.empty() && destination->frames_.size() == frames_.size();
    for (int slot = 0; saved && slot < static_cast<int>(frames_.size()); ++slot) {
        fx::Frame* frame = destination->TakeFrame(slot);
        saved = frame != nullptr &&
                CopyRecordsInto(RecordsOf(frames_[static_cast<std::size_t>(slot)]), frame) &&
                SaveEntryFrame(frame) != 0 && (!emptyThis || EraseRecordsOfFrame(slot));
        if (frame != nullptr) fx::FreeTGF(frame);
        fx::Frame* source = TakeFrame(slot);
        if (source != nullptr) fx::FreeTGF(source);
    }
    destination->FreeFrames();
    FreeFrames();
    return saved;
}

// EraseAllRecords for the frame of one slot.
bool FCNoteEntryLayer::EraseRecordsOfFrame(int slot) {
    fx::Frame* frame = frames_[static_cast<std::size_t>(slot)];
    if (frame == nullptr) return true;
    if (HasUnnumberedRecord(frame)) return false;
    if (frame->entryCount == 0 || IsReadOnly(frame)) return true;
    for (int index = 0; index < frame->entryCount; ++index) {
        if (RecordMayHoldAttachments(FrameRecord(frame, index)) &&
            !DeleteAttachmentsOfRecord(frame, index, nullptr)) {
            return false;
        }
    }
    if (DeleteRecords(frame, 0, frame->entryCount) == 0) return false;
    ForgetLoadedRecords(slot);
    return SaveEntryFrame(frame) != 0;
}

bool FCNoteEntryLayer::HoldsEveryFrame() const {
    return !frames_.empty() &&
           std::none_of(frames_.begin(), frames_.end(),
                        [](const fx::Frame* frame) { return frame == nullptr; });
}

FCNoteEntryLayer::CopyPair FCNoteEntryLayer::TradeBareCopies(FCNoteEntryLayer* other) {
    CopyPair copies{
        std::unique_ptr<FCNoteEntryLayer>(
            PlaceCopy(other->layerIndex_, other->staffID_, other->firstMeasure_)),
        std::unique_ptr<FCNoteEntryLayer>(other->PlaceCopy(layerIndex_, staffID_, firstMeasure_))};
    auto& [copyOfThis, copyOfOther] = copies;
    // One cell's records, while this layer's copy overwrites them; reused from cell to cell.
    std::vector<std::uint8_t> setAside;
    for (int slot = 0; slot < static_cast<int>(copyOfThis->frames_.size()); ++slot) {
        fx::Frame* mine = TakeFrame(slot);
        fx::Frame* theirs = other->TakeFrame(slot);
        copyOfThis->frames_[static_cast<std::size_t>(slot)] = theirs;
        copyOfOther->frames_[static_cast<std::size_t>(slot)] = mine;
        std::span<const std::uint8_t> records = RecordsOf(theirs);
        setAside.assign(records.begin(), records.end());
        if (!CopyRecordsInto(RecordsOf(mine), theirs) || !CopyRecordsInto(setAside, mine)) {
            copyOfThis->FreeFrames();
            copyOfOther->FreeFrames();
            break;
        }
    }
    FreeFrames();
    other->FreeFrames();
    return copies;
}

fx::Frame* FCNoteEntryLayer::TakeFrame(int slot) {
    fx::Frame* frame = frames_[static_cast<std::size_t>(slot)];
    frames_[static_cast<std::size_t>(slot)] = nullptr;
    return frame;
}

// Fills the copy's frame of one measure from this layer's frame of the matching measure.
bool FCNoteEntryLayer::CopyMeasureInto(FCNoteEntryLayer* copy, int slot, fx::Frame* destination,
                                       int sourceStaffID) {
    if (destination == nullptr) return false;
    if (IsReadOnly(destination)) {
        fx::FreeTGF(destination);
        return true;
    }
    copy->frames_[static_cast<std::size_t>(slot)] = destination;
    // A layer that did not load has no frames to copy from.
    if (copyFromFrames_ && slot < static_cast<int>(frames_.size())) {
        return CopyRecordsInto(RecordsOf(frames_[static_cast<std::size_t>(slot)]), destination);
    }
    if (auto records = LoadedRecords(slot)) return CopyRecordsInto(*records, destination);
    fx::Frame* source = LoadFrame(sourceStaffID, firstMeasure_ + slot, layerIndex_, true);
    if (source == nullptr) return false;
    bool copied = CopyRecordsInto(RecordsOf(source), destination);
    fx::FreeTGF(source);
    return copied;
}

// The host derives a frame's tuplet table from the tuplet-start flags and the tuplet records
// and takes no frame whose table says otherwise, so the flags reach the host before the records
// exist, and the frames are lent again once they do.
bool FCNoteEntryLayer::SaveCopiedTuplets(const FCNoteEntryLayer* source) {
    // Entries are paired by position, so both layers must hold the same number of them.
    if (source == nullptr || source->GetCount() != GetCount()) return false;
    std::uint8_t description[TupletDescriptionSize];
    std::vector<int> starts;
    for (int position = 0; position < GetCount(); ++position) {
        const FCNoteEntry* original = source->GetItemAt(position);
        if (!original->GetFlagBit(FCNoteEntry::TupletStartBit)) continue;
        // A start flag with no tuplet behind it is not carried over.
        if (!original->GetFrameTuplet(0, description)) continue;
        GetItemAt(position)->SetFlagBit(FCNoteEntry::TupletStartBit, true);
        starts.push_back(position);
    }
    if (starts.empty()) return true;
    // This save also gives the new entries their numbers, which the tuplet keys below are built
    // from.
    if (!Save()) return false;
    for (int position : starts) {
        const FCNoteEntry* original = source->GetItemAt(position);
        // Several tuplets can start on one entry; n counts up until the source has no more.
        for (int n = 0; original->GetFrameTuplet(n, description); ++n) {
            if (!SaveTuplet(GetItemAt(position)->GetEntryNumber(), n, description)) return false;
        }
    }
    return ReloadFrames();
}

// ---- FCNoteEntryLayers ----

// Nothing the layers do while loading moves the score's end, so the host is asked once.
bool FCNoteEntryLayers::LoadLayers() {
    ClearAll();
    bool anyLoaded = false;
    int scoreEnd = ScoreEndMeasure();
    int layers = MaximumLayers();
    for (int layerIndex = 0; layerIndex < layers; ++layerIndex) {
        auto* layer =
            new FCNoteEntryLayer(layerIndex, staffID_, firstMeasure_, lastMeasure_, scoreEnd);
        layer->SetVisibleOnly(visibleOnly_);
        layer->SetLoadFlag(loadFlag_);
        if (layer->Load()) anyLoaded = true;
        Add(layer);
    }
    return anyLoaded;
}

// An empty layer's object is loaded again as the next layer, so that the empty layers of a cell
// cost one object and one frames vector rather than one each.
bool FCNoteEntryLayers::LoadLayersWithEntries() {
    ClearAll();
    bool loaded = true;
    int scoreEnd = ScoreEndMeasure();
    int layers = MaximumLayers();
    std::unique_ptr<FCNoteEntryLayer> layer;
    for (int layerIndex = 0; layerIndex < layers; ++layerIndex) {
        if (layer) {
            layer->layerIndex_ = layerIndex;
        } else {
            layer = std::unique_ptr<FCNoteEntryLayer>(
                new FCNoteEntryLayer(layerIndex, staffID_, firstMeasure_, lastMeasure_, scoreEnd));
            layer->SetVisibleOnly(visibleOnly_);
            layer->SetLoadFlag(loadFlag_);
        }
        if (!layer->Load()) loaded = false;
        if (layer->GetCount() > 0) Add(layer.release());
    }
    return loaded;
}

// ---- _FCNoteEntryErase ----

bool _FCNoteEntryErase::Run() {
    if (frame_ == nullptr || frame_->entries == nullptr) return true;
    int index = 0;
    while (index < frame_->entryCount && RecordNumber(frame_, index) != entryNumber_) ++index;
    if (index == frame_->entryCount || IsReadOnly(frame_)) return true;
    int count = 1;
    while (index + count < frame_->entryCount &&
           bytes::Read16(FrameRecord(frame_, index + count), DurationOffset) == 0) {
        ++count;
    }
    // Earlier jobs deleted nothing after a record still found, so the entries from the job's
    // own on stand for the run's records, which those deletions only moved.
    FCNoteEntry* entry = entry_;
    for (int doomed = index; doomed < index + count; ++doomed) {
        if (!DeleteAttachmentsOfRecord(frame_, doomed, entry)) return false;
        if (entry != nullptr && entry->GetFrame() == frame_) entry = entry->GetNext();
    }
    return DeleteRecords(frame_, index, count) != 0;
}
