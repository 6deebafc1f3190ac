// models_test.cpp - every model code the driver lists behaves as its row says, seen through
// the public functions on the stand-in; and every listed code has a row here.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

struct ModelRow {
    uint32_t code;
    std::span<const vqscope_sample_rate_entry> ladder;
    double max_real;         // inputs 1 and 2 on
    double max_with_one_on;  // only input 1 on: the interleaved maximum where it may interleave
    bool may_interleave;
    bool settable_range;     // not a fixed front end
    bool sample_clock;
    bool fiducial;
    int limit_bit;
    int config_fields;
    bool gain_calibration;
    bool trigger_calibration;
    bool input_calibration;
    const char *converter_format;  // the CAL:ADC data reply, null where there is none
};

// One row per model code the driver lists, and one for a code it does not know.
const ModelRow kRows[] = {
    {0x12000101, vq7310_sample_rates, 2e9, 4e9, true, true, false, true, 1024, 6, true, false, false, "%u,%u,%u,%u"},
    {0x12000102, vq7320_sample_rates, 1e9, 1e9, false, true, false, true, 512, 8, false, false, true, nullptr},
    {0x12000201, vq5820_sample_rates, 5e8, 1e9, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12000202, vq5830_sample_rates, 2.5e8, 5e8, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12000204, vq5840_sample_rates, 4e8, 8e8, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12010201, vq5820_sample_rates, 5e8, 5e8, false, false, true, true, 512, 8, true, true, false, "%u,%u"},
    {0x12010202, vq5830_sample_rates, 2.5e8, 2.5e8, false, false, true, true, 512, 8, true, true, false, "%u,%u"},
    {0x12010204, vq5840_sample_rates, 4e8, 4e8, false, false, true, true, 512, 8, true, true, false, "%u,%u"},
    {0x12020201, vq5820_sample_rates, 5e8, 1e9, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12020202, vq5830_sample_rates, 2.5e8, 5e8, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12020204, vq5840_sample_rates, 4e8, 8e8, true, true, false, false, 512, 8, true, false, false, "%u,%u"},
    {0x12000401, vq5110_sample_rates, 5e8, 1e9, true, true, false, false, 512, 8, true, false, false, "%u,%u,%u,%u"},
    // Not listed: the first ladder, 1 GS/s, no optional command set.
    {0x12000203, vq7310_sample_rates, 1e9, 1e9, true, true, false, false, 512, 8, false, false, false, nullptr},
};
constexpr uint32_t kNotListed = 0x12000203;

class ModelTest : public HardwareTest {
protected:
    // A four-input card with the inputs of @p enabled on ("1100": inputs 1 and 2).
    int open_model(uint32_t model, const char *enabled) {
        int h = open(model);
        vqlinkctl_set_answer(h, "*IDN?", "VQAR,VQ5822,PXI");
        vqlinkctl_set_answer(h, "AVER?;AVER:TYPE?", "0;SCAL");
        vqlinkctl_set_answer(h, "STAT:OPER?", "512");
        for (int i = 0; i < 4; ++i) {
            std::string query = "INP" + std::to_string(i + 1) + "?";
            vqlinkctl_set_answer(h, query.c_str(), enabled[i] == '1' ? "1" : "0");
        }
        return h;
    }
    // Whether @p call sent anything.
    bool sends(int h, int (*call)(int)) {
        clear_log(h);
        EXPECT_GE(call(h), 0);
        return !sent(h).empty();
    }
};

TEST_F(ModelTest, EveryModelBehavesAsItsRowSays) {
    relax_exchange("each row checks what a call sent or read, not the queries behind it");
    for (const ModelRow &row : kRows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.code);
        reset_instruments();
        int h = open_model(row.code, "1100");
        EXPECT_EQ(vqscopeM_get_max_real_rate(h), row.max_real);
        EXPECT_EQ(vqscopeM_may_interleave(h), 0);
        reset_instruments();
        h = open_model(row.code, "1000");
        EXPECT_EQ(vqscopeM_may_interleave(h), row.may_interleave ? 1 : 0);
        EXPECT_EQ(vqscopeM_get_max_real_rate(h), row.max_with_one_on);

        // The ladder: its first rate steps to its last, and no further.
        const double first = row.ladder.front().rate;  // a copy: the entries are packed
        double next = 0;
        const int last = static_cast<int>(row.ladder.size()) - 1;
        EXPECT_GE(vqscopeM_horizontal_next_sample_rate(h, &first, last, &next), 0);
        const double top = row.ladder.back().rate;  // a copy: the entries are packed
        EXPECT_EQ(next, top);
        EXPECT_GE(vqscopeM_horizontal_next_sample_rate(h, &first, last + 1, &next), 0);
        EXPECT_EQ(next, first);

        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_single_input_range(handle, 0, 1.0); }),
                  row.settable_range);
        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_clock_divider(handle, 2); }), row.sample_clock);
        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_fiducial_state(handle, 0, 1); }), row.fiducial);
        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_calibrate_gain_adjust(handle, 0, 1, 2, 3, 4); }),
                  row.gain_calibration);
        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_calibrate_trigger_zero_adjust(handle, 0, 1); }),
                  row.trigger_calibration);
        EXPECT_EQ(sends(h, [](int handle) { return vqscopeM_calibrate_range_adjust(handle, 0, 1); }),
                  row.input_calibration);

        int flag = -1;
        EXPECT_GE(vqscopeM_calculate_limit_test_event(h, &flag), 0);
        EXPECT_EQ(flag, row.limit_bit == 512 ? 1 : 0);

        reply(h, "1,2,3,4,5,6,7,8");
        uint32_t config[8] = {};
        clear_log(h);
        EXPECT_GE(vqscopeM_config(h, config), 0);
        const std::string format = ops(h).back().format;
        EXPECT_EQ(std::count(format.begin(), format.end(), '%'), row.config_fields) << format;

        if (row.converter_format) reply(h, "1,2,3,4");
        uint32_t data[4] = {};
        clear_log(h);
        EXPECT_GE(vqscopeM_calibrate_adc_data_query(h, 1, &data[0], &data[1], &data[2], &data[3]), 0);
        const std::vector<vqtest::Op> log = ops(h);
        if (row.converter_format) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().format, row.converter_format);
        } else {
            EXPECT_TRUE(log.empty()) << vqtest::describe(log);
        }
    }
}

// A model added to the driver's table without a row above fails here, and so does a row above
// whose code the table has lost.
TEST(ModelTable, EveryListedCodeHasARowHere) {
    std::ifstream file(VQ_SOURCE_DIR "/src/core/models.cpp");
    ASSERT_TRUE(file) << "the model table's source";
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const std::regex constant(R"(constexpr uint32_t k\w+ = (0x[0-9a-fA-F]{8})u;)");
    std::set<uint32_t> listed;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), constant); it != std::sregex_iterator(); ++it)
        listed.insert(static_cast<uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    ASSERT_FALSE(listed.empty()) << "no model code constants found";
    std::set<uint32_t> rows;
    for (const ModelRow &row : kRows)
        if (row.code != kNotListed) rows.insert(row.code);
    EXPECT_EQ(listed, rows);
    EXPECT_FALSE(listed.count(kNotListed)) << "the unlisted code of the test is listed now: pick another";
}

}  // namespace
