// Identity keys of PDF objects, for maps from source objects to their copies.
#pragma once

#include "pdfcore/object.h"

#include <cstdint>
#include <utility>

namespace qx::pdfcore {

// Equal for handles of the same object of one document: (object number, 0) for an indirect
// object, (0, address) for a direct one (valid while it lives); (0, 0) for a null handle.
std::pair<int, std::uintptr_t> identityKey(const Object& object);

}  // namespace qx::pdfcore
