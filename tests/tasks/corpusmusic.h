// Views of a score's music for comparing a corpus score before and after operations that should
// give it back: chords as sets of notes, and the notes without the rests around them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corpus_testing {

inline std::filesystem::path CorpusFile(const char* name) {
    return std::filesystem::path(ZK_CORPUS_DIR) / name;
}

// The notation with the notes of each chord in pitch-name order, so that two chords of the same
// notes read the same whatever order their entries hold them in.
inline std::string WithChordsSorted(const std::string& notation) {
    std::string result;
    std::size_t at = 0;
    while (at < notation.size()) {
        std::size_t open = notation.find('<', at);
        std::size_t close = open == std::string::npos ? open : notation.find('>', open);
        if (close == std::string::npos) {
            result += notation.substr(at);
            break;
        }
        result += notation.substr(at, open + 1 - at);
        std::istringstream notes(notation.substr(open + 1, close - open - 1));
        std::vector<std::string> pitches;
        for (std::string pitch; notes >> pitch;) pitches.push_back(pitch);
        std::sort(pitches.begin(), pitches.end());
        for (std::size_t index = 0; index < pitches.size(); ++index) {
            result += (index > 0 ? " " : "") + pitches[index];
        }
        result += '>';
        at = close + 1;
    }
    return result;
}

inline bool IsLayerLabel(const std::string& word) {
    return word.size() == 3 && word[0] == 'L' && word[2] == ':';
}

// The notation without its rests (a token r followed by a duration, inside tuplets too) and
// without the labels of layers that held only rests.
inline std::string WithoutRests(const std::string& notation) {
    std::istringstream words(notation);
    std::vector<std::string> kept;
    for (std::string word; words >> word;) {
        std::size_t letter = word[0] == '^' ? 1 : 0;
        bool rest = word.size() > letter + 1 && word[letter] == 'r' &&
                    std::string("whqestx@").find(word[letter + 1]) != std::string::npos;
        if (rest) {
            std::size_t brace = word.find('}');
            if (brace == std::string::npos) continue;
            word = word.substr(brace);
        }
        kept.push_back(word);
    }
    std::string result;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        bool emptyLayer =
            IsLayerLabel(kept[index]) &&
            (index + 1 == kept.size() || kept[index + 1] == "|" || IsLayerLabel(kept[index + 1]));
        if (!emptyLayer) result += kept[index] + " ";
    }
    return result;
}

}  // namespace corpus_testing
