// The page-design undo item and its records: order of undo, redo and rollback, the records that
// take page objects out and put them back, the annotation records, the exchange records and
// the names of the steps.
#include "pd_test_support.h"
#include "undo_steps.h"

#include <gtest/gtest.h>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;

// Tells the log which record ran and in which direction.
class OrderRecord : public CPDE_PDUndoLisener {
public:
    // The log is held by reference, so the vector must outlive the undo item that runs these
    // records.
    OrderRecord(int id, std::vector<int>& log)
        : m_id(id)
        , m_log(log)
    {}
    // Undo logs the negated id and Redo the plain one, so a single vector shows direction as well
    // as order. Ids must not be 0, since 0 has no sign to tell the two apart.
    void Undo(CPDE_PDUndoContext&) override { m_log.push_back(-m_id); }
    void Redo(CPDE_PDUndoContext&) override { m_log.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_log;
};

// The fixture gives each test a fake application, a loaded module and its own documents. The page
// helpers use the element forms themselves as markers: the x of the box in a form's content is its
// identity, so a test can compare whole lists of ids after each step.
class PageDesignUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module is loaded before its UI manager is created, and every stamp element below is
        // built with that manager. A failed assertion here keeps the test body from running.
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
    // A page of `count` element forms; form k draws a box at x = 10 k.
    std::unique_ptr<FakeDoc> pageOfForms(int count)
    {
        auto doc = std::make_unique<FakeDoc>(&app, makePdf(1));
        TestStampElement element(doc.get(), &settings, module.GetUIMgr());
        CPDE_PDPageContent content(*doc->GetPDFDocument(), 0);
        EXPECT_TRUE(content.Parse());
        // Whatever the page held is dropped, so list index k and form k agree from the start.
        content.Objects().objects().clear();
        for (int k = 0; k < count; ++k) {
            // For k = 3 the content is "0 0 1 rg 30 0 5 5 re f". formIds depends on this exact
            // layout with single spaces.
            element.boxContent = "0 0 1 rg " + QByteArray::number(10 * k) + " 0 5 5 re f";
            element.stamp(content);
        }
        // The stamped list goes into the document here; formIds reads the page from the document
        // and not from this content object.
        EXPECT_TRUE(FinishOpenPage(doc.get(), content));
        return doc;
    }
    // The boxes of the page's forms, by their x / 10, in list order.
    static std::vector<int> formIds(FakeDoc& doc)
    {
        std::vector<int> ids;
        const qx::pdfcore::PageObjectList objects =
            qx::pdfcore::readPageObjects(*doc.GetPDFDocument(), 0);
        for (const auto& o : objects.objects()) {
            // Objects that are not forms are passed over, so the ids give the order of the forms
            // alone.
            auto* f = dynamic_cast<qx::pdfcore::FormObject*>(o.get());
            if (!f)
                continue;
            const QByteArray data = f->form.readDecoded();
            // Split at spaces, "0 0 1 rg 30 0 5 5 re f" has "30" as its field 4, after the colour
            // and its operator, and 30 / 10 gives id 3.
            ids.push_back(data.split(' ').value(4).toInt() / 10);
        }
        return ids;
    }

    FakeApp app;
    CPDE_PageDesignModule module;
    TestSettings settings;
};

TEST_F(PageDesignUndo, RecordsUndoBackwardsRedoForwardsAndRollBackForwards)
{
    auto doc = std::make_unique<FakeDoc>(&app, makePdf(1));
    std::vector<int> log;
    // The item is ended through Release() at the end of the test and not with delete. The records
    // handed to AddRecord are not deleted by the test either.
    auto* item = new CPDE_PDUndoMgr(doc.get(), QStringLiteral("Add 'Watermark'"));
    for (int id : {1, 2, 3})
        item->AddRecord(new OrderRecord(id, log));
    item->Undo();
    EXPECT_EQ(log, (std::vector<int> {-3, -2, -1}));
    log.clear();
    item->Redo();
    EXPECT_EQ(log, (std::vector<int> {1, 2, 3}));
    log.clear();
    // The progress log is emptied so that the checks below see what Rollback alone reports.
    app.ui.progress = ProgressLog();
    // Rollback calls the records' Undo, as the negative ids show, but from the first record to the
    // last, the opposite of Undo's order. The progress position counts down from 3 to 1 meanwhile.
    item->Rollback(&app);
    EXPECT_EQ(log, (std::vector<int> {-1, -2, -3}));
    EXPECT_EQ(app.ui.progress.positions, (std::vector<int> {3, 2, 1}));
    EXPECT_EQ(app.ui.progress.ranges, (std::vector<std::pair<int, int>> {{0, 3}}));
    EXPECT_EQ(app.ui.progress.texts,
        QStringList {QStringLiteral("Please wait, this operation is rolled back... ...")});
    EXPECT_EQ(app.ui.progress.pumps, 0);
    EXPECT_EQ(app.ui.progress.destroyed, 1);
    QString name;
    EXPECT_EQ(item->GetName(name), QStringLiteral("Add 'Watermark'"));
    // Undo, Redo and Rollback have each run once over the item, hence at least three
    // modifications.
    EXPECT_GE(doc->modified, 3);
    item->Release();
}

TEST_F(PageDesignUndo, RemovalsAtTwoAndFiveComeBackThereAndRedoAsTwoAndFour)
{
    auto doc = pageOfForms(7);
    ASSERT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
    CPDE_PDPageContent content(*doc->GetPDFDocument(), 0);
    ASSERT_TRUE(content.Parse());
    auto* record = new CPDE_PDObjRemoveUndoLisener(doc.get(), 0);
    // The removal is recorded while the object is still in the list; once detached it has no index
    // there to record.
    record->RecordObject(content.Objects(), content.Objects().at(2));
    ASSERT_TRUE(DetachFormObject(content, 2));
    // With form 2 gone the list is 0, 1, 3, 4, 5, 6, so index 4 now holds form 5.
    record->RecordObject(content.Objects(), content.Objects().at(4));  // the form at 5 before
    ASSERT_TRUE(DetachFormObject(content, 4));
    ASSERT_TRUE(FinishOpenPage(doc.get(), content));
    // The record keeps positions of the list as it was before any removal: the second object was
    // found at 4 and is raised to 5, because one object in front of it had already gone.
    EXPECT_EQ(record->Indexes(), (std::vector<int> {2, 5}));
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 3, 4, 6}));
    auto* item = new CPDE_PDUndoMgr(doc.get(), QString());
    item->AddRecord(record);
    // Positions of the full list work when filled in ascending order: 0, 1, 3, 4, 6 takes form 2
    // at 2, then form 5 at 5, and the order of before is complete.
    item->Undo();
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
    item->Redo();
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 3, 4, 6}));
    // A second Undo proves that Redo kept the objects it took out and left the indexes usable.
    item->Undo();
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
    // The resource entries follow the forms.
    const Object xobjects =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Resources").get("XObject");
    // Seven forms need seven entries; a removal that left its entry behind, or a return that added
    // a second one, would change the count.
    EXPECT_EQ(xobjects.size(), 7);
    item->Release();
}

TEST_F(PageDesignUndo, AnInsertAtTheHeadComesBackAtTheHead)
{
    auto doc = pageOfForms(3);
    CPDE_PDPageContent content(*doc->GetPDFDocument(), 0);
    ASSERT_TRUE(content.Parse());
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    element.boxContent = "0 0 1 rg 90 0 5 5 re f";
    // Index 0 puts the new form in front of all others, the position at which a wrong "not found"
    // or "append" case would show.
    qx::pdfcore::PageObject* added = element.stamp(content, 0);
    auto* record = new CPDE_PDInsertUndoLisener(doc.get(), 0);
    // An insertion is recorded after the object is in the list, the reverse of a removal, since
    // its index exists only then.
    record->RecordObject(content.Objects(), added);
    ASSERT_TRUE(FinishOpenPage(doc.get(), content));
    EXPECT_EQ(record->Indexes(), (std::vector<int> {0}));
    EXPECT_EQ(formIds(*doc), (std::vector<int> {9, 0, 1, 2}));
    // The record is run directly, without an item around it; the context carries the document it
    // works on.
    CPDE_PDUndoContext context {doc.get()};
    record->Undo(context);
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2}));
    const Object xobjects =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Resources").get("XObject");
    // Undo has to take the resource entry of the inserted form away too, which leaves those of the
    // three forms from before.
    EXPECT_EQ(xobjects.size(), 3);
    record->Redo(context);
    EXPECT_EQ(formIds(*doc), (std::vector<int> {9, 0, 1, 2}));
    // This record was never handed to an undo item, so the test deletes it itself.
    delete record;
}

TEST_F(PageDesignUndo, UpdatePairsSwapTheStoredObject)
{
    auto doc = pageOfForms(3);
    CPDE_PDPageContent content(*doc->GetPDFDocument(), 0);
    ASSERT_TRUE(content.Parse());
    auto* record = new CPDE_PDUpdateUndoLisener(doc.get(), 0);
    // Form 1 is replaced by form 7; form 2 goes without a successor.
    record->RecordBefore(content.Objects(), content.Objects().at(1));
    // The list runs through 0, 2 after this detach, 0, 7, 2 after the stamp at index 1, and 0, 7
    // after the detach at index 2. Each RecordBefore therefore uses the index valid at that
    // moment.
    DetachFormObject(content, 1);
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    element.boxContent = "0 0 1 rg 70 0 5 5 re f";
    record->RecordAfter(content.Objects(), element.stamp(content, 1));
    record->RecordBefore(content.Objects(), content.Objects().at(2));
    DetachFormObject(content, 2);
    // A null object closes the pair without a successor. Undo then only has to put form 2 back,
    // and Redo only has to take it out.
    record->RecordAfter(content.Objects(), nullptr);
    ASSERT_TRUE(FinishOpenPage(doc.get(), content));
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 7}));
    CPDE_PDUndoContext context {doc.get()};
    record->Undo(context);
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2}));
    record->Redo(context);
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 7}));
    // Undo after Redo must find the old objects stored again, and not the form 7 that the first
    // Undo took out.
    record->Undo(context);
    EXPECT_EQ(formIds(*doc), (std::vector<int> {0, 1, 2}));
    delete record;
}

TEST_F(PageDesignUndo, AnnotationRecordsDeleteAndAddBack)
{
    auto doc = std::make_unique<FakeDoc>(&app, makePdf(1));
    IPDE_PEPage* page = doc->GetPage(0);
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    CReader_Annot* first = element.AddFixedPrintAnnot("Watermark", page, false);
    ASSERT_NE(first, nullptr);
    // The dictionary is kept to check that Redo brings back this annotation and not merely some
    // annotation.
    const Object firstDict = first->GetPDFAnnot()->dictionary();
    CPDE_PDAnnotInsertUndoLisener insert(page);
    // The index is recorded once the annotation is on the page; the removal record below takes its
    // index before the deletion.
    insert.RecordAnnot(0);
    CPDE_PDUndoContext context {doc.get()};
    insert.Undo(context);
    EXPECT_EQ(page->CountAnnots(), 0);
    insert.Redo(context);
    ASSERT_EQ(page->CountAnnots(), 1);
    EXPECT_EQ(page->GetAnnot(0)->GetPDFAnnot()->dictionary(), firstDict);

    CPDE_PDAnnotRemoveUndoLisener remove(page);
    remove.RecordAnnot(0);
    page->DeleteAnnot(page->GetAnnot(0));
    remove.Undo(context);
    ASSERT_EQ(page->CountAnnots(), 1);
    remove.Redo(context);
    EXPECT_EQ(page->CountAnnots(), 0);
    // This leaves one annotation on the page, which the two update modes below work on.
    remove.Undo(context);

    // Geometry mode: the rectangle and the appearance box go back and forth.
    Object dict = page->GetAnnot(0)->GetPDFAnnot()->dictionary();
    auto rect = [&](std::initializer_list<int> v) {
        Object a = Object::newArray(*doc->GetPDFDocument());
        for (int x : v)
            a.append(Object::integer(x));
        return a;
    };
    dict.set("Rect", rect({0, 0, 10, 10}));
    CPDE_PDAnnotUpdateUndoLisener move(page);
    // The second argument picks the mode: false records the geometry of the annotation, true the
    // annotation as a whole. The call comes before the rectangle changes, and RecordAfter follows
    // the change.
    move.RecordBefore(0, false);
    dict.set("Rect", rect({5, 5, 20, 20}));
    move.RecordAfter(0);
    move.Undo(context);
    ASSERT_EQ(page->CountAnnots(), 1);
    // Element 2 is the right edge of the rectangle, 10 before the move and 20 after it, so one
    // number tells the two states apart.
    EXPECT_EQ(page->GetAnnot(0)->GetPDFAnnot()->dictionary().get("Rect").at(2).toInt(), 10);
    move.Redo(context);
    EXPECT_EQ(page->GetAnnot(0)->GetPDFAnnot()->dictionary().get("Rect").at(2).toInt(), 20);

    // Replace mode: the annotation of before comes back in place of the one of after.
    CPDE_PDAnnotUpdateUndoLisener replace(page);
    replace.RecordBefore(0, true);
    const Object old = page->GetAnnot(0)->GetPDFAnnot()->dictionary();
    page->DeleteAnnot(page->GetAnnot(0));
    element.AddFixedPrintAnnot("Watermark", page, false);
    const Object fresh = page->GetAnnot(0)->GetPDFAnnot()->dictionary();
    replace.RecordAfter(0);
    replace.Undo(context);
    // A count of one shows that the newer annotation left the page when the older one came back.
    ASSERT_EQ(page->CountAnnots(), 1);
    EXPECT_EQ(page->GetAnnot(0)->GetPDFAnnot()->dictionary(), old);
    replace.Redo(context);
    ASSERT_EQ(page->CountAnnots(), 1);
    EXPECT_EQ(page->GetAnnot(0)->GetPDFAnnot()->dictionary(), fresh);
}

TEST_F(PageDesignUndo, ExchangeRecordsReturnToTheStateAfterTheOperation)
{
    auto doc = std::make_unique<FakeDoc>(&app, makePdf(1));
    TestStampElement element(doc.get(), &settings, module.GetUIMgr());
    Object group = element.CreateOCG(QStringLiteral("Watermark"), 1);
    // The record is built before the usage entries change, because the state it finds in the group
    // is what Undo restores.
    CPDE_PDUpdateOCGUndoLisener ocg(group);
    Object usage = group.get("Usage");
    usage.get("PageElement").set("Subtype", Object::name("FG"));
    usage.get("Print").set("PrintState", Object::name("OFF"));
    CPDE_PDUndoContext context {doc.get()};
    ocg.Undo(context);
    EXPECT_TRUE(group.get("Usage").get("PageElement").get("Subtype").isName("BG"));
    EXPECT_TRUE(group.get("Usage").get("Print").get("PrintState").isName("ON"));
    // Redo has to bring back FG and OFF, which were set after the record was built, so Undo must
    // have kept them while it wrote the old values.
    ocg.Redo(context);
    EXPECT_TRUE(group.get("Usage").get("PageElement").get("Subtype").isName("FG"));
    EXPECT_TRUE(group.get("Usage").get("Print").get("PrintState").isName("OFF"));

    std::unique_ptr<qx::pdfcore::FormObject> form = element.CreateElementForm("Watermark", false);
    const Object oldSettings = element.CreateSettingsStream();
    element.LinkSettings(form.get(), oldSettings);
    const QByteArray oldDate = form->form.get("LastModified").toBytes();
    // As with the group, the form's state is taken ahead of the changes: first the link to the old
    // settings stream, then the date.
    CPDE_PDUpdateFormDictLisener formDict(form->form);
    const Object newSettings = element.CreateSettingsStream();
    element.LinkSettings(form.get(), newSettings);
    Object dict = form->form;
    dict.set("LastModified", Object::string("D:20300101000000Z00'00'"));
    formDict.Undo(context);
    // The dictionary is fetched once and read again after Redo, where it must show the new
    // settings stream.
    const Object compound = form->form.get("PieceInfo").get("ADBE_CompoundType");
    EXPECT_EQ(compound.get("DocSettings").objectNumber(), oldSettings.objectNumber());
    EXPECT_EQ(form->form.get("LastModified").toBytes(), oldDate);
    // The date stands in the form and in its compound entry, and Undo has to set both back
    // together.
    EXPECT_EQ(compound.get("LastModified").toBytes(), oldDate);
    formDict.Redo(context);
    EXPECT_EQ(compound.get("DocSettings").objectNumber(), newSettings.objectNumber());
    EXPECT_EQ(form->form.get("LastModified").toBytes(), QByteArray("D:20300101000000Z00'00'"));
}

TEST_F(PageDesignUndo, StepNamesFollowOperationAndKind)
{
    auto doc = std::make_unique<FakeDoc>(&app, makePdf(1));
    struct Case {
        int kind, operation;
        // The ampersand is doubled because the name ends up in menu text, where a single one would
        // mark a shortcut letter. Operation 7 has no name, yet an item is still expected.
        const char* name;
    } cases[] = {
        {kKindWatermark, 1, "Add 'Watermark'"},
        {kKindHeaderFooter, 4, "Remove 'Header&&Footer'"},
        {kKindHeaderFooter, 3, "Update 'Header&&Footer'"},
        {kKindBackground, 1, "Add 'Background'"},
        {kKindBates, 4, "Remove 'Bates Numbering'"},
        {kKindWatermark, 7, ""},
    };
    for (const Case& c : cases) {
        TestStampElement element(doc.get(), &settings, module.GetUIMgr(), c.kind);
        CPDE_PDUndoMgr* item = element.GetUndoItem(c.operation);
        ASSERT_NE(item, nullptr);
        // Asking again gives the item already made, whatever operation is passed. The name checked
        // below is thus the one of the first call: for operation 4 it stays "Remove" although 1
        // was asked for later.
        EXPECT_EQ(element.GetUndoItem(1), item);
        QString name;
        EXPECT_EQ(item->GetName(name), QString::fromLatin1(c.name)) << c.kind << ' ' << c.operation;
    }
}

TEST_F(PageDesignUndo, RemovingHeadersAndFootersIsNamedWithTheDoubledAmpersand)
{
    auto doc = std::make_unique<FakeDoc>(&app, makePdf(2));
    TestStampElement adder(doc.get(), &settings, module.GetUIMgr(), kKindHeaderFooter);
    ASSERT_EQ(adder.Apply(true), kResultDone);
    // A second element does the removal, so it has to find the headers in the document and not in
    // the state of the element that added them. The next step to undo is then the removal, not the
    // Add beneath it.
    TestStampElement remover(doc.get(), &settings, module.GetUIMgr(), kKindHeaderFooter);
    ASSERT_EQ(remover.Remove(true), kResultDone);
    EXPECT_EQ(
        qx::test::nextUndoStepName(&app, doc.get()), QStringLiteral("Remove 'Header&&Footer'"));
}

}  // namespace
