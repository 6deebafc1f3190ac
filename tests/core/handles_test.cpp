// Opening, enumeration, reset, close and model lookup.
#include <cstring>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

// Passes the identity check. The rejected 0x13000101 used further down differs from it only in the
// lowest bit of the top byte.
constexpr uint32_t kModel = 0x12000101;

// Handle 31 is answered as simulated although this test opened nothing there: the number alone
// decides the route.
TEST_F(HardwareTest, ModelLookupRoutesBelow32ToTheSimulator) {
    int h = open(kModel);
    uint32_t model = 0;
    EXPECT_EQ(vqscopeM_model(31, &model), 0);
    EXPECT_EQ(model, VQSCOPE_MODEL_SIMULATED);
    EXPECT_EQ(vqscopeM_model(h, &model), 0);
    EXPECT_EQ(model, kModel);
    // 32 and -1 are I/O library handles: unknown to it, so whatever it reports (0 here).
    model = 1;
    // The model is set to 1 before each call, so reading 0 afterwards proves that the call wrote
    // it.
    EXPECT_EQ(vqscopeM_model(32, &model), 0);
    EXPECT_EQ(model, 0u);
    model = 1;
    EXPECT_EQ(vqscopeM_model(-1, &model), 0);
    EXPECT_EQ(model, 0u);
}

// The prefix is compared with regard to case: "VXI0" gives 514, while "vxi0" gets the same type 2
// as "PXI1".
TEST_F(HardwareTest, InitializeChoosesTheInterfaceTypeFromTheResource) {
    struct Case {
        const char *resource;
        uint16_t type;
    };
    for (Case c : {Case{"VXI0::3::INSTR", 514}, Case{"vxi0::3::INSTR", 2}, Case{"PXI1::4::INSTR", 2}}) {
        vqlinkctl_config cfg = vqlinkctl_default_config(kModel);
        cfg.interface_type = 0;  // not what is asked for: the driver passes its own type
        ASSERT_EQ(vqlinkctl_register(c.resource, &cfg), 0);
        int h = 0;
        ASSERT_EQ(vqscopeM_initialize(c.resource, 0, 0, &h), 0) << c.resource;
        uint32_t model = 0;
        vqscopeM_model(h, &model);
        EXPECT_EQ(model, kModel);
        EXPECT_EQ(vqlinkctl_handle(c.resource), h);
        EXPECT_EQ(vqlinkctl_add_interface_type(c.resource), c.type) << c.resource;
    }
}

TEST_F(HardwareTest, InitWithResetSendsTheRawResetOnlyForFlagOne) {
    for (int flag : {0, 1, 2}) {
        reset_instruments();
        vqlinkctl_config cfg = vqlinkctl_default_config(kModel);
        ASSERT_EQ(vqlinkctl_register("PXI0::1::INSTR", &cfg), 0);
        uint32_t model = 0;
        int h = 0;
        ASSERT_EQ(vqscopeM_init("PXI0::1::INSTR", 1, flag, 2, &model, &h), 0);
        auto log = ops(h);
        if (flag == 1) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].kind, VQLINKCTL_STROUT);
            EXPECT_EQ(log[0].text, std::string("*RST;*CLS\n"));
            // Five characters for "*RST;", four for "*CLS" and one newline make 10; no terminating
            // null is sent.
            EXPECT_EQ(log[0].text.size(), 10u);
        } else {
            EXPECT_TRUE(log.empty()) << "flag " << flag;
        }
    }
}

// Covers a resource that was never registered and one whose add is made to fail with -77. Both
// come back as plain -1, so the I/O library's code is not passed on here, and the 1234 in the
// handle must be overwritten with 0.
TEST_F(HardwareTest, AFailedAddGivesMinusOneAndHandleZero) {
    int h = 1234;
    EXPECT_EQ(vqscopeM_initialize("PXI9::9::INSTR", 0, 0, &h), -1);
    EXPECT_EQ(h, 0);
    vqlinkctl_config cfg = vqlinkctl_default_config(kModel);
    ASSERT_EQ(vqlinkctl_register("PXI0::2::INSTR", &cfg), 0);
    ASSERT_EQ(vqlinkctl_fail_add("PXI0::2::INSTR", -77), 0);
    h = 1234;
    EXPECT_EQ(vqscopeM_initialize("PXI0::2::INSTR", 0, 0, &h), -1);
    EXPECT_EQ(h, 0);
}

TEST_F(HardwareTest, IdentityCheckRejectsNonOscilloscopes) {
    vqlinkctl_config cfg = vqlinkctl_default_config(0x13000101);  // lowest bit of the top byte is in the mask
    ASSERT_EQ(vqlinkctl_register("PXI0::3::INSTR", &cfg), 0);
    uint32_t model = 0;
    int h = 99;
    EXPECT_EQ(vqscopeM_init("PXI0::3::INSTR", 1, 1, 2, &model, &h), -1);
    EXPECT_EQ(h, 0);
    // The model is reported even though the call fails, so a caller can tell what was found.
    EXPECT_EQ(model, 0x13000101u);
    int opened = vqlinkctl_handle("PXI0::3::INSTR");
    ASSERT_NE(opened, 0);
    auto log = ops(opened);
    // The reset flag was 1, yet no "*RST" appears: the identity check comes before the reset.
    ASSERT_EQ(log.size(), 1u) << "removed again, nothing sent to it";
    EXPECT_EQ(log[0].kind, VQLINKCTL_REMOVE);

    // With the check off (0, or anything but 1) the same instrument stays open.
    for (int check : {0, 2}) {
        h = 0;
        EXPECT_EQ(vqscopeM_init("PXI0::3::INSTR", check, 0, 2, &model, &h), 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(vqscopeM_close(h), 0);
    }
}

TEST_F(HardwareTest, SimulatedResourcesNeverReachTheIoLibrary) {
    vqlinkctl_config cfg = vqlinkctl_default_config(kModel);
    ASSERT_EQ(vqlinkctl_register("SIM VQ7312 VXI", &cfg), 0);
    uint32_t model = 0;
    int h = -1;
    EXPECT_EQ(vqscopeM_init("SIM VQ7312 VXI", 1, 1, 514, &model, &h), 1);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(model, VQSCOPE_MODEL_SIMULATED);
    EXPECT_EQ(vqlinkctl_handle("SIM VQ7312 VXI"), 0) << "the stand-in never saw an add";
    EXPECT_EQ(vqscopeM_close(h), 0);
    // A simulated handle still accepts a reset after it was closed, unlike the hardware handle in
    // the next test, whose second close fails.
    EXPECT_EQ(vqscopeM_reset(h), 0);
}

TEST_F(HardwareTest, ResetAndCloseOnHardware) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_reset(h), 0);
    auto log = ops(h);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, VQLINKCTL_STROUT);
    EXPECT_EQ(log[0].text, std::string("*RST;*CLS\n", 10));
    // The count starts from this call, not from the start of the log, so 1 means the very next
    // operation.
    vqlinkctl_fail_nth(h, 1, -55);
    EXPECT_EQ(vqscopeM_reset(h), -55);
    EXPECT_EQ(vqscopeM_close(h), 0);
    EXPECT_EQ(vqscopeM_close(h), VQLINK_ERR_NO_INSTRUMENT) << "the I/O library's result is returned";
}

// Cards in registration order: types decide which are opened, the identity check which count.
class CardTest : public HardwareTest {
protected:
    // The ASSERT macro returns from the enclosing function, which therefore has to be void. A
    // failed registration ends only this helper, not the test that called it.
    void add(const char *resource, uint16_t type, uint32_t model = kModel) {
        vqlinkctl_config cfg = vqlinkctl_default_config(model);
        cfg.interface_type = type;
        ASSERT_EQ(vqlinkctl_register(resource, &cfg), 0);
    }
};

// Of six cards, types 1 and 6 are passed over and the second PXI card fails the identity check.
// That leaves PXI0::1, VXI0::5 and PCI0::7 as numbers 1 to 3, and number 4 gives -1.
TEST_F(CardTest, FindsTheNthOscilloscopeCard) {
    add("GPIB0::1::INSTR", 1);
    add("PXI0::1::INSTR", 2);
    add("SER0::1::INSTR", 6);
    add("PXI0::2::INSTR", 2, 0x13000000);  // not an oscilloscope
    add("VXI0::5::INSTR", 514);
    add("PCI0::7::INSTR", 258);

    char resource[256] = "";
    uint16_t type = 0;
    EXPECT_EQ(vqscopeM_card(resource, &type, 1), 0);
    EXPECT_STREQ(resource, "PXI0::1::INSTR");
    EXPECT_EQ(type, 2);
    EXPECT_EQ(vqscopeM_card(resource, &type, 2), 0);
    EXPECT_STREQ(resource, "VXI0::5::INSTR");
    EXPECT_EQ(type, 514);
    EXPECT_EQ(vqscopeM_card(resource, &type, 3), 0);
    EXPECT_STREQ(resource, "PCI0::7::INSTR");
    EXPECT_EQ(vqscopeM_card(resource, &type, 4), -1);

    // Types 1 and 6 were never opened; every opened card was closed again.
    EXPECT_EQ(vqlinkctl_handle("GPIB0::1::INSTR"), 0);
    EXPECT_EQ(vqlinkctl_handle("SER0::1::INSTR"), 0);
    // The handle stays known after the card was closed, so its log can show that the removal came
    // last.
    int pxi = vqlinkctl_handle("PXI0::1::INSTR");
    ASSERT_NE(pxi, 0);
    auto log = ops(pxi);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, VQLINKCTL_REMOVE);
}

// Neither output is written for number 0, so a caller cannot take the resource as found just
// because the result is 0.
TEST_F(CardTest, ZeroCardsAskedIsAnImmediateSuccess) {
    char resource[256] = "untouched";
    uint16_t type = 77;
    EXPECT_EQ(vqscopeM_card(resource, &type, 0), 0);
    EXPECT_STREQ(resource, "untouched");
    EXPECT_EQ(type, 77);
}

// One card is registered and the second is asked for, so the search has to end with -1 instead of
// reporting the first one again.
TEST_F(CardTest, TheLastCardIsNotCountedTwice) {
    add("PXI0::1::INSTR", 2);
    char resource[256] = "";
    uint16_t type = 0;
    EXPECT_EQ(vqscopeM_card(resource, &type, 2), -1);
}

}  // namespace
