// Raw codes to volts: the plain scaling of every data type, in place and across blocks, and
// the calc-channel scaling by display format on hardware.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

constexpr uint32_t kModel = 0x12000101;
constexpr int kSim = 0;  // a simulated handle: no I/O library is asked anything

// Copies the samples' object bytes, so one Case table can hold records of different element types.
// The bytes keep the host's byte order, the same order a raw pointer to T would show.
template <class T>
std::vector<unsigned char> bytes_of(const std::vector<T> &values) {
    std::vector<unsigned char> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Fixes the arguments 1, 1e-6 and 0.0 for the whole file, so a test varies only handle, channel,
// type, kind, length and the y values. The status comes back untouched for the caller to check.
int convert(int handle, int channel, const void *raw, uint32_t type, int kind, uint32_t points,
            double y_increment, double y_origin, double *volts) {
    return vqscopeM_convert_code_to_volt(handle, channel, raw, type, kind, 1, points, y_increment,
                                         y_origin, 1e-6, 0.0, volts);
}

// Integer codes follow volts = y_origin + y_increment * code. The 8-bit row gives 0.5 + 0.01 *
// -128 = -0.78 and 0.5 + 0.01 * 127 = 1.77; read as unsigned, the first code would be 128 and give
// 1.78.
TEST(Convert, EveryTypeScalesCodesAndKeepsFloatingPointSamples) {
    struct Case {
        const char *name;
        uint32_t type;
        std::vector<unsigned char> raw;
        double y_increment, y_origin;
        std::vector<double> volts;
    };
    // Each integer row holds both ends of its type's range, where a wrong width or sign shows at
    // once. The float rows carry y values of 7.0 and 9.0 that must have no effect. Their expected
    // values are widened from float, because 0.1f and 0.1 are different doubles.
    const Case cases[] = {
        {"8-bit codes are signed", 0, bytes_of<int8_t>({-128, 127, 0}), 0.01, 0.5, {-0.78, 1.77, 0.5}},
        {"16-bit", 1, bytes_of<int16_t>({-32768, 32767, -1}), 0.5, -1.0, {-16385.0, 16382.5, -1.5}},
        {"32-bit", 2, bytes_of<int32_t>({INT32_MIN, INT32_MAX, 3}), 0.25, 2.0,
         {-536870910.0, 536870913.75, 2.75}},
        {"32-bit floats: y values not applied", 3, bytes_of<float>({0.1f, -2.5f, 1e30f}), 7.0, 9.0,
         {static_cast<double>(0.1f), -2.5, static_cast<double>(1e30f)}},
        {"64-bit floats copied", 4, bytes_of<double>({0.1, -1e-300, 12345.678}), 7.0, 9.0,
         {0.1, -1e-300, 12345.678}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -99.0, so a point that is left unwritten fails the comparison.
        std::vector<double> volts(c.volts.size(), -99.0);
        EXPECT_EQ(convert(kSim, 0, c.raw.data(), c.type, 1, 3, c.y_increment, c.y_origin, volts.data()), 0);
        for (size_t i = 0; i < volts.size(); ++i) EXPECT_DOUBLE_EQ(volts[i], c.volts[i]) << i;
    }
}

// A type above 4 is an error, while zero points and a null volts pointer are accepted with status
// 0. Callers therefore cannot tell from the status alone that nothing was converted.
TEST(Convert, BadTypeNullVoltsAndZeroPointsWriteNothing) {
    const int16_t codes[2] = {5, 6};
    double volts[2] = {-7.0, -7.0};
    EXPECT_EQ(convert(kSim, 0, codes, 5, 1, 2, 1.0, 0.0, volts), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(convert(kSim, 0, codes, 1, 1, 0, 1.0, 0.0, volts), 0);
    EXPECT_EQ(convert(kSim, 0, codes, 1, 1, 2, 1.0, 0.0, nullptr), 0);
    EXPECT_EQ(volts[0], -7.0);
    EXPECT_EQ(volts[1], -7.0);
}

// Reference: one multiply and one add per point, in a plain scalar loop.
template <class Code>
double expected_volt(Code code, double scale, double offset) {
    // A fused multiply-add rounds once, the separate steps round twice, and the last bit can
    // differ. Going through a volatile forces the product to be rounded to a double before the
    // add, which the bit-for-bit comparison in check_record depends on.
    volatile double product = scale * static_cast<double>(code);  // no fused multiply-add
    return offset + product;
}

// Converts one pseudo-random record three ways and compares each result with the scalar reference.
// The caller must pair Code with its type number (0 for int8_t up to 4 for double), since nothing
// here checks that they agree.
template <class Code>
void check_record(uint32_t type, size_t points, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Code> codes(points);
    for (Code &c : codes) {
        // For integer codes the cast keeps the low bits of a 32-bit random value, so the whole
        // signed range turns up, negative codes included. The floating-point branch draws from
        // -1000 to 1000 and so yields no infinities or NaNs.
        if constexpr (std::is_floating_point_v<Code>)
            c = static_cast<Code>(std::uniform_real_distribution<double>(-1e3, 1e3)(random));
        else
            c = static_cast<Code>(random());
    }
    const double scale = 0.0123456789, offset = -0.37;
    std::vector<double> want(points);
    // Floating-point samples are expected widened and otherwise unchanged: scale and offset are
    // passed to the conversion but must not show in the result.
    for (size_t i = 0; i < points; ++i)
        want[i] = std::is_floating_point_v<Code> ? static_cast<double>(codes[i])
                                                  : expected_volt(codes[i], scale, offset);

    // Apart, in place (the volts at the raw record's address) and from a raw record that is not
    // aligned for its type: every result bit for bit as the scalar loop gives it.
    std::vector<double> apart(points, -1.0);
    // A failed ASSERT returns from this helper only; the calling test goes on to its next record.
    ASSERT_EQ(convert(kSim, 0, codes.data(), type, 1, points, scale, offset, apart.data()), 0);
    // Sized for the volts, with the raw record packed at the front. Volt 0 fills bytes 0 to 7,
    // which for 16-bit input hold codes 0 to 3, so a plain forward loop would overwrite codes it
    // has not read yet. This call catches that.
    std::vector<double> in_place(points);
    std::memcpy(in_place.data(), codes.data(), points * sizeof(Code));
    ASSERT_EQ(convert(kSim, 0, in_place.data(), type, 1, points, scale, offset, in_place.data()), 0);
    // The vector's own storage is suitably aligned, so starting one byte in misaligns every type
    // wider than one byte. For int8_t the shift changes nothing.
    std::vector<unsigned char> shifted(points * sizeof(Code) + 1);
    std::memcpy(shifted.data() + 1, codes.data(), points * sizeof(Code));
    std::vector<double> unaligned(points, -1.0);
    ASSERT_EQ(convert(kSim, 0, shifted.data() + 1, type, 1, points, scale, offset, unaligned.data()), 0);
    size_t wrong = 0;
    for (size_t i = 0; i < points; ++i) {
        // Comparing bit patterns is stricter than ==, which would accept -0.0 for 0.0.
        const uint64_t w = std::bit_cast<uint64_t>(want[i]);
        if (std::bit_cast<uint64_t>(apart[i]) != w || std::bit_cast<uint64_t>(in_place[i]) != w ||
            std::bit_cast<uint64_t>(unaligned[i]) != w) {
            // Names the first five bad points at most, while wrong goes on counting them all for
            // the final check. A broken conversion of a million points would otherwise flood the
            // log.
            if (wrong++ < 5) ADD_FAILURE() << "point " << i << " of " << points;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Convert, LongRecordsAreExactApartInPlaceAndUnaligned) {
    // Sizes around the block length, and one past the size from which results bypass the caches.
    for (size_t points : {size_t{1}, size_t{1023}, size_t{1025}, size_t{5000}}) {
        SCOPED_TRACE(points);
        check_record<int8_t>(0, points, 1);
        check_record<int16_t>(1, points, 2);
        check_record<int32_t>(2, points, 3);
        check_record<float>(3, points, 4);
        check_record<double>(4, points, 5);
    }
    // 1048576 + 333 = 1048909 points. The odd remainder leaves a partial block at the end of the
    // long record.
    const size_t large = (size_t{1} << 20) + 333;
    check_record<int8_t>(0, large, 6);
    check_record<int16_t>(1, large, 7);
    check_record<int32_t>(2, large, 8);
    check_record<float>(3, large, 9);
    check_record<double>(4, large, 10);
}

// ---- calc-channel scaling on hardware ----

class CalcScaling : public HardwareTest {
protected:
    // Starts from the model's default configuration and changes the revision alone, the value that
    // decides whether the display format is asked for.
    int open_revision(float revision) {
        vqlinkctl_config config = vqlinkctl_default_config(kModel);
        config.revision = revision;
        return open(config, "PXI0::5::INSTR");
    }
    // Reduces the operation log to its kinds, so a test can compare the order of operations
    // without their contents.
    std::vector<vqlinkctl_kind> kinds(int h) {
        std::vector<vqlinkctl_kind> out;
        for (const auto &op : ops(h)) out.push_back(op.kind);
        return out;
    }
};

TEST_F(CalcScaling, DisplayFormatSetsScaleAndOffsetAboveRevisionSix) {
    const double kLogStep = 192.65919722494797 / 65536.0;
    struct Case {
        const char *reply;
        double y_increment, y_origin;
        std::vector<int16_t> codes;
        std::vector<double> volts;
    };
    // With 16-bit codes, MLIN replaces the origin by 32768 * y_increment: 32768 * 0.001 = 32.768,
    // so code -32768 gives 0. MLOG uses the fixed step, and its offset goes from 0 at increment 1
    // to 20 at increment 10. REAL and IMAG drop the origin (0.5 * -2 = -1), while PHAS keeps it (5
    // - 1 = 4).
    const Case cases[] = {
        {"MLIN", 0.001, 5.0, {-32768, 0, 1}, {0.0, 32.768, 32.769}},
        {"MLOG", 1.0, 5.0, {0, 1, -100}, {0.0, kLogStep, -100 * kLogStep}},
        {"MLOG", 10.0, 5.0, {0}, {20.0}},
        {"PHAS", 0.5, 5.0, {-2, 4}, {4.0, 7.0}},
        {"REAL", 0.5, 5.0, {-2, 4}, {-1.0, 2.0}},
        {"IMAG", 0.5, 5.0, {-2, 4}, {-1.0, 2.0}},
        {"XYZ", 0.5, 5.0, {-2, 4}, {4.0, 7.0}},  // the format cannot be read: plain scaling
    };
    int h = open_revision(7.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // 16 is 0x10 and 272 is 0x110: they share the low byte 0x10 that selects the calc-channel
        // path.
        for (int kind : {16, 272}) {  // only the low byte is examined
            clear_log(h);
            reply(h, c.reply);
            std::vector<double> volts(c.codes.size());
            EXPECT_EQ(convert(h, 4, c.codes.data(), 1, kind, c.codes.size(), c.y_increment, c.y_origin,
                              volts.data()),
                      0);
            for (size_t i = 0; i < volts.size(); ++i) EXPECT_DOUBLE_EQ(volts[i], c.volts[i]) << i;
            // The revision is asked before the format, and each conversion asks again. Caching
            // either answer would change this sequence.
            EXPECT_EQ(kinds(h), (std::vector<vqlinkctl_kind>{VQLINKCTL_REVISION, VQLINKCTL_SEND,
                                                             VQLINKCTL_RECEIVE}));
            EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:CALC1:FORM?"});
        }
    }
}

// The offset is 128 increments for 8-bit and 2147483648 for 32-bit codes, so the lowest code lands
// on zero: 0.25 * -128 + 32 = 0. The origin of 9.0 must not appear. All the values are exact in
// binary, hence EXPECT_EQ.
TEST_F(CalcScaling, MagnitudeOffsetIsHalfTheCodeRangeOfEachIntegerType) {
    int h = open_revision(7.0f);
    const int8_t c8 = -128;
    const int32_t c32 = INT32_MIN;
    double v = -1.0;
    reply(h, "MLIN");
    EXPECT_EQ(convert(h, 5, &c8, 0, 16, 1, 0.25, 9.0, &v), 0);
    EXPECT_EQ(v, 0.0);
    reply(h, "MLIN");
    EXPECT_EQ(convert(h, 5, &c32, 2, 16, 1, 0.25, 9.0, &v), 0);
    EXPECT_EQ(v, 0.0);
    const int32_t zero = 0;
    reply(h, "MLIN");
    EXPECT_EQ(convert(h, 5, &zero, 2, 16, 1, 0.25, 9.0, &v), 0);
    EXPECT_EQ(v, 0.25 * 2147483648.0);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"CALC2:FORM?", "CALC2:FORM?", "CALC2:FORM?"}));
}

// The comparison with 6 is strict, and a failed revision query is not passed on: the conversion
// still returns 0 with plain scaling, here 0.5 * -32768 + 1 = -16383 and 0.5 * 10 + 1 = 6.
TEST_F(CalcScaling, RevisionSixOrAFailedRevisionQueryKeepsThePlainScaling) {
    relax_exchange("the faults and results are checked, not every command sent");
    const int16_t codes[2] = {-32768, 10};
    struct Case {
        const char *name;
        float revision;
        bool fail_revision;
    };
    for (const Case &c : {Case{"revision exactly 6", 6.0f, false}, Case{"revision 5.9", 5.9f, false},
                          Case{"revision query fails", 7.0f, true}}) {
        SCOPED_TRACE(c.name);
        reset_instruments();
        int h = open_revision(c.revision);
        // The revision query is the first operation of the conversion, so failing operation 1 hits
        // exactly that query.
        if (c.fail_revision) vqlinkctl_fail_nth(h, 1, -42);
        double volts[2] = {};
        EXPECT_EQ(convert(h, 4, codes, 1, 16, 2, 0.5, 1.0, volts), 0);
        EXPECT_EQ(volts[0], -16383.0);
        EXPECT_EQ(volts[1], 6.0);
        EXPECT_TRUE(sent(h).empty());  // no display-format query
        EXPECT_EQ(pending(h), 0u);
    }
    // Just above 6 the format counts.
    reset_instruments();
    int h = open_revision(6.01f);
    reply(h, "REAL");
    double volts[2] = {};
    EXPECT_EQ(convert(h, 4, codes, 1, 16, 2, 0.5, 1.0, volts), 0);
    // REAL drops the origin, giving 0.5 * 10 = 5.0 where plain scaling would give 6.0; the result
    // alone proves that the reply was used.
    EXPECT_EQ(volts[1], 5.0);
}

TEST_F(CalcScaling, OrdinaryRecordsAndSimulatedHandlesAskNothing) {
    int h = open_revision(7.0f);
    const int16_t code = 10;
    double v = 0.0;
    // 17 and 0x111 have the low byte 0x11, one off the calc value 0x10, so a test of single bits
    // instead of the whole byte would fail here.
    for (int kind : {1, 0, 17, 0x110 + 1}) {
        EXPECT_EQ(convert(h, 4, &code, 1, kind, 1, 0.5, 1.0, &v), 0);
        EXPECT_EQ(v, 6.0);
    }
    EXPECT_TRUE(ops(h).empty());
    // A simulated handle never reaches the I/O library: the plain scaling.
    vqscopeM_calc_channel_format(kSim, 4, 1);
    EXPECT_EQ(convert(kSim, 4, &code, 1, 16, 1, 0.5, 1.0, &v), 0);
    EXPECT_EQ(v, 6.0);
}

// The format query goes out even when its answer cannot matter. Type 5 is refused only after the
// exchange, so a reply has to be queued for it as well.
TEST_F(CalcScaling, QueriesComeBeforeTheTypeTestAndFloatSamplesStayUnchanged) {
    int h = open_revision(7.0f);
    const float sample = 1.5f;
    double v = 0.0;
    reply(h, "MLOG");
    EXPECT_EQ(convert(h, 6, &sample, 3, 16, 1, 0.5, 1.0, &v), 0);
    EXPECT_EQ(v, 1.5);
    reply(h, "MLIN");
    EXPECT_EQ(convert(h, 6, &sample, 5, 16, 1, 0.5, 1.0, &v), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"CALC3:FORM?", "CALC3:FORM?"}));
}

}  // namespace
