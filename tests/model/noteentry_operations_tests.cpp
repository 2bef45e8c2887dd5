/*
 * Tests how note entries are edited and queried, using frame records built by hand: normalization,
 * adding and deleting notes, turning rests into notes and back, pitch walks, merging, and
 * questions that depend on the neighbours in the chain. The usual path is to fill a LocalFrame
 * with raw flags and notes, let NormalizeEntryFrame or an entry method work on it, and read the
 * result from the record, from the FCNoteEntry and FCNote objects, or from both. MakeEntries is
 * called after the records are filled and can link its entries behind one of an earlier frame,
 * which is how tests span measures. The entries work on the frame's own bytes, so a frame must
 * outlive the entries made from it.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/frames.h"
#include "host/notation.h"
#include "model/entrylayers.h"
#include "model/noteentry.h"
#include "tests/model/noteentry_localframe.h"
#include "tests/support/casenames.h"
#include "tests/support/hosttest.h"

namespace {

using ::PrintTo;
using testing_frames::LocalFrame;
using testing_frames::NoteFields;

// An entry whose flags lack this bit reads as a rest, which is why cases below build rests with
// flags of 0 or with other markers alone.
constexpr std::uint32_t NoteFlag = LocalFrame::NoteFlag;

// Reads the IDs from the raw record and not through FCNote objects, so a comparison also proves
// that an edit reached the frame. Notes past the stored count are not looked at.
std::vector<std::uint16_t> NoteIDs(LocalFrame& frame, int index) {
    std::vector<std::uint16_t> ids;
    for (int note = 0; note < frame.NoteCount(index); ++note)
        ids.push_back(frame.NoteID(index, note));
    return ids;
}

// Goes through the entry's note objects, as the counterpart of NoteIDs. Used together, the two
// show that objects and record agree on which notes remain and in what order.
std::vector<std::int16_t> Displacements(const FCNoteEntry& entry) {
    std::vector<std::int16_t> values;
    for (int note = 0; note < entry.GetCount(); ++note) {
        values.push_back(entry.GetItemAt(note)->GetDisplacement());
    }
    return values;
}

class NoteEntryOperations : public HostTest {};

// ---- frame normalization ----

struct NoteIDCase {
    std::string name;
    std::vector<std::uint16_t> before;
    std::vector<std::uint16_t> after;
};

class NormalizedNoteIDs : public HostTest, public ::testing::WithParamInterface<NoteIDCase> {};

// The expected flags are built from the expected ID, so a note whose ID is repaired without its
// copy in the flags fails. For ID 4 the word must be 0x80000000 | 4 << 16, which is 0x80040000.
TEST_P(NormalizedNoteIDs, AreUniqueWithinOneToThirtyOneAndMirroredIntoTheFlags) {
    const NoteIDCase& c = GetParam();
    LocalFrame frame(1);
    frame.SetEntry(0, 9, 1024, NoteFlag);
    // The note count is the two-byte field at offset 14. It is written directly because SetNote
    // fills a note slot without changing the count.
    frame.Put(0, 14, static_cast<std::uint32_t>(c.before.size()), 2);
    for (std::size_t note = 0; note < c.before.size(); ++note) {
        // 0x001F0000 plants 31 as the mirrored ID. A note that ends up with another ID must have
        // these bits cleared first, since combining them with the new ID would leave 31 in place.
        frame.SetNote(0, static_cast<int>(note), {1, 0, c.before[note], 0x80000000 | 0x001F0000});
    }
    NormalizeEntryFrame(frame.Header());

    EXPECT_EQ(NoteIDs(frame, 0), c.after);
    for (std::size_t note = 0; note < c.after.size(); ++note) {
        EXPECT_EQ(frame.NoteFlags(0, static_cast<int>(note)),
                  0x80000000u | std::uint32_t{c.after[note]} << 16);
    }
}

// The last holder of an ID keeps it. Earlier holders and zeros are renumbered from front to back,
// with the largest ID plus one while that stays within 31, then with the smallest free ID. In {30,
// 30, 0, 0} the first 30 becomes 31, the second stays, and the zeros get 1 and 2 because 32 is out
// of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedNoteIDs,
    ::testing::Values(
        NoteIDCase{"EarlierDuplicateAndZeroTakeTheNextAboveTheLargest", {2, 2, 0}, {3, 2, 4}},
        NoteIDCase{"UniqueIDsStay", {5, 1, 7}, {5, 1, 7}}, NoteIDCase{"LoneZero", {0}, {1}},
        NoteIDCase{"BeyondThirtyOneTheSmallestFreeIDIsTaken", {31, 31}, {1, 31}},
        NoteIDCase{"ZeroNextToThirtyOne", {31, 0, 5}, {31, 1, 5}},
        NoteIDCase{"ReachingThirtyOneThenWrapping", {30, 30, 0, 0}, {31, 30, 1, 2}}),
    CaseName());

TEST_F(NoteEntryOperations, NormalizationGivesARestWithoutNotesItsPlacingNote) {
    LocalFrame frame(2);
    // A rest stored without notes gains one with ID 0, and the entry is marked with 0x01000000, so
    // 0x00000800 becomes 0x01000800. The other rest already has a note, so its entry flags must
    // stay 0.
    frame.SetEntry(0, 1, 1024, 0x00000800);
    frame.SetEntry(1, 2, 1024, 0, {{0, 0, 31, 0x80000000}});
    NormalizeEntryFrame(frame.Header());

    EXPECT_EQ(frame.NoteCount(0), 1);
    EXPECT_EQ(frame.NoteFlags(0, 0), 0x80000000u);
    EXPECT_EQ(frame.NoteID(0, 0), 0);
    EXPECT_EQ(frame.Flags(0), 0x01000800u);
    // A rest that already has its placing note keeps it as it is.
    EXPECT_EQ(frame.NoteCount(1), 1);
    EXPECT_EQ(frame.NoteID(1, 0), 31);
    // The ID is mirrored for a rest's placing note as well: 31 is 0x1F, which shifted by 16 adds
    // 0x001F0000 to the flags.
    EXPECT_EQ(frame.NoteFlags(1, 0), 0x801F0000u);
    EXPECT_EQ(frame.Flags(1), 0u);
}

TEST_F(NoteEntryOperations, NormalizationZeroesTheUnusedNoteRecords) {
    LocalFrame frame(1);
    frame.SetEntry(0, 1, 512, NoteFlag, {{1, 0, 1}, {3, 0, 2}});
    frame.SetNote(0, 2, {9, 9, 9, 9});
    frame.SetNote(0, 11, {7, 7, 7, 7});
    NormalizeEntryFrame(frame.Header());
    // Notes start at offset 16 and take 10 bytes each, so two used notes end at 36 and twelve end
    // at 136. The garbage planted in slots 2 and 11 covers both ends of the unused range.
    for (int offset = 16 + 20; offset < 136; ++offset) {
        ASSERT_EQ(frame.Record(0)[offset], 0) << "offset " << offset;
    }
    EXPECT_EQ(frame.NoteCount(0), 2);
}

// ---- notes: add, delete, rebuild ----

TEST_F(NoteEntryOperations, DeletingNotesKeepsTheOthersInOrderAndTheLastMakesARest) {
    LocalFrame frame(1);
    std::uint32_t detailMarkers = 0x00200000 | 0x00400000 | 0x00001000;
    frame.SetEntry(0, 4, 1024, NoteFlag | detailMarkers | 0x800, {{1, 0, 1}, {3, 0, 2}, {5, 0, 3}});
    auto entries = frame.MakeEntries();
    FCNoteEntry& chord = *entries[0];

    // Deleting the middle note closes the gap: the note with displacement 5 moves from index 2 to
    // index 1 and keeps its ID 3, since the remaining notes are not renumbered.
    ASSERT_TRUE(chord.DeleteNote(chord.GetItemAt(1)));
    EXPECT_EQ(Displacements(chord), (std::vector<std::int16_t>{1, 5}));
    EXPECT_EQ(NoteIDs(frame, 0), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_TRUE(chord.IsNote());

    // Index 0 is used twice because the remaining note slides down after the first of these two
    // deletions.
    ASSERT_TRUE(chord.DeleteNote(chord.GetItemAt(0)));
    ASSERT_TRUE(chord.DeleteNote(chord.GetItemAt(0)));
    EXPECT_EQ(chord.GetCount(), 0);
    EXPECT_EQ(frame.NoteCount(0), 0);
    EXPECT_TRUE(chord.IsRest());
    // The detail markers go with the notes; the beam break stays.
    EXPECT_EQ(frame.Flags(0), 0x800u);
}

TEST_F(NoteEntryOperations, DeletingANoteOfAnotherEntryChangesNothing) {
    LocalFrame frame(2);
    frame.SetEntry(0, 1, 1024, NoteFlag, {{1, 0, 1}});
    frame.SetEntry(1, 2, 1024, NoteFlag, {{2, 0, 1}, {4, 0, 2}});
    auto entries = frame.MakeEntries();
    // Both entries have a note at index 0, so a check by position alone would delete the wrong
    // note. The refusal must also leave the foreign note unmarked, or a later RemoveMarkedNotes on
    // its own entry would take it.
    EXPECT_FALSE(entries[0]->DeleteNote(entries[1]->GetItemAt(0)));
    EXPECT_FALSE(entries[0]->DeleteNote(nullptr));
    EXPECT_EQ(frame.NoteCount(0), 1);
    EXPECT_EQ(frame.NoteCount(1), 2);
    EXPECT_FALSE(entries[1]->GetItemAt(0)->IsMarkedForDeletion());
}

TEST_F(NoteEntryOperations, RemoveMarkedNotes) {
    struct Case {
        // The marks go by note index, while the kept values are the displacements that must
        // remain, in record order.
        std::vector<bool> marks;
        std::vector<std::int16_t> kept;
        bool note;
    };
    for (const Case& c :
         {Case{{false, false, false}, {1, 3, 5}, true}, Case{{true, false, true}, {3}, true},
          Case{{true, true, true}, {}, false}}) {
        LocalFrame frame(1);
        // 0x00400000 is one of the markers that DeleteNote clears along with the last note.
        // RemoveMarkedNotes keeps it, so the two ways of emptying a chord are not interchangeable.
        frame.SetEntry(0, 1, 1024, NoteFlag | 0x00400000, {{1, 0, 1}, {3, 0, 2}, {5, 0, 3}});
        auto entries = frame.MakeEntries();
        for (int note = 0; note < 3; ++note) {
            // Marking leaves the notes in place, so the indexes stay valid throughout this loop.
            // The notes go when RemoveMarkedNotes is called.
            entries[0]->GetItemAt(note)->MarkForDeletion(c.marks[static_cast<std::size_t>(note)]);
        }
        entries[0]->RemoveMarkedNotes();
        EXPECT_EQ(Displacements(*entries[0]), c.kept);
        EXPECT_EQ(frame.NoteCount(0), c.kept.size());
        EXPECT_EQ(entries[0]->IsNote(), c.note);
        // Only the note bit changes, even when every note goes.
        EXPECT_EQ(frame.Flags(0) & 0x00400000, 0x00400000u);
        // With marks {true, false, true} the survivor moves from index 1 to index 0, the former
        // place of a marked note. It must not take over that mark, or the next removal would
        // delete it too.
        for (int note = 0; note < entries[0]->GetCount(); ++note) {
            EXPECT_FALSE(entries[0]->GetItemAt(note)->IsMarkedForDeletion());
        }
    }
}

TEST_F(NoteEntryOperations, AddNewNoteTakesTheSmallestFreeIDAndRefusesRestsAndAThirteenth) {
    LocalFrame frame(3);
    // IDs 1 and 3 are taken, so the new note fills the gap with ID 2 although it is appended at
    // index 2. ID order and record order are independent.
    frame.SetEntry(0, 1, 1024, NoteFlag, {{1, 0, 1}, {3, 0, 3}});
    // This garbage sits in the slot that the new note will use. The zero displacement and
    // alteration expected below prove that the slot is cleared before use.
    frame.SetNote(0, 2, {7, 7, 7, 7});
    frame.SetEntry(1, 2, 1024, 0, {{0, 0, 31}});
    frame.SetEntry(2, 3, 1024, NoteFlag);
    // A count of 12 is enough to make the entry full. The contents of the notes play no part in
    // the refusal.
    frame.Put(2, 14, 12, 2);
    auto entries = frame.MakeEntries();

    FCNote* added = entries[0]->AddNewNote();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetNoteID(), 2);
    EXPECT_EQ(added->GetIndex(), 2);
    EXPECT_EQ(added->GetDisplacement(), 0);
    EXPECT_EQ(added->GetRaiseLower(), 0);
    // The flags hold 0x80000000 alone: unlike NormalizeEntryFrame, AddNewNote does not mirror the
    // new ID into them.
    EXPECT_EQ(frame.NoteFlags(0, 2), 0x80000000u);
    EXPECT_EQ(frame.NoteCount(0), 3);
    EXPECT_EQ(entries[0]->GetCount(), 3);

    // The whole record is compared, so a refusal that had already raised the count or cleared a
    // slot would be noticed.
    std::vector<std::uint8_t> restBefore(frame.Record(1), frame.Record(1) + host::EntrySize);
    EXPECT_EQ(entries[1]->AddNewNote(), nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(frame.Record(1), frame.Record(1) + host::EntrySize),
              restBefore);
    EXPECT_EQ(entries[2]->AddNewNote(), nullptr);
    EXPECT_EQ(frame.NoteCount(2), 12);
}

// Unnormalized records may hold any 16-bit ID; only the smallest free one from 1 up counts.
TEST_F(NoteEntryOperations, AddNewNoteSkipsEveryTakenIDWhateverTheOthersHold) {
    struct Case {
        std::vector<std::uint16_t> ids;
        std::uint16_t expected;
    };
    // With n notes, at least one ID from 1 to n + 1 is free, so the answer cannot exceed n + 1 and
    // values such as 0, 64 or 0xFFFF cannot block it. For {65, 63, 1} only the 1 matters and the
    // result is 2, while eleven notes holding 1 to 11 give 12.
    const std::vector<Case> cases = {
        {{}, 1},          {{3, 2, 1}, 4},      {{1, 64, 2}, 3},
        {{65, 63, 1}, 2}, {{0xFFFF, 0, 1}, 2}, {{5, 4, 3, 2, 1, 6, 7, 8, 9, 10, 11}, 12},
    };
    for (const Case& c : cases) {
        LocalFrame frame(1);
        frame.SetEntry(0, 1, 1024, NoteFlag);
        frame.Put(0, 14, static_cast<std::uint32_t>(c.ids.size()), 2);
        for (std::size_t note = 0; note < c.ids.size(); ++note) {
            frame.SetNote(0, static_cast<int>(note), {1, 0, c.ids[note]});
        }
        auto entries = frame.MakeEntries();
        FCNote* added = entries[0]->AddNewNote();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetNoteID(), c.expected) << testing::PrintToString(c.ids);
    }
}

TEST_F(NoteEntryOperations, MakeNoteMakeRestAndResetRestNote) {
    LocalFrame frame(3);
    frame.SetEntry(0, 1, 1024, 0x01000000);
    frame.SetEntry(1, 2, 1024, NoteFlag, {{4, 1, 6, 0x80060000}, {6, -1, 2, 0x80020000}});
    frame.SetEntry(2, 3, 1024, 0x01000000 | 0x00200000);
    auto entries = frame.MakeEntries();

    // This rest has no note at all, so changing the note bit is not enough: MakeNote must also
    // create a note for the entry to hold.
    entries[0]->MakeNote();
    EXPECT_TRUE(entries[0]->IsNote());
    ASSERT_EQ(entries[0]->GetCount(), 1);
    EXPECT_EQ(frame.NoteFlags(0, 0), 0x80000000u);

    // Called on an entry that already is a note, MakeNote still resets the displacement,
    // alteration and ID of the first note to 0. The second note is left alone, so a caller loses
    // one pitch of the chord.
    entries[1]->MakeNote();
    EXPECT_EQ(entries[1]->GetItemAt(0)->GetDisplacement(), 0);
    EXPECT_EQ(entries[1]->GetItemAt(0)->GetRaiseLower(), 0);
    EXPECT_EQ(entries[1]->GetItemAt(0)->GetNoteID(), 0);
    EXPECT_EQ(entries[1]->GetItemAt(1)->GetDisplacement(), 6);
    EXPECT_EQ(entries[1]->GetItemAt(1)->GetNoteID(), 2);

    // ResetRestNote gives the rest one placing note with ID 31 and clears 0x01000000, the bit that
    // normalization sets on a rest stored without notes. Other bits survive: 0x01200000 becomes
    // 0x00200000.
    entries[2]->ResetRestNote();
    ASSERT_EQ(entries[2]->GetCount(), 1);
    EXPECT_EQ(entries[2]->GetItemAt(0)->GetNoteID(), 31);
    EXPECT_EQ(frame.NoteFlags(2, 0), 0x80000000u);
    EXPECT_EQ(frame.Flags(2), 0x00200000u);

    // MakeRest drops both notes and creates no placing note, in contrast to ResetRestNote.
    entries[1]->MakeRest();
    EXPECT_TRUE(entries[1]->IsRest());
    EXPECT_EQ(entries[1]->GetCount(), 0);
}

TEST_F(NoteEntryOperations, CopyContentsFrom) {
    struct Case {
        std::string name;
        std::uint32_t sourceFlags;
        std::vector<NoteFields> sourceNotes;
        std::size_t copiedNotes;
    };
    for (const Case& c : {Case{"chord", NoteFlag, {{2, 0, 1}, {4, 1, 2}}, 2},
                          Case{"rest with its placing note", 0, {{-3, 0, 31, 0x80000000}}, 1},
                          Case{"rest without notes", 0, {}, 0}}) {
        LocalFrame frame(2);
        frame.SetEntry(0, 1, 768, c.sourceFlags);
        frame.Put(0, 14, static_cast<std::uint32_t>(c.sourceNotes.size()), 2);
        for (std::size_t note = 0; note < c.sourceNotes.size(); ++note) {
            frame.SetNote(0, static_cast<int>(note), c.sourceNotes[note]);
        }
        // The target starts with three notes, more than any source here has, so a note left over
        // from before the copy would show up in the count.
        frame.SetEntry(1, 2, 2048, NoteFlag | 0x00200000, {{9, 0, 1}, {10, 0, 2}, {11, 0, 3}});
        auto entries = frame.MakeEntries();
        entries[1]->CopyContentsFrom(entries[0].get());

        EXPECT_EQ(entries[1]->GetDuration(), 768) << c.name;
        EXPECT_EQ(entries[1]->IsNote(), entries[0]->IsNote()) << c.name;
        EXPECT_TRUE(entries[1]->GetFlagBit(FCNoteEntry::RewrittenBit)) << c.name;
        // The number identifies the target and is not part of its contents, so it stays 2 while
        // the duration and notes come from entry 1.
        EXPECT_EQ(entries[1]->GetEntryNumber(), 2u) << c.name;
        ASSERT_EQ(static_cast<std::size_t>(entries[1]->GetCount()), c.copiedNotes) << c.name;
        for (std::size_t note = 0; note < c.copiedNotes; ++note) {
            EXPECT_EQ(entries[1]->GetItemAt(static_cast<int>(note))->GetDisplacement(),
                      c.sourceNotes[note].displacement)
                << c.name;
        }
    }
}

// The note may be one of the entry's own, and a rest becomes a note entry.
TEST_F(NoteEntryOperations, SetToSingleNoteKeepsACopyOfTheNoteWithIDOne) {
    LocalFrame frame(2);
    frame.SetEntry(0, 1, 1024, NoteFlag, {{2, 0, 4}, {-3, 1, 5, 0x40000000}});
    frame.SetEntry(1, 2, 1024, 0, {{0, 0, 31, 0x80000000}});
    auto entries = frame.MakeEntries();

    // The order of the calls matters: the second one cuts entry 0 down to one note, after which
    // index 1 no longer exists. In that call the source note also lies in the record being
    // rebuilt, so its values must be saved before the notes are cleared. Its ID 5 becomes 1, while
    // displacement, alteration and tie carry over.
    entries[1]->SetToSingleNote(entries[0]->GetItemAt(1));
    entries[0]->SetToSingleNote(entries[0]->GetItemAt(1));
    for (auto& entry : entries) {
        EXPECT_TRUE(entry->IsNote());
        ASSERT_EQ(entry->GetCount(), 1);
        FCNote* note = entry->GetItemAt(0);
        EXPECT_EQ(note->GetDisplacement(), -3);
        EXPECT_EQ(note->GetRaiseLower(), 1);
        EXPECT_EQ(note->GetNoteID(), 1);
        EXPECT_TRUE(note->GetTie());
    }
}

TEST_F(NoteEntryOperations, TieFlagsConcernNoteEntriesOnly) {
    LocalFrame frame(2);
    frame.SetEntry(0, 1, 1024, NoteFlag, {{1, 0, 1}, {3, 0, 2}});
    // The placing note of this rest carries the tie bit. HasTiedNote must ignore it, and
    // SetTieFlags(false) must not clear it.
    frame.SetEntry(1, 2, 1024, 0, {{0, 0, 31, 0x40000000}});
    auto entries = frame.MakeEntries();
    EXPECT_FALSE(entries[0]->HasTiedNote());
    entries[0]->SetTieFlags(true);
    EXPECT_TRUE(entries[0]->HasTiedNote());
    EXPECT_EQ(frame.NoteFlags(0, 1), 0x40000000u);
    // One tied note is enough: with the first note's tie cleared, the second still makes
    // HasTiedNote true.
    entries[0]->GetItemAt(0)->SetTie(false);
    EXPECT_TRUE(entries[0]->HasTiedNote());

    EXPECT_FALSE(entries[1]->HasTiedNote());
    entries[1]->SetTieFlags(false);
    EXPECT_EQ(frame.NoteFlags(1, 0), 0x40000000u);
}

TEST_F(NoteEntryOperations, MarkForUpdateOnlyOnOlderHosts) {
    // The two versions lie on either side of the limit: below 0x12000000 the update flag is set,
    // and at 0x12000000 it stays clear.
    for (std::uint32_t version : {0x11000000u, 0x12000000u}) {
        UseHostVersion(version);
        LocalFrame frame(1);
        frame.SetEntry(0, 1, 1024, NoteFlag, {{1, 0, 1}});
        auto entries = frame.MakeEntries();
        entries[0]->MarkForUpdate();
        EXPECT_EQ(entries[0]->GetUpdateFlag(), version < 0x12000000u) << std::hex << version;
    }
}

TEST_F(NoteEntryOperations, RetargetPointsEntryAndNotesAtTheMovedRecord) {
    LocalFrame first(1);
    LocalFrame second(1, 2);
    first.SetEntry(0, 5, 1024, NoteFlag, {{1, 0, 1}, {3, 0, 2}});
    second.SetEntry(0, 5, 1024, NoteFlag, {{-1, 0, 1}, {-3, 0, 2}});
    auto entries = first.MakeEntries();
    // The pointer is fetched before the move and must still be valid afterwards. Retarget
    // redirects the existing note objects and does not replace them, so pointers held by callers
    // go on working.
    FCNote* top = entries[0]->GetItemAt(1);
    entries[0]->Retarget(second.Record(0), second.Header());
    EXPECT_EQ(entries[0]->GetFrame(), second.Header());
    EXPECT_EQ(entries[0]->GetItemAt(1), top);
    EXPECT_EQ(top->GetDisplacement(), -3);
    // A write after the move must land in the second frame. The second note starts at offset 16 +
    // 10, and its displacement is its first two bytes.
    top->SetDisplacement(8);
    EXPECT_EQ(second.Get(0, 16 + 10, 2), 8u);
}

// ---- the next lower and next higher note ----

// Displacements in record order; every pitch field else equal.
std::vector<int> WalkDown(const std::vector<NoteFields>& notes, bool upward) {
    LocalFrame frame(1);
    frame.SetEntry(0, 1, 1024, NoteFlag);
    frame.Put(0, 14, static_cast<std::uint32_t>(notes.size()), 2);
    for (std::size_t note = 0; note < notes.size(); ++note) {
        frame.SetNote(0, static_cast<int>(note), notes[note]);
    }
    auto entries = frame.MakeEntries();
    std::vector<int> visited;
    // Null asks for the start of the walk: the highest note going down, the lowest going up. Each
    // result is then passed back in until null marks the end.
    FCNote* note = nullptr;
    // The size limit ends a walk that runs in circles. It allows one visit more than there are
    // notes, so a looping walk over three notes returns four indexes and fails the comparison,
    // where it would otherwise hang.
    do {
        note = upward ? entries[0]->FindNextHigherNote(note) : entries[0]->FindNextLowerNote(note);
        if (note != nullptr) visited.push_back(note->GetIndex());
    } while (note != nullptr && visited.size() <= notes.size());
    return visited;
}

TEST_F(NoteEntryOperations, WalkingAChordDownOrUpVisitsEveryNoteOnceInPitchOrder) {
    struct Case {
        std::string name;
        std::vector<NoteFields> notes;
        // Both lists hold record indexes. Notes of equal pitch come in record order in either
        // direction, so the upward list is not the downward one reversed: for displacements 0, 0,
        // -2 the walk down gives 0, 1, 2 and the walk up gives 2, 0, 1.
        std::vector<int> down;
        std::vector<int> up;
    };
    // C4 = 0, A3 = -2, E4 = 2, G4 = 4.
    for (const Case& c : {
             Case{"twins before a lower note", {{0}, {0}, {-2}}, {0, 1, 2}, {2, 0, 1}},
             Case{"a lower note between twins", {{0}, {-2}, {0}}, {0, 2, 1}, {1, 0, 2}},
             Case{"no twins", {{2}, {0}, {4}}, {2, 0, 1}, {1, 0, 2}},
             Case{"alterations order equal displacements",
                  {{0, 1}, {0, 0}, {0, -1}},
                  {0, 1, 2},
                  {2, 1, 0}},
             Case{"three of a kind", {{3}, {3}, {3}}, {0, 1, 2}, {0, 1, 2}},
         }) {
        EXPECT_EQ(WalkDown(c.notes, false), c.down) << c.name;
        EXPECT_EQ(WalkDown(c.notes, true), c.up) << c.name;
    }
}

TEST_F(NoteEntryOperations, TheUnisonTwinAfterTheGivenNoteIsItsNextLowerNote) {
    LocalFrame frame(1);
    frame.SetEntry(0, 1, 1024, NoteFlag, {{0, 0, 1}, {0, 0, 2}, {-2, 0, 3}});
    auto entries = frame.MakeEntries();
    FCNoteEntry& chord = *entries[0];
    // Notes 0 and 1 have the same pitch, so a strict comparison for a lower pitch would skip the
    // second twin. Only after the last twin does the walk go on to the note at -2.
    EXPECT_EQ(chord.FindNextLowerNote(chord.GetItemAt(0)), chord.GetItemAt(1));
    EXPECT_EQ(chord.FindNextLowerNote(chord.GetItemAt(1)), chord.GetItemAt(2));
    EXPECT_EQ(chord.FindNextLowerNote(chord.GetItemAt(2)), nullptr);
    // Going up, the twins are also taken from the earlier to the later record, so the walk ends at
    // note 1 and not at note 0.
    EXPECT_EQ(chord.FindNextHigherNote(chord.GetItemAt(0)), chord.GetItemAt(1));
    EXPECT_EQ(chord.FindNextHigherNote(chord.GetItemAt(1)), nullptr);
}

// ---- merging the notes of another entry ----

struct MergeCase {
    std::string name;
    std::vector<NoteFields> target;
    std::vector<NoteFields> other;
    bool copyTies;
    // The expected return value of MergeNotesFrom. It also decides whether the target must be
    // flagged for update, since a merge that adds nothing leaves the entry unchanged.
    int added;
    // Displacement, alteration and tie of every note of the target afterwards.
    std::vector<std::array<int, 3>> after;
};

class MergedNotes : public HostTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergedNotes, AreTheOthersPitchesThatWereMissing) {
    const MergeCase& c = GetParam();
    // Older hosts must be told that the entry changed.
    UseHostVersion(0x11000000);
    LocalFrame frame(2);
    frame.SetEntry(0, 1, 1024, NoteFlag);
    frame.SetEntry(1, 2, 1024, NoteFlag);
    for (std::size_t note = 0; note < c.target.size(); ++note) {
        frame.SetNote(0, static_cast<int>(note), c.target[note]);
    }
    for (std::size_t note = 0; note < c.other.size(); ++note) {
        frame.SetNote(1, static_cast<int>(note), c.other[note]);
    }
    frame.Put(0, 14, static_cast<std::uint32_t>(c.target.size()), 2);
    frame.Put(1, 14, static_cast<std::uint32_t>(c.other.size()), 2);
    auto entries = frame.MakeEntries();

    EXPECT_EQ(entries[0]->MergeNotesFrom(entries[1].get(), c.copyTies), c.added);
    std::vector<std::array<int, 3>> after;
    std::vector<std::uint16_t> ids;
    for (int note = 0; note < entries[0]->GetCount(); ++note) {
        const FCNote* n = entries[0]->GetItemAt(note);
        after.push_back({n->GetDisplacement(), n->GetRaiseLower(), n->GetTie() ? 1 : 0});
        ids.push_back(n->GetNoteID());
    }
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(frame.NoteCount(0), c.after.size());
    // Sorting puts equal IDs side by side, so adjacent_find returns the end exactly when no ID
    // repeats. The cases number the notes of both entries from 1, so an added note cannot simply
    // keep the ID it had in the other entry.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "note IDs repeat";
    // This holds because the version set above is below 0x12000000. On a newer host the flag would
    // stay clear even after notes were added.
    EXPECT_EQ(entries[0]->GetUpdateFlag(), c.added > 0);
}

constexpr std::uint32_t Tied = 0x40000000;

// Displacements 0 to 10 with IDs 1 to 11 leave one of the twelve places free, so a merge into this
// entry has room for a single note.
std::vector<NoteFields> Eleven() {
    std::vector<NoteFields> notes;
    for (int note = 0; note < 11; ++note) {
        notes.push_back({static_cast<std::int16_t>(note), 0, static_cast<std::uint16_t>(note + 1)});
    }
    return notes;
}

// The expected result for that nearly full entry: its eleven untied pitches, followed by the one
// note that still fits.
std::vector<std::array<int, 3>> ElevenAnd(int displacement) {
    std::vector<std::array<int, 3>> notes;
    for (int note = 0; note < 11; ++note) notes.push_back({note, 0, 0});
    notes.push_back({displacement, 0, 0});
    return notes;
}

// Pitches are compared with the target as it grows: of the other's two notes at 3, the first is
// added and the second is then found, so the count is 1. In the last case 20 takes the twelfth
// place, 21 finds no room, and the merge ends with 1 added.
INSTANTIATE_TEST_SUITE_P(Cases, MergedNotes,
                         ::testing::Values(MergeCase{"AllPresentAddsNothing",
                                                     {{0, 0, 1}, {2, 0, 2}, {4, 0, 3}},
                                                     {{4, 0, 1}, {0, 0, 2}},
                                                     true,
                                                     0,
                                                     {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}},
                                           MergeCase{"MissingPitchesAppendedInTheOthersOrder",
                                                     {{0, 0, 1}},
                                                     {{4, 0, 1}, {0, 0, 2}, {2, 0, 3}},
                                                     false,
                                                     2,
                                                     {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}}},
                                           MergeCase{"AnAlterationMakesAnotherPitch",
                                                     {{0, 0, 1}},
                                                     {{0, 1, 1}, {0, -1, 2}},
                                                     false,
                                                     2,
                                                     {{0, 0, 0}, {0, 1, 0}, {0, -1, 0}}},
                                           MergeCase{"AUnisonInTheOtherIsAddedOnce",
                                                     {{0, 0, 1}},
                                                     {{3, 0, 1}, {3, 0, 2}},
                                                     false,
                                                     1,
                                                     {{0, 0, 0}, {3, 0, 0}}},
                                           MergeCase{"TiesCopiedWhenAsked",
                                                     {{0, 0, 1}},
                                                     {{2, 0, 1, Tied}, {4, 0, 2}},
                                                     true,
                                                     2,
                                                     {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}}},
                                           MergeCase{"TiesLeftWhenNotAsked",
                                                     {{0, 0, 1}},
                                                     {{2, 0, 1, Tied}},
                                                     false,
                                                     1,
                                                     {{0, 0, 0}, {2, 0, 0}}},
                                           MergeCase{"AFullEntryStopsWithTheNotesAddedSoFar",
                                                     Eleven(),
                                                     {{20, 0, 1}, {21, 0, 2}, {22, 0, 3}},
                                                     false,
                                                     1,
                                                     ElevenAnd(20)}),
                         CaseName());

TEST_F(NoteEntryOperations, NotesAreMergedOnlyBetweenNoteEntries) {
    // A newer host leaves the update flag clear in any case, so the older version is needed for
    // the flag checks below to prove anything.
    UseHostVersion(0x11000000);
    LocalFrame frame(3);
    frame.SetEntry(0, 1, 1024, NoteFlag, {{0, 0, 1}});
    // The placing note has the same displacement and alteration as the note of entry 0. A search
    // that did not look at the entry's kind would report it as a match.
    frame.SetEntry(1, 2, 1024, 0, {{0, 0, 31}});
    frame.SetEntry(2, 3, 1024, NoteFlag, {{5, 0, 1}});
    auto entries = frame.MakeEntries();
    EXPECT_EQ(entries[0]->MergeNotesFrom(entries[1].get(), true), 0);
    EXPECT_EQ(entries[1]->MergeNotesFrom(entries[2].get(), true), 0);
    EXPECT_EQ(entries[0]->MergeNotesFrom(nullptr, true), 0);
    EXPECT_EQ(frame.NoteCount(0), 1);
    EXPECT_EQ(frame.NoteCount(1), 1);
    EXPECT_FALSE(entries[0]->GetUpdateFlag());
    EXPECT_FALSE(entries[1]->GetUpdateFlag());
    EXPECT_EQ(entries[1]->FindSamePitchNote(entries[0]->GetItemAt(0)), nullptr)
        << "a rest's placing note is no pitch";
}

// Notes of another key are found by their sound, not by their fields.
TEST_F(NoteEntryOperations, TheSamePitchIsFoundAcrossKeys) {
    host::BuildScore(finale, "staff | <C4 G4>q rq rh | key 1 G4q C4q rh |");
    FCNoteEntryCell inC(1, 1);
    FCNoteEntryCell inG(2, 1);
    ASSERT_TRUE(inC.Load() && inG.Load());
    FCNoteEntry* chord = inC.GetItemAt(0);
    FCNote* gInG = inG.GetItemAt(0)->GetItemAt(0);
    // Displacement counts from the tonic of the key, so G4 in the second measure stores the same
    // value as C4 in the first. Matching by fields would return the chord's C4, while matching by
    // sound finds its G4 at index 1.
    ASSERT_EQ(gInG->GetDisplacement(), chord->GetItemAt(0)->GetDisplacement());
    EXPECT_EQ(chord->FindSamePitchNote(gInG), chord->GetItemAt(1));
    EXPECT_EQ(chord->FindSamePitchNote(inG.GetItemAt(1)->GetItemAt(0)), chord->GetItemAt(0));
    EXPECT_EQ(chord->FindSamePitchNote(nullptr), nullptr);
    // The merge must use the same comparison by sound: G4 is already in the chord, so nothing is
    // added although the stored fields differ.
    EXPECT_EQ(chord->MergeNotesFrom(inG.GetItemAt(0), false), 0);
}

// ---- places in the chain ----

TEST_F(NoteEntryOperations, GraceIndexCountsTheGraceEntriesDirectlyBeforeInTheMeasure) {
    constexpr std::uint32_t Grace = NoteFlag | 0x00800000;
    LocalFrame first(2, 1);
    first.SetEntry(0, 1, 1024, NoteFlag, {{0, 0, 1}});
    first.SetEntry(1, 2, 256, Grace, {{0, 0, 1}});
    LocalFrame second(5, 2);
    second.SetEntry(0, 3, 256, Grace, {{0, 0, 1}});
    second.SetEntry(1, 4, 256, Grace, {{0, 0, 1}});
    second.SetEntry(2, 5, 256, Grace, {{0, 0, 1}});
    second.SetEntry(3, 6, 1024, NoteFlag, {{0, 0, 1}});
    second.SetEntry(4, 7, 256, Grace, {{0, 0, 1}});
    auto firstEntries = first.MakeEntries();
    // Linking the second frame behind the first makes grace entry 2 the direct predecessor of
    // entry 3, so only the change of measure can stop it from being counted.
    auto secondEntries = second.MakeEntries(firstEntries.back().get());

    EXPECT_EQ(firstEntries[0]->GetGraceIndex(), -1);
    EXPECT_EQ(firstEntries[1]->GetGraceIndex(), 0);
    // The grace entry that ends measure 1 does not count for measure 2.
    std::vector<std::int32_t> indexes;
    for (const auto& entry : secondEntries) indexes.push_back(entry->GetGraceIndex());
    // The index starts at 0 and grows along a run of grace entries. The ordinary entry gives -1
    // and ends the run, so the grace entry after it starts at 0 again.
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{0, 1, 2, -1, 0}));
}

TEST_F(NoteEntryOperations, TupletsOfTheFrameTable) {
    LocalFrame frame(6);
    for (int index = 0; index < 6; ++index) {
        frame.SetEntry(index, static_cast<std::uint32_t>(10 + index), 341, NoteFlag, {{0, 0, 1}});
    }
    // Two tuplets start at index 1. The third argument is the number that tells them apart in
    // GetFrameTuplet below, and the last is the byte that fills the description.
    frame.AddTuplet(1, 2, 0, 0xA1);
    frame.AddTuplet(1, 3, 1, 0xB2);
    // A damaged element reaching past the frame's records.
    frame.AddTuplet(5, 9, 0, 0xC3);
    auto entries = frame.MakeEntries();

    std::vector<bool> inTuplet;
    for (const auto& entry : entries) inTuplet.push_back(entry->IsInTuplet());
    // Both ends of a range belong to the tuplet: 1 to 2 and 1 to 3 cover indexes 1, 2 and 3, and
    // index 4 is free. The range 5 to 9 still covers index 5, the last record of the frame.
    EXPECT_EQ(inTuplet, (std::vector<bool>{false, true, true, true, false, true}));

    std::array<std::uint8_t, 30> description{};
    ASSERT_TRUE(entries[1]->GetFrameTuplet(1, description.data()));
    std::array<std::uint8_t, 30> second{};
    second.fill(0xB2);
    EXPECT_EQ(description, second);
    ASSERT_TRUE(entries[1]->GetFrameTuplet(0, description.data()));
    EXPECT_EQ(description[0], 0xA1);
    // A tuplet is found only from the entry it starts on. Entry 1 starts two, so number 2 fails,
    // and entry 2 lies inside both but starts none.
    EXPECT_FALSE(entries[1]->GetFrameTuplet(2, description.data()));
    EXPECT_FALSE(entries[2]->GetFrameTuplet(0, description.data()));
}

struct BeamCase {
    std::string name;
    std::uint16_t previousDuration;
    std::uint32_t previousFlags;
    // The entry under test lies in measure 1, layer 0. Other values here and in the next field put
    // the entry before it outside that measure or layer.
    int previousMeasure;
    int previousLayer;
    std::uint16_t duration;
    std::uint32_t flags;
    bool hasNextInMeasure;
    bool starts;
};

class NoteBeamGroupStart : public HostTest, public ::testing::WithParamInterface<BeamCase> {};

TEST_P(NoteBeamGroupStart, FollowsTheEntryBefore) {
    const BeamCase& c = GetParam();
    LocalFrame before(1, static_cast<std::uint16_t>(c.previousMeasure),
                      static_cast<std::uint16_t>(c.previousLayer));
    before.SetEntry(0, 1, c.previousDuration, c.previousFlags, {{0, 0, 1}});
    LocalFrame frame(2, 1);
    frame.SetEntry(0, 2, c.duration, c.flags, {{0, 0, 1}});
    frame.SetEntry(1, 3, 256, NoteFlag, {{0, 0, 1}});
    LocalFrame later(1, 2);
    later.SetEntry(0, 4, 256, NoteFlag, {{0, 0, 1}});
    auto previous = before.MakeEntries();
    auto entries = frame.MakeEntries(previous.front().get());
    // Without a next entry in the measure, the entry of measure 2 is linked directly behind the
    // tested one, passing over entries[1], so the tested entry becomes the last of its measure.
    // The result is kept in a variable so that the linked entry still exists during the check.
    auto next = later.MakeEntries(c.hasNextInMeasure ? entries[1].get() : entries[0].get());
    EXPECT_EQ(entries[0]->IsBeamGroupStart(), c.starts);
}

constexpr std::uint32_t Break = 0x800;

// A rest before the entry starts a group only from within the same measure and layer, so the cases
// with measure 0 or layer 1 expect false. The last entry of a measure is judged by the note before
// it: 1024 before 256 starts a group, 256 before 256 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteBeamGroupStart,
    ::testing::Values(
        BeamCase{"BeamBreak", 256, NoteFlag, 1, 0, 256, NoteFlag | Break, true, true},
        BeamCase{"QuarterOrLonger", 256, NoteFlag, 1, 0, 1024, NoteFlag, true, true},
        BeamCase{"AfterANoteOfTheMeasure", 256, NoteFlag, 1, 0, 256, NoteFlag, true, false},
        BeamCase{"AfterARestOfTheMeasure", 256, 0, 1, 0, 256, NoteFlag, true, true},
        BeamCase{"AfterAnotherMeasure", 256, 0, 0, 0, 256, NoteFlag, true, false},
        BeamCase{"AfterAnotherLayer", 256, 0, 1, 1, 256, NoteFlag, true, false},
        BeamCase{"LastOfMeasureAfterALongerNote", 1024, NoteFlag, 1, 0, 256, NoteFlag, false, true},
        BeamCase{"LastOfMeasureAfterAnEqualNote", 256, NoteFlag, 1, 0, 256, NoteFlag, false,
                 false}),
    CaseName());

TEST_F(NoteEntryOperations, RestsStartNoBeamGroupWithoutABreakOrWhenLong) {
    LocalFrame frame(3);
    frame.SetEntry(0, 1, 256, 0);
    // The break bit, which starts a group on a note of 256, must not do so on this long rest. The
    // note after it starts one because a rest of the same measure comes directly before it.
    frame.SetEntry(1, 2, 1024, Break);
    frame.SetEntry(2, 3, 256, NoteFlag, {{0, 0, 1}});
    auto entries = frame.MakeEntries();
    EXPECT_FALSE(entries[0]->IsBeamGroupStart());
    EXPECT_FALSE(entries[1]->IsBeamGroupStart());
    EXPECT_TRUE(entries[2]->IsBeamGroupStart());
}

TEST_F(NoteEntryOperations, FindEntryByNumber) {
    LocalFrame frame(3);
    frame.SetEntry(0, 7, 256, 0);
    frame.SetEntry(1, 8, 256, 0);
    // Number 8 occurs twice, and the lookup must return the entry that was added first, at index
    // 1.
    frame.SetEntry(2, 8, 256, 0);
    __FCNoteEntryCollection entries;
    for (int index = 0; index < 3; ++index) {
        entries.Add(new FCNoteEntry(frame.Record(index), frame.Header(), nullptr));
    }
    EXPECT_EQ(entries.FindEntryByNumber(8), entries.GetItemAt(1));
    EXPECT_EQ(entries.FindEntryByNumber(9), nullptr);
}

}  // namespace
