// The percussion tasks on a drum staff of our own making: a layout of Snare, Bass Drum and
// Hi-Hat (and a second Snare), a drum-set map that plays them, and notes that carry their type.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/percussion.h"
#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/noteentry.h"
#include "model/percussion.h"
#include "platform/standin/userdriver.h"
#include "tasks/percussion/notedescriptions.h"
#include "tasks/percussion/percussionhandler.h"
#include "taskwindow/taskapply.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/handlercontrols.h"

namespace handlertest {
namespace {

using ::PrintTo;

// Note type numbers as the notes store them. SecondSnare is 4097 in decimal, the form in which
// Notes() prints it, and the lists show it as Snare (2).
constexpr std::uint16_t Snare = 1;
constexpr std::uint16_t BassDrum = 2;
constexpr std::uint16_t HiHat = 3;
constexpr std::uint16_t SecondSnare = 0x1001;
// DrumLayout lists all four types; TomLayout lists just Bass Drum and Hi-Hat, so a change of staff
// changes what the lists offer.
constexpr std::uint16_t DrumLayout = 21;
constexpr std::uint16_t TomLayout = 22;

std::u16string DataPath(const char* name) {
    std::u16string path =
        (std::filesystem::path(ZK_TEST_DATA_DIR) / "percussion" / name).u16string();
    // Replacing single char16_t units is enough, since a slash can never be half of a surrogate
    // pair.
    for (char16_t& unit : path) {
        if (unit == u'/') unit = u'\\';
    }
    return path;
}

// Prepares the controls, the note types, the map and two percussion staves for each test. The
// staves come from Build, so they must exist before DrumStaff looks up their IDs, and their notes
// must exist before Type can mark them.
class PercussionHandlerTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        HWND list = controls().DataList2->GetItemWindow();
        // Without the check box style the rows have no tick state, and TickTypeRow and TypeRows
        // depend on one.
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
        FCString title("Note Type");
        controls().DataList2->AddColumn(&title, 120);
        // The folder entry has to point to the test's own file before noteTypes loads, because
        // LoadFromFinaleFile takes no path.
        finale.SetFolder(14, DataPath("notetypes.txt"));
        ASSERT_GT(noteTypes.LoadFromFinaleFile(), 0);
        // Hands out a pointer to a fixture member, which TearDown has to take back before the
        // fixture is destroyed.
        SetTaskWindowNoteTypes(&noteTypes);
        // As the window does when it lays out each task's controls.
        delete CreateTaskHandler(1301, ui(), controls());
        // The map is stored under number 40, and the instrument definition that follows refers to
        // it by that number. It gives an added note its pitch: 46 for Hi-Hat and 38 for the second
        // Snare in the run cases.
        finale.SetPercussionMap(40, {DataPath("notenames.xml"), "Drum Set"});
        host::PutInstrumentDefinition(finale, 12, 40);
        // The order matters: the lists show the types in the order of the layout.
        host::PutPercussionLayout(finale, DrumLayout,
                                  {{Snare, 1}, {BassDrum, -3}, {HiHat, 5}, {SecondSnare, 2}});
        host::PutPercussionLayout(finale, TomLayout, {{BassDrum, -3}, {HiHat, 5}});
        // The written pitches C4, E4 and G4 are MIDI keys 60, 64 and 67. They differ from the
        // pitches the map gives, so the results show which notes were there before.
        finale.Build(
            "staff percussion | <C4 E4>q C4q E4q G4q |\n"
            "staff percussion | C4w |");
        DrumStaff(Staff(1), DrumLayout);
        DrumStaff(Staff(2), TomLayout);
        // Snare and Bass Drum, Snare, Bass Drum, and a note of no type.
        Type(1, {{Snare, BassDrum}, {Snare}, {BassDrum}, {}});
        Type(2, {{HiHat}});
        // The description list is global. Starting from an empty one makes the first rebuild with
        // a percussion selection count as a change.
        PercussionNoteDescriptions.ClearAll();
    }

    // The globals are cleared first, while noteTypes is still alive, so nothing keeps a pointer to
    // it once the fixture is gone.
    void TearDown() override {
        PercussionNoteDescriptions.ClearAll();
        SetTaskWindowNoteTypes(nullptr);
        SetCurrentPercussionNoteTypes(nullptr);
        ShownControlsTest::TearDown();
    }

    // Slots count from 1 and the staff order from 0. The slot must name a staff that Build made,
    // as no range check is done.
    std::uint16_t Staff(int slot) const { return finale.StaffOrder()[slot - 1]; }

    // Makes the staff a percussion staff with the given layout and sets the same instrument number
    // in all four places, so its layers do not differ in sound.
    void DrumStaff(std::uint16_t staffID, std::uint16_t layout) {
        host::PutPercussionStaff(finale, staffID, 0x4453, staffID, layout);
        host::PutLayerInstruments(finale, staffID, staffID, {11, 11, 11, 11});
    }

    // Gives the notes of each entry of measure 1 their note types, in note order.
    void Type(int slot, const std::vector<std::vector<std::uint16_t>>& types) {
        EditScope edit("Fixture");
        FCNoteEntryLayer layer(0, Staff(slot), 1, 1);
        ASSERT_TRUE(layer.Load());
        // An empty inner list writes nothing, which is how the fourth entry of slot 1 stays
        // without a type.
        for (int entry = 0; entry < static_cast<int>(types.size()); ++entry) {
            for (int note = 0; note < static_cast<int>(types[entry].size()); ++note) {
                FCPercussionNoteMod mod;
                mod.SetNoteType(types[entry][note]);
                ASSERT_TRUE(mod.SaveForNote(layer.GetItemAt(entry)->GetItemAt(note)));
            }
        }
        // The types are set on the loaded layer's notes first, and the layer is saved once at the
        // end.
        ASSERT_TRUE(layer.Save());
    }

    // Each entry of measure 1 as its notes' types and MIDI keys ("1:60 2:64"); "r" for a rest,
    // "-" for a note without a type.
    std::vector<std::string> Notes(int slot = 1) {
        FCNoteEntryLayer layer(0, Staff(slot), 1, 1);
        EXPECT_TRUE(layer.Load());
        std::vector<std::string> entries;
        for (int index = 0; index < layer.GetCount(); ++index) {
            FCNoteEntry* entry = layer.GetItemAt(index);
            std::string shown = entry->IsRest() ? "r" : "";
            // Testing IsNote in the loop condition keeps a rest as plain "r", whatever notes the
            // entry may still hold.
            for (int note = 0; entry->IsNote() && note < entry->GetCount(); ++note) {
                FCPercussionNoteMod mod;
                FCNote* pitch = entry->GetItemAt(note);
                // LoadForNote fails for a note without a type, and that becomes the dash: G4 is
                // shown as "-:67".
                shown += (note > 0 ? " " : "") +
                         (mod.LoadForNote(pitch) ? std::to_string(mod.GetNoteType()) : "-") + ":" +
                         std::to_string(pitch->CalcMIDIKey());
            }
            entries.push_back(shown);
        }
        return entries;
    }

    // Slots count from 1, and the selection covers measure 1 only, the one that Type and Notes
    // work on.
    void SelectSlots(int start, int end) {
        finale.Select(host::Region::Measures(start, end, 1, 1));
    }

    // The caller owns the handler. The numbers used here are 1301 for adding a note type, 1302 for
    // deleting the ticked types and 1303 for keeping only those.
    std::unique_ptr<FCLMTaskBlockHandler> Handler(std::int32_t taskID) {
        std::unique_ptr<FCLMTaskBlockHandler> handler(CreateTaskHandler(taskID, ui(), controls()));
        EXPECT_NE(handler, nullptr);
        return handler;
    }

    // The rows of the note-type list, ticked ones marked.
    std::vector<std::string> TypeRows() {
        std::vector<std::string> rows;
        HWND list = controls().DataList2->GetItemWindow();
        // GetRowAt returning null marks the end of the list.
        for (int index = 0; controls().DataList2->GetRowAt(index) != nullptr; ++index) {
            // A list view keeps its check box as a state image: 0x1000 is the unticked box and
            // 0x2000 the ticked one. Masking with LVIS_STATEIMAGEMASK drops selection and focus,
            // which would spoil the comparison.
            auto state = SendMessageW(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK);
            rows.push_back(
                (state == 0x2000 ? "[x] " : "[ ] ") +
                std::string(controls().DataList2->GetRowAt(index)->GetItemAt(0)->GetCString()));
        }
        return rows;
    }

    // The rows of the note-type choice, the selected one in brackets.
    std::vector<std::string> ChoiceRows() {
        HWND list = controls().ListBox1->GetItemWindow();
        std::vector<std::string> rows;
        // LB_GETCURSEL gives -1 when nothing is selected. No index equals that, so no row gets
        // brackets.
        auto selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
        for (int index = 0; index < SendMessageA(list, LB_GETCOUNT, 0, 0); ++index) {
            char text[100] = {};
            SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
            rows.push_back(index == selected ? "[" + std::string(text) + "]" : text);
        }
        return rows;
    }

    // This toggles, so a second call on the same row takes the tick away again.
    void TickTypeRow(int index) {
        win32standin::ToggleListViewCheck(controls().DataList2->GetItemWindow(), index);
    }

    static std::vector<int> Words(const FCNumbers& numbers) {
        std::vector<int> words;
        for (int index = 0; index < numbers.GetCount(); ++index) {
            words.push_back(numbers.GetItemAt(index)->GetInt());
        }
        return words;
    }

    // Must stay valid for as long as the task window's global pointer refers to it, from SetUp to
    // TearDown.
    FCPercussionNoteTypes noteTypes;
};

TEST_F(PercussionHandlerTest, TheListsNameTheTypesOfTheSelectedLayoutsOnce) {
    SelectSlots(1, 2);
    // The first rebuild fills the list and reports a change. The second finds the same types and
    // must report none.
    EXPECT_TRUE(RebuildNoteDescriptions());
    EXPECT_FALSE(RebuildNoteDescriptions());
    // The stored type, not a row number, decides the selection: Hi-Hat is in the third row and
    // gets the brackets.
    TaskSettings.percussionAddNote = HiHat;
    auto add = Handler(1301);
    EXPECT_EQ(Shown(add.get()),
              (std::vector<std::string>{"label Note Type to Add: @0,55,5", "label  @0,55,-1",
                                        "label Process Layers: @60,40,5", "layers xxxx @60,40,-1",
                                        "label Process Notes: @0,55,80",
                                        "popup [Any Note]|On Beats|Off Beats|Whole Notes|Half "
                                        "Notes|Quarter Notes|8th Notes|16th Notes|32nd "
                                        "Notes|Single Notehead|2 Noteheads|3 Noteheads|4 "
                                        "Noteheads|More than 4 Noteheads| @0,55,-1"}));
    // Both layouts hold Bass Drum and Hi-Hat, yet each appears once. The two Snares have different
    // type numbers and so keep separate rows.
    EXPECT_EQ(ChoiceRows(),
              (std::vector<std::string>{"Snare", "Bass Drum", "[Hi-Hat]", "Snare (2)"}));

    TaskSettings.percussionDeleteTypes.Add(new FCNumber(SecondSnare));
    auto remove = Handler(1302);
    std::vector<std::string> shown = Shown(remove.get());
    EXPECT_EQ(shown[0], "label Note Types to Delete: @0,50,5");
    EXPECT_EQ(TypeRows(), (std::vector<std::string>{"[ ] Snare", "[ ] Bass Drum", "[ ] Hi-Hat",
                                                    "[x] Snare (2)"}));
    // Delete and keep use the same list control but separate settings. The tick on Snare (2)
    // belongs to the delete task and must not show here.
    auto keep = Handler(1303);
    EXPECT_EQ(Shown(keep.get())[0], "label Note Types to Keep: @0,50,5");
    EXPECT_EQ(TypeRows()[3], "[ ] Snare (2)");
}

// Without a selection the list is empty, and stays so without counting as a change, which
// would have the window show the task afresh.
TEST_F(PercussionHandlerTest, ActivationsWithoutASelectionChangeNothing) {
    SelectSlots(1, 1);
    ASSERT_TRUE(RebuildNoteDescriptions());
    finale.Select(host::Region{});
    // Going from a filled list to an empty one is a change; the next rebuild goes from empty to
    // empty and is not.
    EXPECT_TRUE(RebuildNoteDescriptions());
    EXPECT_EQ(PercussionNoteDescriptions.GetCount(), 0);
    EXPECT_FALSE(RebuildNoteDescriptions());
}

TEST_F(PercussionHandlerTest, StoredChoicesComeFromTheRowsTheUserLeft) {
    SelectSlots(1, 1);
    RebuildNoteDescriptions();
    auto add = Handler(1301);
    add->LoadControls();
    // Row 1 is Bass Drum, as rows count from 0. Popup item 10 is 2 Noteheads, and the mode is
    // stored as that item's index.
    ASSERT_TRUE(win32standin::SelectListBoxItem(controls().ListBox1->GetItemWindow(), 1));
    ASSERT_TRUE(win32standin::PickComboItem(controls().Popup1->GetItemWindow(), 10));
    // Bit 1 is the second layer row, so percussionLayers becomes 2 as a mask, which here means
    // layer 2 alone.
    TickRows(0b0010);
    add->StoreControls();
    EXPECT_EQ(TaskSettings.percussionAddNote, BassDrum);
    EXPECT_EQ(TaskSettings.percussionProcessMode, 10);
    EXPECT_EQ(TaskSettings.percussionLayers, 2);
    // Sending -1 clears the selection. Storing must then write 0 and not leave Bass Drum from the
    // earlier store in place.
    SendMessageA(controls().ListBox1->GetItemWindow(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    controls().Popup1->SetSelectedItem(0);
    add->StoreControls();
    EXPECT_EQ(TaskSettings.percussionAddNote, 0);
    EXPECT_EQ(TaskSettings.percussionProcessMode, 0);

    auto remove = Handler(1302);
    remove->LoadControls();
    // Ticked in the order 2, 0 but stored in row order, Snare before Hi-Hat.
    TickTypeRow(2);
    TickTypeRow(0);
    remove->StoreControls();
    EXPECT_EQ(Words(TaskSettings.percussionDeleteTypes), (std::vector<int>{Snare, HiHat}));
    // The delete handler must not write into the setting of the keep task, although both read the
    // same list.
    EXPECT_TRUE(Words(TaskSettings.percussionKeepTypes).empty());
}

// A stored type that the selection no longer holds ticks nothing and is dropped on storing.
TEST_F(PercussionHandlerTest, StoredTypesThatAreNotListedTickNothing) {
    // Slot 2 uses the layout without a Snare, so of the two stored types only Hi-Hat has a row to
    // tick.
    SelectSlots(2, 2);
    RebuildNoteDescriptions();
    TaskSettings.percussionDeleteTypes.Add(new FCNumber(Snare));
    TaskSettings.percussionDeleteTypes.Add(new FCNumber(HiHat));
    auto remove = Handler(1302);
    remove->LoadControls();
    EXPECT_EQ(TypeRows(), (std::vector<std::string>{"[ ] Bass Drum", "[x] Hi-Hat"}));
    remove->StoreControls();
    EXPECT_EQ(Words(TaskSettings.percussionDeleteTypes), (std::vector<int>{HiHat}));
}

// The window rebuilds the list before it stores the shown task's controls: the rows still
// stand for the types they were made for, never for the new list's types at their index.
TEST_F(PercussionHandlerTest, TicksFollowTheirTypesAcrossARebuild) {
    SelectSlots(1, 1);
    RebuildNoteDescriptions();
    auto remove = Handler(1302);
    remove->LoadControls();
    TickTypeRow(0);
    remove->StoreControls();
    ASSERT_EQ(Words(TaskSettings.percussionDeleteTypes), (std::vector<int>{Snare}));
    // Rows 0 and 1 are now ticked and stand for Snare and Bass Drum. After the rebuild the list is
    // Bass Drum, Hi-Hat. Reading the ticks by index would store both of these; following the types
    // stores Bass Drum, and Snare is dropped because the new selection does not hold it.
    TickTypeRow(1);
    SelectSlots(2, 2);
    ASSERT_TRUE(RebuildNoteDescriptions());
    remove->StoreControls();
    EXPECT_EQ(Words(TaskSettings.percussionDeleteTypes), (std::vector<int>{BassDrum}));
}

// None leaves the test without a selection, so the description list is empty; Listed selects the
// first drum staff.
enum class Rows { None, Listed };

// One state of the controls and the message it must bring, where an empty message means that
// validation passes. The layers value is the mask of ticked layer rows.
struct CheckCase {
    const char* name;
    std::int32_t task;
    Rows rows;
    std::uint32_t layers;
    bool choose;
    std::u16string message;
};

const std::u16string NoPercussion =
    u"No Percussion Staff Selected: Please select at least one staff with percussion in the "
    u"document to work with.";

class PercussionCheck : public PercussionHandlerTest,
                        public ::testing::WithParamInterface<CheckCase> {};

// The rebuild comes before the handler loads its controls, because the rows are made from the
// description list.
TEST_P(PercussionCheck, ShowsAtMostOneMessageAndOnlyThenRefuses) {
    const CheckCase& c = GetParam();
    if (c.rows == Rows::Listed) SelectSlots(1, 1);
    RebuildNoteDescriptions();
    auto handler = Handler(c.task);
    handler->LoadControls();
    TickRows(c.layers);
    // The add task picks one row of a list box and the other two tick rows of a list view, so
    // choose acts on a different control for each. Where no rows are listed, there is nothing to
    // pick and the choice has no effect.
    if (c.choose && c.task == 1301) {
        SendMessageA(controls().ListBox1->GetItemWindow(), LB_SETCURSEL, 0, 0);
    }
    if (c.choose && c.task != 1301) TickTypeRow(0);
    // The selection is cleared explicitly, so the case does not depend on which row LoadControls
    // selected.
    if (!c.choose && c.task == 1301) {
        SendMessageA(controls().ListBox1->GetItemWindow(), LB_SETCURSEL, static_cast<WPARAM>(-1),
                     0);
    }
    // The return value and the message must agree: false comes with exactly one message and true
    // with none.
    EXPECT_EQ(handler->Validate(), c.message.empty());
    EXPECT_EQ(Messages(), c.message.empty() ? std::vector<std::u16string>{}
                                            : std::vector<std::u16string>{c.message});
}

// The cases fix the order of the checks. With no layer ticked, no rows and no choice, only the
// layer message appears. With a layer ticked but no rows, the missing percussion staff is reported
// and not the missing choice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercussionCheck,
    ::testing::Values(
        CheckCase{"NoLayerFirst", 1301, Rows::None, 0, false,
                  u"No layer selected: Please select at least one layer to work with."},
        CheckCase{"AddWithoutRows", 1301, Rows::None, 1, true, NoPercussion},
        CheckCase{"DeleteWithoutRows", 1302, Rows::None, 1, true, NoPercussion},
        CheckCase{"AddWithoutChoice", 1301, Rows::Listed, 1, false,
                  u"No Note Selected: Please select a percussion note type from the list."},
        CheckCase{"DeleteWithoutTicks", 1302, Rows::Listed, 1, false,
                  u"No Notes Selected: Please check at least one percussion note from the list."},
        CheckCase{"KeepWithoutTicks", 1303, Rows::Listed, 1, false,
                  u"No Notes Selected: Please check at least one percussion note from the list."},
        CheckCase{"AddChosen", 1301, Rows::Listed, 1, true, u""},
        CheckCase{"KeepTicked", 1303, Rows::Listed, 1, true, u""}),
    CaseName{});

// The options function writes straight into TaskSettings, so no controls are involved in a run.
// When changed is false, after is ignored and the notes must equal those read before the run.
struct RunCase {
    const char* name;
    std::int32_t task;
    void (*options)();
    bool changed;
    std::vector<std::string> after;
};

class PercussionRun : public PercussionHandlerTest,
                      public ::testing::WithParamInterface<RunCase> {};

// Added notes get their type and the map's pitch in the second pass, filtered or not; the
// fixture starts as "1:? 2:?", "1:?", "2:?", "-:?".
TEST_P(PercussionRun, TheStoredOptionsChooseWhatChanges) {
    const RunCase& c = GetParam();
    SelectSlots(1, 1);
    c.options();
    std::vector<std::string> before = Notes();
    {
        // The inner block closes the edit before Notes reads the layer again. A run that reports
        // no change has its edit cancelled.
        EditScope edit;
        EXPECT_EQ(Handler(c.task)->Execute(), c.changed);
        if (!c.changed) edit.Cancel();
    }
    EXPECT_EQ(Notes(), c.changed ? c.after : before);
}

// Added notes come last in their entry. Deleting Snare leaves Bass Drum in the chord but turns the
// second entry, which held nothing else, into a rest; keeping Snare does the same to the third.
// The note without a type survives both tasks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercussionRun,
    ::testing::Values(RunCase{"AddHiHatEverywhere",
                              1301,
                              [] { TaskSettings.percussionAddNote = HiHat; },
                              true,
                              {"1:60 2:64 3:46", "1:60 3:46", "2:64 3:46", "-:67 3:46"}},
                      RunCase{"AddToTwoNoteheadsOnly",
                              1301,
                              [] {
                                  TaskSettings.percussionAddNote = HiHat;
                                  // Mode 10 admits entries with two noteheads, so only the opening
                                  // chord gets a Hi-Hat.
                                  TaskSettings.percussionProcessMode = 10;
                              },
                              true,
                              {"1:60 2:64 3:46", "1:60", "2:64", "-:67"}},
                      RunCase{"AddASoundEveryEntryHolds",
                              1301,
                              [] {
                                  // The chord is the one entry that passes the filter and it
                                  // already has a Snare. A type is not added twice to an entry, so
                                  // nothing changes.
                                  TaskSettings.percussionAddNote = Snare;
                                  TaskSettings.percussionProcessMode = 10;
                              },
                              false,
                              {}},
                      RunCase{
                          "AddTheSecondSnare",
                          1301,
                          [] { TaskSettings.percussionAddNote = SecondSnare; },
                          true,
                          {"1:60 2:64 4097:38", "1:60 4097:38", "2:64 4097:38", "-:67 4097:38"}},
                      RunCase{"AddInAnUntickedLayer",
                              1301,
                              [] {
                                  TaskSettings.percussionAddNote = HiHat;
                                  // The value is a mask: 2 is layer 2, which holds no music here,
                                  // while the notes are in layer 1.
                                  TaskSettings.percussionLayers = 2;
                              },
                              false,
                              {}},
                      RunCase{"DeleteSnare",
                              1302,
                              [] { TaskSettings.percussionDeleteTypes.Add(new FCNumber(Snare)); },
                              true,
                              {"2:64", "r", "2:64", "-:67"}},
                      RunCase{"KeepSnare",
                              1303,
                              [] { TaskSettings.percussionKeepTypes.Add(new FCNumber(Snare)); },
                              true,
                              {"1:60", "1:60", "r", "-:67"}},
                      RunCase{"DeleteAnAbsentType",
                              1302,
                              [] { TaskSettings.percussionDeleteTypes.Add(new FCNumber(HiHat)); },
                              false,
                              {}}),
    CaseName{});

}  // namespace
}  // namespace handlertest
