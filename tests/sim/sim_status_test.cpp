// Simulator twins of the status registers, trigger and external outputs, reference oscillator
// and the fixed calibration and housekeeping answers: what they store, what they refuse, and
// what a reset keeps.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_models.hpp"

namespace {

// The twins and records used in these tests are globals, so the tests read them directly as well
// as through the query twins. Each test calls open() before its first twin call.
class SimStatus : public vqtest::SimTest {};

// Holds both banks by value, so a later comparison works on the state at the moment of the copy
// and not on the live globals.
struct Lines {
    vqscopesim_trigger_output_record ttl[8];
    vqscopesim_trigger_output_record ecl[2];
};
// The copy sizes come from the local arrays, so the dimensions 8 and 2 must match the simulator's
// banks. A longer bank there would be copied only in part, and a shorter one would be read past
// its end.
Lines snapshot() {
    Lines l;
    std::memcpy(l.ttl, vqscopesim_ttl_trigger, sizeof l.ttl);
    std::memcpy(l.ecl, vqscopesim_ecl_trigger, sizeof l.ecl);
    return l;
}
// Compares the banks as bytes, so a change in any field of any of the ten lines shows without
// naming the fields here.
bool same(const Lines &a, const Lines &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SimStatus, TriggerOutputsZeroToSevenAreTtlEightAndNineEcl) {
    open();
    for (int line = 0; line < 10; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(vqscopesim_single_output_trigger_enable(line, 100 + line), 0);
        EXPECT_EQ(vqscopesim_single_output_trigger_source(line, 200 + line), 0);
        EXPECT_EQ(vqscopesim_single_output_trigger_polarity(line, 300 + line), 0);
        EXPECT_EQ(vqscopesim_output_trigger_mode(line, 400 + line), 0);
    }
    for (int line = 0; line < 10; ++line) {
        SCOPED_TRACE(line);
        const auto &r = line < 8 ? vqscopesim_ttl_trigger[line] : vqscopesim_ecl_trigger[line - 8];
        EXPECT_EQ(r.enable, 100 + line);
        EXPECT_EQ(r.source, 200 + line);
        EXPECT_EQ(r.polarity, 300 + line);
        EXPECT_EQ(r.mode, 400 + line);
        // None of the setters stored -1, so a query that returns 0 without writing its output
        // fails the comparisons below.
        int state = -1, source = -1, polarity = -1, mode = -1;
        EXPECT_EQ(vqscopesim_single_output_trigger_state_query(line, &state), 0);
        EXPECT_EQ(vqscopesim_single_output_trigger_source_query(line, &source), 0);
        EXPECT_EQ(vqscopesim_single_output_trigger_polarity_query(line, &polarity), 0);
        EXPECT_EQ(vqscopesim_output_trigger_mode_query(line, &mode), 0);
        EXPECT_EQ(state, 100 + line);
        EXPECT_EQ(source, 200 + line);
        EXPECT_EQ(polarity, 300 + line);
        EXPECT_EQ(mode, 400 + line);
    }
}

// A bad index stores nothing; each query writes its own refusal value and returns 1.
TEST_F(SimStatus, TriggerOutputTwinsRefuseOtherIndexes) {
    open();
    // Gives every line a known enable that differs from the 9 used in the refused calls, so a 9
    // stored by mistake would alter the snapshot taken next.
    for (int line = 0; line < 10; ++line) vqscopesim_single_output_trigger_enable(line, 5);
    const Lines before = snapshot();
    // The four query twins share one signature, which lets a single loop check them; only the
    // value written on refusal differs, 0 for state and mode, 1 for source and polarity.
    struct Query {
        const char *name;
        int (*twin)(int, int *);
        int written;
    };
    const Query queries[] = {
        {"state", vqscopesim_single_output_trigger_state_query, 0},
        {"source", vqscopesim_single_output_trigger_source_query, 1},
        {"polarity", vqscopesim_single_output_trigger_polarity_query, 1},
        {"mode", vqscopesim_output_trigger_mode_query, 0},
    };
    // 10 is the first index past the ECL pair, -1 the nearest below the range, and 1 << 20 lies
    // far outside it.
    for (int line : {10, 11, -1, 1 << 20}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(vqscopesim_single_output_trigger_enable(line, 9), 1);
        EXPECT_EQ(vqscopesim_single_output_trigger_source(line, 9), 1);
        EXPECT_EQ(vqscopesim_single_output_trigger_polarity(line, 9), 1);
        EXPECT_EQ(vqscopesim_output_trigger_mode(line, 9), 1);
        for (const Query &q : queries) {
            SCOPED_TRACE(q.name);
            // Differs from both refusal values, 0 and 1, so the check below proves that the
            // refused query did write.
            int v = -7;
            EXPECT_EQ(q.twin(line, &v), 1);
            EXPECT_EQ(v, q.written);
        }
    }
    // One comparison covers the sixteen refused writes, four setters at four indexes. It stands
    // outside the loop, so a failure here does not name the index.
    EXPECT_TRUE(same(before, snapshot()));
}

TEST_F(SimStatus, DigitizerOneHasItsOwnEnableEveryOtherNumberSharesTheSecond) {
    open();
    // A reference to the live record, so each check below sees the effect of the setter call just
    // before it.
    auto &r = vqscopesim_var_status_state;
    EXPECT_EQ(vqscopesim_single_digitizer_register_enable(1, 4), 0);
    EXPECT_EQ(vqscopesim_single_digitizer_register_enable(3, 5), 0);
    EXPECT_EQ(r.digitizer1_enable, 4);
    EXPECT_EQ(r.digitizer2_enable, 5);
    int v = -1;
    // The 5 was written through number 3 and is read back through number 2, which works only
    // because both use the second field.
    EXPECT_EQ(vqscopesim_single_digitizer_register_enable_query(2, &v), 0);
    EXPECT_EQ(v, 5);
    // The values stored are 10, 9 and 17, all different from the 5 already there, so each pass
    // proves a fresh write. The first digitizer's 4 must survive all of them.
    for (int n : {0, -1, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(vqscopesim_single_digitizer_register_enable(n, 10 + n), 0);
        EXPECT_EQ(r.digitizer2_enable, 10 + n);
        EXPECT_EQ(r.digitizer1_enable, 4);
    }
    // v still holds 5 from the query above, so a 4 here must have come from this call.
    EXPECT_EQ(vqscopesim_single_digitizer_register_enable_query(1, &v), 0);
    EXPECT_EQ(v, 4);
}

// One digitizer per two inputs. The twins refuse a digitizer the model lacks and write 0; the
// public functions then return 0 without touching the output, and read the ones it has.
class SimStatusModels : public vqtest::SimModelTest {};
// Runs each test of the fixture once per row. The row's name becomes the last part of the test
// name, as in .../TwoInputsLan, so names in the table must be unique and use only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Models, SimStatusModels, ::testing::ValuesIn(vqtest::kSimModels), vqtest::sim_model_name);

// The twins take no handle, so they answer for the model that SetUp opened, while the public
// functions are given that model's handle.
TEST_P(SimStatusModels, DigitizerEventAndConditionExistUpToHalfTheInputs) {
    using Query = int (*)(int, int *);
    using PublicQuery = int (*)(int, int, int *);
    const struct {
        const char *name;
        Query twin;
        PublicQuery query;
    } queries[] = {
        {"event", vqscopesim_single_digitizer_register_query, vqscopeM_single_digitizer_register_query},
        {"condition", vqscopesim_single_digitizer_register_condition_query,
         vqscopeM_single_digitizer_register_condition_query},
    };
    for (const auto &q : queries) {
        // The range reaches one past the four-input limit. With two inputs, digitizers 0 and 1 are
        // accepted and 2 and 3 refused; with four inputs, 0 to 2 are accepted and 3 refused.
        for (int digitizer = 0; digitizer <= 3; ++digitizer) {
            SCOPED_TRACE(testing::Message() << q.name << " of digitizer " << digitizer);
            // There is no lower check here: number 0 counts as present on every model in the
            // table.
            const bool has = digitizer <= inputs() / 2;
            int value = -1;
            EXPECT_EQ(q.twin(digitizer, &value), has ? 0 : 1);
            EXPECT_EQ(value, 0);
            // Set back to -1 because the twin has just written 0; otherwise an output left
            // untouched could not be told from one that was written.
            value = -1;
            EXPECT_EQ(q.query(handle(), digitizer, &value), 0);
            EXPECT_EQ(value, has ? 0 : -1);
        }
    }
}

TEST_F(SimStatus, EnableTwinsKeepTheirOwnFields) {
    open();
    auto &r = vqscopesim_var_status_state;
    struct Enable {
        int (*set)(int);
        int (*get)(int *);
        // Points into the global record, so it reads the current value whenever it is followed,
        // not the value at the time the table was built.
        const int *field;
    };
    const Enable enables[] = {
        {vqscopesim_status_register_enable, vqscopesim_status_register_enable_query, &r.status_enable},
        {vqscopesim_standard_register_enable, vqscopesim_standard_register_enable_query, &r.standard_enable},
        {vqscopesim_single_frequency_register_enable, vqscopesim_single_frequency_register_enable_query,
         &r.frequency_enable},
        {vqscopesim_single_test_register_enable, vqscopesim_single_test_register_enable_query, &r.test_enable},
        {vqscopesim_single_operation_register_enable, vqscopesim_single_operation_register_enable_query,
         &r.operation_enable},
        {vqscopesim_single_questionable_register_enable, vqscopesim_single_questionable_register_enable_query,
         &r.questionable_enable},
        {vqscopesim_single_voltage_register_enable, vqscopesim_single_voltage_register_enable_query,
         &r.voltage_enable},
        {vqscopesim_single_calibration_register_enable, vqscopesim_single_calibration_register_enable_query,
         &r.calibration_enable},
    };
    int value = 1;
    // All eight setters run before any check, storing 1 to 8 in table order. A setter that wrote
    // into another row's field would leave a wrong number in one of the two.
    for (const Enable &e : enables) EXPECT_EQ(e.set(value++), 0);
    value = 1;
    for (const Enable &e : enables) {
        // The traced number is the row's position counted from one, so a failure with 5 means the
        // operation register. Reordering the table changes that mapping but not the result.
        SCOPED_TRACE(value);
        int v = -1;
        EXPECT_EQ(*e.field, value);
        EXPECT_EQ(e.get(&v), 0);
        EXPECT_EQ(v, value);
        ++value;
    }
}

TEST_F(SimStatus, EventsConditionsAndHousekeepingGiveFixedAnswers) {
    open();
    vqscopesim_var_status_state.operation_enable = 0xffff;  // enables do not raise events
    // std::function lets the sensed line query, which needs an extra argument, join the table
    // through a lambda beside the plain function pointers.
    struct IntAnswer {
        const char *name;
        std::function<int(int *)> twin;
        int value;
    };
    const IntAnswer answers[] = {
        {"status byte", vqscopesim_single_status_register_query, 0},
        {"standard event", vqscopesim_single_standard_register_query, 0},
        {"frequency", vqscopesim_single_frequency_register_query, 0},
        {"test", vqscopesim_single_test_register_query, 0},
        {"operation", vqscopesim_single_operation_register_query, 0},
        {"questionable", vqscopesim_single_questionable_register_query, 0},
        {"voltage", vqscopesim_single_voltage_register_query, 0},
        {"calibration", vqscopesim_single_calibration_register_query, 0},
        {"frequency condition", vqscopesim_single_frequency_register_condition_query, 0},
        {"test condition", vqscopesim_single_test_register_condition_query, 0},
        {"operation condition", vqscopesim_single_operation_register_condition_query, 0},
        {"questionable condition", vqscopesim_single_questionable_register_condition_query, 0},
        {"voltage condition", vqscopesim_single_voltage_register_condition_query, 0},
        {"calibration condition", vqscopesim_single_calibration_register_condition_query, 0},
        {"sensed line", [](int *v) { return vqscopesim_input_trigger_query(42, v); }, 0},
        {"calibrate", vqscopesim_calibrate, 0},
        {"self test", vqscopesim_self_test, 0},
        {"error count", vqscopesim_error_count, 0},
        {"error next", vqscopesim_error_next, 0},
        {"operation complete", vqscopesim_operation_complete, 0},
        {"memory", vqscopesim_memory, 0},
    };
    for (const IntAnswer &a : answers) {
        SCOPED_TRACE(a.name);
        // No expected answer is -9, so a twin that returns 0 but leaves its output alone is
        // caught.
        int v = -9;
        EXPECT_EQ(a.twin(&v), 0);
        EXPECT_EQ(v, a.value);
    }
    double temperature = 0, frequency = 0;
    EXPECT_EQ(vqscopesim_temperature(&temperature), 0);
    // Exact comparison of doubles is fine here, since -273 and 10e6 are whole numbers that a
    // double holds without rounding.
    EXPECT_EQ(temperature, -273.0);
    EXPECT_EQ(vqscopesim_reference_oscillator_frequency(&frequency), 0);
    EXPECT_EQ(frequency, 10e6);
    uint16_t a = 0, b = 0, c = 0;
    EXPECT_EQ(vqscopesim_calibrate_date(&a, &b, &c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
}

TEST_F(SimStatus, ExternalOutputOscillatorLedAndRestoreAreStored) {
    open();
    auto &x = vqscopesim_ext_output;
    EXPECT_EQ(vqscopesim_single_output_external_enable(1), 0);
    EXPECT_EQ(vqscopesim_single_output_external_source(3), 0);
    EXPECT_EQ(vqscopesim_single_output_external_polarity(0), 0);
    EXPECT_EQ(vqscopesim_single_output_external_pulse_mode(0), 0);
    // The same literal is compared below with exact equality. That holds as long as the value
    // stays a double on its way through the simulator; a pass through float would round 2e-3 and
    // 5e-6 and break it.
    EXPECT_EQ(vqscopesim_single_output_external_pulse_period(2e-3), 0);
    EXPECT_EQ(vqscopesim_output_event_time(5e-6), 0);
    EXPECT_EQ(x.enable, 1);
    EXPECT_EQ(x.source, 3);
    EXPECT_EQ(x.polarity, 0);
    EXPECT_EQ(x.pulse_mode, 0);
    EXPECT_EQ(x.pulse_period, 2e-3);
    EXPECT_EQ(x.event_time, 5e-6);
    int i = -1;
    double d = -1;
    EXPECT_EQ(vqscopesim_single_output_external_state_query(&i), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(vqscopesim_single_output_external_source_query(&i), 0);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(vqscopesim_single_output_external_polarity_query(&i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(vqscopesim_single_output_external_pulse_mode_query(&i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(vqscopesim_single_output_external_pulse_period_query(&d), 0);
    EXPECT_EQ(d, 2e-3);
    EXPECT_EQ(vqscopesim_output_event_time_query(&d), 0);
    EXPECT_EQ(d, 5e-6);

    EXPECT_EQ(vqscopesim_single_output_reference_oscillator_enable(1), 0);
    EXPECT_EQ(vqscopesim_single_reference_oscillator_source(2), 0);
    // The oscillator settings are two separate globals outside the external output record, so they
    // are checked by name and not through x.
    EXPECT_EQ(rosc_state, 1);
    EXPECT_EQ(rosc_source, 2);
    EXPECT_EQ(vqscopesim_single_output_reference_oscillator_query(&i), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(vqscopesim_single_reference_oscillator_source_query(&i), 0);
    EXPECT_EQ(i, 2);

    EXPECT_EQ(vqscopesim_identification_led(1), 0);
    // The LED twin keeps its state in this global, whose name does not mention the LED.
    EXPECT_EQ(vqscope_host_output_state, 1);
    EXPECT_EQ(vqscopesim_identification_led_query(&i), 0);
    EXPECT_EQ(i, 1);
    uint16_t restore = 0;
    // 40000 is above 32767, so the round trip covers the part of the uint16_t range that a signed
    // 16-bit type cannot hold.
    EXPECT_EQ(vqscopesim_system_restore(40000), 0);
    EXPECT_EQ(vqscopesim_system_restore_query(&restore), 0);
    EXPECT_EQ(restore, 40000);
}

// A reset clears the enables and the external output but keeps trigger outputs, event time,
// reference oscillator, identification LED and restore selector.
TEST_F(SimStatus, ResetClearsEnablesAndExternalOutputAndKeepsTheRest) {
    open();
    // The values set before the reset differ from what is expected after it: source 2 against 8,
    // polarity and pulse mode 0 against 1, period 1.0 against 0.01. A reset that skipped one of
    // these fields would fail.
    EXPECT_EQ(vqscopesim_status_register_enable(3), 0);
    EXPECT_EQ(vqscopesim_single_digitizer_register_enable(2, 3), 0);
    EXPECT_EQ(vqscopesim_single_output_external_enable(1), 0);
    EXPECT_EQ(vqscopesim_single_output_external_source(2), 0);
    EXPECT_EQ(vqscopesim_single_output_external_polarity(0), 0);
    EXPECT_EQ(vqscopesim_single_output_external_pulse_mode(0), 0);
    EXPECT_EQ(vqscopesim_single_output_external_pulse_period(1.0), 0);
    EXPECT_EQ(vqscopesim_output_event_time(7e-6), 0);
    EXPECT_EQ(vqscopesim_single_output_trigger_source(4, 6), 0);
    EXPECT_EQ(vqscopesim_single_output_reference_oscillator_enable(1), 0);
    EXPECT_EQ(vqscopesim_single_reference_oscillator_source(1), 0);
    EXPECT_EQ(vqscopesim_identification_led(1), 0);
    EXPECT_EQ(vqscopesim_system_restore(9), 0);
    const Lines lines = snapshot();

    EXPECT_EQ(vqscopesim_reset(), 0);
    const vqscopesim_status_record zero{};
    // Compares the whole status record, not just the two enables set above, so a field added to it
    // must also be zero after a reset.
    EXPECT_EQ(std::memcmp(&zero, &vqscopesim_var_status_state, sizeof zero), 0);
    const auto &x = vqscopesim_ext_output;
    EXPECT_EQ(x.enable, 0);
    // The external output returns to defaults that are not all zero, so it is checked field by
    // field and not against an empty record.
    EXPECT_EQ(x.source, 8);
    EXPECT_EQ(x.polarity, 1);
    EXPECT_EQ(x.pulse_mode, 1);
    EXPECT_EQ(x.pulse_period, 0.01);
    // The event time sits in the same record as the fields just reset but must survive, so a reset
    // cannot simply overwrite the whole record with defaults.
    EXPECT_EQ(x.event_time, 7e-6);
    EXPECT_TRUE(same(lines, snapshot()));
    EXPECT_EQ(rosc_state, 1);
    EXPECT_EQ(rosc_source, 1);
    EXPECT_EQ(vqscope_host_output_state, 1);
    uint16_t restore = 0;
    EXPECT_EQ(vqscopesim_system_restore_query(&restore), 0);
    EXPECT_EQ(restore, 9);
}

}  // namespace
