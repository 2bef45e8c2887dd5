/*
 * Holds the list of record types and finds a type by its 32-bit code. Table() builds the list on
 * first use, WholeCodeIndex keeps pointers into it for types whose whole code must match, and
 * FindRecordType asks that index before it scans for types matched by part of a code. The caller
 * then asks the type it got for the layout at a host version. Those pointers stay good because the
 * list is constant and static. DescribeTag stands apart and formats a code for messages.
 */
#include "host/recordtypes.h"

#include "host/score.h"

#include <cstdio>
#include <array>

namespace host {
namespace {

// Masks for RecordType::tagMask. A line with WholeCode goes into the hash index; a line with
// another mask is reached only by the scan in FindRecordType.
constexpr std::uint32_t WholeCode = 0xFFFFFFFF;
constexpr std::uint32_t HighHalf = 0xFFFF0000;

// Starts at version 0, so LayoutAt finds it for a host version below every later From or GoneFrom.
// FCMeasure, for example, has 26 bytes before NewLayoutHost and 30 from there on.
constexpr RecordLayout Always(std::int32_t size, std::uint32_t stamp = NewestStamp) {
    return {0, size, stamp};
}

// Must stand after the layouts of lower versions in its line: LayoutAt searches from the back and
// stops at the first one that is not too new.
constexpr RecordLayout From(std::uint32_t version, std::int32_t size,
                            std::uint32_t stamp = NewestStamp) {
    return {version, size, stamp};
}

// Size 0 makes LayoutAt return null, so the zero stamp is not compared with a caller's.
constexpr RecordLayout GoneFrom(std::uint32_t version) { return {version, 0, 0}; }

// Opens the line of a type that only later hosts know and keeps the rule that the first layout
// starts at version 0. FCPercussionLayoutNote uses it: one code ends at FirstUnicodeHost, where
// the other begins.
constexpr RecordLayout Never() { return {0, 0, 0}; }

// Gives the last field of a table line a readable name; lines that leave it out get false.
constexpr bool CreatedBySave = true;

using enum KeyKind;

// The misc document preferences (0x70664D53) are missing on purpose: the plug-in assembles
// them from option records and must never ask the host for them.
const std::vector<RecordType>& Table() {
    // The index and callers of FindRecordType keep pointers to these elements, so the vector must
    // not grow or change once built.
    static const std::vector<RecordType> table = {
        {0x534F4D53,
         WholeCode,
         "FCMeasure",
         Other,
         {Always(26, 0x0A000000), From(NewLayoutHost, 30, NewLayoutHost)}},
        {0x534F4953,
         WholeCode,
         "FCStaff",
         Other,
         {Always(114, OldestHost), From(FirstUnicodeHost, 132, FirstUnicodeHost),
          From(NewLayoutHost, 136, NewLayoutHost)}},
        {0x534F5343,
         WholeCode,
         "FCCurrentStaffSpec",
         StaffPosition,
         {Always(114, OldestHost), From(FirstUnicodeHost, 132, FirstUnicodeHost),
          From(NewLayoutHost, 136, NewLayoutHost)}},
        {0x6F747044, WholeCode, "FCPart", Other, {Always(12)}},
        {0x6F744F43, WholeCode, "FCInstrumentDef", Other, {Always(12)}},
        {0x4F04504C, WholeCode, "FCInstrumentPlaybackData", Other, {Always(48)}},
        {0x4F044958,
         WholeCode,
         "FCArticulationDef",
         Other,
         {Always(48, OldestHost), From(FirstUnicodeHost, 60, FirstUnicodeHost)}},
        {0x6F744453, WholeCode, "FCPercussionStaff", Other, {Always(12)}},
        {0x4F085378, WholeCode, "FCSmartShape", Other, {Always(92)}},
        {0x534F4975, WholeCode, "FCSystemStaff", Other, {Always(24)}},
        {0x534F4459, WholeCode, "FCExpression", Other, {Always(24)}},
        {0x6F744D78, WholeCode, "FCSmartShapeMeasureMark", Other, {Always(12)}},
        {0x4F024469,
         WholeCode,
         "FCPercussionLayoutNote",
         Other,
         {Always(12), GoneFrom(FirstUnicodeHost)}},
        {0x534F4469,
         WholeCode,
         "FCPercussionLayoutNote",
         Other,
         {Never(), From(FirstUnicodeHost, 20)}},
        {0x6F745455, WholeCode, "__FCCompositeTimeSigTopElement", Other, {Always(12)}},
        {0x6F74544C, WholeCode, "__FCCompositeTimeSigBottomElement", Other, {Always(12)}},
        // The option records the host keeps: beam options, document options.
        {0x6F743431, WholeCode, "option record", Other, {Always(12)}},
        {0x6F744649, WholeCode, "option record", Other, {Always(12)}},
        // Percussion staff records under the type code a staff names: 'ot' and two characters
        // (host/recordfunctions.cpp accepts only the codes that a staff of the document names).
        {0x6F740000, HighHalf, "percussion staff record", Other, {Always(12)}},
        {0x67626366,
         WholeCode,
         "FCClefDef",
         Other,
         {Always(18, OldestHost), From(FirstUnicodeHost, 20, FirstUnicodeHost)}},
        {0x70666770, WholeCode, "FCGeneralPrefs", Other, {Always(66, 0x0D000000)}},

        {0x44034378, WholeCode, "FCCenterSmartShape", Detail, {Always(22)}},
        {0x64744C50, WholeCode, "system staff value", Detail, {Always(10)}},

        {0x53444746, WholeCode, "FCCellFrameHold", CellDetail, {Always(10)}},
        {0x4402464C, WholeCode, "FCIndependentCellDetail", CellDetail, {Always(20, 0x06000000)}},
        {ClefChangeTag, WholeCode, "cell clef change", CellDetail, {Always(10)}},

        // The plug-in saves the tuplet records of copied entries new, as Finale takes them.
        {0x45035450, WholeCode, "FCTuplet", EntryDetail, {Always(30)}, CreatedBySave},
        {0x6564494D, WholeCode, "FCArticulation", EntryDetail, {Always(12)}},
        {0x65644153, WholeCode, "FCEntryAlterMod", EntryDetail, {Always(10)}},
        {0x65644578, WholeCode, "FCSmartShapeEntryMark", EntryDetail, {Always(10)}},
        {0x4502424C, WholeCode, "FCBeamMod", EntryDetail, {Always(20, 0x0A000000)}},
        {0x65647562, WholeCode, "FCBrokenBeamMod", EntryDetail, {Always(10)}},
        {0x65647342, WholeCode, "FCSecondaryBeamBreakMod", EntryDetail, {Always(10)}},
        {0x65645354, WholeCode, "FCStemMod", EntryDetail, {Always(10)}},
        {0x65645374, WholeCode, "FCStemMod", EntryDetail, {Always(10)}},
        {0x65645355, WholeCode, "FCCustomStemMod", EntryDetail, {Always(10, 0x0A000000)}},
        {0x6564736C, WholeCode, "FCCustomStemMod", EntryDetail, {Always(10, 0x0A000000)}},
        {0x6564646F, WholeCode, "FCDotMod", EntryDetail, {Always(10)}},
        {0x45035473, WholeCode, "FCTieMod (start)", EntryDetail, {Always(30)}},
        {0x45035465, WholeCode, "FCTieMod (end)", EntryDetail, {Always(30)}},
        {0x45024168,
         WholeCode,
         "FCAccidentalMod",
         EntryDetail,
         {Always(20, 0x07000000), From(FirstUnicodeHost, 20, FirstUnicodeHost)}},
        {0x4502636E,
         WholeCode,
         "FCNoteheadMod",
         EntryDetail,
         {Always(20, 0x07000000), From(FirstUnicodeHost, 20, FirstUnicodeHost)}},
        {0x65646E43, WholeCode, "FCPercussionNoteMod", EntryDetail, {Always(10)}},
        {0x65646163, WholeCode, "FCPerformanceMod", EntryDetail, {Always(10, 0x07000000)}},
        {0x65644C79, WholeCode, "FCLyricSyllable", EntryDetail, {Always(12)}},
    };
    return table;
}

// Every record call looks its type up, so the whole codes sit in an open-addressed table of
// twice their number and more, found by a multiplicative hash in a probe or two.
class WholeCodeIndex {
public:
    // Takes in only the whole codes. A family code put in here would match just its own bare
    // value, not its members.
    WholeCodeIndex() {
        for (const RecordType& type : Table()) {
            if (type.tagMask != WholeCode) continue;
            // Probes from the hashed slot to a free one or to the same code. If two lines share a
            // code, the first in the table stays.
            std::size_t slot = SlotOf(type.tag);
            while (slots_[slot] != nullptr && slots_[slot]->tag != type.tag) slot = Next(slot);
            if (slots_[slot] == nullptr) slots_[slot] = &type;
        }
    }

    // Follows the same probe path as the constructor, and a null slot proves that the code is
    // absent. This ends only if a slot is free, so the table must keep fewer whole codes than
    // SlotCount.
    const RecordType* Find(std::uint32_t tag) const {
        for (std::size_t slot = SlotOf(tag); slots_[slot] != nullptr; slot = Next(slot)) {
            if (slots_[slot]->tag == tag) return slots_[slot];
        }
        return nullptr;
    }

private:
    // Seven bits give 128 slots. Raise this when the number of whole codes nears half of that, or
    // probes grow longer.
    static constexpr int SlotBits = 7;
    static constexpr std::size_t SlotCount = std::size_t{1} << SlotBits;
    // The product wraps at 32 bits and its top seven bits become the slot, so the result lies
    // between 0 and 127 and needs no range check.
    static std::size_t SlotOf(std::uint32_t tag) { return (tag * 0x9E3779B1u) >> (32 - SlotBits); }
    // Wraps from slot 127 to slot 0.
    static std::size_t Next(std::size_t slot) { return (slot + 1) % SlotCount; }

    // The braces set each slot to null, which both loops read as free.
    std::array<const RecordType*, SlotCount> slots_{};
};

}  // namespace

// The exact match must come first, since a whole code can also fit a family's mask: 0x6F747044 is
// FCPart, yet its high half is that of the percussion family. A code such as 0x6F743939 is not in
// the index and reaches the family by the scan. The type returned then has a tag other than the
// one asked for, which CheckRecordCall uses to tell a family member.
const RecordType* FindRecordType(std::uint32_t tag) {
    static const WholeCodeIndex index;
    if (const RecordType* exact = index.Find(tag)) return exact;
    for (const RecordType& type : Table()) {
        if (type.tagMask != WholeCode && (tag & type.tagMask) == type.tag) return &type;
    }
    return nullptr;
}

// Adds the four characters only when all of them are printable ASCII. 0x4F04504C holds the byte
// 0x04, so it comes back as the hex number alone.
std::string DescribeTag(std::uint32_t tag) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(tag));
    std::string description = text;
    std::string characters;
    // Goes from the highest byte down, so the characters read in the order of the hex digits.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char character = static_cast<char>((tag >> shift) & 0xFF);
        if (character < 0x20 || character > 0x7E) return description;
        characters.push_back(character);
    }
    return description + " '" + characters + "'";
}

}  // namespace host
