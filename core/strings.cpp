/*
 * Implements the framework's string as a length-counted, terminated buffer of 16-bit units, with
 * conversions to and from 8-bit text, numbers, UTF-8 XML and lists. Reading methods work on a view
 * of the buffer, and changes go through Assign, which copies its input, makes room and writes the
 * terminator. Only a null 8-bit text frees the buffer; length and capacity are then 0, the view is
 * empty, and the next Assign allocates again. The narrow and UTF-8 texts handed out are kept in
 * separate buffers that the string owns and replaces on the next conversion.
 */
#include "core/strings.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"

namespace {

constexpr std::int32_t ProgramFolderPathKind = 14;
constexpr std::size_t FinalePathBufferBytes = 520;
constexpr char XmlElementName[] = "FCString";

std::u16string FromEightBit(const char* text, std::size_t length) {
    std::u16string units(length, u'\0');
    for (std::size_t index = 0; index < length; ++index) {
        // Without the unsigned step, a byte such as 0xE9 would be sign-extended to 0xFFE9 where
        // char is signed, instead of becoming the unit 0x00E9.
        units[index] = static_cast<unsigned char>(text[index]);
    }
    return units;
}

std::u16string FromEightBit(const char* text) { return FromEightBit(text, std::strlen(text)); }

template <typename Unit>
std::basic_string_view<Unit> UpToTerminator(std::basic_string_view<Unit> buffer) {
    // When there is no terminator, find returns npos, the largest value, and the minimum then
    // selects the whole buffer.
    return buffer.substr(0, std::min(buffer.find(Unit{0}), buffer.size()));
}

bool IsBlank(char16_t unit) { return unit == u' '; }

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool IsWhitespace(char16_t unit) {
    return unit == u' ' || unit == u'\r' || unit == u'\n' || unit == u'\t';
}

bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

template <typename Predicate>
std::u16string_view Trimmed(std::u16string_view text, Predicate isTrimmed) {
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    return text;
}

// A number's digits, point and exponent as plain ASCII; the sign is kept apart because
// from_chars refuses a "+".
struct NumberText {
    bool negative = false;
    std::string digits;
};

std::size_t TakeDigits(std::u16string_view text, std::size_t at, std::string& out) {
    std::size_t taken = 0;
    while (at + taken < text.size() && IsDigit(text[at + taken])) {
        out.push_back(static_cast<char>(text[at + taken]));
        ++taken;
    }
    return taken;
}

// The longest prefix that reads as a decimal number; a point or an exponent marker that no digit
// follows is not part of it.
NumberText ScanDecimalNumber(std::u16string_view text) {
    // Each part is collected apart and joined only once it proves valid. For " -12.5e3x" the sign
    // is kept as negative and the digits become "12.5e3"; for "2e+" the exponent has no digits, so
    // "2" remains.
    NumberText number;
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        number.negative = text[at] == u'-';
        ++at;
    }
    std::size_t mantissaDigits = TakeDigits(text, at, number.digits);
    at += mantissaDigits;
    if (at < text.size() && text[at] == u'.') {
        std::string fraction = ".";
        std::size_t fractionDigits = TakeDigits(text, at + 1, fraction);
        // One digit on either side of the point is enough, so ".5" is accepted, while a lone "."
        // leaves the digit count at 0 and ends in an empty result.
        if (mantissaDigits + fractionDigits > 0) {
            number.digits += fraction;
            mantissaDigits += fractionDigits;
            at += 1 + fractionDigits;
        }
    }
    if (mantissaDigits == 0) return {};
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        std::string exponent = "e";
        std::size_t signAt = at + 1;
        if (signAt < text.size() && (text[signAt] == u'+' || text[signAt] == u'-')) {
            exponent.push_back(static_cast<char>(text[signAt]));
            ++signAt;
        }
        if (TakeDigits(text, signAt, exponent) > 0) number.digits += exponent;
    }
    return number;
}

}  // namespace

// Even an empty string gets a buffer here, ten units with a terminator, so later code meets a null
// buffer only after a null text was set.
FCString::FCString() { Reserve(0); }

FCString::FCString(const char* text) : FCString() { SetCString(text); }

FCString::FCString(const FCString& other) : FCString() { Assign(other.View()); }

FCString& FCString::operator=(const FCString& other) {
    if (this != &other) Assign(other.View());
    return *this;
}

FCString::~FCString() {
    delete[] text_;
    delete[] cText_;
    delete[] utf8Text_;
}

std::u16string_view FCString::View() const {
    if (text_ == nullptr) return {};
    return {text_, length_};
}

void FCString::Reserve(std::uint32_t units) {
    // Returns only when more than one unit would be spare, so a text of 9 units in a buffer of 10
    // is reallocated at the same size. The rounding leaves space for the terminator: 9 units give
    // 10, 10 units give 20.
    if (capacity_ > units + 1) return;
    std::uint32_t capacity = (units + 10) / 10 * 10;
    auto* text = new char16_t[capacity];
    if (text_ != nullptr) std::memcpy(text, text_, length_ * sizeof(char16_t));
    // length_ is still the old length at this point, so the new buffer is terminated after the
    // copied text. It is 0 when there was no buffer.
    text[length_] = u'\0';
    delete[] text_;
    text_ = text;
    capacity_ = capacity;
}

// The argument may point into this string's own buffer, so it is copied before the buffer can
// move.
void FCString::Assign(std::u16string_view units) {
    std::u16string copy(units);
    // Tells Reserve that there is no text worth keeping, so a reallocation does not copy units
    // that are about to be overwritten.
    length_ = 0;
    Reserve(static_cast<std::uint32_t>(copy.size()));
    std::memcpy(text_, copy.data(), copy.size() * sizeof(char16_t));
    length_ = static_cast<std::uint32_t>(copy.size());
    text_[length_] = u'\0';
}

void FCString::Append(std::u16string_view units) {
    // The joined text is built outside the buffer, which makes appending a string to itself work.
    std::u16string joined(View());
    joined += units;
    Assign(joined);
}

void FCString::SetCString(const char* text) {
    // This differs from an empty text, which keeps a terminated buffer.
    if (text == nullptr) {
        delete[] text_;
        text_ = nullptr;
        length_ = 0;
        capacity_ = 0;
        return;
    }
    Assign(FromEightBit(text));
}

const char* FCString::GetCString() {
    delete[] cText_;
    cText_ = new char[length_ + 1];
    for (std::uint32_t index = 0; index < length_; ++index) {
        // Only the low byte survives: the unit 0x0141 comes out as 0x41, the letter "A". Texts
        // made from 8-bit input come back unchanged.
        cText_[index] = static_cast<char>(text_[index] & 0xFF);
    }
    cText_[length_] = '\0';
    return cText_;
}

void FCString::SetUnicodeString(const char16_t* text) {
    Assign(text == nullptr ? std::u16string_view() : std::u16string_view(text));
}

const char16_t* FCString::GetUnicodeString() const { return text_ == nullptr ? u"" : text_; }

void FCString::Clear() { SetCString(""); }

void FCString::AppendString(const FCString* other) {
    if (other != nullptr) Append(other->View());
}

void FCString::AppendCString(const char* text) {
    if (text != nullptr) Append(FromEightBit(text));
}

void FCString::AppendInteger(std::int32_t value) {
    FCString decimal;
    decimal.SetInteger(value);
    AppendString(&decimal);
}

void FCString::SetInteger(std::int32_t value) {
    // Sixteen bytes hold the longest result, "-2147483648" with 11 characters, and its terminator.
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "%d", static_cast<int>(value));
    SetCString(decimal);
}

// Digits beyond the 32-bit range saturate instead of overflowing.
std::int32_t FCString::GetInteger(std::int32_t startIndex) const {
    // An index equal to the length is allowed and reads an empty rest, which gives 0, the same
    // result as an index out of range.
    if (startIndex < 0 || static_cast<std::uint32_t>(startIndex) > length_) return 0;
    std::u16string_view text = View().substr(static_cast<std::size_t>(startIndex));
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // The limit is the magnitude of the lowest 32-bit value, so "-2147483648" is read exactly,
    // while "2147483648" is lowered to 2147483647 at the end. Limiting after each digit also keeps
    // the 64-bit product from overflowing, however many digits follow.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        magnitude = std::min(limit, magnitude * 10 + (text[at] - u'0'));
    }
    std::int64_t value = negative ? -magnitude : std::min(magnitude, limit - 1);
    return static_cast<std::int32_t>(value);
}

// Decimal commas are read as points; a number beyond the float range reads as 0.
float FCString::GetFloat() const {
    std::u16string text(View());
    for (char16_t& unit : text) {
        // Grouping marks are not recognised: "1.234,5" turns into "1.234.5", and the scan stops at
        // the second point with 1.234.
        if (unit == u',') unit = u'.';
    }
    NumberText number = ScanDecimalNumber(text);
    float value = 0;
    const char* end = number.digits.data() + number.digits.size();
    // Text without a number arrives here as an empty range, which from_chars rejects, so it also
    // reads as 0.
    if (std::from_chars(number.digits.data(), end, value).ec != std::errc()) return 0;
    return number.negative ? -value : value;
}

bool FCString::IsEqual(const FCString* other) const {
    return other != nullptr && View() == other->View();
}

bool FCString::ContainsString(const FCString* other) const { return FindString(other, 0) >= 0; }

bool FCString::ContainsCString(const char* text) const { return FindCString(text, 0) >= 0; }

std::int32_t FCString::FindString(const FCString* other, std::int32_t startIndex) const {
    if (other == nullptr) return -1;
    return Find(other->View(), startIndex);
}

std::int32_t FCString::FindCString(const char* text, std::int32_t startIndex) const {
    if (text == nullptr) return -1;
    return Find(FromEightBit(text), startIndex);
}

std::int32_t FCString::Find(std::u16string_view pattern, std::int32_t startIndex) const {
    if (startIndex < 0) return -1;
    // The subtraction is signed because a pattern longer than the text must give a negative last
    // start; unsigned arithmetic would wrap to a huge value and let the search through.
    std::int64_t lastStart = std::int64_t{length_} - std::int64_t(pattern.size());
    if (startIndex > lastStart) return -1;
    std::size_t found = View().find(pattern, static_cast<std::size_t>(startIndex));
    return found == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(found);
}

bool FCString::StartsWith(const char* text) const {
    if (text == nullptr) return false;
    return View().starts_with(FromEightBit(text));
}

bool FCString::Replace(const char* search, const char* replacement) {
    // An empty search text is refused because it would match at each position and the loop below
    // would not end.
    if (search == nullptr || *search == '\0') return false;
    std::u16string pattern = FromEightBit(search);
    std::u16string inserted = replacement == nullptr ? std::u16string() : FromEightBit(replacement);
    std::int32_t found = Find(pattern, 0);
    if (found < 0) return false;
    while (found >= 0) {
        std::u16string text(View().substr(0, static_cast<std::size_t>(found)));
        text += inserted;
        text += View().substr(static_cast<std::size_t>(found) + pattern.size());
        Assign(text);
        // The search resumes behind the inserted text, so a replacement that contains the search
        // text is not replaced again. Replacing "a" with "aa" in "aba" gives "aaba", then "aabaa",
        // and stops.
        found = Find(pattern, found + static_cast<std::int32_t>(inserted.size()));
    }
    return true;
}

void FCString::TrimWhitespace() {
    // The check keeps a freed buffer freed, since Assign would allocate a new one. The trimmed
    // view points into the text itself, which Assign allows.
    if (text_ != nullptr) Assign(Trimmed(View(), IsWhitespace));
}

void FCString::TrimLineBreaks() {
    if (text_ != nullptr) Assign(Trimmed(View(), IsLineBreak));
}

bool FCString::DeleteLeadingCharacters(std::uint32_t count) {
    // A count above the length is refused and leaves the text as it was; a count equal to the
    // length empties it.
    if (length_ == 0 || count == 0 || count > length_) return false;
    Assign(View().substr(count));
    return true;
}

// Both parts are taken before either output is written, so an output may be this string.
bool FCString::SplitToPathAndFile(FCString* folder, FCString* file) const {
    std::size_t backslash = View().rfind(u'\\');
    if (backslash == std::u16string_view::npos) return false;
    // The folder keeps its trailing backslash: "C:\a\b.txt" splits into "C:\a\" and "b.txt".
    // Without a backslash, neither output is touched.
    std::u16string folderPart(View().substr(0, backslash + 1));
    std::u16string filePart(View().substr(backslash + 1));
    if (folder != nullptr) folder->Assign(folderPart);
    if (file != nullptr) file->Assign(filePart);
    return true;
}

FCStrings* FCString::Split(const char* separators) const {
    auto* items = new FCStrings;
    if (length_ == 0) return items;
    if (separators == nullptr) {
        items->Add(new FCString(*this));
        return items;
    }
    std::u16string separatorUnits = FromEightBit(separators);
    std::u16string_view rest = View();
    while (!rest.empty()) {
        // The separators form a set of single units, and a run of them counts as one break. With
        // "," the text ",a,,b" gives "a" and "b", without empty items.
        std::size_t runStart = rest.find_first_not_of(separatorUnits);
        if (runStart == std::u16string_view::npos) break;
        rest.remove_prefix(runStart);
        std::size_t runLength = std::min(rest.find_first_of(separatorUnits), rest.size());
        auto* item = new FCString;
        item->Assign(rest.substr(0, runLength));
        items->Add(item);
        rest.remove_prefix(runLength);
    }
    return items;
}

FCStrings* FCString::SplitLines() const {
    auto* lines = new FCStrings;
    std::u16string_view rest = View();
    while (!rest.empty()) {
        std::size_t lineLength = std::min(rest.find_first_of(u"\r\n"), rest.size());
        auto* line = new FCString;
        line->Assign(rest.substr(0, lineLength));
        lines->Add(line);
        // A CR LF pair is one break, while a lone CR or LF is one by itself. Empty lines inside
        // the text are kept, so "a\r\n\r\nb" gives "a", "" and "b", but a final break adds no
        // empty line after it.
        std::size_t breakLength = rest.substr(lineLength).starts_with(u"\r\n") ? 2 : 1;
        // The last line may lack a break, and the minimum stops the assumed break length from
        // running past the end.
        rest.remove_prefix(std::min(lineLength + breakLength, rest.size()));
    }
    return lines;
}

// The host may fill the whole buffer without a terminator, so a text ends at the buffer's end
// at the latest.
bool FCString::SetToFinalePath() {
    std::array<char16_t, FinalePathBufferBytes / sizeof(char16_t)> buffer{};
    bool found = fx::GetFinalePath(ProgramFolderPathKind, buffer.data()) != 0;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        // The text is assigned whether or not the call succeeded; the buffer starts zeroed, so if
        // nothing is written the string becomes empty.
        Assign(UpToTerminator(std::u16string_view(buffer.data(), buffer.size())));
    } else {
        std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), FinalePathBufferBytes);
        bytes = UpToTerminator(bytes);
        Assign(FromEightBit(bytes.data(), bytes.size()));
    }
    return found;
}

void FCString::SaveToXML(tinyxml2::XMLElement* element) {
    if (element == nullptr) return;
    int wideLength = static_cast<int>(length_);
    // WideCharToMultiByte treats a length of 0 as an error, so an empty text skips both calls. The
    // first call only measures, and as an explicit length is passed, its count excludes the
    // terminator, which is added by hand.
    int byteCount = wideLength == 0 ? 0
                                    : WideCharToMultiByte(CP_UTF8, 0, text_, wideLength, nullptr, 0,
                                                          nullptr, nullptr);
    delete[] utf8Text_;
    utf8Text_ = new char[static_cast<std::size_t>(byteCount) + 1];
    if (byteCount > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text_, wideLength, utf8Text_, byteCount, nullptr, nullptr);
    }
    utf8Text_[byteCount] = '\0';
    element->InsertNewChildElement(XmlElementName)->SetText(utf8Text_);
}

bool FCString::LoadFromXML(tinyxml2::XMLElement* element) {
    if (element == nullptr) return false;
    const tinyxml2::XMLElement* child = element->FirstChildElement(XmlElementName);
    if (child == nullptr) return false;
    const char* text = child->GetText();
    // An element without text counts as not loaded, and the current text stays, as it does on the
    // other failures.
    if (text == nullptr || *text == '\0') return false;
    int unitCount = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (unitCount <= 0) return false;
    std::u16string units(static_cast<std::size_t>(unitCount), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, units.data(), unitCount);
    // The length -1 makes the conversion include the terminator in its count; it is removed here
    // so that it does not become part of the text.
    units.pop_back();
    Assign(units);
    return true;
}
