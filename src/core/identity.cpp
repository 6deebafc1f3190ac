// identity.cpp - identification, chassis family, channel counts, driver revision,
// configuration report and accessory identification.
#include <cstdio>
#include <cstring>

#include "core/dispatch.hpp"
#include "vqscope_core.h"
#include "vqscopesim.h"

namespace {

struct Chassis {
    const char *family;
    int value;
};
// Searched in this order: the first family found in the identification wins.
constexpr Chassis kChassis[] = {{"PCI", VQSCOPE_CHASSIS_PCI}, {"PXI", VQSCOPE_CHASSIS_PXI},
                                {"VXI", VQSCOPE_CHASSIS_VXI}, {"LXI", VQSCOPE_CHASSIS_LXI},
                                {"LAN", VQSCOPE_CHASSIS_LAN}};

constexpr unsigned kDriverMajor = 3, kDriverMinor = 0, kDriverBuild = 0;

// Input count from the model number's last digit, at index 10 of the identification. A
// shorter string has no digit there and counts as a non-digit: 0 inputs.
int inputs_from_idn(const char *idn) {
    if (std::strlen(idn) <= 10) return 0;
    char c = idn[10];
    int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
    if (digit == 8) return 2;
    if (digit == 9) return 4;
    return 2 * digit;
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_idn(int handle, char *buffer) {
    vq::Instrument ins(handle, buffer);
    if (ins.simulated()) return ins.twin(vqscopesim_idn, handle, buffer);
    return ins.query_text("*IDN?", "%255s", buffer);
}

VQSCOPE_API int vqscopeM_chassis_type(int handle, int *chassis) {
    if (!chassis) return vq::kErrRange;
    const vq::Hold hold(handle);  // one lock over every step
    char idn[vq::kTextSize] = {};
    int status = vqscopeM_idn(handle, idn);
    if (status < 0) return status;
    for (const Chassis &c : kChassis) {
        if (std::strstr(idn, c.family)) {
            *chassis = c.value;
            return vq::kOk;
        }
    }
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_num_of_chan(int handle, int *inputs, int *second, int *third) {
    vq::Instrument ins(handle, inputs, second, third);  // a null is refused before the identity query
    if (ins.profile().inputs == vq::InputCount::kSimulator)
        return ins.twin(vqscopesim_num_of_chan, handle, inputs, second, third);
    char idn[vq::kTextSize] = {};
    int status = ins.step([&] { return vqscopeM_idn(handle, idn); });
    if (status < 0) return status;
    *inputs = inputs_from_idn(idn);
    *second = 4;
    *third = 4;
    return status;
}

// Asks nothing of the instrument: no session, only the buffer to check.
VQSCOPE_API int vqscopeM_driver_rev(int /*handle*/, char *buffer) {
    if (buffer == nullptr) return vq::kErrRange;
    std::snprintf(buffer, vq::kTextSize, "Rev%u.%u (Build %u)", kDriverMajor, kDriverMinor, kDriverBuild);
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_config(int handle, uint32_t config[8]) {
    vq::Instrument ins(handle, config);
    if (ins.simulated()) return ins.nothing_to_do();
    int status = ins.ask("PROG:CONF?");
    if (status < 0) return status;
    uint32_t *c = config;
    if (ins.profile().config_fields == 6)
        return ins.receive("%x,%x,%x,%x,%x,%x", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    return ins.receive("%x,%x,%x,%x,%x,%x,%x,%x", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
}

VQSCOPE_API int vqscopeM_versions(int handle, char *idn, char *driver_rev, uint32_t config[8]) {
    const vq::Steps steps(handle, idn, driver_rev, config);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_idn(handle, idn); },
                          [&] { return vqscopeM_driver_rev(handle, driver_rev); },
                          [&] { return vqscopeM_config(handle, config); });
}

VQSCOPE_API int vqscopeM_accessory_id(int handle, int channel, char *buffer) {
    vq::Instrument ins(handle, buffer);
    if (ins.simulated()) return ins.put(buffer, '\0');
    return ins.query_text(vq::q("ACC%d:IDEN?", vq::input_number(channel)), "%255[ -~]", buffer);
}

}  // extern "C"
