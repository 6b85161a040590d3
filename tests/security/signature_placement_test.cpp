// Signature fields placed and copied by the collection in the running program: the unique
// "Signature_<n>" names, the page link, /Kids and /Fields, the rotation of the page, the
// appearance at a normalised size, and the saved file checked by qpdf.
#include "program_fixture.h"
#include "signed_pdf.h"

#include "annot/annot.h"
#include "document/core_annot.h"
#include "host/app_impl.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_preview.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_style.h"
#include "view/view.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QProcess>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Writes the bytes to a file in the fixture's folder, then starts the program and opens it. Null
// means that writing, starting or opening failed, so callers assert on the result first. The
// document comes from the program's active view, which is why each test declares the fixture ahead
// of it.
IPDE_PEDocument* openFile(ProgramFixture& program, const QByteArray& bytes)
{
    const QString path = program.Folder() + QStringLiteral("/place.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(bytes);
    // Closing flushes what QFile still buffers; the program opens the same path next and must find
    // the whole file.
    file.close();
    if (!program.Start() || !program.Open(path))
        return nullptr;
    return program.ActiveView()->GetDocFacade();
}

// A PDF array of four reals in the order /Rect expects: left, bottom, right, top.
Object numbers(const Document& document, float x0, float y0, float x1, float y1)
{
    Object box = Object::newArray(document);
    for (float v : {x0, y0, x1, y1})
        box.append(Object::real(v));
    return box;
}

// MuPDF marks unsigned signature fields without a value, which the other renderers do not:
// the saved file is checked by qpdf alone. The path.
QString saveAndCheck(ProgramFixture& program, IPDE_PEDocument* doc, const QString& name)
{
    const QString saved = program.Folder() + u'/' + name;
    QFile file(saved);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns a QString.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    file.close();
    // execute() gives the exit code, or a negative number when qpdf cannot be started, so a
    // machine without qpdf fails here too. qpdf also exits non-zero for mere warnings.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    return saved;
}

// Compares object numbers, so it finds a reference to the same indirect object and not a
// dictionary that merely has equal entries.
bool lists(const Object& array, const Object& item)
{
    for (int i = 0; i < array.size(); ++i)
        if (array.at(i).objectNumber() == item.objectNumber())
            return true;
    return false;
}

// The steps build on each other within one pass: names depend on the fields placed before, and the
// totals near the end count them all. A step added or removed in the middle changes those totals.
TEST(SignaturePlacement, FieldsPlacedNamedLinkedAndCopied)
{
    struct Case {
        const char* what;
        const char* catalog;  // with or without a form
        int rotate;
    } cases[] = {
        {"no form", "<< /Type /Catalog /Pages 2 0 R >>", 0},
        {"empty form, turned page", "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
            90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new program and file for each case, so numbering starts again at Signature_0.
        ProgramFixture program;
        // makePdf numbers its strings from 1 in the order given: the catalog is 1, the page tree 2
        // and this page 3, which the references in the strings rely on.
        const QByteArray page =
            QByteArrayLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate ") +
            QByteArray::number(c.rotate) + " >>";
        IPDE_PEDocument* doc = openFile(program,
            qx::forms::test::makePdf(
                {c.catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page.constData()}));
        ASSERT_NE(doc, nullptr);
        // The checks below read through this copy what the collection changes through doc, so a
        // copied Document has to be another handle to the same file, not a snapshot.
        const Document pdf = *doc->GetPDFDocument();
        IPDE_PEPage* first = doc->GetPage(0);
        ASSERT_NE(first, nullptr);
        CSG_Signatures signatures(doc);

        // A new field without a name: Signature_0, in /Fields and /Annots, /P the page.
        auto created = std::make_unique<CSG_SignatureF>(&signatures);
        Object widget = created->GetWidgetDict();
        EXPECT_TRUE(widget.get("FT").isName("Sig"));
        EXPECT_EQ(widget.get("F").toInt(), 4);
        EXPECT_FALSE(widget.contains("T") || widget.contains("Rect") || widget.contains("P"));
        // The rectangle is set before the field is placed, since the appearance checked below is
        // sized from it: 150 - 50 by 100 - 50 gives 100 x 50.
        created->SetRect({50, 50, 150, 100});
        // The collection takes over the field and `created` is empty from here on, so the field is
        // looked up again through the annotation that comes back.
        CPDE_Annot* annot = signatures.AddField(std::move(created), first, 0, 0);
        ASSERT_NE(annot, nullptr);
        CSG_SignatureF* field = signatures.FindFieldByAnnot(annot);
        ASSERT_NE(field, nullptr);
        widget = field->GetWidgetDict();
        // /Annots, /Fields and /Kids refer to a widget by object number, which only an indirect
        // object has.
        EXPECT_TRUE(widget.isIndirect());
        EXPECT_EQ(field->IsNewlyCreated(), 1);
        EXPECT_EQ(widget.get("T").toText(), QStringLiteral("Signature_0"));
        EXPECT_EQ(
            widget.get("P").objectNumber(), qx::pdfcore::pageDictionary(pdf, 0).objectNumber());
        // Fetched only after the first field is placed: in the first case the catalog has no
        // /AcroForm until then.
        const Object form = qx::pdfcore::catalog(pdf).get("AcroForm");
        EXPECT_TRUE(lists(form.get("Fields"), widget));
        EXPECT_TRUE(lists(qx::pdfcore::pageDictionary(pdf, 0).get("Annots"), widget));
        // The field takes over the page's /Rotate, so 90 is expected in the second case although
        // nothing set it on the field.
        EXPECT_EQ(field->GetRotation(), c.rotate);
        // 100 x 50 drawn at 300 x 150, shown over the widget's own box.
        const Object normal = widget.get("AP").get("N");
        ASSERT_TRUE(normal.isStream());
        // Both sides grow by the same factor, here 3, so the proportions stay. The turned page
        // gives the same box.
        EXPECT_EQ(normal.get("BBox").at(2).toReal(), 300);
        EXPECT_EQ(normal.get("BBox").at(3).toReal(), 150);
        // The right edge is still 50 + 100: only the appearance's /BBox is enlarged, and a viewer
        // scales it back into /Rect.
        EXPECT_EQ(widget.get("Rect").at(2).toReal(), 150);
        EXPECT_EQ(signatures.CountUnsigned(), 1);

        // The next unnamed one while Signature_0 exists.
        auto next = std::make_unique<CSG_SignatureF>(&signatures);
        next->SetRect({50, 150, 100, 300});
        ASSERT_NE(signatures.AddField(std::move(next), first, 0, 0), nullptr);
        // The index counts from zero among the unsigned fields, so 1 is the second one placed.
        EXPECT_EQ(signatures.GetUnsigned(1)->GetFullName(), QStringLiteral("Signature_1"));
        // 50 x 150, relatively taller: the width is brought to 200.
        const Object box =
            signatures.GetUnsigned(1)->GetWidgetDict().get("AP").get("N").get("BBox");
        EXPECT_EQ(box.at(2).toReal(), 200);
        EXPECT_EQ(box.at(3).toReal(), 600);

        // A widget under a named parent field: the parent gets /Kids and goes into /Fields; a
        // taken name, or renaming, numbers it.
        struct Dicts {
            const char* name;
            BOOL rename;
            const char* expected;
        } dicts[] = {
            {"Approval", 0, "Approval"}, {"Approval", 0, "Approval_0"}, {"Review", 1, "Review_0"}};
        // The order matters: the second "Approval" is numbered only because the first pass took
        // the name. "Review" is free, and gets its number from the rename argument alone.
        for (const Dicts& d : dicts) {
            SCOPED_TRACE(d.expected);
            Object parent = Object::addIndirect(pdf, Object::newDictionary(pdf));
            parent.set("FT", Object::name("Sig"));
            parent.set("T", Object::textString(QString::fromLatin1(d.name)));
            Object kid = Object::newDictionary(pdf);
            kid.set("Type", Object::name("Annot"));
            kid.set("Subtype", Object::name("Widget"));
            kid.set("Rect", numbers(pdf, 200, 50, 280, 90));
            // The widget has neither /FT nor /T of its own; both are inherited through this link,
            // so it counts as a signature field only by way of its parent.
            kid.set("Parent", parent);
            CSG_SignatureF* placed =
                signatures.AddFieldDicts(kid, first, Object(), d.rename, 0, nullptr);
            ASSERT_NE(placed, nullptr);
            // The number goes into the parent's /T, the entry that holds the name.
            EXPECT_EQ(parent.get("T").toText(), QString::fromLatin1(d.expected));
            ASSERT_EQ(parent.get("Kids").size(), 1);
            EXPECT_EQ(
                parent.get("Kids").at(0).objectNumber(), placed->GetWidgetDict().objectNumber());
            EXPECT_TRUE(lists(form.get("Fields"), parent));
            // /Fields lists only the roots of the field tree. The widget is reached through the
            // parent's /Kids, and listing it as well would make it appear twice.
            EXPECT_FALSE(lists(form.get("Fields"), placed->GetWidgetDict()));
        }

        // Without a page given, the page of /P; with neither, nothing is placed.
        Object onP = Object::newDictionary(pdf);
        onP.set("Subtype", Object::name("Widget"));
        onP.set("FT", Object::name("Sig"));
        onP.set("Rect", numbers(pdf, 10, 10, 60, 40));
        onP.set("P", qx::pdfcore::pageDictionary(pdf, 0));
        CSG_SignatureF* byP = signatures.AddFieldDicts(onP, nullptr, Object(), 0, 0, nullptr);
        ASSERT_NE(byP, nullptr);
        EXPECT_EQ(byP->GetPageIndex(), 0);
        Object nowhere = Object::newDictionary(pdf);
        nowhere.set("Subtype", Object::name("Widget"));
        nowhere.set("FT", Object::name("Sig"));
        nowhere.set("T", Object::textString(QStringLiteral("Nowhere")));
        // The dictionary has a type and a name, so the lack of a page is what makes this fail.
        // /Fields must be left as it was.
        EXPECT_EQ(signatures.AddFieldDicts(nowhere, nullptr, Object(), 0, 0, nullptr), nullptr);
        EXPECT_FALSE(lists(form.get("Fields"), nowhere));

        // A copy: every entry but /T, /Rect, /Parent and /V, at the end of the page.
        const int before = qx::pdfcore::pageDictionary(pdf, 0).get("Annots").size();
        CSG_SignatureF* copy =
            signatures.AddWidgetCopy(annot, {60, 300, 160, 350}, QStringLiteral("Copy"));
        ASSERT_NE(copy, nullptr);
        const Object copied = copy->GetWidgetDict();
        // The copy has a dictionary of its own, so changing one widget later does not change the
        // other.
        EXPECT_NE(copied.objectNumber(), widget.objectNumber());
        EXPECT_EQ(copied.get("T").toText(), QStringLiteral("Copy"));
        EXPECT_EQ(copied.get("Rect").at(1).toReal(), 300);
        EXPECT_TRUE(copied.get("FT").isName("Sig"));
        EXPECT_EQ(copied.get("F").toInt(), 4);
        // /MK is not among the entries left out, so the copy keeps the original's rotation, 90 on
        // the turned page.
        EXPECT_EQ(copied.get("MK").get("R").toInt(), c.rotate);
        const Object annots = qx::pdfcore::pageDictionary(pdf, 0).get("Annots");
        ASSERT_EQ(annots.size(), before + 1);
        EXPECT_EQ(annots.at(before).objectNumber(), copied.objectNumber());
        EXPECT_TRUE(lists(form.get("Fields"), copied));
        // 2 + 3 + 1 + 1 copy; the rejected dictionary is not counted.
        EXPECT_EQ(signatures.CountFields(), 7);
        EXPECT_EQ(signatures.AddWidgetCopy(nullptr, {0, 0, 1, 1}, QStringLiteral("x")), nullptr);

        // Saved: qpdf and the renderers read it; the fields are there again when reopened.
        const QString saved = saveAndCheck(program, doc, QStringLiteral("placed.pdf"));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        qx::pdfcore::OpenResult reopened = Document::openMemory(file.readAll());
        ASSERT_TRUE(reopened.ok());
        // Seven in both lists, though not the same objects: /Fields holds the three parents where
        // /Annots holds their widgets, one for each.
        EXPECT_EQ(qx::pdfcore::catalog(reopened.document).get("AcroForm").get("Fields").size(), 7);
        EXPECT_EQ(qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots").size(), 7);
    }
}

// A signed widget copied: the copy is unsigned and the original keeps its value.
TEST(SignaturePlacement, CopyOfASignedWidgetIsUnsigned)
{
    using namespace qx::security::test;
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    ProgramFixture program;
    IPDE_PEDocument* doc = openFile(program, signedPdf(makeCertificate(key, {}), key));
    ASSERT_NE(doc, nullptr);
    CSG_Signatures signatures(doc);
    // The file has two signature fields, one signed and one not, so the unsigned count below goes
    // from 1 to 2.
    ASSERT_EQ(signatures.Load(nullptr, 0), 2);
    ASSERT_EQ(signatures.CountSigned(), 1);
    CSG_SignatureF* original = signatures.GetSigned(0);
    IPDE_PEPage* page = doc->GetPage(0);
    // The cast gives null both when no annotation matches and when it is of another type, so one
    // assertion covers both.
    auto* annot = dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(original->GetWidgetDict()));
    ASSERT_NE(annot, nullptr);
    // The original's own full name is passed on purpose, to collide with it.
    CSG_SignatureF* copy =
        signatures.AddWidgetCopy(annot, {10, 10, 90, 40}, original->GetFullName());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IsUnsigned(), 1);
    // /V is what makes a field signed; carried over, it would present the copy as signed by the
    // same value.
    EXPECT_FALSE(copy->GetWidgetDict().contains("V"));
    EXPECT_NE(copy->GetFullName(), original->GetFullName()) << "a taken name is numbered";
    EXPECT_EQ(original->IsUnsigned(), 0);
    EXPECT_EQ(signatures.CountSigned(), 1);
    EXPECT_EQ(signatures.CountUnsigned(), 2);
    saveAndCheck(program, doc, QStringLiteral("copied.pdf"));
}

}  // namespace

namespace {

// The field's preview lies over the widget's box, turned upright: a quarter turn swaps width and
// height; its text has the colour and font of the widget's default appearance.
TEST(SignaturePlacement, PreviewOverTheWidgetsBox)
{
    ProgramFixture program;
    IPDE_PEDocument* doc = openFile(program,
        qx::forms::test::makePdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature_0) /F 4 /P 3 0 R "
            "/Rect [50 100 250 150] >>",
        }));
    ASSERT_NE(doc, nullptr);
    CSG_Module* module = GetSignatureModule(program.Host());
    ASSERT_NE(module, nullptr);
    // Object 4 is the widget, the fourth string above. `widget` and the field share this
    // dictionary, so entries set here later are seen by the next CreatePreview.
    Object widget = qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 4);
    CSG_SignatureF field(widget, doc);
    EXPECT_EQ(field.CreatePreview(nullptr, doc, module), nullptr) << "no style";
    // A default style is enough to get a preview; without one the call above returns null.
    field.SetAppearanceStyle(tagSG_SIGSTYLE {});
    // The widget is 200 wide and 50 high (250 - 50, 150 - 100). 90 and 270 swap the sides, 180
    // does not, and the box starts at 0, 0 instead of the widget's place on the page.
    struct Case {
        int rotation;
        qx::pdfcore::Rect box;
    } cases[] = {{0, {0, 0, 200, 50}}, {90, {0, 0, 50, 200}}, {180, {0, 0, 200, 50}},
        {270, {0, 0, 50, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Object mk = Object::newDictionary(*doc->GetPDFDocument());
        mk.set("R", Object::integer(c.rotation));
        widget.set("MK", mk);
        // CreatePreview hands over a raw pointer that the caller owns, so each pass frees its own.
        std::unique_ptr<CSG_SignaturePreview> preview(field.CreatePreview(nullptr, doc, module));
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetRect(), c.box);
    }

    // The style takes the text colour of the widget's default appearance.
    EXPECT_EQ(field.GetAppearanceStyle()->nTextColor, 0);
    widget.set("DA", Object::string("/Helv 0 Tf 1 0 0 rg"));
    // Called for its side effect: building the preview is what writes the colour and font from /DA
    // into the field's style.
    std::unique_ptr<CSG_SignaturePreview> red(field.CreatePreview(nullptr, doc, module));
    ASSERT_NE(red, nullptr);
    // Red is in the lowest byte: "1 0 0 rg" gives 0x0000FF, where blue would give 0xFF0000.
    EXPECT_EQ(field.GetAppearanceStyle()->nTextColor, 0x0000FF);
    // ... and its font: the face the form's resources give the name, else the name itself.
    EXPECT_EQ(field.GetAppearanceStyle()->sFontName, QStringLiteral("Helv"));
    Object font = Object::newDictionary(*doc->GetPDFDocument());
    font.set("BaseFont", Object::name("Times-Roman"));
    Object fonts = Object::newDictionary(*doc->GetPDFDocument());
    fonts.set("TiRo", font);
    Object dr = Object::newDictionary(*doc->GetPDFDocument());
    dr.set("Font", fonts);
    // Set on the live form, so the name /TiRo now leads through /DR /Font to a /BaseFont. Before
    // this the form had no /DR, and "Helv" was kept as it stood.
    qx::pdfcore::catalog(*doc->GetPDFDocument()).get("AcroForm").set("DR", dr);
    widget.set("DA", Object::string("/TiRo 9 Tf 0 g"));
    std::unique_ptr<CSG_SignaturePreview> times(field.CreatePreview(nullptr, doc, module));
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(field.GetAppearanceStyle()->sFontName, QStringLiteral("Times-Roman"));
}

}  // namespace

namespace {

// Records the regions painted in a window.
class PaintSpy : public QObject {
public:
    // Runs before the window handles the event and passes it on unconsumed, so the window still
    // paints. Regions are added up because one repaint may arrive as several events.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
    QRegion painted;
};

// A page rectangle is repainted over its device box, grown by 4 pixels when asked, in the given
// page view or, without one, in the page's view of each document view.
TEST(SignaturePlacement, RepaintingAPageRectangle)
{
    ProgramFixture program;
    IPDE_PEDocument* doc = openFile(program,
        qx::forms::test::makePdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        }));
    ASSERT_NE(doc, nullptr);
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_PageView* view = page ? page->GetPageView(0) : nullptr;
    ASSERT_NE(view, nullptr);
    QWidget* window = view->GetWindow();
    ASSERT_NE(window, nullptr);
    const qx::pdfcore::Rect rect {50, 340, 250, 380};
    qx::pdfcore::IntRect device;
    ASSERT_TRUE(view->PageRectToDevice(rect, &device));
    // A QRect made from two points includes both, while x1 and y1 lie just past the box, hence the
    // - 1: edges 10 and 20 cover pixels 10 to 19.
    const QRect box(QPoint(device.x0, device.y0), QPoint(device.x1 - 1, device.y1 - 1));
    // Painting is clipped to the window. The margin of 5 leaves room for the 4 pixels of growth,
    // so a clipped region cannot be taken for a wrong one.
    ASSERT_TRUE(window->rect().contains(box.adjusted(-5, -5, 5, 5))) << "on screen";
    // Delivers the paints still pending from opening the file; otherwise the first spy would
    // record them too.
    QCoreApplication::processEvents();

    struct Case {
        IPDE_PageView* view;
        BOOL inflate;
        QRect expected;
    } cases[] = {
        {view, 0, box},
        {view, 1, box.adjusted(-4, -4, 4, 4)},
        {nullptr, 1, box.adjusted(-4, -4, 4, 4)},
    };
    for (const Case& c : cases) {
        // Traces as 0, 1 and 11: the last digit is the inflate flag, and 10 is added when no view
        // is given.
        SCOPED_TRACE(c.inflate + (c.view ? 0 : 10));
        PaintSpy spy;
        window->installEventFilter(&spy);
        CSG_SignatureF::InvalidatePageRect(rect, page, c.view, c.inflate);
        // Delivers the paint events the call left pending, while the spy is still installed.
        QCoreApplication::processEvents();
        window->removeEventFilter(&spy);
        // Equality works both ways: too small a repaint fails, and so does one that reaches
        // outside the expected box.
        EXPECT_EQ(spy.painted.boundingRect(), c.expected);
    }
}

}  // namespace
