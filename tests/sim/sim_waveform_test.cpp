// Simulator twins of the waveform read, load, upload, store and download, called directly.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/address_space_cap.hpp"
#include "support/standin.hpp"

namespace {

using vqtest::SimTest;

std::vector<double> read_volts(int channel) {
    const uint32_t n = vqscopesim_channel_preamble[channel].points;
    std::vector<double> volts(n, -99.0);
    EXPECT_EQ(vqscopesim_read_waveform(channel, volts.data(), nullptr, 0), 0);
    return volts;
}

int load(int channel, const std::vector<double> &v, uint32_t type = 4, double x_increment = 1e-6,
         double y_increment = 1.0, double y_origin = 0.0, int kind = 1) {
    return vqscopesim_load_waveform(channel, v.data(), kind, static_cast<uint32_t>(v.size()), 1, type,
                                    x_increment, 0.0, y_increment, y_origin);
}

double reported_y_increment(int channel) {
    int kind, attribute;
    uint32_t points;
    double xi, xo, yi = -1, yo;
    vqscopesim_read_waveform_preamble(channel, &kind, &points, &attribute, &xi, &xo, &yi, &yo);
    return yi;
}

TEST_F(SimTest, NothingIsHeldAfterOpeningThoughThePreambleReportsDefaults) {
    open();
    double volts[2] = {-3.0, -3.0};
    EXPECT_EQ(vqscopesim_read_waveform(0, volts, nullptr, 1), -1);
    EXPECT_EQ(volts[0], -3.0);
    EXPECT_EQ(vqscopesim_channel_preamble[0].points, 1000u);
    EXPECT_EQ(vqscopesim_channel_preamble[0].x_increment, 2e-6);
}

TEST_F(SimTest, ALoadedWaveformReadsBackWithATimeAxisFromZero) {
    open();
    const std::vector<double> v{0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(vqscopesim_load_waveform(8, v.data(), 1, 4, 7, 1, 1e-6, 5e-3, 0.01, 0.25), 0);
    const auto &c = vqscopesim_channel_preamble[8];
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.points, 4u);
    EXPECT_EQ(c.attribute, 7);
    EXPECT_EQ(c.x_origin, 5e-3);
    EXPECT_EQ(c.offset, 0.25);
    EXPECT_EQ(c.enabled, 0);  // a load does not switch the channel on
    double volts[4] = {}, times[4] = {};
    EXPECT_EQ(vqscopesim_read_waveform(8, volts, times, 3), 0);
    EXPECT_EQ(std::vector<double>(volts, volts + 4), v);
    // Whatever the origin: 0 and then the previous time plus the increment.
    EXPECT_EQ(times[0], 0.0);
    EXPECT_EQ(times[1], 1e-6);
    EXPECT_EQ(times[2], 1e-6 + 1e-6);
    EXPECT_EQ(times[3], 1e-6 + 1e-6 + 1e-6);
    // Either array may be left out.
    double only_times[4] = {};
    EXPECT_EQ(vqscopesim_read_waveform(8, nullptr, only_times, 3), 0);
    EXPECT_EQ(only_times[3], times[3]);
    EXPECT_EQ(vqscopesim_read_waveform(8, nullptr, nullptr, 3), 0);
}

TEST_F(SimTest, TheStoredRangeIsTheIncrementTimesTheSpanOfLoadOrUpload) {
    open();
    struct Case {
        uint32_t type;
        double load_span, upload_span;
    };
    const Case cases[] = {{0, 256, 256}, {1, 65536, 65536}, {2, 4294967296.0, 4294967296.0},
                          {3, 4294967296.0, 256}, {4, 1, 256}, {9, 1, 256}};
    const double raw[1] = {0.0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(load(8, {1.0}, c.type, 1e-6, 0.5), 0);
        EXPECT_EQ(vqscopesim_channel_preamble[8].range, 0.5 * c.load_span);
        ASSERT_EQ(vqscopesim_upload_record(9, raw, 1, 1, 1, c.type, 1e-6, 0, 0.5, 0), 0);
        EXPECT_EQ(vqscopesim_channel_preamble[9].range, 0.5 * c.upload_span);
    }
    // The reported increment follows the transfer format selected at the time of the query.
    ASSERT_EQ(load(8, {1.0}, 0, 1e-6, 0.01), 0);
    vqscopesim_format_data(0, 8);
    EXPECT_DOUBLE_EQ(reported_y_increment(8), 0.01);
    vqscopesim_format_data(0, 16);
    EXPECT_DOUBLE_EQ(reported_y_increment(8), 0.01 / 256);
    vqscopesim_format_data(1, 64);
    EXPECT_DOUBLE_EQ(reported_y_increment(8), 2.56);
}

TEST_F(SimTest, AKindWithALowByteOfZeroMakesEveryReadFail) {
    open();
    for (int kind : {0, 256}) {
        ASSERT_EQ(load(10, {1.0, 2.0}, 4, 1e-6, 1, 0, kind), 0);
        double v[2] = {-3, -3};
        EXPECT_EQ(vqscopesim_read_waveform(10, v, v, 4), -1);
        EXPECT_EQ(v[0], -3);
        EXPECT_NE(vqscopesim_waveforms[10], nullptr);
    }
    ASSERT_EQ(load(10, {}, 4), 0);  // no points: nothing is held
    EXPECT_EQ(vqscopesim_waveforms[10], nullptr);
    double v[1];
    EXPECT_EQ(vqscopesim_read_waveform(10, v, nullptr, 4), -1);
}

TEST_F(SimTest, TheTimeAxisIsTheRunningSumBitForBit) {
    open();
    const double tie_prone = 1.0 + std::ldexp(1.0, -52);  // 3 of them fall on a tie
    const double increments[] = {2e-6, 0.1, 1e-9, -3.7e-3, 1.0, 0.0, -0.0, 5e-324, tie_prone,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
    // Past the size from which the times bypass the caches, and a few blocks.
    for (uint32_t n : {1u, 2u, 3000u, (1u << 20) + 7}) {
        std::vector<double> zeros(n, 0.0), times(n);
        for (double x : increments) {
            SCOPED_TRACE(testing::Message() << n << " points of " << x);
            ASSERT_EQ(load(11, zeros, 4, x), 0);
            ASSERT_EQ(vqscopesim_read_waveform(11, nullptr, times.data(), 4), 0);
            volatile double t = 0.0;
            size_t wrong = 0;
            for (uint32_t i = 0; i < n; ++i) {
                if (std::bit_cast<uint64_t>(times[i]) != std::bit_cast<uint64_t>(static_cast<double>(t)))
                    if (wrong++ == 0) ADD_FAILURE() << "first wrong time at " << i;
                t = t + x;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST_F(SimTest, UploadTurnsEachRawTypeIntoVolts) {
    open();
    const int8_t c8[3] = {-128, 0, 127};
    const int16_t c16[3] = {-100, 0, 100};
    const int32_t c32[3] = {INT32_MIN, 1, INT32_MAX};
    const float f32[3] = {0.1f, -2.5f, 3e38f};
    const double f64[3] = {0.1, -1e-300, 7.25};
    struct Case {
        uint32_t type;
        const void *raw;
        double y_increment, y_origin;
        std::vector<double> volts;
    };
    const Case cases[] = {
        {0, c8, 0.01, 0.5, {-0.78, 0.5, 1.77}},
        {1, c16, 0.01, 0.5, {-0.5, 0.5, 1.5}},
        {2, c32, 0.5, 1.0, {-1073741823.0, 1.5, 1073741824.5}},
        {3, f32, 9.0, 9.0, {static_cast<double>(0.1f), -2.5, static_cast<double>(3e38f)}},
        {4, f64, 9.0, 9.0, {0.1, -1e-300, 7.25}},
        {6, f64, 9.0, 9.0, {0.1, -1e-300, 7.25}},  // any other type: 64-bit floats
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(vqscopesim_upload_record(9, c.raw, 5, 3, 2, c.type, 1e-6, 0, c.y_increment, c.y_origin), 0);
        EXPECT_EQ(vqscopesim_channel_preamble[9].kind, 5);
        EXPECT_EQ(vqscopesim_channel_preamble[9].offset, c.y_origin);
        const auto got = read_volts(9);
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(got[i], c.volts[i]) << i;
    }
}

TEST_F(SimTest, UploadingAChannelsOwnBufferConvertsItInPlace) {
    open();
    ASSERT_EQ(load(9, {1.0, 2.0, 3.0, 4.0}), 0);
    // The held buffer reused as a raw record of four 16-bit codes.
    const int16_t codes[4] = {10, -20, 30, -40};
    std::memcpy(vqscopesim_waveforms[9], codes, sizeof codes);
    ASSERT_EQ(vqscopesim_upload_record(9, vqscopesim_waveforms[9], 1, 4, 1, 1, 1e-6, 0, 0.5, 0), 0);
    EXPECT_EQ(read_volts(9), (std::vector<double>{5.0, -10.0, 15.0, -20.0}));
    // A record inside the held buffer but not at its start goes to a new buffer.
    std::memcpy(reinterpret_cast<char *>(vqscopesim_waveforms[9]) + 2, codes, sizeof codes);
    ASSERT_EQ(vqscopesim_upload_record(9, reinterpret_cast<char *>(vqscopesim_waveforms[9]) + 2, 1, 4, 1, 1,
                                       1e-6, 0, 1.0, 0),
              0);
    EXPECT_EQ(read_volts(9), (std::vector<double>{10.0, -20.0, 30.0, -40.0}));
}

TEST_F(SimTest, StoreCopiesWaveformAndPreambleAndSwitchesTheDestinationOn) {
    open();
    ASSERT_EQ(vqscopesim_load_waveform(0, std::vector<double>{1.5, -2.5}.data(), 3, 2, 4, 1, 2e-9, 1e-9,
                                       0.001, 0.75),
              0);
    vqscopesim_channel_preamble[0].format = 3;
    ASSERT_EQ(vqscopesim_channel_preamble[0].enabled, 1);  // an input is on after the reset
    EXPECT_EQ(vqscopesim_store_reference_waveform(9, 0), 0);
    const auto &from = vqscopesim_channel_preamble[0];
    const auto &to = vqscopesim_channel_preamble[9];
    EXPECT_EQ(to.enabled, 1);
    EXPECT_EQ(to.kind, 3);
    EXPECT_EQ(to.points, 2u);
    EXPECT_EQ(to.attribute, 4);
    EXPECT_EQ(to.x_increment, 2e-9);
    EXPECT_EQ(to.x_origin, 1e-9);
    EXPECT_EQ(to.range, from.range);
    EXPECT_EQ(to.offset, 0.75);
    EXPECT_EQ(to.format, 3);
    EXPECT_NE(vqscopesim_waveforms[9], vqscopesim_waveforms[0]);  // its own copy
    ASSERT_EQ(load(0, {9.0, 9.0}), 0);
    EXPECT_EQ(read_volts(9), (std::vector<double>{1.5, -2.5}));

    // Onto itself: nothing changes. From a channel that is off: refused, nothing changes.
    EXPECT_EQ(vqscopesim_store_reference_waveform(9, 9), 0);
    EXPECT_EQ(read_volts(9), (std::vector<double>{1.5, -2.5}));
    EXPECT_EQ(vqscopesim_channel_preamble[10].enabled, 0);
    ASSERT_EQ(load(10, {4.0}), 0);
    EXPECT_EQ(vqscopesim_store_reference_waveform(9, 10), 1);
    EXPECT_EQ(read_volts(9), (std::vector<double>{1.5, -2.5}));

    // From a channel that is on but holds nothing: the destination holds nothing either.
    vqscopesim_channel_preamble[11].enabled = 1;
    EXPECT_EQ(vqscopesim_store_reference_waveform(9, 11), 0);
    EXPECT_EQ(vqscopesim_waveforms[9], nullptr);
    EXPECT_EQ(vqscopesim_channel_preamble[9].points, 1000u);
}

TEST_F(SimTest, DownloadMapsEachElementToAStoredPointAndZeroOutside) {
    open();
    const std::vector<double> v{0.5, -0.25, 1.0, 2.0};
    ASSERT_EQ(load(8, v, 4, 1e-6), 0);
    vqscopesim_format_data(1, 64);
    std::vector<double> got(8, -9.0);
    // Eight elements over four points: each advances half a point, rounded to the nearest.
    EXPECT_EQ(vqscopesim_download_record(8, 8, 0.0, 123.0, got.data(), 4), 0);
    EXPECT_EQ(got, (std::vector<double>{0.5, -0.25, -0.25, 1.0, 1.0, 2.0, 2.0, 0.0}));
    // The first position comes from the start time.
    std::vector<float> singles(4, -9.0f);
    EXPECT_EQ(vqscopesim_download_record(8, 4, 2e-6, 0.0, singles.data(), 3), 0);
    EXPECT_EQ(singles, (std::vector<float>{1.0f, 2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(vqscopesim_download_record(8, 2, -3e-6, 0.0, got.data(), 4), 0);
    EXPECT_EQ(got[0], 0.0);
    // A channel without a waveform gives zeros; a count of 0 writes nothing.
    EXPECT_EQ(vqscopesim_download_record(9, 4, 0.0, 0.0, got.data(), 4), 0);
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 4), std::vector<double>(4, 0.0));
    got[0] = -9.0;
    EXPECT_EQ(vqscopesim_download_record(8, 0, 0.0, 0.0, got.data(), 4), 0);
    EXPECT_EQ(got[0], -9.0);
}

TEST_F(SimTest, DownloadedCodesAreTheNearestCodesWithinTheTypesRange) {
    open();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(load(8, {0.5, -0.0015, 40.0, -40.0, nan, 0.0004}, 1, 1e-6, 0.001, 0.0), 0);
    vqscopesim_format_data(0, 16);  // the preamble reports 0.001 volts per code
    std::vector<int16_t> codes(6, -9);
    EXPECT_EQ(vqscopesim_download_record(8, 6, 0.0, 0.0, codes.data(), 1), 0);
    EXPECT_EQ(codes, (std::vector<int16_t>{500, -2, 32767, -32768, 0, 0}));
    std::vector<int8_t> small(6, -9);
    vqscopesim_format_data(0, 8);  // 0.001 * 256 volts per code
    EXPECT_EQ(vqscopesim_download_record(8, 6, 0.0, 0.0, small.data(), 0), 0);
    EXPECT_EQ(small, (std::vector<int8_t>{2, 0, 127, -128, 0, 0}));
}

// Uploaded codes come back as the same codes whatever transfer format is in force: the download
// encodes with the increment of its own type's width. Under a real format (or none yet) the
// preamble reports the whole range per code, 655.36 V here, which once made every code 0.
TEST_F(SimTest, UploadedCodesDownloadAsThemselvesUnderAnyTransferFormat) {
    open();
    const int16_t codes[] = {100, -200, 300};
    ASSERT_EQ(vqscopesim_upload_record(8, codes, 1, 3, 1, 1, 1e-6, 0.0, 0.01, 0.0), 0);
    EXPECT_EQ(read_volts(8), (std::vector<double>{0.01 * 100, 0.01 * -200, 0.01 * 300}));
    struct Format {
        int number_format, bits;
    };
    // Never set, real 64 (what a read of doubles selects), and integer formats of other widths.
    for (const Format f : {Format{0, 0}, Format{1, 64}, Format{1, 32}, Format{0, 8}, Format{0, 32}}) {
        SCOPED_TRACE(std::to_string(f.number_format) + "," + std::to_string(f.bits));
        vqscopesim_format_data(f.number_format, f.bits);
        std::vector<int16_t> got16(3, -9);
        EXPECT_EQ(vqscopesim_download_record(8, 3, 0.0, 0.0, got16.data(), 1), 0);
        EXPECT_EQ(got16, (std::vector<int16_t>{100, -200, 300}));
        // The other widths: 655.36 V over 2^8 (2.56 V) and over 2^32 per code.
        std::vector<int8_t> got8(3, -9);
        EXPECT_EQ(vqscopesim_download_record(8, 3, 0.0, 0.0, got8.data(), 0), 0);
        EXPECT_EQ(got8, (std::vector<int8_t>{0, -1, 1}));
        std::vector<int32_t> got32(3, -9);
        EXPECT_EQ(vqscopesim_download_record(8, 3, 0.0, 0.0, got32.data(), 2), 0);
        EXPECT_EQ(got32, (std::vector<int32_t>{100 << 16, -200 << 16, 300 << 16}));
        std::vector<double> got64(3, -9.0);
        EXPECT_EQ(vqscopesim_download_record(8, 3, 0.0, 0.0, got64.data(), 4), 0);
        EXPECT_EQ(got64, read_volts(8));
    }
    // With the matching integer format selected the preamble's increment turns the codes back
    // into the stored volts.
    vqscopesim_format_data(0, 16);
    EXPECT_EQ(reported_y_increment(8), 0.01);
}

// Every record the twins may touch, to show that a refused call touched nothing.
struct Snapshot {
    std::vector<unsigned char> records;
    std::vector<double *> buffers;
    static Snapshot take() {
        Snapshot s;
        s.records.resize(sizeof vqscopesim_channel_preamble);
        std::memcpy(s.records.data(), vqscopesim_channel_preamble, s.records.size());
        s.buffers.assign(vqscopesim_waveforms, vqscopesim_waveforms + VQSCOPESIM_CHANNELS);
        return s;
    }
    bool operator==(const Snapshot &) const = default;
};

TEST_F(SimTest, AChannelOutsideTheRecordsIsRefusedAndNothingIsTouched) {
    open();
    ASSERT_EQ(load(8, {1.0, 2.0}), 0);
    vqscopesim_channel_preamble[8].enabled = 1;
    const Snapshot before = Snapshot::take();
    const double v[2] = {1.0, 2.0};
    double out[2] = {-3.0, -3.0};
    for (int channel : {-1, 12, 1000}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(vqscopesim_load_waveform(channel, v, 1, 2, 1, 4, 1, 0, 1, 0), 1);
        EXPECT_EQ(vqscopesim_upload_record(channel, v, 1, 2, 1, 4, 1, 0, 1, 0), 1);
        EXPECT_EQ(vqscopesim_store_reference_waveform(channel, 8), 1);
        EXPECT_EQ(vqscopesim_store_reference_waveform(9, channel), 1);
        EXPECT_EQ(vqscopesim_read_waveform(channel, out, out, 4), 1);
        EXPECT_EQ(vqscopesim_download_record(channel, 2, 0, 0, out, 4), 1);
    }
    EXPECT_EQ(out[0], -3.0);
    EXPECT_TRUE(Snapshot::take() == before);
}

// The sanitizers' allocators do not return null: there the test is left out rather than skipped.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(SimTest, AFailedAllocationGives903AndTheChannelKeepsWhatItHeld) {
    open();
    ASSERT_EQ(load(8, {1.0, 2.0}, 1, 1e-6, 0.5, 0.25), 0);
    // A source of 32 MiB whose copy cannot be had.
    std::vector<double> big(size_t{4} << 20, 3.0);
    ASSERT_EQ(load(0, big), 0);
    big.clear();
    big.shrink_to_fit();
    const Snapshot before = Snapshot::take();
    const std::vector<double> small{7.0};
    {
        vqtest::AddressSpaceCap cap(8ul << 20);
        ASSERT_TRUE(cap.ok());
        EXPECT_EQ(vqscopesim_load_waveform(8, small.data(), 1, 0xffffffffu, 1, 4, 1, 0, 1, 0),
                  VQSCOPE_ERROR_NO_MEMORY);
        EXPECT_EQ(vqscopesim_upload_record(8, small.data(), 1, 0xffffffffu, 1, 4, 1, 0, 1, 0),
                  VQSCOPE_ERROR_NO_MEMORY);
        EXPECT_EQ(vqscopesim_store_reference_waveform(9, 0), VQSCOPE_ERROR_NO_MEMORY);
    }
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_EQ(read_volts(8), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(vqscopesim_channel_preamble[9].enabled, 0);
}
#endif

}  // namespace
