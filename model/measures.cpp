/*
 * Works out the key and time signature that apply to a measure or to one staff's cell in it, tests
 * where beats fall, and gathers frame hold records. A measure builds its signature objects on
 * first request and Save copies them back into the record, so loading another record has to drop
 * them first. A cell prefers its own detail record when the staff permits one and falls back to
 * the measure. Composite meters flatten their records into one element list split into groups by a
 * start flag, and the beat tests walk that list group by group. Some record sizes and stamps
 * depend on the running host.
 */
#include "model/measures.h"

#include "model/region.h"
#include "model/staves.h"
#include "shell/hostversion.h"

namespace {

// Beat durations that are a dotted note value: 96 EDUs doubled 0 to 6 times.
bool IsDottedDuration(std::int32_t duration) {
    for (std::int32_t dotted = 0x60; dotted <= 0x60 << 6; dotted <<= 1) {
        // 1536 matches on the fifth pass (96 doubled four times), while 1024 falls between 768 and
        // 1536 and matches none.
        if (duration == dotted) return true;
    }
    return false;
}

}  // namespace

FCTimeSignature::FCTimeSignature() {
    SetBeats(4);
    SetBeatDuration(1024);
}

// The caller owns the result, which is never null: without a composite top it is simply empty.
// With one, the beats field holds the number of the composite records instead of a count of beats.
FCCompositeTimeSigTop* FCTimeSignature::CreateCompositeTop() {
    auto* top = new FCCompositeTimeSigTop;
    if (GetCompositeTop()) top->LoadAllForItem(GetBeats());
    return top;
}

FCCompositeTimeSigBottom* FCTimeSignature::CreateCompositeBottom() {
    auto* bottom = new FCCompositeTimeSigBottom;
    if (GetCompositeBottom()) bottom->LoadAllForItem(GetBeatDuration());
    return bottom;
}

bool FCTimeSignature::IsOnBeat(std::int32_t position) {
    if (GetCompositeTop()) return IsOnCompositeBeat(position);
    // Without a beat there is nothing to divide by; only the measure's start counts.
    if (GetBeatDuration() == 0) return position == 0;
    // With beats of 1024, position 2048 leaves 0 and is on a beat, while 1536 leaves 512 and is
    // not.
    return position % GetBeatDuration() == 0;
}

// Adds up the lengths of the top's elements and compares the position with each element's start.
// For one group of 3 and 2 over a beat of 512 the starts are 0 and 1536, so 512 is not a match.
bool FCTimeSignature::IsOnCompositeBeat(std::int32_t position) {
    std::unique_ptr<FCCompositeTimeSigTop> top(CreateCompositeTop());
    std::unique_ptr<FCCompositeTimeSigBottom> bottom;
    if (GetCompositeBottom()) bottom.reset(CreateCompositeBottom());
    // Wide enough that no run of 16-bit products can overflow it.
    std::int64_t start = 0;
    for (int group = 0; group < top->GetGroupCount(); ++group) {
        // Without a composite bottom, all groups share the plain beat duration.
        std::int64_t beat = GetBeatDuration();
        if (bottom) {
            // Without its duration the group's beats cannot be placed, nor any after them.
            const CompositeElement* duration = bottom->FindGroupElement(group, 0);
            if (duration == nullptr) return false;
            beat = duration->value;
        }
        for (int index = 0;; ++index) {
            const CompositeElement* element = top->FindGroupElement(group, index);
            if (element == nullptr) break;
            // Tested before the element's length is added, so 0 matches the first element and the
            // end of the last one (2560 for 3 and 2 over 512) does not count.
            if (position == start) return true;
            start += element->value * beat;
        }
    }
    return false;
}

// A composite bottom counts as dotted when all its elements are; a single undotted one decides
// against it.
bool FCTimeSignature::HasDottedBeat() {
    if (!GetCompositeBottom()) return IsDottedDuration(GetBeatDuration());
    std::unique_ptr<FCCompositeTimeSigBottom> bottom(CreateCompositeBottom());
    int durations = 0;
    for (int group = 0; group < bottom->GetGroupCount(); ++group) {
        for (int index = 0;; ++index) {
            const CompositeElement* element = bottom->FindGroupElement(group, index);
            if (element == nullptr) break;
            if (!IsDottedDuration(element->value)) return false;
            ++durations;
        }
    }
    // A composite bottom whose records are missing has no beat at all, dotted or not.
    return durations > 0;
}

int _FCCompositeTimeSigElements::GetGroupCount() const {
    int groups = 0;
    for (const CompositeElement& element : elements_) {
        if (element.startsGroup) ++groups;
    }
    return groups;
}

// Scans from the front, counting groups as their start flags come by. If the first and third of
// three elements start groups, group 1 index 0 is the third. The pointer leads into the element
// list, so it must not be kept across a reload.
const CompositeElement* _FCCompositeTimeSigElements::FindGroupElement(int group, int index) const {
    if (group < 0 || index < 0) return nullptr;
    int currentGroup = -1;
    int indexInGroup = 0;
    for (const CompositeElement& element : elements_) {
        if (element.startsGroup) {
            // Elements ahead of the first start flag stay in group -1, which no accepted argument
            // can match.
            ++currentGroup;
            indexInGroup = 0;
        } else {
            ++indexInGroup;
        }
        if (currentGroup == group && indexInGroup == index) return &element;
        // Groups lie in list order, so once past the wanted one its index was too high.
        if (currentGroup > group) return nullptr;
    }
    return nullptr;
}

// Elements fill a record from the front: the first one with zero in its leading 32 bits ends the
// count, and whatever lies behind it is ignored.
int __FCCompositeTimeSigTopElement::CountElements() {
    int count = 0;
    while (count < ElementsPerRecord && Field32(count * ElementSize) != 0) ++count;
    return count;
}

CompositeElement __FCCompositeTimeSigTopElement::GetElement(int index) {
    int offset = index * ElementSize;
    return {SignedField16(offset), Field16(offset + 4) != 0};
}

int __FCCompositeTimeSigBottomElement::CountElements() {
    int count = 0;
    while (count < ElementsPerRecord && Field16(count * ElementSize) != 0) ++count;
    return count;
}

// The group flag sits 2 bytes into a bottom element, against 4 in a top element, so the two
// readers are not interchangeable.
CompositeElement __FCCompositeTimeSigBottomElement::GetElement(int index) {
    int offset = index * ElementSize;
    return {SignedField16(offset), Field16(offset + 2) != 0};
}

// Returns the number of records, not of elements. The elements of all records run on in one list,
// so a group may continue from one record into the next.
int FCCompositeTimeSigTop::LoadAllForItem(std::uint16_t cmper) {
    int count = __FCCollectionInciOther::LoadAllForItem(cmper);
    // Without this, loading a second time would append to the elements of the previous item.
    ClearElements();
    for (int record = 0; record < count; ++record) {
        __FCCompositeTimeSigTopElement* item = GetItemAt(record);
        for (int index = 0; index < item->CountElements(); ++index) {
            AddElement(item->GetElement(index));
        }
    }
    return count;
}

int FCCompositeTimeSigBottom::LoadAllForItem(std::uint16_t cmper) {
    int count = __FCCollectionInciOther::LoadAllForItem(cmper);
    // Cleared even when no record was found, which leaves a bottom without groups.
    ClearElements();
    for (int record = 0; record < count; ++record) {
        __FCCompositeTimeSigBottomElement* item = GetItemAt(record);
        for (int index = 0; index < item->CountElements(); ++index) {
            AddElement(item->GetElement(index));
        }
    }
    return count;
}

fx::Stamp FCMeasure::GetVersionStamp() {
    return fx::HostIsAtLeast(fx::NewLayoutHost) ? fx::NewLayoutHost : 0x0A000000;
}

// Stamp, size and layout shift hang on the same host test and must change together; the longer
// record has 4 bytes more, the same amount as the shift.
std::int32_t FCMeasure::GetDataSize() { return fx::HostIsAtLeast(fx::NewLayoutHost) ? 30 : 26; }

int FCMeasure::LayoutShift() { return fx::HostIsAtLeast(fx::NewLayoutHost) ? 4 : 0; }

// Pointers handed out by GetKeySignature and GetTimeSignature die here, along with changes made
// through them that were not saved.
void FCMeasure::DropSignatures() {
    keySignature_.reset();
    timeSignature_.reset();
}

bool FCMeasure::Load(std::uint16_t measure) {
    // Measure 0 is turned away before anything is dropped, so the record held and its signatures
    // stay as they were.
    if (measure == 0) return false;
    DropSignatures();
    return __FCNoInciOther::Load(measure);
}

bool FCMeasure::LoadNext() {
    // Signatures left over from the previous measure would be written into the next one by Save.
    DropSignatures();
    return __FCNoInciOther::LoadNext();
}

bool FCMeasure::Reload() {
    DropSignatures();
    return __FCNoInciOther::Reload();
}

void FCMeasure::SetFlag(std::uint16_t flag, bool on) {
    std::uint16_t flags = GetFlags();
    SetFlags(on ? flags | flag : flags & ~flag);
}

void FCMeasure::SetSmartShapeFlag(bool on) { SetFlag(SmartShapeFlag, on); }

// The signature objects are separate copies, so their values have to reach the record before it is
// written. One that was never requested leaves its fields alone; one that exists overwrites
// whatever was set in those fields directly.
bool FCMeasure::Save() {
    if (keySignature_) SetField16(KeyWordOffset, keySignature_->GetKeyWord());
    if (timeSignature_) {
        SetField16(BeatsOffset(), timeSignature_->GetBeats());
        SetField16(BeatDurationOffset(), timeSignature_->GetBeatDuration());
        SetFlag(CompositeTopFlag, timeSignature_->GetCompositeTop());
        SetFlag(CompositeBottomFlag, timeSignature_->GetCompositeBottom());
    }
    return __FCNoInciOther::Save();
}

// The measure keeps ownership, and repeated calls give the same object until the next load. Null
// when no record is loaded.
FCKeySignature* FCMeasure::GetKeySignature() {
    if (!IsLoaded()) return nullptr;
    if (!keySignature_) {
        keySignature_ = std::make_unique<FCKeySignature>();
        keySignature_->SetKeyWord(GetKeyWord());
    }
    return keySignature_.get();
}

FCTimeSignature* FCMeasure::GetTimeSignature() {
    if (!IsLoaded()) return nullptr;
    if (!timeSignature_) {
        timeSignature_ = std::make_unique<FCTimeSignature>();
        timeSignature_->SetBeats(GetBeats());
        timeSignature_->SetBeatDuration(GetBeatDuration());
        // The composite flags decide whether beats and beat duration are plain values or record
        // numbers, so they have to travel with them.
        timeSignature_->SetCompositeTop((GetFlags() & CompositeTopFlag) != 0);
        timeSignature_->SetCompositeBottom((GetFlags() & CompositeBottomFlag) != 0);
    }
    return timeSignature_.get();
}

namespace {

// The cell's own record, when its staff allows cells one of the kind the flags name and the
// record says it has one.
std::unique_ptr<FCIndependentCellDetail> LoadIndependentDetail(FCCell* cell,
                                                               std::uint16_t staffAllows,
                                                               std::uint16_t cellHas) {
    FCCurrentStaffSpec staff;
    if (!staff.LoadFor(static_cast<std::uint16_t>(cell->GetStaff()),
                       static_cast<std::uint16_t>(cell->GetMeasure()), 0)) {
        return nullptr;
    }
    // A staff that does not allow such cells overrules a detail record that may still exist.
    if (!staff.HasOption(staffAllows)) return nullptr;
    auto detail = std::make_unique<FCIndependentCellDetail>();
    detail->SetCell(cell);
    // A record alone is not enough: it may exist for another property of the cell, so its own flag
    // is checked too.
    if (!detail->LoadFirst() || !detail->HasFlag(cellHas)) return nullptr;
    return detail;
}

}  // namespace

FCCell::FCCell(std::int32_t measure, std::int32_t staffID) : measure_(measure), staffID_(staffID) {}

FCCell::~FCCell() = default;

FCKeySignature* FCCell::GetKeySignature() {
    FCMeasure measure;
    return GetKeySignature(measure);
}

// Takes a measure from the caller so that cells of the same measure can share one load. If it
// holds another measure it is loaded anew, which drops its signatures. The result is cached, so
// later changes to the measure do not show in this cell.
FCKeySignature* FCCell::GetKeySignature(FCMeasure& measure) {
    if (keySignature_) return keySignature_.get();
    std::uint16_t keyWord = 0;
    if (auto detail = LoadIndependentDetail(this, FCStaff::CellKeysAllowed,
                                            FCIndependentCellDetail::OwnKeyFlag)) {
        keyWord = detail->GetKeyWord();
    } else {
        auto number = static_cast<std::uint16_t>(measure_);
        bool held = measure.IsLoaded() && measure.GetItemNo() == number;
        // Nothing is cached on failure, so a later call tries again.
        if (!held && !measure.Load(number)) return nullptr;
        keyWord = measure.GetKeyWord();
    }
    keySignature_ = std::make_unique<FCKeySignature>();
    keySignature_->SetKeyWord(keyWord);
    return keySignature_.get();
}

FCTimeSignature* FCCell::GetTimeSignature() {
    if (timeSignature_) return timeSignature_.get();
    // Filled in a local object and stored at the end, so a failed measure load leaves no half-made
    // signature in the cache.
    auto time = std::make_unique<FCTimeSignature>();
    if (auto detail = LoadIndependentDetail(this, FCStaff::CellTimesAllowed,
                                            FCIndependentCellDetail::OwnTimeFlag)) {
        time->SetBeats(detail->GetBeats());
        time->SetBeatDuration(detail->GetBeatDuration());
        time->SetCompositeTop(detail->HasFlag(FCIndependentCellDetail::CompositeTopFlag));
        time->SetCompositeBottom(detail->HasFlag(FCIndependentCellDetail::CompositeBottomFlag));
    } else {
        FCMeasure measure;
        if (!measure.Load(static_cast<std::uint16_t>(measure_))) return nullptr;
        FCTimeSignature* measureTime = measure.GetTimeSignature();
        // Copied value by value because the measure, and the signature it owns, end with this
        // block.
        time->SetBeats(measureTime->GetBeats());
        time->SetBeatDuration(measureTime->GetBeatDuration());
        time->SetCompositeTop(measureTime->GetCompositeTop());
        time->SetCompositeBottom(measureTime->GetCompositeBottom());
    }
    timeSignature_ = std::move(time);
    return timeSignature_.get();
}

FCCellFrameHold::FCCellFrameHold() { SetField16(4, 100); }

// Adds to the collection without clearing it. The probe carries the cell's address and the tag for
// the search, and each item found is then given the owner, which may be null.
void FCCellFrameHolds::AppendHoldsOf(FCCell* cell, FCCell* owner) {
    std::unique_ptr<FCCellFrameHold> probe(CreateElement());
    probe->SetCustomTag(GetCustomTag());
    probe->SetCell(cell);
    LoadFromProbe(probe.get(), [owner](__FCBaseData* item) {
        static_cast<FCCellFrameHold*>(item)->SetCell(owner);
    });
}

// Without a cell, as after a region load, this just empties the collection and returns 0.
int FCCellFrameHolds::LoadAll() {
    ClearAll();
    if (cell_ != nullptr) AppendHoldsOf(cell_, cell_);
    return GetCount();
}

int FCCellFrameHolds::LoadAllForCell(FCCell* cell) {
    // The pointer is kept for later LoadAll calls and is handed to the items, so the cell must
    // outlive those uses.
    cell_ = cell;
    return LoadAll();
}

int FCCellFrameHolds::LoadAllInRegion(const FCMusicRegion* region) {
    ClearAll();
    cell_ = nullptr;
    if (region == nullptr || region->IsEmpty()) return 0;
    // Slots and measures are both inclusive, and holds come staff by staff: two staves over
    // measures 3 to 5 make six lookups.
    for (int slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
        std::int16_t staffID = region->CalcStaffInSlot(static_cast<std::int16_t>(slot));
        // A slot without a valid staff is passed over, not treated as an error.
        if (staffID <= 0) continue;
        for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure();
             ++measure) {
            FCCell cell(measure, staffID);
            // The cell is a local that is gone after this pass, so the items get no owner instead
            // of a dangling pointer.
            AppendHoldsOf(&cell, nullptr);
        }
    }
    return GetCount();
}

fx::Stamp FCClefDef::GetVersionStamp() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? fx::FirstUnicodeHost : fx::OldestHost;
}

// Uses the same host test as the stamp, so that size and stamp describe the same layout.
std::int32_t FCClefDef::GetDataSize() { return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? 20 : 18; }
