// Small stand-ins for the page-design tests: an application with a recording UI manager and
// progress windows, the real undo service, an open-document facade over a generated PDF, and a
// test-only element kind that stamps one red box form per page.
#pragma once

#include "document/annot.h"
#include "document/core_annot.h"
#include "editing/undo.h"
#include "editing/undo_module.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_element.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"
#include "ui/progress.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace qx::pagedesign::test {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

// What the progress windows of a test were told.
struct ProgressLog {
    // Filled by the FakeProgress windows through a reference, so the entries outlive the windows
    // and mix the calls of all windows that share the log.
    QStringList texts;
    std::vector<int> positions;
    std::vector<std::pair<int, int>> ranges;
    int pumps = 0;
    // With -1 no pump cancels. With 3, a first window pumped twice stays uncancelled, and a second
    // window sharing the log is cancelled on its own first pump, because the count runs on across
    // windows.
    int cancelAtPump = -1;  // the pump (1-based, over all windows) after which Cancel shows
    // Comparing this with `destroyed` shows whether each window that was opened was also given
    // back.
    int created = 0;
    int destroyed = 0;
};

// Holds only a reference to the log, so the log must outlive the window.
class FakeProgress : public IReader_UIProgress {
public:
    explicit FakeProgress(ProgressLog& log)
        : m_log(log)
    {}
    void SetText(const QString& text) override { m_log.texts << text; }
    void SetRange(int min, int max) override { m_log.ranges.emplace_back(min, max); }
    void SetPos(int pos) override { m_log.positions.push_back(pos); }
    void PumpMessages() override
    {
        ++m_log.pumps;
        // The test is `>=`, not `==`, so a window opened after the limit was passed also cancels,
        // though only once it is pumped itself. The flag belongs to the window and is never reset.
        if (m_log.cancelAtPump > 0 && m_log.pumps >= m_log.cancelAtPump)
            m_cancelled = true;
    }
    int IsCancelled() override { return m_cancelled ? 1 : 0; }

private:
    ProgressLog& m_log;
    bool m_cancelled = false;
};

// Owns the log its windows write to, so windows must be handed back through DestroyProgress before
// the manager goes away.
class FakeUIMgr : public IReader_UIMgr {
public:
    IReader_UIProgress* CreateProgress(PDE_HWND, int) override
    {
        ++progress.created;
        return new FakeProgress(progress);
    }
    void DestroyProgress(IReader_UIProgress* p) override
    {
        ++progress.destroyed;
        delete p;
    }
    // Records the text and style of the box, then takes the next scripted answer from the front of
    // `answers`. With two answers queued, a third box gets IDOK, so a test needs to script only
    // the replies that matter to it.
    int MessageBox(const QString& text, unsigned style, QString, void*, int, PDE_HWND) override
    {
        messages << text;
        styles << style;
        if (answers.empty())
            return qx::platform::IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    ProgressLog progress;
    QStringList messages;
    QList<unsigned> styles;
    std::deque<int> answers;
};

class FakeApp : public IPDE_App {
public:
    // The undo module is given `this` while the application is still being constructed. `m_undo`
    // is declared last, so `ui`, `log` and `pageUnit` are already initialised by then.
    FakeApp()
        : m_undo(CreateUndoModule(nullptr, this))
    {}
    ~FakeApp() override
    {
        // Runs in the destructor body, before the members are destroyed, so `ui` and `log` still
        // exist while the module is released.
        if (m_undo)
            m_undo->Release();
    }
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        // Every other module name yields null, so code under test that asks for another service
        // has to cope without it.
        return name == "Undo" ? m_undo : nullptr;
    }
    QString& LoadString(QString& out, IReader_ResourceProvider* provider, const QByteArray& section,
        int id) override
    {
        return LoadLangStringEx(out, provider, section, static_cast<unsigned>(id));
    }
    IReader_UIMgr* GetUIMgr() override { return &ui; }
    void WriteLog(QString text) override { log << text; }
    int GetPageUnit() override { return pageUnit; }

    FakeUIMgr ui;
    QStringList log;
    int pageUnit = 1;

private:
    IPDE_Module* m_undo;
};

// FakePage keeps only a pointer to its document, so this declaration is enough until GetDocument
// needs the full class.
class FakeDoc;

// A page with an annotation list of its own.
class FakePage : public IPDE_PEPage {
public:
    FakePage(FakeDoc* doc, int index)
        : m_doc(doc)
        , m_index(index)
    {}
    IPDE_PEDocument* GetDocument() override;
    int GetPageIndex() override { return m_index; }
    // Creates the core annotation first, since the reader annotation is built on a raw pointer to
    // it, and stores both at the same position. A negative index, or one past the end, appends:
    // with three annotations, -1 and 7 both insert at 3.
    CReader_Annot* AddAnnotDict(const Object& dict, int index) override
    {
        auto core = std::make_unique<CPE_CoreAnnot>(dict);
        auto annot = std::make_unique<CReader_Annot>(core.get(), this);
        CReader_Annot* added = annot.get();
        const int at = index < 0 || index > int(m_annots.size()) ? int(m_annots.size()) : index;
        // Both vectors get the same offset, because DeleteAnnot relies on entry i of one belonging
        // to entry i of the other. Moving the unique_ptr leaves the core object at its address, so
        // the pointer held by the annotation stays good.
        m_cores.insert(m_cores.begin() + at, std::move(core));
        m_annots.insert(m_annots.begin() + at, std::move(annot));
        return added;
    }
    BOOL DeleteAnnot(CReader_Annot* annot) override
    {
        for (size_t i = 0; i < m_annots.size(); ++i)
            if (m_annots[i].get() == annot) {
                // The reader annotation goes first because it was built on the core one erased
                // next. After this `annot` is dangling, and later annotations move down by one
                // index.
                m_annots.erase(m_annots.begin() + long(i));
                m_cores.erase(m_cores.begin() + long(i));
                return 1;
            }
        return 0;
    }
    int CountAnnots() override { return int(m_annots.size()); }
    CReader_Annot* GetAnnot(int index) override
    {
        return index >= 0 && index < int(m_annots.size()) ? m_annots[size_t(index)].get() : nullptr;
    }
    CReader_Annot* FindAnnotByDict(const Object& dict) override
    {
        for (auto& a : m_annots)
            if (a->GetPDFAnnot()->dictionary() == dict)
                return a.get();
        return nullptr;
    }

private:
    FakeDoc* m_doc;
    int m_index;
    // Declared before `m_annots` so that it is destroyed after it; the reader annotations never
    // outlive the core objects they were built on.
    std::vector<std::unique_ptr<CPE_CoreAnnot>> m_cores;
    std::vector<std::unique_ptr<CReader_Annot>> m_annots;
};

class FakeDoc : public IPDE_PEDocument {
public:
    FakeDoc(IPDE_App* app, Document doc)
        : m_app(app)
        , m_doc(std::move(doc))
    {
        // Pages are created once, here, and each keeps a raw pointer to this document, which
        // therefore must stay at its address.
        for (int i = 0; i < m_doc.pageCount(); ++i)
            m_pages.push_back(std::make_unique<FakePage>(this, i));
    }
    IPDE_App* GetApp() override { return m_app; }
    qx::pdfcore::Document* GetPDFDocument() override { return &m_doc; }
    // Asks the PDF itself, so pages listed in `missing` still count; a loop over the count can
    // meet a null page from GetPage.
    int GetPageCount() override { return m_doc.pageCount(); }
    IPDE_PEPage* GetPage(int index) override
    {
        // Checked before the range, so a test can make a valid index fail and later restore it by
        // removing it from the set. The FakePage and its annotations are kept meanwhile.
        if (missing.count(index))
            return nullptr;
        return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)].get() : nullptr;
    }
    void SetModified() override { ++modified; }

    std::set<int> missing;  // pages that cannot be had
    int modified = 0;

private:
    IPDE_App* m_app;
    Document m_doc;
    std::vector<std::unique_ptr<FakePage>> m_pages;
};

// Defined after FakeDoc because converting `FakeDoc*` to its base pointer needs the complete
// class.
inline IPDE_PEDocument* FakePage::GetDocument()
{
    return m_doc;
}

// Settings of the test kind: a colour and the page range.
struct TestSettings : _tagPDE_PD_SETTINGS {
    std::uint32_t color = 0x0000ff;
    // Counts ReadXML calls, failed ones included. Equals ignores it, while Clone copies it along
    // with the rest.
    int reads = 0;

    void WriteXML(QByteArray& out, CPDE_PageDesignModule*) override
    {
        out = "<TestSettings version=\"8.0\">";
        qx::pagedesign::WriteColor(out, color);
        WritePageRange(out);
        out += "</TestSettings>";
    }
    // Returns false for data that does not parse or has another root element. A missing Color or
    // PageRange child is not an error: the value already in the object stays, so reading into a
    // used object can keep old values.
    bool ReadXML(const char* data, int length, CPDE_PageDesignModule*) override
    {
        ++reads;
        pugi::xml_document doc;
        if (!doc.load_buffer(data, size_t(length)))
            return false;
        pugi::xml_node root = doc.child("TestSettings");
        if (!root)
            return false;
        if (pugi::xml_node c = root.child("Color"))
            color = qx::pagedesign::ReadColor(c);
        if (pugi::xml_node r = root.child("PageRange"))
            ReadPageRange(r);
        return true;
    }
    bool Equals(const _tagPDE_PD_SETTINGS* other) override
    {
        // The cast gives null for a null pointer or another settings type, and both then compare
        // as unequal.
        auto* o = dynamic_cast<const TestSettings*>(other);
        return o && o->color == color && o->start == start && o->end == end;
    }
    _tagPDE_PD_SETTINGS* Clone() override { return new TestSettings(*this); }
};

// A red box form per page, private name "Watermark" (or the kind's), at the end of the content.
class TestStampElement : public CPDE_PDArtElement {
public:
    // For work on an open document, where AddToPage and UpdatePage record undo steps.
    TestStampElement(IPDE_PEDocument* doc, _tagPDE_PD_SETTINGS* settings, CPDE_PD_UIMgr* owner,
        int kind = qx::pagedesign::kKindWatermark)
        : CPDE_PDArtElement(doc, settings, owner)
        , m_kind(kind)
    {}
    // For work directly on a PDF without an open document; AddToCorePage is the matching stamping
    // path and records no undo.
    TestStampElement(const Document& doc, _tagPDE_PD_SETTINGS* settings, CPDE_PD_UIMgr* owner,
        int kind = qx::pagedesign::kKindWatermark)
        : CPDE_PDArtElement(doc, settings, owner)
        , m_kind(kind)
    {}

    int GetKind() override { return m_kind; }
    bool IsOwnPageObject(const qx::pdfcore::PageObject* object) override
    {
        return IsElementFormObject(object, privateName());
    }
    void BeginAdd() override
    {
        // The null check keeps a second BeginAdd from creating another group. It has to run before
        // the first stamp, since `stamp` attaches whatever optional content is set at that moment.
        if (withOC && GetOC().isNull()) {
            const Object group = CreateOCG(QStringLiteral("Watermark"), 2);
            RegisterOCG(group);
            SetOC(CreateOCMD(group));
        }
    }
    int AddToPage(IPDE_PEPage* page) override
    {
        // Noted before any failure can occur, so `touched` also lists the page on which `failAt`
        // stopped the work.
        touched.push_back(page->GetPageIndex());
        if (failAt == page->GetPageIndex())
            return -1;
        CPDE_PDPageContent* content = GetPageContent(page);
        if (!content)
            return -1;
        auto* record = new CPDE_PDInsertUndoLisener(GetDocument(), page->GetPageIndex());
        qx::pdfcore::PageObject* added = stamp(*content);
        if (!added) {
            // The record has not been handed to the undo item yet, so it is still this method's to
            // delete.
            delete record;
            return -1;
        }
        // Recorded after stamping because the record needs the object in its place in the page's
        // list.
        record->RecordObject(content->Objects(), added);
        GetUndoItem(-1)->AddRecord(record);
        return 1;
    }
    int AddToCorePage(CPDE_PDPageContent* page, int index, CPE_CoreAnnotList*) override
    {
        // Logs the index passed in, as there is no page object to ask. `failAt` has no effect on
        // this path.
        touched.push_back(index);
        return stamp(*page) ? 1 : -1;
    }
    int UpdatePage(IPDE_PEPage* page) override
    {
        touched.push_back(page->GetPageIndex());
        if (failAt == page->GetPageIndex())
            return -1;
        CPDE_PDPageContent* content = GetPageContent(page);
        int position = 0;
        qx::pdfcore::PageObject* old = NextOwnPageObject(content, &position, false);
        // Nothing of this kind on the page: 0 tells it apart from -1 for failure and 1 for a
        // replaced form.
        if (!old)
            return 0;
        auto* record = new CPDE_PDUpdateUndoLisener(GetDocument(), page->GetPageIndex());
        // Must come before the detach, while the old form is still in the list at its position.
        record->RecordBefore(content->Objects(), old);
        qx::pagedesign::DetachFormObject(*content, position);
        // Reusing the position keeps the stacking order. For objects A, old, B the position is 1;
        // detaching leaves A, B, and inserting at 1 gives A, new, B.
        qx::pdfcore::PageObject* added = stamp(*content, position);
        record->RecordAfter(content->Objects(), added);
        GetUndoItem(-1)->AddRecord(record);
        return 1;
    }

    QByteArray privateName() const
    {
        // Any kind not named here falls back to "Watermark". The same name is used for stamping
        // and for recognising forms, so the two cannot drift apart.
        return m_kind == qx::pagedesign::kKindBackground  ? QByteArrayLiteral("Background")
            : m_kind == qx::pagedesign::kKindHeaderFooter ? QByteArrayLiteral("Header")
            : m_kind == qx::pagedesign::kKindBates        ? QByteArrayLiteral("BatesN")
                                                          : QByteArrayLiteral("Watermark");
    }

    // Puts one element form at `at` (the end for -1); the object.
    qx::pdfcore::PageObject* stamp(CPDE_PDPageContent& content, int at = -1)
    {
        std::unique_ptr<qx::pdfcore::FormObject> form =
            CreateElementForm(privateName(), AttachOC());
        if (!form)
            return nullptr;
        const Document& doc = content.Document();
        form->form.writeStream(boxContent, qx::pdfcore::StreamEncoding::None);
        Object bbox = Object::newArray(doc);
        for (int v : {0, 0, 300, 400})
            bbox.append(Object::integer(v));
        // The box is set both in the stream's dictionary and on the form object, so the saved form
        // and the in-memory one agree.
        form->form.set("BBox", bbox);
        form->bbox = {0, 0, 300, 400};
        // Each form gets a settings stream of its own, holding the settings as they are at the
        // time of stamping.
        const Object settings = CreateSettingsStream();
        WriteSettings(settings);
        LinkSettings(form.get(), settings);
        form->marks.push_back(ArtifactMark(doc, privateName()));
        // Taken before the move below empties `form`; the page's list owns the object from then
        // on.
        qx::pdfcore::PageObject* raw = form.get();
        auto& objects = content.Objects().objects();
        const int index = at < 0 || at > int(objects.size()) ? int(objects.size()) : at;
        objects.insert(objects.begin() + index, std::move(form));
        // Marks the page content as altered, since the insert goes straight into the object
        // vector.
        content.changed = true;
        return raw;
    }

    // Page indexes in the order the add and update methods were called, repeats included.
    std::vector<int> touched;
    int failAt = -1;
    bool withOC = false;
    // Fills a box from (20, 20) to (80, 50) in red. Tests can replace it before an update to tell
    // the new form from the old one.
    QByteArray boxContent = "1 0 0 rg 20 20 60 30 re f";

private:
    int m_kind;
};

// A PDF of `pages` pages of 300 x 400 points; page N shows "Page N" and a grey bar.
inline Document makePdf(int pages)
{
    Document doc = Document::createBlank();
    for (int i = 0; i < pages; ++i) {
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 300, 400});
        Object page = qx::pdfcore::pageDictionary(doc, i);
        Object font = Object::newDictionary(doc);
        font.set("Type", Object::name("Font"));
        font.set("Subtype", Object::name("Type1"));
        font.set("BaseFont", Object::name("Helvetica"));
        Object fonts = Object::newDictionary(doc);
        fonts.set("F1", font);
        Object resources = Object::newDictionary(doc);
        resources.set("Font", fonts);
        page.set("Resources", resources);
        // The index is zero-based but the text counts from one, so page 0 shows "Page 1". The bar
        // spans x 40 to 260 and y 200 to 220, clear of the default stamp box.
        const QByteArray content = "0.5 g 40 200 220 20 re f BT /F1 12 Tf 40 40 Td (Page " +
            QByteArray::number(i + 1) + ") Tj ET";
        page.set("Contents", Object::newStream(doc, content));
    }
    return doc;
}

// The page's content streams decoded and joined (a stamped page has more than one).
inline QByteArray pageContent(const Document& doc, int pageIndex)
{
    const Object contents = qx::pdfcore::pageDictionary(doc, pageIndex).get("Contents");
    if (contents.isStream())
        return contents.readDecoded();
    QByteArray out;
    // The line break keeps the last token of one stream from running into the first of the next.
    // It also follows the last stream, whereas a single stream is returned above without one.
    for (int i = 0; i < contents.size(); ++i)
        out += contents.at(i).readDecoded() + '\n';
    return out;
}

// The page's objects as one content stream, the same for equal objects however the page's
// content is split.
inline QByteArray pageObjectsContent(const Document& doc, int pageIndex)
{
    // Parses the page and writes it out again, so the result can be compared before and after an
    // undo where the raw streams may differ.
    return qx::pdfcore::generateContent(qx::pdfcore::readPageObjects(doc, pageIndex), doc);
}

// How many of the test kind's forms the page holds.
inline int countForms(
    const Document& doc, int pageIndex, const QByteArray& privateName = "Watermark")
{
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, pageIndex);
    int n = 0;
    // Looks only at the page's top-level object list, and tells kinds apart by private name; pass
    // "Header", for example, to count header forms.
    for (const auto& o : list.objects())
        n += CPDE_PDArtElement::IsElementFormObject(o.get(), privateName) ? 1 : 0;
    return n;
}

}  // namespace qx::pagedesign::test
