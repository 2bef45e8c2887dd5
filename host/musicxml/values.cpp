/*
 * Reads numbers from text as exact fractions, without floating point. DecimalOf does the parsing
 * and reduces the result; IntegerValue builds on it and accepts only whole numbers written without
 * a point. Text that is no number, or too large for 64 bits, gives no value.
 */
#include "host/musicxml/values.h"

#include <limits>
#include <numeric>

namespace musicxml {
namespace {

constexpr std::string_view Blanks = " \t\r\n";

std::string_view Trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Appends a digit to a magnitude, none when it would pass the largest 64-bit value.
std::optional<std::int64_t> WithDigit(std::int64_t value, char digit) {
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    int add = digit - '0';
    // Tests before multiplying, since signed overflow is undefined: 922337203685477580 still takes
    // a 7 but not an 8.
    if (value > (Largest - add) / 10) return std::nullopt;
    return value * 10 + add;
}

}  // namespace

std::optional<std::int64_t> IntegerValue(std::string_view text) {
    std::optional<DecimalValue> value = DecimalOf(text);
    // The point is looked for separately because "4.0" reduces to a whole 4 and would otherwise
    // pass.
    if (!value || !value->IsWhole() || Trimmed(text).find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return value->numerator;
}

std::optional<DecimalValue> DecimalOf(std::string_view text) {
    text = Trimmed(text);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    bool digits = false;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        std::optional<std::int64_t> next = WithDigit(numerator, c);
        if (!next) return std::nullopt;
        numerator = *next;
        if (point) {
            // Allows at most 18 digits after the point, trailing zeros included.
            if (denominator > std::numeric_limits<std::int64_t>::max() / 10) return std::nullopt;
            denominator *= 10;
        }
    }
    // Refuses blank text, a lone sign and a lone point, while "5." and ".5" are accepted.
    if (!digits) return std::nullopt;
    // "-2.50" arrives as 250 over 100 and leaves as -5 over 2; zero becomes 0 over 1.
    std::int64_t divisor = std::gcd(numerator, denominator);
    if (divisor > 1) {
        numerator /= divisor;
        denominator /= divisor;
    }
    return DecimalValue{negative ? -numerator : numerator, denominator};
}

}  // namespace musicxml
