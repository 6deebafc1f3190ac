// Identification, chassis family, channel counts, revision, configuration, accessory.
#include <clocale>
#include <cstring>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;

TEST_F(HardwareTest, IdentificationIsReadBoundedAndChannelCountsComeFromIndexTen) {
    struct Case {
        const char *idn;
        int inputs;
        int chassis;
    };
    // Counting from 0, "VQAR,VQ7311" has '1' at index 10, which gives 2 inputs, as '8' does; '2'
    // and '9' give 4, '3' gives 6 and 'X' gives 0. The row with 'X' also names two families, and
    // PXI wins over LAN.
    const Case cases[] = {
        {"VQAR,VQ7311,PCI,1.0", 2, VQSCOPE_CHASSIS_PCI}, {"VQAR,VQ7312,PXI", 4, VQSCOPE_CHASSIS_PXI},
        {"VQAR,VQ7328,VXI", 2, VQSCOPE_CHASSIS_VXI},     {"VQAR,VQ7329,LXI", 4, VQSCOPE_CHASSIS_LXI},
        {"VQAR,VQ7313,LAN", 6, VQSCOPE_CHASSIS_LAN},     {"VQAR,VQ731X,PXI,LAN", 0, VQSCOPE_CHASSIS_PXI},
        {"VQAR,VQ73", 0, -7},  // too short for index 10, and no family: chassis left as it was
    };
    int h = open(0x12000101);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.idn);
        vqlinkctl_set_answer(h, "*IDN?", c.idn);
        int inputs = -1, second = -1, third = -1, chassis = -7;
        EXPECT_GE(vqscopeM_num_of_chan(h, &inputs, &second, &third), 0);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(second, 4);
        EXPECT_EQ(third, 4);
        EXPECT_EQ(vqscopeM_chassis_type(h, &chassis), 0);
        EXPECT_EQ(chassis, c.chassis);
    }
    EXPECT_EQ(sent_with_flags(h).front(), "1:*IDN?");
}

TEST_F(HardwareTest, AHostileIdentificationCannotOverflow) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    std::string longest(5000, 'A');
    reply(h, longest);
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_GE(vqscopeM_idn(h, buffer), 0);
    // 255 characters and the NUL fill bytes 0 to 255, so byte 256 is the first that must keep its
    // '#'.
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], '#');
}

TEST_F(HardwareTest, FailuresLeaveOutputsUnwritten) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    vqlinkctl_fail_nth(h, 2, -44);  // the receive of "*IDN?"
    int inputs = -1, second = -1, third = -1;
    EXPECT_EQ(vqscopeM_num_of_chan(h, &inputs, &second, &third), -44);
    EXPECT_EQ(inputs, -1);
    EXPECT_EQ(second, -1);
    int chassis = -1;
    // The count starts afresh when a fault is armed: 1 is the send of this call's query, where 2
    // above was the receive.
    vqlinkctl_fail_nth(h, 1, -45);
    EXPECT_EQ(vqscopeM_chassis_type(h, &chassis), -45);
    EXPECT_EQ(chassis, -1);
    char text[256] = "keep";
    EXPECT_LT(vqscopeM_idn(h, text), 0) << "no reply scripted";
    EXPECT_STREQ(text, "keep");
}

TEST_F(HardwareTest, ConfigurationHasSixFieldsOnlyOnOneModel) {
    for (uint32_t model : {0x12000101u, 0x12000201u}) {
        reset_instruments();
        int h = open(model);
        // The fields are read as hexadecimal, so "ff" becomes 255. Model 0x12000101 stops after
        // the sixth field, 3, and config[7] keeps its marker; the other model reads 5 into it.
        reply(h, "1,a,ff,10,2,3,4,5");
        uint32_t config[8];
        for (auto &c : config) c = 0xdeadbeef;
        EXPECT_GE(vqscopeM_config(h, config), 0);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:PROG:CONF?"});
        auto log = ops(h);
        EXPECT_EQ(log.back().format, model == 0x12000101u ? "%x,%x,%x,%x,%x,%x" : "%x,%x,%x,%x,%x,%x,%x,%x");
        EXPECT_EQ(config[0], 1u);
        EXPECT_EQ(config[2], 0xffu);
        EXPECT_EQ(config[5], 3u);
        EXPECT_EQ(config[7], model == 0x12000101u ? 0xdeadbeefu : 5u);
    }
}

TEST_F(HardwareTest, VersionsStopsAtTheFirstFailure) {
    int h = open(0x12000201);
    vqlinkctl_fail_matching(h, "*IDN?", -61);
    char idn[256] = "i", rev[256] = "r";
    uint32_t config[8] = {};
    EXPECT_EQ(vqscopeM_versions(h, idn, rev, config), -61);
    // The identification is asked for first, so its failure must end the call before the revision
    // text is written.
    EXPECT_STREQ(rev, "r");
    EXPECT_EQ(sent(h), std::vector<std::string>{"*IDN?"}) << "the failed query only";

    // This lifts the fault, and the cleared log then holds the second call alone. The revision
    // adds no command to it.
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);
    replies(h, {"VQAR,VQ5821,PXI", "1,2,3,4,5,6,7,8"});
    EXPECT_GE(vqscopeM_versions(h, idn, rev, config), 0);
    EXPECT_STREQ(idn, "VQAR,VQ5821,PXI");
    EXPECT_STREQ(rev, "Rev3.0 (Build 0)");
    EXPECT_EQ(config[7], 8u);
    EXPECT_EQ(sent(h), (std::vector<std::string>{"*IDN?", "PROG:CONF?"}));
}

TEST_F(HardwareTest, AccessoryIdReadsAWholeLineForTheInputOfTheChannel) {
    int h = open(0x12000101);
    // The inputs repeat every four channels: 6 leaves remainder 2 and asks ACC3, 11 leaves 3 and
    // asks ACC4. Channels outside 0 to 11 fall back to ACC1.
    const std::pair<int, const char *> cases[] = {{0, "ACC1:IDEN?"}, {6, "ACC3:IDEN?"}, {11, "ACC4:IDEN?"},
                                                  {-3, "ACC1:IDEN?"}, {12, "ACC1:IDEN?"}};
    for (auto [channel, command] : cases) {
        clear_log(h);
        reply(h, "Probe 10:1 passive");
        char text[256] = "";
        EXPECT_GE(vqscopeM_accessory_id(h, channel, text), 0);
        EXPECT_STREQ(text, "Probe 10:1 passive");
        EXPECT_EQ(sent(h), std::vector<std::string>{command});
    }
}

TEST(DriverRevision, IsFixedWhateverTheHandle) {
    for (int handle : {0, 5, 1000, -1}) {
        char text[256] = "";
        EXPECT_EQ(vqscopeM_driver_rev(handle, text), 0);
        EXPECT_STREQ(text, "Rev3.0 (Build 0)");
    }
}

TEST(Simulated, IdentityOfTheSimulatedInstrument) {
    int h = -1;
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7311 LAN", 0, 0, &h), 1);
    EXPECT_EQ(h, 6);
    char idn[256] = "";
    EXPECT_EQ(vqscopeM_idn(h, idn), 0);
    EXPECT_STREQ(idn, "VQAR,VQ7311LXI,SIMULATION");
    int chassis = 0;
    EXPECT_EQ(vqscopeM_chassis_type(h, &chassis), 0);
    EXPECT_EQ(chassis, VQSCOPE_CHASSIS_LXI);
    uint32_t config[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(vqscopeM_config(h, config), 0);
    // The simulated call succeeds without filling the array, whereas the accessory call below does
    // write, replacing "junk" with an empty string.
    EXPECT_EQ(config[0], 9u);
    char acc[256] = "junk";
    EXPECT_EQ(vqscopeM_accessory_id(h, 0, acc), 0);
    EXPECT_STREQ(acc, "");
    // The count comes from the handle passed, not from the opened model.
    int inputs = 0, second = 0, third = 0;
    EXPECT_EQ(vqscopeM_num_of_chan(7, &inputs, &second, &third), 0);
    EXPECT_EQ(inputs, 4);
    EXPECT_EQ(vqscopeM_num_of_chan(6, &inputs, &second, &third), 0);
    EXPECT_EQ(inputs, 2);
}

}  // namespace
