#include "model/pitch.h"

namespace {

constexpr int MajorMode = 0;
constexpr int MinorMode = 1;

// Tonic letters by sharps (from the left) or flats (from the right): C G D A E B F# C# and
// C F Bb Eb Ab Db Gb Cb for major, their relative minors for minor.
constexpr int MajorTonics[8] = {2, 6, 3, 0, 4, 1, 5, 2};
constexpr int MinorTonics[8] = {0, 4, 1, 5, 2, 6, 3, 0};

// The place of a letter in the order of sharps (F C G D A E B) or of flats (B E A D G C F),
// counted from 1.
int PlaceInOrder(int step) {
    int place = step % letters::Count;
    return place == 0 ? letters::Count : place;
}

bool IsLetter(int letter) { return letter >= 0 && letter < letters::Count; }

}  // namespace

int FCKeySignature::Mode() { return GetKeyWord() >> 8 & 0x3F; }

std::int8_t FCKeySignature::SignedAccidentals() {
    return static_cast<std::int8_t>(GetKeyWord() & 0xFF);
}

bool FCKeySignature::IsMajor() {
    return (GetKeyWord() & NonStandardBits) == 0 && Mode() == MajorMode;
}

bool FCKeySignature::IsMinor() {
    return (GetKeyWord() & NonStandardBits) == 0 && Mode() == MinorMode;
}

bool FCKeySignature::IsStandard() { return IsMajor() || IsMinor(); }

std::int32_t FCKeySignature::GetSharpCount() {
    if (!IsStandard()) return -1;
    return SignedAccidentals() > 0 ? SignedAccidentals() : 0;
}

std::int32_t FCKeySignature::GetFlatCount() {
    if (!IsStandard()) return -1;
    return SignedAccidentals() < 0 ? -SignedAccidentals() : 0;
}

std::int32_t FCKeySignature::GetTonicLetter() {
    if (!IsStandard()) return -1;
    std::int32_t sharps = GetSharpCount();
    std::int32_t flats = GetFlatCount();
    int position = flats == 0 ? sharps % letters::Count : letters::Count - flats % letters::Count;
    return IsMinor() ? MinorTonics[position] : MajorTonics[position];
}

std::int32_t FCKeySignature::GetTonicStep() {
    if (!IsStandard()) return -1;
    std::int32_t sharps = GetSharpCount();
    std::int32_t flats = GetFlatCount();
    std::int32_t step = 0;
    if (sharps >= 1) {
        step = 4 * sharps % letters::Count;
    } else if (flats >= 1) {
        step = letters::Count - 4 * flats % letters::Count;
    }
    if (IsMinor()) {
        step -= 2;
        if (step < 0) step += letters::Count;
    }
    return step;
}

bool FCKeySignature::IsSameKey(FCKeySignature* other) {
    if (other == nullptr) return false;
    // Everything compared below is read from the key word.
    if (GetKeyWord() == other->GetKeyWord()) return true;
    auto same = [](std::int32_t mine, std::int32_t theirs) {
        return static_cast<std::int16_t>(mine) == static_cast<std::int16_t>(theirs);
    };
    return IsMinor() == other->IsMinor() && IsMajor() == other->IsMajor() &&
           same(GetTonicLetter(), other->GetTonicLetter()) &&
           same(GetFlatCount(), other->GetFlatCount()) &&
           same(GetSharpCount(), other->GetSharpCount());
}

bool FCKeySignature::SharpensLetter(int letter) {
    if (!IsStandard() || GetSharpCount() < 1 || !IsLetter(letter)) return false;
    return GetSharpCount() >= PlaceInOrder(2 * letter + 5);
}

bool FCKeySignature::FlattensLetter(int letter) {
    if (!IsStandard() || GetFlatCount() < 1 || !IsLetter(letter)) return false;
    return GetFlatCount() >= PlaceInOrder(17 - 2 * letter);
}
