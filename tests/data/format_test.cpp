// Transfer format, precision and interpolation settings, and the waveform preamble read.
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12000101;

// Number format 1 selects REAL, and 7 and -1 both end as INT. The bit count is not checked, so 12
// goes out as given.
TEST_F(HardwareTest, FormatDataSendsRealOnlyForOneAndTheBitsUnchanged) {
    struct Case {
        int number_format, bits;
        const char *text;
    };
    const Case cases[] = {
        {0, 8, "0:FORM:DATA INT,8"},   {1, 64, "0:FORM:DATA REAL,64"},
        {7, 12, "0:FORM:DATA INT,12"}, {-1, 16, "0:FORM:DATA INT,16"},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        clear_log(h);
        EXPECT_EQ(vqscopeM_format_data(h, c.number_format, c.bits), 0);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{c.text});
    }
}

TEST_F(HardwareTest, FormatDataReplyWritesTheBitsEvenWhenTheWordIsUnknown) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    struct Case {
        std::string reply;
        int status, number_format, bits;
    };
    // The word is cut at 255 characters, which leaves 45 of the 300 before the comma. Parsing
    // stops there and never gets to the 8.
    const std::string too_long(300, 'I');
    // The two outputs are written independently. An unknown word leaves number_format alone but
    // bits still receives its value, and a bare "REAL" returns 0 with bits unwritten, so status 0
    // does not prove that both were set. Matching is case-sensitive and takes the whole word.
    const Case cases[] = {
        {"REAL,64", 0, 1, 64},
        {"INT,8", 0, 0, 8},
        {"INTX,8", VQSCOPE_ERROR_NO_KEYWORD, -5, 8},  // begins with "INT": no match
        {"int,16", VQSCOPE_ERROR_NO_KEYWORD, -5, 16},
        {"IN,32", VQSCOPE_ERROR_NO_KEYWORD, -5, 32},
        {"REAL", 0, 1, -6},                             // no bits field: left as they were
        {too_long + ",8", VQSCOPE_ERROR_NO_KEYWORD, -5, -6},  // cut at 255, bits not reached
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 12));
        clear_log(h);
        reply(h, c.reply);
        // Neither value occurs in a reply, so an output that still holds it was not written.
        int number_format = -5, bits = -6;
        EXPECT_EQ(vqscopeM_format_data_query(h, &number_format, &bits), c.status);
        EXPECT_EQ(number_format, c.number_format);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:FORM:DATA?"});
    }
    int number_format = -5, bits = -6;
    // No reply is queued for this query, so the receive times out, and that status reaches the
    // caller unchanged.
    EXPECT_EQ(vqscopeM_format_data_query(h, &number_format, &bits), VQLINK_ERR_TIMEOUT);
    // Fails the send itself. The checks below cover this call and the timed-out one together,
    // since both share the same two variables.
    vqlinkctl_fail_nth(h, 1, -33);
    EXPECT_EQ(vqscopeM_format_data_query(h, &number_format, &bits), -33);
    EXPECT_EQ(number_format, -5);
    EXPECT_EQ(bits, -6);
}

// 65535 is the largest uint16_t, and 40000 lies above the signed 16-bit limit of 32767; either
// would come out negative if handled as a signed 16-bit number.
TEST_F(HardwareTest, PrecisionPassesBothValuesThrough) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_format_precision(h, 1, 65535), 0);
    reply(h, "3,40000");
    uint16_t first = 0, second = 0;
    EXPECT_EQ(vqscopeM_format_precision_query(h, &first, &second), 0);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 40000);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:FORM:PREC 1,65535", "1:FORM:PREC?"}));
}

// Setting is lenient and reading is strict. A mode outside 0 to 2 is sent as FIRS with status 0,
// while a reply must equal a keyword exactly: "SINCX" and "SIN" rule out prefix matching in both
// directions, and "zero" rules out ignoring case.
TEST_F(HardwareTest, InterpolationFallsBackToFirsAndReadsOnlyExactKeywords) {
    struct Sent {
        int mode;
        const char *text;
    };
    const Sent sends[] = {{0, "FORM:INT ZERO"}, {1, "FORM:INT FIRS"}, {2, "FORM:INT SINC"},
                          {5, "FORM:INT FIRS"}, {-1, "FORM:INT FIRS"}};
    int h = open(kModel);
    for (const Sent &c : sends) {
        SCOPED_TRACE(c.mode);
        clear_log(h);
        EXPECT_EQ(vqscopeM_interpolation(h, c.mode), 0);
        EXPECT_EQ(sent(h), std::vector<std::string>{c.text});
    }

    struct Read {
        const char *reply;
        int status, mode;
    };
    const Read reads[] = {{"ZERO", 0, 0},
                          {"FIRS", 0, 1},
                          {"SINC", 0, 2},
                          {"zero", VQSCOPE_ERROR_NO_KEYWORD, -3},
                          {"SINCX", VQSCOPE_ERROR_NO_KEYWORD, -3},
                          {"SIN", VQSCOPE_ERROR_NO_KEYWORD, -3}};
    for (const Read &c : reads) {
        SCOPED_TRACE(c.reply);
        clear_log(h);
        reply(h, c.reply);
        // A rejected reply must leave the caller's mode alone, so it starts at a value that no
        // keyword maps to.
        int mode = -3;
        EXPECT_EQ(vqscopeM_interpolation_query(h, &mode), c.status);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:FORM:INT?"});
    }
}

// The simulator stores raw arguments with no mapping to keywords. Format 7 reads back as 7 and
// mode 5 as 5, whereas on hardware they would go out as INT and FIRS. Code that depends on the
// fallback therefore behaves differently on the two.
TEST_F(SimTest, FormatSettingsReachTheSimulatorUnchanged) {
    int h = open();
    EXPECT_EQ(vqscopeM_format_data(h, 7, 12), 0);
    EXPECT_EQ(vqscopesim_data_format.format, 7);
    EXPECT_EQ(vqscopesim_data_format.bits, 12);
    EXPECT_EQ(vqscopeM_interpolation(h, 5), 0);
    EXPECT_EQ(vqscopesim_horizontal_state.interpolation, 5);
    EXPECT_EQ(vqscopeM_format_precision(h, 9, 10), 0);

    int number_format = -1, bits = -1, mode = -1;
    uint16_t first = 0, second = 0;
    EXPECT_EQ(vqscopeM_format_data_query(h, &number_format, &bits), 0);
    EXPECT_EQ(vqscopeM_interpolation_query(h, &mode), 0);
    EXPECT_EQ(vqscopeM_format_precision_query(h, &first, &second), 0);
    EXPECT_EQ(number_format, 7);
    EXPECT_EQ(bits, 12);
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 10);
}

// ---- the preamble ----

struct Preamble {
    // The initial values double as markers for "not written", and untouched() repeats them
    // literally, so a change here must be made there too. points is unsigned and uses 7 instead of
    // -1.
    int kind = -1;
    uint32_t points = 7;
    int attribute = -1;
    double x_increment = -1, x_origin = -1, y_increment = -1, y_origin = -1;

    // Passes the members in the order of the fields in the reply. Successful reads overwrite the
    // markers, so a check with untouched() needs a fresh object.
    int read(int handle, int channel) {
        return vqscopeM_read_waveform_preamble(handle, channel, &kind, &points, &attribute,
                                               &x_increment, &x_origin, &y_increment, &y_origin);
    }
    bool untouched() const {
        return kind == -1 && points == 7 && attribute == -1 && x_increment == -1 &&
               x_origin == -1 && y_increment == -1 && y_origin == -1;
    }
};

// Channel 10 is addressed as REF3, because the REF names start at index 8. The negative attribute
// and x origin show that the signs survive parsing.
TEST_F(HardwareTest, PreambleIsQueriedByChannelNameAndReadInOrder) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    reply(h, "16,500,-2,1e-06,-2.5e-06,0.01,0.5");
    Preamble p;
    EXPECT_EQ(p.read(h, 10), 0);
    EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:TRAC:PRE? REF3"});
    EXPECT_EQ(p.kind, 16);
    EXPECT_EQ(p.points, 500u);
    EXPECT_EQ(p.attribute, -2);
    EXPECT_DOUBLE_EQ(p.x_increment, 1e-6);
    EXPECT_DOUBLE_EQ(p.x_origin, -2.5e-6);
    EXPECT_DOUBLE_EQ(p.y_increment, 0.01);
    EXPECT_DOUBLE_EQ(p.y_origin, 0.5);

    Preamble failed;
    // The send is operation 1 and the receive operation 2, so the query goes out but its answer
    // fails. All seven outputs must then stay as they were.
    vqlinkctl_fail_nth(h, 2, -80);
    EXPECT_EQ(failed.read(h, 0), -80);
    EXPECT_TRUE(failed.untouched());
}

// 12 and -1 are the nearest indexes outside the table on either side. The check looks at the whole
// operation log, not just the sends, so the refusal has to come before any kind of access.
TEST_F(HardwareTest, PreambleOfAChannelOutsideTheTableSendsNothing) {
    int h = open(kModel);
    for (int channel : {12, -1, 1000}) {
        Preamble p;
        EXPECT_EQ(p.read(h, channel), VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_TRUE(p.untouched());
    }
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, PreambleChecksTheChannelBeforeAskingTheSimulator) {
    int h = open();
    // The twin itself would refuse with 1; the conversion comes first and gives -220.
    Preamble p;
    EXPECT_EQ(p.read(h, 12), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(p.untouched());

    vqscopesim_data_format.format = 1;  // real: the increment is the stored range
    // Written straight into the simulator's table, so the preamble is checked against known state
    // without going through a setter: range 2.5 must come back as the y increment and offset -0.25
    // as the y origin.
    vqscopesim_channel_preamble[8].range = 2.5;
    vqscopesim_channel_preamble[8].offset = -0.25;
    EXPECT_EQ(p.read(h, 8), 0);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.points, 1000u);
    EXPECT_DOUBLE_EQ(p.x_increment, 2e-6);
    EXPECT_DOUBLE_EQ(p.y_increment, 2.5);
    EXPECT_DOUBLE_EQ(p.y_origin, -0.25);
}

}  // namespace
