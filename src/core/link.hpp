// link.hpp - the loaded I/O library, for the core files that talk to it directly (loading,
// opening and closing handles, the card list). Everything else goes through Instrument.
#pragma once

#include "core/dispatch.hpp"

namespace vq {

// The loaded I/O library, or null when libvqlink.so (or one of its operations) is missing.
const Link *link();

}  // namespace vq
