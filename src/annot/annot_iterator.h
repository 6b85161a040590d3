// CPDE_AnnotIterator: the annotations of one page in keyboard (Tab) order, following the page's
// /Tabs: row order (R), column order (C), else the page's own order refined by the structure
// tree for form widgets. Built once when made; later changes to the page are not seen.
#pragma once

#include "host/host_types.h"

#include <QByteArray>

#include <vector>

class CPDE_Annot;
class IPDE_PEPage;

class IPDE_AnnotIterator {
public:
    virtual CPDE_Annot* GetFirst() = 0;
    virtual CPDE_Annot* GetLast() = 0;
    // Null current answers the first; after the last, the first only with wrap.
    virtual CPDE_Annot* GetNext(CPDE_Annot* current, BOOL wrap) = 0;
    virtual CPDE_Annot* GetPrev(CPDE_Annot* current, BOOL wrap) = 0;
    virtual void Release() = 0;
    virtual ~IPDE_AnnotIterator() = default;
};

class CPDE_AnnotIterator : public IPDE_AnnotIterator {
public:
    CPDE_AnnotIterator(IPDE_PEPage* page, const QByteArray& subtype, const QByteArray& kind);
    ~CPDE_AnnotIterator() override = default;
    CPDE_AnnotIterator(const CPDE_AnnotIterator&) = delete;
    CPDE_AnnotIterator& operator=(const CPDE_AnnotIterator&) = delete;

    CPDE_Annot* GetFirst() override;
    CPDE_Annot* GetLast() override;
    CPDE_Annot* GetNext(CPDE_Annot* current, BOOL wrap) override;
    CPDE_Annot* GetPrev(CPDE_Annot* current, BOOL wrap) override;
    void Release() override { delete this; }

    int GetTabMode() const { return m_nTabMode; }
    const std::vector<CPDE_Annot*>& GetList() const { return m_Annots; }

private:
    bool passes(CPDE_Annot* annot) const;
    std::vector<CPDE_Annot*> candidates();
    void buildRows();
    void buildColumns();
    void buildPageOrder();
    void refineByStructure();
    int rotation() const;
    int indexOf(CPDE_Annot* annot) const;

    IPDE_PEPage* m_pPage;
    QByteArray m_SubtypeFilter;
    QByteArray m_KindFilter;
    int m_nTabMode = 0;
    std::vector<CPDE_Annot*> m_Annots;
};
