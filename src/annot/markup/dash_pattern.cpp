/*
 * Keeps a phase and an owned array of pairs that is copied element by element, so two patterns
 * never share storage. Assignment and SetCount() start from Clear() and may end with a count but a
 * null array when allocation fails; Normalize() turns that state into an empty pattern.
 */
#include "annot/markup/dash_pattern.h"

#include <new>

PDE_DashPair* CPDE_MarkupAnnotDashPattern::allocate(std::int32_t count)
{
    // At 8 bytes a pair, 2^29 pairs would take 4 GiB; counts from there up, like zero and negative
    // ones, give null.
    if (count <= 0 || count >= (1 << 29))
        return nullptr;
    return new (std::nothrow) PDE_DashPair[size_t(count)];
}

CPDE_MarkupAnnotDashPattern& CPDE_MarkupAnnotDashPattern::operator=(
    const CPDE_MarkupAnnotDashPattern& other)
{
    // Without this exit, Clear() would delete the very pairs that are to be copied.
    if (this == &other)
        return *this;
    Clear();
    m_nPhase = other.m_nPhase;
    m_nCount = other.m_nCount;
    if (m_nCount > 0) {
        m_pEntries = allocate(m_nCount);
        if (m_pEntries && other.m_pEntries)
            for (std::int32_t i = 0; i < m_nCount; ++i)
                m_pEntries[i] = other.m_pEntries[i];
    }
    return *this;
}

void CPDE_MarkupAnnotDashPattern::SetCount(std::int32_t count)
{
    Clear();
    m_nCount = count;
    m_pEntries = allocate(count);
}

void CPDE_MarkupAnnotDashPattern::Clear()
{
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nCount = 0;
    m_nPhase = 0;
}

void CPDE_MarkupAnnotDashPattern::Normalize()
{
    if (m_nCount != 0 && m_pEntries)
        return;
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nCount = 0;
    m_nPhase = 0;
}

BOOL CPDE_MarkupAnnotDashPattern::operator==(const CPDE_MarkupAnnotDashPattern& other) const
{
    if (m_nPhase != other.m_nPhase || m_nCount != other.m_nCount)
        return 0;
    if (m_nCount == 0)
        return 1;
    if (!m_pEntries || !other.m_pEntries)
        return 0;
    for (std::int32_t i = 0; i < m_nCount; ++i)
        if (m_pEntries[i].dash != other.m_pEntries[i].dash ||
            m_pEntries[i].gap != other.m_pEntries[i].gap)
            return 0;
    return 1;
}
