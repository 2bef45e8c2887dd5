/*
 * Converts between the bytes of an extended dialog template and a DialogTemplate.
 * ReadDialogTemplate pulls the fields through a WordReader, with ReadItem taking each item, and
 * WriteDialogTemplate pushes the fields in the same order through a WordWriter. That order is the
 * format, so a field added or moved on one side needs the same change on the other. Running out of
 * data is not reported field by field: the reader remembers it, hands out zeros, and the whole
 * result is dropped at the end.
 */
#include "platform/standin/dialogtemplate.h"

namespace win32standin {
namespace {

constexpr WORD ExtendedVersion = 1;
constexpr WORD ExtendedSignature = 0xFFFF;
constexpr WORD OrdinalMarker = 0xFFFF;

// Serves both directions: the reader turns 0x0080 into BUTTON, and the writer turns BUTTON into
// 0xFFFF, 0x0080.
struct PredefinedClass {
    WORD ordinal;
    const char16_t* name;
};
constexpr PredefinedClass predefinedClasses[] = {
    {0x0080, u"BUTTON"},  {0x0081, u"EDIT"},      {0x0082, u"STATIC"},
    {0x0083, u"LISTBOX"}, {0x0084, u"SCROLLBAR"}, {0x0085, u"COMBOBOX"},
};

// Borrows the bytes, which must outlive it. Once set, failed_ stays set, so callers may read
// several fields and check once.
class WordReader {
public:
    WordReader(const void* bytes, std::size_t size)
        : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}

    bool Failed() const { return failed_; }

    WORD Word() {
        // A single byte left over is not a word: with size 5 and offset 4 the read fails and the
        // offset stays.
        if (offset_ + 2 > size_) {
            failed_ = true;
            return 0;
        }
        // Put together byte by byte, so neither the host's byte order nor an odd address matters:
        // 0x34, 0x12 gives 0x1234.
        WORD value = static_cast<WORD>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
        offset_ += 2;
        return value;
    }
    DWORD DoubleWord() {
        // Read in a statement of its own because C++ does not fix the order in which the operands
        // of | are evaluated.
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    SHORT Short() { return static_cast<SHORT>(Word()); }
    BYTE Byte() {
        if (offset_ + 1 > size_) {
            failed_ = true;
            return 0;
        }
        return bytes_[offset_++];
    }

    std::u16string String() {
        std::u16string text;
        for (WORD unit = Word(); unit != 0 && !failed_; unit = Word()) text.push_back(unit);
        return text;
    }
    // A name or, after 0xFFFF, an ordinal; ordinals of classes become their names.
    std::u16string NameOrOrdinal(bool isClass) {
        WORD first = Word();
        // A lone zero word is the whole field: an empty name.
        if (first == 0) return {};
        if (first == OrdinalMarker) {
            WORD ordinal = Word();
            // An ordinal with no known class name, or one that names no class, takes the form
            // "#101".
            if (isClass) {
                for (const auto& predefined : predefinedClasses) {
                    if (predefined.ordinal == ordinal) return predefined.name;
                }
            }
            // Appended rather than added: GCC 12 misreads the latter as an overlapping copy.
            std::u16string name = u"#";
            name += ToDecimal(ordinal);
            return name;
        }
        // The first unit is already consumed, so it is put before the rest of the string.
        std::u16string text(1, first);
        return text + String();
    }
    // Counts from the template's start: offset 5 becomes 8, and 8 stays. The result may lie past
    // the end, where the next read fails.
    void AlignToDoubleWord() { offset_ = (offset_ + 3) & ~std::size_t{3}; }
    void Skip(std::size_t count) {
        if (offset_ + count > size_) failed_ = true;
        offset_ += count;
    }

private:
    static std::u16string ToDecimal(WORD value) {
        std::u16string digits;
        // The body runs once even for 0, which gives "0" rather than an empty string.
        do {
            digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
            value = static_cast<WORD>(value / 10);
        } while (value != 0);
        return digits;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

DialogItemTemplate ReadItem(WordReader& reader) {
    // The strings before an item can end on any word, so its start has to be aligned before the
    // first field.
    reader.AlignToDoubleWord();
    DialogItemTemplate item;
    item.helpID = reader.DoubleWord();
    item.exStyle = reader.DoubleWord();
    item.style = reader.DoubleWord();
    item.x = reader.Short();
    item.y = reader.Short();
    item.cx = reader.Short();
    item.cy = reader.Short();
    item.id = reader.DoubleWord();
    item.className = reader.NameOrOrdinal(true);
    item.text = reader.NameOrOrdinal(false);
    // The item's last word is the byte count of its creation data, which is passed over and not
    // kept.
    reader.Skip(reader.Word());
    return item;
}

class WordWriter {
public:
    void Word(WORD value) { words_.push_back(value); }
    void DoubleWord(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Short(SHORT value) { Word(static_cast<WORD>(value)); }
    void String(const std::u16string& text) {
        for (char16_t unit : text) Word(unit);
        Word(0);
    }
    void ClassName(const std::u16string& name) {
        // The comparison is exact, so "button" in lower case is written as a string.
        for (const auto& predefined : predefinedClasses) {
            if (name == predefined.name) {
                Word(OrdinalMarker);
                Word(predefined.ordinal);
                return;
            }
        }
        String(name);
    }
    void AlignToDoubleWord() {
        // Words are two bytes, so an odd count means two bytes short of the boundary.
        if (words_.size() % 2 != 0) Word(0);
    }
    std::vector<WORD> Take() { return std::move(words_); }

private:
    std::vector<WORD> words_;
};

}  // namespace

std::optional<DialogTemplate> ReadDialogTemplate(const void* bytes, std::size_t size) {
    WordReader reader(bytes, size);
    // Data too short for these two words reads as 0 and is turned away here as well.
    if (reader.Word() != ExtendedVersion || reader.Word() != ExtendedSignature) return {};
    DialogTemplate dialog;
    dialog.helpID = reader.DoubleWord();
    dialog.exStyle = reader.DoubleWord();
    dialog.style = reader.DoubleWord();
    WORD itemCount = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    dialog.menu = reader.NameOrOrdinal(false);
    dialog.className = reader.NameOrOrdinal(false);
    dialog.caption = reader.String();
    // The flag decides whether the font fields are in the data at all; reading them without it
    // would take bytes of the first item.
    if ((dialog.style & DS_SETFONT) != 0) {
        dialog.pointSize = reader.Word();
        dialog.weight = reader.Word();
        dialog.italic = reader.Byte();
        dialog.charset = reader.Byte();
        dialog.typeface = reader.String();
    }
    // Stopping at the first failure keeps a large count over short data from adding empty items.
    for (WORD i = 0; i < itemCount && !reader.Failed(); ++i)
        dialog.items.push_back(ReadItem(reader));
    if (reader.Failed()) return {};
    return dialog;
}

std::vector<WORD> WriteDialogTemplate(const DialogTemplate& dialog) {
    WordWriter writer;
    writer.Word(ExtendedVersion);
    writer.Word(ExtendedSignature);
    writer.DoubleWord(dialog.helpID);
    writer.DoubleWord(dialog.exStyle);
    writer.DoubleWord(dialog.style);
    writer.Word(static_cast<WORD>(dialog.items.size()));
    writer.Short(dialog.x);
    writer.Short(dialog.y);
    writer.Short(dialog.cx);
    writer.Short(dialog.cy);
    writer.String(dialog.menu);
    writer.String(dialog.className);
    writer.String(dialog.caption);
    if ((dialog.style & DS_SETFONT) != 0) {
        writer.Word(dialog.pointSize);
        writer.Word(dialog.weight);
        // The reader takes these as two bytes, italic first, so italic goes in the low half:
        // italic 1 and charset 2 give 0x0201.
        writer.Word(static_cast<WORD>(dialog.italic | (dialog.charset << 8)));
        writer.String(dialog.typeface);
    }
    for (const DialogItemTemplate& item : dialog.items) {
        writer.AlignToDoubleWord();
        writer.DoubleWord(item.helpID);
        writer.DoubleWord(item.exStyle);
        writer.DoubleWord(item.style);
        writer.Short(item.x);
        writer.Short(item.y);
        writer.Short(item.cx);
        writer.Short(item.cy);
        writer.DoubleWord(item.id);
        writer.ClassName(item.className);
        writer.String(item.text);
        // No creation data; ReadItem reads this word as the count to skip.
        writer.Word(0);
    }
    return writer.Take();
}

}  // namespace win32standin
