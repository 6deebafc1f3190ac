// Calibration commands: model lists, argument layouts and guard numbers, per-model reply
// formats, the calibration date, self-calibration with the time-out switched off (and always
// restored), and the reference-frequency block read.
#include <cstdio>
#include <string>
#include <vector>

#include "status/calibration_guard.hpp"
#include "support/standin.hpp"

namespace statustest {
// Gives the exchange on a handle as text, steps joined by " | ": a command sent, "recv" with its
// format, "tmo off" and "tmo on", or "blkin" with address and size.
std::string trace(int handle);
}

namespace {

using statustest::trace;
using vqtest::HardwareTest;
using vqtest::SimTest;

// Differs from every scripted reply value (11 to 44), so finding it in an output means that
// nothing was stored there.
constexpr unsigned kSentinel = 9999;

// The order matters at the ends: the simulated sweep counts from TriggerZero to AdcData, so a new
// function belongs between them. It also needs a case in call and an entry in the model lists.
// Failure messages show the position as a number, with TriggerZero as 0.
enum class Fn {
    TriggerZero, TriggerGain, Range, Input, Gain, OscillatorAdjust, ExternalAdjust, OscillatorDefault,
    ExternalDefault, Default, Save, Restore, RangeData, InputData, TriggerData, ExternalData, OscillatorData,
    OffsetData, GainData, AdcTable, AdcData
};

// Calls one function with fixed arguments; returns its status and the outputs as text
// ("S" for an output left untouched).
int call(Fn fn, int h, std::string &outputs) {
    // All four start as the sentinel even for functions with fewer outputs, so every result has
    // the same four-part form.
    unsigned o[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    int status = 0;
    // Without a matching case the status stays 0 and the outputs read "S,S,S,S", exactly like a
    // model for which nothing is sent. A function added to Fn but not here would look like that.
    switch (fn) {
    // The arguments in these cases reappear in the command texts of kRows and in the scripted
    // queries, so a change here has to be made there too.
    case Fn::TriggerZero: status = vqscopeM_calibrate_trigger_zero_adjust(h, 5, 1.5); break;
    case Fn::TriggerGain: status = vqscopeM_calibrate_trigger_gain_adjust(h, 5, -0.25); break;
    case Fn::Range: status = vqscopeM_calibrate_range_adjust(h, 5, 2.5); break;
    case Fn::Input: status = vqscopeM_calibrate_input_adjust(h, 0, 3.0); break;
    // All four numbers are always passed, but the expected command depends on the model:
    // 0x12000401 sends 1.5,2.5,7,0.125 and the other listed models send just 0.125.
    case Fn::Gain: status = vqscopeM_calibrate_gain_adjust(h, 3, 1.5, 2.5, 7, 0.125); break;
    case Fn::OscillatorAdjust: status = vqscopeM_calibrate_reference_oscillator_adjust(h, -12); break;
    case Fn::ExternalAdjust: status = vqscopeM_calibrate_external_adjust(h, 0.75); break;
    case Fn::OscillatorDefault: status = vqscopeM_calibrate_reference_oscillator_default(h); break;
    case Fn::ExternalDefault: status = vqscopeM_calibrate_external_default(h); break;
    case Fn::Default: status = vqscopeM_calibrate_default(h); break;
    case Fn::Save: status = vqscopeM_calibrate_save(h); break;
    case Fn::Restore: status = vqscopeM_calibrate_restore(h); break;
    case Fn::RangeData: status = vqscopeM_calibrate_range_data_query(h, 6, &o[0], &o[1]); break;
    case Fn::InputData: status = vqscopeM_calibrate_input_data_query(h, 6, &o[0], &o[1]); break;
    case Fn::TriggerData: status = vqscopeM_calibrate_trigger_data_query(h, 11, &o[0], &o[1]); break;
    case Fn::ExternalData: status = vqscopeM_calibrate_external_data_query(h, &o[0], &o[1]); break;
    case Fn::OscillatorData: status = vqscopeM_calibrate_reference_oscillator_data_query(h, &o[0]); break;
    // Models 0x12000102 and 0x12000204 answer with one number, which goes to the second output:
    // "S,11,S,S".
    case Fn::OffsetData: status = vqscopeM_calibrate_offset_data_query(h, 1, 1.5, 2.5, 7, &o[0], &o[1]); break;
    case Fn::GainData: status = vqscopeM_calibrate_gain_data_query(h, 1, 1.5, 2.5, 7, &o[0]); break;
    case Fn::AdcTable: status = vqscopeM_calibrate_adc_table_data_query(h, 2, 17, &o[0], &o[1]); break;
    case Fn::AdcData: status = vqscopeM_calibrate_adc_data_query(h, 5, &o[0], &o[1], &o[2], &o[3]); break;
    }
    outputs.clear();
    // A reply that filled the first two outputs with 11 and 22 gives "11,22,S,S".
    for (unsigned v : o) {
        if (!outputs.empty()) outputs += ",";
        outputs += v == kSentinel ? "S" : std::to_string(v);
    }
    return status;
}

// "{G1}" and "{G2}" stand for the two guard numbers of the build.
std::string with_guards(std::string text) {
    // Taken from the build's own constants, so the expected commands follow when the guard numbers
    // change.
    const std::pair<const char *, unsigned> guards[] = {{"{G1}", vqcal::kGuard1}, {"{G2}", vqcal::kGuard2}};
    for (auto [mark, value] : guards) {
        // Searches from the start again after each replacement. This ends because the digits put
        // in contain no mark; 4 is the length of a mark.
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 4, std::to_string(value));
    }
    return text;
}

constexpr uint32_t kSim = 0x12000000;
// A code that is in none of the model lists. Functions without a list still send for it, the
// listed ones do not.
constexpr uint32_t kUnknown = 0x12345678;

// One function on one model. The reply always holds four numbers, and the receive format decides
// how many are taken: "%u,%u" gives "11,22,S,S".
struct Row {
    Fn fn;
    uint32_t model;
    const char *exchange;  // "" when nothing may be sent
    const char *outputs;   // after the reply "11,22,33,44"
};

// Typed from the calibration tables. Channel index 5 is input 2, 0 is 1, 3 is 4, 6 is 3,
// 11 is 4, 1 is 2, 2 is 3.
const Row kRows[] = {
    {Fn::TriggerZero, 0x12010201, "0:CAL:TRIG2:ZADJ {G1},1.5", "S,S,S,S"},
    {Fn::TriggerZero, 0x12010204, "0:CAL:TRIG2:ZADJ {G1},1.5", "S,S,S,S"},
    {Fn::TriggerZero, 0x12000201, "", "S,S,S,S"},
    {Fn::TriggerZero, 0x12020202, "", "S,S,S,S"},
    {Fn::TriggerGain, 0x12010202, "0:CAL:TRIG2:GADJ {G1},-0.25", "S,S,S,S"},
    {Fn::TriggerGain, 0x12000101, "", "S,S,S,S"},
    {Fn::Range, 0x12000102, "0:CAL:RANG2:ADJ {G2},2.5", "S,S,S,S"},
    {Fn::Range, 0x12000201, "", "S,S,S,S"},
    {Fn::Input, 0x12000102, "0:CAL:INP1:ADJ {G2},3", "S,S,S,S"},
    {Fn::Input, 0x12000101, "", "S,S,S,S"},
    {Fn::Gain, 0x12000401, "0:CAL:GAIN4:ADJ {G1},1.5,2.5,7,0.125", "S,S,S,S"},
    {Fn::Gain, 0x12000204, "0:CAL:GAIN4:ADJ {G1},0.125", "S,S,S,S"},
    {Fn::Gain, 0x12000101, "0:CAL:GAIN4:ADJ {G1},0.125", "S,S,S,S"},
    {Fn::Gain, 0x12000102, "", "S,S,S,S"},
    {Fn::OscillatorAdjust, 0x12000102, "0:CAL:ROSC:ADJ {G2},-12", "S,S,S,S"},
    {Fn::OscillatorAdjust, kUnknown, "0:CAL:ROSC:ADJ {G2},-12", "S,S,S,S"},
    {Fn::ExternalAdjust, 0x12020204, "0:CAL:EXT:ADJ {G2},0.75", "S,S,S,S"},
    {Fn::OscillatorDefault, 0x12000101, "0:CAL:ROSC:DEF {G2}", "S,S,S,S"},
    {Fn::ExternalDefault, 0x12000401, "0:CAL:EXT:DEF {G2}", "S,S,S,S"},
    {Fn::Default, 0x12010201, "0:CAL:DEF {G1}", "S,S,S,S"},
    {Fn::Save, 0x12000202, "0:CAL:SAVE {G1}", "S,S,S,S"},
    {Fn::Restore, 0x12000101, "raw CAL:REST\\n/9", "S,S,S,S"},
    {Fn::RangeData, 0x12000102, "1:CAL:RANG3:DATA? | recv %u,%u", "11,22,S,S"},
    {Fn::RangeData, 0x12000401, "", "S,S,S,S"},
    {Fn::InputData, 0x12000102, "1:CAL:INP3:DATA? | recv %u,%u", "11,22,S,S"},
    {Fn::InputData, 0x12010202, "", "S,S,S,S"},
    {Fn::TriggerData, 0x12000201, "1:CAL:TRIG4:DATA? | recv %u,%u", "11,22,S,S"},
    {Fn::ExternalData, 0x12000102, "1:CAL:EXT:DATA? | recv %u,%u", "11,22,S,S"},
    {Fn::OscillatorData, 0x12000401, "1:CAL:ROSC:DATA? | recv %u", "11,S,S,S"},
    {Fn::OffsetData, 0x12000101, "1:CAL:OFFS2:DATA? | recv %u,%u", "11,22,S,S"},
    {Fn::OffsetData, 0x12000401, "1:CAL:OFFS2:DATA? 1.5,2.5,7 | recv %u,%u", "11,22,S,S"},
    {Fn::OffsetData, 0x12000102, "1:CAL:OFFS2:DATA? | recv %u", "S,11,S,S"},
    {Fn::OffsetData, 0x12000204, "1:CAL:OFFS2:DATA? | recv %u", "S,11,S,S"},
    {Fn::OffsetData, kUnknown, "", "S,S,S,S"},
    {Fn::GainData, 0x12000401, "1:CAL:GAIN2:DATA? 1.5,2.5,7 | recv %u", "11,S,S,S"},
    {Fn::GainData, 0x12020201, "1:CAL:GAIN2:DATA? | recv %u", "11,S,S,S"},
    {Fn::GainData, 0x12000102, "", "S,S,S,S"},
    {Fn::AdcTable, 0x12000102, "1:CAL:ADC3:TDAT? 17 | recv %u,%u", "11,22,S,S"},
    {Fn::AdcTable, 0x12000101, "", "S,S,S,S"},
    {Fn::AdcData, 0x12000101, "1:CAL:ADC:DATA? 5 | recv %u,%u,%u,%u", "11,22,33,44"},
    {Fn::AdcData, 0x12000401, "1:CAL:ADC:DATA? 5 | recv %u,%u,%u,%u", "11,22,33,44"},
    {Fn::AdcData, 0x12020202, "1:CAL:ADC:DATA? 5 | recv %u,%u", "11,22,S,S"},
    {Fn::AdcData, 0x12000102, "", "S,S,S,S"},
};

TEST_F(HardwareTest, CalibrationCommandsPerModel) {
    relax_exchange("the faults and results are checked, not every command sent");
    for (const Row &row : kRows) {
        // The model is printed in decimal, so 0x12010201 appears as 302055937.
        SCOPED_TRACE("function " + std::to_string(static_cast<int>(row.fn)) + " on model " +
                     std::to_string(row.model));
        // Each row starts with a clean instrument, since the whole trace is compared and must hold
        // this row's exchange alone.
        reset_instruments();
        int h = open(row.model);
        // Scripts every query that a row may send, whatever the row. The text has to match in
        // full, arguments included, so the offset and gain queries appear both with and without
        // 1.5,2.5,7.
        for (const char *q : {"CAL:TRIG4:DATA?", "CAL:RANG3:DATA?", "CAL:INP3:DATA?", "CAL:EXT:DATA?", "CAL:ROSC:DATA?",
                              "CAL:OFFS2:DATA?", "CAL:OFFS2:DATA? 1.5,2.5,7", "CAL:GAIN2:DATA? 1.5,2.5,7",
                              "CAL:GAIN2:DATA?", "CAL:ADC3:TDAT? 17", "CAL:ADC:DATA? 5"})
            vqlinkctl_set_answer(h, q, "11,22,33,44");
        std::string outputs;
        // The status is 0 in every row, also where the model gets no command; the trace is what
        // tells the two apart.
        EXPECT_EQ(call(row.fn, h, outputs), 0);
        EXPECT_EQ(trace(h), with_guards(row.exchange));
        EXPECT_EQ(outputs, row.outputs);
    }
}

// Which models send at all, swept over every known code: the lists as the tables give them.
TEST_F(HardwareTest, CalibrationModelListsOverEveryKnownModel) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    // The twelve known codes and one unknown, so that a function without a model list is also seen
    // to send for a code it does not know.
    const std::vector<uint32_t> every = {0x12000101, 0x12000102, 0x12000201, 0x12000202, 0x12000204,
                                         0x12000401, 0x12010201, 0x12010202, 0x12010204, 0x12020201,
                                         0x12020202, 0x12020204, kUnknown};
    const std::vector<uint32_t> wide = {0x12000201, 0x12000202, 0x12000204, 0x12010201, 0x12010202,
                                        0x12010204, 0x12020201, 0x12020202, 0x12020204};
    const std::vector<uint32_t> narrow = {0x12010201, 0x12010202, 0x12010204};
    const std::vector<uint32_t> only_102 = {0x12000102};
    // Leaves out 0x12000102 and the unknown code.
    std::vector<uint32_t> gain = wide;
    gain.insert(gain.end(), {0x12000101, 0x12000401});
    // Every known code; the unknown one is still left out, which separates this list from having
    // no list at all.
    std::vector<uint32_t> offset = gain;
    offset.push_back(0x12000102);
    struct List {
        Fn fn;
        const std::vector<uint32_t> *models;  // null: every hardware model
    };
    // Holds every function of Fn once. The entries point at the vectors above, so those must stay
    // alive and unchanged while the sweep runs.
    const List lists[] = {
        {Fn::TriggerZero, &narrow},   {Fn::TriggerGain, &narrow},    {Fn::Range, &only_102},
        {Fn::Input, &only_102},       {Fn::Gain, &gain},             {Fn::OscillatorAdjust, nullptr},
        {Fn::ExternalAdjust, nullptr}, {Fn::OscillatorDefault, nullptr}, {Fn::ExternalDefault, nullptr},
        {Fn::Default, nullptr},       {Fn::Save, nullptr},           {Fn::Restore, nullptr},
        {Fn::RangeData, &only_102},   {Fn::InputData, &only_102},    {Fn::TriggerData, nullptr},
        {Fn::ExternalData, nullptr},  {Fn::OscillatorData, nullptr}, {Fn::OffsetData, &offset},
        {Fn::GainData, &gain},        {Fn::AdcTable, &only_102},     {Fn::AdcData, &gain},
    };
    for (uint32_t model : every) {
        reset_instruments();
        int h = open(model);
        for (const List &list : lists) {
            SCOPED_TRACE("function " + std::to_string(static_cast<int>(list.fn)) + " on model " +
                         std::to_string(model));
            // A null list counts as a match for every model, the unknown code included.
            bool listed = list.models == nullptr;
            if (list.models)
                for (uint32_t m : *list.models) listed = listed || m == model;
            // The instrument is shared by all functions of a model, so the count is compared
            // around each call instead of with zero.
            size_t before = vqlinkctl_operation_count(h);
            std::string outputs;
            // For a listed model the status is not checked: queries have no scripted reply here
            // and end in a time-out. What counts is whether an operation took place.
            int status = call(list.fn, h, outputs);
            bool talked = vqlinkctl_operation_count(h) != before;
            EXPECT_EQ(talked, listed);
            if (!listed) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(outputs, "S,S,S,S");
            }
        }
    }
}

TEST_F(SimTest, CalibrationFunctionsWithoutTwinsDoNothingSimulated) {
    int h = open();
    // Walks the enumerators by number. Each must answer 0 and leave its outputs alone.
    for (int f = static_cast<int>(Fn::TriggerZero); f <= static_cast<int>(Fn::AdcData); ++f) {
        SCOPED_TRACE(f);
        std::string outputs;
        EXPECT_EQ(call(static_cast<Fn>(f), h, outputs), 0);
        EXPECT_EQ(outputs, "S,S,S,S");
    }
    // 9 differs from the simulated date of 1, 1, 1, so the check shows that all three outputs were
    // written. The result and the frequency below start from other values for the same reason.
    uint16_t a = 9, b = 9, c = 9;
    EXPECT_EQ(vqscopeM_calibrate_date(h, &a, &b, &c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    int result = -1;
    EXPECT_EQ(vqscopeM_calibrate(h, &result), 0);
    EXPECT_EQ(result, 0);
    uint32_t frequency = 77;
    EXPECT_EQ(vqscopeM_calibrate_reference_frequency_query(h, &frequency), 0);
    EXPECT_EQ(frequency, 0u);
}

TEST_F(HardwareTest, CalibrationDataFailuresLeaveTheOutputs) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    // Makes every operation whose text contains "CAL:" fail with -80, which must come back
    // unchanged from a query and from a plain command.
    vqlinkctl_fail_matching(h, "CAL:", -80);
    std::string outputs;
    EXPECT_EQ(call(Fn::AdcData, h, outputs), -80);
    EXPECT_EQ(outputs, "S,S,S,S");
    EXPECT_EQ(call(Fn::Save, h, outputs), -80);
    // Removes the fault. The next query then goes out and, with no reply scripted, ends in the
    // time-out status instead of -80.
    vqlinkctl_fail_matching(h, nullptr, 0);
    EXPECT_EQ(call(Fn::OffsetData, h, outputs), VQLINK_ERR_TIMEOUT) << "no answer scripted";
    EXPECT_EQ(outputs, "S,S,S,S");
}

TEST_F(HardwareTest, CalibrationDate) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000204);
    // The reply is queued before the call, which sends the query and reads the answer in one go.
    reply(h, "2024,7,15");
    uint16_t year = 0, month = 0, day = 0;
    EXPECT_EQ(vqscopeM_calibrate_date(h, &year, &month, &day), 0);
    // Each %hu stores an unsigned short, matching the 16-bit outputs.
    EXPECT_EQ(trace(h), "1:CAL:DATE? | recv %hu,%hu,%hu");
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(day, 15);
}

// ---- self-calibration and the reply time-out ----

TEST_F(HardwareTest, SelfCalibrationRunsWithoutATimeOutAndRestoresIt) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12010202);
    // Read before the run, so the restored time-out can be compared with the instrument's own
    // setting and not with a fixed number.
    const int32_t saved = vqlinkctl_timeout(h);
    reply(h, "3");
    int result = -1;
    EXPECT_EQ(vqscopeM_calibrate(h, &result), 0);
    EXPECT_EQ(result, 3);
    // The order is the point: the time-out goes off before the query is sent and comes back on
    // after the reply has been read.
    EXPECT_EQ(trace(h), "tmo off | 1:*CAL? | recv %d | tmo on");
    // Both checks are needed: the time-out could be switched on again with a different length.
    EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
    EXPECT_EQ(vqlinkctl_timeout(h), saved);
}

TEST_F(HardwareTest, SelfCalibrationRestoresTheTimeOutOnEveryFailure) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; replies are scripted past the step where the call must stop; the faults and results are checked, not every command sent");
    struct Case {
        const char *what;
        // Operation 1 is switching the time-out off, which is why the send is number 2.
        size_t failing_operation;  // 2 is the send, 3 the receive; 0 = no reply at all
        // The status of the failed step must reach the caller, even though the restore that
        // follows it succeeds.
        int status;
        const char *exchange;
    };
    const Case cases[] = {
        {"send fails", 2, -90, "tmo off | 1:*CAL? | tmo on"},
        {"read fails", 3, -91, "tmo off | 1:*CAL? | recv %d | tmo on"},
        {"no reply", 0, VQLINK_ERR_TIMEOUT, "tmo off | 1:*CAL? | recv %d | tmo on"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_instruments();
        int h = open(0x12000102);
        const int32_t saved = vqlinkctl_timeout(h);
        // With 0 neither a reply nor a fault is set up, so the receive runs into the time-out. In
        // the other cases the reply is queued, so a failure can come from the injected fault
        // alone.
        if (c.failing_operation) {
            reply(h, "0");
            vqlinkctl_fail_nth(h, c.failing_operation, c.status);
        }
        int result = -1;
        EXPECT_EQ(vqscopeM_calibrate(h, &result), c.status);
        // The result keeps its starting value on failure, so a caller must look at the status
        // before using it.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(trace(h), c.exchange);
        EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
        EXPECT_EQ(vqlinkctl_timeout(h), saved);
    }
}

// A time-out that cannot be switched off is an I/O failure: returned before the run starts,
// with the result untouched and nothing to restore.
TEST_F(HardwareTest, SelfCalibrationStopsWhenTheTimeOutCannotBeSwitchedOff) {
    relax_exchange("replies are scripted past the step where the call must stop; the faults and results are checked, not every command sent");
    int h = open(0x12000102);
    // Operation 1 is the switch-off itself, so neither the query nor the restore may appear in the
    // trace.
    vqlinkctl_fail_nth(h, 1, -92);
    reply(h, "0");
    int result = -1;
    EXPECT_EQ(vqscopeM_calibrate(h, &result), -92);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(trace(h), "tmo off");
    EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
}

// ---- reference frequency ----

TEST_F(HardwareTest, ReferenceFrequencyIsAFourByteBlockRead) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    uint32_t frequency = 77;
    // The stand-in's memory does not reach that address, so the read fails: status passed up,
    // output untouched.
    EXPECT_EQ(vqscopeM_calibrate_reference_frequency_query(h, &frequency), VQLINK_ERR_ADDRESS);
    // The frequency is not asked for with a text command: four bytes are read from the
    // instrument's memory.
    EXPECT_EQ(trace(h), "blkin 0x9010007c 4");
    EXPECT_EQ(frequency, 77u);
    // The count starts at this call, so 1 means the next operation although a read has already
    // been made on this handle.
    vqlinkctl_fail_nth(h, 1, -93);
    EXPECT_EQ(vqscopeM_calibrate_reference_frequency_query(h, &frequency), -93);
    EXPECT_EQ(frequency, 77u);

    // With the register window mapped, the four bytes there are the frequency, host order.
    ASSERT_EQ(vqlinkctl_memory_region(h, 0x90100000u, 0x100), 0);
    const uint32_t stored = 10000000u;
    ASSERT_EQ(vqlinkctl_memory_write(h, 0x9010007Cu, &stored, 4), 0);
    // Accepts any status that is not negative as success; the value check below shows that the
    // read took place.
    EXPECT_GE(vqscopeM_calibrate_reference_frequency_query(h, &frequency), 0);
    EXPECT_EQ(frequency, stored);
}

}  // namespace
