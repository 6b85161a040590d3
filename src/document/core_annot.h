// The PDF-core side of a page as the document model sees it: the page (its dictionary, loaded
// without its content), its annotations and their list, kept in step with the page's /Annots
// array (the annotation objects of the facades wrap these).
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <memory>
#include <vector>

// One page of a document, loaded from its page dictionary.
class CPE_CorePage {
public:
    CPE_CorePage(const qx::pdfcore::Document& doc, int index, const qx::pdfcore::Object& dict)
        : m_doc(doc)
        , m_index(index)
        , m_dict(dict)
    {}
    const qx::pdfcore::Document& document() const { return m_doc; }
    int index() const { return m_index; }
    const qx::pdfcore::Object& dictionary() const { return m_dict; }

private:
    qx::pdfcore::Document m_doc;
    int m_index;
    qx::pdfcore::Object m_dict;
};

// One annotation: its dictionary (an indirect reference once it belongs to a document).
class CPE_CoreAnnot {
public:
    explicit CPE_CoreAnnot(const qx::pdfcore::Object& dict)
        : m_dict(dict)
    {}
    const qx::pdfcore::Object& dictionary() const { return m_dict; }
    QByteArray subtype() const;

private:
    qx::pdfcore::Object m_dict;
};

// The annotations of a page in /Annots order. Entries of /Annots that are not dictionaries are
// left out of the list but kept in the array.
class CPE_CoreAnnotList {
public:
    explicit CPE_CoreAnnotList(const CPE_CorePage& page);
    ~CPE_CoreAnnotList();
    CPE_CoreAnnotList(const CPE_CoreAnnotList&) = delete;
    CPE_CoreAnnotList& operator=(const CPE_CoreAnnotList&) = delete;

    int Count() const { return static_cast<int>(m_annots.size()); }
    CPE_CoreAnnot* GetAt(int index) const;
    int IndexOf(const CPE_CoreAnnot* annot) const;
    CPE_CoreAnnot* FindByDict(const qx::pdfcore::Object& dict) const;

    // Takes `annot`, puts it at `position` (clamped to 0..Count) and adds its dictionary to
    // /Annots at the matching place when it is not there yet.
    void Insert(int position, CPE_CoreAnnot* annot);
    // Gives up `annot` (the caller owns it afterwards) and removes it from /Annots.
    bool Remove(CPE_CoreAnnot* annot);
    // Removes `annot` from the list and /Annots and destroys it.
    bool Destroy(CPE_CoreAnnot* annot);
    // Moves `annot` to the front of the list and of /Annots.
    bool MoveToFront(CPE_CoreAnnot* annot);

private:
    qx::pdfcore::Object annotsArray(bool create);
    int arrayIndexOf(const qx::pdfcore::Object& dict);

    qx::pdfcore::Object m_pageDict;
    qx::pdfcore::Document m_doc;
    std::vector<CPE_CoreAnnot*> m_annots;  // owned
};
