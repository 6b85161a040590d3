// Shared by the annotation tests: the host with the "BaseAnnot" module loaded from its module
// table, and small PDFs opened through the real document model (document source and facades).
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"
#include "annot/annot_module.h"
#include "document/core_annot.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/module.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#ifndef QX_PDFCORE_TEST_DATA
// Set ahead of the include below so that pdfcore_fixture.h finds the macro defined; a build that
// passes its own value keeps it.
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"
#include "../viewer/viewer_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qx::annot::test {

using qx::pdfcore::Object;
using qx::viewer::test::PageSpec;

// A page holding the given annotation dictionaries (written inline in /Annots).
inline PageSpec pageWithAnnots(const std::string& annots, const std::string& content = {})
{
    // 612 x 792 points is an upright Letter page. The fourth field is raw text for the page
    // dictionary, so `annots` must be complete PDF objects; an empty string gives an empty array,
    // not a page without /Annots.
    return PageSpec {612, 792, content, "/Annots [" + annots + "]"};
}

// Builds a fresh host for each test and closes it again afterwards. The app is owned here;
// `module` and `mgr` are borrowed from it and are valid between SetUp() and TearDown(). A test
// calls open() or openBytes() before it uses doc(), page() or annot().
class AnnotTestBase : public ::testing::Test {
protected:
    // The folder is a function static, so the suites of one program share it and what a test
    // leaves in it is still there for the next. The last argument 0 of setenv keeps a value that
    // the environment already has.
    static void SetUpTestSuite()
    {
        // One settings folder of the program's own, made before the store is first used.
        static QTemporaryDir settings;
        ::setenv("QX_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 0);
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        qx::viewer::test::ensureApp();
    }

    // The factory and the rows of addModules() must be in place before LoadModules() runs. A
    // failed ASSERT here makes gtest skip the test body, yet TearDown() still runs; `app` is set
    // first, so there is something to tear down.
    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        app->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
        addModules();
        ASSERT_TRUE(app->LoadModules());
        module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(app.get()));
        ASSERT_NE(module, nullptr);
        mgr = module->GetHandlerMgr();
    }

    // Further module rows to load with "BaseAnnot".
    virtual void addModules() {}

    // Goes from the inside out: the document is taken off the app's list while the app still
    // lives, then the app is torn down and freed. `module` and `mgr` must not be used after this.
    void TearDown() override
    {
        closeDocument();
        app->Teardown();
        app.reset();
    }

    // Opens the pages through a document source, as the program opens a file.
    void open(const std::vector<PageSpec>& pages, const std::string& catalogExtra = {})
    {
        QByteArray bytes = qx::viewer::test::buildPdf(pages);
        // The catalog text is matched byte for byte as buildPdf() writes it. Should that text
        // change, replace() finds nothing and the extra entries are dropped without an error.
        if (!catalogExtra.empty())
            bytes.replace("<< /Type /Catalog /Pages 2 0 R >>",
                QByteArray::fromStdString(
                    "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"));
        openBytes(bytes);
    }

    // Writes the file and opens it through a document source.
    void openBytes(const QByteArray& bytes)
    {
        // The name is the same on each call and WriteOnly truncates, so a second document
        // overwrites the first. Call closeDocument() before that: the assignment to `source` below
        // destroys the old source without taking its facade off the app's list.
        path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(path);
        // An ASSERT in a helper returns from the helper alone; the calling test goes on after the
        // failure.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        source = std::make_unique<CPE_DocSource>();
        // The facade is created before the load, while the provider is attached to it after the
        // load has succeeded. The app is told of the document last, when the facade has its
        // source.
        source->CreateFacade();
        ASSERT_EQ(source->LoadDocument(&path, 0), 1);
        source->GetFacade()->AttachSource(source->GetProvider());
        app->AddOpenDocument(source->GetFacade());
    }

    // Does nothing without a document, so a test may call it and TearDown() may call it again. The
    // facade is fetched from `source`, hence the removal comes before the reset.
    void closeDocument()
    {
        if (source)
            app->RemoveDocument(source->GetFacade());
        source.reset();
    }

    IPDE_PEDocument* doc() { return source->GetFacade(); }
    // Parses the page unless that is done already, so callers can ask for its annotations at once.
    // A null page is passed on as null.
    IPDE_PEPage* page(int index = 0)
    {
        IPDE_PEPage* p = doc()->GetPage(index);
        if (p && !p->IsParsed())
            p->ParsePage();
        return p;
    }
    // The page must exist. Null comes back when GetAnnot() gives nothing or an object of another
    // class.
    CPDE_Annot* annot(int index, int pageIndex = 0)
    {
        return dynamic_cast<CPDE_Annot*>(page(pageIndex)->GetAnnot(index));
    }

    std::unique_ptr<CPE_AppImpl> app;
    CPDE_AnnotModule* module = nullptr;
    CPDE_AnnotHandlerMgr* mgr = nullptr;
    // Declared ahead of `source`: members are destroyed in reverse order, so the source goes
    // before the folder with its file is deleted.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CPE_DocSource> source;
};

// A handler whose answers the test sets; every other operation answers 0 or does nothing.
class TestHandler : public IPDE_AnnotHandler {
public:
    explicit TestHandler(QByteArray subtype = "Square")
        : subtype(std::move(subtype))
    {}
    BOOL IsInteractive(CPDE_Annot*) override { return interactive; }
    BOOL IsToolSupported(const QByteArray&) override { return toolSupported; }
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    QByteArray GetSubtype() override { return subtype; }
    QByteArray GetName() override { return "TestHandler"; }
    // Counts the objects made. Together with `released` this lets a test check that what was
    // created came back through ReleaseAnnotObject(), where it is deleted.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        ++created;
        return new CPDE_Annot(core, page);
    }
    void ReleaseAnnotObject(CPDE_Annot* annot) override
    {
        ++released;
        delete annot;
    }
    // Starts from the fixed `box`, so the answer needs no view. With `realBoxes`, GetDeviceRect()
    // overwrites it with the annotation's own place in `pageView`, which a test needs when boxes
    // must follow a moved annotation.
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override
    {
        *out = box;
        if (realBoxes)
            annot->GetDeviceRect(pageView, annot->GetRect(), out);
        return out;
    }
    void DrawInCurrentView(const PDE_AnnotDrawArgs&) override { log.push_back("current"); }
    void DrawInOtherView(const PDE_AnnotDrawArgs& args) override
    {
        // Logged before the base class runs, so entries from calls that the base makes into this
        // handler come after "other".
        log.push_back("other");
        IPDE_AnnotHandler::DrawInOtherView(args);
    }
    void OnAnnotAdded(CPDE_Annot*) override { log.push_back("added"); }
    void OnMouseEnter(IPDE_PageView*, CPDE_Annot*) override {}
    void OnMouseLeave(IPDE_PageView*, CPDE_Annot*) override {}
    // 0 declines the press; a handler that is to take part in a drag overrides this to answer 1.
    BOOL OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnLButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    BOOL OnMouseMove(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, CPDE_Annot*, unsigned, short, const QPoint&) override
    {
        return 0;
    }
    BOOL OnRButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 0;
    }
    void OnDeselected(CPDE_Annot*) override {}
    void OnSelected(CPDE_Annot*) override {}
    BOOL OnSetFocus(CPDE_Annot*) override { return 1; }
    BOOL OnKillFocus(CPDE_Annot*) override { return 1; }
    void* GetAccessibleObject(IPDE_PageView*, CPDE_Annot*) override { return nullptr; }
    void OnShowPopup(IPDE_PageView*, CPDE_Annot*) override {}
    void OnHidePopup(IPDE_PageView*, CPDE_Annot*) override {}
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 0; }
    BOOL OnMoveFeedback(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&, BOOL) override
    {
        return 0;
    }
    void OnDragging(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&, const QPoint&,
        BOOL) override
    {}
    void OnDragEnd(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override {}
    void OnDragVertex(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void OnDragFinish(IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override {}
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void MoveAnnotToPage(
        IPDE_PageView*, IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&) override
    {}
    void SetAnnotRect(IPDE_PageView*, CPDE_Annot*, const Rect&, int) override {}
    BOOL CanApplyFormatTool(int, void*) override { return 0; }
    BOOL QueryFormatToolState(int) override { return 0; }
    void FlipAnnot(CPDE_Annot*, int) override {}
    BOOL CanCopyAnnot(const QByteArray&) override { return 0; }
    BOOL CanCutAnnot(const QByteArray&) override { return 0; }
    BOOL CanPasteAnnot(const QByteArray&) override { return 0; }
    pugi::xml_node CopyToClipboard(CPDE_Annot*) override { return {}; }
    CPDE_Annot* PasteFromClipboard(pugi::xml_node, IPDE_PEPage*, const Rect&) override
    {
        return nullptr;
    }
    BOOL CanModify(IPDE_PEDocument*, const QByteArray&) override
    {
        ++modifyAsked;
        return 1;
    }
    // Joins both names so that a test sees which pair was asked: subtype "Square" and kind "Note"
    // give "Square/Note".
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override
    {
        *out = QString::fromLatin1(subtype + "/" + kind);
        return out;
    }

    QByteArray subtype;
    BOOL interactive = 1;
    BOOL toolSupported = 0;
    IntRect box {1, 2, 3, 4};
    bool realBoxes = false;  // the annotations' device rectangles instead of `box`
    int created = 0;
    int released = 0;
    int modifyAsked = 0;
    // Call names in the order they came in. Comparing the whole list shows an extra call as well
    // as a missing one.
    std::vector<std::string> log;
};

}  // namespace qx::annot::test
