// Whole numbers typed as text, by the rule of each place that reads them.
#include "platform/int_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <climits>
#include <optional>

namespace {

struct Case {
    const char* text;
    std::optional<int> options;  // the options file
    std::optional<int> rate;     // a refresh rate the user adds
    std::optional<int> monitor;  // the monitor page's whole numbers
};

std::optional<int> read(const char* text, Int32Syntax syntax) {
    std::int32_t v = 0;
    if (!readInt32(QString::fromUtf8(text), syntax, v)) return std::nullopt;
    return v;
}

TEST(IntText, EachPlaceReadsByItsOwnRule) {
    const std::nullopt_t no = std::nullopt;
    const Case cases[] = {
        {"85", 85, 85, 85},
        {"+85", 85, 85, 85},
        {"-85", -85, -85, -85},
        {"$55", 85, 85, 85},
        {"+$55", 85, 85, 85},
        {"-$55", -85, -85, -85},
        {"x55", no, 85, 85},
        {"\t85", 85, no, no},
        // Unsigned hexadecimal may use all 32 bits where a stored file can
        // rely on it, and reads as the bit pattern.
        {"$FFFFFFFF", -1, -1, no},
        {"$80000000", INT_MIN, INT_MIN, no},
        {"$7FFFFFFF", INT_MAX, INT_MAX, INT_MAX},
        // With a sign: the options file negates the pattern; elsewhere the
        // sign applies to the value as read, which must fit.
        {"-$FFFFFFFF", 1, no, no},
        {"-$80000001", INT_MAX, no, no},
        {"-$80000000", INT_MIN, INT_MIN, INT_MIN},
        {"+$FFFFFFFF", -1, no, no},
        {"+$80000000", INT_MIN, no, no},
        {"-0xFFFFFFFF", 1, no, no},
        {"$100000000", no, no, no},
        {"2147483648", no, no, no},
        {"-2147483648", INT_MIN, INT_MIN, INT_MIN},
        {"-2147483649", no, no, no},
        {"$", no, no, no},
        {"-", no, no, no},
        {"85 ", no, no, no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read(c.text, Int32Syntax::optionsFile()), c.options);
        EXPECT_EQ(read(c.text, Int32Syntax::customRate()), c.rate);
        EXPECT_EQ(read(c.text, Int32Syntax::monitorNumber()), c.monitor);
    }
}

}  // namespace
