// The "BaseAnnot" module: loading from the host's module table, deletion rules, destinations,
// relative paths and cursors.
#include "annot_fixture.h"

#include "host/pe_document.h"

#include <QCursor>

namespace {

using namespace qx::annot::test;

// Checks the module's answers against hand-worked expectations. A test opens pages built from raw
// annotation dictionaries or plain page specs, calls the module or a free function, and compares
// the results. The handler is a member that a test registers by pointer when it needs one, and its
// counter of questions shows whether the module reached it. Each test gets a fresh fixture, so
// counts and registrations on these members do not carry over.
class ModuleTest : public AnnotTestBase {
protected:
    void TearDown() override
    {
        // The document is closed while the handler and the base fixture's objects are still alive;
        // the handler goes only with the fixture itself, after this method.
        closeDocument();
        AnnotTestBase::TearDown();
    }
    TestHandler handler {"Square"};
};

TEST_F(ModuleTest, LoadsFromTheModuleTableAndInstallsTheDispatcher)
{
    EXPECT_EQ(module->GetName(), QByteArray("BaseAnnot"));
    EXPECT_EQ(app->GetAnnotHandlerMgr(), mgr);
    EXPECT_EQ(GetBaseAnnotInterface(nullptr), nullptr);
    EXPECT_EQ(GetBaseAnnotFormatPanel(app.get()), nullptr);
    QString key;
    EXPECT_EQ(*module->GetPopupMenuStringKey(&key, 0, 0),
        QStringLiteral("BasicAnnotModule::LoadPopupMenuString"));
    // Pages list annotation objects of the framework once it is loaded.
    open({pageWithAnnots("<< /Type /Annot /Subtype /Ink /Rect [0 0 5 5] >>")});
    ASSERT_EQ(page()->CountAnnots(), 1);
    EXPECT_NE(annot(0), nullptr);
    EXPECT_EQ(annot(0)->GetDataType(), QByteArray("Annotation"));
    EXPECT_EQ(annot(0)->GetCategory(), kAnnotLayerOther);
}

TEST_F(ModuleTest, LockedAnnotationsAreRefusedBeforeAnyHandlerIsAsked)
{
    module->RegisterAnnotHandler(&handler);
    open({pageWithAnnots("<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /F 128 >>"
                         "<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /F 4 >>"
                         "<< /Type /Annot /Subtype /Ink /Rect [0 0 5 5] >>")});
    // In the PDF annotation flags 128 is Locked and 4 is Print. The count still being 0 on the
    // next line shows that the lock alone decided.
    EXPECT_EQ(module->CanDeleteAnnot(annot(0)), 0);
    EXPECT_EQ(handler.modifyAsked, 0);
    EXPECT_EQ(module->CanDeleteAnnot(annot(1)), 1);
    EXPECT_EQ(handler.modifyAsked, 1);
    EXPECT_EQ(module->CanDeleteAnnot(annot(2)), 0);  // no handler
    // The selection asks only the handlers.
    EXPECT_EQ(module->CanDeleteSelection(doc()), 1);
    // The locked annotation does not block a selection, because its handler agrees. The Ink
    // annotation has no handler, and that one member turns the whole selection to 0.
    doc()->AddSelectedAnnot(annot(0));
    EXPECT_EQ(module->CanDeleteSelection(doc()), 1);
    doc()->AddSelectedAnnot(annot(2));
    EXPECT_EQ(module->CanDeleteSelection(doc()), 0);
    doc()->ClearSelectedAnnots();
    EXPECT_EQ(module->DeleteAnnot(annot(0)), 0);
}

TEST_F(ModuleTest, ReadsDestinations)
{
    open({PageSpec {}, PageSpec {}});
    qx::pdfcore::Document& pdf = *doc()->GetPDFDocument();
    const Object secondPage = qx::pdfcore::pageDictionary(pdf, 1);
    struct Case {
        Object first;
        const char* fit;
        int page;
        int zoom;
    };
    // An integer is taken as the page index as it stands, even 3 in a document of two pages, while
    // a page dictionary is looked up and gives 1. Fit names match by exact case, so "fith" is not
    // recognized.
    const Case cases[] = {
        {Object::integer(3), "FitH", 3, 3},
        {Object::integer(3), "fith", 3, -7},
        {secondPage, "XYZ", 1, 1},
        {secondPage, "FitBV", 1, 8},
        {Object::name("Nowhere"), "Fit", -7, 2},
    };
    for (const Case& c : cases) {
        Object dest = Object::newArray(pdf);
        dest.append(c.first);
        dest.append(Object::name(c.fit));
        dest.append(Object::integer(700));
        // No case expects -7 as a real answer, so it shows that a function left its output
        // untouched.
        int pageIndex = -7;
        int zoom = -7;
        GetDestPageIndex(doc(), dest, &pageIndex);
        GetDestZoomMode(dest, &zoom);
        EXPECT_EQ(pageIndex, c.page) << c.fit;
        EXPECT_EQ(zoom, c.zoom) << c.fit;
    }
}

TEST_F(ModuleTest, MakesRelativePathsComparingFoldersExactly)
{
    struct Case {
        const char* base;
        const char* target;
        const char* result;
    };
    // In the first row the shared folders end at "a"; leaving "b" gives one "../", and "x/y/t.pdf"
    // follows. When the roots differ, even only as "C:" and "c:", the target comes back unchanged
    // with its backslashes. Blanks and tabs before a path are ignored.
    const Case cases[] = {
        {"C:\\Docs\\a\\b\\f.pdf", "C:\\Docs\\a\\x\\y\\t.pdf", "../x/y/t.pdf"},
        {"C:\\Docs\\a\\b\\f.pdf", "C:\\Docs\\a\\t.pdf", "../t.pdf"},
        {"C:\\Docs\\a\\b\\f.pdf", "C:\\Docs\\a\\b\\c\\t.pdf", "c/t.pdf"},
        {"C:\\Docs\\a\\b\\c\\f.pdf", "C:\\Docs\\a\\x\\y\\t.pdf", "../../x/y/t.pdf"},
        {"C:\\Docs\\a\\b\\f.pdf", "C:\\Docs\\a\\b\\t.pdf", "t.pdf"},
        // Folders that differ in letter case are different folders.
        {"C:\\Docs\\a\\b\\f.pdf", "C:\\docs\\A\\B\\t.pdf", "../../../docs/A/B/t.pdf"},
        {"C:\\Docs\\a\\b\\f.pdf", "c:\\Docs\\a\\t.pdf", "c:\\Docs\\a\\t.pdf"},
        {"C:\\Docs\\a\\b\\f.pdf", "D:\\t.pdf", "D:\\t.pdf"},
        {"  /home/u/docs/f.pdf", "\t/home/u/img/p.png", "../img/p.png"},
        {"/home/u/Docs/f.pdf", "/home/u/docs/f2.pdf", "../docs/f2.pdf"},
    };
    for (const Case& c : cases) {
        QString out;
        module->MakeRelativePath(&out, QString::fromUtf8(c.base), QString::fromUtf8(c.target));
        EXPECT_EQ(out, QString::fromUtf8(c.result)) << c.base << " -> " << c.target;
    }
}

TEST_F(ModuleTest, CursorsAreCachedPerKind)
{
    for (int kind = 0; kind < 12; ++kind) {
        const QCursor* cursor = module->GetCursor(kind);
        ASSERT_NE(cursor, nullptr) << kind;
        // The second call must return the same pointer, not just an equal cursor.
        EXPECT_EQ(module->GetCursor(kind), cursor);
    }
    EXPECT_EQ(module->GetCursor(0)->shape(), Qt::PointingHandCursor);
    // Valid kinds run from 0 to 11; a kind on either side gives null.
    EXPECT_EQ(module->GetCursor(12), nullptr);
    EXPECT_EQ(module->GetCursor(-1), nullptr);
}

}  // namespace
