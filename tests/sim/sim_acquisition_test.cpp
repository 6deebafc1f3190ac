// Simulated acquisition and arm settings, driven through the public functions.
#include "support/standin.hpp"

namespace {

// Writes acquisition and arm settings on simulated instruments through the public functions and
// reads them back through the matching queries. Settings that take a handle and one int share a
// table of setter, getter and reset value, which one test walks for two resources. The acquisition
// type has its own test because setting it also moves the averaging flag. The aggregate calls are
// checked last, against their own queries and, for an input's arm level, against the simulator's
// trigger state.
class SimAcquisition : public vqtest::SimTest {};

// One row drives a setter and getter pair. The reset value is what the getter must report straight
// after open(), before a setter has run.
struct Setting {
    const char *what;
    int (*set)(int handle, int value);
    int (*get)(int handle, int *value);
    int reset_value;
};

const Setting kSettings[] = {
    {"average", vqscopeM_single_acquisition_average, vqscopeM_single_acquisition_average_query, 0},
    {"count", vqscopeM_single_acquisition_count, vqscopeM_single_acquisition_count_query, 1},
    {"continuous", vqscopeM_single_acquisition_continuous, vqscopeM_single_acquisition_continuous_query, 0},
    {"sweep mode", vqscopeM_single_trigger_mode, vqscopeM_single_trigger_mode_query, 0},
    {"average view", vqscopeM_average_view, vqscopeM_average_view_query, 0},
    {"envelope view", vqscopeM_envelope_view, vqscopeM_envelope_view_query, 0},
    {"arm source", vqscopeM_single_arm_source, vqscopeM_single_arm_source_query, 18},
    {"arm polarity", vqscopeM_single_arm_polarity, vqscopeM_single_arm_polarity_query, 1},
};

TEST_F(SimAcquisition, EachSettingStartsAtItsResetValueAndKeepsWhatItIsGiven) {
    // The second pass opens its resource after the first has stored 11 to 18, so it finds the
    // reset values only if opening puts them back.
    for (const char *resource : {"SIM VQ7312 VXI", "SIM VQ5821 PXI"}) {
        int h = open(resource);
        for (const Setting &s : kSettings) {
            SCOPED_TRACE(testing::Message() << resource << " " << s.what);
            int value = -1;
            EXPECT_EQ(s.get(h, &value), 0);
            EXPECT_EQ(value, s.reset_value);
        }
        // Distinct values per setting, so a twin that writes another one's field shows.
        int next = 11;
        // The setters all run before the first read, because a read directly after each write
        // would miss a later setter overwriting an earlier field. Averaging gets 11, the count 12,
        // and so on to 18 for the arm polarity.
        for (const Setting &s : kSettings) EXPECT_EQ(s.set(h, next++), 0) << s.what;
        next = 11;
        for (const Setting &s : kSettings) {
            int value = -1;
            EXPECT_EQ(s.get(h, &value), 0);
            EXPECT_EQ(value, next++) << s.what;  // the simulator stores values unreduced
        }
    }
}

TEST_F(SimAcquisition, TypeSwitchesAveragingWithIt) {
    int h = open();
    int type = -1, average = -1;
    EXPECT_EQ(vqscopeM_single_acquisition_type_query(h, &type), 0);
    EXPECT_EQ(type, 0);
    // Each nonzero type here must report averaging as 1, not only one particular code.
    for (int t : {4, 16, 9, 1}) {
        EXPECT_EQ(vqscopeM_single_acquisition_type(h, t), 0);
        EXPECT_EQ(vqscopeM_single_acquisition_type_query(h, &type), 0);
        EXPECT_EQ(type, t);
        EXPECT_EQ(vqscopeM_single_acquisition_average_query(h, &average), 0);
        EXPECT_EQ(average, 1) << t;
    }
    // Averaging is still 1 from the loop, so the 0 read below has to come from this call.
    EXPECT_EQ(vqscopeM_single_acquisition_type(h, 0), 0);
    EXPECT_EQ(vqscopeM_single_acquisition_type_query(h, &type), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(vqscopeM_single_acquisition_average_query(h, &average), 0);
    EXPECT_EQ(average, 0);
}

// The only simulated test that waits: the aggregate sleeps 2 x 100 ms here too.
TEST_F(SimAcquisition, AggregatesSetAndReadTheWholeAcquisition) {
    int h = open();
    EXPECT_EQ(vqscopeM_acquisition(h, 3, 16, 1, 1), 0);
    int type = -1, count = -1, continuous = -1, mode = -1, average = -1;
    EXPECT_EQ(vqscopeM_acquisition_query(h, &type, &count, &continuous, &mode), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(continuous, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(vqscopeM_single_acquisition_average_query(h, &average), 0);
    // No argument of the aggregate names averaging; it follows from the nonzero type 3.
    EXPECT_EQ(average, 1);
}

TEST_F(SimAcquisition, ArmAggregatesUseTheSourcesOwnLevel) {
    int h = open("SIM VQ7312 VXI");
    int source = -1, polarity = -1;
    double level = -1;
    EXPECT_EQ(vqscopeM_arm(h, 14, 0, 0.7), 0);
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), 0);
    EXPECT_EQ(source, 14);
    EXPECT_EQ(polarity, 0);
    EXPECT_DOUBLE_EQ(level, 0.7);
    // An input source sets that input's level; the query reports 0 for every source but 14.
    EXPECT_EQ(vqscopeM_arm(h, 11, 1, 0.3), 0);
    // Source code 11 lands at index 1 of the input levels.
    EXPECT_DOUBLE_EQ(vqscopesim_trigger_state.input_level[1], 0.3);
    EXPECT_EQ(vqscopeM_arm_query(h, &source, &polarity, &level), 0);
    EXPECT_EQ(source, 11);
    EXPECT_EQ(polarity, 1);
    // The variable still holds 0.7 from the first query, so 0.0 shows that the query writes the
    // level and does not skip it.
    EXPECT_EQ(level, 0.0);
}

}  // namespace
