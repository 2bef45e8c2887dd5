// Key signatures and note pitch.
#pragma once

#include <cstdint>

#include "model/records.h"

// Filled from a measure or an independent cell key; there is no host record of its own.
class FCKeySignature : public __FCBaseData {
public:
    const char* ClassName() const override { return "FCKeySignature"; }
    void* GetDataBuffer() override { return data_; }
    FCKeySignature* CreateElement() override { return new FCKeySignature; }
    std::uint32_t GetTag() override { return 0; }
    std::int32_t GetDataSize() override { return sizeof data_; }

    std::uint16_t GetKeyWord() { return Field16(0); }
    void SetKeyWord(std::uint16_t word) { SetField16(0, word); }

private:
    std::uint8_t data_[2] = {};
};
