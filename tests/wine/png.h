// A minimal PNG writer for screenshots: 8-bit RGB, the image data in stored (uncompressed)
// deflate blocks, so that no compression library is needed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace winetest {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

// Pixels as 0x00RRGGBB, rows top first.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint32_t> pixels);
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace winetest
