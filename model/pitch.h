// Key signatures and the values derived from them that turn key-relative note records into
// comparable pitches, MIDI keys and staff positions.
#pragma once

#include <cstdint>

#include "model/records.h"

// Letters are numbered A = 0 ... G = 6.
namespace letters {
constexpr int C = 2;
constexpr int Count = 7;
}  // namespace letters

// Filled from a measure or an independent cell key; there is no host record of its own.
// The key word: bits 14 and 15 mark a non-standard key, bits 8 to 13 the mode (0 major,
// 1 minor), the low byte the signed number of sharps (positive) or flats (negative).
class FCKeySignature : public __FCBaseData {
public:
    const char* ClassName() const override { return "FCKeySignature"; }
    void* GetDataBuffer() override { return data_; }
    FCKeySignature* CreateElement() override { return new FCKeySignature; }
    std::uint32_t GetTag() override { return 0; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetKeyWord() { return Field16(0); }
    void SetKeyWord(std::uint16_t word) { SetField16(0, word); }

    bool IsStandard();
    bool IsMajor();
    bool IsMinor();
    // -1 for a key that is not standard.
    std::int32_t GetSharpCount();
    std::int32_t GetFlatCount();
    std::int32_t GetTonicLetter();
    // Staff steps from C up to the tonic; a major key of seven flats gives 7.
    std::int32_t GetTonicStep();
    bool IsSameKey(FCKeySignature* other);
    bool SharpensLetter(int letter);
    bool FlattensLetter(int letter);

private:
    static constexpr std::uint16_t NonStandardBits = 0xC000;
    int Mode();
    std::int8_t SignedAccidentals();

    std::uint8_t data_[2] = {};
};
