// The work of the chord-line tasks on one note entry at a time: a note-entry browser over the
// selection hands every entry to the handler, which decides whether it takes part and applies
// the task's operation to its notes. Pitches move by diatonic steps; alterations stay as they
// are.
#pragma once

#include <cstdint>

#include "core/base.h"

struct TaskOptionValues;
class FCMusicRegion;
class FCNote;
class FCNoteEntry;
class FCStrings;

// The options the operations read, as the stored task settings hold them.
struct FCChordLineOptions {
    // Bit i for layer i + 1.
    int layerMask = 0x0F;
    int addInterval = 1;
    int addReference = 0;
    int deleteMode = 0;
    int dropMode = 0;
    bool dropRequireFour = true;
    int keepLine = 0;
    int rotateDirection = 0;
    int transposeMode = 0;
    int transposeInterval = 6;
    int transposeDirection = 0;
    int splitDirection = 0;
};

// The chord-line options as the stored task settings hold them.
FCChordLineOptions ChordLineOptionsOf(const TaskOptionValues& stored);

class FCNoteEntryProcessingHandler : public FCIteratorHandler {
public:
    static constexpr int AddTask = 1201;
    static constexpr int DeleteTask = 1202;
    static constexpr int DropTask = 1203;
    static constexpr int KeepTask = 1204;
    static constexpr int RotateTask = 1205;
    static constexpr int TransposeTask = 1206;
    static constexpr int SplitUnisonsTask = 1207;

    // The process-notes filter values.
    static constexpr int AnyNote = 0;
    static constexpr int OnBeats = 1;
    static constexpr int OffBeats = 2;
    static constexpr int WholeNotes = 3;
    static constexpr int ThirtySecondNotes = 8;
    static constexpr int SingleNotehead = 9;
    static constexpr int FourNoteheads = 12;
    static constexpr int MoreThanFourNoteheads = 13;

    // The line list (or null) stays the caller's. Cells are saved after processing.
    FCNoteEntryProcessingHandler(const FCStrings* lineList, int task, int processMode);

    const char* ClassName() const override { return "FCNoteEntryProcessingHandler"; }

    void SetOptions(const FCChordLineOptions& options) { options_ = options; }
    const FCChordLineOptions& GetOptions() const { return options_; }
    // Whether any entry was changed.
    bool GetChanged() const { return changed_; }

    // Never stops the browse.
    bool Iterate(__FCBase* item) override;
    bool IsLineInList(int line) const;
    // The note filter; never true for a rest.
    static bool PassesProcessMode(FCNoteEntry* entry, int mode);

    // Each true when the entry changed; false leaves it as it was.
    bool AddLine(FCNoteEntry* entry);
    bool DeleteLines(FCNoteEntry* entry);
    bool DropLines(FCNoteEntry* entry);
    bool KeepLines(FCNoteEntry* entry);
    bool RotateChord(FCNoteEntry* entry);
    bool TransposeLines(FCNoteEntry* entry);
    bool SplitUnisons(FCNoteEntry* entry);

private:
    bool TakesPart(FCNoteEntry* entry) const;
    bool RunTask(FCNoteEntry* entry);
    // Marks the notes whose line, counted from the top or the bottom, is in the list.
    bool MarkListedLines(FCNoteEntry* entry, bool fromTop);
    bool KeepListedLines(FCNoteEntry* entry, bool fromTop);

    const FCStrings* lineList_;
    int task_;
    int processMode_;
    bool changed_ = false;
    FCChordLineOptions options_;
};

// Browses the note entries of the shown layers of the region with the handler. True when some
// entry changed and every cell was saved; false lets the edit around the task cancel.
bool ProcessRegionEntries(const FCMusicRegion* region, FCNoteEntryProcessingHandler* handler);
