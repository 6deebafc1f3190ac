#include "support/standin.hpp"

namespace vqtest {

int HardwareTest::open(uint32_t model, const std::string &resource) {
    return open(vqlinkctl_default_config(model), resource);
}

int HardwareTest::open(const vqlinkctl_config &config, const std::string &resource) {
    EXPECT_EQ(vqlinkctl_register(resource.c_str(), &config), 0);
    uint32_t model = 0;
    int handle = 0;
    EXPECT_EQ(vqscopeM_init(resource.c_str(), 0, 0, 2, &model, &handle), 0);
    EXPECT_EQ(model, config.model);
    vqlinkctl_clear_log(handle);
    return handle;
}

std::vector<Op> HardwareTest::ops(int handle) const {
    std::vector<Op> out;
    size_t n = vqlinkctl_event_count(handle);
    for (size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        out.push_back({e.kind, e.flag, e.format ? e.format : "", e.text ? std::string(e.text, e.length) : "",
                       e.address, e.count, e.result});
    }
    return out;
}

std::vector<std::string> HardwareTest::sent(int handle) const {
    std::vector<std::string> out;
    for (const Op &op : ops(handle))
        if (op.kind == VQLINKCTL_SEND) out.push_back(op.text);
    return out;
}

std::vector<std::string> HardwareTest::sent_with_flags(int handle) const {
    std::vector<std::string> out;
    for (const Op &op : ops(handle))
        if (op.kind == VQLINKCTL_SEND) out.push_back(std::to_string(op.flag) + ":" + op.text);
    return out;
}

int SimTest::open(const char *resource) {
    int handle = -1;
    EXPECT_EQ(vqscopeM_initialize(resource, 0, 0, &handle), 1);
    return handle;
}

}  // namespace vqtest
