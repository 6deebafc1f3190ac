// Simulated input front end: each setting stored and read back, input checks and their
// refusal codes, range and offset for every channel record, position and range stepping.
#include <cmath>
#include <vector>

#include "sim/sim_models.hpp"

namespace {

// Byte copies of every record these twins may touch, to prove a refusal changed nothing.
struct Snapshot {
    // Both arrays are copied whole, padding bytes included, so a stray write to another channel's
    // record shows up as well as one to the channel under test.
    std::vector<unsigned char> channels, inputs;
    Snapshot()
        : channels(reinterpret_cast<unsigned char *>(vqscopesim_channel_preamble),
                   reinterpret_cast<unsigned char *>(vqscopesim_channel_preamble) + sizeof vqscopesim_channel_preamble),
          inputs(reinterpret_cast<unsigned char *>(vqscopesim_input_channel),
                 reinterpret_cast<unsigned char *>(vqscopesim_input_channel) + sizeof vqscopesim_input_channel) {}
    // Compares the two vectors byte by byte. The tests write Snapshot() == before: the temporary
    // takes a fresh copy at the moment of the check, so before has to be constructed ahead of the
    // calls being judged.
    bool operator==(const Snapshot &) const = default;
};

// ---- one row per setting: setter, query, the field it lands in -------------------------

struct Setting {
    const char *name;
    // The twins take no handle and are called directly; the two public functions below take the
    // handle first. Values travel as double throughout, so integer and floating-point settings fit
    // the same table.
    int (*set)(int channel, double value);
    int (*get)(int channel, double *value);
    int (*set_public)(int handle, int channel, double value);
    int (*get_public)(int handle, int channel, double *value);
    // Reads the record itself, which checks a setter independently of its query: a pair that
    // agreed on the wrong field would still fail here.
    double (*field)(int channel);
    // It is 1 for range, offset and protection and -1 for the other rows. The queries have no such
    // column because the tests expect 1 from each of them.
    int refusal;        // of the setter, for a channel the model lacks
    bool every_record;  // the setter stores any channel index 0-11, inputs or not
};

// Adapts a setter taking int to the double signature of Setting. The function is a template
// argument, so each instantiation is an ordinary function whose address fits the table. The cast
// drops fractions, which costs nothing for the whole numbers used here (3 to 6, and 5.0).
template <int (*F)(int, int)>
int set_int(int channel, double value) { return F(channel, static_cast<int>(value)); }
template <int (*F)(int, int *)>
int get_int(int channel, double *value) {
    // Starts from the caller's value instead of zero. A refused query that leaves v alone then
    // hands -7 back as -7, which is how the tests see that the output was not written.
    int v = static_cast<int>(*value);
    int status = F(channel, &v);
    *value = v;
    return status;
}
template <int (*F)(int, int, int)>
int set_int_public(int handle, int channel, double value) { return F(handle, channel, static_cast<int>(value)); }
// Same adaptation as get_int, with the handle passed through in front.
template <int (*F)(int, int, int *)>
int get_int_public(int handle, int channel, double *value) {
    // Seeded from the caller's value for the same reason as in get_int: an untouched output must
    // come back unchanged.
    int v = static_cast<int>(*value);
    int status = F(handle, channel, &v);
    *value = v;
    return status;
}

// A new setting needs one row here and is then covered by each loop over the table. The lambdas
// capture nothing, so they convert to plain function pointers; integer fields are widened to
// double, which is exact for the values compared.
const Setting kSettings[] = {
    {"range", vqscopesim_single_input_range, vqscopesim_single_input_range_query, vqscopeM_single_input_range,
     vqscopeM_single_input_range_query, [](int c) { return vqscopesim_channel_preamble[c].range; }, 1, true},
    {"offset", vqscopesim_single_input_offset, vqscopesim_single_input_offset_query, vqscopeM_single_input_offset,
     vqscopeM_single_input_offset_query, [](int c) { return vqscopesim_channel_preamble[c].offset; }, 1, true},
    {"protection", set_int<vqscopesim_input_protection_state>, get_int<vqscopesim_input_protection_state_query>,
     set_int_public<vqscopeM_input_protection_state>, get_int_public<vqscopeM_input_protection_state_query>,
     [](int c) { return double(vqscopesim_input_channel[c].protection); }, 1, false},
    {"coupling", set_int<vqscopesim_single_input_coupling>, get_int<vqscopesim_single_input_coupling_query>,
     set_int_public<vqscopeM_single_input_coupling>, get_int_public<vqscopeM_single_input_coupling_query>,
     [](int c) { return double(vqscopesim_input_channel[c].coupling); }, -1, false},
    {"impedance", vqscopesim_single_input_impedance, vqscopesim_single_input_impedance_query,
     vqscopeM_single_input_impedance, vqscopeM_single_input_impedance_query,
     [](int c) { return vqscopesim_input_channel[c].impedance; }, -1, false},
    {"filter", set_int<vqscopesim_single_input_filter>, get_int<vqscopesim_single_input_filter_query>,
     set_int_public<vqscopeM_single_input_filter>, get_int_public<vqscopeM_single_input_filter_query>,
     [](int c) { return double(vqscopesim_input_channel[c].filter); }, -1, false},
    {"attenuation", vqscopesim_single_input_attenuation, vqscopesim_single_input_attenuation_query,
     vqscopeM_single_input_attenuation, vqscopeM_single_input_attenuation_query,
     [](int c) { return vqscopesim_input_channel[c].attenuation; }, -1, false},
};

// Fixture for the tests that pick their own model by calling open with a fixed name.
class SimVertical : public vqtest::SimTest {};

// ---- per model: what exists for the inputs the model has, and is refused for the others ------

class SimVerticalModels : public vqtest::SimModelTest {};
// Runs each TEST_P of this fixture once per entry of kSimModels.
INSTANTIATE_TEST_SUITE_P(Models, SimVerticalModels, ::testing::ValuesIn(vqtest::kSimModels), vqtest::sim_model_name);

// INP1 to INP4 through the public functions and the twins: stored and read back for the inputs
// the model has, refused with nothing changed for the others.
TEST_P(SimVerticalModels, EachSettingExistsForTheModelsInputsOnly) {
    // The values of one setting stay in place until its channels are done, then all are compared
    // again. If the setter for channel 1 also wrote channel 0, that field would hold 4 instead of
    // 3.
    for (const Setting &s : kSettings) {
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(::testing::Message() << s.name << " channel " << channel);
            const double value = 3 + channel;  // a different value per input
            double back = -7;
            if (has_input(channel)) {
                ASSERT_EQ(s.set_public(handle(), channel, value), 0);
                EXPECT_EQ(s.field(channel), value);
                ASSERT_EQ(s.get_public(handle(), channel, &back), 0);
                EXPECT_EQ(back, value);
                // Reset so that the twin's query has to write the value itself; otherwise the
                // result of the public query would pass for it.
                back = -7;
                ASSERT_EQ(s.get(channel, &back), 0);
                EXPECT_EQ(back, value);
                continue;
            }
            // Taken before the queries, so the comparison at the end covers the two refused reads
            // as well as the two refused writes.
            Snapshot before;
            EXPECT_EQ(s.get_public(handle(), channel, &back), 1);
            EXPECT_EQ(s.get(channel, &back), 1);
            EXPECT_EQ(back, -7);
            if (s.every_record) continue;  // range and offset are stored for any record, below
            EXPECT_EQ(s.set_public(handle(), channel, value), s.refusal);
            EXPECT_EQ(s.set(channel, value), s.refusal);
            EXPECT_TRUE(Snapshot() == before);
        }
        // No setter wrote a neighbour's field.
        for (int channel = 0; channel < inputs(); ++channel) EXPECT_EQ(s.field(channel), 3 + channel) << s.name;
    }
    // Codes are stored as given, without checking them.
    EXPECT_EQ(vqscopeM_single_input_coupling(handle(), 1, 99), 0);
    EXPECT_EQ(vqscopesim_input_channel[1].coupling, 99);
}

TEST_F(SimVertical, ChannelsPastEveryInputAreRefusedAndChangeNothing) {
    open("SIM VQ7312 VXI");  // even with four inputs
    for (const Setting &s : kSettings) {
        // 4 is the first index past four inputs, 11 the last record, 12 the first index past the
        // records, and the last entry the smallest int. That one is written as a subtraction
        // because 2147483648 does not fit an int and would give the list a second type.
        for (int channel : {4, 11, 12, 40, -1, -2147483647 - 1}) {
            SCOPED_TRACE(::testing::Message() << s.name << " channel " << channel);
            double out = -7;
            Snapshot before;
            EXPECT_EQ(s.get(channel, &out), 1);
            EXPECT_EQ(out, -7);
            // For range and offset the query refuses channels 4 and 11 although the setter stores
            // them, so for those two rows the setter is checked with 12, 40 and the negative
            // indexes.
            if (s.every_record && channel >= 0 && channel < 12) continue;  // those are stored, below
            EXPECT_EQ(s.set(channel, 5.0), s.refusal);
            EXPECT_TRUE(Snapshot() == before);
        }
    }
}

// Position and range stepping read the input's range first, so they exist for inputs only.
TEST_P(SimVerticalModels, PositionAndRangeSteppingExistForTheModelsInputsOnly) {
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(channel);
        // Must come before the snapshot: the range is stored even for a channel that is not an
        // input, and would otherwise count as a change made by the refused calls.
        ASSERT_EQ(vqscopesim_single_input_range(channel, 2.0), 0);  // stored for any record
        Snapshot before;
        double position = -7;
        if (has_input(channel)) {
            // The offset becomes (0.5 - position) * range, here (0.5 - 0.25) * 2.0 = 0.5.
            ASSERT_EQ(vqscopeM_input_position(handle(), channel, 0.25), 0);
            EXPECT_DOUBLE_EQ(vqscopesim_channel_preamble[channel].offset, 0.5);
            ASSERT_EQ(vqscopeM_input_position_query(handle(), channel, &position), 0);
            EXPECT_DOUBLE_EQ(position, 0.25);
            // Scales the range by 2 to the given power: 2.0 * 4 = 8.0.
            ASSERT_EQ(vqscopesim_input_range_increment(channel, 2), 0);
            EXPECT_EQ(vqscopesim_channel_preamble[channel].range, 8.0);
        } else {
            EXPECT_EQ(vqscopeM_input_position(handle(), channel, 0.25), 1);
            EXPECT_EQ(vqscopeM_input_position_query(handle(), channel, &position), 1);
            EXPECT_EQ(position, -7);
            EXPECT_EQ(vqscopesim_input_range_increment(channel, 2), 1);
            EXPECT_TRUE(Snapshot() == before);
        }
    }
}

TEST_F(SimVertical, RangeAndOffsetReachEveryChannelRecord) {
    open("SIM VQ7311 VXI");
    // All records are written before the first is read back, so a write that lands in the wrong
    // record is caught. Channel 11 gets 11.5 and -2.75; every value is a multiple of 0.25 and
    // therefore exact, which allows EXPECT_EQ.
    for (int channel = 0; channel < 12; ++channel) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(vqscopesim_single_input_range(channel, 0.5 + channel), 0);
        ASSERT_EQ(vqscopesim_single_input_offset(channel, -0.25 * channel), 0);
    }
    for (int channel = 0; channel < 12; ++channel) {
        EXPECT_EQ(vqscopesim_channel_preamble[channel].range, 0.5 + channel);
        EXPECT_EQ(vqscopesim_channel_preamble[channel].offset, -0.25 * channel);
    }
}

TEST_F(SimVertical, PositionMovesTheOffsetByAFractionOfTheRange) {
    open("SIM VQ7312 VXI");
    // The range has to be stored first because the position is converted with it: (0.5 - 0.25) *
    // 10.0 = 2.5.
    ASSERT_EQ(vqscopesim_single_input_range(0, 10.0), 0);
    ASSERT_EQ(vqscopesim_input_position(0, 0.25), 0);
    EXPECT_DOUBLE_EQ(vqscopesim_channel_preamble[0].offset, 2.5);
    double position = -7;
    ASSERT_EQ(vqscopesim_input_position_query(0, &position), 0);
    EXPECT_DOUBLE_EQ(position, 0.25);

    struct Case {
        double range, offset, position;
    };
    // Position is 0.5 - offset / range, so a zero offset reads as 0.5, not 0. For 0.4 and 0.1 it
    // is 0.5 - 0.25 = 0.25. Setting that position again must give back the offset it came from.
    for (Case c : {Case{2.0, 0.0, 0.5}, Case{2.0, 1.0, 0.0}, Case{2.0, -1.0, 1.0}, Case{0.4, 0.1, 0.25}}) {
        SCOPED_TRACE(::testing::Message() << c.range << " " << c.offset);
        vqscopesim_single_input_range(3, c.range);
        vqscopesim_single_input_offset(3, c.offset);
        ASSERT_EQ(vqscopesim_input_position_query(3, &position), 0);
        EXPECT_DOUBLE_EQ(position, c.position);
        ASSERT_EQ(vqscopesim_input_position(3, c.position), 0);
        EXPECT_DOUBLE_EQ(vqscopesim_channel_preamble[3].offset, c.offset);
    }

    // 4 and 8 have a record but are no inputs, even on a model with four; 12 and -1 lie outside
    // the records.
    for (int channel : {4, 8, 12, -1}) {
        SCOPED_TRACE(channel);
        Snapshot before;
        position = -7;
        EXPECT_EQ(vqscopesim_input_position(channel, 0.1), 1);
        EXPECT_EQ(vqscopesim_input_position_query(channel, &position), 1);
        EXPECT_EQ(position, -7);
        EXPECT_TRUE(Snapshot() == before);
    }
}

TEST_F(SimVertical, RangeIncrementScalesByPowersOfTwo) {
    open("SIM VQ7311 VXI");
    struct Case {
        int power;
        double range;
    };
    vqscopesim_single_input_range(0, 10.0);
    // Each case starts from the range the previous one left, so their order matters: 10 to 5,
    // unchanged by power 0, then 5 * 8 = 40, 40 / 32 = 1.25 and 1.25 * 1024 = 1280. Powers of two
    // scale these without rounding, hence the exact comparison.
    for (Case c : {Case{-1, 5.0}, Case{0, 5.0}, Case{3, 40.0}, Case{-5, 1.25}, Case{10, 1280.0}}) {
        SCOPED_TRACE(c.power);
        ASSERT_EQ(vqscopesim_input_range_increment(0, c.power), 0);
        EXPECT_EQ(vqscopesim_channel_preamble[0].range, c.range);
    }
    // This test never sets channel 1, so it must still hold the range it had after opening.
    EXPECT_EQ(vqscopesim_channel_preamble[1].range, 10.0);
    // This model has two inputs, so 2 and 3 are refused here although they are inputs of the
    // VQ7312.
    for (int channel : {2, 3, 5, 9, 12, -1}) {
        SCOPED_TRACE(channel);
        Snapshot before;
        EXPECT_EQ(vqscopesim_input_range_increment(channel, 1), 1);
        EXPECT_TRUE(Snapshot() == before);
    }
}

}  // namespace
