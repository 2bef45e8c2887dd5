// MusicXML's numbers read as their schema types have them: the text of an xs:integer or an
// xs:decimal, with the white space around it that the schema collapses, and nothing else (no
// exponent, no "nan" or "inf", no trailing letters), so that a value outside its type is refused
// rather than read as something near it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace musicxml {

// None for a text that is no xs:integer or does not fit 64 bits.
std::optional<std::int64_t> IntegerValue(std::string_view text);

// An xs:decimal as a fraction of two integers (2.25 is 9/4), none for a text that is none or
// whose digits do not fit.
struct DecimalValue {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    bool IsWhole() const { return denominator == 1; }
};
std::optional<DecimalValue> DecimalOf(std::string_view text);

}  // namespace musicxml
