// Names for the cases of parameterized tests. GoogleTest takes only letters, digits and
// underscores in a test name, and prints a case it has no printer for as raw bytes, padding
// and pointers included, into the name the test runner lists.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

// Any text as a test name: every character but letters and digits becomes '_'.
inline std::string TestNameOf(std::string_view text) {
    std::string name(text);
    for (char& character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character))) character = '_';
    }
    return name;
}

// A case that carries its own name.
template <typename Case>
concept NamedCase = requires(const Case& c) {
    std::string_view(c.name);
};

// The name generator of INSTANTIATE_TEST_SUITE_P for named cases.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

// Prints a named case as its name. GoogleTest looks for printers beside the case's type, so a
// test file brings this one in there: `using ::PrintTo;`.
template <NamedCase Case>
void PrintTo(const Case& namedCase, std::ostream* out) {
    *out << namedCase.name;
}
