#include "contentedit/ce_para_store.h"

CPDE_CE_ParaList* CPDE_CE_ParaStructStore::FindPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d == m_docs.end())
        return nullptr;
    auto p = d->second.find(page);
    return p == d->second.end() ? nullptr : p->second.get();
}

int CPDE_CE_ParaStructStore::SetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool append, const CPDE_CE_ParaList* list)
{
    if (!list)
        return 1;
    auto& pages = m_docs[doc];
    auto& stored = pages[page];
    if (!stored)
        stored = std::make_unique<CPDE_CE_ParaList>(*list);
    else if (append)
        stored->insert(stored->end(), list->begin(), list->end());
    else
        *stored = *list;
    return FindPageParagraphs(doc, page) ? 1 : 0;
}

void CPDE_CE_ParaStructStore::RemovePageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d == m_docs.end())
        return;
    d->second.erase(page);
    if (d->second.empty())
        m_docs.erase(d);
}

void CPDE_CE_ParaStructStore::RemoveDocument(IPDE_PEDocument* doc)
{
    m_docs.erase(doc);
}

int CPDE_CE_ParaStructStore::NewId()
{
    int id = m_idCounter + 1;
    if (id == -1)
        id = 0;
    m_idCounter = id;
    return id;
}
