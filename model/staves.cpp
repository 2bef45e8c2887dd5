/*
 * Loads and saves staves, parts, playback data, system staves and document preferences, chiefly
 * where one object does not match one host record. A system staff carries a second value from a
 * record of its own, fetched after the main record because its key needs the staff number found
 * there. The document preferences are gathered from small option records into one buffer, and may
 * be saved only after a load that gathered them all. Both save in steps, so false can come back
 * after part of the data was written. Parts are found by following the host's next-part call from
 * part 0.
 */
#include "model/staves.h"

#include <iterator>

#include "model/noteentry.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"

// The tests run from the newest layout down and the first that passes decides. GetDataSize takes
// the same steps, so a stamp and its size must be changed together.
fx::Stamp FCStaff::GetVersionStamp() {
    if (fx::HostIsAtLeast(fx::NewLayoutHost)) return fx::NewLayoutHost;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) return fx::FirstUnicodeHost;
    return fx::OldestHost;
}

// The largest size equals the length of data_; a longer layout needs a longer buffer too. With the
// shorter layouts the end of the buffer is not part of the record.
std::int32_t FCStaff::GetDataSize() {
    if (fx::HostIsAtLeast(fx::NewLayoutHost)) return 136;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) return 132;
    return 114;
}

bool FCCurrentStaffSpec::LoadFor(std::uint16_t staffID, std::uint16_t measure,
                                 std::int32_t position) {
    SetKey16(0, staffID);
    SetKey16(2, measure);
    SetKey32(4, static_cast<std::uint32_t>(position));
    return LoadWithCurrentKeys();
}

// An entry without a record is looked up at position 0 of its measure instead of failing.
bool FCCurrentStaffSpec::LoadForEntry(const FCNoteEntry* entry) {
    if (entry == nullptr) return false;
    // The entry's position in its measure: offset 136 of its record.
    std::int32_t position =
        entry->GetRecord() != nullptr ? bytes::ReadSigned32(entry->GetRecord(), 136) : 0;
    return LoadFor(static_cast<std::uint16_t>(entry->GetStaff()),
                   static_cast<std::uint16_t>(entry->GetMeasure()), position);
}

// With 65535 the object takes the ID of the current part, while 65534 is still kept as given. Part
// and document are fixed here, so a later change of the current one does not alter the object.
FCPart::FCPart(std::int32_t partID)
    : partID_(static_cast<std::uint16_t>(partID > HighestPartID ? fx::GetCurrentPartID() : partID)),
      document_(fx::GetCurrentEnigmaDocument()) {}

// Equal part IDs are not enough, since two documents can both have a part 0.
bool FCPart::IsSameClass(const __FCBase* other) const {
    if (!__FCNoInciOther::IsSameClass(other)) return false;
    const auto* part = static_cast<const FCPart*>(other);
    return part->partID_ == partID_ && part->document_ == document_;
}

bool FCParts::HasPart(std::uint16_t partID) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetPartID() == partID) return true;
    }
    return false;
}

int FCParts::LoadAll() {
    ClearAll();
    std::int32_t partID = 0;
    // A part met again ends the list too: a host without the next-part call answers 0
    // forever, and a list that loops back would never end.
    while (partID >= 0 && partID <= FCPart::HighestPartID &&
           !HasPart(static_cast<std::uint16_t>(partID))) {
        auto* part = new FCPart(partID);
        // A part that does not load ends the list but keeps the parts found before it. The object
        // is not in the collection yet, so it must be deleted here.
        if (!part->LoadPart()) {
            delete part;
            break;
        }
        // Added before the next step because HasPart searches the collection: if the host answers
        // 2, 5 and then 2 again, the list ends as 0, 2, 5.
        Add(part);
        partID = fx::GetNextPartID(partID);
    }
    return GetCount();
}

std::uint16_t FCLayerPlaybackData::GetWord(int index) const {
    if (index < 0 || index >= BlockSize / 2) return 0;
    return bytes::Read16(block_, 2 * index);
}

FCInstrumentPlaybackData::FCInstrumentPlaybackData() = default;

FCInstrumentPlaybackData::~FCInstrumentPlaybackData() = default;

FCLayerPlaybackData* FCInstrumentPlaybackData::GetLayerData(int layer) {
    if (layer < 1 || layer > Layers || !IsLoaded()) return nullptr;
    std::unique_ptr<FCLayerPlaybackData>& view = layers_[layer - 1];
    if (!view) {
        // Layer 3 starts at 16 + 2 * 8 = 32, and layer 4 ends at byte 48, the end of the buffer.
        // The view is made once and handed out again on later calls, so callers must not delete
        // it.
        int offset = FirstBlockOffset + (layer - 1) * FCLayerPlaybackData::BlockSize;
        view = std::make_unique<FCLayerPlaybackData>(Data() + offset);
    }
    return view.get();
}

namespace {

// The record of a system staff's value, keyed by system and staff with inci 0.
class _FCSystemStaffValue : public __FCNoInciDetail {
public:
    const char* ClassName() const override { return "_FCSystemStaffValue"; }
    void* GetDataBuffer() override { return data_; }
    _FCSystemStaffValue* CreateElement() override { return new _FCSystemStaffValue; }
    std::uint32_t GetTag() override { return 0x64744C50; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetValue() { return Field16(0); }
    void SetValue(std::uint16_t value) { SetField16(0, value); }
    // Writes over the record when there is one, else creates it at the same keys.
    bool Write(std::uint16_t system, std::uint16_t staffID, std::uint16_t value) {
        // Loading must come before SetValue, as it fills the buffer: the new value would be
        // overwritten, and the other bytes of an existing record are to be kept.
        bool exists = Load(system, staffID);
        SetValue(value);
        if (exists) return Save();
        SetDetailKeys(system, staffID, 0);
        if (!CreateWithCurrentKeys()) return false;
        TakeSaveSizeAsLoaded();
        return true;
    }
    std::int32_t GetSaveSize() override { return GetDataSize(); }

private:
    std::uint8_t data_[10] = {};
};

}  // namespace

bool FCSystemStaff::Load(std::uint16_t cmper, std::uint16_t inci) {
    if (!__FCInciOther::Load(cmper, inci)) return false;
    LoadStaffValue();
    return true;
}

// Going through Load fetches the staff value again as well, so a value set but not saved is
// dropped.
bool FCSystemStaff::Reload() {
    if (!IsLoaded()) return false;
    return Load(GetItemCmper(), GetItemInci());
}

void FCSystemStaff::LoadStaffValue() {
    _FCSystemStaffValue record;
    staffValue_ = record.Load(GetItemCmper(), GetStaff()) ? record.GetValue() : DefaultStaffValue;
}

void FCSystemStaff::CopyData(__FCBaseData* other) {
    __FCInciOther::CopyData(other);
    // The value lies outside the record's buffer and needs its own copy. The cast is unchecked:
    // the other object must be a system staff.
    staffValue_ = static_cast<FCSystemStaff*>(other)->staffValue_;
}

// A value of 80 is written to its record; going back to 100 deletes that record, and 100 without a
// record succeeds with nothing to do.
bool FCSystemStaff::SaveStaffValue() {
    _FCSystemStaffValue record;
    if (staffValue_ != DefaultStaffValue)
        return record.Write(GetItemCmper(), GetStaff(), staffValue_);
    // The default is kept by having no record at all.
    if (!record.Load(GetItemCmper(), GetStaff())) return true;
    return record.DeleteData();
}

bool FCSystemStaff::Save() {
    if (!__FCInciOther::Save()) return false;
    return SaveStaffValue();
}

bool FCMiscDocPrefs::Reload() {
    if (!assembled_) return false;
    return Load(GetItemNo());
}

namespace {

// One of the host's 12-byte option records, its kind given by its type code.
class _FCOptionRecord : public __FCInciOther {
public:
    explicit _FCOptionRecord(std::uint32_t tag) : tag_(tag) {}
    const char* ClassName() const override { return "_FCOptionRecord"; }
    void* GetDataBuffer() override { return data_; }
    // The type code belongs to the object, not the class, so a new element must be given it.
    _FCOptionRecord* CreateElement() override { return new _FCOptionRecord(tag_); }
    std::uint32_t GetTag() override { return tag_; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetWord(int index) { return Field16(2 * index); }
    void SetWord(int index, std::uint16_t value) { SetField16(2 * index, value); }

private:
    std::uint32_t tag_;
    std::uint8_t data_[12] = {};
};

// Where a 16-bit field of the misc document preferences lives among the option records.
struct OptionField {
    int offset;
    std::uint32_t tag;
    std::uint16_t number;
    std::uint16_t inci;
    int word;
};

// The fields of the preferences that this system reads.
constexpr OptionField OptionFields[] = {
    {16, 0x6F743431, 65534, 0, 1},
    {102, 0x6F744649, 10, 0, 2},
};

// Offset and word are left out on purpose: fields that differ only there share one record.
bool SameRecord(const OptionField& one, const OptionField& other) {
    return one.tag == other.tag && one.number == other.number && one.inci == other.inci;
}

// Whether an earlier field names the same record, which was then handled with it.
bool RecordHandledBefore(const OptionField* field) {
    // The field must point into OptionFields, or the loop would run past the end of the table.
    for (const OptionField* earlier = std::begin(OptionFields); earlier != field; ++earlier) {
        if (SameRecord(*earlier, *field)) return true;
    }
    return false;
}

// The option record that holds the document option.
constexpr std::uint32_t DocumentOptionTag = 0x6F744649;
constexpr std::uint16_t DocumentOptionNumber = 10;
constexpr int DocumentOptionWord = 5;

}  // namespace

bool FCMiscDocPrefs::LoadFields() {
    for (const OptionField* field = std::begin(OptionFields); field != std::end(OptionFields);
         ++field) {
        if (RecordHandledBefore(field)) continue;
        _FCOptionRecord record(field->tag);
        if (!record.Load(field->number, field->inci)) return false;
        // Starting at the field itself is enough, since earlier fields of this record would have
        // caused the skip above. For the first table entry, word 1 of the record goes to bytes 16
        // and 17 of the preferences.
        for (const OptionField* same = field; same != std::end(OptionFields); ++same) {
            if (SameRecord(*same, *field)) SetField16(same->offset, record.GetWord(same->word));
        }
    }
    return true;
}

bool FCMiscDocPrefs::SaveFields() {
    for (const OptionField* field = std::begin(OptionFields); field != std::end(OptionFields);
         ++field) {
        if (RecordHandledBefore(field)) continue;
        _FCOptionRecord record(field->tag);
        // The record is read afresh so that words outside the table go back as the host holds
        // them. A record whose words all match is not written.
        if (!record.Load(field->number, field->inci)) return false;
        bool changed = false;
        for (const OptionField* same = field; same != std::end(OptionFields); ++same) {
            if (!SameRecord(*same, *field)) continue;
            std::uint16_t value = Field16(same->offset);
            if (record.GetWord(same->word) == value) continue;
            record.SetWord(same->word, value);
            changed = true;
        }
        if (changed && !record.Save()) return false;
    }
    return true;
}

bool FCMiscDocPrefs::LoadDocumentOption() {
    _FCOptionRecord record(DocumentOptionTag);
    if (!record.Load(DocumentOptionNumber, 0)) return false;
    documentOption_ = record.GetWord(DocumentOptionWord) != 0;
    return true;
}

bool FCMiscDocPrefs::SaveDocumentOption() {
    _FCOptionRecord record(DocumentOptionTag);
    // This record also holds the table's field at offset 102, in word 2. Loading it again after
    // SaveFields keeps the word just written there.
    if (!record.Load(DocumentOptionNumber, 0)) return false;
    record.SetWord(DocumentOptionWord, documentOption_ ? 1 : 0);
    return record.Save();
}

bool FCMiscDocPrefs::Load(std::uint16_t number) {
    SetKey16(0, number);
    SetKey16(2, 0);
    // Cleared before anything is read, so a load that fails halfway blocks Save and Reload until
    // another load succeeds. The number serves only as the key; the option records read are the
    // same for any number.
    assembled_ = false;
    if (!LoadFields()) return false;
    if (fx::HostIsAtLeast(fx::NewLayoutHost) && !LoadDocumentOption()) return false;
    TakeSaveSizeAsLoaded();
    assembled_ = true;
    return true;
}

bool FCMiscDocPrefs::Save() {
    if (!assembled_ || !SaveFields()) return false;
    if (fx::HostIsAtLeast(fx::NewLayoutHost)) return SaveDocumentOption();
    return true;
}
