// Simulated trigger: which record field each twin keeps, the per-source levels and noise
// rejection with their refusals on two- and four-input models, and the fiducial input check.
#include <climits>
#include <cstring>
#include <vector>

#include "sim/sim_models.hpp"

namespace {

// Byte image of a record, padding included, to show that a refusal wrote nothing.
template <class R>
std::vector<unsigned char> image(const R &record) {
    // A vector of bytes can be compared with == and printed by GoogleTest when it differs. The
    // copy is bytewise, so R must be trivially copyable.
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

class SimTrigger : public vqtest::SimTest {};

// Every stored setting, each given a distinct value: a twin wired to the wrong field shows up
// as another row's value.
struct IntTwin {
    const char *name;
    int (*set)(int);
    int (*get)(int *);
    // Address of the global field the pair should use. It lets the test check the storage itself,
    // which a set and get pair sharing one wrong field would otherwise hide.
    int *field;
};
// The fiducial source in the last row lives in its own record, not in the trigger state.
const IntTwin kIntTwins[] = {
    {"type", vqscopesim_single_trigger_type, vqscopesim_single_trigger_type_query, &vqscopesim_trigger_state.type},
    {"source", vqscopesim_single_trigger_source, vqscopesim_single_trigger_source_query,
     &vqscopesim_trigger_state.source},
    {"slope", vqscopesim_single_trigger_slope, vqscopesim_single_trigger_slope_query, &vqscopesim_trigger_state.slope},
    {"event count", vqscopesim_single_trigger_event_count, vqscopesim_single_trigger_event_count_query,
     &vqscopesim_trigger_state.event_count},
    {"B enable", vqscopesim_single_trigger_b_enable, vqscopesim_single_trigger_b_state_query,
     &vqscopesim_trigger_state.b_enable},
    {"B source", vqscopesim_single_trigger_b_source, vqscopesim_single_trigger_b_source_query,
     &vqscopesim_trigger_state.b_source},
    {"B slope", vqscopesim_single_trigger_b_slope, vqscopesim_single_trigger_b_slope_query,
     &vqscopesim_trigger_state.b_slope},
    {"B event count", vqscopesim_trigger_b_event_count, vqscopesim_trigger_b_event_count_query,
     &vqscopesim_trigger_state.b_event_count},
    {"video standard", vqscopesim_single_trigger_video_standard, vqscopesim_single_trigger_video_standard_query,
     &vqscopesim_trigger_state.video_standard},
    {"video field", vqscopesim_single_trigger_video_field, vqscopesim_single_trigger_video_field_query,
     &vqscopesim_trigger_state.video_field},
    {"video line", vqscopesim_single_trigger_video_line, vqscopesim_single_trigger_video_line_query,
     &vqscopesim_trigger_state.video_line},
    {"pattern mask", vqscopesim_single_trigger_pattern_mask, vqscopesim_single_trigger_pattern_mask_query,
     &vqscopesim_trigger_state.pattern_mask},
    {"pattern truth", vqscopesim_single_trigger_pattern_truth, vqscopesim_single_trigger_pattern_truth_query,
     &vqscopesim_trigger_state.pattern_truth},
    {"fiducial source", vqscopesim_fiducial_source, vqscopesim_fiducial_source_query, &vqscopesim_fiducial.source},
};

struct DoubleTwin {
    const char *name;
    int (*set)(double);
    int (*get)(double *);
    double *field;
};
// The external impedance is a separate global, while the other rows point into the trigger state.
const DoubleTwin kDoubleTwins[] = {
    {"holdoff", vqscopesim_single_trigger_holdoff, vqscopesim_single_trigger_holdoff_query,
     &vqscopesim_trigger_state.holdoff},
    {"B holdoff", vqscopesim_trigger_b_holdoff, vqscopesim_trigger_b_holdoff_query, &vqscopesim_trigger_state.b_holdoff},
    {"glitch limit", vqscopesim_trigger_glitch_limit, vqscopesim_trigger_glitch_limit_query,
     &vqscopesim_trigger_state.glitch_limit},
    {"ext impedance", vqscopesim_single_trigger_impedance, vqscopesim_single_trigger_impedance_query,
     &vqscopesim_ext_input_impedance},
    {"pulse upper", vqscopesim_single_trigger_pulse_width_upper_limit,
     vqscopesim_single_trigger_pulse_width_upper_limit_query, &vqscopesim_trigger_state.pulse_upper_limit},
    {"pulse lower", vqscopesim_single_trigger_pulse_width_lower_limit,
     vqscopesim_single_trigger_pulse_width_lower_limit_query, &vqscopesim_trigger_state.pulse_lower_limit},
};

TEST_F(SimTrigger, EachTwinKeepsItsOwnField) {
    open("SIM VQ7312 VXI");
    int value = 1000;
    // The fourteen rows get 1001 to 1014. ASSERT stops at the first refused setter, because the
    // checks below assume that every value was stored.
    for (const IntTwin &t : kIntTwins) ASSERT_EQ(t.set(++value), 0) << t.name;
    double real = 0.5;
    // Tripling from 0.5 gives 1.5, 4.5, 13.5, 40.5, 121.5 and 364.5. All are exact in binary, so
    // the equality checks below need no tolerance.
    for (const DoubleTwin &t : kDoubleTwins) ASSERT_EQ(t.set(real *= 3.0), 0) << t.name;

    // The second pass restarts from the same seed and steps in the same order, so it recomputes
    // each row's value without storing it. Both passes must advance the value once per row.
    value = 1000;
    for (const IntTwin &t : kIntTwins) {
        SCOPED_TRACE(t.name);
        ++value;
        EXPECT_EQ(*t.field, value);
        int out = 0;
        EXPECT_EQ(t.get(&out), 0);
        EXPECT_EQ(out, value);
    }
    real = 0.5;
    for (const DoubleTwin &t : kDoubleTwins) {
        SCOPED_TRACE(t.name);
        real *= 3.0;
        EXPECT_EQ(*t.field, real);
        double out = 0;
        EXPECT_EQ(t.get(&out), 0);
        EXPECT_EQ(out, real);
    }
    double location = 0;
    EXPECT_EQ(vqscopesim_trigger_analog_location_query(&location), 0);
    // The location stays at 0.5 after all the setters have run. None of them stored 0.5, as the
    // first real value written was 1.5.
    EXPECT_EQ(location, 0.5);
}

// ---- per-source levels ----

struct LevelCase {
    // Trigger source code, not a zero-based channel: the fiducial test further down uses channel
    // indexes instead.
    int source;
    int refused_on_two;   // setter status on a two-input model
    int refused_on_four;  // and on a four-input one
};
// Sources 10-13 are INP1-INP4, 14 EXT; everything else has no level.
const LevelCase kLevelCases[] = {
    {10, 0, 0}, {11, 0, 0}, {12, 1, 0}, {13, 1, 0}, {14, 0, 0},     {9, 1, 1},      {15, 1, 1},
    {0, 1, 1},  {18, 1, 1}, {19, 1, 1}, {-1, 1, 1}, {1000, 1, 1}, {INT_MIN, 1, 1}, {INT_MAX, 1, 1},
};

// Valid only for sources 10 to 14; any other code would index outside the array. Source 12 maps to
// input_level[2]. The test calls it only after the case table says the setter accepts the source.
double *level_field(int source) {
    if (source == 14) return &vqscopesim_trigger_state.ext_level;
    return &vqscopesim_trigger_state.input_level[source - 10];
}
// Same mapping and same precondition as level_field. The pointer is writable because the noise
// rejection test uses it to put the field back to 0.
int *rejection_field(int source) {
    if (source == 14) return &vqscopesim_trigger_state.ext_noise_rejection;
    return &vqscopesim_trigger_state.input_noise_rejection[source - 10];
}

class SimTriggerModels : public vqtest::SimModelTest {
protected:
    // Any input count other than 2 falls into the four-input column, so a model with another count
    // would need a column of its own.
    int expected(const LevelCase &c) const { return inputs() == 2 ? c.refused_on_two : c.refused_on_four; }
};
INSTANTIATE_TEST_SUITE_P(Models, SimTriggerModels, ::testing::ValuesIn(vqtest::kSimModels), vqtest::sim_model_name);

TEST_P(SimTriggerModels, LevelSetterStoresOnlyForSourcesTheModelHas) {
    for (const LevelCase &c : kLevelCases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source);
        // Taken anew for each source, because the sources accepted earlier in the loop have
        // already changed the record.
        auto before = image(vqscopesim_trigger_state);
        // Each source stores its own level, 1.25 for source 10 up to 1.75 for source 14. Multiples
        // of 0.125 are exact in a double, so equality is enough.
        EXPECT_EQ(vqscopeM_single_trigger_level(handle(), c.source, 0.125 * c.source), expected(c));
        if (expected(c) == 0) {
            EXPECT_EQ(*level_field(c.source), 0.125 * c.source);
        } else {
            EXPECT_EQ(image(vqscopesim_trigger_state), before) << "nothing stored";
        }
    }
}

// A four-input model's levels left in the record read 0.0 on a model without those inputs.
TEST_P(SimTriggerModels, LevelQueryHidesMissingUpperInputsAndRefusesOtherSources) {
    auto &t = vqscopesim_trigger_state;
    // Written straight into the record, since the setter refuses sources 12 and 13 on a two-input
    // model and could not leave these levels there.
    t.input_level[0] = 0.1;
    t.input_level[1] = 0.2;
    t.input_level[2] = 0.3;
    t.input_level[3] = 0.4;
    t.ext_level = 0.5;
    const bool four = inputs() == 4;
    struct Row {
        int source;
        int status;
        double level;
    };
    // The query is milder than the setter: sources 12 and 13 on a two-input model return 0 with a
    // level of 0.0, where the setter returns 1. Only codes outside 10 to 14 are refused.
    for (Row r : {Row{10, 0, 0.1}, Row{11, 0, 0.2}, Row{12, 0, four ? 0.3 : 0.0}, Row{13, 0, four ? 0.4 : 0.0},
                  Row{14, 0, 0.5}, Row{9, 1, 0.0}, Row{16, 1, 0.0}, Row{-5, 1, 0.0}, Row{INT_MAX, 1, 0.0},
                  // Codes near INT_MIN once overflowed on the way to an input number (UBSan).
                  Row{INT_MIN, 1, 0.0}, Row{INT_MIN + 9, 1, 0.0}}) {
        SCOPED_TRACE(r.source);
        // No row expects 9.0, so the output must have been written, also when the status is 1.
        double level = 9.0;
        EXPECT_EQ(vqscopeM_single_trigger_level_query(handle(), r.source, &level), r.status);
        EXPECT_EQ(level, r.level) << "even a refused query writes 0.0";
    }
}

// ---- noise rejection: the level setter's refusals, for the setter and the query ----

TEST_P(SimTriggerModels, NoiseRejectionRefusesLikeTheLevelSetter) {
    for (const LevelCase &c : kLevelCases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source);
        auto before = image(vqscopesim_trigger_state);
        EXPECT_EQ(vqscopeM_trigger_noise_rejection_state(handle(), c.source, 7), expected(c));
        // Differs from the 7 being stored and from 0, so both a missing write on success and an
        // unwanted write on refusal are seen.
        int state = -3;
        EXPECT_EQ(vqscopeM_trigger_noise_rejection_state_query(handle(), c.source, &state), expected(c));
        if (expected(c) == 0) {
            EXPECT_EQ(*rejection_field(c.source), 7);
            EXPECT_EQ(state, 7);
            *rejection_field(c.source) = 0;
        } else {
            // The comparison follows both calls, so it shows that neither the refused setter nor
            // the refused query changed the record.
            EXPECT_EQ(image(vqscopesim_trigger_state), before) << "nothing stored";
            // Here the noise rejection query differs from the level query, which writes 0.0 even
            // when it refuses.
            EXPECT_EQ(state, -3) << "output untouched";
        }
    }
}

// ---- fiducial: input check on the channel index ----

TEST_P(SimTriggerModels, FiducialStateChecksTheInput) {
    // Channels count from zero. A two-input model accepts 0 and 1, a four-input one 0 to 3, so 2
    // and 4 are the first refused indexes. 11 and 12 are valid source codes for the level
    // functions but must be refused as channels.
    for (int channel : {-1, 0, 1, 2, 3, 4, 7, 11, 12, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(testing::Message() << "channel " << channel);
        const bool has = has_input(channel);
        auto before = image(vqscopesim_fiducial);
        EXPECT_EQ(vqscopeM_fiducial_state(handle(), channel, 1), has ? 0 : 1);
        int state = -3;
        EXPECT_EQ(vqscopeM_fiducial_state_query(handle(), channel, &state), has ? 0 : 1);
        if (has) {
            EXPECT_EQ(vqscopesim_fiducial.state[channel], 1);
            EXPECT_EQ(state, 1);
            // Puts the slot back to 0, so an accepted channel does not stay enabled in the global
            // record for the rest of the loop.
            vqscopesim_fiducial.state[channel] = 0;
        } else {
            // Covers the setter and the query together, and the whole record, so a write to the
            // fiducial source or to another channel's state would show as well.
            EXPECT_EQ(image(vqscopesim_fiducial), before);
            EXPECT_EQ(state, -3);
        }
    }
}

}  // namespace
