// The text of a status code: what each of the driver's codes means, the I/O library's codes
// named as the library's, and a buffer of any size filled safely.
#include <cstring>
#include <string>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

std::string text_of(int status) {
    char buffer[VQSCOPE_TEXT_SIZE];
    EXPECT_EQ(vqscopeM_status_text(status, buffer, sizeof buffer), 0) << status;
    return buffer;
}

// Codes the driver never makes of its own accord: whatever their sign, they came from the I/O
// library and are named as its own, with their number.
TEST(StatusText, OtherCodesAreTheIoLibrarys) {
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {-2, "I/O library status -2"},
        {-221, "I/O library status -221"},
        {-1004, "I/O library status -1004"},
        {-2147483647 - 1, "I/O library status -2147483648"},
    };
    for (const auto &c : cases) EXPECT_EQ(text_of(c.status), c.text);
    // A positive one is a warning of a call that completed.
    for (int warning : {2, 3, 1000, 2147483647}) {
        const std::string text = text_of(warning);
        EXPECT_EQ(text.rfind("I/O library status " + std::to_string(warning) + ": completed with a warning", 0), 0u)
            << text;
    }
}

TEST(StatusText, DriverCodesSayWhatTheyMean) {
    EXPECT_EQ(text_of(VQSCOPE_SUCCESS), "success");
    EXPECT_EQ(text_of(VQSCOPE_SIMULATED), "vqscopeM_init opened a simulated instrument");
    EXPECT_NE(text_of(VQSCOPE_ERROR_OUT_OF_RANGE).find("null output pointer"), std::string::npos);
    EXPECT_NE(text_of(VQSCOPE_ERROR_NOT_LOCKED).find("vqscopeM_unlock_session"), std::string::npos);
}

// The text is cut to the caller's room and always terminated; not a byte past the room is
// touched, and a refused call touches nothing.
TEST(StatusText, CutToTheCallersRoom) {
    const std::string whole = text_of(VQSCOPE_ERROR_CAPACITY);
    ASSERT_GT(whole.size(), 40u);
    for (int size : {1, 2, 7, 40, static_cast<int>(whole.size()), static_cast<int>(whole.size()) + 1, 256}) {
        SCOPED_TRACE("size " + std::to_string(size));
        char buffer[300];
        std::memset(buffer, 0x5a, sizeof buffer);
        ASSERT_EQ(vqscopeM_status_text(VQSCOPE_ERROR_CAPACITY, buffer, size), 0);
        const std::size_t kept = std::min(whole.size(), static_cast<std::size_t>(size) - 1);
        EXPECT_EQ(std::string(buffer), whole.substr(0, kept));
        for (std::size_t i = kept + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x5a) << "byte " << i;
    }
    char buffer[8];
    std::memset(buffer, 0x5a, sizeof buffer);
    for (int size : {0, -1, -2147483647 - 1})
        EXPECT_EQ(vqscopeM_status_text(VQSCOPE_SUCCESS, buffer, size), VQSCOPE_ERROR_OUT_OF_RANGE) << size;
    for (char c : buffer) EXPECT_EQ(c, 0x5a);
    EXPECT_EQ(vqscopeM_status_text(VQSCOPE_SUCCESS, nullptr, 8), VQSCOPE_ERROR_OUT_OF_RANGE);
}

// It asks nothing of any instrument: no handle, no I/O.
TEST_F(HardwareTest, StatusTextSendsNothing) {
    const int h = open(0x12000201);
    char buffer[VQSCOPE_TEXT_SIZE];
    EXPECT_EQ(vqscopeM_status_text(-1004, buffer, sizeof buffer), 0);
    EXPECT_TRUE(ops(h).empty()) << vqtest::describe(ops(h));
}

}  // namespace
