// Splitting the chords of one staff onto the staves below or above it: one chord line per
// staff, or two (adjacent, split or wide pairs), counted from the top of each chord.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/strings.h"
#include "tasks/layers/outcome.h"

class FCMusicRegion;
class FCNoteEntry;
class FCNoteEntryLayer;
class FCUI;

// The per-entry worker of the split: surveys the chords of the source, or thins a staff's
// chords down to the lines it keeps.
class FCSplitNoteEntryProcessingHandler : public FCIteratorHandler {
public:
    static constexpr int Survey = 1;
    static constexpr int Thin = 0;

    FCSplitNoteEntryProcessingHandler(int work, int keepLineA, int keepLineB,
                                      bool singleNotesStay = false)
        : work_(work),
          keepLineA_(keepLineA),
          keepLineB_(keepLineB),
          singleNotesStay_(singleNotesStay) {}

    const char* ClassName() const override { return "FCSplitNoteEntryProcessingHandler"; }
    bool Iterate(__FCBase* item) override;

    int GetMostNotes() const { return mostNotes_; }
    int GetFewestNotes() const { return fewestNotes_; }
    int GetFewestChordNotes() const { return fewestChordNotes_; }
    bool GetEvenCounts() const { return evenCounts_; }
    bool HasFailed() const { return failed_; }
    const FCString* GetErrorText() const { return &errorText_; }
    const FCString* GetErrorCaption() const { return &errorCaption_; }

private:
    bool SurveyEntry(FCNoteEntry* entry);
    void ThinEntry(FCNoteEntry* entry);
    bool Fail(const char* text, const char* caption);

    int work_;
    int keepLineA_;
    int keepLineB_;
    bool singleNotesStay_;
    int mostNotes_ = 0;
    int fewestNotes_ = 1000;
    int fewestChordNotes_ = 1000;
    bool evenCounts_ = true;
    bool failed_ = false;
    FCString errorText_;
    FCString errorCaption_;
};

class FCSplitStavesHandler : public __FCBase {
public:
    // Modes: 0 one line per staff, 1 pairs, 2 split pairs (1+3/2+4), 3 wide/close pairs
    // (1+4/2+3). Directions: 0 down, 1 up, 2 down and 3 up keeping the original staff.
    // Simplifications: 0 none, 1 merge tied notes, 2 merge same pitch, 3 merge same pitch in
    // measure, 4 tie same pitch.
    FCSplitStavesHandler(int mode, bool singleNotesAsUnisons, int direction, int simplification)
        : mode_(mode),
          simplification_(simplification),
          direction_(direction),
          singleNotesAsUnisons_(singleNotesAsUnisons) {}

    const char* ClassName() const override { return "FCSplitStavesHandler"; }

    // Survey, parameters and destination check. False when the split must not run: the error
    // text says why, or is empty when the user answered No. Questions only when ask is set.
    bool Prepare(const FCMusicRegion& region, bool ask, FCUI* ui);
    bool ComputeParameters(const FCSplitNoteEntryProcessingHandler& survey, bool ask, FCUI* ui);
    bool CheckDestinationStaves(const FCMusicRegion& region, bool ask, FCUI* ui);
    // False when the host could not copy the music onto the destination staves; the source is
    // then not thinned, so the edit can be cancelled with nothing lost.
    bool Split(const FCMusicRegion& region);

    const FCString* GetErrorText() const { return &errorText_; }
    const FCString* GetErrorCaption() const { return &errorCaption_; }
    int GetExtraStaves() const { return extraStaves_; }

private:
    bool Refuse(const char* text, const char* caption);
    bool CopyToDestinations(const FCMusicRegion& region, int firstCopySlot);
    bool ProcessLineStaff(const FCMusicRegion& region, int slot, int line);
    int SecondKeptLine(int line) const;
    bool SimplifyLayer(FCNoteEntryLayer* layer) const;
    Outcome SimplifyPair(FCNoteEntry* a, FCNoteEntry* b, bool fewNotes) const;

    FCString errorText_;
    FCString errorCaption_;
    int mode_;
    int simplification_;
    int direction_;
    bool singleNotesAsUnisons_;
    int mostNotes_ = 0;
    int fewestNotes_ = 0;
    bool adjacentPairs_ = false;
    bool keepOriginal_ = false;
    bool downwards_ = true;
    int extraStaves_ = 0;
    bool evenCounts_ = false;
    bool splitPairs_ = false;
    bool widePairs_ = false;
    bool pairMode_ = false;
};
