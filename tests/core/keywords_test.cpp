// keywords_test.cpp - a keyword setting's setter and query speak the same words: whatever word
// the setter sends for a code, the query reads back as that code, and the word a code outside
// the set falls back to reads back as the code it belongs to.
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

struct KeywordSetting {
    const char *name;
    uint32_t model;
    std::function<int(int, int)> set;
    std::function<int(int, int *)> query;
    std::vector<int> codes;  // the codes of the set
    int outside;             // a code outside it
    int outside_reads_as;    // the code of the word sent for it
};

const KeywordSetting kSettings[] = {
    {"trigger mode", 0x12000201, vqscopeM_single_trigger_mode, vqscopeM_single_trigger_mode_query, {0, 1}, 7, 1},
    {"average view", 0x12000201, vqscopeM_average_view, vqscopeM_average_view_query, {0, 1}, 7, 0},
    {"envelope view", 0x12000201, vqscopeM_envelope_view, vqscopeM_envelope_view_query, {0, 1}, 7, 0},
    {"arm polarity", 0x12000201, vqscopeM_single_arm_polarity, vqscopeM_single_arm_polarity_query, {0, 1}, 7, 1},
    {"segment mode", 0x12000201, vqscopeM_segment_mode, vqscopeM_segment_mode_query, {0, 1}, 7, 1},
    {"clock source", 0x12010201, vqscopeM_clock_source, vqscopeM_clock_source_query, {0, 1}, 7, 0},
    {"trigger slope", 0x12000201, vqscopeM_single_trigger_slope, vqscopeM_single_trigger_slope_query, {0, 1}, 7, 0},
    {"trigger type", 0x12000201, vqscopeM_single_trigger_type, vqscopeM_single_trigger_type_query,
     {0, 1, 2, 3, 4, 5, 6, 7, 255}, 9, 0},
    {"measure method", 0x12000201, vqscopeM_single_measure_method, vqscopeM_single_measure_method_query, {0, 1}, 7, 0},
    {"interpolation", 0x12000201, vqscopeM_interpolation, vqscopeM_interpolation_query, {0, 1, 2}, 7, 1},
    {"external polarity", 0x12000201, vqscopeM_single_output_external_polarity,
     vqscopeM_single_output_external_polarity_query, {0, 1}, 7, 1},
    {"pulse mode", 0x12000201, vqscopeM_single_output_external_pulse_mode,
     vqscopeM_single_output_external_pulse_mode_query, {0, 1}, 7, 0},
    {"oscillator source", 0x12000201, vqscopeM_single_reference_oscillator_source,
     vqscopeM_single_reference_oscillator_source_query, {0, 1, 2}, 7, 0},
    {"calc format", 0x12000201, [](int h, int code) { return vqscopeM_calc_channel_format(h, 4, code); },
     [](int h, int *code) { return vqscopeM_calc_channel_format_query(h, 4, code); }, {0, 1, 2, 3, 4}, 7, 0},
    {"input coupling", 0x12000201, [](int h, int code) { return vqscopeM_single_input_coupling(h, 0, code); },
     [](int h, int *code) { return vqscopeM_single_input_coupling_query(h, 0, code); }, {0, 1}, 7, 0},
};

class KeywordTest : public HardwareTest {
protected:
    // The keyword the setter sent: the last word of its one command.
    std::string sent_word(int h) {
        const std::vector<std::string> texts = sent(h);
        EXPECT_EQ(texts.size(), 1u);
        if (texts.empty()) return "";
        const std::string &text = texts.back();
        return text.substr(text.find_last_of(' ') + 1);
    }
    // What the query makes of @p word.
    int read_back(int h, const KeywordSetting &s, const std::string &word) {
        clear_log(h);
        reply(h, word);
        int code = -77;
        EXPECT_GE(s.query(h, &code), 0) << word;
        EXPECT_EQ(sent(h).size(), 1u) << "one query";
        clear_log(h);
        return code;
    }
};

TEST_F(KeywordTest, EveryWordTheSetterSendsReadsBackAsItsCode) {
    for (const KeywordSetting &s : kSettings) {
        SCOPED_TRACE(s.name);
        reset_instruments();
        const int h = open(s.model);
        for (int code : s.codes) {
            ASSERT_GE(s.set(h, code), 0);
            const std::string word = sent_word(h);
            EXPECT_EQ(read_back(h, s, word), code) << word;
        }
        ASSERT_GE(s.set(h, s.outside), 0);
        const std::string word = sent_word(h);
        EXPECT_EQ(read_back(h, s, word), s.outside_reads_as) << word;
    }
}

}  // namespace
