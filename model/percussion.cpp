/*
 * Resolves the percussion setup of a staff and the names of its sounds. A staff record leads to
 * its percussion staff, whose layout number leads to the layout notes; separately, an instrument's
 * map number leads through the host to an XML file whose matching note list becomes the map notes.
 * Note types come from a comma-separated text file and are looked up by number, directly or
 * through one shared current collection that must be set first. The two lookup collections at the
 * end keep what they load, so each layout or map is normally read once. Creating and loading
 * functions report failure as null or 0.
 */
#include "model/percussion.h"

#include <tinyxml2.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/staves.h"
#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"
#include "core/textfiles.h"

namespace {

// The staff's type code fills the low 16 bits: type code 0x0012 gives the tag 0x6F740012.
constexpr std::uint32_t PercussionStaffCodeBase = 0x6F740000;
// The word of a layer's playback block that numbers its instrument, counted from 0.
constexpr int InstrumentValueWord = 0;
// Room for 260 UTF-16 units or 520 8-bit characters, as the same buffer serves both kinds of host.
constexpr std::size_t PathBufferBytes = 520;
// The size told to the host. The name buffer is one byte longer and zero-filled, so a name that
// takes up all 255 bytes still ends in a zero.
constexpr std::int32_t MapNameBytes = 255;
// The versions of the note-type file format this reader knows, as the file's first line
// gives them.
constexpr float AcceptedVersions[] = {3544794624.0f, 3189592320.0f};

// Held but not owned: setting another collection does not delete this one, so whoever sets it must
// keep it alive and clear the pointer before destroying it.
FCPercussionNoteTypes* currentNoteTypes = nullptr;

using PathBuffer = std::array<std::uint8_t, PathBufferBytes>;

// 8-bit text before Unicode hosts, UTF-16 from them; the buffer's bytes need not be aligned
// for 16-bit units, so each unit is copied out.
std::u16string PathText(const PathBuffer& buffer) {
    std::u16string units;
    if (!fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        for (std::uint8_t byte : buffer) {
            if (byte == 0) break;
            units.push_back(byte);
        }
        return units;
    }
    // The bound also ends the loop for a path that fills the buffer without a terminating zero.
    for (std::size_t offset = 0; offset + sizeof(char16_t) <= buffer.size();
         offset += sizeof(char16_t)) {
        char16_t unit;
        std::memcpy(&unit, buffer.data() + offset, sizeof unit);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return units;
}

// The document's text is UTF-8, as every XML document without another declaration.
FCString TextFromUtf8(const char* text) {
    FCString result;
    int length = static_cast<int>(std::strlen(text));
    // MultiByteToWideChar treats a length of 0 as an error, so empty text returns before it.
    if (length == 0) return result;
    // The first call only measures. The length leaves out the terminating zero, so the count does
    // too, and the u16string supplies its own terminator for c_str().
    int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), units);
    result.SetUnicodeString(wide.c_str());
    return result;
}

// Gives "" for a missing child as well as for one without text, so callers need no null check.
// Other results point into the document and last no longer than it does.
const char* ChildText(const tinyxml2::XMLElement* parent, const char* name) {
    const tinyxml2::XMLElement* child = parent->FirstChildElement(name);
    const char* text = child != nullptr ? child->GetText() : nullptr;
    return text != nullptr ? text : "";
}

std::int32_t ChildInteger(const tinyxml2::XMLElement* parent, const char* name) {
    FCString text(ChildText(parent, name));
    return text.GetInteger();
}

// The path is opened whole, as the host gave it; tinyxml2 only reads the open file.
bool LoadDocument(const std::u16string& path, tinyxml2::XMLDocument* document) {
    if (path.empty()) return false;
    // Opened in binary because tinyxml2 measures the file before reading it, and with sharing
    // allowed so that a program that already has it open does not block the read.
    std::FILE* file = _wfsopen(path.c_str(), u"rb", _SH_DENYNO);
    if (file == nullptr) return false;
    bool parsed = document->LoadFile(file) == tinyxml2::XML_SUCCESS;
    std::fclose(file);
    return parsed;
}

// Takes the first list whose Name equals the wanted one exactly, case included, and looks only
// inside the first MasterDeviceNames. The result belongs to the document.
const tinyxml2::XMLElement* FindNoteNameList(const tinyxml2::XMLDocument& document,
                                             const std::string& listName) {
    const tinyxml2::XMLElement* root = document.FirstChildElement("FinaleNameDocument");
    if (root == nullptr) return nullptr;
    const tinyxml2::XMLElement* devices = root->FirstChildElement("MasterDeviceNames");
    if (devices == nullptr) return nullptr;
    for (const tinyxml2::XMLElement* list = devices->FirstChildElement("NoteNameList");
         list != nullptr; list = list->NextSiblingElement("NoteNameList")) {
        if (listName == ChildText(list, "Name")) return list;
    }
    return nullptr;
}

void AppendMapNotes(const tinyxml2::XMLElement* list, FCPercussionMapNotes* notes) {
    for (const tinyxml2::XMLElement* note = list->FirstChildElement("Note"); note != nullptr;
         note = note->NextSiblingElement("Note")) {
        auto number = static_cast<std::uint32_t>(ChildInteger(note, "Number"));
        auto noteType = static_cast<std::uint16_t>(ChildInteger(note, "PercNoteType"));
        // Tested after the narrowing to 16 bits, so a type of 65536 becomes 0 and is dropped like
        // a missing one.
        if (number == 0 || noteType == 0) continue;
        notes->Add(
            new FCPercussionMapNote(number, noteType, TextFromUtf8(ChildText(note, "Name"))));
    }
}

bool IsAcceptedVersion(float version) {
    for (float accepted : AcceptedVersions) {
        if (version == accepted) return true;
    }
    return false;
}

// Expects a trimmed line, or a line of blanks would not count as empty. "Group" counts anywhere in
// the line, not just at its start.
bool IsSkippedLine(const FCString& line) {
    return line.GetLength() == 0 || line.StartsWith("/") || line.ContainsCString("Group");
}

// Every comma ends a field, so an empty field keeps the later ones in their places.
std::vector<FCString> SplitFields(const FCString* line) {
    std::vector<FCString> fields;
    std::u16string_view rest(line->GetUnicodeString(), line->GetLength());
    while (true) {
        std::size_t comma = rest.find(u',');
        // Without a further comma the count is npos, which takes the whole rest. "5,,Snare" gives
        // "5", "" and "Snare", and an empty line gives one empty field.
        std::u16string field(rest.substr(0, comma));
        fields.emplace_back();
        fields.back().SetUnicodeString(field.c_str());
        if (comma == std::u16string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return fields;
}

}  // namespace

FCPercussionStaff* FCStaff::CreatePercussionStaff() {
    std::uint16_t number = GetPercussionStaffNumber();
    std::uint16_t typeCode = GetPercussionStaffTypeCode();
    if (!IsPercussion() || number == 0 || typeCode == 0) return nullptr;
    auto staff = std::make_unique<FCPercussionStaff>();
    // The tag has to be set before Load, since it depends on the staff's type code and tells which
    // kind of record to read.
    staff->SetCustomTag(PercussionStaffCodeBase | typeCode);
    if (!staff->Load(number)) return nullptr;
    return staff.release();
}

// Layers count from 1 to 4. The caller owns the returned definition.
FCInstrumentDef* FCStaff::GetLayerInstrumentDef(int layer) {
    if (layer < 1 || layer > 4) return nullptr;
    FCInstrumentPlaybackData playback;
    if (!playback.Load(GetPlaybackDataNumber())) return nullptr;
    FCLayerPlaybackData* layerPlayback = playback.GetLayerData(layer);
    if (layerPlayback == nullptr) return nullptr;
    auto instrument = std::make_unique<FCInstrumentDef>();
    // The stored number counts from 0 and the definitions from 1, so a stored 0 loads definition
    // 1.
    auto number = static_cast<std::uint16_t>(layerPlayback->GetWord(InstrumentValueWord) + 1);
    if (!instrument->Load(number)) return nullptr;
    return instrument.release();
}

// Null means that the staff names no layout; a layout without notes gives an empty collection
// instead. The caller owns the result, and the layout number set on it is what
// FCPercussionLayoutNotesLookup later matches.
FCPercussionLayoutNotes* FCPercussionStaff::CreateLayoutNotes() {
    std::uint16_t layoutNumber = GetLayoutNumber();
    if (layoutNumber == 0) return nullptr;
    auto* notes = new FCPercussionLayoutNotes;
    notes->SetLayoutNumber(layoutNumber);
    notes->LoadAllForItem(layoutNumber);
    return notes;
}

// Buffer, tag and size must follow the same version test: the host reads and writes this many
// bytes at this address for this tag, so a change to one needs the other two.
void* FCPercussionLayoutNote::GetDataBuffer() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? longData_ : shortData_;
}

std::uint32_t FCPercussionLayoutNote::GetTag() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? 0x534F4469 : 0x4F024469;
}

std::int32_t FCPercussionLayoutNote::GetDataSize() {
    return fx::HostIsAtLeast(fx::FirstUnicodeHost) ? sizeof longData_ : sizeof shortData_;
}

// Compares the whole type word, so another copy of the same sound does not match.
FCPercussionLayoutNote* FCPercussionLayoutNotes::FindByNoteType(std::uint16_t type) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetNoteType() == type) return GetItemAt(index);
    }
    return nullptr;
}

FCPercussionLayoutNote* FCPercussionLayoutNotes::FindByNoteTypeBase(std::uint16_t type) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetNoteTypeNumber() == type) return GetItemAt(index);
    }
    return nullptr;
}

// The caller owns the result. It is built only once the list is found, so null means that the map
// could not be reached, while a list without usable notes gives an empty collection. Texts are
// copied out, so nothing in it refers to the document, which ends here.
FCPercussionMapNotes* FCPercussionMapNotes::Load(FCInstrumentDef* instrument) {
    if (instrument == nullptr) return nullptr;
    std::uint16_t mapNumber = instrument->GetPercussionMapNumber();
    PathBuffer path{};
    std::array<char, MapNameBytes + 1> name{};
    if (fx::GetPercMapRefData(mapNumber, path.data(), name.data(), MapNameBytes) == 0) {
        return nullptr;
    }
    tinyxml2::XMLDocument document;
    if (!LoadDocument(PathText(path), &document)) return nullptr;
    const tinyxml2::XMLElement* list = FindNoteNameList(document, name.data());
    if (list == nullptr) return nullptr;
    auto* notes = new FCPercussionMapNotes(mapNumber);
    AppendMapNotes(list, notes);
    return notes;
}

FCPercussionMapNote* FCPercussionMapNotes::FindByNoteType(std::uint16_t type) const {
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetNoteType() == type) return GetItemAt(index);
    }
    return nullptr;
}

int FCPercussionNoteTypes::LoadFromFinaleFile() {
    // Cleared before anything can fail, so a failed load leaves an empty collection and not the
    // previous types. The returned 0 does not tell a failure from a file without usable lines.
    ClearAll();
    versionAccepted_ = false;
    FCString path;
    path.SetToFinalePath();
    path.Replace("\\\\", "\\");
    // A path without its folder would name a file wherever the process happens to be.
    FCString folder;
    FCString fileName;
    if (!path.SplitToPathAndFile(&folder, &fileName)) return 0;
    FCTextFileStream stream(folder, fileName);
    if (!stream.OpenForReading()) return 0;
    std::unique_ptr<FCStrings> lines(stream.ReadAllLines());
    stream.Close();
    ReadLines(lines.get());
    return GetCount();
}

void FCPercussionNoteTypes::ReadLines(const FCStrings* lines) {
    if (lines == nullptr || lines->GetCount() == 0) return;
    // The first line must be the version; with an unknown one no further line is read, as its
    // fields could mean something else.
    versionAccepted_ = IsAcceptedVersion(lines->GetItemAt(0)->GetFloat());
    if (!versionAccepted_) return;
    for (int index = 1; index < lines->GetCount(); ++index) {
        FCString line(*lines->GetItemAt(index));
        line.TrimWhitespace();
        if (IsSkippedLine(line)) continue;
        if (FCPercussionNoteType* noteType = ParseNoteType(&line)) Add(noteType);
    }
}

// Fields count by position, and those past the eighth are ignored. "12,0,Snare,0,0,38,0,1" gives
// number 12, name "Snare", sixth field 38 and a set flag. The caller owns the result.
FCPercussionNoteType* FCPercussionNoteTypes::ParseNoteType(const FCString* line) {
    auto noteType = std::make_unique<FCPercussionNoteType>();
    std::vector<FCString> fields = SplitFields(line);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const FCString& field = fields[index];
        switch (index) {
            case 0:
                noteType->SetNumber(field.GetInteger());
                break;
            case 1:
                noteType->SetAlternateNumber(field.GetInteger());
                break;
            case 2:
                noteType->SetName(field);
                break;
            case 3:
                noteType->SetFourthField(field.GetInteger());
                break;
            case 4:
                noteType->SetFifthField(field.GetInteger());
                break;
            case 5:
                noteType->SetSixthField(field.GetInteger());
                break;
            case 6:
                noteType->SetSeventhField(field.GetInteger());
                break;
            case 7:
                noteType->SetFlag(field.GetInteger() != 0);
                break;
            default:
                break;
        }
    }
    // Number, name and sixth field are required; "12,0,Snare,0,0,0" is dropped for its sixth
    // field.
    if (noteType->GetNumber() == 0 || noteType->GetSixthField() == 0 ||
        noteType->GetName()->GetLength() == 0) {
        return nullptr;
    }
    return noteType.release();
}

// Two full passes let a type's own number win over an alternate one wherever they stand: if the
// first type has number 5 and alternate 9 and a later one has number 9, a word with number 9 finds
// the later one.
FCPercussionNoteType* FCPercussionNoteTypes::FindNoteType(std::uint16_t typeWord) const {
    std::int32_t number = typeWord & FCPercussionLayoutNote::NoteTypeNumberMask;
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetNumber() == number) return GetItemAt(index);
    }
    for (int index = 0; index < GetCount(); ++index) {
        if (GetItemAt(index)->GetAlternateNumber() == number) return GetItemAt(index);
    }
    return nullptr;
}

void SetCurrentPercussionNoteTypes(FCPercussionNoteTypes* noteTypes) {
    currentNoteTypes = noteTypes;
}

FCPercussionNoteTypes* GetCurrentPercussionNoteTypes() { return currentNoteTypes; }

FCPercussionNoteType* FindNoteType(std::uint16_t typeWord) {
    return currentNoteTypes != nullptr ? currentNoteTypes->FindNoteType(typeWord) : nullptr;
}

void GetNoteTypeDisplayName(FCString* name, int copy, const FCPercussionNoteType* noteType) {
    if (name == nullptr || noteType == nullptr) return;
    *name = *noteType->GetName();
    // Removed before the blanks are handled, so that "Tom %g%d" becomes "Tom %d" and then loses
    // its blank too.
    name->Replace("%g", "");
    std::string copyNumber = std::to_string(copy);
    if (name->ContainsCString("%d")) {
        // Names write the mark after a blank ("Snare %d"); the copy brings its own blank.
        while (name->Replace(" %d", "%d")) {
        }
        // For copy 2 "Snare %d" becomes "Snare (2)", for copy 1 just "Snare". The temporary string
        // lives until the call ends, so its c_str() stays valid. A name without the mark gets a
        // plain number below: "Snare 2".
        name->Replace("%d", copy > 1 ? (" (" + copyNumber + ")").c_str() : "");
    } else if (copy > 1) {
        name->AppendCString((" " + copyNumber).c_str());
    }
}

// The returned notes stay in this collection, so callers must not delete them. The cast relies on
// nothing but map notes being added here.
FCPercussionMapNotes* FCPercussionMapNotesLookup::Get(FCInstrumentDef* instrument) {
    if (instrument == nullptr) return nullptr;
    std::uint16_t mapNumber = instrument->GetPercussionMapNumber();
    if (mapNumber == 0) return nullptr;
    for (int index = 0; index < GetCount(); ++index) {
        auto* notes = static_cast<FCPercussionMapNotes*>(GetItemAt(index));
        if (notes->GetMapNumber() == mapNumber) return notes;
    }
    FCPercussionMapNotes* loaded = FCPercussionMapNotes::Load(instrument);
    // A failed load is not remembered, so the next call for that map tries the file again.
    if (loaded != nullptr) Add(loaded);
    return loaded;
}

// Works like the map lookup, keyed by layout number. A layout already held is returned without
// reloading, so later changes to it in the host do not show, and an empty layout is kept as well.
FCPercussionLayoutNotes* FCPercussionLayoutNotesLookup::Get(FCPercussionStaff* staff) {
    if (staff == nullptr) return nullptr;
    std::uint16_t layoutNumber = staff->GetLayoutNumber();
    if (layoutNumber == 0) return nullptr;
    for (int index = 0; index < GetCount(); ++index) {
        auto* notes = static_cast<FCPercussionLayoutNotes*>(GetItemAt(index));
        if (notes->GetLayoutNumber() == layoutNumber) return notes;
    }
    FCPercussionLayoutNotes* loaded = staff->CreateLayoutNotes();
    if (loaded != nullptr) Add(loaded);
    return loaded;
}
