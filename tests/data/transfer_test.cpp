// Record download and upload in chunks through the block buffers, the waveform load's encoding
// and the reference store, on hardware; routing of each to the simulated instrument.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/address_space_cap.hpp"
#include "support/standin.hpp"

namespace {

using vqtest::AddressSpaceCap;
using vqtest::HardwareTest;
using vqtest::Op;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12000101;

// Fixture for every hardware-side test here. The helpers turn the logged operations into address
// and byte-count pairs, so a test can compare the whole block traffic, order included, in one
// expression.
class TransferTest : public HardwareTest {
protected:
    // Starts from the model's defaults and overrides just these four sizes, so the block buffer
    // address stays the one `vqlinkctl_default_config` gives. The sizes are in bytes; a test whose
    // record exceeds the 4 MiB default memory must pass a larger one.
    int open_sizes(uint32_t maximum_transfer, uint32_t download, uint32_t upload,
                   uint32_t memory = 4u << 20) {
        vqlinkctl_config c = vqlinkctl_default_config(kModel);
        c.maximum_transfer_size = maximum_transfer;
        c.download_buffer_size = download;
        c.upload_buffer_size = upload;
        c.memory_size = memory;
        return open(c, "PXI0::5::INSTR");
    }
    // Keeps the log's order, which the span comparisons rely on.
    std::vector<Op> blocks(int h, vqlinkctl_kind kind) {
        std::vector<Op> out;
        for (const Op &op : ops(h))
            if (op.kind == kind) out.push_back(op);
        return out;
    }
    // The second number is a count of bytes, not of points: 4 points of 2 bytes give 8.
    static std::vector<std::pair<uint32_t, uint32_t>> spans(const std::vector<Op> &calls) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Op &op : calls) out.emplace_back(op.address, op.count);
        return out;
    }
};

using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

// Neighbouring points differ by one, so a chunk copied to the wrong place or from the wrong
// address shows up in a plain comparison.
std::vector<int16_t> ramp(size_t n, int16_t first = 1) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + i);
    return v;
}

// ---- download ----

TEST_F(TransferTest, ARecordThatFitsMovesWithOneQueryAndTheCallersWindow) {
    // The 20-byte record fits the 1024-byte download buffer, so one query covers it. The transfer
    // size of 8 then splits the reading alone: 8 + 8 + 4 bytes.
    int h = open_sizes(8, 1024, 1024);
    const auto codes = ramp(10);
    vqlinkctl_memory_write(h, 2000, codes.data(), 20);
    reply(h, "2000");
    // The eleventh element is a guard: it must still be -1 afterwards, which shows that nothing is
    // written past the ten points asked for.
    std::vector<int16_t> got(11, -1);
    EXPECT_EQ(vqscopeM_download_record(h, 8, 10, 0.5, 2.5, got.data(), 1), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:FORM:DATA INT,16", "1:TRAC:LOAD:REF1? 0.5,2.5,10"}));
    // Reading starts at the address in the reply, 2000, and each piece advances it by the bytes
    // already read.
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKIN)), (Spans{{2000, 8}, {2008, 8}, {2016, 4}}));
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 10), codes);
    EXPECT_EQ(got[10], -1);
}

TEST_F(TransferTest, ALargerRecordMovesInChunksWithProportionalWindows) {
    // 10 points of 2 bytes against a buffer of 8 bytes: chunks of 4, 4 and 2 points.
    int h = open_sizes(8, 8, 1024);
    const auto codes = ramp(10);
    // The three chunks lie at unrelated addresses, so the record comes out right only if each
    // chunk is read from the reply to its own query.
    vqlinkctl_memory_write(h, 100, codes.data(), 8);
    vqlinkctl_memory_write(h, 200, codes.data() + 4, 8);
    vqlinkctl_memory_write(h, 300, codes.data() + 8, 4);
    replies(h, {"100", "200", "300"});
    std::vector<int16_t> got(11, -1);
    EXPECT_EQ(vqscopeM_download_record(h, 0, 10, 1.0, 2.0, got.data(), 1), 0);
    // Each window takes the share of 1.0 to 2.0 that its points have in the record: 4 of 10 points
    // end at 1.4, the next 4 at 1.8, and the last 2 at 2.
    EXPECT_EQ(sent(h), (std::vector<std::string>{"FORM:DATA INT,16", "TRAC:LOAD:INP1? 1,1.4,4",
                                                 "TRAC:LOAD:INP1? 1.4,1.8,4", "TRAC:LOAD:INP1? 1.8,2,2"}));
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKIN)), (Spans{{100, 8}, {200, 8}, {300, 4}}));
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 10), codes);
    EXPECT_EQ(got[10], -1);
}

TEST_F(TransferTest, EightMebibyteTransfersGiveChunksOf8000000BytesAndNeverPassTheCount) {
    // One chunk of 4,000,000 points, then one point: the download buffer is smaller than a
    // chunk, so the last chunk must be held to the points remaining.
    const uint32_t count = 4000001;
    // The record takes 8,000,002 bytes, more than the default 4 MiB of instrument memory, hence
    // the 9 MiB.
    int h = open_sizes(8388608, 1, 1u << 20, 9u << 20);
    std::vector<int16_t> record(count);
    // The cast wraps the values to 16 bits. As 7 is odd, the pattern repeats only after 65,536
    // points, so a chunk shifted by a few points would not compare equal.
    for (uint32_t i = 0; i < count; ++i) record[i] = static_cast<int16_t>(i * 7);
    vqlinkctl_memory_write(h, 0, record.data(), count * 2);
    replies(h, {"0", "8000000"});
    std::vector<int16_t> got(count + 1, -1);
    EXPECT_EQ(vqscopeM_download_record(h, 1, count, 0.0, 4000001.0, got.data(), 1), 0);
    const auto queries = sent(h);
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[1], "TRAC:LOAD:INP2? 0,4e+06,4000000");
    // The window is one unit per point, from 4000000 to 4000001, but both ends are printed with
    // six significant digits and so read 4e+06. Only the point count tells this query from an
    // empty window.
    EXPECT_EQ(queries[2], "TRAC:LOAD:INP2? 4e+06,4e+06,1");
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKIN)), (Spans{{0, 8000000}, {8000000, 2}}));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), got.begin()));
    EXPECT_EQ(got[count], -1);

    // With 8-byte points a chunk is 1,000,000 points; block reads may be up to 8,388,608 bytes.
    clear_log(h);
    // Both replies name address 0, since this part checks the block sizes and not the values:
    // 1,000,000 points of 8 bytes, then the one point left.
    replies(h, {"0", "0"});
    std::vector<double> wide(1000001);
    EXPECT_EQ(vqscopeM_download_record(h, 1, 1000001, 0.0, 1.0, wide.data(), 4), 0);
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKIN)), (Spans{{0, 8000000}, {0, 8}}));
}

TEST_F(TransferTest, BlockPiecesAreWholePointsWhenTheTransferSizeIsNotAMultiple) {
    // A transfer size of 5 holds two whole 2-byte points, so pieces are 4 bytes and the 10-byte
    // record goes as 4 + 4 + 2. A 5-byte piece would cut a point in half.
    int h = open_sizes(5, 1024, 1024);
    const auto codes = ramp(5, -2);
    vqlinkctl_memory_write(h, 64, codes.data(), 10);
    reply(h, "64");
    std::vector<int16_t> got(5, 99);
    EXPECT_EQ(vqscopeM_download_record(h, 0, 5, 0.0, 1.0, got.data(), 1), 0);
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKIN)), (Spans{{64, 4}, {68, 4}, {72, 2}}));
    EXPECT_EQ(got, codes);
}

TEST_F(TransferTest, ZeroPointsOnlySelectTheFormat) {
    int h = open_sizes(8, 8, 8);
    // The injected 7 must come back as the result, so a positive status from the format command is
    // neither dropped nor turned into an error.
    vqlinkctl_fail_matching(h, "FORM:DATA", 7);  // a positive status passes through
    int32_t untouched = -1;
    EXPECT_EQ(vqscopeM_download_record(h, 0, 0, 0.0, 1.0, &untouched, 2), 7);
    EXPECT_EQ(sent(h), std::vector<std::string>{"FORM:DATA INT,32"});
    EXPECT_EQ(untouched, -1);
    // A null buffer is refused even for no points, before the format is selected.
    clear_log(h);
    EXPECT_EQ(vqscopeM_download_record(h, 0, 0, 0.0, 1.0, nullptr, 2), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty()) << vqtest::describe(ops(h));
}

TEST_F(TransferTest, SizesBelowOnePointAreRefusedBeforeAnythingIsSent) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *name;
        uint32_t maximum_transfer, download, upload, type, count;
        bool download_refused, upload_refused;
    };
    // The limit is whole points per size: 7 / 8 is 0 for the first case, and an upload buffer of 3
    // bytes holds no 4-byte point in the fourth. In the last case 2 points of 4 bytes exactly fill
    // the 8 bytes and are accepted.
    const Case cases[] = {
        {"transfer below one point", 7, 1024, 1024, 4, 1, true, true},
        {"no transfer at all", 0, 1024, 1024, 0, 1, true, true},
        {"buffers and transfer of one byte", 1, 1, 1, 1, 2, true, true},
        {"upload buffer below one point", 8, 1024, 3, 2, 2, false, true},
        {"small buffers that still hold the record", 8, 8, 8, 2, 2, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_instruments();
        int h = open_sizes(c.maximum_transfer, c.download, c.upload);
        // Four doubles are 32 bytes, enough for the largest download accepted here, 2 points of 4
        // bytes.
        std::vector<double> buffer(4, 0.0);
        if (c.download_refused) {
            EXPECT_EQ(vqscopeM_download_record(h, 0, c.count, 0, 1, buffer.data(), c.type),
                      VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_TRUE(ops(h).empty());
        } else {
            reply(h, "0");
            EXPECT_EQ(vqscopeM_download_record(h, 0, c.count, 0, 1, buffer.data(), c.type), 0);
            // Drops the download's traffic, so that the empty log checked below speaks for the
            // upload alone.
            clear_log(h);
        }
        if (c.upload_refused) {  // an accepted upload is not tried: it would wait half a second
            EXPECT_EQ(vqscopeM_upload_record(h, 8, buffer.data(), 1, c.count, 1, c.type, 1, 0, 1, 0),
                      VQSCOPE_ERROR_OUT_OF_RANGE);
            EXPECT_TRUE(ops(h).empty());
        }
    }
}

TEST_F(TransferTest, ByteSizesDoNotWrapAt32Bits) {
    // 2^29 points of 8 bytes are 2^32 bytes: larger than the download buffer, not 0.
    int h = open_sizes(1u << 20, 2u << 20, 2u << 20);
    // With the query failing, the chunk size can be read from the command text without a 4 GiB
    // buffer behind it.
    vqlinkctl_fail_matching(h, "TRAC:LOAD", -9);
    // The first block's query fails, so nothing is written to the buffer the size claims.
    double never_written = 0.0;
    EXPECT_EQ(vqscopeM_download_record(h, 0, 1u << 29, 0.0, 1.0, &never_written, 4), -9);
    const auto queries = sent(h);
    ASSERT_EQ(queries.size(), 2u);
    // The text after the last comma is the point count: 2^20 bytes of transfer size / 8 = 131072.
    // Had the byte size wrapped to 0, the record would have seemed to fit and the query would have
    // asked for all 2^29 points.
    EXPECT_EQ(queries[1].substr(queries[1].rfind(',')), ",131072");
}

TEST_F(TransferTest, DownloadFailuresStopAtOnceAndKeepWhatWasRead) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path");
    // A size of 4 bytes makes chunks of 2 points, so the 4 points need two queries.
    int h = open_sizes(4, 4, 1024);
    const auto codes = ramp(4, 10);
    vqlinkctl_memory_write(h, 0, codes.data(), 8);
    // The second chunk's address lies past the instrument memory: its block read fails.
    replies(h, {"0", "4194303"});
    // Address 4194303 is the last byte of the 4 MiB memory, so a 4-byte read from it runs over the
    // end. The -1 values show which points were never delivered.
    std::vector<int16_t> got(4, -1);
    EXPECT_EQ(vqscopeM_download_record(h, 0, 4, 0.0, 1.0, got.data(), 1), VQLINK_ERR_ADDRESS);
    EXPECT_EQ(got, (std::vector<int16_t>{10, 11, -1, -1}));
    // The format command and both queries: the failure comes from the block read after the second
    // query was answered.
    EXPECT_EQ(sent(h).size(), 3u);

    clear_log(h);
    // A channel index of 12 and, below, a type of 5 are each one past the accepted range and must
    // leave the log empty.
    EXPECT_EQ(vqscopeM_download_record(h, 12, 4, 0.0, 1.0, got.data(), 1), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_download_record(h, 0, 4, 0.0, 1.0, got.data(), 5), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
    EXPECT_EQ(vqscopeM_download_record(h, 0, 4, 0.0, 1.0, got.data(), 1), VQLINK_ERR_TIMEOUT);  // no reply
    // The format command and the first query; the time-out ends the download before a second query
    // goes out.
    EXPECT_EQ(sent(h).size(), 2u);
}

// ---- upload (each one waits half a second after the preamble) ----

TEST_F(TransferTest, UploadChunksRestartAtTheBlockBufferWithTheirWindows) {
    // 10 points of 2 bytes, an upload buffer of 8 bytes, block calls of at most 4 bytes.
    int h = open_sizes(4, 1024, 8);
    // `open_sizes` leaves the block buffer address alone, so the default configuration gives the
    // one in use.
    const uint32_t base = vqlinkctl_default_config(kModel).block_buffer_addr;
    const auto codes = ramp(10);
    EXPECT_EQ(vqscopeM_upload_record(h, 8, codes.data(), 1, 10, 3, 1, 1e-6, 2e-6, 0.01, 0.5), 0);
    const std::string b = std::to_string(base);
    // The windows count from 0 in steps of the 1e-6 increment, so 4 points end at 4e-06. The 2e-6
    // argument appears in the preamble only and does not shift them.
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:FORM:DATA INT,16", "0:TRAC:PRE REF1,1,10,3,1e-06,2e-06,0.01,0.5",
                                        "0:TRAC:LOAD:REF1 0,4e-06,4," + b, "0:TRAC:LOAD:REF1 4e-06,8e-06,4," + b,
                                        "0:TRAC:LOAD:REF1 8e-06,1e-05,2," + b}));
    // Each 8-byte chunk goes out as two 4-byte pieces and the next one starts at the base again,
    // overwriting the one before. The last chunk has 2 points and needs one piece.
    EXPECT_EQ(spans(blocks(h, VQLINKCTL_BLKOUT)),
              (Spans{{base, 4}, {base + 4, 4}, {base, 4}, {base + 4, 4}, {base, 4}}));
    int16_t held[4] = {};
    vqlinkctl_memory_read(h, base, held, 8);
    EXPECT_EQ(held[0], 9);  // the last chunk
    EXPECT_EQ(held[1], 10);
    EXPECT_EQ(held[2], 7);  // left from the second chunk
}

TEST_F(TransferTest, UploadOfZeroPointsSendsOnlyFormatAndPreamble) {
    int h = open_sizes(8, 8, 8);
    vqlinkctl_fail_matching(h, "TRAC:PRE", 3);
    // Unlike the download, the upload accepts a null buffer when there are no points. The positive
    // 3 from the preamble is passed through as the result.
    EXPECT_EQ(vqscopeM_upload_record(h, 9, nullptr, 16, 0, 1, 4, 1e-6, 0, 1, 0), 3);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"FORM:DATA REAL,64", "TRAC:PRE REF2,16,0,1,1e-06,0,1,0"}));
}

TEST_F(TransferTest, UploadFailuresStopAtOnce) {
    int h = open_sizes(8, 8, 8);
    const auto codes = ramp(4);
    vqlinkctl_fail_matching(h, "TRAC:PRE", -4);  // before the wait
    EXPECT_EQ(vqscopeM_upload_record(h, 8, codes.data(), 1, 4, 1, 1, 1, 0, 1, 0), -4);
    // Just the format command and the preamble were sent, so no load command follows a refused
    // preamble.
    EXPECT_EQ(sent(h).size(), 2u);
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);
    EXPECT_EQ(vqscopeM_upload_record(h, 12, codes.data(), 1, 4, 1, 1, 1, 0, 1, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_upload_record(h, 8, codes.data(), 1, 4, 1, 5, 1, 0, 1, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
}

// ---- waveform load ----

template <class T>
std::vector<T> uploaded(int h, size_t n) {
    // Gives the whole record only if it went up as a single chunk, because later chunks overwrite
    // the start of the block buffer. The records loaded below are at most 64 bytes.
    std::vector<T> out(n);
    vqlinkctl_memory_read(h, vqlinkctl_default_config(kModel).block_buffer_addr, out.data(),
                          static_cast<uint32_t>(n * sizeof(T)));
    return out;
}

TEST_F(TransferTest, LoadEncodesEachTypeExactly) {
    int h = open(kModel);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    {
        SCOPED_TRACE("8-bit: the low byte of a truncated 16-bit integer");
        // With an increment of 0.01, 1.279 becomes 127.9 and is cut to 127, while 2.0 becomes 200,
        // whose low byte reads as -56. 400.0 gives 40000, outside 16 bits; that and NaN become
        // -32768, whose low byte is 0.
        const std::vector<double> v{1.279, -1.279, 2.0, 1.28, -1.2899, 400.0, -327.69, nan};
        ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 8, 1, 0, 1e-6, 0, 0.01, 0), 0);
        EXPECT_EQ(uploaded<int8_t>(h, 8), (std::vector<int8_t>{127, -127, -56, -128, -128, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("16-bit, with an origin");
        // The origin 0.5 is subtracted before truncation: 32768.4 gives 32767.9 and so 32767, but
        // 32768.5 gives 32768, which no longer fits and becomes -32768. Rounding is toward zero,
        // as -2.9 gives -3.4 and then -3.
        const std::vector<double> v{32768.4, -32767.4, 32768.5, -32768.6, 2.9, -2.9, inf, nan};
        ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 8, 1, 1, 1e-6, 0, 1.0, 0.5), 0);
        EXPECT_EQ(uploaded<int16_t>(h, 8),
                  (std::vector<int16_t>{32767, -32767, -32768, -32768, 2, -3, -32768, -32768}));
    }
    {
        SCOPED_TRACE("32-bit");
        // The range check applies to the truncated value: 2147483647.9 still gives INT32_MAX and
        // -2147483648.9 is a genuine INT32_MIN. The other INT32_MIN results stand for values out
        // of range or NaN.
        const std::vector<double> v{2147483647.9, 2147483648.0, -2147483648.9, -2147483649.0, -7.9, nan};
        ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 6, 1, 2, 1e-6, 0, 1.0, 0), 0);
        EXPECT_EQ(uploaded<int32_t>(h, 6), (std::vector<int32_t>{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN, -7,
                                                                 INT32_MIN}));
    }
    {
        SCOPED_TRACE("32-bit floats, the y values not applied");
        // The increment 0.5 and origin 9 would turn 0.1 into -17.8 if they were applied; the value
        // must arrive as 0.1f instead.
        const std::vector<double> v{0.1, -2.5, 1.0 / 3.0};
        ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 3, 1, 3, 1e-6, 0, 0.5, 9), 0);
        EXPECT_EQ(uploaded<float>(h, 3), (std::vector<float>{0.1f, -2.5f, static_cast<float>(1.0 / 3.0)}));
    }
    {
        SCOPED_TRACE("64-bit floats through single precision");
        const std::vector<double> v{0.1, 1.0 / 3.0};
        ASSERT_EQ(vqscopeM_load_waveform(h, 8, v.data(), 1, 2, 1, 4, 1e-6, 0, 0.5, 9), 0);
        const auto got = uploaded<double>(h, 2);
        EXPECT_EQ(got[0], static_cast<double>(0.1f));
        // Guards the check above: 0.1 loses digits in single precision, so a direct copy of the
        // double would be noticed.
        EXPECT_NE(got[0], 0.1);
        EXPECT_EQ(got[1], static_cast<double>(static_cast<float>(1.0 / 3.0)));
    }
    // The log still starts with the first load, so entry 0 is its format command and entry 1 its
    // preamble, carrying 8 points and the increment 0.01.
    EXPECT_EQ(sent(h)[1], "TRAC:PRE REF1,1,8,1,1e-06,0,0.01,0");
}

TEST_F(TransferTest, LoadRefusesBadTypesAndMissingMemoryBeforeSending) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    const double v[1] = {1.0};
    EXPECT_EQ(vqscopeM_load_waveform(h, 8, v, 1, 1, 1, 5, 1e-6, 0, 1, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    {
        // The record would need about 32 GiB, which the cap makes fail whatever the host has. The
        // array holds a single value, so the allocation must fail before any point is read.
        // Address and thread sanitizers reserve huge address ranges themselves, so the block is
        // left out of those builds.
        AddressSpaceCap cap;
        ASSERT_TRUE(cap.ok());
        EXPECT_EQ(vqscopeM_load_waveform(h, 8, v, 1, 0xffffffffu, 1, 4, 1e-6, 0, 1, 0),
                  VQSCOPE_ERROR_NO_MEMORY);
    }
#endif
    EXPECT_TRUE(ops(h).empty());
    // A failed upload is returned (the temporary record is released all the same).
    vqlinkctl_fail_matching(h, "TRAC:PRE", -6);
    // The load hands back the upload's own status, here the -6 injected for the preamble.
    EXPECT_EQ(vqscopeM_load_waveform(h, 8, v, 1, 1, 1, 1, 1e-6, 0, 1, 0), -6);
    EXPECT_EQ(vqscopeM_load_waveform(h, 12, v, 1, 1, 1, 1, 1e-6, 0, 1, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
}

// ---- reference store ----

TEST_F(TransferTest, StoreSendsDestinationThenSource) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 8, 0), 0);
    // Either side may be an input or a reference: index 3 is INP4 as destination and 11 is REF4 as
    // source.
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 3, 11), 0);
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 12, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 8, -1), VQSCOPE_ERROR_OUT_OF_RANGE);
    // Two commands for four calls: a bad index on either side is refused without sending anything.
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:TRAC:COPY:REF1 INP1", "0:TRAC:COPY:INP4 REF4"}));
}

// ---- simulated instrument ----

TEST_F(SimTest, TransfersCheckTheChannelWhereTheirTwinsExpectIt) {
    int h = open();
    const double v[2] = {1.0, 2.0};
    const int16_t codes[2] = {1, 2};
    int16_t got[2] = {-1, -1};
    // The load and the download reach their twins before any check; the twins refuse with 1.
    EXPECT_EQ(vqscopeM_load_waveform(h, 12, v, 1, 2, 1, 9, 1e-6, 0, 1, 0), 1);
    // Both the channel and the type are invalid here, yet the result is the twin's 1 and not the
    // out-of-range error that hardware calls give.
    EXPECT_EQ(vqscopeM_download_record(h, -1, 2, 0, 1, got, 9), 1);
    EXPECT_EQ(got[0], -1);
    // The upload and the store convert their indexes first.
    EXPECT_EQ(vqscopeM_upload_record(h, 12, codes, 1, 2, 1, 1, 1e-6, 0, 1, 0), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 8, 12), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_upload_record(h, 10, codes, 1, 2, 1, 1, 1e-6, 0, 0.5, 0), 0);
    // Both indexes are in range, so the conversion accepts them and the 1 comes from the twin. The
    // upload to channel 10 just before succeeded, but that does not switch the channel on.
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 11, 10), 1);  // channel 10 is off
    EXPECT_EQ(vqscopeM_store_reference_waveform(h, 8, 0), 0);
}

}  // namespace
