// Little-endian fields of the host's byte layouts.
#pragma once

#include <cstdint>

namespace host {

inline std::uint16_t Read16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t Read32(const std::uint8_t* at) {
    // Both halves are widened to unsigned first: a 16-bit value would promote to int, where 0x8000
    // << 16 does not fit.
    return static_cast<std::uint32_t>(Read16(at)) | static_cast<std::uint32_t>(Read16(at + 2))
                                                        << 16;
}

inline std::int16_t ReadSigned16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(Read16(at));
}

// Stores the low 16 bits and drops the rest: 0x12345 becomes the bytes 45 23.
inline void Write16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Write32(std::uint8_t* at, std::uint32_t value) {
    Write16(at, value & 0xFFFF);
    Write16(at + 2, value >> 16);
}

}  // namespace host
