// The header/footer update on an open document: unchanged boxes stay where they are, a margin
// change replaces every box and keeps the page-independent forms with a new settings stream,
// switching to print-fixed annotations shows the kept forms, shrinking is applied once, and
// boxes this update placed are never taken for old ones. Saved files pass the checks.
#include "pd_test_support.h"

#include "edit_menu.h"
#include "interop.h"
#include "program_fixture.h"
#include "saved_file_check.h"

#include "host/app_impl.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/page.h"
#include "shell/main_frame.h"
#include "shell/shell_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using qx::pdfcore::Object;
using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;
using HF = CPDE_PDHeaderFooterElement;

// Every test starts with a program of its own in which a three-page PDF is open. The module and
// the document are borrowed from the program. doc points to the document that was active when it
// was fetched, so a test that opens another file has to fetch it again before it uses pdf(),
// apply() or update().
class HeaderFooterUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(3));
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
    }
    const qx::pdfcore::Document& pdf() const { return *doc->GetPDFDocument(); }
    // Adds a header/footer with the settings that fill leaves behind. The ASSERT ends only this
    // helper: a failed add is reported, but the calling test runs on.
    void apply(const std::function<void(_tagPDE_PD_HAFSETTINGS&)>& fill)
    {
        HF element(doc, module->GetUIMgr());
        fill(element.Settings());
        ASSERT_EQ(element.Apply(false), qx::pagedesign::kResultDone);
    }
    // Finds the header/footer, changes its settings and updates; the flow's answer.
    int update(const std::function<void(_tagPDE_PD_HAFSETTINGS&)>& change)
    {
        // The element is new on each call, so its settings come from what the find reads out of
        // the document. The change has to follow the find, so that it alters those settings and
        // keeps the rest as found.
        HF element(doc, module->GetUIMgr());
        // The ASSERT macros cannot be used in a function that returns a value, hence an EXPECT
        // here.
        EXPECT_EQ(element.FindInDocument(nullptr, false), qx::pagedesign::kFindFound);
        change(element.Settings());
        return element.Update();
    }
    // One placed box. form and settings are object numbers, so equal numbers mean one shared
    // object; e and f are the translation that places the box on the page.
    struct Box {
        QString text;
        int form = 0;  // object number of the form XObject
        int settings = 0;
        float e = 0, f = 0;
    };
    // Returns the boxes in the drawing order of the page, and the tests index into that order.
    // Headers and footers are both found under the name Header. Print-fixed boxes are annotations,
    // not page objects, so they do not appear here; fixedAnnots() lists those.
    std::vector<Box> boxes(int page) const
    {
        std::vector<Box> out;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), page);
        for (const auto& o : list.objects()) {
            if (!CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                continue;
            // The check above has accepted the object as a form object, which is what makes this
            // cast valid.
            const auto* form = static_cast<const qx::pdfcore::FormObject*>(o.get());
            Box b;
            // The text comes from the Contents entry of the Artifact mark on the object, not from
            // the content stream of the form.
            for (const auto& mark : o->marks)
                if (mark.tag == "Artifact" && mark.properties.isDictionary())
                    b.text = QString::fromLocal8Bit(mark.properties.get("Contents").toBytes());
            b.form = form->form.objectNumber();
            // The settings stream hangs on the form, not on the page, so a form shared by several
            // pages gives the same number on each of them.
            b.settings = form->form.get("PieceInfo")
                             .get("ADBE_CompoundType")
                             .get("DocSettings")
                             .objectNumber();
            b.e = o->ctm.e;
            b.f = o->ctm.f;
            out.push_back(b);
        }
        return out;
    }
    // The counterpart of boxes() for print-fixed boxes, in the order of the page's Annots array.
    std::vector<Object> fixedAnnots(int page) const
    {
        std::vector<Object> out;
        const Object annots = qx::pdfcore::pageDictionary(pdf(), page).get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            if (annots.at(i).get("Subtype").toName() == "HeaderFooter")
                out.push_back(annots.at(i));
        return out;
    }
    QByteArray contentOf(int page) const { return pageContent(pdf(), page); }
    QString undoText() { return qx::test::EditMenuText(program, kCmdEditUndo); }

    ProgramFixture program;
    CPDE_PageDesignModule* module = nullptr;
    IPDE_PEDocument* doc = nullptr;
};

TEST_F(HeaderFooterUpdate, UnchangedSettingsChangeNoPageAndLeaveNoUndoStep)
{
    // The file name holds the box index, so each turn works on a file of its own that has no
    // header/footer yet.
    for (int box : {0, 4}) {
        ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("box%1.pdf").arg(box))));
        doc = program.Host()->GetActiveDocument();
        apply([box](_tagPDE_PD_HAFSETTINGS& s) { s.BoxText(box) = QStringLiteral("Page <<1>>"); });
        const QString step = undoText();
        // In menu text && shows one literal ampersand, while the single & marks the access key.
        EXPECT_EQ(step, QStringLiteral("&Undo Add 'Header&&Footer'"));
        // The content bytes are compared, not the drawn result, so even a rewrite that draws the
        // same would fail.
        std::vector<QByteArray> before;
        for (int i = 0; i < 3; ++i)
            before.push_back(contentOf(i));
        // The answer says that nothing was done, and the undo text checked below shows that no
        // second step was put on top of the add.
        EXPECT_EQ(update([](_tagPDE_PD_HAFSETTINGS&) {}), qx::pagedesign::kResultNone) << box;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(contentOf(i), before[size_t(i)]) << box << " " << i;
        EXPECT_EQ(undoText(), step) << box;
    }
}

// Pages stamped around their content (with the stamp split into what the pages share and what
// is their own, or in one stream per page as files stamped before were) and pages written
// whole with a PieceInfo per form (as older files were) are all found, updated and cleared.
TEST_F(HeaderFooterUpdate, StampedAndWhollyWrittenPagesAreFoundUpdatedAndRemoved)
{
    // kSplit is what Apply writes; the other two layouts are made from it by hand below, so one
    // set of checks covers all three.
    enum Layout { kSplit, kOneStampStream, kWhole };
    for (int layout : {kSplit, kOneStampStream, kWhole}) {
        const bool whole = layout == kWhole;
        ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("layout%1.pdf").arg(layout))));
        doc = program.Host()->GetActiveDocument();
        // Taken before the add, so that the page's own stream can be recognised inside the
        // Contents array afterwards.
        std::vector<int> own;
        for (int i = 0; i < 3; ++i)
            own.push_back(qx::pdfcore::pageDictionary(pdf(), i).get("Contents").objectNumber());
        apply([](_tagPDE_PD_HAFSETTINGS& s) {
            s.headerLeft = QStringLiteral("Draft");
            s.footerRight = QStringLiteral("<<1 of n>>");
        });
        std::set<int> opening, pieceInfos, draft;
        for (int i = 0; i < 3; ++i) {
            // The page's own content is kept between a shared opening and the page's stamp:
            // one stream on the first page; on the others "Draft", which they share, and the
            // page number.
            Object contents = qx::pdfcore::pageDictionary(pdf(), i).get("Contents");
            ASSERT_EQ(contents.size(), i == 0 ? 3 : 4) << i;
            // Object numbers are collected in sets over the pages: a size of 1 at the end means
            // that the pages refer to the same stream.
            opening.insert(contents.at(0).objectNumber());
            EXPECT_EQ(contents.at(1).objectNumber(), own[size_t(i)]) << i;
            // The opening saves the graphics state and holds nothing that belongs to one page, so
            // every page can refer to it.
            EXPECT_EQ(contents.at(0).readDecoded(), QByteArray("q\n"));
            if (i > 0) {
                // On the first page both boxes sit in one stamp stream, so a separate Draft stream
                // is looked for on the second and third page only.
                draft.insert(contents.at(2).objectNumber());
                EXPECT_TRUE(contents.at(2).readDecoded().contains("(Draft)")) << i;
                EXPECT_TRUE(
                    contents.at(3).readDecoded().contains(QByteArray::number(i + 1) + " of 3"))
                    << i;
            }
            // Joins the two stamp streams in their order, behind the same opening and own content.
            // The first page already has a single stamp stream and stays as it is.
            if (layout == kOneStampStream && i > 0) {
                Object joined = Object::newArray(pdf());
                joined.append(contents.at(0));
                joined.append(contents.at(1));
                joined.append(Object::newStream(
                    pdf(), contents.at(2).readDecoded() + contents.at(3).readDecoded()));
                qx::pdfcore::pageDictionary(pdf(), i).set("Contents", joined);
            }
            // Read after the joining, so the forms have to be found in the one-stream layout as
            // well.
            const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), i);
            for (const auto& o : list.objects())
                if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                    pieceInfos.insert(static_cast<const qx::pdfcore::FormObject*>(o.get())
                                          ->form.get("PieceInfo")
                                          .objectNumber());
        }
        EXPECT_EQ(opening.size(), 1u);
        EXPECT_EQ(draft.size(), 1u);
        // The shared form has its own PieceInfo; the page numbers share one.
        EXPECT_EQ(pieceInfos.size(), 2u);
        if (whole) {
            for (int i = 0; i < 3; ++i) {
                qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), i);
                for (const auto& o : list.objects()) {
                    // The list also holds objects that are not forms, hence the checked cast.
                    // Those, and forms without an indirect PieceInfo, give no object number and
                    // are skipped.
                    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(o.get());
                    const Object shared = form ? form->form.get("PieceInfo") : Object();
                    if (shared.objectNumber() <= 0)
                        continue;
                    // Copies the shared dictionary entry by entry into a new one, so that the form
                    // gets a PieceInfo of its own instead of the one the page numbers have in
                    // common.
                    Object compound = Object::newDictionary(pdf());
                    const Object from = shared.get("ADBE_CompoundType");
                    for (const std::string& key : from.keys())
                        compound.set(key, from.get(key));
                    Object pieceInfo = Object::newDictionary(pdf());
                    pieceInfo.set("ADBE_CompoundType", compound);
                    form->form.set("PieceInfo", pieceInfo);
                }
                // Writing the object list turns the whole page into one stream. The array of
                // opening, own content and stamp is gone, as the next check confirms.
                qx::pdfcore::writePageObjects(pdf(), i, list);
                ASSERT_TRUE(qx::pdfcore::pageDictionary(pdf(), i).get("Contents").isStream());
            }
        }
        // The bottom margin sets the height of the footer box, so 72 has to show up as its f
        // whichever way the page was written before.
        EXPECT_EQ(update([](_tagPDE_PD_HAFSETTINGS& s) { s.bottomMargin = 72; }),
            qx::pagedesign::kResultDone)
            << layout;
        for (int i = 0; i < 3; ++i) {
            const std::vector<Box> now = boxes(i);
            // Exactly two boxes: the update has to take the old ones out, not just add new ones
            // beside them.
            ASSERT_EQ(now.size(), 2u) << layout << " " << i;
            EXPECT_EQ(now[0].text, QStringLiteral("Draft"));
            EXPECT_EQ(now[1].text, QStringLiteral("%1 of 3").arg(i + 1));
            EXPECT_NEAR(now[1].f, 72, 0.01f) << layout << " " << i;
        }
        qx::test::SaveChecked(program, doc, QStringLiteral("updated%1.pdf").arg(layout));
        {
            // Remove is called on a new element with no find before it. The block ends the element
            // before the pages are read again.
            HF element(doc, module->GetUIMgr());
            EXPECT_EQ(element.Remove(true), qx::pagedesign::kResultDone) << layout;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(boxes(i).empty()) << layout << " " << i;
            // The marks have to go together with the boxes, while the page's own text, which
            // begins with Page and its number, has to remain.
            EXPECT_FALSE(contentOf(i).contains("Artifact")) << layout << " " << i;
            EXPECT_TRUE(contentOf(i).contains(QByteArray("(Page ") + QByteArray::number(i + 1)))
                << layout << " " << i;
        }
    }
}

// An added stamp (a page number, and a text every page shares) is taken back by Undo and put
// again by Redo, in its place before or after the page's own objects.
TEST_F(HeaderFooterUpdate, AStampedAddIsUndoneAndRedoneInItsPlace)
{
    // The number differs from page to page and Copy is the same on all of them, so Undo and Redo
    // meet both kinds of text.
    apply([](_tagPDE_PD_HAFSETTINGS& s) {
        s.footerCenter = QStringLiteral("<<1>>");
        s.footerRight = QStringLiteral("Copy");
    });
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(boxes(i).size(), 2u) << i;
    // The command goes through the main frame, and the pages are read only after the rendering it
    // starts has finished.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(boxes(i).empty()) << i;
        EXPECT_FALSE(contentOf(i).contains("Artifact")) << i;
    }
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i) {
        const std::vector<Box> again = boxes(i);
        ASSERT_EQ(again.size(), 2u) << i;
        // Redo also has to restore the order of the boxes, the center one before the right one.
        EXPECT_EQ(again[0].text, QString::number(i + 1));
        EXPECT_EQ(again[1].text, QStringLiteral("Copy"));
    }
    qx::test::SaveChecked(program, doc, QStringLiteral("redone.pdf"));

    // A watermark behind the page and one on it, over the footer.
    for (int onTop : {0, 1}) {
        {
            CPDE_PDWatermarkElement element(doc, module->GetUIMgr());
            element.Settings().text = QStringLiteral("DRAFT");
            element.Settings().onTop = onTop;
            ASSERT_EQ(element.Apply(true), qx::pagedesign::kResultDone) << onTop;
        }
        // Gives the watermark's place in the drawing order: 0 for the first object, 1 for the
        // last, 2 for a place in between and -1 for none. The first two match the values of onTop,
        // so the result is compared with it directly.
        auto placeOf = [&](int page) {
            const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), page);
            for (int k = 0; k < list.count(); ++k)
                if (CPDE_PDArtElement::IsElementFormObject(list.at(k), "Watermark"))
                    return k == 0 ? 0 : k == list.count() - 1 ? 1 : 2;
            return -1;
        };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(placeOf(i), onTop) << onTop << " " << i;
        program.MainFrame()->OnCommand(kCmdEditUndo);
        ASSERT_TRUE(program.WaitForRendering());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(placeOf(i), -1) << onTop << " " << i;
            // Undo takes back the watermark alone; the two footer boxes of the earlier step stay.
            EXPECT_EQ(boxes(i).size(), 2u) << onTop << " " << i;
        }
        program.MainFrame()->OnCommand(kCmdEditRedo);
        ASSERT_TRUE(program.WaitForRendering());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(placeOf(i), onTop) << onTop << " " << i;
        qx::test::SaveChecked(program, doc, QStringLiteral("watermark%1.pdf").arg(onTop));
        // Takes the watermark out again before the next turn. Otherwise placeOf() would stop at
        // the one behind the page and never reach the one on top.
        program.MainFrame()->OnCommand(kCmdEditUndo);
        ASSERT_TRUE(program.WaitForRendering());
    }
}

TEST_F(HeaderFooterUpdate, MarginsOnlyReplaceEveryBoxAndKeepTheSharedForm)
{
    // Draft reads the same on every page, so one form can serve them all, while the page number
    // needs a text for each page.
    apply([](_tagPDE_PD_HAFSETTINGS& s) {
        s.headerLeft = QStringLiteral("Draft");
        s.footerRight = QStringLiteral("<<1 of n>>");
    });
    const std::vector<Box> first = boxes(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, QStringLiteral("Draft"));
    EXPECT_EQ(first[1].text, QStringLiteral("1 of 3"));
    // No text changes. The left margin shows in the x of the header, e, and the bottom margin in
    // the y of the footer, f.
    EXPECT_EQ(update([](_tagPDE_PD_HAFSETTINGS& s) {
        s.bottomMargin = 72;
        s.leftMargin = 50;
    }),
        qx::pagedesign::kResultDone);
    EXPECT_EQ(undoText(), QStringLiteral("&Undo Update 'Header&&Footer'"));
    int newSettings = 0;
    for (int i = 0; i < 3; ++i) {
        const std::vector<Box> now = boxes(i);
        ASSERT_EQ(now.size(), 2u) << i;
        EXPECT_EQ(now[0].text, QStringLiteral("Draft")) << i;
        // The shared form is the same XObject, now with one new settings stream.
        EXPECT_EQ(now[0].form, first[0].form) << i;
        // The old stream describes the old margins, so the kept form has to point to another one.
        // The number seen on the first page is then expected on the others too, since they show
        // the same form.
        EXPECT_NE(now[0].settings, first[0].settings) << i;
        if (i == 0)
            newSettings = now[0].settings;
        EXPECT_EQ(now[0].settings, newSettings) << i;
        EXPECT_NEAR(now[0].e, 50, 0.01f) << i;
        EXPECT_EQ(now[1].text, QStringLiteral("%1 of 3").arg(i + 1)) << i;
        EXPECT_NEAR(now[1].f, 72, 0.01f) << i;
    }
    // Reaches the stream by its number alone, without going through a form.
    const Object stream = Object::reference(pdf(), newSettings);
    EXPECT_TRUE(stream.readDecoded().contains("72")) << stream.readDecoded().constData();

    qx::test::SaveChecked(program, doc, QStringLiteral("margins.pdf"));
    // A single Undo has to bring both positions back on every page, so the whole update must be
    // one step.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i) {
        const std::vector<Box> back = boxes(i);
        ASSERT_EQ(back.size(), 2u) << i;
        EXPECT_NEAR(back[0].e, first[0].e, 0.01f) << i;
        EXPECT_NEAR(back[1].f, first[1].f, 0.01f) << i;
    }
}

TEST_F(HeaderFooterUpdate, SwitchingToFixedPrintShowsTheKeptFormInOneAnnotationPerBox)
{
    apply([](_tagPDE_PD_HAFSETTINGS& s) {
        s.headerCenter = QStringLiteral("Confidential");
        s.footerLeft = QStringLiteral("<<1>>");
    });
    // Taken while the boxes are still page objects, to be compared with the form inside the
    // annotations later.
    const int shared = boxes(0)[0].form;
    EXPECT_EQ(
        update([](_tagPDE_PD_HAFSETTINGS& s) { s.fixedPrint = 1; }), qx::pagedesign::kResultDone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(boxes(i).empty()) << i;
        const std::vector<Object> annots = fixedAnnots(i);
        ASSERT_EQ(annots.size(), 2u) << i;
        // The annotation does not use the form as its appearance directly: the normal appearance
        // is a stream of its own that names the form Fm0 in its resources. The three pages have
        // separate annotations for this box, but one form object between them.
        const Object fm = annots[0].get("AP").get("N").get("Resources").get("XObject").get("Fm0");
        EXPECT_EQ(fm.objectNumber(), shared) << i;
    }
    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("fixed.pdf"));
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, 2, 144)) {
        // A renderer that did not run fails the test as well, so the comparison cannot drop out
        // unnoticed.
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }

    // And back: page objects again, no annotations.
    EXPECT_EQ(
        update([](_tagPDE_PD_HAFSETTINGS& s) { s.fixedPrint = 0; }), qx::pagedesign::kResultDone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes(i).size(), 2u) << i;
        EXPECT_TRUE(fixedAnnots(i).empty()) << i;
    }
    // Unchanged print-fixed boxes after a page box change keep their dictionaries and move.
    EXPECT_EQ(
        update([](_tagPDE_PD_HAFSETTINGS& s) { s.fixedPrint = 1; }), qx::pagedesign::kResultDone);
    // The object number before the page changes, to tell an annotation that was moved from one
    // that was replaced.
    const int kept = fixedAnnots(1)[0].objectNumber();
    // The page dictionary is changed directly, outside the header/footer flow, so the second page
    // becomes 300 by 500 while the stored settings stay as they are.
    Object page = qx::pdfcore::pageDictionary(pdf(), 1);
    Object media = Object::newArray(pdf());
    for (int v : {0, 0, 300, 500})
        media.append(Object::integer(v));
    page.set("MediaBox", media);
    // The change is empty, yet the answer is kResultDone and not kResultNone: whether a box is in
    // its place depends on the page as well as on the settings.
    EXPECT_EQ(update([](_tagPDE_PD_HAFSETTINGS&) {}), qx::pagedesign::kResultDone);
    const std::vector<Object> moved = fixedAnnots(1);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].objectNumber(), kept);
    // Entry 1 of Rect is the lower edge. With a page height of 500 and the default top margin of
    // 36 the header belongs near 464, so its lower edge has to lie above 400.
    EXPECT_GT(moved[0].get("Rect").at(1).toReal(), 400);

    // A quarter turn of a page places the kept form anew inside each appearance.
    const QByteArray uprightContent = fixedAnnots(2)[0].get("AP").get("N").readDecoded();
    Object turned = qx::pdfcore::pageDictionary(pdf(), 2);
    turned.set("Rotate", Object::integer(90));
    EXPECT_EQ(update([](_tagPDE_PD_HAFSETTINGS&) {}), qx::pagedesign::kResultDone);
    const std::vector<Object> placed = fixedAnnots(2);
    ASSERT_EQ(placed.size(), 2u);
    for (const Object& annot : placed) {
        const Object normal = annot.get("AP").get("N");
        const Object fm = normal.get("Resources").get("XObject").get("Fm0");
        // The wanted content is worked out from the BBox of the form and the turned page, with the
        // element's own placement functions, and compared byte for byte.
        const Object bbox = fm.get("BBox");
        ASSERT_EQ(bbox.size(), 4);
        const qx::pdfcore::Rect textBox {float(bbox.at(0).toReal()), float(bbox.at(1).toReal()),
            float(bbox.at(2).toReal()), float(bbox.at(3).toReal())};
        const QByteArray wanted =
            HF::BoxAppearanceContent(HF::GetPlacementMatrix(textBox, turned), "Fm0");
        EXPECT_EQ(normal.readDecoded(), wanted);
        // The same box on the upright first page has to give other content. Without this the
        // comparison above would also pass if the placement ignored the turn.
        EXPECT_NE(wanted,
            HF::BoxAppearanceContent(
                HF::GetPlacementMatrix(textBox, qx::pdfcore::pageDictionary(pdf(), 0)), "Fm0"));
    }
    // Undo puts the old placement back, Redo the new one.
    const QByteArray turnedContent = placed[0].get("AP").get("N").readDecoded();
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(fixedAnnots(2)[0].get("AP").get("N").readDecoded(), uprightContent);
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_EQ(fixedAnnots(2)[0].get("AP").get("N").readDecoded(), turnedContent);
    const QString again = qx::test::SaveChecked(program, doc, QStringLiteral("turned.pdf"));
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(again, 2, 144)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(HeaderFooterUpdate, ShrinkIsAppliedOnceWhateverTheNumberOfUpdates)
{
    // The page's first text ("alpha beta gamma delta" at 40, 300) before and after each flow.
    auto barBounds = [this] {
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), 0);
        for (const auto& o : list.objects())
            if (o->type() == qx::pdfcore::PageObjectType::Text)
                return o->ctm.map(
                    static_cast<const qx::pdfcore::TextObject*>(o.get())->textMatrix.map(
                        qx::pdfcore::Point {0, 0}));
        return qx::pdfcore::Point {};
    };
    const qx::pdfcore::Point original = barBounds();
    EXPECT_NEAR(original.x, 40, 0.05f);
    apply([](_tagPDE_PD_HAFSETTINGS& s) {
        s.headerLeft = QStringLiteral("Draft");
        s.shrink = 1;
    });
    const qx::pdfcore::Point shrunk = barBounds();
    // Shrinking moves the content inwards, so the text that began at x = 40 has to lie to the
    // right of 41.
    EXPECT_GT(shrunk.x, 41);
    // The text differs each time, so neither update can end as unchanged. If each of them shrank
    // the page again, the point would drift further from its first shrunk place with every call.
    update([](_tagPDE_PD_HAFSETTINGS& s) { s.headerLeft = QStringLiteral("Final"); });
    update([](_tagPDE_PD_HAFSETTINGS& s) { s.headerLeft = QStringLiteral("Final!"); });
    const qx::pdfcore::Point again = barBounds();
    EXPECT_NEAR(again.x, shrunk.x, 0.01f);
    EXPECT_NEAR(again.y, shrunk.y, 0.01f);
    // Switching shrink off gives the page its own size back.
    update([](_tagPDE_PD_HAFSETTINGS& s) { s.shrink = 0; });
    // Compared with the place measured before the add: the scaling has to come out of the page's
    // content, not just be left off from now on.
    const qx::pdfcore::Point plain = barBounds();
    EXPECT_NEAR(plain.x, original.x, 0.05f);
    EXPECT_NEAR(plain.y, original.y, 0.05f);
}

TEST_F(HeaderFooterUpdate, AMissingBoxObjectIsPlacedAgainAndNoNewBoxIsTakenForAnOldOne)
{
    apply([](_tagPDE_PD_HAFSETTINGS& s) {
        s.headerLeft = QStringLiteral("A");
        s.footerLeft = QStringLiteral("B");
    });
    {
        // Page 1 loses its first box.
        qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), 0);
        // A reference to the list's own vector, so erasing here changes what writePageObjects puts
        // back on the page.
        auto& objects = list.objects();
        for (size_t i = 0; i < objects.size(); ++i)
            if (CPDE_PDArtElement::IsElementFormObject(objects[i].get(), "Header")) {
                objects.erase(objects.begin() + long(i));
                // One box is to go, and the erase has shifted the objects behind it, so the loop
                // ends here.
                break;
            }
        qx::pdfcore::writePageObjects(pdf(), 0, list);
    }
    ASSERT_EQ(boxes(0).size(), 1u);
    // The settings are the same as before; the missing box is what gives this update something to
    // do.
    update([](_tagPDE_PD_HAFSETTINGS&) {});
    QStringList texts;
    for (const Box& b : boxes(0))
        texts << b.text;
    // The box that was put back may stand before or after the one that stayed, and sorting leaves
    // that open. Exactly one A and one B means that no box was lost or placed twice.
    texts.sort();
    EXPECT_EQ(texts, (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    // The pages that lacked nothing must not have gained or lost a box on the way.
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(boxes(i).size(), 2u) << i;
}

}  // namespace
