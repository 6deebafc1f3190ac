// Round trips through the public interface on the simulated instrument: load, upload and store
// read back, and a downloaded raw record converts back to the volts that were loaded.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::SimTest;

// One period takes about 126 points and sample 0 is exactly 0, so 500 points hold nearly four
// periods.
std::vector<double> sine(size_t n, double amplitude) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = amplitude * std::sin(0.05 * static_cast<double>(i));
    return v;
}

// Gathers the out parameters of one preamble query so that a test can compare them or pass them on
// to the conversion. read returns the driver's status and fills the fields in place.
struct Preamble {
    int kind = -1;
    uint32_t points = 0;
    int attribute = -1;
    double x_increment = 0, x_origin = 0, y_increment = 0, y_origin = 0;
    int read(int h, int channel) {
        return vqscopeM_read_waveform_preamble(h, channel, &kind, &points, &attribute, &x_increment,
                                               &x_origin, &y_increment, &y_origin);
    }
};

TEST_F(SimTest, LoadedVoltsAndTheirTimesReadBackWhateverTheType) {
    int h = open();
    const auto v = sine(500, 1.0);
    // Types 0 to 5 go to channels 8, 9, 10, 11, 8 and 9, so the last two loads replace records of
    // another type.
    for (uint32_t type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        ASSERT_EQ(vqscopeM_load_waveform(h, 8 + type % 4, v.data(), 1, 500, 1, type, 0.1, 3.0, 0.01, 0), 0);
        std::vector<double> volts(500), times(500);
        ASSERT_EQ(vqscopeM_read_waveform(h, 8 + type % 4, volts.data(), times.data(), type), 0);
        // Equality is exact even for the code types with their step of 0.01, so a reading rounded
        // to codes would fail here.
        EXPECT_EQ(volts, v);
        // Times count from the first point, not from the 3.0 given to the load. They are summed,
        // because ten additions of 0.1 give 0.9999999999999999 while 10 * 0.1 gives 1.0, and the
        // comparison is exact.
        double t = 0.0;
        for (size_t i = 0; i < 500; ++i, t += 0.1) ASSERT_EQ(times[i], t) << i;
    }
}

TEST_F(SimTest, UploadedCodesReadBackAsVolts) {
    int h = open();
    std::vector<int16_t> codes(300);
    // The product passes the 16-bit range and wraps: index 155 gives 32705 and index 156 gives
    // 32916, stored as -32620. The codes therefore cover both signs.
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<int16_t>(i * 211);
    ASSERT_EQ(vqscopeM_upload_record(h, 10, codes.data(), 1, 300, 1, 1, 1e-6, 0, 0.002, -0.1), 0);
    std::vector<double> volts(300);
    ASSERT_EQ(vqscopeM_read_waveform(h, 10, volts.data(), nullptr, 1), 0);
    // The same scaling as the conversion of a downloaded record.
    std::vector<double> converted(300);
    ASSERT_EQ(vqscopeM_convert_code_to_volt(h, 10, codes.data(), 1, 1, 1, 300, 0.002, -0.1, 1e-6, 0,
                                            converted.data()),
              0);
    EXPECT_EQ(volts, converted);
    // Code 1 is 211, so the expected value is -0.1 + 0.422 = 0.322 volts: the origin is added
    // after scaling.
    EXPECT_DOUBLE_EQ(volts[1], -0.1 + 0.002 * 211);
}

TEST_F(SimTest, AStoredChannelReadsBackLikeItsSource) {
    int h = open();
    const auto v = sine(64, 2.0);
    ASSERT_EQ(vqscopeM_load_waveform(h, 1, v.data(), 1, 64, 1, 1, 1e-6, 0, 0.001, 0), 0);
    ASSERT_EQ(vqscopeM_store_reference_waveform(h, 11, 1), 0);
    Preamble a, b;
    ASSERT_EQ(a.read(h, 1), 0);
    ASSERT_EQ(b.read(h, 11), 0);
    EXPECT_EQ(b.points, 64u);
    EXPECT_EQ(b.y_increment, a.y_increment);
    EXPECT_EQ(b.x_increment, a.x_increment);
    std::vector<double> volts(64);
    ASSERT_EQ(vqscopeM_read_waveform(h, 11, volts.data(), nullptr, 1), 0);
    EXPECT_EQ(volts, v);
    int on = 0;
    ASSERT_EQ(vqscopeM_reference_query(h, 11, &on), 0);
    // Nothing enabled the reference explicitly, so storing into it must also have turned it on.
    EXPECT_EQ(on, 1);
}

// Selecting a type's format, reading the preamble, downloading and converting with that
// preamble gives back the loaded volts: exactly for floating point, within a code for codes.
TEST_F(SimTest, ADownloadConvertsBackToTheLoadedVolts) {
    int h = open();
    struct Case {
        uint32_t type;
        int number_format, bits;
        double y_increment;  // of the load; the preamble reports the same for codes
        bool exact;
    };
    // The steps keep the codes in range: with the origin 0.125, volts from -1 to 1 become about
    // -112 to 88 in 8 bits. For the floating types a step of 0.5 would show at once if values were
    // rounded to it.
    const Case cases[] = {
        {0, 0, 8, 0.01, false}, {1, 0, 16, 1e-4, false}, {2, 0, 32, 1e-9, false},
        {3, 1, 32, 0.5, true},  {4, 1, 64, 0.5, true},
    };
    const size_t n = 2000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        auto v = sine(n, 1.0);
        // Type 3 holds 32-bit floats, so the samples are rounded to float first; otherwise the
        // exact comparison would fail on the lost digits.
        if (c.type == 3)
            for (double &x : v) x = static_cast<double>(static_cast<float>(x));
        ASSERT_EQ(vqscopeM_load_waveform(h, 9, v.data(), 1, n, 1, c.type, 1e-6, 0, c.y_increment, 0.125), 0);
        ASSERT_EQ(vqscopeM_format_data(h, c.number_format, c.bits), 0);
        Preamble p;
        ASSERT_EQ(p.read(h, 9), 0);
        ASSERT_EQ(p.points, n);
        // Eight bytes a point fit the widest type, and narrower types use only the front part.
        std::vector<unsigned char> raw(n * 8);
        ASSERT_EQ(vqscopeM_download_record(h, 9, p.points, 0.0, (p.points - 1) * p.x_increment, raw.data(),
                                           c.type),
                  0);
        std::vector<double> volts(n);
        ASSERT_EQ(vqscopeM_convert_code_to_volt(h, 9, raw.data(), c.type, p.kind, p.attribute, p.points,
                                                p.y_increment, p.y_origin, p.x_increment, p.x_origin,
                                                volts.data()),
                  0);
        if (!c.exact) {
            EXPECT_DOUBLE_EQ(p.y_increment, c.y_increment);
        }
        double worst = 0.0;
        for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(volts[i] - v[i]));
        if (c.exact) {
            EXPECT_EQ(worst, 0.0);
        } else {
            // One whole step is allowed, which covers both rounding and truncation to a code.
            EXPECT_LE(worst, p.y_increment);
        }
    }
}

TEST_F(SimTest, ADownloadedWindowStartsAtItsPoint) {
    int h = open();
    const auto v = sine(100, 1.0);
    ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 100, 1, 4, 1e-6, 0, 1, 0), 0);
    // -9 lies outside the sine's range and is not 0, so an element left unwritten cannot pass
    // either check below.
    std::vector<double> got(100, -9.0);
    // A count equal to the record's walks it point by point from the start position.
    ASSERT_EQ(vqscopeM_download_record(h, 8, 100, 40e-6, 99e-6, got.data(), 4), 0);
    // At 1e-6 a point, 40e-6 is point 40, which leaves points 40 to 99, or 60 samples; the other
    // 40 elements must be zero.
    for (size_t i = 0; i < 60; ++i) ASSERT_EQ(got[i], v[40 + i]) << i;
    for (size_t i = 60; i < 100; ++i) ASSERT_EQ(got[i], 0.0) << i;
}

}  // namespace
