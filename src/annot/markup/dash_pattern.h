// CPDE_MarkupAnnotDashPattern: the dash array of an annotation border as a value: a phase and a
// list of (dash, gap) pairs.
#pragma once

#include "host/host_types.h"

#include <cstdint>

struct PDE_DashPair {
    std::int32_t dash = 0;
    std::int32_t gap = 0;
};

class CPDE_MarkupAnnotDashPattern {
public:
    CPDE_MarkupAnnotDashPattern() = default;
    CPDE_MarkupAnnotDashPattern(const CPDE_MarkupAnnotDashPattern& other) { *this = other; }
    virtual ~CPDE_MarkupAnnotDashPattern() { Clear(); }
    CPDE_MarkupAnnotDashPattern& operator=(const CPDE_MarkupAnnotDashPattern& other);

    // Empties the pattern, then holds `count` (0, 0) pairs; no pairs when they cannot be had.
    void SetCount(std::int32_t count);
    void Clear();
    // Makes count and pairs agree again after a failed allocation.
    void Normalize();

    BOOL operator==(const CPDE_MarkupAnnotDashPattern& other) const;
    BOOL operator!=(const CPDE_MarkupAnnotDashPattern& other) const { return !(*this == other); }

    PDE_DashPair* m_pEntries = nullptr;  // owned; null when there are none
    std::int32_t m_nCount = 0;
    std::int32_t m_nPhase = 0;

private:
    static PDE_DashPair* allocate(std::int32_t count);
};
