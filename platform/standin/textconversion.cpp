// Code page 65001 conversions as Windows does them: a length of -1 includes the terminator, a
// zero output length asks for the size, and ill-formed input becomes U+FFFD.
#include <string>

#include "platform/win32.h"

namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80. F5
    // and above are left out because they would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Values from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top bits
// 0x3D give D83D and low ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

std::u16string DecodeUtf8(const unsigned char* text, std::size_t length) {
    // Smallest value each sequence length may carry, indexed by that length. A smaller one is
    // overlong, such as E0 80 80 for zero, and is rejected.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    std::size_t i = 0;
    while (i < length) {
        std::size_t sequence = SequenceLength(text[i]);
        // The mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t code = sequence == 1 ? text[i] : text[i] & (0xFF >> (sequence + 1));
        std::size_t taken = 1;
        // Stops at the first byte that is not a continuation, so that byte is decoded afresh: E2
        // 82 41 gives one U+FFFD and then the letter A.
        while (sequence > 1 && taken < sequence && i + taken < length &&
               (text[i + taken] & 0xC0) == 0x80) {
            code = (code << 6) | (text[i + taken] & 0x3F);
            ++taken;
        }
        bool wellFormed = sequence != 0 && taken == sequence && code >= smallest[sequence] &&
                          code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        AppendUtf16(out, wellFormed ? code : 0xFFFD);
        // At least one byte is always taken, so a stray byte cannot stall the loop.
        i += taken;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string EncodeUtf8(const char16_t* wide, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t code = wide[i];
        // A high surrogate counts only with a low one right after it, and the pair uses up two
        // units. A surrogate on its own falls through to U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

template <typename Unit>
std::size_t MeasuredLength(const Unit* text, int length) {
    // An explicit length is taken as it is, so zero units inside it are converted like others and
    // the result has no added terminator. A negative length needs terminated text.
    if (length >= 0) return static_cast<std::size_t>(length);
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n + 1;
}

template <typename Unit, typename Text>
int CopyOut(const Text& converted, Unit* out, int outLength) {
    if (outLength == 0) return static_cast<int>(converted.size());
    // Too small a buffer gives 0 with nothing written, never a partial conversion.
    if (static_cast<std::size_t>(outLength) < converted.size()) return 0;
    for (std::size_t i = 0; i < converted.size(); ++i) out[i] = static_cast<Unit>(converted[i]);
    return static_cast<int>(converted.size());
}

}  // namespace

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int textLength,
                                          LPWSTR wide, int wideLength) {
    // The flags are ignored, and 0 is the answer for other code pages, null text or empty input.
    if (codePage != CP_UTF8 || text == nullptr || textLength == 0) return 0;
    auto bytes = reinterpret_cast<const unsigned char*>(text);
    return CopyOut(DecodeUtf8(bytes, MeasuredLength(bytes, textLength)), wide, wideLength);
}

extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength,
                                          LPSTR text, int textLength, LPCSTR, BOOL*) {
    if (codePage != CP_UTF8 || wide == nullptr || wideLength == 0) return 0;
    return CopyOut(EncodeUtf8(wide, MeasuredLength(wide, wideLength)), text, textLength);
}
