// The element base: the objects it writes into the PDF, how it finds an element again, and the
// Add, Update and Remove flows on open and on core documents, with their progress and results.
#include "pd_test_support.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "interop.h"
#include "undo_steps.h"

#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;

class PageDesignStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
    // A document open in the fake application, which has pages and undo steps. Tests that build
    // the element on a plain Document instead cover the path without them.
    std::unique_ptr<FakeDoc> openDoc(int pages)
    {
        return std::make_unique<FakeDoc>(&app, makePdf(pages));
    }
    IPDE_Undo* undo() { return GetUndoInterface(&app); }

    // Declared before the module, which keeps working with it from SetUp on, so that it is
    // destroyed after the module.
    FakeApp app;
    CPDE_PageDesignModule module;
    // Shared by the elements of a test. Its range of -1 to -1 covers the whole document; tests
    // that need another range change it or use settings of their own.
    TestSettings settings;
};

TEST_F(PageDesignStorage, TwoRegistrationsAddTwoReferencesAndSixUsageEntries)
{
    Document doc = makePdf(1);
    TestStampElement element(doc, &settings, module.GetUIMgr());
    // The second argument selects the page element's subtype: 2 gives FG, as for a watermark, and
    // 1 gives BG, as for a background.
    const Object first = element.CreateOCG(QStringLiteral("Watermark"), 2);
    const Object second = element.CreateOCG(QStringLiteral("Background"), 1);
    ASSERT_EQ(element.RegisterOCG(first), 1);
    // The second registration must add to the arrays that the first one created and not replace
    // them, so the first group is checked again below.
    ASSERT_EQ(element.RegisterOCG(second), 1);
    const Object properties = qx::pdfcore::catalog(doc).get("OCProperties");
    const Object d = properties.get("D");
    ASSERT_EQ(d.get("ON").size(), 2);
    EXPECT_EQ(d.get("ON").at(0).objectNumber(), first.objectNumber());
    EXPECT_EQ(d.get("ON").at(1).objectNumber(), second.objectNumber());
    EXPECT_EQ(properties.get("OCGs").size(), 2);
    // Two groups times three events. The entries stand group by group, so i = 4 is the Print entry
    // (4 % 3 = 1) of the second group.
    ASSERT_EQ(d.get("AS").size(), 6);
    const char* events[] = {"View", "Print", "Export"};
    for (int i = 0; i < 6; ++i) {
        const Object entry = d.get("AS").at(i);
        EXPECT_TRUE(entry.get("Event").isName(events[i % 3])) << i;
        EXPECT_TRUE(entry.get("Category").at(0).isName(events[i % 3])) << i;
        // Compared by object number, because the entries must refer to the registered group itself
        // and not to a copy of it.
        EXPECT_EQ(entry.get("OCGs").at(0).objectNumber(), (i < 3 ? first : second).objectNumber());
    }
    // Order and RBGroups have to exist as arrays but stay empty: registering a group does not
    // enter it in the layer order.
    EXPECT_TRUE(d.get("Order").isArray());
    EXPECT_EQ(d.get("Order").size(), 0);
    EXPECT_TRUE(d.get("RBGroups").isArray());
    EXPECT_EQ(d.get("RBGroups").size(), 0);
    // The group itself.
    EXPECT_EQ(first.get("Name").toText(), QStringLiteral("Watermark"));
    EXPECT_TRUE(first.get("Usage").get("PageElement").get("Subtype").isName("FG"));
    EXPECT_TRUE(second.get("Usage").get("PageElement").get("Subtype").isName("BG"));
    EXPECT_TRUE(first.get("Usage").get("Print").get("PrintState").isName("ON"));
    EXPECT_TRUE(first.get("Usage").get("View").get("ViewState").isName("ON"));
    EXPECT_TRUE(first.get("Usage").get("Export").get("ExportState").isName("ON"));
    const Object ocmd = element.CreateOCMD(first);
    EXPECT_TRUE(ocmd.get("Type").isName("OCMD"));
    EXPECT_EQ(ocmd.get("OCGs").objectNumber(), first.objectNumber());
}

TEST_F(PageDesignStorage, AnElementFormWithoutOptionalContentHasNoOC)
{
    Document doc = makePdf(1);
    TestStampElement element(doc, &settings, module.GetUIMgr());
    // The flag allows optional content, but the element has none yet, so the form must come
    // without an OC entry instead of with an empty one.
    std::unique_ptr<qx::pdfcore::FormObject> form = element.CreateElementForm("Background", true);
    ASSERT_TRUE(form);
    const Object& dict = form->form;
    EXPECT_FALSE(dict.contains("OC"));
    EXPECT_TRUE(dict.get("Type").isName("XObject"));
    EXPECT_TRUE(dict.get("Subtype").isName("Form"));
    ASSERT_EQ(dict.get("BBox").size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dict.get("BBox").at(i).toInt(), (i < 2 ? 10 : 100));
    // This private entry records the kind of element. The same form is therefore recognised below
    // as a background and not as a watermark.
    const Object compound = dict.get("PieceInfo").get("ADBE_CompoundType");
    EXPECT_TRUE(compound.get("Private").isName("Background"));
    // The form and its private data must carry the same time stamp, since PDF uses the pair to
    // tell whether the private data is still up to date.
    EXPECT_EQ(compound.get("LastModified").toBytes(), dict.get("LastModified").toBytes());
    EXPECT_TRUE(dict.get("LastModified").toBytes().startsWith("D:"));
    EXPECT_TRUE(dict.get("Group").get("S").isName("Transparency"));
    EXPECT_TRUE(dict.get("Resources").isDictionary());
    EXPECT_TRUE(CPDE_PDArtElement::IsElementFormObject(form.get(), "Background"));
    EXPECT_FALSE(CPDE_PDArtElement::IsElementFormObject(form.get(), "Watermark"));

    // The order is create, write, then link: the stream is filled first and the form gets its
    // reference to it afterwards.
    const Object settingsStream = element.CreateSettingsStream();
    ASSERT_TRUE(settingsStream.isStream());
    ASSERT_TRUE(element.WriteSettings(settingsStream));
    EXPECT_EQ(element.LinkSettings(form.get(), settingsStream), 1);
    // Compared byte for byte, so the order of the attributes and the six decimals belong to the
    // expected format. The -1 values are the settings' defaults.
    EXPECT_EQ(settingsStream.readDecoded(),
        QByteArray("<TestSettings version=\"8.0\"><Color b=\"0.000000\" r=\"1.000000\" "
                   "g=\"0.000000\"/><PageRange end=\"-1\" start=\"-1\" even=\"-1\" odd=\"-1\" "
                   "/></TestSettings>"));
    EXPECT_FALSE(settingsStream.contains("Filter"));

    // With optional content the form refers to it.
    const Object group = element.CreateOCG(QStringLiteral("Watermark"), 2);
    // From here on the element has optional content, and the flag alone decides: with true the
    // form refers to it, with false the entry is left out.
    element.SetOC(element.CreateOCMD(group));
    std::unique_ptr<qx::pdfcore::FormObject> withOC = element.CreateElementForm("Watermark", true);
    EXPECT_EQ(withOC->form.get("OC").objectNumber(), element.GetOC().objectNumber());
    EXPECT_FALSE(element.CreateElementForm("Watermark", false)->form.contains("OC"));
}

TEST_F(PageDesignStorage, TheFixedPrintAnnotationCarriesItsPlaceholders)
{
    auto doc = openDoc(1);
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    // Creates only the frame of the annotation. The rectangle and the appearance's box are left as
    // null placeholders, to be filled in by the concrete kind of element.
    CReader_Annot* annot = element.AddFixedPrintAnnot("Watermark", doc->GetPage(0), false);
    ASSERT_NE(annot, nullptr);
    const Object dict = annot->GetPDFAnnot()->dictionary();
    // 68 is 64 + 4, the PDF annotation flags for read-only and print.
    EXPECT_EQ(dict.get("F").toInt(), 68);
    EXPECT_TRUE(dict.get("Subtype").isName("Watermark"));
    EXPECT_TRUE(dict.get("Type").isName("Annot"));
    // The null placeholder reads as no rectangle until the kind sets one.
    EXPECT_TRUE(dict.get("Rect").isNull());
    EXPECT_FALSE(dict.contains("OC"));
    const Object fixed = dict.get("FixedPrint");
    EXPECT_TRUE(fixed.isIndirect());
    EXPECT_TRUE(fixed.get("Type").isName("FixedPrint"));
    // Compared as floats, because a decimal such as -19.7835 has no exact binary form and would
    // differ from the double literal.
    EXPECT_FLOAT_EQ(float(fixed.get("H").toReal()), 0.5f);
    EXPECT_FLOAT_EQ(float(fixed.get("Matrix").at(4).toReal()), -19.7835f);
    EXPECT_FLOAT_EQ(float(fixed.get("Matrix").at(5).toReal()), -36);
    const Object normal = dict.get("AP").get("N");
    EXPECT_TRUE(normal.isStream());
    EXPECT_TRUE(normal.get("Subtype").isName("Form"));
    EXPECT_TRUE(normal.get("BBox").isNull());
    EXPECT_EQ(doc->GetPage(0)->CountAnnots(), 1);
}

TEST_F(PageDesignStorage, ApplyOnACoreDocumentWritesFilesOtherReadersDrawAlike)
{
    Document doc = makePdf(3);
    settings.start = 0;
    // Both ends are zero-based and belong to the range, so 0 to 1 stamps the first two of the
    // three pages and leaves the third bare.
    settings.end = 1;
    TestStampElement element(doc, &settings, module.GetUIMgr());
    EXPECT_EQ(element.Apply(true), kResultDone);
    EXPECT_EQ(element.touched, (std::vector<int> {0, 1}));
    EXPECT_EQ(countForms(doc, 0), 1);
    EXPECT_EQ(countForms(doc, 1), 1);
    EXPECT_EQ(countForms(doc, 2), 0);
    // The element's mark stays in the written content.
    const QByteArray content = pageContent(doc, 0);
    // The marked-content wrapper declares the stamp a pagination artifact, not part of the page's
    // real content.
    EXPECT_TRUE(content.contains("/Artifact <</Type /Pagination/Subtype /Watermark>> BDC"))
        << content.constData();

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/stamped.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qx::pdfcore::saveToMemory(doc));
    // Closed before qpdf and the renderers start, so that they see the complete file.
    f.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }

    // Found again in the saved file, with its settings.
    qx::pdfcore::OpenResult reopened = Document::open(path);
    ASSERT_TRUE(reopened.ok());
    // The search runs on an open document built from the file that was read back, so nothing can
    // come from the element that wrote it.
    FakeDoc open(&app, reopened.document);
    TestSettings read;
    // Set to a value other than the stamp's, so that the red found below can only have come from
    // the file. The low byte is red: 0x0000ff.
    read.color = 0;
    TestStampElement finder(&open, &read, module.GetUIMgr());
    EXPECT_EQ(finder.FindInDocument(nullptr, false), kFindFound);
    EXPECT_EQ(read.color, 0x0000ffu);
    EXPECT_EQ(read.end, 1);
    ASSERT_NE(finder.GetFoundSettings(), nullptr);
    EXPECT_TRUE(finder.GetFoundSettings()->Equals(&read));
    EXPECT_TRUE(finder.GetFoundLastModified().startsWith("D:"));
}

TEST_F(PageDesignStorage, ASettingsStreamThatCannotBeReadStillCountsAsFound)
{
    // In the first round the form has no settings stream at all; in the second it has one that is
    // not XML.
    for (const char* breakage : {"missing", "garbage"}) {
        auto doc = openDoc(2);
        TestStampElement element(doc.get(), &settings, module.GetUIMgr());
        ASSERT_EQ(element.Apply(true), kResultDone);
        Object form;
        const qx::pdfcore::PageObjectList objects =
            qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 1);
        // Picks the stamp's form from the second page. The loop has no break, so the last form on
        // the page would win; the page has just the one.
        for (const auto& o : objects.objects())
            if (auto* f = dynamic_cast<qx::pdfcore::FormObject*>(o.get()))
                form = f->form;
        ASSERT_TRUE(form.isStream());
        Object compound = form.get("PieceInfo").get("ADBE_CompoundType");
        if (qstrcmp(breakage, "missing") == 0)
            compound.remove("DocSettings");
        else
            compound.get("DocSettings").writeStream("<<not xml", qx::pdfcore::StreamEncoding::None);
        // Only the page of the broken element is searched.
        doc->missing.insert(0);
        TestSettings read;
        TestStampElement finder(doc.get(), &read, module.GetUIMgr());
        // The mark on the form is enough to count as found, so an element can still be updated or
        // removed when its settings are lost.
        EXPECT_EQ(finder.FindInDocument(nullptr, false), kFindFound) << breakage;
        // Counts the attempts to read: none without a stream, one for the unreadable stream.
        EXPECT_EQ(read.reads, qstrcmp(breakage, "missing") == 0 ? 0 : 1) << breakage;
        // A null page object is answered with false.
        EXPECT_FALSE(finder.ReadSettingsFromPageObject(nullptr));
        EXPECT_NE(finder.GetFoundSettings(), nullptr) << breakage;
    }
}

TEST_F(PageDesignStorage, FindReportsNoneAndCancel)
{
    auto doc = openDoc(3);
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    EXPECT_EQ(element.FindInDocument(nullptr, true), kFindNone);
    // The range ends one above the page count: 4 for three pages.
    EXPECT_EQ(app.ui.progress.ranges.back(), std::make_pair(0, 4));
    EXPECT_EQ(app.ui.progress.texts.back(), QStringLiteral("Finding..."));
    EXPECT_EQ(app.ui.progress.created, app.ui.progress.destroyed);
    // The pump counter runs on from the search above, so the cancel point is set relative to its
    // present value.
    app.ui.progress.cancelAtPump = app.ui.progress.pumps + 2;
    TestStampElement cancelled(doc.get(), &settings, module.GetUIMgr());
    EXPECT_EQ(cancelled.FindInDocument(nullptr, true), kFindCancelled);
    // An element that already knows its optional content is found at once.
    TestStampElement known(doc.get(), &settings, module.GetUIMgr());
    known.SetOC(known.CreateOCG(QStringLiteral("x"), 1));
    // Remembered so that the check below can show that no progress window was opened: the search
    // ends before it looks at a page.
    const int created = app.ui.progress.created;
    EXPECT_EQ(known.FindInDocument(nullptr, true), kFindFound);
    EXPECT_EQ(app.ui.progress.created, created);
}

TEST_F(PageDesignStorage, ApplyOnAnOpenDocumentIsOneUndoStep)
{
    auto doc = openDoc(3);
    doc->missing.insert(1);  // a page that cannot be had is skipped
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    // Makes the element use optional content, so that its forms carry the OC reference checked
    // below.
    element.withOC = true;
    EXPECT_EQ(element.Apply(false), kResultDone);
    EXPECT_EQ(element.touched, (std::vector<int> {0, 2}));
    // A reference to the live document, so the counts after Undo and Redo read the changed state
    // without fetching it again.
    const Document& pdf = *doc->GetPDFDocument();
    EXPECT_EQ(countForms(pdf, 0), 1);
    EXPECT_EQ(countForms(pdf, 1), 0);
    EXPECT_EQ(countForms(pdf, 2), 1);
    EXPECT_GT(doc->modified, 0);
    ASSERT_TRUE(undo()->CanUndo(doc.get()));
    EXPECT_EQ(qx::test::nextUndoStepName(&app, doc.get()), QStringLiteral("Add 'Watermark'"));
    EXPECT_EQ(app.ui.progress.texts.back(), QStringLiteral("Adding..."));
    // The form refers to the element's optional content.
    const qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(pdf, 0);
    for (const auto& o : objects.objects())
        if (auto* f = dynamic_cast<qx::pdfcore::FormObject*>(o.get()))
            if (CPDE_PDArtElement::IsElementFormObject(f, "Watermark"))
                EXPECT_EQ(f->form.get("OC").objectNumber(), element.GetOC().objectNumber());

    // A single Undo must clear both stamped pages; with one step per page, a form would be left on
    // one of them.
    undo()->Undo(doc.get());
    EXPECT_EQ(countForms(pdf, 0), 0);
    EXPECT_EQ(countForms(pdf, 2), 0);
    undo()->Redo(doc.get());
    EXPECT_EQ(countForms(pdf, 0), 1);
    EXPECT_EQ(countForms(pdf, 2), 1);
    // Checked after the redo, because objects taken out and put back must still form a valid file.
    const auto r = qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(pdf));
    EXPECT_TRUE(r.ok) << r.output.toStdString();
}

TEST_F(PageDesignStorage, ApplyResultsOnCancelFailureAndEmptyRange)
{
    struct Case {
        const char* name;
        int cancelAtPump;  // after the n-th pump of the Add's progress
        // The page index at which the element reports a failure; -1 for none.
        int failAt;
        int start, end;
        int result;
        std::vector<int> formsAfter;
        bool undoable;
    } cases[] = {
        {"cancel after two pages", 3, -1, -1, -1, kResultCancelled, {0, 0, 0, 0}, false},
        {"failure keeps earlier pages", -1, 2, -1, -1, kResultFailed, {1, 1, 0, 0}, true},
        {"nothing in range", -1, -1, 9, 12, kResultNone, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        auto doc = openDoc(4);
        TestSettings s;
        s.start = c.start;
        s.end = c.end;
        TestStampElement element(doc.get(), &s, module.GetUIMgr());
        element.failAt = c.failAt;
        // Starts the count again, so that cancelAtPump means the n-th pump of this case and not of
        // the whole test.
        app.ui.progress.pumps = 0;
        app.ui.progress.cancelAtPump = c.cancelAtPump;
        EXPECT_EQ(element.Apply(true), c.result) << c.name;
        // Switched off at once, so that nothing after the Apply is cancelled by the old value.
        app.ui.progress.cancelAtPump = -1;
        std::vector<int> forms;
        for (int i = 0; i < 4; ++i)
            forms.push_back(countForms(*doc->GetPDFDocument(), i));
        EXPECT_EQ(forms, c.formsAfter) << c.name;
        EXPECT_EQ(bool(undo()->CanUndo(doc.get())), c.undoable) << c.name;
        // Progress windows must be closed on the cancelled and failed paths too.
        EXPECT_EQ(app.ui.progress.created, app.ui.progress.destroyed) << c.name;
        // The next case's document may be made at this one's address: its undo steps go too.
        undo()->ClearUndo(doc.get());
    }
}

TEST_F(PageDesignStorage, UpdateTouchesThePagesOfTheRange)
{
    struct Case {
        // Even and odd refer to page numbers as people count them, from 1, while touched holds
        // indices from 0. Even pages 2, 4 and 6 are therefore indices 1, 3 and 5.
        int even, odd;
        std::vector<int> touched;
    } cases[] = {{1, 0, {1, 3, 5}}, {0, 1, {0, 2, 4}}, {1, 1, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        auto doc = openDoc(8);
        // Stamps the eight pages first. The update's range ends at index 5, so indices 6 and 7
        // must stay out of touched even with both flags set.
        TestStampElement adder(doc.get(), &settings, module.GetUIMgr());
        ASSERT_EQ(adder.Apply(true), kResultDone);
        TestSettings s;
        s.start = 0;
        s.end = 5;
        s.even = c.even;
        s.odd = c.odd;
        TestStampElement updater(doc.get(), &s, module.GetUIMgr());
        // Different content from the adder's, so that the update really has something to replace.
        updater.boxContent = "0 0 1 rg 20 20 60 30 re f";
        EXPECT_EQ(updater.Update(), kResultDone);
        EXPECT_EQ(updater.touched, c.touched) << c.even << c.odd;
        EXPECT_EQ(
            qx::test::nextUndoStepName(&app, doc.get()), QStringLiteral("Update 'Watermark'"));
        // Still one form: an update replaces the old stamp and does not add a second on top.
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), 1), 1);
        // Takes back the update alone; the form from the earlier Add has to be there again.
        undo()->Undo(doc.get());
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), 1), 1);
    }
}

TEST_F(PageDesignStorage, AFailedUpdatePageTakesBackTheEarlierPages)
{
    auto doc = openDoc(4);
    TestStampElement adder(doc.get(), &settings, module.GetUIMgr());
    ASSERT_EQ(adder.Apply(true), kResultDone);
    // Kept to compare with after the failure. Counting forms would not be enough, since an updated
    // page has one form as well.
    const QByteArray before = pageObjectsContent(*doc->GetPDFDocument(), 0);
    TestStampElement updater(doc.get(), &settings, module.GetUIMgr());
    updater.boxContent = "0 0 1 rg 20 20 60 30 re f";
    // Two pages are already changed when the third fails. Unlike a failed Apply, which keeps its
    // earlier pages, a failed Update has to restore them.
    updater.failAt = 2;
    const int steps = qx::test::undoStepCount(&app, doc.get());
    EXPECT_EQ(updater.Update(), kResultFailed);
    // The failing page is recorded as touched, and the fourth page is never reached.
    EXPECT_EQ(updater.touched, (std::vector<int> {0, 1, 2}));
    // Page 1 and 2 got back their first form (content equal to before the update).
    EXPECT_EQ(pageObjectsContent(*doc->GetPDFDocument(), 0), before);
    EXPECT_EQ(countForms(*doc->GetPDFDocument(), 1), 1);
    // The rolled-back update must leave no step behind; otherwise the next Undo would seem to do
    // nothing instead of taking back the Add.
    EXPECT_EQ(qx::test::undoStepCount(&app, doc.get()), steps);
    EXPECT_EQ(qx::test::nextUndoStepName(&app, doc.get()), QStringLiteral("Add 'Watermark'"));
    EXPECT_EQ(app.ui.progress.texts.back(),
        QStringLiteral("Please wait, this operation is rolled back... ..."));
}

TEST_F(PageDesignStorage, RemoveAsksFindsAndIsOneUndoStep)
{
    auto doc = openDoc(3);
    TestStampElement finder(doc.get(), &settings, module.GetUIMgr());
    // With nothing to remove, the user gets one information message and no question.
    EXPECT_EQ(finder.Remove(false), kResultNone);
    ASSERT_EQ(app.ui.messages.size(), 1);
    EXPECT_EQ(
        app.ui.messages[0], QStringLiteral("QuorixPDF can't find any watermarks in this file."));
    EXPECT_EQ(app.ui.styles[0], qx::platform::MB_ICONINFORMATION);

    TestStampElement adder(doc.get(), &settings, module.GetUIMgr());
    ASSERT_EQ(adder.Apply(true), kResultDone);
    // Queued before the call, as the answer to the question that Remove asks. Declining gives the
    // same result as finding nothing, so the form count below is what shows that the stamp stayed.
    app.ui.answers = {qx::platform::IDNO};
    TestStampElement declined(doc.get(), &settings, module.GetUIMgr());
    EXPECT_EQ(declined.Remove(false), kResultNone);
    EXPECT_EQ(app.ui.messages.back(),
        QStringLiteral("Do you want to permanently remove the watermark from this?"));
    EXPECT_EQ(app.ui.styles.back(), qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION);
    EXPECT_EQ(countForms(*doc->GetPDFDocument(), 0), 1);

    app.ui.answers = {qx::platform::IDYES};
    TestStampElement remover(doc.get(), &settings, module.GetUIMgr());
    EXPECT_EQ(remover.Remove(false), kResultDone);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), i), 0) << i;
    // The removal of three pages is one step: the single Undo below brings back the forms on all
    // of them.
    EXPECT_EQ(qx::test::nextUndoStepName(&app, doc.get()), QStringLiteral("Remove 'Watermark'"));
    // The forms' XObject entries went with them.
    EXPECT_EQ(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0)
                  .get("Resources")
                  .get("XObject")
                  .size(),
        0);
    undo()->Undo(doc.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), i), 1) << i;
    undo()->Redo(doc.get());
    EXPECT_EQ(countForms(*doc->GetPDFDocument(), 1), 0);
}

TEST_F(PageDesignStorage, RemoveOnACoreDocumentAsksNothing)
{
    Document doc = makePdf(2);
    TestStampElement adder(doc, &settings, module.GetUIMgr());
    ASSERT_EQ(adder.Apply(true), kResultDone);
    TestStampElement remover(doc, &settings, module.GetUIMgr());
    // On a core document the removal goes ahead without asking, and a second one that finds
    // nothing reports it only by its result, so no message is recorded in either case.
    EXPECT_EQ(remover.Remove(true), kResultDone);
    EXPECT_EQ(countForms(doc, 0), 0);
    EXPECT_EQ(countForms(doc, 1), 0);
    TestStampElement again(doc, &settings, module.GetUIMgr());
    EXPECT_EQ(again.Remove(true), kResultNone);
    EXPECT_TRUE(app.ui.messages.isEmpty());
}

TEST_F(PageDesignStorage, FormTextMatchesComparesTextColourAndSize)
{
    Document doc = makePdf(1);
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object xobjects = Object::newDictionary(doc);
    Object formDict = Object::newDictionary(doc);
    formDict.set("Subtype", Object::name("Form"));
    Object bbox = Object::newArray(doc);
    for (int v : {0, 0, 300, 100})
        bbox.append(Object::integer(v));
    formDict.set("BBox", bbox);
    // The form shares the page's resources, where its content finds the font F1.
    formDict.set("Resources", page.get("Resources"));
    // The text comes in two pieces with stray spaces around the word, both blue and in 10 point
    // type.
    const Object form = Object::newStream(doc,
        "0 0 1 rg BT /F1 10 Tf 10 10 Td ( Page  ) Tj ET BT /F1 10 Tf 10 30 Td (1-2) Tj ET",
        qx::pdfcore::StreamEncoding::None, formDict);
    xobjects.set("Fm1", form);
    Object resources = page.get("Resources");
    resources.set("XObject", xobjects);
    // Replaces the page's content, so that the form is its only object and list.at(0) is sure to
    // be the form.
    page.set("Contents", Object::newStream(doc, "/Fm1 Do"));
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(doc, 0);
    ASSERT_EQ(list.count(), 1);
    // The low byte is red and the third byte blue, so 0 0 1 rg corresponds to 0xff0000.
    const std::uint32_t blue = 0xff0000;
    EXPECT_TRUE(
        CPDE_PDArtElement::FormTextMatches(list.at(0), QStringLiteral("Page 1-2"), blue, 10));
    // White space does not count on either side: the tab inside the word and the line break match
    // as well as the plain text does. The three calls after this one each change a single
    // property, the text, the colour or the size, and must fail.
    EXPECT_TRUE(
        CPDE_PDArtElement::FormTextMatches(list.at(0), QStringLiteral("Pa\tge\n1-2"), blue, 10));
    EXPECT_FALSE(
        CPDE_PDArtElement::FormTextMatches(list.at(0), QStringLiteral("Page 1-3"), blue, 10));
    EXPECT_FALSE(
        CPDE_PDArtElement::FormTextMatches(list.at(0), QStringLiteral("Page 1-2"), 0xff, 10));
    EXPECT_FALSE(
        CPDE_PDArtElement::FormTextMatches(list.at(0), QStringLiteral("Page 1-2"), blue, 11));
    // This form holds text and no image, for which the answer is 2. The result is a code and not a
    // yes or no, so it must not be tested as a truth value.
    EXPECT_EQ(CPDE_PDArtElement::FormHoldsSingleImage(
                  dynamic_cast<const qx::pdfcore::FormObject*>(list.at(0))),
        2);
}

}  // namespace
