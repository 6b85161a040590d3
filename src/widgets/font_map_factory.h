// The font-map factory the program hands the host.
#pragma once

#include "host/host_factories.h"

namespace qx::widgets {

// Makes CPWL_FontMap objects for the host's per-document cache.
qx::host::FontMapFactory fontMapFactory();

}  // namespace qx::widgets
