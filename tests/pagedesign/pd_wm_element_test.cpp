// The watermark element on a document open in the program: a text watermark over or under the
// page content (one shared form, the Artifact mark, the opacity, the optional-content group), as
// print-fixed annotations, on pages turned by an inherited rotation, updated (an opacity change
// keeps the form, a text change makes a new one, a switch to fixed print moves it into
// annotations) and removed; the saved files check with qpdf and render alike elsewhere.
#include "pd_test_support.h"

#include "interop.h"
#include "outside_tool.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/metadata.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::pdfcore::FormObject;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

using WM = CPDE_PDWatermarkElement;

// GoogleTest builds a new fixture for each test, so every test starts with its own program and a
// freshly opened three-page PDF. The helpers below read the document in memory, which lets a test
// check the result of Apply, Update or Remove without saving first.
class WatermarkElement : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use module and doc
    // without checking them again. The dynamic_cast gives null for a module of another type, and
    // the check after it catches that as well.
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(3));
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
    }
    // Goes through doc on each call and stores nothing. A test that opens another file therefore
    // has to reassign doc, and after that all the helpers read the new document.
    const Document& pdf() const { return *doc->GetPDFDocument(); }
    // The watermark forms of the page in list order with their list positions.
    std::vector<std::pair<int, std::unique_ptr<qx::pdfcore::PageObject>>> forms(int page) const
    {
        // The object list is local to this call, so the matches are cloned and the caller owns the
        // copies. The int is the position among all objects of the page, not among the watermarks,
        // and position 0 is painted first, beneath the rest.
        std::vector<std::pair<int, std::unique_ptr<qx::pdfcore::PageObject>>> out;
        qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf(), page);
        for (int i = 0; i < list.count(); ++i)
            if (CPDE_PDArtElement::IsElementFormObject(list.at(i), "Watermark"))
                out.emplace_back(i, list.at(i)->clone());
        return out;
    }
    // Counts all page objects, watermark or not, so that count - 1 is the position of the object
    // painted last.
    int objectCount(int page) const { return qx::pdfcore::readPageObjects(pdf(), page).count(); }
    std::vector<Object> annots(int page) const
    {
        // Reads the page dictionary directly and doesn't need the page to be loaded in the view;
        // the test with the reopened files depends on that. Annotations of other subtypes are left
        // out.
        std::vector<Object> out;
        const Object list = qx::pdfcore::pageDictionary(pdf(), page).get("Annots");
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).get("Subtype").toName() == "Watermark")
                out.push_back(list.at(i));
        return out;
    }
    // Takes the last entry of OCGs as the group of the newest watermark. With no groups at all it
    // returns an empty Object, because at(size - 1) would otherwise ask for index -1.
    Object group() const
    {
        const Object ocgs = qx::pdfcore::catalog(pdf()).get("OCProperties").get("OCGs");
        return ocgs.size() ? ocgs.at(ocgs.size() - 1) : Object();
    }
    // Sets the look that most tests share. A negative scale is relative to the page, so -0.5 asks
    // for half of the fitting size. The colour has red in its low byte, so 0x0000ff is pure red,
    // which redInk looks for. The opacity 0.3 differs from the default 0.5, so finding 0.3 later
    // proves that the setting arrived.
    void text(WM& element, const QString& t, int onTop = 1, int fixed = 0)
    {
        PDE_WARTEMARK_SETTINS& s = element.Settings();
        s.text = t;
        s.fontName = QStringLiteral("Helvetica");
        s.rotation = 45;
        s.opacity = 0.3f;
        s.scale = -0.5f;
        s.color = 0x0000ff;
        s.onTop = onTop;
        s.fixedPrint = fixed;
    }
    // Turned pages: pdftoppm places every glyph of a turned page a little apart from MuPDF,
    // the page's own text as much as the watermark, so they are compared at 0.2.
    QString save(const QString& name, double threshold = 0.15)
    {
        // The function returns a value, so it can use EXPECT but not ASSERT, which needs a void
        // function. After a failed check it goes on and still returns the path.
        const QString path = program.Folder() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(pdf()));
        // The file has to be closed before qpdf and the renderers read it from disk, or buffered
        // bytes could be missing.
        f.close();
        // qpdf exits with 0 when it finds neither errors nor warnings, so a mere warning about the
        // file's structure fails the test too.
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(path, 0, 72, threshold)) {
            // Checked apart from the comparison so that a renderer that could not be started
            // counts as a failure and isn't passed over silently.
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
        return path;
    }
    // Red ink near the middle of page 1 as our renderer draws the saved file.
    static int redInk(const QString& path)
    {
        // At 72 dpi one pixel is one point, so the loops cover a 200 x 200 window around (150,
        // 200), the centre of the 300 x 400 page.
        const QImage shown = qx::test::renderOurs(path, 0, 72);
        int red = 0;
        for (int y = 100; y < 300; ++y)
            for (int x = 50; x < 250; ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Black and grey have equal red and green and don't count. Pure red at opacity 0.3
                // over white gives about (255, 179, 179), a difference of 76, so the margin of 40
                // accepts full ink and drops the faint edge pixels.
                red += c.red() > c.green() + 40 ? 1 : 0;
            }
        return red;
    }

    // Declared before the two pointers, which point to objects this fixture doesn't own and never
    // deletes.
    ProgramFixture program;
    CPDE_PageDesignModule* module = nullptr;
    IPDE_PEDocument* doc = nullptr;
};

// A file that claims PDF/A gets a header and footer, a Bates number and a watermark (each kind
// asking for Helvetica): every font the saved file uses is embedded and the claim stays.
TEST_F(WatermarkElement, OnAPdfAFileEveryKindOfStampEmbedsItsFont)
{
    // The claim is PDF/A-2B and has to stand in the metadata before the stamps are applied.
    // Helvetica is one of the standard fonts that an ordinary PDF may name without embedding,
    // while PDF/A demands the font program, so it is the telling choice here.
    qx::pdfcore::setXmpMetadata(pdf(),
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" "
        "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>2</pdfaid:part>"
        "<pdfaid:conformance>B</pdfaid:conformance></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>");
    {
        // Each element lives in its own block and is gone before the next begins, so the three
        // stamps meet only in the document.
        CPDE_PDHeaderFooterElement header(pdf(), module->GetUIMgr());
        header.Settings().fontName = QStringLiteral("Helvetica");
        // The macro inside the double angle brackets is replaced per page: on the first of three
        // pages the header reads "Page 1 of 3", which the pdftotext check below looks for.
        header.Settings().headerCenter = QStringLiteral("Page <<1 of n>>");
        ASSERT_EQ(header.Apply(true), kResultDone);
    }
    {
        CPDE_PDBatesNumberingElement bates(pdf(), module->GetUIMgr());
        bates.Settings().fontName = QStringLiteral("Helvetica");
        // The macro asks for six digits starting at 1, so the first page gets 000001.
        bates.Settings().footerRight = QStringLiteral("<<Bates Number#6#1>>");
        ASSERT_EQ(bates.Apply(true), kResultDone);
    }
    {
        WM element(doc, module->GetUIMgr());
        element.Settings().text = QStringLiteral("CONFIDENTIAL");
        element.Settings().fontName = QStringLiteral("Helvetica");
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    const QString path = save(QStringLiteral("pdfa.pdf"));
    // pdffonts' rows: name type encoding emb sub uni object ID; the page's own font is not
    // the stamps'.
    const QStringList lines =
        QString::fromUtf8(qx::test::toolOutput(QStringLiteral("pdffonts"), {path}))
            .split(u'\n', Qt::SkipEmptyParts);
    // The page's own fonts are recognised by object number. This compares numbers of the document
    // in memory with those pdffonts reports from the saved file, so it relies on saving without
    // renumbering. The set comes from the first page, whose fonts stand for those of the other
    // pages.
    const Object own = qx::pdfcore::pageDictionary(pdf(), 0).get("Resources").get("Font");
    std::set<int> ownFonts;
    for (const std::string& key : own.keys())
        ownFonts.insert(own.get(key).objectNumber());
    int stampFonts = 0;
    // The first two lines of pdffonts are the column titles and the row of dashes.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Cells are counted from the end because a type such as "CID TrueType" contains a blank
        // and shifts the columns from the front. In a row ending "yes yes no 12 0" the last two
        // cells are object 12, generation 0, and the fifth from the end is the "emb" column.
        const QStringList cells = lines[i].simplified().split(u' ');
        ASSERT_GE(cells.size(), 7);
        if (ownFonts.count(cells[cells.size() - 2].toInt()))
            continue;
        ++stampFonts;
        EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << lines[i].toStdString();
    }
    // Without this the loop would also pass when it found no stamp font at all.
    EXPECT_GT(stampFonts, 0) << lines.join(u'\n').toStdString();
    const QString text = QString::fromUtf8(
        qx::test::toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("000001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CONFIDENTIAL"))) << text.toStdString();
    // Opened from disk so that the check sees the metadata that was written, not the copy still in
    // memory.
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(qx::pdfcore::xmpMetadata(opened.document).contains("pdfaid:part"));
}

TEST_F(WatermarkElement, OnTopAndBehindTheContentEveryPageSharesOneForm)
{
    // The order matters: the second pass adds a watermark behind the content while the first is
    // still on top. That is why the count goes from 1 to 2, and why front() is the newest in both
    // passes.
    for (int onTop : {1, 0}) {
        {
            WM element(doc, module->GetUIMgr());
            text(element, QStringLiteral("CONFIDENTIAL"), onTop);
            ASSERT_EQ(element.Apply(true), kResultDone) << onTop;
        }
        // The first page stores the form's object number here and the others must match it. Equal
        // numbers mean that the pages refer to one form and not to equal copies.
        int shared = -1;
        for (int page = 0; page < 3; ++page) {
            auto found = forms(page);
            ASSERT_EQ(found.size(), size_t(onTop ? 1 : 2)) << page;
            // The newest watermark: last over the content, first under it.
            const auto& [position, object] = found.front();
            const auto* form = static_cast<const FormObject*>(object.get());
            EXPECT_EQ(position, onTop ? objectCount(page) - 1 : 0) << page;
            ASSERT_FALSE(form->marks.empty());
            const qx::pdfcore::ContentMark& mark = form->marks.back();
            EXPECT_EQ(mark.tag, "Artifact");
            EXPECT_EQ(mark.properties.get("Type").toName(), "Pagination");
            EXPECT_EQ(mark.properties.get("Subtype").toName(), "Watermark");
            // Both alphas are checked because fills and strokes have separate opacities in PDF;
            // setting one alone would leave outlined parts of a watermark opaque.
            EXPECT_NEAR(form->general.fillAlpha, 0.3f, 0.001f);
            EXPECT_NEAR(form->general.strokeAlpha, 0.3f, 0.001f);
            // The content box is the form's BBox; the settings ride along.
            EXPECT_GT(form->bbox.width(), 50);
            const Object settings =
                form->form.get("PieceInfo").get("ADBE_CompoundType").get("DocSettings");
            EXPECT_TRUE(settings.readDecoded().contains("<WatermarkSettings version = \"8.0\">"));
            // In the settings XML the text stands directly before the Scale element, so this also
            // pins the order of writing.
            EXPECT_TRUE(settings.readDecoded().contains("CONFIDENTIAL<Scale"));
            if (shared < 0)
                shared = form->form.objectNumber();
            EXPECT_EQ(form->form.objectNumber(), shared);
            // Turned 45 degrees counter-clockwise.
            EXPECT_NEAR(form->ctm.b, form->ctm.a, 0.001f);
            EXPECT_GT(form->ctm.b, 0);
        }
        const Object g = group();
        EXPECT_EQ(g.get("Name").toText(), QStringLiteral("Watermark"));
        // FG and BG are PDF's names for a foreground and a background page element. The group read
        // here is the last in the list, so each pass sees its own.
        EXPECT_EQ(g.get("Usage").get("PageElement").get("Subtype").toName(), onTop ? "FG" : "BG");
        EXPECT_EQ(g.get("Usage").get("Print").get("PrintState").toName(), "ON");
        // Ink is counted in the first pass alone: in the second, the watermark on top is still
        // there and would supply the red by itself.
        if (onTop) {
            EXPECT_GT(redInk(save(QStringLiteral("ontop.pdf"))), 100);
        }
    }
    save(QStringLiteral("both.pdf"));
}

TEST_F(WatermarkElement, FixedPrintIsAnAnnotationThatDrawsTheSharedForm)
{
    {
        WM element(doc, module->GetUIMgr());
        text(element, QStringLiteral("COPY"), 1, 1);
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    save(QStringLiteral("fixed.pdf"));
    // The appearance holds no text of its own. It sets a matrix of six numbers with six decimals,
    // chooses the graphics state GS0 and draws the form Fm0. The pattern is anchored at both ends,
    // so extra operators or other line ends than CR LF fail.
    const QRegularExpression format(
        QStringLiteral("^q\\r\\n (-?\\d+\\.\\d{6} ){6}cm \\r\\n/GS0 gs\\r\\n/Fm0 Do\\r\\nQ$"));
    int shared = -1;
    for (int page = 0; page < 3; ++page) {
        // Fixed print must leave the page content alone, so no watermark form may appear among the
        // page objects.
        EXPECT_TRUE(forms(page).empty()) << page;
        const std::vector<Object> list = annots(page);
        ASSERT_EQ(list.size(), 1u) << page;
        const Object ap = list[0].get("AP").get("N");
        EXPECT_TRUE(format.match(QString::fromLatin1(ap.readDecoded())).hasMatch())
            << ap.readDecoded().constData();
        EXPECT_EQ(list[0].get("F").toInt(), kFixedPrintFlags);
        // The opacity sits in the graphics state that the appearance selects, not in the shared
        // form.
        EXPECT_NEAR(ap.get("Resources").get("ExtGState").get("GS0").get("ca").toReal(), 0.3, 0.001);
        const Object fm = ap.get("Resources").get("XObject").get("Fm0");
        if (shared < 0)
            shared = fm.objectNumber();
        EXPECT_EQ(fm.objectNumber(), shared);
        // The Rect has the appearance box's size, centred on the 300 x 400 page.
        const Object bbox = ap.get("BBox");
        const Object rect = list[0].get("Rect");
        // A viewer fits the appearance box into Rect. Equal sizes mean it has nothing to stretch,
        // so the matrix in the stream alone decides how large the watermark is.
        const double bw = bbox.at(2).toReal() - bbox.at(0).toReal();
        const double bh = bbox.at(3).toReal() - bbox.at(1).toReal();
        EXPECT_NEAR(rect.at(2).toReal() - rect.at(0).toReal(), bw, 0.01);
        EXPECT_NEAR(rect.at(3).toReal() - rect.at(1).toReal(), bh, 0.01);
        EXPECT_NEAR((rect.at(0).toReal() + rect.at(2).toReal()) / 2, 150, 0.05);
        EXPECT_NEAR((rect.at(1).toReal() + rect.at(3).toReal()) / 2, 200, 0.05);
    }
    // Hidden on screen: an update of the usage alone.
    EXPECT_EQ(group().get("Usage").get("View").get("ViewState").toName(), "ON");
    {
        // A new element starts without knowledge of the earlier one. FindInDocument has to come
        // before Update, since it fills the settings from what is stored in the document.
        WM element(doc, module->GetUIMgr());
        ASSERT_EQ(element.FindInDocument(nullptr, false), kFindFound);
        EXPECT_EQ(element.Settings().fixedPrint, 1);
        element.Settings().onScreen = 0;
        ASSERT_EQ(element.Update(), kResultDone);
    }
    EXPECT_EQ(group().get("Usage").get("View").get("ViewState").toName(), "OFF");
    // The update must change the existing watermark and not add a second annotation beside it.
    EXPECT_EQ(annots(1).size(), 1u);
}

TEST_F(WatermarkElement, UpdatesKeepOrRenewTheFormAndRemoveTakesBothKinds)
{
    {
        WM element(doc, module->GetUIMgr());
        text(element, QStringLiteral("DRAFT"));
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    // Gives -1 unless the page has exactly one watermark form, so a missing or doubled one can't
    // pass for a valid object number.
    auto formNumber = [&](int page) {
        auto found = forms(page);
        return found.size() == 1
            ? static_cast<const FormObject*>(found[0].second.get())->form.objectNumber()
            : -1;
    };
    auto settingsNumber = [&](int page) {
        auto found = forms(page);
        return found.size() == 1 ? static_cast<const FormObject*>(found[0].second.get())
                                       ->form.get("PieceInfo")
                                       .get("ADBE_CompoundType")
                                       .get("DocSettings")
                                       .objectNumber()
                                 : -1;
    };
    const int firstForm = formNumber(0);
    const int firstSettings = settingsNumber(0);
    // Rules out the -1 of the helper; otherwise the comparisons below could start from a number
    // that names no form.
    ASSERT_GT(firstForm, 0);

    // The steps build on each other: each finds what the step before left in the document. So the
    // last form must carry both the opacity 0.8 of the first step and the text of the third.
    struct Step {
        const char* what;
        std::function<void(PDE_WARTEMARK_SETTINS&)> change;
        bool sameForm;
    } steps[] = {
        {"opacity only", [](PDE_WARTEMARK_SETTINS& s) { s.opacity = 0.8f; }, true},
        {"no change", [](PDE_WARTEMARK_SETTINS&) {}, true},
        {"new text", [](PDE_WARTEMARK_SETTINS& s) { s.text = QStringLiteral("FINAL"); }, false},
    };
    int form = firstForm;
    int settings = firstSettings;
    for (const Step& step : steps) {
        WM element(doc, module->GetUIMgr());
        ASSERT_EQ(element.FindInDocument(nullptr, false), kFindFound) << step.what;
        EXPECT_EQ(element.Settings().sourceType, kWatermarkText);
        step.change(element.Settings());
        ASSERT_EQ(element.Update(), kResultDone) << step.what;
        for (int page = 0; page < 3; ++page) {
            ASSERT_EQ(forms(page).size(), 1u) << step.what << page;
            // Compared with the form after the previous step, not with the first one. The flag
            // states whether the step may go on using that form.
            EXPECT_EQ(formNumber(page) == form, step.sameForm) << step.what << page;
            // The settings stream gets a new object number in each step, even in the one that
            // changes nothing.
            EXPECT_NE(settingsNumber(page), settings) << step.what;
        }
        // Moved on after all three pages are checked, so that the pages of one step are measured
        // against the same old numbers.
        form = formNumber(0);
        settings = settingsNumber(0);
    }
    auto found = forms(1);
    // Points into the clone that found owns, so found has to stay alive for the checks that
    // follow.
    const auto* last = static_cast<const FormObject*>(found[0].second.get());
    EXPECT_NEAR(last->general.fillAlpha, 0.8f, 0.001f);
    EXPECT_TRUE(last->form.get("PieceInfo")
                    .get("ADBE_CompoundType")
                    .get("DocSettings")
                    .readDecoded()
                    .contains("FINAL"));

    // To fixed print: the page objects go, an annotation comes on every page.
    {
        WM element(doc, module->GetUIMgr());
        ASSERT_EQ(element.FindInDocument(nullptr, false), kFindFound);
        element.Settings().fixedPrint = 1;
        ASSERT_EQ(element.Update(), kResultDone);
    }
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(forms(page).empty()) << page;
        EXPECT_EQ(annots(page).size(), 1u) << page;
    }
    // A page-content one on page 1 too, then Remove takes both kinds from every page.
    {
        WM element(doc, module->GetUIMgr());
        text(element, QStringLiteral("EXTRA"));
        // Page ranges count from 0 and include the end, so start and end 0 mean the first page
        // alone. That page then holds an annotation and a form together.
        element.Settings().start = element.Settings().end = 0;
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    EXPECT_EQ(forms(0).size(), 1u);
    {
        WM element(doc, module->GetUIMgr());
        // Passing true removes without asking, and the new element needs no FindInDocument call
        // first.
        ASSERT_EQ(element.Remove(true), kResultDone);
    }
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(forms(page).empty()) << page;
        EXPECT_TRUE(annots(page).empty()) << page;
    }
    save(QStringLiteral("removed.pdf"));
}

// A file saved with watermarks of both kinds and opened again: the search and Remove find them
// on every page, also on pages the view has not loaded yet.
TEST_F(WatermarkElement, OnAFileOpenedAgainEveryPageIsSearchedAndCleared)
{
    // Enough pages that the view has not loaded the last one right after opening; reopen checks
    // this condition.
    constexpr int kLong = 8;
    QList<QByteArray> contents;
    for (int i = 0; i < kLong; ++i)
        contents << "BT /F1 24 Tf 72 700 Td (Page) Tj ET\n";
    const QString blank = program.Folder() + QStringLiteral("/long.pdf");
    {
        QFile f(blank);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ProgramFixture::PdfBytesOf(contents, "[0 0 612 792]"));
    }
    ASSERT_TRUE(program.Open(blank));
    doc = program.Host()->GetActiveDocument();
    // A fixed-print watermark on the last page only, then one in the content of every page.
    QStringList saved;
    // Both passes work on the same open document, so saved[0] holds just the annotation on the
    // last page, while saved[1] holds that annotation and the forms on all eight pages.
    for (int fixed : {1, 0}) {
        WM element(doc, module->GetUIMgr());
        text(element, fixed ? QStringLiteral("FIXED") : QStringLiteral("CONTENT"), 1, fixed);
        if (fixed)
            element.Settings().start = element.Settings().end = kLong - 1;
        ASSERT_EQ(element.Apply(true), kResultDone);
        // Thin ink on a large page: pdftoppm's edges weigh more, as on turned pages.
        saved << save(fixed ? QStringLiteral("fixed-last.pdf") : QStringLiteral("both.pdf"), 0.2);
    }
    int copies = 0;
    // Each call copies to a new name (again1.pdf, again2.pdf), since QFile::copy refuses to
    // overwrite, and leaves the saved file as it was. The lambda returns nothing, as ASSERT
    // requires, and points doc at the newly opened document.
    auto reopen = [&](const QString& path) {
        const QString copy = program.Folder() + QStringLiteral("/again%1.pdf").arg(++copies);
        ASSERT_TRUE(QFile::copy(path, copy));
        ASSERT_TRUE(program.Open(copy));
        doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(annots(kLong - 1).size(), 1u);
        // This is the condition under test: had the last page been parsed already, finding its
        // annotation would prove nothing about unloaded pages.
        ASSERT_FALSE(doc->GetPage(kLong - 1)->IsParsed());
    };
    // The search finds the annotation of a page the view has not loaded.
    reopen(saved[0]);
    {
        WM element(doc, module->GetUIMgr());
        ASSERT_EQ(element.FindInDocument(nullptr, false), kFindFound);
        EXPECT_EQ(element.Settings().fixedPrint, 1);
        EXPECT_EQ(element.Settings().text, QStringLiteral("FIXED"));
        ASSERT_EQ(element.Remove(true), kResultDone);
    }
    EXPECT_TRUE(annots(kLong - 1).empty());

    // As the Remove command does it: the search, the question, then the removal of both kinds.
    reopen(saved[1]);
    // The answer must be in place before Remove(false), which asks its question during the call.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    {
        WM element(doc, module->GetUIMgr());
        ASSERT_EQ(element.Remove(false), kResultDone);
    }
    for (int page = 0; page < kLong; ++page) {
        EXPECT_TRUE(forms(page).empty()) << page;
        EXPECT_TRUE(annots(page).empty()) << page;
    }
}

TEST_F(WatermarkElement, TurnedPagesShowItUprightAndAnUnknownFontBecomesHelvetica)
{
    // The rotation is inherited from the page tree; one page turns itself the other way.
    Object pages = qx::pdfcore::catalog(pdf()).get("Pages");
    // Set on the root of the page tree, so pages without a Rotate of their own take 90 from it.
    // The third page's own value overrides that, and -90 also tries a negative angle. Both have to
    // be set before Apply places the form.
    pages.set("Rotate", Object::integer(90));
    qx::pdfcore::pageDictionary(pdf(), 2).set("Rotate", Object::integer(-90));
    {
        WM element(doc, module->GetUIMgr());
        text(element, QStringLiteral("TURNED"));
        // With no rotation asked for, the turn found in the matrix comes from the page alone.
        element.Settings().rotation = 0;
        element.Settings().fontName = QStringLiteral("No Such Face 9q");
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    // The column b is the expected sign of the matrix entry. Rotate 90 shows a page turned
    // clockwise, so the form is turned counter-clockwise and b is positive; for -90 it is the
    // reverse.
    struct Case {
        int page;
        float b;
    } cases[] = {{0, 1}, {1, 1}, {2, -1}};
    for (const Case& c : cases) {
        auto found = forms(c.page);
        ASSERT_EQ(found.size(), 1u);
        const auto* form = static_cast<const FormObject*>(found[0].second.get());
        // A quarter turn against the page's: upright as shown, inside the 300 x 400 page.
        EXPECT_NEAR(form->ctm.a, 0, 0.001f) << c.page;
        EXPECT_GT(form->ctm.b * c.b, 0) << c.page;
        // The bounds are in the page's unturned coordinates, hence 300 x 400 for all three; half a
        // point is allowed for rounding.
        const qx::pdfcore::Rect box = form->bounds();
        EXPECT_GE(box.x0, -0.5f) << c.page;
        EXPECT_LE(box.x1, 300.5f) << c.page;
        EXPECT_GE(box.y0, -0.5f) << c.page;
        EXPECT_LE(box.y1, 400.5f) << c.page;
        // One text object with a Helvetica font is enough. The name is searched, not compared
        // whole, because an embedded subset carries a prefix such as "ABCDEF+".
        bool helvetica = false;
        for (const auto& inner : form->content.objects())
            if (const auto* t = dynamic_cast<const qx::pdfcore::TextObject*>(inner.get()))
                helvetica = helvetica ||
                    (t->text.font &&
                        QByteArray::fromStdString(t->text.font->baseFont()).contains("Helvetica"));
        EXPECT_TRUE(helvetica) << c.page;
    }
    save(QStringLiteral("turned.pdf"), 0.2);
}

TEST_F(WatermarkElement, FileWatermarksImportAnImageOrAPdfPageAndShowItAgainWhenFound)
{
    QImage logo(100, 50, QImage::Format_ARGB32);
    // Solid red, so redInk can find it: at opacity 0.5 over white it gives about (255, 128, 128),
    // well past the margin of 40.
    logo.fill(QColor(255, 0, 0));
    const QString png = program.Folder() + QStringLiteral("/logo.png");
    ASSERT_TRUE(logo.save(png));
    const QString source = program.Folder() + QStringLiteral("/source.pdf");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(makePdf(2)));
    }
    // Kind 1 is an image and kind 2 a page of a PDF. The index 1 picks the second of the two pages
    // in source.pdf, so an import that ignored the index would not use the page asked for.
    struct Case {
        const char* what;
        QString path;
        int kind;
        int pageIndex;
    } cases[] = {{"image", png, 1, 0}, {"pdf page", source, 2, 1}};
    for (const Case& c : cases) {
        {
            WM element(doc, module->GetUIMgr());
            PDE_WARTEMARK_SETTINS& s = element.Settings();
            s.sourceType = kWatermarkFile;
            s.source = {c.path, {}, c.pageIndex, c.kind};
            s.scale = -0.5f;
            s.rotation = 0;
            s.opacity = 0.5f;
            ASSERT_EQ(element.Apply(true), kResultDone) << c.what;
        }
        int shared = -1;
        for (int page = 0; page < 3; ++page) {
            auto found = forms(page);
            ASSERT_EQ(found.size(), 1u) << c.what << page;
            const auto* form = static_cast<const FormObject*>(found[0].second.get());
            EXPECT_FALSE(form->content.objects().empty()) << c.what;
            EXPECT_GT(form->bbox.width(), 10) << c.what;
            // As a transparency group the form is composed first and then faded as a whole, so
            // overlapping parts of an imported page don't show through each other.
            EXPECT_TRUE(form->form.get("Group").get("S").isName("Transparency")) << c.what;
            EXPECT_TRUE(form->form.get("PieceInfo")
                            .get("ADBE_CompoundType")
                            .get("DocSettings")
                            .readDecoded()
                            .contains("<SourceFile name=\"CurrentImage\""))
                << c.what;
            if (shared < 0)
                shared = form->form.objectNumber();
            EXPECT_EQ(form->form.objectNumber(), shared) << c.what;
        }
        if (c.kind == 1)
            EXPECT_GT(redInk(save(QStringLiteral("image.pdf"))), 100);
        else
            save(QStringLiteral("page.pdf"));
        // Found again: the content goes to the preview as a bitmap of the form.
        WM element(doc, module->GetUIMgr());
        // The view works on the element's own settings through a pointer, so the element must
        // outlive it. Declared second, the view is destroyed first.
        CPDE_PDWatermarkView view(&element.Settings(), module);
        ASSERT_EQ(
            element.FindInDocument(static_cast<IPDE_PDFoundNotify*>(&view), false), kFindFound)
            << c.what;
        EXPECT_EQ(element.Settings().sourceType, kWatermarkFile) << c.what;
        EXPECT_EQ(element.Settings().source.kind, c.kind) << c.what;
        // Fatal, because the next line dereferences the loader.
        ASSERT_NE(view.GetSourceLoader(), nullptr) << c.what;
        EXPECT_GT(view.GetSourceLoader()->GetWidth(), 10) << c.what;
        // Updating a found file watermark keeps its form.
        element.Settings().opacity = 0.8f;
        ASSERT_EQ(element.Update(), kResultDone) << c.what;
        auto after = forms(0);
        ASSERT_EQ(after.size(), 1u) << c.what;
        EXPECT_EQ(
            static_cast<const FormObject*>(after[0].second.get())->form.objectNumber(), shared)
            << c.what;
        // Clears the document for the next case, which expects exactly one form per page.
        ASSERT_EQ(WM(doc, module->GetUIMgr()).Remove(true), kResultDone) << c.what;
        EXPECT_TRUE(forms(0).empty()) << c.what;
    }
}

}  // namespace
