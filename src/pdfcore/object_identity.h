// Identity keys of PDF objects, for maps from source objects to their copies.
#pragma once

#include "pdfcore/object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace qx::pdfcore {

// Equal for handles of the same object of one document: (object number, 0) for an indirect
// object, (0, address) for a direct one (valid while it lives); (0, 0) for a null handle.
using IdentityKey = std::pair<int, std::uintptr_t>;
IdentityKey identityKey(const Object& object);

// For unordered containers keyed by identityKey().
struct IdentityKeyHash {
    std::size_t operator()(const IdentityKey& k) const noexcept
    {
        return std::hash<std::uintptr_t>()(k.second) ^ (std::hash<int>()(k.first) * 0x9e3779b9u);
    }
};

}  // namespace qx::pdfcore
