// The split tasks on real scores: splitting keeps every note of every chord, splitting and
// merging back gives the chords again, and splitting the voices of layer 1 gives the music that
// the file's voices give as layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "tasks/layers/layermerge.h"
#include "tasks/layers/layersplit.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/corpusmusic.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

std::string CorpusCaseName(const ::testing::TestParamInfo<const char*>& info) {
    return TestNameOf(info.param);
}

using corpus_testing::CorpusFile;
using layertoolkit_testing::LayerToolkitTest;

// Piano, chorale and chamber scores with chords of two to four notes, grace notes, tuplets and
// ties; several have a second voice.
const char* const ChordScores[] = {
    "lilypond-21d-Chords-SchubertStabatMater.xml",
    "osmd-JohannSebastianBach_PraeludiumInCDur_BWV846_1.xml",
    "music21-johnson_j_r-lift_every_voice.mxl",
    "music21-mozart-k545-movement1_exposition.mxl",
    "music21-joplin-maple_leaf_rag.mxl",
    "music21-schoenberg-opus19-movement2.mxl",
    "osmd-Schumann_The_Wild_Horseman_Op._68_No._8.mxl",
    "music21-beethoven-opus18no1-movement3.mxl",
    "lilypond-24a-GraceNotes.xml",
    "lilypond-42b-MultiVoice-MidMeasureClefChange.xml",
    "music21-bach-bwv66.6.mxl",
};

// Scores whose chords all have as many notes as the largest of their staff, or one note: only
// these come back whole from the layer merge, which joins layers of the same rhythm.
const char* const EvenChordScores[] = {
    "lilypond-21d-Chords-SchubertStabatMater.xml",
    "osmd-JohannSebastianBach_PraeludiumInCDur_BWV846_1.xml",
    "music21-johnson_j_r-lift_every_voice.mxl",
};

// Scores with a second voice on a staff, read as voice 2 of layer 1.
const char* const TwoVoiceScores[] = {
    "lilypond-42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml",
    "libmusicxml-MozartPianoSonata.xml",
    "music21-demos-voices_with_chords.xml",
    "music21-schumann_robert-dichterliebe_no2.xml",
    "music21-schumann_clara-polonaise_op1n1.mxl",
    "music21-joplin-maple_leaf_rag.mxl",
    "libmusicxml-AmazingGrace.xml",
    "music21-bach-bwv248.23-2.mxl",
    "lilypond-33c-Spanners-Slurs.xml",
    "osmd-Beethoven_AnDieFerneGeliebte.xml",
};

// Per staff, measure and entry of layer 1: its duration and the notes that all layers hold at
// that entry, by pitch and tie. Right after a split without simplified rests every layer holds
// an entry for each entry of layer 1.
using ChordKey = std::tuple<std::uint16_t, int, int>;
using Chord = std::pair<std::uint16_t, std::vector<std::tuple<std::int16_t, std::int16_t, bool>>>;

std::map<ChordKey, Chord> ChordsOf(const host::Finale& finale) {
    std::map<ChordKey, Chord> chords;
    for (std::uint16_t staff : finale.StaffOrder()) {
        for (int m = 1; m <= finale.MeasureCount(); ++m) {
            auto measure = static_cast<std::uint16_t>(m);
            host::Bytes layerOne = finale.Entries(staff, measure, 0);
            for (int i = 0; i < host::EntryCount(layerOne); ++i) {
                Chord& chord = chords[{staff, m, i}];
                chord.first = host::Read16(host::EntryAt(layerOne, i) + host::entryfield::Duration);
                for (int layer = 0; layer < host::MaximumLayers; ++layer) {
                    host::Bytes entries = finale.Entries(staff, measure, layer);
                    if (i >= host::EntryCount(entries)) continue;
                    const std::uint8_t* entry = host::EntryAt(entries, i);
                    if ((host::Read32(entry + host::entryfield::Flags) & host::NoteEntryFlag) ==
                        0) {
                        continue;
                    }
                    for (int n = 0; n < host::Read16(entry + host::entryfield::NoteCount); ++n) {
                        const std::uint8_t* note = host::NoteAt(entry, n);
                        chord.second.emplace_back(
                            static_cast<std::int16_t>(
                                host::Read16(note + host::notefield::Displacement)),
                            static_cast<std::int16_t>(
                                host::Read16(note + host::notefield::Alteration)),
                            (host::Read32(note + host::notefield::Flags) & 0x40000000) != 0);
                    }
                }
                std::sort(chord.second.begin(), chord.second.end());
            }
        }
    }
    return chords;
}

class SplitOnCorpus : public LayerToolkitTest, public ::testing::WithParamInterface<const char*> {
protected:
    void Import(bool voiceTwoInLayerOne = false) {
        std::filesystem::path file = CorpusFile(GetParam());
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus score " << file;
        musicxml::ImportOptions options;
        options.voiceTwoInLayerOne = voiceTwoInLayerOne;
        musicxml::ImportFile(finale, file.string(), options);
    }

    FCMusicRegion Everything() {
        return Select(1, static_cast<int>(finale.StaffOrder().size()), 1, finale.MeasureCount());
    }

    bool Split(bool duplicateUnisons) {
        FCMusicRegion region = Everything();
        EditScope edit("Split");
        FCSplitLayerProcessor split(&region);
        split.SetDuplicateUnisons(duplicateUnisons);
        return split.Run();
    }
};

class SplitChordsOnCorpus : public SplitOnCorpus {};
class SplitAndMergeOnCorpus : public SplitOnCorpus {};
class SplitVoicesOnCorpus : public SplitOnCorpus {};

TEST_P(SplitChordsOnCorpus, KeepsEveryNoteOfEveryChordInTheRhythmOfLayerOne) {
    Import();
    std::map<ChordKey, Chord> before = ChordsOf(finale);
    std::string music = musicxml::MusicOf(finale);
    bool split = Split(false);
    EXPECT_EQ(ChordsOf(finale), before);
    if (!split) {
        EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale)), "");
    }
}

TEST_P(SplitAndMergeOnCorpus, GivesTheOriginalChords) {
    Import();
    std::string chords = corpus_testing::WithChordsSorted(finale.Notation());
    ASSERT_TRUE(Split(true));
    EXPECT_NE(corpus_testing::WithChordsSorted(finale.Notation()), chords);
    FCMusicRegion region = Everything();
    EditScope edit("Merge");
    FCMergeLayersProcessor merge(&region);
    merge.SetRemoveUnisons(true);
    ASSERT_TRUE(merge.Run());
    edit.End();
    EXPECT_EQ(
        musicxml::FirstDifference(chords, corpus_testing::WithChordsSorted(finale.Notation())), "");
}

// Where voice 1 goes on alone, layer 2 gets rests that the file's second voice does not write,
// and rests of compound meters stay beat by beat; the notes are the same.
TEST_P(SplitVoicesOnCorpus, GiveTheNotesOfTheVoicesReadAsLayers) {
    Import();
    std::string layers = corpus_testing::WithoutRests(finale.Notation());
    finale.NewDocument();
    Import(true);
    FCMusicRegion region = Everything();
    {
        EditScope edit("Split from Voices");
        FCSplitVoicesProcessor split(&region);
        split.SetKeepStemDirection(true);
        ASSERT_TRUE(split.Run());
    }
    EXPECT_EQ(musicxml::FirstDifference(layers, corpus_testing::WithoutRests(finale.Notation())),
              "");
    for (std::uint16_t staff : finale.StaffOrder()) {
        for (int m = 1; m <= finale.MeasureCount(); ++m) {
            host::Bytes entries = finale.Entries(staff, static_cast<std::uint16_t>(m), 0);
            for (int i = 0; i < host::EntryCount(entries); ++i) {
                EXPECT_EQ(host::Read32(host::EntryAt(entries, i) + host::entryfield::Flags) &
                              (host::VoiceTwoFlag | 0x20000000),
                          0u)
                    << "staff " << staff << " measure " << m;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SplitChordsOnCorpus, ::testing::ValuesIn(ChordScores),
                         CorpusCaseName);
INSTANTIATE_TEST_SUITE_P(Corpus, SplitAndMergeOnCorpus, ::testing::ValuesIn(EvenChordScores),
                         CorpusCaseName);
INSTANTIATE_TEST_SUITE_P(Corpus, SplitVoicesOnCorpus, ::testing::ValuesIn(TwoVoiceScores),
                         CorpusCaseName);

}  // namespace
