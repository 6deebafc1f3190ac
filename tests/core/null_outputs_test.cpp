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
    // outputs written after the reply, apart from it
    {"single_calculate_function_query", 0x12000201,
     [](int h) {
         int function = 0, first = 0;
         return vqscopeM_single_calculate_function_query(h, 4, &function, &first, nullptr);
     }},
    {"config", 0x12000201, [](int h) { return vqscopeM_config(h, nullptr); }},
    {"format_data_query, number format", 0x12000201,
     [](int h) {
         int bits = 0;
         return vqscopeM_format_data_query(h, nullptr, &bits);
     }},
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

// The simulated path and the functions that check their pointers themselves: a null pointer is
// -220 there too, never a write through it.
struct NullTwinCase {
    const char *name;
    std::function<int(int)> call;
};

const NullTwinCase kSimulatedCases[] = {
    {"idn", [](int h) { return vqscopeM_idn(h, nullptr); }},
    {"error_count", [](int h) { return vqscopeM_error_count(h, nullptr); }},
    {"error_next", [](int h) { return vqscopeM_error_next(h, nullptr); }},
    {"error_report", [](int h) { return vqscopeM_error_report(h, nullptr); }},
    {"num_of_chan", [](int h) { return vqscopeM_num_of_chan(h, nullptr, nullptr, nullptr); }},
    {"chassis_type", [](int h) { return vqscopeM_chassis_type(h, nullptr); }},
    {"model", [](int h) { return vqscopeM_model(h, nullptr); }},
    {"single_input_range_query", [](int h) { return vqscopeM_single_input_range_query(h, 0, nullptr); }},
    {"single_trigger_source_query", [](int h) { return vqscopeM_single_trigger_source_query(h, nullptr); }},
    {"load_waveform, 10 points from null", [](int h) {
         return vqscopeM_load_waveform(h, 8, nullptr, 1, 10, 1, 4, 1e-9, 0.0, 1.0, 0.0);
     }},
};

TEST(NullOutputs, SimulatedTwinsRefuseNullPointers) {
    int h = 0;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &h), VQSCOPE_SIMULATED);
    for (const NullTwinCase &c : kSimulatedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(h), VQSCOPE_ERROR_OUT_OF_RANGE);
    }
    vqscopeM_close(h);
}

TEST(NullOutputs, OpeningAndNameTablesRefuseNullPointers) {
    int h = 0, code = 0;
    uint32_t model = 0;
    char text[VQSCOPE_TEXT_SIZE];
    EXPECT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_initialize(nullptr, 0, 0, &h), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_init("SIM VQ7312 VXI", 0, 0, 2, nullptr, &h), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_channel_int_to_string(8, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_channel_string_to_int(nullptr, &code), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_measurement_string_to_int("PTP", nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    // The same calls with their pointers still work.
    EXPECT_EQ(vqscopeM_channel_int_to_string(8, text), 0);
    EXPECT_STREQ(text, "REF1");
    EXPECT_EQ(vqscopeM_init("SIM VQ7312 VXI", 0, 0, 2, &model, &h), VQSCOPE_SIMULATED);
    vqscopeM_close(h);
}

TEST_F(HardwareTest, ChannelCountRefusesNullBeforeTheIdentityQuery) {
    const int h = open(0x12000101);
    EXPECT_EQ(vqscopeM_num_of_chan(h, nullptr, nullptr, nullptr), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty()) << vqtest::describe(ops(h));
}

}  // namespace
