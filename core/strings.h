// The framework's UTF-16 string, through which every text of the plug-in passes, and its list.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base.h"

class FCStrings;

class FCString : public __FCBase {
public:
    FCString();
    explicit FCString(const char* text);
    FCString(const FCString& other);
    FCString& operator=(const FCString& other);
    ~FCString() override;

    const char* ClassName() const override { return "FCString"; }
    void SaveToXML(tinyxml2::XMLElement* element) override;
    bool LoadFromXML(tinyxml2::XMLElement* element) override;

    // 8-bit text: each byte is one unit of the same value, and back. A null text frees the
    // buffer; the next text stored allocates again.
    void SetCString(const char* text);
    // Valid until the next call or the string's end.
    const char* GetCString();
    // A null text stores an empty text.
    void SetUnicodeString(const char16_t* text);
    // The units, always terminated; an empty text when the buffer was freed.
    const char16_t* GetUnicodeString() const;
    std::uint32_t GetLength() const { return length_; }
    void Clear();

    void AppendString(const FCString* other);
    void AppendCString(const char* text);
    void AppendInteger(std::int32_t value);
    void SetInteger(std::int32_t value);
    std::int32_t GetInteger(std::int32_t startIndex = 0) const;
    float GetFloat() const;

    bool IsEqual(const FCString* other) const;
    bool ContainsString(const FCString* other) const;
    bool ContainsCString(const char* text) const;
    std::int32_t FindString(const FCString* other, std::int32_t startIndex) const;
    std::int32_t FindCString(const char* text, std::int32_t startIndex) const;
    bool StartsWith(const char* text) const;

    bool Replace(const char* search, const char* replacement);
    void TrimWhitespace();
    void TrimLineBreaks();
    bool DeleteLeadingCharacters(std::uint32_t count);
    bool SplitToPathAndFile(FCString* folder, FCString* file) const;
    // New lists that the caller owns.
    FCStrings* Split(const char* separators) const;
    FCStrings* SplitLines() const;

    // The folder Finale reports for its path kind 14.
    bool SetToFinalePath();

private:
    std::u16string_view View() const;
    // Makes room for a text of `units` units and its terminator, keeping the current text.
    void Reserve(std::uint32_t units);
    void Assign(std::u16string_view units);
    void Append(std::u16string_view units);
    std::int32_t Find(std::u16string_view pattern, std::int32_t startIndex) const;

    std::uint32_t length_ = 0;
    std::uint32_t capacity_ = 0;
    char16_t* text_ = nullptr;
    char* cText_ = nullptr;
    char* utf8Text_ = nullptr;
};

class FCStrings : public __FCCollection {
public:
    const char* ClassName() const override { return "FCStrings"; }
    FCString* GetItemAt(int index) const {
        return static_cast<FCString*>(__FCCollection::GetItemAt(index));
    }
};
