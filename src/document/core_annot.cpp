#include "document/core_annot.h"

#include <QByteArray>

using qx::pdfcore::Object;

QByteArray CPE_CoreAnnot::subtype() const
{
    return QByteArray::fromStdString(m_dict.get("Subtype").toName());
}

CPE_CoreAnnotList::CPE_CoreAnnotList(const CPE_CorePage& page)
    : m_pageDict(page.dictionary())
    , m_doc(page.document())
{
    const Object annots = m_pageDict.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const Object entry = annots.at(i);
        if (entry.isDictionary())
            m_annots.push_back(new CPE_CoreAnnot(entry));
    }
}

CPE_CoreAnnotList::~CPE_CoreAnnotList()
{
    for (CPE_CoreAnnot* a : m_annots)
        delete a;
}

CPE_CoreAnnot* CPE_CoreAnnotList::GetAt(int index) const
{
    return index >= 0 && index < Count() ? m_annots[static_cast<size_t>(index)] : nullptr;
}

int CPE_CoreAnnotList::IndexOf(const CPE_CoreAnnot* annot) const
{
    for (size_t i = 0; i < m_annots.size(); ++i)
        if (m_annots[i] == annot)
            return static_cast<int>(i);
    return -1;
}

CPE_CoreAnnot* CPE_CoreAnnotList::FindByDict(const Object& dict) const
{
    for (CPE_CoreAnnot* a : m_annots)
        if (a->dictionary() == dict)
            return a;
    return nullptr;
}

Object CPE_CoreAnnotList::annotsArray(bool create)
{
    Object annots = m_pageDict.get("Annots");
    if (annots.isArray())
        return annots.resolved();
    if (!create)
        return {};
    Object fresh = Object::newArray(m_doc);
    m_pageDict.set("Annots", fresh);
    return m_pageDict.get("Annots").resolved();
}

int CPE_CoreAnnotList::arrayIndexOf(const Object& dict)
{
    const Object annots = annotsArray(false);
    for (int i = 0; i < annots.size(); ++i)
        if (annots.at(i) == dict)
            return i;
    return -1;
}

void CPE_CoreAnnotList::Insert(int position, CPE_CoreAnnot* annot)
{
    position = std::clamp(position, 0, Count());
    if (arrayIndexOf(annot->dictionary()) < 0) {
        Object annots = annotsArray(true);
        int at = annots.size();
        if (position < Count()) {
            const int next = arrayIndexOf(m_annots[static_cast<size_t>(position)]->dictionary());
            if (next >= 0)
                at = next;
        }
        annots.insert(at, annot->dictionary());
    }
    m_annots.insert(m_annots.begin() + position, annot);
}

bool CPE_CoreAnnotList::Remove(CPE_CoreAnnot* annot)
{
    const int index = IndexOf(annot);
    if (index < 0)
        return false;
    m_annots.erase(m_annots.begin() + index);
    const int at = arrayIndexOf(annot->dictionary());
    if (at >= 0)
        annotsArray(false).removeAt(at);
    return true;
}

bool CPE_CoreAnnotList::Destroy(CPE_CoreAnnot* annot)
{
    if (!Remove(annot))
        return false;
    delete annot;
    return true;
}

bool CPE_CoreAnnotList::MoveToFront(CPE_CoreAnnot* annot)
{
    const int index = IndexOf(annot);
    if (index < 0)
        return false;
    m_annots.erase(m_annots.begin() + index);
    m_annots.insert(m_annots.begin(), annot);
    const int at = arrayIndexOf(annot->dictionary());
    if (at > 0) {
        Object annots = annotsArray(false);
        const Object entry = annots.at(at);
        annots.removeAt(at);
        annots.insert(0, entry);
    }
    return true;
}
