// One page's object list as page design reads and rewrites it: parsed from the page content on
// first need, changed by the element flows and the undo records, and written back as one
// content stream. On a document open in the editor, a rewritten page also gets its text read
// again and the content editor's cached paragraphs dropped.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <set>
#include <vector>

class IPDE_PEDocument;

// The content streams a stamping run made, by their bytes: pages whose stamp is the same share
// one stream. `drawn` holds the content of each object the run put on a page: an object drawn
// alike on an earlier page goes into a stream the pages share, apart from those that differ.
struct CPDE_PDStampStreams {
    std::map<QByteArray, qx::pdfcore::Object> streams;
    std::set<QByteArray> drawn;
    void clear()
    {
        streams.clear();
        drawn.clear();
    }
};

class CPDE_PDPageContent {
public:
    CPDE_PDPageContent(const qx::pdfcore::Document& document, int pageIndex);

    // Reads the page's objects unless already read; false when the page cannot be read. On a
    // page opened for appending, the objects read go before those appended.
    bool Parse();
    bool IsParsed() const { return m_parsed; }
    // Opens the page for a stamp that only adds objects before or after the page's own: the
    // list holds one stand-in object for the page's content, which is not read (Parse puts the
    // read objects in its place when something needs them).
    void OpenForAppend();
    // Parse, or true for a page opened for appending.
    bool Prepare() { return m_unread || Parse(); }
    // The stand-in's index on a page opened for appending and not read; -1 otherwise.
    int UnreadIndex() const;
    int Index() const { return m_index; }
    const qx::pdfcore::Document& Document() const { return m_document; }
    qx::pdfcore::Object Dictionary() const;
    qx::pdfcore::PageObjectList& Objects() { return m_objects; }
    const qx::pdfcore::PageObjectList& Objects() const { return m_objects; }

    // Writes the objects as the page's content; false when the page cannot be written. With
    // `stamp` set, objects only put before or after the read ones (none of which was touched)
    // are written as streams of their own around the page's content, which stays as it is;
    // otherwise the whole list becomes one content stream.
    bool Regenerate();

    // Set by whoever changed the objects; the flows write changed pages once.
    bool changed = false;
    // Set by whoever changed read objects in place: the page is then written whole.
    bool rewritten = false;
    // The streams of a stamping run; null writes the page whole.
    CPDE_PDStampStreams* stamp = nullptr;

private:
    // Writes the added objects around the page's content; false when it cannot.
    bool writeStamp();
    void rememberRead();

    qx::pdfcore::Document m_document;
    int m_index;
    bool m_parsed = false;
    bool m_unread = false;
    qx::pdfcore::PageObjectList m_objects;
    // The objects as read or last written and the /Contents they came from.
    std::vector<const qx::pdfcore::PageObject*> m_read;
    qx::pdfcore::Object m_readContents;
    mutable qx::pdfcore::Object m_dictionary;
};

namespace qx::pagedesign {

// How many more q than Q the content leaves open (0 when balanced); `unmatchedRestores` gets
// the number of Q it has with no q before them.
int OpenSaveLevels(const QByteArray& content, int* unmatchedRestores = nullptr);

}  // namespace qx::pagedesign

namespace qx::pagedesign {

// Regenerates the page of an open document, reads its text again, drops the content editor's
// paragraphs of the page and repaints the views that show it; `views` false leaves the views to
// the caller (a loop over many pages refreshes them once at its end).
bool FinishOpenPage(IPDE_PEDocument* document, CPDE_PDPageContent& content, bool views = true);
// The object's index in the list; -1 when it is not there.
int IndexOfObject(const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
// A copy of the object with its marks (an Artifact mark keeps its property dictionary).
std::unique_ptr<qx::pdfcore::PageObject> CloneWithArtifactMark(
    const qx::pdfcore::PageObject& object);
// Takes the form object at `index` out of the page, with the page's XObject resource entry of
// its form; its clone, or null when there is no form object with a form stream there.
std::unique_ptr<qx::pdfcore::PageObject> DetachFormObject(CPDE_PDPageContent& content, int index);
// Puts the object in at `index` (after the object at index - 1, at the head for 0).
void AttachObject(
    CPDE_PDPageContent& content, int index, std::unique_ptr<qx::pdfcore::PageObject> object);

}  // namespace qx::pagedesign
