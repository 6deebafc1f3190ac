// handles.cpp - opening, enumerating, resetting and closing instruments; model lookup.
#include <cstring>

#include "core/dispatch.hpp"
#include "core/link.hpp"
#include "vqscope_core.h"
#include "sim/sim_internal.hpp"
#include "vqscopesim.h"

namespace {

// Interface types of the cards the enumeration opens as oscilloscopes.
constexpr uint16_t kScopeInterfaces[] = {0, 2, 4, 258, 514};
constexpr uint32_t kNotAnOscilloscope = 0xed000000u;

bool is_scope_interface(uint16_t type) {
    for (uint16_t t : kScopeInterfaces)
        if (t == type) return true;
    return false;
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_model(int handle, uint32_t *model) {
    if (!model) return vq::kErrRange;
    *model = vq::model_of(handle);
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_init(const char *resource, int id_query, int reset, uint16_t interface_type,
                              uint32_t *model, int *handle) {
    if (!resource || !model || !handle) return vq::kErrRange;
    if (vqsim::is_simulated_resource(resource)) {
        // Opening resets the one simulated instrument that every simulated handle shares.
        vq::Hold simulator(0);
        if (vqscopesim_initialize(resource, id_query, reset, handle) == 0) {
            vqscopeM_model(*handle, model);
            return VQSCOPE_SIMULATED;
        }
    }
    const vq::Link *io = vq::link();
    if (!io || io->add(resource, interface_type, handle) != 0) {
        *handle = 0;
        return vq::kErrOpen;
    }
    *model = io->model(*handle);
    if (id_query == 1 && (*model & kNotAnOscilloscope) != 0) {
        // A card that is no oscilloscope is a failed open, so that the card search does not
        // count it: removed again, handle 0, -1.
        io->remove(handle);
        *handle = 0;
        return vq::kErrOpen;
    }
    vq::open_session(*handle);
    if (reset == 1) vqscopeM_reset(*handle);  // its result does not decide the open
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_initialize(const char *resource, int id_query, int reset, int *handle) {
    if (!resource || !handle) return vq::kErrRange;
    uint16_t type = (resource && std::strstr(resource, "VXI")) ? 514 : 2;
    uint32_t model = 0;
    return vqscopeM_init(resource, id_query, reset, type, &model, handle);
}

VQSCOPE_API int vqscopeM_card(char *resource, uint16_t *interface_type, int n) {
    if (resource == nullptr || interface_type == nullptr) return vq::kErrRange;
    if (n == 0) return vq::kOk;
    const vq::Link *io = vq::link();
    if (!io) return vq::kErrOpen;
    int found = 0;
    for (int i = 0;; ++i) {
        int r = io->card(resource, interface_type, i);
        // The entry delivered together with a non-zero result is still tried.
        if (is_scope_interface(*interface_type)) {
            uint32_t model = 0;
            int h = 0;
            if (vqscopeM_init(resource, 1, 0, *interface_type, &model, &h) == 0) {
                ++found;
                vqscopeM_close(h);
            }
        }
        if (r != 0 || found == n) break;
    }
    return found == n ? vq::kOk : vq::kErrOpen;
}

VQSCOPE_API int vqscopeM_close(int handle) {
    if (vq::is_simulated_handle(handle)) {
        vq::Hold simulator(handle);
        return vqscopesim_close();
    }
    return vq::close_session(handle, [](int h) {
        const vq::Link *io = vq::link();
        if (!io) return vq::kErrOpen;
        int copy = h;
        return io->remove(&copy);
    });
}

VQSCOPE_API int vqscopeM_reset(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_reset);
    return ins.strout("*RST;*CLS\n");
}

}  // extern "C"
