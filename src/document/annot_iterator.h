// CReader_AnnotIteratorEx: the annotation objects of one page in display order, top-most first.
// A value object: the sequence is copied when it is made and does not follow the page.
#pragma once

#include "host/host_types.h"

#include <vector>

class CReader_Annot;
class IPDE_PEPage;

class CReader_AnnotIteratorEx {
public:
    // reverse swaps forward and backward steps; with keepActiveInPlace 0 the page's active
    // annotation comes first; wrap makes steps go round the ends. `source` replaces the page's
    // own annotation array when given.
    CReader_AnnotIteratorEx(IPDE_PEPage* page, BOOL reverse, BOOL keepActiveInPlace, BOOL wrap,
        const std::vector<CReader_Annot*>* source = nullptr);
    virtual ~CReader_AnnotIteratorEx() = default;

    // Positions: -1 before the start; after a step the index of the answer, -1 when it ended.
    virtual CReader_Annot* Next(int* position);
    virtual CReader_Annot* NextAfter(CReader_Annot* annot);
    virtual CReader_Annot* Prev(int* position);
    virtual CReader_Annot* PrevBefore(CReader_Annot* annot);
    virtual int Count();
    virtual BOOL Collect(IPDE_PEPage* page, const std::vector<CReader_Annot*>* source);

private:
    CReader_Annot* stepForward(int* position);
    CReader_Annot* stepBackward(int* position);
    int indexOf(CReader_Annot* annot) const;

    std::vector<CReader_Annot*> m_sequence;
    BOOL m_reverse;
    BOOL m_keepActiveInPlace;
    BOOL m_wrap;
};
