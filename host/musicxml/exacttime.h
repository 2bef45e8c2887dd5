// Exact musical time in EDUs as a fraction, so that triplets and other tuplets add up without
// rounding while a score is read or written. Arithmetic that would overflow throws TimeOverflow:
// a file's numbers are not to be trusted.
#pragma once

#include <cstdint>
#include <numeric>
#include <stdexcept>

namespace musicxml {

class TimeOverflow : public std::overflow_error {
public:
    TimeOverflow() : std::overflow_error("a musical time that does not fit 64 bits") {}
};

inline std::int64_t CheckedProduct(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) throw TimeOverflow();
    return product;
}

inline std::int64_t CheckedSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw TimeOverflow();
    return sum;
}

struct ExactTime {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    // Brings a fraction to lowest terms with its sign in the numerator: 6/-4 becomes -6/4, then
    // -3/2. A zero numerator over a positive denominator d has the divisor d, so it ends as 0/1.
    static ExactTime Of(std::int64_t numerator, std::int64_t denominator) {
        if (denominator < 0) {
            numerator = CheckedProduct(numerator, -1);
            denominator = CheckedProduct(denominator, -1);
        }
        std::int64_t divisor = std::gcd(numerator, denominator);
        if (divisor > 1) return {numerator / divisor, denominator / divisor};
        return {numerator, denominator};
    }
    ExactTime operator+(const ExactTime& other) const {
        return Of(CheckedSum(CheckedProduct(numerator, other.denominator),
                             CheckedProduct(other.numerator, denominator)),
                  CheckedProduct(denominator, other.denominator));
    }
    ExactTime operator-(const ExactTime& other) const {
        // Negating goes through CheckedProduct since the lowest 64-bit value has no positive
        // counterpart.
        return *this + ExactTime{CheckedProduct(other.numerator, -1), other.denominator};
    }
    // Multiplies first and reduces after, so the result stays exact: 512 times 2 over 3 is 1024/3.
    ExactTime Times(std::int64_t multiplier, std::int64_t divisor) const {
        return Of(CheckedProduct(numerator, multiplier), CheckedProduct(denominator, divisor));
    }
    // Holds for reduced values only; 4/2 built by hand would count as not whole.
    bool IsWhole() const { return denominator == 1; }
    auto operator<=>(const ExactTime& other) const {
        // Cross-multiplying keeps the order only while both denominators are positive, which Of
        // sees to.
        return CheckedProduct(numerator, other.denominator) <=>
               CheckedProduct(other.numerator, denominator);
    }
    bool operator==(const ExactTime& other) const {
        // Compares the fields as they stand, so both sides must be reduced: 2/4 and 1/2 differ.
        return numerator == other.numerator && denominator == other.denominator;
    }
};

}  // namespace musicxml
