/*
 * Builds a PNG image in memory and writes bytes to a file. Pixels become filtered rows, the rows
 * are wrapped in an uncompressed zlib stream, and that stream goes into the data chunk between the
 * header and end chunks. Two checksums are involved: CRC-32 over each chunk and Adler-32 over the
 * raw rows.
 */
#include "tests/wine/png.h"

#include <array>
#include <cstdio>

namespace winetest {
namespace {

constexpr std::size_t LargestStoredBlock = 0xFFFF;

// PNG integers and the zlib checksum are stored highest byte first: 300 becomes 00 00 01 2C.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data. The array of five
// holds four letters and the terminator, which is not copied.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              std::span<const std::uint8_t> data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed));
}

// Each row starts with filter type 0 (none).
std::vector<std::uint8_t> Scanlines(int width, int height, std::span<const std::uint32_t> pixels) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // The caller must supply at least width times height pixels, as the index is not
            // checked. The top byte of a pixel is dropped.
            std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
            raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
            raw.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    return raw;
}

// A zlib stream of stored blocks: header, blocks of at most 65535 bytes, Adler-32.
std::vector<std::uint8_t> StoredZlib(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t offset = 0;
    // The body runs once even for empty input, because a stream needs a final block. 70000 bytes
    // give a block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        std::size_t length = std::min(LargestStoredBlock, data.size() - offset);
        bool last = offset + length == data.size();
        out.push_back(last ? 1 : 0);
        // Block lengths are stored lowest byte first, followed by their complement: 4465 becomes
        // 71 11 8E EE.
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < data.size());
    PutBigEndian(out, Adler32(data));
    return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    // The register starts as all ones and is inverted at the end, so empty input gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        // Reducing at each step keeps both sums below 65521, so each fits its 16-bit half of the
        // result.
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint32_t> pixels) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(Scanlines(width, height, pixels)));
    PutChunk(png, "IEND", {});
    return png;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failing close also counts as failure.
    return std::fclose(file) == 0 && written;
}

}  // namespace winetest
