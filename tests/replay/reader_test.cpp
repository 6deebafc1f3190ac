// The trace reader on hostile input, the writer's lines read back, and the player's matching.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "player.hpp"
#include "trace_format.hpp"

namespace {

using vqtrace::Call;
using vqtrace::Op;

const std::string kHeader = "{\"vqlink_trace\":1,\"id\":\"00ff\"}\n";

// Without a directory descriptor (dir -1) a call that names a block file is refused, so only
// inline "data" blocks can be read. Tests with block files pass the fixture's fd_.
std::optional<vqtrace::Trace> parse(const std::string &text, std::string &error, int dir = -1) {
    return vqtrace::parse_trace(text, dir, error);
}

// Round trip: calls built in memory go through json_line and back through parse_trace. The values
// sit at the edges of what a line has to carry, such as all 256 byte values, an empty block and
// the smallest 32-bit integer.
TEST(TraceReader, EveryCallReadsBackAsWritten) {
    std::string all_bytes;
    for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    std::vector<Call> calls;
    // The common values are set before fill runs, so a fill can override them, as add does with
    // its status. The number n comes from the calls pushed so far and thus runs 1, 2, 3 in the
    // order of the make lines.
    auto make = [&](Op op, auto fill) {
        Call c;
        c.op = op;
        c.n = calls.size() + 1;
        c.h = 4096;
        c.status = -7;
        fill(c);
        calls.push_back(c);
    };
    make(Op::add, [](Call &c) { c.text = "PXI0::1::INSTR"; c.type = 514; c.status = 0; });
    // substr(1) leaves out the NUL and keeps the bytes 1 to 255; the send that follows carries all
    // 256 values, NUL included.
    make(Op::card, [&](Call &c) { c.h = 0; c.index = 3; c.text = all_bytes.substr(1); c.type = 65535; });
    make(Op::send, [&](Call &c) { c.flag = 1; c.text = all_bytes; });
    make(Op::receive, [](Call &c) { c.flag = 1; c.format = "%255[^\n]"; c.text = "a \"quoted\" \\ reply\r"; });
    // The explicit length 7 is needed: built from the literal alone, the string would end at the
    // embedded NUL with 4 characters. The reply must keep the NUL and the two bytes after it.
    make(Op::strout, [](Call &c) { c.text = std::string("*RST\0x\n", 7); c.count = 7; });
    make(Op::blkin, [&](Call &c) {
        // The address fits 32 bits but the end of the block does not: 0xfffffff0 + 256 is
        // 0x1000000f0. The reader has to take such a line as written and may not refuse it for the
        // sum.
        c.address = 0xfffffff0u; c.count = 256; c.block.present = true;
        c.block.bytes.assign(all_bytes.begin(), all_bytes.end());
    });
    // A block of zero bytes is still a present block. It must read back with present set, unlike
    // the failed blkin after it, which has a count of 10 and no block at all.
    make(Op::blkout, [](Call &c) { c.address = 1; c.count = 0; c.block.present = true; });
    make(Op::blkin, [](Call &c) { c.count = 10; });  // failed: no bytes
    make(Op::model, [](Call &c) { c.status = 0xffffffffu; });
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the value cannot
    // be spelled as a negated int literal.
    make(Op::tmo_disable, [](Call &c) { c.number = -2147483647 - 1; });
    make(Op::tmo_enable, [](Call &c) { c.number = 2000; });
    make(Op::error_description, [](Call &c) { c.h = 0; c.number = -5; c.second = 9; });
    // 7.1f widened to double is not 7.1 but about 7.0999999. The comparison below is exact, so the
    // line has to carry enough digits to restore the same double.
    make(Op::instr_revision_query, [](Call &c) { c.revision = static_cast<double>(7.1f); });
    make(Op::abort, [](Call &c) { c.text = "ABOR"; });
    std::string text = kHeader;
    // With an empty block file name the bytes go into the line itself, which is why the text can
    // be parsed without a directory.
    for (const Call &c : calls) text += vqtrace::json_line(c, "", "2026-01-01T00:00:00Z");
    std::string error;
    auto trace = parse(text, error);
    ASSERT_TRUE(trace) << error;
    // Fatal on purpose: the loop indexes both lists with the same i, and a shorter parsed list
    // would be read past its end.
    ASSERT_EQ(trace->calls.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call &a = calls[i], &b = trace->calls[i];
        SCOPED_TRACE(std::string(vqtrace::op_name(a.op)));
        EXPECT_EQ(b.op, a.op);
        EXPECT_EQ(b.n, a.n);
        EXPECT_EQ(b.line, i + 2);
        // The two operations whose fill sets h to 0 are left out; nothing is asserted about the
        // handle they read back with.
        if (a.op != Op::card && a.op != Op::error_description) { EXPECT_EQ(b.h, a.h); }
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.text, a.text);
        EXPECT_EQ(b.format, a.format);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.index, a.index);
        EXPECT_EQ(b.number, a.number);
        EXPECT_EQ(b.second, a.second);
        EXPECT_EQ(b.address, a.address);
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(b.revision, a.revision);
        EXPECT_EQ(b.block.present, a.block.present);
        EXPECT_EQ(b.block.bytes, a.block.bytes);
    }
}

std::string line_with(const std::string &fields) { return kHeader + "{\"n\":1," + fields + "}\n"; }

// Each case holds one fault, and its expected text is looked for as a substring of the error.
// Cases with a "line N" prefix also pin where the fault is reported; the others pin the reason
// alone.
TEST(TraceReader, RefusesMalformedLinesNamingTheLine) {
    const std::string call = "{\"n\":1,\"op\":\"clear\",\"h\":5,\"status\":0}\n";
    // Ends in a comma so that each case can append its own count and data. "AAA=" decodes to 2
    // bytes and so contradicts a count of 3, while "AAB=" has the right length but sets bits that
    // the padding drops.
    const std::string block = "\"op\":\"blkin\",\"h\":5,\"address\":0,\"status\":0,";
    const struct {
        std::string text;
        const char *error;
    } cases[] = {
        {"", "empty trace"},
        {"{\"vqlink_trace\":1}", "line 1: truncated"},
        {"{\"id\":\"00\"}\n", "line 1: not a vqlink trace"},
        {"{\"vqlink_trace\":2}\n", "line 1: trace format version 2 is newer"},
        {"{\"vqlink_trace\":\"1\"}\n", "line 1: the trace version is not a positive integer"},
        {"{\"vqlink_trace\":1,\"id\":\"../x\"}\n", "line 1: \"id\" is not a short hexadecimal text"},
        {kHeader + call + "{\"n\":2,\"op\":\"clear\",\"h\":5}\n", "line 3: no \"status\""},
        {line_with("\"op\":\"format_disk\",\"h\":5,\"status\":0"), "line 2: unknown operation"},
        {line_with("\"op\":\"clear\",\"h\":5,\"status\":0,\"x\":[1]"), "line 2: nested objects"},
        {line_with("\"op\":\"clear\",\"h\":5,\"status\":99999999999"), "line 2: \"status\" is not inside its range"},
        {line_with("\"op\":\"clear\",\"h\":5,\"status\":123456789012345678901234"), "line 2: an integer outside 64 bits"},
        {line_with("\"op\":\"clear\",\"op\":\"clear\",\"h\":5,\"status\":0"), "line 2: key \"op\" given twice"},
        {kHeader + "{\"n\":1,\"op\":\"clear\",\"h\":5,\"status\":0} x\n", "line 2: text after the object"},
        {line_with("\"op\":\"send\",\"h\":5,\"flag\":0,\"command\":\"\\u0100\",\"status\":0"), "above U+00FF"},
        {line_with("\"op\":\"send\",\"h\":5,\"flag\":0,\"command\":\"\xc3\xa9\",\"status\":0"), "non-ASCII byte"},
        {kHeader + "{\"n\":1,\"op\":\"send\",\"h\":5,\"flag\":0,\"command\":\"abc\n", "line 2: unterminated string"},
        {line_with(block + "\"count\":3,\"data\":\"AAA=\""), "holds 2 bytes"},
        {line_with(block + "\"count\":2,\"data\":\"AAB=\""), "not canonical base64"},
        {line_with(block + "\"count\":2,\"data\":\"AA=A\""), "not canonical base64"},
        {line_with("\"op\":\"blkin\",\"h\":5,\"address\":-1,\"count\":2,\"status\":0"), "\"address\" is not inside its range"},
        {line_with(block + "\"count\":2,\"file\":\"x.blocks\",\"offset\":0"), "no directory"},
        {kHeader + std::string(vqtrace::kMaxLine + 1, ' ') + "\n", "line 2: longer than the format allows"},
        {line_with("\"op\":\"send\",\"h\":5,\"flag\":0,\"command\":\"" + std::string(vqtrace::kMaxText + 1, 'a') + "\",\"status\":0"),
         "longer than the format allows"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.text, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "wanted \"" << c.error << "\", got \"" << error << "\"";
    }
}

// Each byte sequence may have one spelling only. "AAE=" ends in E = 000100, whose last two bits
// are unused and zero, and gives 0, 1. "AAF=" ends in F = 000101 and would give the same bytes, so
// it is refused for the set bit.
TEST(TraceReader, Base64IsCanonicalOnly) {
    const struct {
        const char *text;
        bool ok;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"", true, {}},
        {"AA==", true, {0}},
        {"AAE=", true, {0, 1}},
        {"/+8A", true, {0xff, 0xef, 0}},
        {"AB==", false, {}},  // dropped bits set
        {"AAF=", false, {}},
        {"A===", false, {}},
        {"AA", false, {}},  // unpadded
        {"AA==AA==", false, {}},
        {"A A=", false, {}},
        {"AA-_", false, {}},  // the URL alphabet
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> out;
        EXPECT_EQ(vqtrace::decode_base64(c.text, out), c.ok) << c.text;
        // The output is compared for accepted texts only; what a refused text leaves in it is not
        // part of the contract tested here.
        if (c.ok) { EXPECT_EQ(out, c.bytes) << c.text; }
    }
}

// A directory holding a trace's block files, removed afterwards.
class TraceDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array, and dir_ may be set only after the call.
        char pattern[] = "/tmp/vqreader.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Block file names in a trace are looked up relative to this descriptor, which the tests
        // hand to parse. It stays open for the whole test because blocks are also read after
        // parsing.
        fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override {
        close(fd_);
        // Recursive because tests also leave a subdirectory and a symbolic link here; rm removes
        // the link itself and not the file it points to.
        ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0);
    }
    // Replaces a file of the same name, which the block comparison test relies on when it rewrites
    // t.blocks for each case. The stream is a temporary, so the file is flushed and closed before
    // the function returns.
    void write(const std::string &name, const std::string &text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // The offset counts from the first byte after the block file's header: offset 0 in a file made
    // of header + "0123456789" is the '0'. The returned line already ends in a newline.
    static std::string block_line(const std::string &file, int offset, int count) {
        return "{\"n\":1,\"op\":\"blkin\",\"h\":5,\"address\":0,\"count\":" + std::to_string(count) + ",\"file\":\"" +
               file + "\",\"offset\":" + std::to_string(offset) + ",\"status\":0}\n";
    }
    std::string dir_;
    int fd_ = -1;
};

// A reference must be a plain name of a regular file whose header carries the trace's id, and its
// range must lie inside the data. With 10 bytes of data, offset 4 with count 6 ends exactly at 10
// and is read; count 7 would end at 11 and is refused. Offset 11 is refused even for an empty
// block.
TEST_F(TraceDirectory, BlockFilesStayInsideTheTraceDirectoryAndBelongToTheTrace) {
    write("t.blocks", vqtrace::block_file_header("00ff") + "0123456789");
    write("foreign.blocks", vqtrace::block_file_header("abcd") + "0123456789");
    // The link points to a file that exists on the system, so the refusal comes from its being a
    // link and not from a missing target.
    ASSERT_EQ(symlink("/etc/passwd", (dir_ + "/link.blocks").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/sub.blocks").c_str(), 0700), 0);
    const struct {
        std::string line;
        const char *error;  // null: read
    } cases[] = {
        {block_line("t.blocks", 0, 10), nullptr},
        {block_line("t.blocks", 4, 6), nullptr},
        {block_line("t.blocks", 4, 7), "runs past the end of t.blocks (10 bytes: truncated?)"},
        {block_line("t.blocks", 11, 0), "runs past the end"},
        {block_line("../t.blocks", 0, 1), "not a plain file name"},
        {block_line("/etc/passwd", 0, 1), "not a plain file name"},
        {block_line(".hidden", 0, 1), "not a plain file name"},
        {block_line("link.blocks", 0, 1), "cannot be opened as a regular file"},
        {block_line("sub.blocks", 0, 1), "cannot be opened as a regular file"},
        {block_line("missing.blocks", 0, 1), "cannot be opened"},
        {block_line("foreign.blocks", 0, 1), "does not belong to this trace"},
    };
    for (const auto &c : cases) {
        std::string error;
        auto trace = parse(kHeader + c.line, error, fd_);
        if (!c.error) {
            ASSERT_TRUE(trace) << error;
            const Call &call = trace->calls[0];
            std::vector<unsigned char> out(call.count);
            ASSERT_TRUE(trace->read_block(call, out.data()));
            EXPECT_EQ(std::string(out.begin(), out.end()), std::string("0123456789").substr(call.block.offset, call.count));
        } else {
            EXPECT_FALSE(trace) << c.line;
            EXPECT_NE(error.find(c.error), std::string::npos) << "wanted \"" << c.error << "\", got \"" << error << "\"";
        }
    }
}

// A trace whose lines straddle the reader's reads (1 MiB each): long commands, short calls.
std::string long_trace(std::size_t calls) {
    std::string text = kHeader;
    // Calls cycle through three kinds: a clear, a send near the longest text allowed, and a send
    // of i characters. The varying lengths keep line ends from falling at regular places in the
    // file.
    for (std::size_t i = 0; i < calls; ++i) {
        Call c;
        c.op = i % 3 == 0 ? Op::clear : Op::send;
        c.n = i + 1;
        c.h = 5;
        c.flag = 1;
        // The subtraction applies last: 7 * i % 1000 is (7 * i) % 1000, from 0 to 999, so a long
        // command never exceeds kMaxText. For i = 1 it is 7 shorter, for i = 145 it is 1015 % 1000
        // = 15 shorter.
        c.text = std::string(i % 3 == 1 ? vqtrace::kMaxText - 7 * i % 1000 : i, static_cast<char>('a' + i % 26));
        text += vqtrace::json_line(c, "", "");
    }
    return text;
}

// Compares the streaming reader with the in-memory parser. Both sides are turned back into JSON
// lines, so one string comparison covers what the format records of a call.
TEST_F(TraceDirectory, AFileIsReadCallByCallAsTheSameTextInMemory) {
    const std::string text = long_trace(200);  // about 4.4 MB
    write("long.jsonl", text);
    std::string error;
    const auto whole = parse(text, error);
    ASSERT_TRUE(whole) << error;
    vqtrace::TraceReader reader;
    ASSERT_TRUE(reader.open((dir_ + "/long.jsonl").c_str(), error)) << error;
    Call c;
    std::size_t i = 0;
    int got = 0;
    // next returns a positive value for each call, 0 at the end of the trace and a negative value
    // on a fault, with the reason in error.
    while ((got = reader.next(c, error)) > 0) {
        ASSERT_LT(i, whole->calls.size());
        const std::string expected = vqtrace::json_line(whole->calls[i], "", "");
        EXPECT_EQ(vqtrace::json_line(c, "", ""), expected) << "call " << i;
        EXPECT_EQ(c.line, i + 2);
        // The reported offset and length cut exactly this line out of the file, newline included,
        // since json_line ends its text with one.
        EXPECT_EQ(text.substr(reader.line_offset(), reader.line_length()), expected) << "where call " << i << " is";
        Call again;
        // Rereading in the middle of the loop also shows that it leaves the sequential position
        // alone: the following next must still deliver the following call. The line number is
        // passed in because an offset alone does not tell it.
        ASSERT_TRUE(reader.reread(reader.line_offset(), reader.line_length(), c.line, again, error)) << error;
        EXPECT_EQ(vqtrace::json_line(again, "", ""), expected);
        EXPECT_EQ(again.line, c.line);
        ++i;
    }
    // Tells a real end from a fault, since both leave the loop; the count after it catches a
    // reader that ends early.
    EXPECT_EQ(got, 0) << error;
    EXPECT_EQ(i, whole->calls.size());
}

TEST_F(TraceDirectory, AFileIsRefusedAtTheLineOfItsFault) {
    const std::string text = long_trace(100);
    const std::size_t lines = 101;
    const struct {
        const char *name;
        std::string contents;
        uint64_t size;  // made sparse to this size when larger than the contents
        std::string error;
    } cases[] = {
        {"empty", "", 0, "empty.jsonl: empty trace (no header line)"},
        {"truncated", text.substr(0, text.size() - 1), 0,
         "truncated.jsonl: line " + std::to_string(lines) + ": truncated (the last line has no line end)"},
        {"long", text + std::string(vqtrace::kMaxLine + 1, ' ') + "\n", 0,
         "long.jsonl: line " + std::to_string(lines + 1) + ": longer than the format allows"},
        {"endless", text + std::string(vqtrace::kMaxLine + 2, ' '), 0,
         "endless.jsonl: line " + std::to_string(lines + 1) + ": longer than the format allows"},
        {"bad", text + "{\"n\":1,\"op\":\"clear\"}\n", 0,
         "bad.jsonl: line " + std::to_string(lines + 1) + ": no \"h\""},
        {"huge", kHeader, (uint64_t{1} << 30) + 1, "huge.jsonl is larger than a trace may be"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name + ".jsonl";
        write(std::string(c.name) + ".jsonl", c.contents);
        // truncate can also extend a file, and the added part reads as zeros without being stored,
        // so the oversized case writes only its header. A size of 0 in the table leaves the file
        // as written.
        if (c.size > c.contents.size()) { ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.size)), 0); }
        std::string error;
        vqtrace::TraceReader reader;
        bool ok = reader.open(path.c_str(), error);
        Call call;
        int got = 0;
        // The loop only drains the reader. A fault may show in open, as ok being false, or later
        // in next, as a negative result, and the check after the loop accepts either.
        while (ok && (got = reader.next(call, error)) > 0) {
        }
        EXPECT_TRUE(!ok || got < 0) << "read to its end";
        EXPECT_NE(error.find(c.error), std::string::npos) << "wanted \"" << c.error << "\", got \"" << error << "\"";
        // Reading the whole file in one call has to refuse it too, with the same reason and line
        // as the call-by-call reader.
        EXPECT_FALSE(vqtrace::read_trace(path.c_str(), error));
        EXPECT_NE(error.find(c.error), std::string::npos) << "read_trace: got \"" << error << "\"";
    }
}

// Two blocks of a little over two chunks in one block file, and the same bytes in memory.
TEST_F(TraceDirectory, BlocksAreComparedWholeAChunkAtATime) {
    // The 100 extra bytes make the last chunk a partial one, so the comparison has to cross two
    // chunk boundaries and then handle a short rest.
    const std::size_t size = 2 * vqtrace::kBlockChunk + 100;
    std::string data(size, '\x11');
    // 7 and 251 share no factor, so the pattern takes 251 different values before it repeats.
    // Bytes compared at a wrong offset therefore differ, unless the error is a multiple of 251.
    for (std::size_t k = 0; k < size; ++k) data[k] = static_cast<char>(k * 7 % 251);
    const struct {
        const char *name;
        std::size_t differs;  // size: not at all
    } cases[] = {
        {"same", size},
        {"first byte", 0},
        {"just past the first chunk", vqtrace::kBlockChunk + 5},
        {"last byte of the first chunk", vqtrace::kBlockChunk - 1},
        {"last byte", size - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string other = data;
        // Flipping one bit guarantees a different byte whatever was there; writing a fixed value
        // might happen to match.
        if (c.differs < size) other[c.differs] = static_cast<char>(other[c.differs] ^ 0x40);
        // Three bytes come first, so the blocks start at offsets 3 and 3 + size, and a comparison
        // that ignored the recorded offset would read the wrong bytes.
        write("t.blocks", vqtrace::block_file_header("00ff") + "xyz" + data + other);
        std::string error;
        auto trace = parse(kHeader + block_line("t.blocks", 3, static_cast<int>(size)) +
                               "{\"n\":2,\"op\":\"blkout\",\"h\":5,\"address\":0,\"count\":" + std::to_string(size) +
                               ",\"file\":\"t.blocks\",\"offset\":" + std::to_string(3 + size) + ",\"status\":0}\n",
                           error, fd_);
        ASSERT_TRUE(trace) << error;
        const Call &a = trace->calls[0], &b = trace->calls[1];
        // Equal blocks give their size as the first difference. An empty optional would therefore
        // fail here even for the case without a difference.
        EXPECT_EQ(vqtrace::first_difference(*trace, a, *trace, b), std::optional<uint64_t>(c.differs));
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char *>(other.data()), size);
        EXPECT_EQ(vqtrace::first_difference(*trace, a, bytes), std::optional<uint64_t>(c.differs));
        // The player compares a written block with the recorded one (the second) the same way.
        vqreplay::Player p;
        // The trace is moved into the player, so the references a and b taken from it must not be
        // used from here on.
        p.load(std::move(*trace), true);
        Call read;
        read.op = Op::blkin;
        read.h = 5;
        read.count = static_cast<uint32_t>(size);
        int status = 0;
        // Strict mode follows the recorded order, so the blkin recorded first has to be played
        // before the blkout can match.
        ASSERT_TRUE(p.play(read, {}, status)) << p.diagnostics();
        Call written = read;
        written.op = Op::blkout;
        // The program writes data while the trace recorded other, so the call matches only if no
        // byte was changed. Only the status is looked at, and it tells the two outcomes apart.
        p.play(written, {reinterpret_cast<const unsigned char *>(data.data()), size}, status);
        if (c.differs == size) {
            EXPECT_EQ(status, 0) << p.diagnostics();
        } else {
            EXPECT_EQ(status, vqreplay::kMismatch);
            // The closing parenthesis belongs to the search text: without it, offset 0 would also
            // be found in any longer number that starts with 0, and the others in numbers they are
            // a prefix of.
            EXPECT_NE(p.diagnostics().find("first different byte at offset " + std::to_string(c.differs) + ")"),
                      std::string::npos) << p.diagnostics();
        }
    }
}

// Positions are relative to the block, not the file: the first call covers "234567", so from 4
// with size 2 gives "67". An empty part is allowed at the very end (from 6) but not beyond it
// (from 7). The largest 64-bit from with size 1 would wrap to 0 if the two were simply added. The
// second call runs the same checks on inline data.
TEST_F(TraceDirectory, APartOfABlockIsReadOnlyInsideIt) {
    write("t.blocks", vqtrace::block_file_header("00ff") + "0123456789");
    std::string error;
    auto trace = parse(kHeader + block_line("t.blocks", 2, 6) +
                           "{\"n\":2,\"op\":\"blkin\",\"h\":5,\"address\":0,\"count\":3,\"data\":\"YWJj\",\"status\":0}\n",
                       error, fd_);
    ASSERT_TRUE(trace) << error;
    const struct {
        std::size_t call;
        uint64_t from;
        std::size_t size;
        const char *bytes;  // null: refused
    } cases[] = {
        {0, 0, 6, "234567"}, {0, 4, 2, "67"}, {0, 6, 0, ""},    {0, 5, 2, nullptr}, {0, 7, 0, nullptr},
        {1, 1, 2, "bc"},     {1, 3, 0, ""},   {1, 2, 2, nullptr}, {0, ~uint64_t{0}, 1, nullptr},
    };
    for (const auto &c : cases) {
        std::string out(c.size, '?');
        const bool ok = trace->read_block_part(trace->calls[c.call], c.from,
                                               {reinterpret_cast<unsigned char *>(out.data()), out.size()});
        EXPECT_EQ(ok, c.bytes != nullptr) << c.call << " from " << c.from;
        if (c.bytes && ok) { EXPECT_EQ(out, c.bytes); }
    }
}

// ---- the player ----

vqtrace::Trace trace_of(const std::vector<std::string> &lines) {
    std::string text = kHeader;
    for (const auto &l : lines) text += l + "\n";
    std::string error;
    auto t = vqtrace::parse_trace(text, -1, error);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. A trace that fails to parse is recorded as a failure and replaced by an empty one.
    EXPECT_TRUE(t) << error;
    return t ? std::move(*t) : vqtrace::Trace();
}

// Builds a call as a program would make it, not as recorded: number, line and status keep their
// defaults. An add gets type 2 because the recorded adds in these tests have it; address and count
// are left to the caller.
Call call(Op op, int64_t h, std::string text = {}, int64_t flag = 0) {
    Call c;
    c.op = op;
    c.h = h;
    c.text = std::move(text);
    c.flag = flag;
    c.type = op == Op::add ? 2 : 0;
    return c;
}

// "A?" is asked twice, with replies 1 and 3, and the last reply comes with status 4. A player that
// answers with the first reply can thus be told from one that answers with the last.
const std::vector<std::string> kTwoQueries = {
    R"({"n":1,"op":"add","h":7,"resource":"R1","type":2,"status":0})",
    R"({"n":2,"op":"send","h":7,"flag":1,"command":"A?","status":0})",
    R"({"n":3,"op":"receive","h":7,"flag":1,"format":"%d","reply":"1","status":0})",
    R"({"n":4,"op":"send","h":7,"flag":1,"command":"B?","status":0})",
    R"({"n":5,"op":"receive","h":7,"flag":1,"format":"%d","reply":"2","status":0})",
    R"({"n":6,"op":"send","h":7,"flag":1,"command":"A?","status":0})",
    R"({"n":7,"op":"receive","h":7,"flag":1,"format":"%d","reply":"3","status":4})",
};

// Of nine recorded calls three are played: the two adds and the clear. Calls 2 to 7 stay unused,
// which makes six. The second send equals the recorded one and is still refused, yet it does not
// count as another mismatch.
TEST(Player, StrictRefusesEveryCallAfterAMismatchOnThatHandleOnly) {
    auto lines = kTwoQueries;
    lines.push_back(R"({"n":8,"op":"add","h":8,"resource":"R2","type":2,"status":0})");
    lines.push_back(R"({"n":9,"op":"clear","h":8,"status":3})");
    vqreplay::Player p;
    p.load(trace_of(lines), true);
    int status = 0;
    // The program does not know a handle before add, so it passes 0; the handle to use afterwards
    // is the recorded one in the returned call.
    const Call *r = p.play(call(Op::add, 0, "R1"), {}, status);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->h, 7);
    EXPECT_EQ(p.play(call(Op::send, 7, "B?", 1), {}, status), nullptr);
    EXPECT_EQ(status, vqreplay::kMismatch);
    EXPECT_EQ(p.play(call(Op::send, 7, "A?", 1), {}, status), nullptr) << "the next call must fail too";
    EXPECT_EQ(status, vqreplay::kMismatch);
    ASSERT_TRUE(p.play(call(Op::add, 0, "R2"), {}, status));
    ASSERT_TRUE(p.play(call(Op::clear, 8), {}, status));
    // A recorded failure is a normal answer: the call matches and hands back status 3.
    EXPECT_EQ(status, 3);
    EXPECT_EQ(p.mismatches(), 1u);
    EXPECT_EQ(p.unused(), 6u);
    const std::string &d = p.diagnostics();
    // Two counts appear in the message: the send is the second call overall but the first on its
    // handle, as the add that opened it is not counted there. Its trace line is 3 because of the
    // header.
    EXPECT_NE(d.find("mismatch at call 2 (on handle 7 (R1), its call 1): other arguments"), std::string::npos) << d;
    EXPECT_NE(d.find("expected (trace line 3): send flag=1 \"A?\""), std::string::npos) << d;
    EXPECT_NE(d.find("actual: send flag=1 \"B?\""), std::string::npos) << d;
    EXPECT_EQ(p.finish(), 7);  // the mismatch and six unused calls
}

// The queries come in another order than recorded, B? before A?. Each receive is answered by the
// command sent last on the handle, so the state that matters is that command and not a position in
// the trace.
TEST(Player, LenientAnswersEachQueryWithItsLastRecordedReply) {
    vqreplay::Player p;
    p.load(trace_of(kTwoQueries), false);
    int status = 0;
    ASSERT_TRUE(p.play(call(Op::add, 0, "R1"), {}, status));
    ASSERT_TRUE(p.play(call(Op::send, 7, "B?", 1), {}, status));
    const Call receive = call(Op::receive, 7, {}, 1);
    const Call *r = p.play(receive, {}, status);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "2");
    ASSERT_TRUE(p.play(call(Op::send, 7, "A?", 1), {}, status));
    r = p.play(receive, {}, status);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "3");
    EXPECT_EQ(status, 4);
    ASSERT_TRUE(p.play(call(Op::send, 7, "NEVER:SENT 1", 0), {}, status)) << "settings are accepted";
    EXPECT_EQ(status, 0);
    // The send of an unknown query is accepted; the failure comes only at the receive, when a
    // reply is needed and none was recorded.
    ASSERT_TRUE(p.play(call(Op::send, 7, "C?", 1), {}, status));
    EXPECT_EQ(p.play(receive, {}, status), nullptr);
    EXPECT_EQ(status, vqreplay::kMismatch);
    EXPECT_NE(p.diagnostics().find("no recorded reply to \"C?\""), std::string::npos) << p.diagnostics();
    EXPECT_EQ(p.finish(), 1) << "unused calls are no failure in lenient mode";
}

TEST(Player, BlockWritesMustCarryTheRecordedBytes) {
    vqreplay::Player p;
    // Both recorded writes are alike ("AQID" is the bytes 1, 2, 3), so the second play fails for
    // its bytes alone. The trace holds no add for handle 3, and its calls are played all the same.
    p.load(trace_of({
               R"({"n":1,"op":"blkout","h":3,"address":16,"count":3,"data":"AQID","status":0})",
               R"({"n":2,"op":"blkout","h":3,"address":16,"count":3,"data":"AQID","status":0})",
           }),
           true);
    int status = 0;
    Call out = call(Op::blkout, 3);
    out.address = 16;
    out.count = 3;
    const unsigned char same[] = {1, 2, 3}, other[] = {1, 2, 4};
    EXPECT_TRUE(p.play(out, same, status));
    EXPECT_EQ(p.play(out, other, status), nullptr);
    EXPECT_NE(p.diagnostics().find("other bytes written (first different byte at offset 2)"), std::string::npos)
        << p.diagnostics();
}

TEST(Player, DiagnosticsKeptInMemoryStayBoundedAndEndWithTheClosingReport) {
    vqreplay::Player p;
    p.load(trace_of(kTwoQueries), true);
    int status = 0;
    const int calls = 30000;  // each on a handle the trace never opened: a diagnostic each
    // Every one of these counts as a mismatch of its own, and none as refused after a mismatch, as
    // the summary checked at the end confirms.
    for (int i = 0; i < calls; ++i) { EXPECT_EQ(p.play(call(Op::clear, 99), {}, status), nullptr); }
    EXPECT_EQ(p.mismatches(), static_cast<std::size_t>(calls));
    const std::string &d = p.diagnostics();
    // The margin of 100 leaves room for the closing notice that later diagnostics are not kept.
    // The size is checked before finish, which appends its report beyond the limit.
    EXPECT_LE(d.size(), vqreplay::kKeptDiagnostics + 100);
    EXPECT_GT(d.size(), vqreplay::kKeptDiagnostics / 2);
    EXPECT_NE(d.find("mismatch at call 1 (on handle 99): the trace never opened this handle"), std::string::npos);
    EXPECT_NE(d.find("vqlink-replay: later diagnostics are in the report only\n"), std::string::npos);
    EXPECT_EQ(d.find("mismatch at call " + std::to_string(calls) + " "), std::string::npos);
    // 30000 mismatches and the 7 recorded calls that were never played.
    EXPECT_EQ(p.finish(), calls + 7);
    EXPECT_NE(p.diagnostics().find("summary: " + std::to_string(calls) + " calls made, " + std::to_string(calls) +
                                   " mismatched, 0 refused after a mismatch, 7 recorded unused (strict mode)\n"),
              std::string::npos) << p.diagnostics().substr(p.diagnostics().size() - 300);
}

// A player loaded by path keeps only where each line is and reads it again when played: every
// answer, block and diagnostic is the one of the same trace given in memory.
TEST_F(TraceDirectory, APlayerLoadedByPathPlaysAsTheSameTraceInMemory) {
    write("t.blocks", vqtrace::block_file_header("00ff") + "0123456789");
    auto lines = kTwoQueries;
    lines.push_back(R"({"n":8,"op":"blkin","h":7,"address":64,"count":4,"file":"t.blocks","offset":3,"status":0})");
    lines.push_back(R"({"n":9,"op":"add","h":8,"resource":"R2","type":2,"status":0})");
    lines.push_back(R"({"n":10,"op":"clear","h":8,"status":3})");
    lines.push_back(R"({"n":11,"op":"send","h":8,"flag":1,"command":"unused?","status":0})");
    std::string text = kHeader;
    for (const auto &l : lines) text += l + "\n";
    write("p.jsonl", text);
    const std::string report = dir_ + "/report";
    Call blkin = call(Op::blkin, 7);
    blkin.address = 64;
    blkin.count = 4;
    Call receive = call(Op::receive, 7, {}, 1);
    receive.format = "%d";
    Call receive_8 = receive;
    receive_8.h = 8;
    // Strict: all match up to C? on R2 ("unused?" was recorded); lenient: R2's clear is
    // accepted, and C? has no reply.
    const std::vector<Call> made = {call(Op::add, 0, "R1"), call(Op::send, 7, "A?", 1), receive,
                                    call(Op::send, 7, "B?", 1), receive, call(Op::send, 7, "A?", 1), receive, blkin,
                                    call(Op::add, 0, "R2"), call(Op::clear, 8), call(Op::send, 8, "C?", 1), receive_8};
    // What a program sees: each status, reply and block, then the failures and the report.
    auto played = [&](vqreplay::Player &p) {
        std::string seen;
        for (const Call &c : made) {
            int status = 0;
            const Call *r = p.play(c, {}, status);
            seen += std::to_string(status) + (r ? " line " + std::to_string(r->line) + " " + r->text : " -");
            if (r && c.op == Op::blkin) {
                std::string bytes(4, '?');
                EXPECT_TRUE(p.read_block(*r, reinterpret_cast<unsigned char *>(bytes.data())));
                seen += " " + bytes;
            }
            seen += "\n";
        }
        // finish has to come before diagnostics is read, because it adds the unused calls and the
        // summary to that text.
        seen += "failures " + std::to_string(p.finish()) + "\n";
        return seen + p.diagnostics();
    };
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        std::string error;
        auto trace = parse(text, error, fd_);
        ASSERT_TRUE(trace) << error;
        vqreplay::Player in_memory, by_path;
        in_memory.load(std::move(*trace), strict);
        ASSERT_EQ(by_path.load((dir_ + "/p.jsonl").c_str(), strict, report.c_str()), 0) << by_path.diagnostics();
        const std::string seen = played(by_path);
        EXPECT_EQ(seen, played(in_memory));
        EXPECT_NE(seen.find("0 line 9  3456\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("4 line 8 3\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find(strict ? "\n3 line 11 \n" : "\n0 line 0 \n0 line 0 \n-1101 -\n"), std::string::npos) << seen;
    }
    // A trace cut short while it is played: the call fails as the trace's fault, and says so.
    vqreplay::Player p;
    ASSERT_EQ(p.load((dir_ + "/p.jsonl").c_str(), true, report.c_str()), 0);
    ASSERT_EQ(truncate((dir_ + "/p.jsonl").c_str(), static_cast<off_t>(kHeader.size())), 0);
    int status = 0;
    EXPECT_EQ(p.play(call(Op::add, 0, "R1"), {}, status), nullptr);
    EXPECT_EQ(status, vqreplay::kTrace);
    EXPECT_NE(p.diagnostics().find("p.jsonl: line 2: no longer where it was (the trace changed while it was read)"),
              std::string::npos) << p.diagnostics();
    EXPECT_NE(p.finish(), 0);
}

}  // namespace
