// Signature fields in form design: the designer's grips, cursors, resizing, snapping and copy
// names; on the real page windows and undo service of the running program its hit test, moves
// onto a rotated page, defaults, menu, deleting, copies through the clipboard (into the same and
// another document, cut and paste, bad clipboard data) and the undo items; the XFA handler; and
// that a signed field stays put and valid.
#include "interop.h"
#include "pdf_objects.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "annot/annot.h"
#include "annot/note/clipboard_module.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "forms/base_form.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/clipboard.h"
#include "host/doc_view.h"
#include "host/lang.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "pdfcore/save.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_serializer.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_undo_items.h"
#include "security/signature/sig_xfa_handler.h"
#include "view/view.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

// ---- Pure geometry ----

TEST(SignatureDesigner, GripsAndTheirCursors)
{
    // Device coordinates, with y growing downwards. The grips run clockwise from the top-left
    // corner: even numbers are corners, odd numbers the middles of the sides, so grip 4 is at
    // (200, 160) and grip 7 at (100, 130).
    const IntRect rect {100, 100, 200, 160};
    struct Case {
        QPoint at;
        int grip;
        int cursor;
    };
    // Opposite grips share a cursor, because both pull along the same line: 0 and 4 give 7, 1 and
    // 5 give 6, 2 and 6 give 5, 3 and 7 give 8. The point (104, 100) lies on the border but 4
    // pixels from the corner, so it belongs to no grip and gets the cursor of the field's body.
    const Case cases[] = {
        {{100, 100}, 0, 7},
        {{150, 100}, 1, 6},
        {{200, 100}, 2, 5},
        {{200, 130}, 3, 8},
        {{200, 160}, 4, 7},
        {{150, 160}, 5, 6},
        {{100, 160}, 6, 5},
        {{100, 130}, 7, 8},
        {{102, 102}, 0, 7},  // still inside the 6 x 6 square
        {{140, 130}, -1, 1},
        {{104, 100}, -1, 1},
    };
    for (const Case& c : cases) {
        const int grip = CSG_Designer::GripAt(rect, c.at);
        EXPECT_EQ(grip, c.grip) << c.at.x() << "," << c.at.y();
        // CursorKind takes a drag handle and not a grip number. Handle 1 is the body and handles 2
        // to 9 are grips 0 to 7, so a missed grip (-1) has to become 1 and not 2 - 1.
        EXPECT_EQ(CSG_Designer::CursorKind(grip >= 0 ? 2 + grip : 1), c.cursor);
    }
}

TEST(SignatureDesigner, ResizeMovesTheGripsEdgesAndStopsAtThePage)
{
    // The limit for the resized rectangle: the two cases dragged by 500 pixels or more must end
    // exactly on its edges.
    const IntRect page {0, 0, 300, 400};
    const IntRect rect {100, 100, 200, 160};
    struct Case {
        // A drag handle, which is the grip number plus 2: 2 is the top-left corner, 6 the
        // bottom-right one, 9 the middle of the left side.
        int handle;
        QPoint to;  // the press is at (0, 0): the point is the displacement
        IntRect want;
    };
    // With handle 6 and (30, 40) the right edge goes from 200 to 230 and the bottom from 160 to
    // 200. With (-150, 0) the right edge lands at 50, left of the fixed edge at 100, and the two
    // swap to give 50..100. A side's handle ignores the other direction: handle 5 with (15, 7)
    // moves the right edge to 215 and leaves the bottom at 160.
    const Case cases[] = {
        {2, {-10, -20}, {90, 80, 200, 160}},
        {3, {0, -20}, {100, 80, 200, 160}},
        {6, {30, 40}, {100, 100, 230, 200}},
        {9, {-30, 0}, {70, 100, 200, 160}},
        {6, {500, 900}, {100, 100, 300, 400}},  // beyond the page edge: stops at it
        {2, {-500, -500}, {0, 0, 200, 160}},
        {6, {-150, 0}, {50, 100, 100, 160}},  // dragged past the other edge: normalised
        // Every other grip moves its own edges only.
        {4, {10, -20}, {100, 80, 210, 160}},
        {5, {15, 7}, {100, 100, 215, 160}},
        {7, {9, 25}, {100, 100, 200, 185}},
        {8, {-10, 20}, {90, 100, 200, 180}},
    };
    for (const Case& c : cases) {
        const IntRect got = CSG_Designer::ResizedRect(rect, c.handle, {0, 0}, c.to, page);
        EXPECT_EQ(got, c.want) << c.handle << " " << c.to.x() << "," << c.to.y();
    }
}

TEST(SignatureDesigner, GridSnappingPrefersPageEdgesOnTies)
{
    // The page edges take part in the snapping beside the grid lines, so 300 and 400 are possible
    // results although no line of xs or ys lies there.
    const IntRect page {0, 0, 300, 400};
    const std::vector<int> xs {50, 100, 150};
    const std::vector<int> ys {50, 100};
    struct Case {
        QPoint at;
        QPoint want;
    };
    // Each axis snaps by itself to its nearest candidate: in (60, 90), x is 10 away from the line
    // at 50 and y is 10 away from the one at 100. For (25, 25) the edge at 0 and the line at 50
    // are both 25 away.
    const Case cases[] = {
        {{60, 90}, {50, 100}},
        {{25, 25}, {0, 0}},      // halfway between the edge and a line: the edge
        {{75, 75}, {100, 100}},  // halfway between two lines: the later line
        {{290, 390}, {300, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSG_Designer::SnapPoint(c.at, page, xs, ys), c.want);
}

TEST(SignatureDesigner, CopyNamesFollowRowsAndColumns)
{
    const QStringList want {QStringLiteral("Sig.0.0"), QStringLiteral("Sig.0.1"),
        QStringLiteral("Sig.0.2"), QStringLiteral("Sig.1.0"), QStringLiteral("Sig.1.1")};
    // The row is k / 3 and the column k % 3, both counted from 0, so k = 4 becomes "Sig.1.1".
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(CSG_Designer::CopyName(QStringLiteral("Sig"), k, 3), want[k]);
}

TEST(SignatureDesigner, XfaHandlerConsumesClicksAndDeclinesEverythingElse)
{
    // The handler gets a null pointer here and the calls below pass null views and annotations, so
    // its answers may not depend on any of them.
    CSG_XFAAnnotHandler handler(nullptr);
    EXPECT_EQ(handler.GetName(), QByteArray("Signature XFAHandler"));
    EXPECT_EQ(handler.GetSubtype(), QByteArray("Signature"));
    EXPECT_FALSE(handler.IsPressed());
    EXPECT_EQ(handler.OnLButtonDown(nullptr, nullptr, 0, {}), 1);
    EXPECT_EQ(handler.OnLButtonUp(nullptr, nullptr, 0, {}), 1);
    // The press is still recorded after the button has gone up again; callers can't take IsPressed
    // to mean that the button is down now.
    EXPECT_TRUE(handler.IsPressed());
    EXPECT_EQ(handler.OnLButtonDblClk(nullptr, nullptr, 0, {}), 0);
    EXPECT_EQ(handler.CanCopyAnnot("Signature"), 0);
    EXPECT_EQ(handler.CanCutAnnot("Signature"), 0);
    EXPECT_EQ(handler.CanPasteAnnot("Signature"), 0);
    EXPECT_FALSE(handler.CopyToClipboard(nullptr));
    EXPECT_EQ(handler.PasteFromClipboard({}, nullptr, {}), nullptr);
    EXPECT_EQ(handler.CanModify(nullptr, "Signature"), 0);
    EXPECT_EQ(handler.GetDragHandleAt(nullptr, nullptr, {}), 0);
    EXPECT_EQ(handler.IsInteractive(nullptr), 0);
}

// ---- In the running program ----

// Page 1 (300 x 400) with the unsigned fields "Sig" (object 4, colours of its own) and
// "Other" (object 6, no border colour); page 2 turned by 90.
QByteArray designPdf()
{
    // Objects are numbered by their place in this list, starting at 1, and the tests look fields
    // up by these numbers. Inserting an entry before the last one would shift "Sig" (4), the
    // turned page (5) or "Other" (6), and the references inside the strings as well.
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (Sig) /Rect [60 200 180 260] "
        "/MK << /BC [0 0 1] /BG [1 1 0.6] >> /BS << /W 2 /S /S >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (Other) /Rect [60 60 180 120] "
        "/DA (/Helv 10 Tf 1 0 0 rg) /MK << /BG [0.8 0.8 1] >> >>",
    });
}

// A one-page document without fields.
QByteArray plainPdf()
{
    // There is no /AcroForm here, so a test that finds form fields or form resources in this
    // document knows that the code under test put them there.
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
    });
}

// What the program tests share: the running program plus direct pointers to the signature module
// and its designer. The pointers are borrowed from the program, never deleted here, and stay null
// until start() has succeeded.
struct Session {
    ProgramFixture program;
    CSG_Module* module = nullptr;
    CSG_Designer* designer = nullptr;

    // Has to run before the other members are used. A missing module or a designer of another
    // class ends as a null pointer and false, so the caller's ASSERT_TRUE stops the test before a
    // null designer is called.
    bool start()
    {
        if (!program.Start())
            return false;
        module = dynamic_cast<CSG_Module*>(program.Host()->GetModuleByName("Signature"));
        CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
        designer = events ? dynamic_cast<CSG_Designer*>(events->GetAnnotHandler()->GetDesigner())
                          : nullptr;
        return designer != nullptr;
    }
    // Gives an empty path when the file can't be opened or is written short. The QFile closes as
    // the function returns, so the bytes are out of its buffer before the caller opens the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = program.Folder() + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // Waits for rendering before it hands out the document, then switches to the Annot tool: the
    // signature handler reports itself as unsupported under the Hand tool, so drags and keys need
    // this tool to act on fields.
    IPDE_PEDocument* open(const QString& path)
    {
        if (!program.Open(path) || !program.WaitForRendering())
            return nullptr;
        program.Host()->SetCurrentToolByName(QByteArrayLiteral("Annot"), 0);
        return program.ActiveView()->GetDocFacade();
    }
    // Passes null through for a missing document or view, so callers check just the final pointer.
    IPDE_PageView* pageView(IPDE_PEDocument* doc, int index)
    {
        IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
        return view ? view->GetPageView(index) : nullptr;
    }
    // Finds the annotation by the object number of its dictionary, not by a remembered pointer.
    // That is why the tests call it again after an undo. The result is null if the page has no
    // such annotation or it is of another class.
    CPDE_Annot* widget(IPDE_PEDocument* doc, int page, int number)
    {
        IPDE_PEPage* p = doc->GetPage(page);
        // The result is dropped: the call is made for what it does to the page, and it comes
        // before the search for the annotation.
        p->GetPDFPage();
        return dynamic_cast<CPDE_Annot*>(
            p->FindAnnotByDict(qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), number)));
    }
    IPDE_Undo* undo() { return GetUndoInterface(program.Host()); }
    CSG_Signatures* collection(IPDE_PEDocument* doc)
    {
        return module->GetEventHandler()->GetSigsMgr()->Find(doc);
    }
    // Clearing first leaves exactly one field selected, which the "use as defaults" command needs.
    // The keyboard commands for copying, cutting and deleting work on this selection too.
    void select(IPDE_PEDocument* doc, CPDE_Annot* annot)
    {
        doc->ClearSelectedAnnots();
        doc->AddSelectedAnnot(annot);
        doc->SetFocusAnnot(annot, 0);
    }
};

// The signature widgets of a page's /Annots, by name.
QStringList fieldNames(IPDE_PEDocument* doc, int page)
{
    // Reads the page dictionary of the document itself, so a change that reached the annotation
    // objects but not the PDF would show. The names come in /Annots order, which an undo may
    // change; tests that compare several names sort them first.
    QStringList out;
    const Object annots = qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), page).get("Annots");
    for (int i = 0; i < annots.size(); ++i)
        if (annots.at(i).get("FT").isName("Sig"))
            out << CSG_SignatureF(annots.at(i), nullptr).GetFullName();
    return out;
}

int formFieldCount(IPDE_PEDocument* doc)
{
    // Counts the entries of the form's own field list, separately from the widgets on a page. A
    // field that is cut or deleted must leave both places, so the tests check this count together
    // with fieldNames.
    return qx::pdfcore::catalog(*doc->GetPDFDocument()).get("AcroForm").get("Fields").size();
}

bool near(const Rect& a, const Rect& b)
{
    // Rectangles pass through whole device pixels on their way back to page units, so an exact
    // comparison would fail on rounding. Less than half a unit of difference on each edge counts
    // as equal.
    return std::fabs(a.x0 - b.x0) < 0.5f && std::fabs(a.y0 - b.y0) < 0.5f &&
        std::fabs(a.x1 - b.x1) < 0.5f && std::fabs(a.y1 - b.y1) < 0.5f;
}

// The saved page renders in mutool as in our core (both draw MuPDF's own "SIGN" flag over
// unsigned signature fields), and pdftoppm shows the field's own appearance, as our page window
// does, at `field` (page space of a 300 x 400 page): its fill colour inside, white around.
void expectRendersAlike(const QString& path, const Rect& field, QRgb fill)
{
    // Remembers that mutool was really there. Without it a machine lacking the tool would never
    // enter the branch below and the check would pass with nothing compared. Results of other
    // renderers are skipped.
    bool mutoolRan = false;
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool == QLatin1String("mutool")) {
            mutoolRan = r.ran;
            EXPECT_TRUE(r.passed) << r.message.toStdString();
        }
    EXPECT_TRUE(mutoolRan);
    QString error;
    // At 72 dpi one image pixel is one PDF point, so page coordinates serve as pixel positions
    // without scaling.
    const QImage poppler =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, 72, &error);
    // A failed ASSERT leaves just this helper; the calling test goes on and is still reported as
    // failed.
    ASSERT_FALSE(poppler.isNull()) << error.toStdString();
    // PDF counts y from the bottom and the image from the top. On the 400 point page a y of 230 is
    // therefore pixel row 170.
    const auto at = [&](float x, float y) { return poppler.pixel(int(x), int(400 - y)); };
    // Samples 8 points above the middle of the field. For the rectangle 60, 200, 180, 260 that is
    // x 120 and y 238, which is pixel row 162.
    const QRgb inside = at((field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2 + 8);
    // The differences of the three channels are added up and must stay below 40, which leaves room
    // for rounding of the colour in the other renderer.
    EXPECT_LT(std::abs(qRed(inside) - qRed(fill)) + std::abs(qGreen(inside) - qGreen(fill)) +
            std::abs(qBlue(inside) - qBlue(fill)),
        40)
        << std::hex << inside;
    // The sample lies 8 points left of the field and must be pure white. Fields passed in need at
    // least that much empty page on their left.
    EXPECT_EQ(at(field.x0 - 8, (field.y0 + field.y1) / 2), qRgb(255, 255, 255));
}

TEST(SignatureDesignerProgram, HitTestDrawsUnderTheAnnotToolAndHandsTheXfaHandlerOn)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    IPDE_PageView* pv = s.pageView(doc, 0);
    CPDE_Annot* sig = s.widget(doc, 0, 4);
    ASSERT_TRUE(pv && sig);
    IntRect box;
    // The hit test works in device pixels, so the field's page rectangle is converted first. In
    // the result y1 is the lower edge on screen.
    pv->PageRectToDevice(sig->GetRect(), &box);
    EXPECT_EQ(
        s.designer->GetDragHandleAt(pv, sig, QPoint((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)),
        1);
    // The lower right corner is grip 4, and handles of grips start at 2.
    EXPECT_EQ(s.designer->GetDragHandleAt(pv, sig, {box.x1, box.y1}), 2 + 4);
    EXPECT_EQ(s.designer->GetDragHandleAt(pv, sig, {box.x0 - 20, box.y0}), 0);
    QString title;
    // The title is written to the argument and a pointer to a string comes back as well; the check
    // reads the returned one.
    EXPECT_EQ(*s.designer->GetPropertiesTitle(&title, "Signature"),
        QStringLiteral("Signature Properties"));
    // The forms module holds the XFA signature handler.
    IBaseForm* forms = GetBaseFormInterface(s.program.Host());
    ASSERT_NE(forms, nullptr);
    // Both modules must hold the very same handler object, not two of the same class: the pointers
    // are compared.
    EXPECT_EQ(forms->GetXFASignatureHandler(), s.module->GetEventHandler()->GetXFAHandler());
    // Under the Annot tool the framework designs signature fields; under the Hand tool not.
    CSG_AnnotHandler* handler = s.module->GetEventHandler()->GetAnnotHandler();
    EXPECT_EQ(handler->IsToolSupported("Signature"), 1);
    s.program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    EXPECT_EQ(handler->IsToolSupported("Signature"), 0);
}

TEST(SignatureDesignerProgram, MovesOntoARotatedPageAndBackAndUndoRestoresPageAndRotation)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    IPDE_PageView* first = s.pageView(doc, 0);
    IPDE_PageView* second = s.pageView(doc, 1);
    ASSERT_TRUE(first && second) << "both pages must be shown";
    CPDE_Annot* sig = s.widget(doc, 0, 4);
    ASSERT_NE(sig, nullptr);
    // A copy of the rectangle, not a reference, since the moves below change the annotation's own
    // one.
    const Rect before = sig->GetRect();
    IntRect old, target;
    first->PageRectToDevice(before, &old);
    // On the page turned by 90 the sides swap: 60 wide and 120 high in page units shows as 120 by
    // 60 on screen, the shape the field had on the first page.
    second->PageRectToDevice(Rect {40, 40, 100, 160}, &target);

    struct Step {
        IPDE_PageView* from;
        IPDE_PageView* to;
        int page;
        int rotation;
    };
    // Looks object 4 up afresh at each call, so the value follows the moves and the undos.
    auto rotationOf = [&] {
        return int(
            qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 4).get("MK").get("R").toInt());
    };
    // The field keeps its upright look on screen: the page is turned by 90, so the field's own /MK
    // /R has to become 90 to make up for it.
    s.designer->MoveAnnotToPage(first, second, sig, old, target);
    EXPECT_EQ(fieldNames(doc, 1), QStringList {QStringLiteral("Sig")});
    EXPECT_EQ(rotationOf(), 90);
    IntRect back;
    first->PageRectToDevice(before, &back);
    // The second move needs the rectangle where the field is now, so it is taken from the
    // annotation again instead of reusing the one asked for in the first move.
    second->PageRectToDevice(sig->GetRect(), &target);
    s.designer->MoveAnnotToPage(second, first, sig, target, back);
    EXPECT_EQ(fieldNames(doc, 0).count(QStringLiteral("Sig")), 1);
    EXPECT_EQ(rotationOf(), 0);  // 90 turned by a further 270

    // Undoing the move back puts it on the turned page again; undoing the first move returns it
    // to its page, rectangle and rotation.
    s.undo()->Undo(doc);
    EXPECT_EQ(fieldNames(doc, 1), QStringList {QStringLiteral("Sig")});
    EXPECT_EQ(rotationOf(), 90);
    // Each move is an undo step of its own, so the way back to the start takes two.
    s.undo()->Undo(doc);
    EXPECT_TRUE(fieldNames(doc, 1).isEmpty());
    EXPECT_EQ(fieldNames(doc, 0).count(QStringLiteral("Sig")), 1);
    EXPECT_EQ(rotationOf(), 0);
    CPDE_Annot* again = s.widget(doc, 0, 4);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(near(again->GetRect(), before));
}

TEST(SignatureDesignerProgram, DefaultsAndTheDesignerMenu)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    CPDE_Annot* sig = s.widget(doc, 0, 4);
    CPDE_Annot* other = s.widget(doc, 0, 6);
    ASSERT_TRUE(sig && other);
    IReader_RegistryManager* registry = s.program.Host()->GetRegistryManager();
    const QString section = QString::fromLatin1(kWidgetSignatureSection);
    // The fallback -7 is no expected value in this test, so a setting that was never written fails
    // the comparison instead of looking like a genuine 0.
    auto value = [&](const char* name) {
        return registry->GetProfileInt(section, QString::fromLatin1(name), -7);
    };

    // The values expected in the profile, taken from designPdf. "Other" has the text colour 1 0 0
    // and size 10 in its /DA; red sits in the lowest byte, so the colour is 255. Its missing /BS
    // gives a line thickness of 1, where "Sig" has /W 2.
    struct Case {
        CPDE_Annot* annot;
        int hasBorder;
        int hasFill;
        int fontColor;
        int fontSize;
        int lineThickness;
    };
    const Case cases[] = {
        {sig, 1, 1, 0, 0, 2}, {other, 0, 1, 255, 10, 1},  // no BC: HasBorderColor 0
    };
    // The order of the two cases matters: "Other" runs last and has no border colour, so the
    // BorderColor checked after the loop can only be the one that "Sig" left behind.
    for (const Case& c : cases) {
        s.select(doc, c.annot);
        EXPECT_EQ(s.designer->OnCommand(s.pageView(doc, 0), kCmdUseAsDefaults), 0);
        EXPECT_EQ(value("HasBorderColor"), c.hasBorder);
        EXPECT_EQ(value("HasFillColor"), c.hasFill);
        EXPECT_EQ(value("FontColor"), c.fontColor);
        EXPECT_EQ(value("FontSize"), c.fontSize);
        EXPECT_EQ(value("LineThickness"), c.lineThickness);
        // Both fields have /F 4 in designPdf.
        EXPECT_EQ(value("Flag"), 4);
        IPDE_PageView* pv = s.pageView(doc, 0);
        IntRect device;
        pv->PageRectToDevice(c.annot->GetRect(), &device);
        // The stored size does not depend on the zoom: device pixels are divided by it first and
        // the fraction is cut off afterwards. Rounding in another order could be off by one.
        EXPECT_EQ(value("RectWidth"), int(float(device.width()) / pv->GetZoom()));
        EXPECT_EQ(value("RectHeight"), int(float(device.height()) / pv->GetZoom()));
    }
    // The lowest byte is red and the highest of the three is blue, so /BC [0 0 1] is stored as
    // 0xff0000.
    EXPECT_EQ(value("BorderColor"), 0xff0000);  // kept from the first field: blue

    // The menu's entries and their enabling: the defaults entry needs exactly one selection.
    auto entries = [&] {
        // Builds a fresh menu at each call, because the enabling depends on the selection at that
        // moment. Separators carry no command and are left out, so the size of the map is the
        // number of real entries.
        QMenu menu;
        s.designer->AddContextMenuItems(&menu, s.pageView(doc, 0));
        std::map<int, bool> out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                out[int(qx::host::GetMenuCommandId(a))] = a->isEnabled();
        return out;
    };
    s.select(doc, sig);
    std::map<int, bool> one = entries();
    // The size is checked before the lookups: operator[] of std::map adds a missing key as false,
    // so an absent entry would otherwise look like a disabled one.
    EXPECT_EQ(one.size(), 4u);
    EXPECT_TRUE(one[kCmdCreateMultipleCopies]);
    EXPECT_TRUE(one[kCmdSetTabOrder]);
    EXPECT_FALSE(one[kCmdDuplicate]);
    EXPECT_TRUE(one[kCmdUseAsDefaults]);
    // Adds to the selection without clearing it, so two fields are selected now.
    doc->AddSelectedAnnot(other);
    std::map<int, bool> two = entries();
    EXPECT_FALSE(two[kCmdUseAsDefaults]);
    EXPECT_EQ(s.designer->OnCommand(s.pageView(doc, 0), 20330), 10);
    // The multiple-copies dialog answers 0: nothing is copied.
    s.designer->OnCommand(s.pageView(doc, 0), kCmdCreateMultipleCopies);
    EXPECT_EQ(fieldNames(doc, 0).size(), 2);
}

TEST(SignatureDesignerProgram, PlannedCopiesAreNamedByRowAndColumnAndUndoAsOneStep)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    CPDE_Annot* other = s.widget(doc, 0, 6);
    ASSERT_NE(other, nullptr);
    // Rename the field "Sig" so that the plan is named after it.
    s.select(doc, other);
    // The menu's command: the common dialogs' multiple-copies dialog answers 0, nothing is
    // copied and no plan stays.
    s.designer->OnCommand(s.pageView(doc, 0), 20317);
    EXPECT_FALSE(s.designer->HasActiveCopiesPlan());
    EXPECT_EQ(fieldNames(doc, 0).size(), 2);
    EXPECT_TRUE(doc->IsModified());
    // Takes the place of the dialog: the plan is begun, filled through OnCopiesChanged and carried
    // out by ApplyCopies, in this order.
    s.designer->BeginCopiesPlan(s.pageView(doc, 0));
    SG_FieldCopies plan;
    plan.annot = other;
    plan.columns = 3;
    // Five rectangles of 50 by 40 in three columns; the second row stays partly filled. The
    // division k / 3 is meant to be a whole number: k = 4 is row 1 and column 1, which gives 70,
    // 250, 120, 290.
    for (int k = 0; k < 5; ++k)
        plan.rects.push_back(Rect {
            10.f + 60 * (k % 3), 300.f - 50 * (k / 3), 60.f + 60 * (k % 3), 340.f - 50 * (k / 3)});
    s.designer->OnCopiesChanged({plan}, 0, 1);
    EXPECT_TRUE(s.designer->HasActiveCopiesPlan());
    s.designer->ApplyCopies();
    QStringList names = fieldNames(doc, 0);
    names.sort();
    // Five rectangles make five fields, not six: the source itself becomes the first of them and
    // takes the name "Other.0.0".
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Other.0.0"), QStringLiteral("Other.0.1"),
            QStringLiteral("Other.0.2"), QStringLiteral("Other.1.0"), QStringLiteral("Other.1.1"),
            QStringLiteral("Sig")}));
    CPDE_Annot* source = s.widget(doc, 0, 6);
    ASSERT_NE(source, nullptr);
    // Object 6 is the source field, moved to the first rectangle of the plan.
    EXPECT_TRUE(near(source->GetRect(), plan.rects[0]));
    // One undo must take away the four new fields and give the source its old name back.
    s.undo()->Undo(doc);
    names = fieldNames(doc, 0);
    names.sort();
    EXPECT_EQ(names, (QStringList {QStringLiteral("Other"), QStringLiteral("Sig")}));
}

TEST(SignatureDesignerProgram, DragMovesAndTheCornerGripResizesUndoably)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    CPDE_Annot* sig = s.widget(doc, 0, 4);
    ASSERT_NE(sig, nullptr);
    const Rect before = sig->GetRect();
    // The middle of the field's /Rect: x from 60 to 180, y from 200 to 260.
    const QPoint centre = s.program.ClientPoint(0, 120, 230);
    s.program.Drag(centre, centre + QPoint(50, 0));
    const Rect moved = sig->GetRect();
    // The drag is in pixels and the rectangle in page units, so the bound is loose: 50 pixels
    // exceed 20 units as long as a unit takes less than 2.5 pixels.
    EXPECT_GT(moved.x0, before.x0 + 20);
    EXPECT_NEAR(moved.width(), before.width(), 1);
    EXPECT_NEAR(moved.y0, before.y0, 1);
    // In page units y0 is the lower edge, so this is the lower right corner on screen. Pulling it
    // right and down by 30 pixels widens the field and lowers y0, while x0 has to stay.
    const QPoint corner = s.program.ClientPoint(0, moved.x1, moved.y0);
    s.program.Drag(corner, corner + QPoint(30, 30));
    const Rect resized = sig->GetRect();
    EXPECT_GT(resized.width(), moved.width() + 10);
    EXPECT_LT(resized.y0, moved.y0 - 10);
    EXPECT_NEAR(resized.x0, moved.x0, 1);
    s.undo()->Undo(doc);
    EXPECT_TRUE(near(s.widget(doc, 0, 4)->GetRect(), moved));
    s.undo()->Undo(doc);
    EXPECT_TRUE(near(s.widget(doc, 0, 4)->GetRect(), before));
    // After two undos a single redo brings back the move without the resize. The file saved below
    // therefore holds the field at `moved`.
    s.undo()->Redo(doc);
    EXPECT_TRUE(near(s.widget(doc, 0, 4)->GetRect(), moved));

    // The moved field's appearance renders alike elsewhere; the file passes qpdf.
    const QString saved = s.program.Folder() + QStringLiteral("/moved.pdf");
    qx::pdfcore::saveToFile(*doc->GetPDFDocument(), saved);
    // qpdf --check exits with 0 for a file without errors or warnings. If the tool can't be
    // started, execute returns a negative number and the check fails too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // The fill is the field's /BG [1 1 0.6]: 0.6 times 255 is 153.
    expectRendersAlike(saved, moved, qRgb(255, 255, 153));
}

TEST(SignatureDesignerProgram, RenameItemSwapsNames)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    auto* other = dynamic_cast<CBF_Widget*>(s.widget(doc, 0, 6));
    ASSERT_NE(other, nullptr);
    // Has to be built before the renaming, because it takes the field's present name as the one to
    // go back to.
    auto* item = new CSG_RenameUndRdoItem(other, s.module);
    other->RenameField(QStringLiteral("Renamed"));
    // The undo service takes the item over and nothing here deletes it. The pointer is still used
    // below to call Undo directly, past the service, which shows the swapping on its own.
    s.undo()->AddItem(doc, item, kUndoDocumentStack);
    auto name = [&] {
        return CSG_SignatureF(qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 6), nullptr)
            .GetFullName();
    };
    ASSERT_EQ(name(), QStringLiteral("Renamed"));
    item->Undo();
    EXPECT_EQ(name(), QStringLiteral("Other"));
    item->Undo();  // the second undo gives back the name before the first
    EXPECT_EQ(name(), QStringLiteral("Renamed"));
}

// The copy of the selection through the page window's Ctrl+C; the clipboard's records.
int signatureRecordsOnClipboard(IPDE_App* app)
{
    // A clipboard that is missing or can't be opened counts as 0 records, the same as an empty
    // one. After a successful Open each path reaches Close.
    IPDE_Clipboard* clipboard = GetClipboardInterface(app);
    if (!clipboard || !clipboard->Open(0))
        return 0;
    int count = 0;
    for (int i = 0; i < clipboard->CountItems(); ++i)
        count += clipboard->GetItemKind(clipboard->GetItem(i)) == "Signature" ? 1 : 0;
    clipboard->Close();
    return count;
}

TEST(SignatureDesignerProgram, CopiesPasteOncePerDocumentAndCutFieldsComeBackAsThemselves)
{
    Session s;
    ASSERT_TRUE(s.start());
    const QString firstPath = s.write(QStringLiteral("design.pdf"), designPdf());
    const QString secondPath = s.write(QStringLiteral("plain.pdf"), plainPdf());
    IPDE_PEDocument* first = s.open(firstPath);
    ASSERT_NE(first, nullptr);
    CPDE_Annot* sig = s.widget(first, 0, 4);
    ASSERT_NE(sig, nullptr);

    // Copy and paste into the same document while the source exists: nothing.
    s.select(first, sig);
    s.program.Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(signatureRecordsOnClipboard(s.program.Host()), 1);
    // Pasting is refused because the field that the record was copied from is still in this
    // document.
    EXPECT_EQ(s.designer->QuerySelectionCapability("Signature"), 0);
    s.program.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(fieldNames(first, 0).size(), 2);
    EXPECT_EQ(formFieldCount(first), 2);

    // Cut and paste: the same object comes back.
    s.select(first, sig);
    s.program.Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fieldNames(first, 0), QStringList {QStringLiteral("Other")});
    EXPECT_EQ(formFieldCount(first), 1);
    // The cut has removed the source, so the same document accepts the record now.
    EXPECT_EQ(s.designer->QuerySelectionCapability("Signature"), 1);
    s.program.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(fieldNames(first, 0).size(), 2);
    // Object 4 again: the paste brought the cut object back and did not make a new one with
    // another number. It must also hang in the form's field tree again, not just on the page.
    const Object back = qx::pdfcore::objectByNumber(*first->GetPDFDocument(), 4);
    EXPECT_TRUE(IsInFieldTree(*first->GetPDFDocument(), back));
    EXPECT_NE(s.widget(first, 0, 4), nullptr);

    // Into another document: once; a second paste is refused while the first copy exists.
    IPDE_PEDocument* second = s.open(secondPath);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    // The other document has neither the source nor a copy, so the same clipboard record may be
    // pasted here.
    EXPECT_EQ(s.designer->QuerySelectionCapability("Signature"), 1);
    s.program.Click(s.program.ClientPoint(0, 150, 100));
    s.program.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(fieldNames(second, 0).size(), 1);
    EXPECT_EQ(s.designer->QuerySelectionCapability("Signature"), 0);
    s.program.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(fieldNames(second, 0).size(), 1);

    // The pasted field undoes and redoes.
    s.undo()->Undo(second);
    EXPECT_TRUE(fieldNames(second, 0).isEmpty());
    // The redo also matters for the rest of the test: the file saved next must contain the pasted
    // field.
    s.undo()->Redo(second);
    EXPECT_EQ(fieldNames(second, 0).size(), 1);

    // Saved: the file passes qpdf and renders alike elsewhere.
    const QString saved = s.program.Folder() + QStringLiteral("/pasted.pdf");
    qx::pdfcore::saveToFile(*second->GetPDFDocument(), saved);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // The page started without annotations, so index 0 is the pasted field.
    auto* pasted = dynamic_cast<CPDE_Annot*>(second->GetPage(0)->GetAnnot(0));
    ASSERT_NE(pasted, nullptr);
    // The colour is that of the field in the first document, so the copy must have carried its /MK
    // along.
    expectRendersAlike(saved, pasted->GetRect(), qRgb(255, 255, 153));
}

TEST(SignatureDesignerProgram, BadClipboardDataPastesNothing)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    // The whole array is kept as bytes, so a replaced or reordered reference would show, not just
    // a changed count.
    const QByteArray before =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots").toBytes();
    const int fields = formFieldCount(doc);
    CSG_Serializer serializer(s.module);
    pugi::xml_document tree;
    struct Case {
        const char* name;
        const char* xml;
    };
    // Each record is refused for a reason of its own: wrong subtype, wrong field type, missing
    // SigDocInfos, wrong root element.
    const Case cases[] = {
        {"text annotation",
            "<Annot><Type Type=\"4\" Value=\"Annot\"/><Subtype Type=\"4\" Value=\"Text\"/>"
            "<SigDocInfos CopySrc=\"0\"/></Annot>"},
        {"widget of another field type",
            "<Annot><Type Type=\"4\" Value=\"Annot\"/><Subtype Type=\"4\" Value=\"Widget\"/>"
            "<FT Type=\"4\" Value=\"Tx\"/><SigDocInfos CopySrc=\"0\"/></Annot>"},
        {"no document records",
            "<Annot><Type Type=\"4\" Value=\"Annot\"/><Subtype Type=\"4\" Value=\"Widget\"/>"
            "<FT Type=\"4\" Value=\"Sig\"/></Annot>"},
        {"another root", "<Link><SigDocInfos/></Link>"},
    };
    for (const Case& c : cases) {
        tree.reset();
        // The XML itself must parse; this makes sure that the refusals below come from the content
        // of the record.
        ASSERT_TRUE(tree.load_string(c.xml)) << c.name;
        const pugi::xml_node record = tree.document_element();
        EXPECT_EQ(serializer.CanPaste(record, doc), 0) << c.name;
        // Paste is called even though CanPaste has said no: it has to refuse by itself and not
        // rely on the caller having asked.
        EXPECT_EQ(serializer.Paste(record, doc->GetPage(0), Rect {10, 10, 60, 40}), nullptr)
            << c.name;
    }
    // Text on the clipboard in the private format that does not parse.
    auto* mime = new QMimeData;
    // The data breaks off in the middle of a tag, so here the parsing fails, unlike in the cases
    // above.
    mime->setData(QLatin1String(CPDE_Clipboard::kFormat), QByteArray("<Annot><FT Type=\"4\""));
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(s.designer->QuerySelectionCapability("Signature"), 0);
    s.program.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Annots").toBytes(), before);
    EXPECT_EQ(formFieldCount(doc), fields);
}

TEST(SignatureDesignerProgram, PasteOfARecordWhoseNumberNowNamesAnotherObjectMakesACopy)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    CSG_SignatureF* field =
        s.collection(doc)->FindField(qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 4));
    ASSERT_NE(field, nullptr);
    CSG_Serializer serializer(s.module);
    pugi::xml_document tree;
    // The node is just a handle into `tree`, which has to live as long as the record is used.
    pugi::xml_node record = serializer.Copy(field, tree);
    ASSERT_TRUE(record);
    // The record names object 3 of this document: its page (as after a close and reopen).
    record.child("SigDocInfos").child("SigDocInfo").attribute("SigNum").set_value(3);
    EXPECT_EQ(serializer.CanPaste(record, doc), 1);
    CSG_SignatureF* pasted = serializer.Paste(record, doc->GetPage(0), Rect {10, 10, 90, 50});
    ASSERT_NE(pasted, nullptr);
    // Object 3 is the page. Pasting into the number named by the record would overwrite the page's
    // dictionary with that of a widget, so the copy needs a different number.
    EXPECT_NE(pasted->GetWidgetDict().objectNumber(), 3);
    EXPECT_TRUE(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Type").isName("Page"));
    // A page has no /Rect; finding one would mean that the widget's entries were written into it.
    EXPECT_FALSE(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).contains("Rect"));
    // "Sig", "Other" and the new copy.
    EXPECT_EQ(fieldNames(doc, 0).size(), 3);
    // The record now names the new copy: a further paste is refused.
    EXPECT_EQ(serializer.CanPaste(record, doc), 0);
}

TEST(SignatureDesignerProgram, DeleteUndoesAndRedoes)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("design.pdf"), designPdf()));
    ASSERT_NE(doc, nullptr);
    CPDE_Annot* sig = s.widget(doc, 0, 4);
    ASSERT_NE(sig, nullptr);
    s.select(doc, sig);
    {
        // The two items exist just to be asked for their names. They live on the stack, are not
        // given to the undo service, and are gone at the end of this block, before the deletion
        // puts its own step on the stack.
        QString name;
        CSG_MoveUndoRedItem move(sig, s.module);
        EXPECT_EQ(move.GetName(name), QStringLiteral("Move 'Sig' Signature"));
        CSG_SignatureF* field = s.collection(doc)->FindFieldByAnnot(sig);
        CSG_CreateUndoRedoItem create(field, s.collection(doc), s.module);
        EXPECT_EQ(create.GetName(name), QStringLiteral("Create 'Sig' Signature"));
    }
    s.program.Key(Qt::Key_Delete);
    EXPECT_EQ(fieldNames(doc, 0), QStringList {QStringLiteral("Other")});
    EXPECT_EQ(formFieldCount(doc), 1);
    s.undo()->Undo(doc);
    EXPECT_EQ(fieldNames(doc, 0).size(), 2);
    EXPECT_EQ(formFieldCount(doc), 2);
    s.undo()->Redo(doc);
    EXPECT_EQ(fieldNames(doc, 0), QStringList {QStringLiteral("Other")});
}

TEST(SignatureDesignerProgram, ASignedFieldIsNotMovedDeletedOrCopiedAndStaysValid)
{
    using namespace qx::security::test;
    // Generating an RSA key is slow, so it is static and made once per run of the test program.
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    const Certificate cert = makeCertificate(key, CertRequest().mail("ann@example.org"));
    Session s;
    ASSERT_TRUE(s.start());
    const QString path = s.write(QStringLiteral("signed.pdf"), signedPdf(cert, key));
    IPDE_PEDocument* doc = s.open(path);
    ASSERT_NE(doc, nullptr);
    CPDE_Annot* signedField = s.widget(doc, 0, 4);
    ASSERT_NE(signedField, nullptr);
    const Rect before = signedField->GetRect();
    IPDE_PageView* pv = s.pageView(doc, 0);
    IntRect box;
    pv->PageRectToDevice(before, &box);
    // The middle of an unsigned field gives 1; for the signed one 0 means that no drag can start
    // there.
    EXPECT_EQ(s.designer->GetDragHandleAt(
                  pv, signedField, QPoint((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)),
        0);
    EXPECT_EQ(s.designer->CanModify(signedField), 0);

    // Dragged, pulled by its corner, deleted and copied: nothing happens.
    const QPoint centre = s.program.ClientPoint(0, 80, 330);
    s.program.Drag(centre, centre + QPoint(50, 0));
    // Uses the corner from before the first drag. That is still the right place, since that drag
    // must not have moved the field.
    s.program.Drag(QPoint(box.x1, box.y1), QPoint(box.x1 + 30, box.y1 + 30));
    // Without a selection Delete and Ctrl+C would have nothing to act on, and the checks below
    // would pass for the wrong reason.
    s.select(doc, signedField);
    EXPECT_EQ(s.designer->CanCopyAnnot("Signature"), 0);
    s.program.Key(Qt::Key_Delete);
    s.program.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(signatureRecordsOnClipboard(s.program.Host()), 0);
    s.designer->DeleteAnnot(signedField);  // the designer's own deletion refuses it too
    CPDE_Annot* still = s.widget(doc, 0, 4);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(near(still->GetRect(), before));
    EXPECT_EQ(fieldNames(doc, 0).size(), 2);

    // Saves over the signed file itself. The signature covers byte ranges of that file, so those
    // bytes must come through the saving unchanged for pdfsig to accept it below.
    s.program.Key(Qt::Key_S, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {path});
    // Also false when pdfsig can't be started, so a missing tool fails the test instead of
    // skipping the check.
    ASSERT_TRUE(pdfsig.waitForFinished(30000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();
}

// The font functions of new signature fields: the host's UI font (as the format tools' list
// names it) at size 9; the character set a face of the list offers; a form font made once.
TEST(SignatureDesignerProgram, FontFunctionsGiveTheUiFontAndMakeTheFormFontOnce)
{
    Session s;
    ASSERT_TRUE(s.start());
    IPDE_App* app = s.program.Host();
    QString ui;
    app->GetUIFontName(ui);
    // The name to expect starts as the plain UI font and is replaced just when the format tools
    // return a name that isn't empty. The call changes its argument, so it works on the copy
    // `found`.
    QString expected = ui;
    if (IPDE_FormatTools* tools = GetFormatTools(app)) {
        QString found = ui;
        if (tools->NormalizeFontName(found) && !found.isEmpty())
            expected = found;
    }
    QString face;
    // The return value is the font size; the name of the face comes back through the second
    // argument.
    EXPECT_EQ(SG_GetDefaultFont(app, face), 9);
    EXPECT_FALSE(face.isEmpty());
    EXPECT_EQ(face, expected);

    // A character set that the first face offers is kept; one that no face offers is not.
    IPDE_Toolbar* toolbar = GetToolbarInterface(app);
    IPDE_SysFont* list = toolbar ? toolbar->GetSysFont() : nullptr;
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0);
    QString first, english;
    list->GetAt(0, first, english);
    CPDE_FormatToolLogFontsImpl fonts;
    list->EnumFaceStyles(first, &fonts);
    ASSERT_FALSE(fonts.fonts.empty());
    // The character set of the first style found for this face, so there is at least one face that
    // offers it.
    const int offered = fonts.fonts.front().lfCharSet;
    EXPECT_EQ(SG_ChooseCharset(app, offered), offered);
    EXPECT_NE(SG_ChooseCharset(app, 250), 250);

    // The form font: made and filed in /DR once, found again by its name.
    IPDE_PEDocument* doc = s.open(s.write(QStringLiteral("fonts.pdf"), plainPdf()));
    ASSERT_NE(doc, nullptr);
    // An empty face name stands for the default font: the BaseFont checked below is the face that
    // SG_GetDefaultFont gave.
    const QByteArray key = SG_GetFormFont(app, QString(), doc);
    ASSERT_FALSE(key.isEmpty());
    const Object dr = qx::pdfcore::catalog(*doc->GetPDFDocument()).get("AcroForm").get("DR");
    const Object font = dr.get("Font").get(key.toStdString());
    ASSERT_TRUE(font.isDictionary());
    EXPECT_TRUE(font.get("Subtype").isName("TrueType"));
    // The PDF name is the face without its spaces: a face called "Some Sans" would be filed as
    // "SomeSans".
    EXPECT_EQ(QString::fromStdString(font.get("BaseFont").toName()), QString(face).remove(u' '));
    // Asking by the explicit name must find the font that the empty name has just made. The same
    // key and a single entry in /DR show that no second one was added.
    EXPECT_EQ(SG_GetFormFont(app, face, doc), key);
    EXPECT_EQ(dr.get("Font").keys().size(), 1u);
    // The file stays sound with the new resource.
    const QString saved = s.program.Folder() + QStringLiteral("/fonts-saved.pdf");
    qx::pdfcore::saveToFile(*doc->GetPDFDocument(), saved);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
}

}  // namespace
