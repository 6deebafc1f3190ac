// standin.hpp - fixtures for tests: emulated hardware instruments on the stand-in I/O library
// and the simulated instrument.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vqlink_control.h"
#include "vqscope.h"
#include "vqscopesim.h"

namespace vqtest {

// One recorded I/O operation, copied out of the stand-in's log.
struct Op {
    vqlinkctl_kind kind;
    int flag;
    std::string format;
    std::string text;
    uint32_t address;
    uint32_t count;
    int result;
};

// A fresh stand-in for every test, with helpers to open emulated instruments and read back
// what the driver said to them.
class HardwareTest : public ::testing::Test {
protected:
    void SetUp() override { vqlinkctl_reset(); }
    void TearDown() override { vqlinkctl_reset(); }

    // Registers an instrument of @p model under @p resource, opens it through the driver
    // (no identity check, no reset) and clears its log. Returns the handle.
    int open(uint32_t model, const std::string &resource = "PXI0::5::INSTR");
    int open(const vqlinkctl_config &config, const std::string &resource);

    // Every recorded operation of @p handle.
    std::vector<Op> ops(int handle) const;
    // The formatted texts of the sends (flag ignored), in order.
    std::vector<std::string> sent(int handle) const;
    // The sends as "0:TEXT" / "1:TEXT?" (flag, colon, text), to check the flags too.
    std::vector<std::string> sent_with_flags(int handle) const;
    // Queue replies, consumed in order.
    void reply(int handle, const std::string &text) const { vqlinkctl_push_reply(handle, text.c_str()); }
    void replies(int handle, const std::vector<std::string> &texts) const {
        for (const auto &t : texts) reply(handle, t);
    }
    size_t pending(int handle) const { return vqlinkctl_pending_replies(handle); }
};

// Opens a simulated instrument by resource string for each test.
class SimTest : public ::testing::Test {
protected:
    int open(const char *resource = "SIM VQ7312 VXI");
};

}  // namespace vqtest
