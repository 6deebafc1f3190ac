// Name tables, input numbers and the tolerant comparison.
#include <cmath>
#include <cstring>
#include <limits>

#include "support/standin.hpp"

namespace {

using ToString = int (*)(int, char *);
using ToInt = int (*)(const char *, int *);

// Checks the conversions between codes and words, the input number behind a channel index, and the
// tolerant comparison of two doubles, none of which needs an open instrument. Each name table is
// described by its two conversion functions and its size, so one loop can turn every code into its
// word and back. Fixed rows and near-miss spellings then cover what a round trip cannot show.
struct Table {
    const char *name;
    ToString to_string;
    ToInt to_int;
    int size;
};

const Table kTables[] = {
    {"channel", vqscopeM_channel_int_to_string, vqscopeM_channel_string_to_int, 12},
    {"trigger_source", vqscopeM_trigger_source_int_to_string, vqscopeM_trigger_source_string_to_int, 19},
    {"trigger_output", vqscopeM_trigger_output_int_to_string, vqscopeM_trigger_output_string_to_int, 10},
    {"output_source", vqscopeM_output_source_int_to_string, vqscopeM_output_source_string_to_int, 12},
    {"measurement", vqscopeM_measurement_int_to_string, vqscopeM_measurement_string_to_int, 41},
};

TEST(NameTables, EveryCodeRoundTripsAndTheEndsAreRefused) {
    for (const Table &t : kTables) {
        SCOPED_TRACE(t.name);
        for (int code = 0; code < t.size; ++code) {
            char word[16];
            std::memset(word, 'x', sizeof word);
            ASSERT_EQ(t.to_string(code, word), 0);
            ASSERT_LE(std::strlen(word), 5u);
            // With "CALC4" the word and its NUL take bytes 0 to 5, so byte 6 must still hold the
            // 'x' of the fill.
            EXPECT_EQ(word[std::strlen(word) + 1], 'x') << "only the keyword and its NUL are written";
            int back = -1;
            ASSERT_EQ(t.to_int(word, &back), 0);
            EXPECT_EQ(back, code);
        }
        for (int bad : {t.size, -1, std::numeric_limits<int>::min()}) {
            char word[16] = "keep";
            EXPECT_EQ(t.to_string(bad, word), -220);
            EXPECT_STREQ(word, "keep");
        }
    }
}

// A table with its rows shifted alike in both directions would still pass the round trip, so these
// rows tie particular codes to particular words.
TEST(NameTables, KnownRows) {
    char w[16];
    ASSERT_EQ(vqscopeM_channel_int_to_string(7, w), 0);
    EXPECT_STREQ(w, "CALC4");
    ASSERT_EQ(vqscopeM_measurement_int_to_string(20, w), 0);
    EXPECT_STREQ(w, "MID");
    ASSERT_EQ(vqscopeM_measurement_int_to_string(40, w), 0);
    EXPECT_STREQ(w, "MASK");
    ASSERT_EQ(vqscopeM_output_source_int_to_string(11, w), 0);
    EXPECT_STREQ(w, "PCOM");
    int code = -1;
    ASSERT_EQ(vqscopeM_trigger_source_string_to_int("EXT", &code), 0);
    EXPECT_EQ(code, 14);
    ASSERT_EQ(vqscopeM_trigger_source_string_to_int("IMM", &code), 0);
    EXPECT_EQ(code, 18);
    ASSERT_EQ(vqscopeM_measurement_string_to_int("SDEV", &code), 0);
    EXPECT_EQ(code, 33);
    ASSERT_EQ(vqscopeM_measurement_string_to_int("SFDR", &code), 0);
    EXPECT_EQ(code, 34);
}

TEST(NameTables, OnlyExactKeywordsMatch) {
    for (const char *text : {"EXT1", "ext", "EX", "EXT ", "", " EXT"}) {
        int code = 77;
        EXPECT_EQ(vqscopeM_trigger_source_string_to_int(text, &code), -902) << text;
        EXPECT_EQ(code, 77);
    }
}

TEST(ChannelInt, InputNumberOfEveryIndex) {
    const int expected[] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    for (int i = 0; i < 12; ++i) {
        int input = 0;
        EXPECT_EQ(vqscopeM_channel_int(i, &input), 0);
        EXPECT_EQ(input, expected[i]) << i;
    }
    // Here -1 is the telling case: a bare remainder plus one would give 0 for it, but 1 for 12, -4
    // and 1000 just as the fallback does.
    for (int bad : {12, -1, -4, 1000}) {
        int input = 0;
        EXPECT_EQ(vqscopeM_channel_int(bad, &input), 0);
        EXPECT_EQ(input, 1) << bad;
    }
}

TEST(FloatMatch, ToleranceIsAThousandthOfTheDecade) {
    struct Case {
        double a, b;
        int match;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For 1000 the decade is 1000 and the tolerance 1, so 1001 still matches: the limit itself is
    // included. For 2.5e9 the tolerance is 1e6, and for -5.0 it is 0.001, taken from the
    // magnitude. Zero matches zero but not 1e-300, and infinities and NaN do not match even
    // themselves.
    const Case cases[] = {
        {1e3, 1001, 1},        {999, 1000.5, 0},     {2.5e9, 2.5e9 + 1e6, 1}, {2.5e9, 2.5e9 + 2e6, 0},
        {0.004, 0.0040009, 1}, {0.004, 0.004 + 3e-6, 0}, {0, 0, 1},          {0, 1e-300, 0},
        {-5.0, -5.0, 1},        {-5.0, -5.0009, 1},   {-5.0, -5.002, 0},        {inf, inf, 0},
        {-inf, 0, 0},           {nan, nan, 0},        {1.0, nan, 0},           {1e-310, 1e-310, 1},
    };
    for (const Case &c : cases) EXPECT_EQ(vqscopeM_float_match(c.a, c.b), c.match) << c.a << " vs " << c.b;
}

}  // namespace
