// Exact musical time in EDUs as a fraction, so that triplets and other tuplets add up without
// rounding while a score is read or written.
#pragma once

#include <cstdint>
#include <numeric>

namespace musicxml {

struct ExactTime {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    static ExactTime Of(std::int64_t numerator, std::int64_t denominator) {
        if (denominator < 0) {
            numerator = -numerator;
            denominator = -denominator;
        }
        std::int64_t divisor = std::gcd(numerator, denominator);
        if (divisor > 1) return {numerator / divisor, denominator / divisor};
        return {numerator, denominator};
    }
    ExactTime operator+(const ExactTime& other) const {
        return Of(numerator * other.denominator + other.numerator * denominator,
                  denominator * other.denominator);
    }
    ExactTime operator-(const ExactTime& other) const {
        return *this + ExactTime{-other.numerator, other.denominator};
    }
    ExactTime Times(std::int64_t multiplier, std::int64_t divisor) const {
        return Of(numerator * multiplier, denominator * divisor);
    }
    bool IsWhole() const { return denominator == 1; }
    auto operator<=>(const ExactTime& other) const {
        return numerator * other.denominator <=> other.numerator * denominator;
    }
    bool operator==(const ExactTime& other) const {
        return numerator == other.numerator && denominator == other.denominator;
    }
};

}  // namespace musicxml
