// The forms module on the real host and document model: routing of widget events, the save
// hook, shared-appearance counts, widget geometry and values, the appearance builders, and the
// document form's actions and repairs.
#include "forms_fixture.h"
#include "office.h"

#include "forms/appearance.h"
#include "widgets/appearance_stream.h"

#include "annot/note/popup_hint.h"
#include "interop.h"
#include "view/page_view.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

namespace qx::forms::test {
namespace {

// Every field kind on one page, NeedAppearances set and no appearance streams except the
// signature's and the radio pair's state dictionaries (which name the on states).
std::vector<std::string> allKinds(const std::string& acroFormExtra = "/NeedAppearances true")
{
    // The radio pair makes the two lists differ: /Fields names its parent 6, /Annots its kids 7
    // and 8. The indexes given to widget() follow /Annots: 0 text, 1 check box, 2 and 3 radio, 4
    // combo, 5 list, 6 signature, 7 the second text field.
    std::vector<std::string> o = formObjects("4 0 R 5 0 R 6 0 R 9 0 R 10 0 R 11 0 R 13 0 R",
        "4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R",
        acroFormExtra + " /DR << /Font << /Helv 15 0 R >> >>");
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    // Object n lies at index n - 1, so tests replace this one through o[3]. The order of the calls
    // below must stay as it is, because the references between the objects are plain numbers.
    o.push_back("<< " + w +
        "/FT /Tx /T (name) /V (Ann) /Rect [10 350 110 370] /DA (/Helv 12 Tf 0 0 1 rg) /MK << /BG "
        "[1 1 0.8] /BC [0 0 0] >> >>");  // 4
    o.push_back("<< " + w +
        "/FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [10 320 30 340] "
        "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (8) /BC [0 0 0] >> >>");                 // 5
    // The parent holds type, flags and value and is no annotation itself. Its value /b matches the
    // on state of widget 8, whose /AS is /b, while 7 stays /Off.
    o.push_back("<< /FT /Btn /Ff 49152 /T (pick) /V /b /Kids [7 0 R 8 0 R] >>");  // 6
    o.push_back("<< " + w +
        "/Parent 6 0 R /Rect [10 290 30 310] /AS /Off /MK << /BC [0 0 0] >> /AP << /N << /a 14 0 "
        "R /Off 14 0 R >> >> >>");  // 7
    o.push_back("<< " + w +
        "/Parent 6 0 R /Rect [40 290 60 310] /AS /b /MK << /BC [0 0 0] >> /AP << /N << /b 14 0 R "
        "/Off 14 0 R >> >> >>");  // 8
    // Flag 131072 makes the choice field a combo box; the next one has no flags and is therefore a
    // list box.
    o.push_back("<< " + w +
        "/FT /Ch /Ff 131072 /T (color) /Opt [(red) (green)] /V (green) "
        "/Rect [10 260 110 280] /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> >>");  // 9
    // /I counts from zero, so [1] selects (M), in agreement with /V.
    o.push_back("<< " + w +
        "/FT /Ch /T (size) /Opt [(S) (M) (L)] /I [1] /V (M) "
        "/Rect [10 200 110 250] /DA (/Helv 10 Tf 0 g) >>");  // 10
    // This widget comes with a normal appearance, which is the condition under which the save hook
    // leaves a signature alone.
    o.push_back(
        "<< " + w + "/FT /Sig /T (sig) /Rect [200 350 300 380] /AP << /N 12 0 R >> >>");  // 11
    o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 30] /Length 0 >>\nstream\n\n"
                "endstream");  // 12
    o.push_back("<< " + w +
        "/FT /Tx /T (secret) /V (hidden) /Rect [200 300 300 320] "
        "/DA (/Helv 10 Tf 0 g) >>");  // 13
    o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\n"
                "endstream");  // 14
    o.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                "/WinAnsiEncoding >>");  // 15
    return o;
}

// ---- Designer, filler and tab-order handler that count what reaches them ----

template <class Base> struct Counting : Base {
    // Only left presses are counted. Tests compare the counts of two handlers to see which one a
    // click was routed to.
    int down = 0;
    // Designer gives this as its answer; TabOrder does not read it and answers 1 itself.
    BOOL interactive = 1;
    using IntRect = qx::pdfcore::IntRect;
    // Writes into the caller's box and returns the same pointer. The box is not empty, unlike the
    // one a widget gets when no filler is set.
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView*, CPDE_Annot*) override
    {
        *out = {1, 2, 3, 4};
        return out;
    }
    void OnDraw(const PDE_AnnotDrawArgs&) override {}
    void OnMouseEnter(IPDE_PageView*, CPDE_Annot*) override {}
    void OnMouseLeave(IPDE_PageView*, CPDE_Annot*) override {}
    BOOL OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        // The count proves the call arrived here, which the returned 1 alone would not.
        ++down;
        return 1;
    }
    BOOL OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnLButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 1;
    }
    BOOL OnMouseMove(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnMouseWheel(IPDE_PageView*, CPDE_Annot*, unsigned, short, const QPoint&) override
    {
        return 1;
    }
    BOOL OnRButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override { return 1; }
    BOOL OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&) override
    {
        return 1;
    }
    void OnDeselected(CPDE_Annot*) override {}
    void OnSelected(CPDE_Annot*) override {}
    BOOL OnSetFocus(CPDE_Annot*) override { return 0; }
    BOOL OnKillFocus(CPDE_Annot*) override { return 0; }
};

// Its answers are as permissive as possible, so a refusal seen through the annotation handler must
// come from the routing and not from here.
struct Designer : Counting<IPDE_AnnotDesigner> {
    void OnAnnotAdded(CPDE_Annot*) override {}
    void OnAnnotLoaded(CPDE_Annot*) override {}
    void OnBeforeDelete(CPDE_Annot*) override {}
    void OnReleaseAnnot(CPDE_Annot*) override {}
    void DeleteAnnot(CPDE_Annot*) override {}
    BOOL IsInteractive(CPDE_Annot*) override { return interactive; }
    BOOL AcceptsTool(const QByteArray&) override { return 1; }
    // A value other than 0, so that a forwarded answer can be told from the 0 given in tab-order
    // mode.
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 7; }
    BOOL CanApplyFormatTool(int) override { return 1; }
};

// Besides presses it counts the starts of the mode, which the module has to pass on to it.
struct TabOrder : Counting<IBF_TabOrderHandler> {
    int began = 0;
    void OnAnnotAdded(CPDE_Annot*) override {}
    void OnAnnotLoaded(CPDE_Annot*) override {}
    void OnBeforeDelete(CPDE_Annot*) override {}
    void OnReleaseAnnot(CPDE_Annot*) override {}
    void DeleteAnnot(CPDE_Annot*) override {}
    BOOL IsInteractive(CPDE_Annot*) override { return 1; }
    void BeginTabOrder(int) override { ++began; }
    void EndTabOrder(int) override {}
    void SetTabOrderOption(int) override {}
};

using FormsTest = FormsTestBase;

// ---- Routing ----

TEST_F(FormsTest, HandToolReadOnlyCheckBoxIsNotInteractiveButAReadOnlyTextFieldIs)
{
    std::vector<std::string> o = allKinds();
    // The replacement keeps the object number 4, so the references in /Fields and /Annots still
    // hold. /Ff 1 is the read-only flag, set on both replaced fields.
    o[3] = "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /Ff 1 /T (name) /Rect [10 350 110 "
           "370] >>";
    o[4] = "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /Ff 1 /T (agree) /Rect [10 320 30 "
           "340] >>";
    open(o);
    useTool("Hand");
    ASSERT_NE(widget(0), nullptr);
    EXPECT_EQ(widget(0)->GetTypeName(), QByteArray("TextField"));
    EXPECT_EQ(widget(1)->GetTypeName(), QByteArray("CheckBox"));
    // Both widgets carry the same read-only flag and meet the same tool, so the kind of field
    // alone makes the two answers differ.
    EXPECT_EQ(handler->IsInteractive(widget(0)), 1);
    EXPECT_EQ(handler->IsInteractive(widget(1)), 0);
    EXPECT_EQ(handler->IsToolSupported("TextField"), 0);  // fill mode
}

TEST_F(FormsTest, AFieldToolRoutesOnlyItsKindToTheDesigner)
{
    open(allKinds());
    Designer designer;
    // The module is given the address of a local object, so it must be set back to null before the
    // test body ends: TearDown closes the document only after the locals are gone.
    module->SetAnnotDesigner(&designer);
    useTool("CheckBox Tool");
    // The designer calls any widget interactive, so the 0 for the text field on the next line is
    // decided by the tool's name before the designer's answer counts.
    EXPECT_EQ(handler->IsInteractive(widget(1)), 1);  // the check box
    EXPECT_EQ(handler->IsInteractive(widget(0)), 0);  // the text field
    EXPECT_EQ(handler->OnLButtonDown(nullptr, widget(1), 1, {}), 1);
    EXPECT_EQ(designer.down, 1);
    // This asks about a text field while the check box tool is current and still gets 1; under the
    // "Hand" tool the same question gives 0.
    EXPECT_EQ(handler->IsToolSupported("TextField"), 1);
    module->SetAnnotDesigner(nullptr);
}

TEST_F(FormsTest, TabOrderModeTakesTheMouseAndRefusesTheDesignOperations)
{
    open(allKinds());
    Designer designer;
    TabOrder tabs;
    module->SetAnnotDesigner(&designer);
    module->SetTabOrderHandler(&tabs);
    useTool("Annot");
    // Registering the handler does not start the mode; this call does, and it reaches the
    // handler's own BeginTabOrder once.
    module->BeginTabOrder(3);
    EXPECT_EQ(tabs.began, 1);
    CBF_Widget* w = widget(0);
    EXPECT_EQ(handler->IsToolSupported("TextField"), 1);
    // The designer would answer 1 here and to the format tool, and 7 for the drag handle. The
    // zeros show that the mode overrides it although it is still registered.
    EXPECT_EQ(handler->CanResize("TextField"), 0);  // AcceptsTool
    EXPECT_EQ(handler->GetDragHandleAt(nullptr, w, {}), 0);
    EXPECT_EQ(handler->CanApplyFormatTool(1, nullptr), 0);
    EXPECT_EQ(handler->QueryFormatToolState(1), 0);
    // The press returns 1 from either handler, so the two counts below are needed to tell where it
    // went.
    EXPECT_EQ(handler->OnLButtonDown(nullptr, w, 1, {}), 1);
    EXPECT_EQ(tabs.down, 1);
    EXPECT_EQ(designer.down, 0);
    // The tab-order handler stays registered after this, and the designer answers again at once:
    // the mode decides the routing, not the presence of a handler.
    module->EndTabOrder(0);
    EXPECT_EQ(handler->GetDragHandleAt(nullptr, w, {}), 7);  // the designer again
    module->SetTabOrderHandler(nullptr);
    module->SetAnnotDesigner(nullptr);
}

TEST_F(FormsTest, WithoutAFillerWidgetsIgnoreTheMouseAndHaveNoViewBox)
{
    open(allKinds());
    useTool("Hand");
    // Starts with a width of 4, so the zero width checked below can only come from the call having
    // written to it.
    qx::pdfcore::IntRect box {1, 1, 5, 5};
    handler->GetViewBBox(&box, nullptr, widget(0));
    EXPECT_EQ(box.x1 - box.x0, 0);
    // The 0 tells the caller that the press was not consumed.
    EXPECT_EQ(handler->OnLButtonDown(nullptr, widget(0), 1, {}), 0);
    EXPECT_EQ(handler->OnSetFocus(widget(0)), 1);  // the focus moves freely
}

TEST_F(FormsTest, CanModifyNeedsAnnotationAndDocumentChanges)
{
    // Saved encrypted with every permission but the one tested.
    for (std::uint32_t missing : {32u, 8u, 0u}) {
        // A pass with 32 or 8 lacks that one permission bit and must be refused; the pass with 0
        // lacks nothing and must be allowed, which shows that encryption alone does not block
        // changes.
        SCOPED_TRACE(missing);
        // This document is separate from the fixture's and serves only to write the encrypted
        // file.
        qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(makePdf(allKinds()));
        ASSERT_TRUE(r.ok());
        qx::pdfcore::SaveOptions options;
        options.encryption = qx::pdfcore::Encryption::Aes128;
        // Only the owner password is set, so the file opens without a password and then with the
        // limited rights rather than the owner's.
        options.ownerPassword = QStringLiteral("owner");
        // Clears the tested bit and leaves the others set: for 32 the result is 0xFFFFFFDF, for 0
        // it stays 0xFFFFFFFF.
        options.permissions = 0xFFFFFFFFu & ~missing;
        const QString file = dir.filePath(QStringLiteral("locked.pdf"));
        qx::pdfcore::saveToFile(r.document, file, options);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // openBytes replaces the source without taking the old document off the host's list, so
        // the document of the previous pass is closed first. On the first pass there is none and
        // the call does nothing.
        closeDocument();
        openBytes(f.readAll());
        EXPECT_EQ(handler->CanModify(doc(), "TextField"), missing ? 0 : 1);
    }
}

// ---- The save hook ----

TEST_F(FormsTest, SaveRebuildsEveryWidgetOnceClearsTheFlagAndSparesASignatureWithAppearance)
{
    open(allKinds());
    // save() fires the hook before it writes, so the new appearances and the cleared flag are in
    // the file as well as in memory.
    const QString first = save(QStringLiteral("first.pdf"));
    EXPECT_FALSE(core()->needAppearances());
    const int count = page()->CountAnnots();
    ASSERT_EQ(count, 8);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        CBF_Widget* w = widget(i);
        ASSERT_NE(w, nullptr);
        // The age counts rebuilds of a widget: 1 after the first save, and still 0 for the
        // signature that was spared.
        EXPECT_EQ(w->GetAppearanceAge(), w->GetTypeName() == "Signature" ? 0 : 1);
        if (w->GetTypeName() != "Signature") {
            // /N is a stream for a text field but a dictionary of states for a check box or radio
            // button, and the check has to hold for both.
            EXPECT_TRUE(w->GetAnnotDict().get("AP").get("N").isDictionary());
        }
    }
    // The first save cleared the flag, so this one has no reason to rebuild; an age of 2 would
    // mean that widgets are rebuilt at each save.
    save(QStringLiteral("second.pdf"));
    for (int i = 0; i < count; ++i)
        EXPECT_LE(widget(i)->GetAppearanceAge(), 1);
    // The first save rebuilt seven widgets, yet the count reads 0 after the second one.
    EXPECT_EQ(module->GetRegeneratedCount(), 0);
    // Runs the qpdf program, which must be on the search path: a program that cannot be started
    // gives a negative result and fails here too.
    EXPECT_EQ(qpdfCheck(first), 0);
}

TEST_F(FormsTest, SavedAppearancesDrawAlikeInOtherRenderers)
{
    open(allKinds());
    const QString file = save(QStringLiteral("drawn.pdf"));
    ASSERT_EQ(qpdfCheck(file), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0, 72)) {
        // Ghostscript leaves form widgets out unless told to draw them.
        if (r.tool == QLatin1String("gs"))
            continue;
        // Checked apart from the comparison, so that a renderer that did not run is not mistaken
        // for a picture that differs.
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(FormsTest, AFieldWhoseWidgetLiesOnNoPageKeepsTheFlag)
{
    std::vector<std::string> o = allKinds();
    // Object 1 holds the reference "13 0 R" only in /Fields, so the new field 16 is listed in the
    // form but in no page's /Annots.
    o[0].replace(o[0].find("13 0 R"), 6, "13 0 R 16 0 R");
    o.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /T (orphan) /Rect [0 0 10 10] >>");
    open(o);
    save(QStringLiteral("out.pdf"));
    // Rebuilding goes through the pages and misses this widget. The flag has to stay, since it is
    // what tells a PDF reader to build the missing appearance itself.
    EXPECT_TRUE(core()->needAppearances());
}

TEST_F(FormsTest, ASignatureWithoutAppearanceIsRebuilt)
{
    std::vector<std::string> o = allKinds();
    // The same signature field as object 11 but without /AP; the colours in /MK are what its
    // rebuilt appearance can be drawn from.
    o[10] = "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Sig /T (sig) /Rect [200 350 300 380] "
            "/MK << /BG [0.9] /BC [0 0 1] >> >>";
    open(o);
    page();
    save(QStringLiteral("out.pdf"));
    EXPECT_TRUE(widget(6)->GetAppearanceStream("N").isStream());
}

// ---- Shared appearance counts ----

TEST_F(FormsTest, AppearanceCountsFollowCountingAndRelease)
{
    // Three check boxes with one "N" /Yes stream (object 7).
    std::vector<std::string> o = formObjects("4 0 R 5 0 R 6 0 R", "4 0 R 5 0 R 6 0 R", "");
    for (int i = 0; i < 3; ++i)
        o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /T (c" + std::to_string(i) +
            ") /Rect [" + std::to_string(i * 30) + " 0 " + std::to_string(i * 30 + 20) +
            " 20] /AS /Yes /AP << /N << /Yes 7 0 R >> >> >>");
    o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\n"
                "endstream");
    open(o);
    // Starts at -1, a value that no count can have, so a call that leaves it unwritten does not
    // look like a result.
    int count = -1;
    const Object stream = object(7);
    // Opening a document does not count its streams. Until CountSharedAppearances has run, the
    // lookup reports 0 for not found.
    EXPECT_EQ(module->GetAppearanceUseCount(&pdf(), stream, &count), 0);
    module->CountSharedAppearances(&pdf());
    ASSERT_EQ(module->GetAppearanceUseCount(&pdf(), stream, &count), 1);
    EXPECT_EQ(count, 3);
    // Counting adds to what is there: a second run turns 3 into 6. To count afresh, the document
    // has to be released first.
    module->CountSharedAppearances(&pdf());
    module->GetAppearanceUseCount(&pdf(), stream, &count);
    EXPECT_EQ(count, 6);
    // Returns 1 when there were counts to drop and 0 when there were none, so releasing twice does
    // no harm.
    EXPECT_EQ(module->ReleaseDocument(&pdf()), 1);
    EXPECT_EQ(module->GetAppearanceUseCount(&pdf(), stream, &count), 0);
    EXPECT_EQ(module->ReleaseDocument(&pdf()), 0);

    // A sharer rebuilt gets a stream of its own; the others keep theirs.
    widget(0)->ResetAppearance(nullptr, 0);
    const Object mine = widget(0)->GetAppearanceStream("N", "Yes");
    ASSERT_TRUE(mine.isStream());
    // If the rebuild wrote into object 7, the two other check boxes would change their look with
    // it. No counts are held at this moment, since they were released above.
    EXPECT_NE(mine.objectNumber(), 7);
    EXPECT_EQ(widget(1)->GetAppearanceStream("N", "Yes").objectNumber(), 7);
    // The shared stream was empty from the start and must still be, which shows that nothing was
    // written to it.
    EXPECT_TRUE(object(7).readDecoded().isEmpty());
}

// ---- Widget geometry and values ----

TEST_F(FormsTest, RotationRectangleAndMatrix)
{
    struct Case {
        std::string extra;
        int rotation;
        float w, h;
        qx::pdfcore::Matrix m;
    };
    // The rectangle is 100 by 20, so a quarter turn swaps the sizes. With 90 degrees a point (x,
    // y) goes to (100 - y, x): the corner (20, 100) of the upright box lands on (0, 20). An angle
    // of -90 is reported as 270.
    const std::vector<Case> cases = {
        {"/MK << /R 90 >>", 90, 20, 100, {0, 1, -1, 0, 100, 0}},
        {"/MK << /R 180 >>", 180, 100, 20, {-1, 0, 0, -1, 100, 20}},
        {"/MK << /R -90 >>", 270, 20, 100, {0, -1, 1, 0, 0, 20}},
        {"/AP << /N 5 0 R >>", 270, 20, 100, {0, -1, 1, 0, 0, 20}},
        {"", 0, 100, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::vector<std::string> o = formObjects("4 0 R", "4 0 R", "");
        o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (t) /Rect [50 50 150 "
                    "70] " +
            c.extra + " >>");
        // Used only by the case that has /AP and no /R. The rotation then has to be read from this
        // stream's /Matrix, which is the same matrix as that of 270 degrees.
        o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 20 100] /Matrix [0 -1 1 0 0 "
                    "20] /Length 0 >>\nstream\n\nendstream");
        closeDocument();
        open(o);
        CBF_Widget* w = widget(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetRotation(), c.rotation);
        const auto r = w->GetRotatedRect();
        EXPECT_FLOAT_EQ(r.x1 - r.x0, c.w);
        EXPECT_FLOAT_EQ(r.y1 - r.y0, c.h);
        // The offsets are 100 and 20, not 50: the matrix maps into a box that starts at the
        // origin, and the widget's place on the page is not part of it.
        const auto m = w->GetMatrix();
        EXPECT_EQ(std::vector<float>({m.a, m.b, m.c, m.d, m.e, m.f}),
            std::vector<float>({c.m.a, c.m.b, c.m.c, c.m.d, c.m.e, c.m.f}));
    }
}

TEST_F(FormsTest, SetFieldValueDropsLineFeedsAndSeparatesCarriageReturns)
{
    open(allKinds());
    CBF_Widget* w = widget(0);
    // Line feeds vanish, so "\r\n" becomes a single return and a lone "\n" becomes empty text. Two
    // returns in a row get a space between them, so that the empty line keeps a character.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a\rb")},
        {QStringLiteral("a\r\rb"), QStringLiteral("a\r \rb")},
        {QStringLiteral("\n"), QString()},
    };
    for (const auto& [in, stored] : cases) {
        w->SetFieldValue(in, false);
        // Reads /V straight from the field's dictionary, to see the stored text and not one
        // adapted for display.
        EXPECT_EQ(w->GetFormField()->dictionary().get("V").toText(), stored);
    }
}

TEST_F(FormsTest, ACheckBoxWithoutAppearanceDrawsAGrayOutline)
{
    // Without NeedAppearances, and with no /AP on the check box, so drawing has to fall back on
    // the outline.
    std::vector<std::string> o = allKinds("");
    open(o);
    CBF_Widget* box = widget(1);
    ASSERT_FALSE(box->IsAppearanceValid(0));
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Turns the page's upward y into the image's downward rows at one pixel per unit: y 320
    // becomes row 80.
    const qx::pdfcore::Matrix flip {1, 0, 0, -1, 0, 400};
    EXPECT_EQ(box->DrawAppearance(&painter, flip, 0, nullptr), 1);
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 400 - 320).red(), 0xAA);  // bottom edge of [10 320 30 340]
    // The middle of the box stays white although the field is checked, so the fallback draws
    // neither mark nor background.
    EXPECT_EQ(image.pixelColor(20, 400 - 330), QColor(Qt::white));
}

// ---- Builders ----

TEST_F(FormsTest, CheckAndRadioSymbolsFollowTheCaption)
{
    struct Case {
        std::string kind;  // "/FT /Btn" plus flags
        std::string caption;
        QByteArray expected;
    };
    // The marks' first path operators tell them apart.
    const QByteArray cross = GetCheckBoxAppStream({1, 1, 19, 19}, PCS_CROSS, {COLORTYPE_GRAY, 0});
    // The expected marks are built by the same functions as the appearance. Their box is the
    // widget's 20 by 20 less one unit of border on each side, and the comparison fails if either
    // the box or the colour differs.
    const QByteArray check = GetCheckBoxAppStream({1, 1, 19, 19}, PCS_CHECK, {COLORTYPE_GRAY, 0});
    const QByteArray circle =
        GetRadioButtonAppStream({1, 1, 19, 19}, PCS_CIRCLE, {COLORTYPE_GRAY, 0});
    // Caption 8 gives a cross and l a circle. Without a caption a check box falls back to the
    // check mark and a radio button to the circle.
    const std::vector<Case> cases = {
        {"", "/MK << /CA (8) /BC [0] >>", cross},
        {"", "/MK << /BC [0] >>", check},
        {"/Ff 49152", "/MK << /CA (l) /BC [0] >>", circle},
        {"/Ff 49152", "/MK << /BC [0] >>", circle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + c.kind);
        std::vector<std::string> o = formObjects("4 0 R", "4 0 R", "");
        o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn " + c.kind +
            " /T (b) /Rect [0 0 20 20] /DA (/ZaDb 0 Tf 0 g) " + c.caption + " >>");
        closeDocument();
        open(o);
        CBF_Widget* w = widget(0);
        w->ResetAppearance(nullptr, 0);
        // The widget had neither /AS nor a value; the reset itself writes the state "Off".
        EXPECT_EQ(w->GetAnnotDict().get("AS").toName(), "Off");
        // With no old appearance to name the on state, it is called "Yes".
        for (const char* type : {"N", "D"})
            for (const char* state : {"Yes", "Off"})
                EXPECT_TRUE(w->GetAppearanceStream(type, state).isStream()) << type << state;
        const QByteArray on = w->GetAppearanceStream("N", "Yes").readDecoded();
        // The mark comes last, after the border, so the end of the stream is compared. The off
        // state is drawn without it, which the next check covers.
        EXPECT_TRUE(on.endsWith(c.expected)) << on.toStdString();
        EXPECT_FALSE(w->GetAppearanceStream("N", "Off").readDecoded().contains(c.expected));
    }
}

TEST_F(FormsTest, PushButtonModesIconsAndNames)
{
    struct Case {
        std::string mode;
        bool hasDown;
    };
    // Only the push mode /P has a separate look for the pressed button; the other two modes need
    // the normal appearance alone.
    for (const Case& c : std::vector<Case> {{"/H /I", false}, {"/H /P", true}, {"/H /N", false}}) {
        SCOPED_TRACE(c.mode);
        std::vector<std::string> o = formObjects("4 0 R", "4 0 R", "");
        // The widget starts with /D and /R entries, so in the modes without a down look the reset
        // has to remove them, not merely refrain from adding them. /TP 2 places the caption below
        // the icon, so both have to be drawn.
        o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /Ff 65536 /T (go) " +
            c.mode +
            " /Rect [0 0 80 30] /DA (/Helv 10 Tf 0 g) /MK << /CA (Go) /TP 2 /I 5 0 R /BG [0.8] >> "
            "/AP << /D 6 0 R /R 6 0 R >> >>");
        o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 8 >>\nstream\n0 "
                    "0 m S\nendstream");  // 5: the icon, without /Name
        o.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 80 30] /Length 0 >>\nstream\n\n"
                    "endstream");  // 6
        closeDocument();
        open(o);
        CBF_Widget* w = widget(0);
        w->ResetAppearance(nullptr, 0);
        const Object ap = w->GetAnnotDict().get("AP");
        EXPECT_EQ(ap.contains("D"), c.hasDown);
        EXPECT_EQ(ap.contains("R"), c.hasDown);
        // The icon had no /Name. The reset writes one into the icon object itself and uses the
        // same name as the resource key and in the drawing operator.
        EXPECT_EQ(object(5).get("Name").toName(), "ImgA");
        const Object normal = w->GetAppearanceStream("N");
        ASSERT_TRUE(normal.isStream());
        // The number 5 shows that the resources refer to the file's icon object and not to a copy
        // of it.
        EXPECT_EQ(normal.get("Resources").get("XObject").get("ImgA").objectNumber(), 5);
        EXPECT_TRUE(normal.readDecoded().contains("/ImgA Do"));
    }
}

TEST_F(FormsTest, CombFieldsDrawOneSeparatorBetweenCells)
{
    struct Case {
        int maxLen;
        float width;
        int lines;
    };
    // A comb of millions of cells is narrower than a point per cell: no lines at all.
    for (const Case& c : std::vector<Case> {{5, 100, 4}, {2, 100, 1}, {3000000, 100, 0}}) {
        // Separators stand between cells only, so 5 cells give 4 lines and 2 give 1. With 3000000
        // cells in 100 points a cell is far below one point, and the loop over them must not run
        // at all.
        SCOPED_TRACE(c.maxLen);
        std::vector<std::string> o = formObjects("4 0 R", "4 0 R", "");
        o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /Ff 16777216 /MaxLen " +
            std::to_string(c.maxLen) + " /T (code) /V (12) /Rect [0 0 " +
            std::to_string(int(c.width)) + " 20] /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> >>");
        closeDocument();
        open(o);
        widget(0)->ResetAppearance(nullptr, 0);
        const QByteArray n = widget(0)->GetAppearanceStream("N").readDecoded();
        // Counts lines stroked one by one. The border asked for by /BC must not add to this
        // number.
        EXPECT_EQ(n.count(" l S\n"), c.lines);
    }
}

TEST_F(FormsTest, ListBoxSelectionIsWhiteOnBlueAndComboStreamsHaveNoButton)
{
    open(allKinds());
    CBF_Widget* list = widget(5);
    list->ResetAppearance(nullptr, 0);
    const QByteArray l = list->GetAppearanceStream("N").readDecoded();
    // The fill behind the selected entry; the white of the next check is for the text on top of
    // it.
    EXPECT_TRUE(l.contains("0 0.2 0.443137 rg")) << l.toStdString();
    EXPECT_TRUE(l.contains("1 g"));
    // /Tx BMC opens the marked section that holds the field's text, by which PDF readers find the
    // part to replace when the value changes.
    EXPECT_TRUE(l.startsWith("/Tx BMC") || l.contains("/Tx BMC"));
    CBF_Widget* combo = widget(4);
    combo->ResetAppearance(nullptr, 0);
    const QByteArray c = combo->GetAppearanceStream("N").readDecoded();
    EXPECT_TRUE(c.contains("Tj"));
    // The button's box is 13 wide and 18 high, the field's 20 less one unit of border at top and
    // bottom.
    EXPECT_FALSE(c.contains(GetDropButtonAppStream({0, 0, 13, 18})));
    // The fonts of the text are listed in the stream's resources.
    const Object fonts = combo->GetAppearanceStream("N").get("Resources").get("Font");
    ASSERT_TRUE(fonts.isDictionary());
    // A font name in the stream is looked up in the stream's own resources, so without an entry
    // the text could not be shown.
    EXPECT_GE(fonts.size(), 1);
}

TEST_F(FormsTest, ATextFieldWithAnUnknownFontStillGetsTextAndAFontResource)
{
    std::vector<std::string> o = formObjects("4 0 R", "4 0 R", "");
    // The form has no /DR either, so the font name leads nowhere and a substitute has to be found.
    o.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (t) /V (Hello) /Rect [0 0 "
                "100 20] /DA (/NoSuchFont 10 Tf 0 g) >>");
    open(o);
    widget(0)->ResetAppearance(nullptr, 0);
    const Object n = widget(0)->GetAppearanceStream("N");
    ASSERT_TRUE(n.isStream());
    EXPECT_TRUE(n.readDecoded().contains("Tj"));
    // Tj alone would not do: the font chosen instead must also be listed, or the operator would
    // name a font that readers cannot find.
    EXPECT_GE(n.get("Resources").get("Font").size(), 1);
}

TEST_F(FormsTest, PageRegenerationWithOnlyMissingSparesWidgetsThatHaveAppearances)
{
    // Without NeedAppearances the flag holds: the radio pair (with /AP) is left alone.
    open(allKinds(""));
    // Reads the raw object and not the widget, so that a replaced stream shows up as another
    // object number.
    const int before = object(7).get("AP").get("N").get("a").objectNumber();
    module->RegeneratePageWidgetAppearances(app.get(), &pdf(), 0, 1);
    EXPECT_EQ(object(7).get("AP").get("N").get("a").objectNumber(), before);
    EXPECT_TRUE(object(4).get("AP").get("N").isStream());  // the text field had none
    EXPECT_TRUE(object(4).get("AP").get("N").readDecoded().contains("Tj"));
    // With the last argument 0, widgets that already have an appearance are rebuilt too.
    module->RegeneratePageWidgetAppearances(app.get(), &pdf(), 0, 0);
    EXPECT_TRUE(object(7).get("AP").get("D").isDictionary());          // rebuilt: with down states
    module->RegeneratePageWidgetAppearances(app.get(), &pdf(), 5, 0);  // no such page
}

TEST_F(FormsTest, RenamingToASignatureFieldsNameIsRefused)
{
    open(allKinds(""));
    CBF_Widget* text = widget(0);
    // The name belongs to a field of another type, and fields that share a full name must share
    // their type, so the text field keeps its old name.
    text->RenameField(QStringLiteral("sig"));
    QString name;
    text->GetFieldFullName(&name);
    EXPECT_EQ(name, QStringLiteral("name"));
    // A free name is accepted, which shows that the refusal above was due to the name and not to
    // renaming as such.
    text->RenameField(QStringLiteral("person"));
    text->GetFieldFullName(&name);
    EXPECT_EQ(name, QStringLiteral("person"));
}

TEST_F(FormsTest, HintsTakeTheAlternateNameThenTheCaption)
{
    std::vector<std::string> o = allKinds("");
    o[3].replace(o[3].find("/T (name)"), 9, "/T (name) /TU (Your name)");
    open(o);
    widget(0)->ShowHint(nullptr, {10, 10});
    EXPECT_EQ(widget(0)->GetHint(), nullptr);  // no page view: nothing shown
    struct View : IPDE_PageView {
    } view;
    // The same call as before, now with a page view, so the view alone made the difference.
    widget(0)->ShowHint(&view, {10, 10});
    ASSERT_NE(widget(0)->GetHint(), nullptr);
    EXPECT_EQ(widget(0)->GetHint()->GetText(), QStringLiteral("Your name"));
    // The hint is placed 20 pixels below the given point: (10, 10) becomes (10, 30).
    EXPECT_EQ(widget(0)->GetHint()->GetPosition(), QPoint(10, 30));
    widget(0)->CloseHint();
    EXPECT_EQ(widget(0)->GetHint(), nullptr);
    widget(1)->ShowHint(&view, {0, 0});  // a check box's caption is no hint
    EXPECT_EQ(widget(1)->GetHint(), nullptr);
}

// ---- The document form ----

TEST_F(FormsTest, HideActionsHideAndShowWidgets)
{
    open(allKinds(""));
    // Builds a hide action for the field "secret". An empty argument leaves /H out, and a missing
    // /H counts as true, so the action hides.
    const auto action = [&](const std::string& h) {
        Object a = Object::newDictionary(pdf());
        a.set("S", Object::name("Hide"));
        a.set("T", Object::textString(QStringLiteral("secret")));
        if (!h.empty())
            a.set("H", Object::boolean(h == "true"));
        return a;
    };
    CBF_Widget* secret = widget(7);
    // Hiding clears Invisible and NoView and sets Hidden; showing then clears Hidden as well.
    // Print is untouched by both, so it is what remains at the end.
    secret->SetFlags(kAnnotFlagInvisible | kAnnotFlagNoView | kAnnotFlagPrint);
    EXPECT_EQ(module->DoHide(action(""), doc()), 1);
    EXPECT_EQ(secret->GetFlags(), kAnnotFlagHidden | kAnnotFlagPrint);
    EXPECT_EQ(module->DoHide(action("false"), doc()), 1);
    EXPECT_EQ(secret->GetFlags(), kAnnotFlagPrint);
    Object none = action("");
    none.set("T", Object::textString(QStringLiteral("nothing")));
    // A target name that matches no field changes nothing and is reported as 0.
    EXPECT_EQ(module->DoHide(none, doc()), 0);
}

// Counts both notifications, to show that a reset of several fields is announced once and not per
// field.
struct ResetCounter : IBF_FormNotify {
    int before = 0, after = 0;
    void BeforeFormReset(CBF_InterForm*) override { ++before; }
    void AfterFormReset(CBF_InterForm*) override { ++after; }
};

TEST_F(FormsTest, ResetActionsNotifyOnceAndHonourTheExcludeFlag)
{
    ResetCounter counter;
    // The module is given the address of a local object, so the pointer is set back to null at the
    // end of the test.
    module->SetFormNotify(&counter);
    std::vector<std::string> o = allKinds("");
    // A reset returns a field to its /DV, so both text fields get a default that differs from
    // their value.
    o[3].replace(o[3].find("/V (Ann)"), 8, "/V (Ann) /DV (Def)");
    o[12].replace(o[12].find("/V (hidden)"), 11, "/V (hidden) /DV (shown)");
    open(o);
    page();
    // An action without /Fields resets the whole form.
    Object whole = Object::newDictionary(pdf());
    whole.set("S", Object::name("ResetForm"));
    // Opening may already have run calculations, so only the difference is compared. It must be 1,
    // since the calculation runs once after the fields are set and not for each of them.
    const int calculations = form()->GetCalculationCount();
    EXPECT_EQ(module->DoResetForm(whole, doc()), 1);
    EXPECT_EQ(counter.before, 1);
    EXPECT_EQ(counter.after, 1);
    EXPECT_EQ(form()->GetCalculationCount() - calculations, 1);
    EXPECT_EQ(core()->fieldByFullName(QStringLiteral("name"))->value(), QStringLiteral("Def"));

    // After the first reset both fields hold their defaults. New values are needed, or the second
    // reset would leave no visible trace.
    core()->fieldByFullName(QStringLiteral("name"))->setValue(QStringLiteral("x"), false);
    core()->fieldByFullName(QStringLiteral("secret"))->setValue(QStringLiteral("y"), false);
    Object except = Object::newDictionary(pdf());
    except.set("S", Object::name("ResetForm"));
    Object fields = Object::newArray(pdf());
    fields.append(Object::textString(QStringLiteral("name")));
    except.set("Fields", fields);
    // Flag 1 turns the meaning of /Fields round: the listed fields are left out and the others
    // reset. So "name" keeps "x" and "secret" returns to "shown".
    except.set("Flags", Object::integer(1));
    EXPECT_EQ(module->DoResetForm(except, doc()), 1);
    EXPECT_EQ(core()->fieldByFullName(QStringLiteral("name"))->value(), QStringLiteral("x"));
    EXPECT_EQ(core()->fieldByFullName(QStringLiteral("secret"))->value(), QStringLiteral("shown"));
    module->SetFormNotify(nullptr);
}

TEST_F(FormsTest, AWidgetWithoutPIsFoundThroughTheAnnotsArrays)
{
    std::vector<std::string> o = allKinds("");
    o[12].replace(o[12].find("/P 3 0 R "), 9, "");
    open(o);
    CPDF_FormControl* control = core()->fieldByFullName(QStringLiteral("secret"))->control(0);
    // No page has been asked for in this test, and the widget does not say which one it is on, so
    // the lookup has to go through the /Annots arrays itself.
    CPDE_Annot* annot = form()->FindWidgetAnnot(control);
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(annot->GetAnnotDict().objectNumber(), 13);
    // A second lookup must give the same object and not a new one for the same widget.
    EXPECT_EQ(form()->FindWidgetAnnot(control), annot);
}

TEST_F(FormsTest, ACatalogWithoutAcroFormGetsOneListingEveryField)
{
    std::vector<std::string> o = allKinds();
    // Only the catalog changes; the fields and widgets stay in the file, so the form can be put
    // together again from them.
    o[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    open(o);
    page();
    const Object fields = qx::pdfcore::catalog(pdf()).get("AcroForm").get("Fields");
    ASSERT_TRUE(fields.isArray());
    EXPECT_EQ(fields.size(), core()->countFields());
    // The page has eight widgets, so a repair that listed widgets instead of fields would give 8.
    EXPECT_EQ(fields.size(), 7);  // the radio pair is one field
    EXPECT_EQ(qpdfCheck(save(QStringLiteral("repaired.pdf"))), 0);
}

TEST_F(FormsTest, ACatalogWithoutAcroFormOrWidgetsGetsNoForm)
{
    open({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"});
    page();
    // The repair must not add an empty form to a file that has nothing to put in it.
    EXPECT_TRUE(qx::pdfcore::catalog(pdf()).get("AcroForm").isNull());
    const QString saved = save(QStringLiteral("plain.pdf"));
    EXPECT_EQ(qpdfCheck(saved), 0);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks into the written bytes as well, since saving runs the save hook, which could also have
    // added a form.
    EXPECT_FALSE(f.readAll().contains("AcroForm"));
}

// ---- A form made by an office suite ----

// The PDF export of LibreOffice of a page of text and one text field (and a second when
// `street`), made in `dir`; empty when soffice fails, with `error` saying why.
QString officeForm(const QTemporaryDir& dir, QString* error, bool street = false)
{
    const QString html = dir.filePath(QStringLiteral("form.html"));
    QFile f(html);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("<html><body><p style=\"font-family: 'DejaVu Sans'\">Where do you live?</p>"
            "<form><p>City: <input type=\"text\" name=\"City\" size=\"30\"></p>");
    if (street)
        f.write("<p>Street: <input type=\"text\" name=\"Street\" size=\"30\"></p>");
    f.write("</form></body></html>");
    f.close();
    // The import filter is named so that the page is loaded as a text document, as the writer
    // export expects.
    return qx::test::officeConvert(html, dir.path(), QStringLiteral("pdf:writer_pdf_Export"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, error);
}

QString textOf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits at most a minute. If the program is missing or too slow the result is empty, and the
    // callers' search for the value fails.
    p.waitForFinished(60000);
    // Runs of spaces and line breaks become one space, so the layout of the text output does not
    // matter to a search.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The other readers draw `filled` as we do, or differ from us no more than on `unfilled`: the
// office suite's hairline borders are drawn a pixel wide by Poppler, fainter by MuPDF.
void expectDrawnAlike(const QString& filled, const QString& unfilled)
{
    // The unfilled file gives the difference that exists before any value is drawn; only what
    // filling adds to it may count.
    const std::vector<qx::test::InteropResult> before =
        qx::test::compareWithOtherRenderers(unfilled, 0, 72);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(filled, 0, 72)) {
        if (r.tool == QLatin1String("gs"))
            continue;  // it leaves form widgets out unless told to draw them
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        double baseline = 0;
        for (const qx::test::InteropResult& b : before)
            if (b.tool == r.tool)
                baseline = b.difference;
        // With a difference of 0.30 on the unfilled file, up to 0.35 is accepted on the filled
        // one.
        EXPECT_TRUE(r.passed || r.difference <= baseline + 0.05)
            << r.tool.toStdString() << ": " << r.message.toStdString() << " (unfilled " << baseline
            << ")";
    }
}

// The embedded fonts of a file as pdffonts lists them: (name, subset) of each.
std::vector<std::pair<QString, bool>> embeddedFonts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    p.waitForFinished(60000);
    std::vector<std::pair<QString, bool>> out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // The first two lines are the table's heading and its rule.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // name type encoding emb sub uni object generation: read from the end.
        const QStringList t = lines[i].simplified().split(u' ');
        // A type such as "CID TrueType" has a space, so columns counted from the left would shift.
        // From the right, emb is always the fifth and sub the fourth. Fewer than 8 parts is no
        // complete row.
        if (t.size() < 8 || t[t.size() - 5] != QLatin1String("yes"))
            continue;
        out.emplace_back(t[0], t[t.size() - 4] == QLatin1String("yes"));
    }
    return out;
}

// Dark pixels of the first page as Poppler draws it.
int inkOf(const QString& pdf)
{
    // An image that could not be made has no pixels and counts as 0, which the callers' lower
    // limits then catch.
    const QImage image = qx::test::renderWithOther(QStringLiteral("pdftoppm"), pdf, 0, 144)
                             .convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Saved, the file reads back, passes qpdf, and embeds only subsets of the fonts it adds.
void expectSmallSubsetsThatReadBack(
    const QString& saved, const QByteArray& original, const QStringList& values)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // A few glyphs of a font, not the whole DejaVu Sans (760 KB) beside the file's own.
    EXPECT_LT(QFileInfo(saved).size(), original.size() + 40 * 1024)
        << QFileInfo(saved).size() << " bytes against " << original.size();
    // Arabic reads back as its shaped forms.
    const QString text = textOf(saved).normalized(QString::NormalizationForm_KC);
    // This normal form turns shaped Arabic letters back into the plain ones and is applied to both
    // sides, so the comparison is fair for other scripts too.
    for (const QString& value : values)
        EXPECT_TRUE(text.contains(value.normalized(QString::NormalizationForm_KC)))
            << text.toStdString();
    const auto fonts = embeddedFonts(saved);
    // Needed because the loop below would pass without checking anything if the list were empty.
    EXPECT_FALSE(fonts.empty());
    for (const auto& [name, subset] : fonts)
        EXPECT_TRUE(subset) << name.toStdString();
}

TEST_F(FormsTest, AnOfficeFormFilledWithAnyTextStaysSmallAndReadsBack)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QString error;
    const QString made = officeForm(dir, &error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    QFile in(made);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    // Makes sure the premise holds: with this flag set, the save hook builds the field's
    // appearance.
    ASSERT_TRUE(original.contains("/NeedAppearances true"));
    // The ink of the page with its empty field, taken off in thought from the ink of the filled
    // files below.
    const int blank = inkOf(made);
    struct Case {
        const char* value;
        bool formsFont;  // Latin text the form's own font shows; else an installed font's subset
    };
    // One word outside the form's font is enough to need an installed font, so the mixed value
    // counts with the others marked false.
    const Case cases[] = {{"Zürich", true}, {"Zürich, Genève", true}, {"Bern", true},
        {"Москва", false}, {"Αθήνα", false}, {"Zürich Москва", false}, {"北京", false},
        {"القاهرة", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        closeDocument();
        // Starts from the bytes of the export again, so neither the fonts nor the value of the
        // previous case carry over.
        openBytes(original);
        page();
        CPDF_FormField* field = core()->fieldByFullName(QStringLiteral("City"));
        ASSERT_NE(field, nullptr);
        const QString value = QString::fromUtf8(c.value);
        ASSERT_TRUE(field->setValue(value, true));
        const QString saved = save(QStringLiteral("filled.pdf"));
        if (c.formsFont) {
            EXPECT_EQ(qpdfCheck(saved), 0);
            // A subset of a font for the few glyphs, not a whole font program beside the file's
            // own.
            EXPECT_LT(QFileInfo(saved).size(), original.size() + 8 * 1024)
                << QFileInfo(saved).size() << " bytes against " << original.size();
            EXPECT_TRUE(textOf(saved).contains(value)) << textOf(saved).toStdString();
            // The fonts the appearance uses are the file's own objects, found by every reader.
            for (const QString& tool : {QStringLiteral("pdffonts"), QStringLiteral("pdfinfo")}) {
                QProcess p;
                p.start(tool, {saved});
                ASSERT_TRUE(p.waitForFinished(60000));
                const QByteArray errors = p.readAllStandardError();
                // "rror" matches both "Error" and "error".
                EXPECT_FALSE(errors.contains("xref") || errors.contains("rror"))
                    << tool.toStdString() << ": " << errors.toStdString();
            }
        } else {
            expectSmallSubsetsThatReadBack(saved, original, {value});
            // Text can be extracted although its glyphs are drawn empty, so the picture is checked
            // too: the six letters of "Москва" need more than 60 dark pixels beyond the blank
            // page.
            EXPECT_GT(inkOf(saved), blank + 10 * value.size());
        }
        expectDrawnAlike(saved, made);
    }
}

TEST_F(FormsTest, ASecondFieldFilledAfterASaveKeepsTheGlyphsOfTheFirstInTheFont)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QString error;
    const QString made = officeForm(dir, &error, true);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    QFile in(made);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    const QString city = QString::fromUtf8("Москва");
    const QString street = QString::fromUtf8("Санкт-Петербург");
    // Loads the page before setting the value, so that its widgets exist; called again after a
    // save, it works on the document as it stands then.
    auto fill = [&](const char* name, const QString& value) {
        page();
        CPDF_FormField* field = core()->fieldByFullName(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->setValue(value, true));
    };
    // Each field alone, for the ink it adds.
    openBytes(original);
    // Measured in a document of its own, so that its ink is free of anything the first field does.
    fill("Street", street);
    const QString streetOnly = save(QStringLiteral("street.pdf"));
    closeDocument();
    openBytes(original);
    fill("City", city);
    const QString first = save(QStringLiteral("first.pdf"));
    expectSmallSubsetsThatReadBack(first, original, {city});
    // The second field in the same session, with the font the first one drew with.
    fill("Street", street);
    const QString again = save(QStringLiteral("again.pdf"));
    // The second field after reopening the first file.
    closeDocument();
    // openBytes writes to doc.pdf, so the saved first file stays as it is and can still be
    // measured below.
    QFile firstFile(first);
    ASSERT_TRUE(firstFile.open(QIODevice::ReadOnly));
    openBytes(firstFile.readAll());
    fill("Street", street);
    const QString reopened = save(QStringLiteral("reopened.pdf"));

    const int blank = inkOf(made);
    const int cityInk = inkOf(first) - blank;
    const int streetInk = inkOf(streetOnly) - blank;
    // These limits give the sum below its meaning: if both fields were drawn empty, the sum would
    // be zero and the comparison could hold with nothing drawn.
    EXPECT_GT(cityInk, 10 * city.size());
    EXPECT_GT(streetInk, 10 * street.size());
    // In one file the font was still in use by the open document, in the other it had to be picked
    // up from the saved file.
    for (const QString& saved : {again, reopened}) {
        SCOPED_TRACE(saved.toStdString());
        expectSmallSubsetsThatReadBack(saved, original, {city, street});
        // Both fields drawn whole: the first field's glyphs are still in its font.
        EXPECT_NEAR(inkOf(saved) - blank, cityInk + streetInk, (cityInk + streetInk) / 20);
        expectDrawnAlike(saved, made);
    }
}
}  // namespace
}  // namespace qx::forms::test
