// null_outputs_test.cpp - a null output pointer is refused with -220 before anything reaches
// the instrument, whichever query helper the function reads its reply with.
#include <functional>
#include <string>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

struct NullCase {
    const char *name;
    uint32_t model;  // one where the function talks to the instrument
    std::function<int(int)> call;
};

uint16_t g_u16;

const NullCase kCases[] = {
    // a text reply
    {"idn", 0x12000101, [](int h) { return vqscopeM_idn(h, nullptr); }},
    {"accessory_id", 0x12000101, [](int h) { return vqscopeM_accessory_id(h, 0, nullptr); }},
    // one number
    {"single_input_range_query", 0x12000201,
     [](int h) { return vqscopeM_single_input_range_query(h, 0, nullptr); }},
    {"single_horizontal_points_query", 0x12000201,
     [](int h) { return vqscopeM_single_horizontal_points_query(h, nullptr); }},
    {"clock_divider_query", 0x12010201, [](int h) { return vqscopeM_clock_divider_query(h, nullptr); }},
    {"single_trigger_level_query", 0x12000201,
     [](int h) { return vqscopeM_single_trigger_level_query(h, 10, nullptr); }},
    // the last of several numbers
    {"calibrate_date", 0x12000201,
     [](int h) { return vqscopeM_calibrate_date(h, &g_u16, &g_u16, nullptr); }},
    // a keyword through a name table, and through a keyword table
    {"single_trigger_source_query", 0x12000201,
     [](int h) { return vqscopeM_single_trigger_source_query(h, nullptr); }},
    {"cursors_source_query", 0x12000201, [](int h) { return vqscopeM_cursors_source_query(h, nullptr); }},
    {"segment_mode_query", 0x12000201, [](int h) { return vqscopeM_segment_mode_query(h, nullptr); }},
    // a number beside a word in one reply, the output after the reply
    {"format_data_query", 0x12000201,
     [](int h) {
         int format = 0;
         return vqscopeM_format_data_query(h, &format, nullptr);
     }},
};

TEST_F(HardwareTest, NullOutputsAreRefusedBeforeAnyIo) {
    for (const NullCase &c : kCases) {
        SCOPED_TRACE(c.name);
        reset_instruments();
        const int h = open(c.model);
        EXPECT_EQ(c.call(h), VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_TRUE(ops(h).empty()) << vqtest::describe(ops(h));
    }
}

}  // namespace
