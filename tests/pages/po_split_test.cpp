// Page boxes, attachments, the page preview, output names and the split dialog's number boxes.
#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pages/po_file_list.h"
#include "pages/po_preview.h"
#include "pages/split/po_split_dlg.h"
#include "pages/split/po_split_files_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "qx_test_app.h"

#include "../document/page_organizer_fixture.h"
#include "document/doc_source.h"
#include "document/document_impl.h"

#include "po_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::pdfcore::test::MiniPdf;

// Builds the array in the order PDF rectangles use: lower left corner first, then upper right. The
// array is made in `doc`, which has to be the document whose dictionary receives it.
Object rectArray(const Document& doc, const Rect& r)
{
    Object a = Object::newArray(doc);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        a.append(Object::real(v));
    return a;
}

// Serves the host interface from a real in-memory document, so page code runs on true PDF objects.
// The pointer it hands out leads into this object, which therefore has to outlive its users. The
// path only supplies a name and folder; nothing here writes that file.
class CoreDoc : public IPDE_PEDocument {
public:
    qx::pdfcore::Document* GetPDFDocument() override { return &doc; }
    int GetPageCount() override { return doc.pageCount(); }
    QString GetFilePath(BOOL, BOOL) override { return path; }
    Document doc;
    QString path = QStringLiteral("/tmp/report.pdf");
};

using TestApp = qx::test::POTestApp;

// A page whose own dictionary holds the entries `edit` gives it.
Object pageWith(Document& doc, const std::function<void(Object& page, Object& tree)>& edit)
{
    // Replaces whatever the caller's document held, so objects taken from it earlier must not be
    // used afterwards.
    doc = Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, Rect {0, 0, 300, 400});
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    // The new page comes with a size. Taking MediaBox off both the page and its parent leaves no
    // box to find or inherit, so a case sees just the ones it adds.
    page.remove("MediaBox");
    Object tree = page.get("Parent");
    tree.remove("MediaBox");
    edit(page, tree);
    return page;
}

TEST(PageBoxes, FallbacksInheritanceAndUserUnit)
{
    const Rect crop {10, 20, 210, 320};
    const Rect override {1, 2, 3, 4};
    // `type` selects the box: 0 MediaBox, 1 ArtBox, 2 TrimBox, 4 CropBox. With no box at all the
    // result is 612 by 792, and Rotate 90 does not swap the two numbers.
    const struct {
        const char* name;
        std::function<void(Document&, Object&, Object&)> edit;
        int type;
        bool useOverride;
        Rect expected;
    } cases[] = {
        {"own CropBox, no MediaBox",
            [&](Document& d, Object& p, Object&) { p.set("CropBox", rectArray(d, crop)); }, 4,
            false, crop},
        {"inherited CropBox, no MediaBox",
            [&](Document& d, Object&, Object& t) { t.set("CropBox", rectArray(d, crop)); }, 4,
            false, crop},
        {"inherited MediaBox off the origin",
            [](Document& d, Object&, Object& t) {
                // The box must come back with its own corner, not moved to the origin.
                t.set("MediaBox", rectArray(d, {100, 50, 400, 450}));
            },
            0, false, Rect {100, 50, 400, 450}},
        {"neither box, Rotate 90",
            [](Document&, Object& p, Object&) { p.set("Rotate", Object::integer(90)); }, 4, false,
            Rect {0, 0, 612, 792}},
        {"UserUnit 2",
            [](Document& d, Object& p, Object&) {
                // UserUnit scales the result: 100 by 200 with a unit of 2 gives 200 by 400.
                p.set("MediaBox", rectArray(d, {0, 0, 100, 200}));
                p.set("UserUnit", Object::real(2));
            },
            4, false, Rect {0, 0, 200, 400}},
        {"empty TrimBox",
            [&](Document& d, Object& p, Object&) {
                p.set("MediaBox", rectArray(d, {0, 0, 300, 400}));
                p.set("CropBox", rectArray(d, crop));
                // x0 equals x1, so this box has no width and counts as missing. The fallback is
                // then the CropBox, not the larger MediaBox.
                p.set("TrimBox", rectArray(d, {5, 5, 5, 50}));
            },
            2, false, crop},
        {"ArtBox",
            [](Document& d, Object& p, Object&) {
                p.set("MediaBox", rectArray(d, {0, 0, 300, 400}));
                p.set("ArtBox", rectArray(d, {1, 1, 50, 60}));
            },
            1, false, Rect {1, 1, 50, 60}},
        {"crop override",
            [](Document& d, Object& p, Object&) {
                // The page has a valid MediaBox of its own, which shows that the override goes
                // before it.
                p.set("MediaBox", rectArray(d, {0, 0, 300, 400}));
            },
            0, true, override},
    };
    for (const auto& c : cases) {
        Document doc;
        // `doc` is captured by reference: pageWith has already put the new document into it by the
        // time the edit runs, so arrays are made in the right one.
        const Object page = pageWith(doc, [&](Object& p, Object& t) { c.edit(doc, p, t); });
        Rect out;
        GetEffectivePageBox(out, page, c.type, doc, c.useOverride ? &override : nullptr);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(PageBoxes, EmbeddedFilesNeedANonEmptyNamesArray)
{
    // Only a Names array directly in the root of the tree counts. A tree that keeps its file under
    // Kids gives 0, although the child does have an entry.
    const struct {
        const char* name;
        std::function<void(Document&, Object&)> fill;  // the EmbeddedFiles tree
        BOOL expected;
    } cases[] = {
        {"empty Names", [](Document& d, Object& t) { t.set("Names", Object::newArray(d)); }, 0},
        {"only Kids",
            [](Document& d, Object& t) {
                Object kid = Object::newDictionary(d);
                Object names = Object::newArray(d);
                // Name trees store key and value side by side, so one file takes two array
                // elements.
                names.append(Object::string("a.txt"));
                names.append(Object::newDictionary(d));
                kid.set("Names", names);
                Object kids = Object::newArray(d);
                // The child is made an indirect object, as PDF requires for the entries of Kids.
                kids.append(Object::addIndirect(d, kid));
                t.set("Kids", kids);
            },
            0},
        {"one file",
            [](Document& d, Object& t) {
                Object names = Object::newArray(d);
                names.append(Object::string("a.txt"));
                names.append(Object::newDictionary(d));
                t.set("Names", names);
            },
            1},
    };
    for (const auto& c : cases) {
        Document doc = Document::createBlank();
        Object tree = Object::newDictionary(doc);
        c.fill(doc, tree);
        Object names = Object::newDictionary(doc);
        names.set("EmbeddedFiles", tree);
        // Completes the path that is searched: catalog, Names, EmbeddedFiles, then the tree filled
        // above.
        qx::pdfcore::catalog(doc).set("Names", names);
        EXPECT_EQ(HasEmbeddedFiles(doc), c.expected) << c.name;
    }
    // A new document without any of these entries must give 0 as well.
    EXPECT_EQ(HasEmbeddedFiles(Document::createBlank()), 0);
}

// Gives each test an empty document to add pages to. `core` is declared before `app`, so it is
// destroyed after it and app.doc does not dangle during teardown.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        core.doc = Document::createBlank();
        app.doc = &core;
    }
    // A page of the given size with a black square in its top-left corner.
    void addPage(const Rect& media, int rotate)
    {
        const int index = core.doc.pageCount();
        qx::pdfcore::insertBlankPage(core.doc, index, media);
        Object page = qx::pdfcore::pageDictionary(core.doc, index);
        // Fills a 40 by 40 square in black. Its lower edge is at y1 - 40, so it touches the top of
        // the page, and x0 keeps it in the corner when the box is off the origin.
        const QByteArray content = QByteArray("0 g ") + QByteArray::number(media.x0) + " " +
            QByteArray::number(media.y1 - 40) + " 40 40 re f";
        page.set("Contents", Object::newStream(core.doc, content));
        if (rotate)
            page.set("Rotate", Object::integer(rotate));
    }
    // The threshold lies well below white, so a slightly blended pixel inside the square still
    // counts as dark.
    static bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }

    CoreDoc core;
    TestApp app;
};

TEST_F(Preview, LandscapePageIsCentredVerticallyInAPortraitBox)
{
    // 400 by 200 in a box of 100 by 200 is scaled by 0.25 to 100 by 50. The 150 rows left over are
    // split evenly, which puts the page at y 75 to 125.
    addPage({0, 0, 400, 200}, 0);
    CPDE_POPreviewer preview(&app, 0, 0, 100, 200);
    EXPECT_EQ(preview.GetFileInfo().fileName, QStringLiteral("report.pdf"));
    // Pages are counted from 1 here, while addPage works with 0-based indices.
    preview.SetPreviewPage(1);
    EXPECT_EQ(preview.GetFittedRect(), (IntRect {0, 75, 100, 125}));
    ASSERT_EQ(preview.GetBitmap().size(), QSize(100, 50));
    // At this scale the square covers 10 by 10 pixels, so (2, 2) lies inside it and (97, 47) in
    // the opposite corner does not.
    EXPECT_TRUE(dark(preview.GetBitmap(), 2, 2));
    EXPECT_FALSE(dark(preview.GetBitmap(), 97, 47));

    // Painting blends the cached pixels over the background colour of pixel (1, 1).
    QImage background(4, 4, QImage::Format_ARGB32);
    background.fill(QColor(10, 200, 30));
    QImage target(100, 200, QImage::Format_ARGB32_Premultiplied);
    // Black differs from both the background colour and the white page, so a spot that was not
    // painted shows up in the checks.
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        preview.Paint(painter, background, 0);
    }
    // Row 10 is above the page, which starts at 75, so the background colour shows. Row 77 is row
    // 2 of the bitmap, inside the square, and (90, 120) is blank paper.
    EXPECT_EQ(target.pixelColor(50, 10), QColor(10, 200, 30));
    EXPECT_TRUE(dark(target, 2, 77));
    EXPECT_EQ(target.pixelColor(90, 120), QColor(Qt::white));
}

TEST_F(Preview, PortraitPageCentredHorizontallyAndRotatedPageShownTurned)
{
    addPage({0, 0, 100, 200}, 0);
    // The box is 200 by 100 and away from the origin. Turned, it is 100 by 200, which fits the
    // preview at scale 1 and leaves 50 on either side.
    addPage({50, 100, 250, 200}, 90);  // landscape, turned to portrait
    CPDE_POPreviewer preview(&app, 0, 0, 200, 200);
    preview.SetPreviewPage(1);
    EXPECT_EQ(preview.GetFittedRect(), (IntRect {50, 0, 150, 200}));
    preview.SetPreviewPage(2);
    // Both pages fit into the same rectangle, so the rectangle can't tell whether the preview
    // moved on; the page number and the pixels below do.
    EXPECT_EQ(preview.GetRenderedPage(), 2);
    EXPECT_EQ(preview.GetFittedRect(), (IntRect {50, 0, 150, 200}));
    const QImage& shown = preview.GetBitmap();
    ASSERT_EQ(shown.size(), QSize(100, 200));
    // The page's top-left corner is at the top right once turned clockwise.
    EXPECT_TRUE(dark(shown, 97, 2));
    EXPECT_FALSE(dark(shown, 2, 2));
    EXPECT_FALSE(dark(shown, 97, 197));
}

// Provides a one-page open document for the split dialog. app.doc is set before a test builds the
// dialog, because the constructor already makes the first list entry from it.
class SplitDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        core.doc = Document::createBlank();
        qx::pdfcore::insertBlankPage(core.doc, 0, Rect {0, 0, 300, 400});
        app.doc = &core;
    }
    CoreDoc core;
    TestApp app;
};

TEST_F(SplitDialog, FirstEntryDefaultsAndOutputNames)
{
    CPDE_POSplitDlg dlg(&app);
    // Stops here on an empty list, since first() below needs an element.
    ASSERT_EQ(dlg.Files().size(), 1);
    const FileInfo& entry = *dlg.Files().first();
    EXPECT_EQ(entry.fileName, QStringLiteral("report.pdf"));
    // The folder keeps its trailing slash, so a file name can be appended directly.
    EXPECT_EQ(entry.folder, QStringLiteral("/tmp/"));
    // The entry points to the document that is already open, not to a second one loaded from the
    // path.
    EXPECT_EQ(entry.document, &core);
    // A copy, so the edits in the cases below leave the dialog's own options alone.
    const SplitOutputOptions defaults = dlg.Options();
    EXPECT_EQ(defaults.sameFolder, 1);
    EXPECT_EQ(defaults.labelMode, 2);
    EXPECT_EQ(defaults.label, QStringLiteral("Part"));
    EXPECT_EQ(defaults.separator, QStringLiteral("_"));
    EXPECT_EQ(defaults.noOverwrite, 1);

    // Mode 2 puts separator, label and number behind the stem, and mode 1 puts label and number in
    // front. Mode 0 names the file after the title, except for the header part, which takes the
    // stem and "Header" and leaves the title out.
    const struct {
        std::function<void(SplitOutputOptions&)> edit;
        const char* title;
        BOOL header;
        const char* expected;
    } cases[] = {
        {[](SplitOutputOptions&) {}, "", 0, "/out/report_Part3.pdf"},
        {[](SplitOutputOptions& o) { o.useLabel = o.useSeparator = 0; }, "", 0, "/out/report3.pdf"},
        {[](SplitOutputOptions& o) {
             o.labelMode = 1;
             o.label = QStringLiteral("Vol");
             o.separator = QStringLiteral("-");
         },
            "", 0, "/out/Vol3-report.pdf"},
        {[](SplitOutputOptions& o) { o.labelMode = 0; }, "Intro", 1, "/out/report Header.pdf"},
        {[](SplitOutputOptions& o) { o.labelMode = 0; }, "Intro", 0, "/out/Intro.pdf"},
    };
    for (const auto& c : cases) {
        // Each case starts again from the defaults, so one edit does not carry over into the next.
        SplitOutputOptions options = defaults;
        c.edit(options);
        EXPECT_EQ(dlg.MakeOutputPath(options, QStringLiteral("/out/"), QStringLiteral("report"), 3,
                      QString::fromLatin1(c.title), c.header),
            QString::fromLatin1(c.expected));
    }
}

TEST_F(SplitDialog, NumberBoxesAndModeButtons)
{
    CPDE_POSplitDlg dlg(&app);
    // Run by hand because the dialog is not shown; the boxes are used only after this.
    dlg.OnInitDialog();
    ASSERT_NE(dlg.PageCountEdit(), nullptr);
    ASSERT_NE(dlg.SizeEdit(), nullptr);
    EXPECT_EQ(dlg.PageCountEdit()->GetMaximum(), 10000);
    EXPECT_EQ(dlg.SizeEdit()->GetMaximum(), 100);
    // The size box belongs to mode 1, which is not the mode at the start.
    EXPECT_FALSE(dlg.SizeEdit()->GetEdit()->isEnabled());
    // Text that is empty or no number reads as the box's minimum, 1 for the page count and 0.5 for
    // the size. A number below the minimum is raised to it, so 0.3 gives 0.5.
    const struct {
        CPDE_CMDlg_NumberSpinEdit* box;
        const char* text;
        double value;
    } values[] = {{dlg.PageCountEdit(), "", 1}, {dlg.PageCountEdit(), "abc", 1},
        {dlg.PageCountEdit(), "7", 7}, {dlg.SizeEdit(), "0.3", 0.5}, {dlg.SizeEdit(), "", 0.5},
        {dlg.SizeEdit(), "2.5", 2.5}};
    for (const auto& v : values) {
        v.box->GetEdit()->setText(QString::fromLatin1(v.text));
        // Page counts are read as whole numbers and sizes with decimals, each through its own
        // getter.
        const double read = v.box == dlg.PageCountEdit() ? v.box->GetIntValue() : v.box->GetValue();
        EXPECT_DOUBLE_EQ(read, v.value) << v.text;
    }

    // Bookmark names stay with the bookmark mode; the other modes turn them into mode 2.
    dlg.Options().labelMode = 0;
    // Mode 2 is the bookmark mode, so label mode 0, set just before, has to survive it.
    dlg.OnModeChosen(2);
    EXPECT_EQ(dlg.Options().labelMode, 0);
    EXPECT_EQ(dlg.Options().splitKind, 2);
    EXPECT_FALSE(dlg.PageCountEdit()->GetEdit()->isEnabled());
    // Leaving the bookmark mode changes the label mode. Mode 1 splits by size, so the size box
    // goes on while the page count box stays off.
    dlg.OnModeChosen(1);
    EXPECT_EQ(dlg.Options().labelMode, 2);
    EXPECT_TRUE(dlg.SizeEdit()->GetEdit()->isEnabled());
    EXPECT_FALSE(dlg.PageCountEdit()->GetEdit()->isEnabled());

    // "Apply to Multiple" puts the document back into an emptied list.
    qDeleteAll(dlg.Files());
    // qDeleteAll frees the entries but leaves their pointers in the list, so the list has to be
    // emptied before the dialog looks at it again.
    dlg.Files().clear();
    // The file list opens on it; cancelled, it keeps what was there.
    QTimer::singleShot(0, [] {
        // Queued before the blocking call below, this runs inside the event loop of the list's
        // modal dialog. Without it the test would wait there for good. If no dialog is active, the
        // cast gives null and nothing is closed.
        if (auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            list->reject();
    });
    dlg.OnApplyToMultiple();
    ASSERT_EQ(dlg.Files().size(), 1);
    // The entry is a new one, since the old one was deleted, but it must again point to the open
    // document.
    EXPECT_EQ(dlg.Files().first()->document, &core);
}

// Files past 2 GB keep their size in the file list and in the split files list's size column.
TEST_F(SplitDialog, FileSizesPastTwoGigabytesAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The middle rows lie on either side of the signed 32-bit limit. 2147483647 bytes are just
    // short of 2048 MB and round up to it. Larger files stay in MB: 5 << 30 is 5 * 1024 = 5120 MB.
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {
        {0, "0 Bytes"},
        {2147483647LL, "2048.00 MB"},
        {2147483648LL, "2048.00 MB"},
        {5LL << 30, "5120.00 MB"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("big%1.bin").arg(c.bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.bytes));  // sparse: no disk is used
        file.close();
        QList<FileInfo*> files;
        BOOL notPdf = 0;
        // Appends a heap-allocated entry to `files`; the test owns it and frees it at the end of
        // each round.
        AddFileEntry(&app, nullptr, files, &notPdf, path, 1);
        ASSERT_EQ(files.size(), 1) << c.bytes;
        // Compared with the full 64-bit count, because the rounded text would hide a small loss.
        EXPECT_EQ(files.first()->fileSize, c.bytes);
        EXPECT_EQ(CPDE_POSplitFilesDlg::SizeText(&app, files.first()->fileSize),
            QString::fromLatin1(c.shown));
        qDeleteAll(files);
    }
}

TEST_F(SplitDialog, LongNamesAreCutForTheProgressText)
{
    CPDE_POSplitDlg dlg(&app);
    FileInfo info;
    info.extension = QStringLiteral("pdf");
    info.fileName = QStringLiteral("report.pdf");
    EXPECT_EQ(dlg.DisplayName(info), QStringLiteral("report.pdf"));
    // 200 wide letters, far more than fit into the limit of 210 pixels checked below.
    info.fileName = QString(200, QLatin1Char('w')) + QStringLiteral(".pdf");
    const QString shown = dlg.DisplayName(info);
    ASSERT_TRUE(shown.endsWith(QStringLiteral("....pdf"))) << shown.toStdString();
    // Takes off seven characters, three dots and ".pdf", to get back the part of the name that was
    // kept.
    const QString stem = shown.chopped(7);
    EXPECT_LE(QFontMetrics(dlg.font()).horizontalAdvance(stem), 210);
    // Together with the check above this shows that the cut is as late as possible: the stem fits
    // into 210 pixels, and with one more letter it would not. Dots and extension are not part of
    // the measured width.
    EXPECT_GT(QFontMetrics(dlg.font()).horizontalAdvance(stem + QLatin1Char('w')), 210);
    // The output names keep the whole stem.
    EXPECT_EQ(dlg.MakeOutputPath(dlg.Options(), QStringLiteral("/out/"), info.fileName.chopped(4),
                  1, QString(), 0),
        QStringLiteral("/out/") + info.fileName.chopped(4) + QStringLiteral("_Part1.pdf"));
}

TEST_F(SplitDialog, PartsPastPage65536HoldTheirOwnPages)
{
    // 70,000 pages in parts of 6,000: part 11 crosses page 65,536, part 12 lies wholly past it.
    constexpr int kPages = 70000;
    // Eleven full parts hold 66,000 pages, and the twelfth holds the remaining 4,000. A page index
    // cut to 16 bits would turn 65,536 into 0 and put early pages into the last parts.
    constexpr int kPer = 6000;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    {
        // The inner block closes the file, so all bytes are on disk before the document is loaded
        // from it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MiniPdf::withPages(kPages).bytes());
    }
    CPE_DocSource source;
    // The facade is created first, but gets its provider only after loading; the page count is
    // asked for after both steps.
    source.CreateFacade();
    // LoadDocument takes a pointer to a string that is not const, so it gets a copy of the path.
    QString p = path;
    ASSERT_TRUE(source.LoadDocument(&p, 0));
    source.GetFacade()->AttachSource(source.GetProvider());
    ASSERT_EQ(source.GetFacade()->GetPageCount(), kPages);
    // Has to come before the dialog is built, so that its first entry is the long document and not
    // the fixture's single page.
    app.doc = source.GetFacade();

    qx::platform::ScriptedPrompter prompter;
    // Answers the closing message from the script and keeps its text; a real message box would
    // block the test.
    qx::platform::ScopedPrompter scoped(&prompter);
    CPDE_POSplitDlg dlg(&app);
    ASSERT_EQ(dlg.Files().size(), 1);
    // Runs with the default options: same folder as the source, label "Part" and separator "_".
    // That is why the parts are looked for in `dir` as long_Part11.pdf and so on.
    dlg.SplitByPageCount(dlg.Files(), kPer, dlg.Options());
    // One message for the whole run, not one for each part.
    ASSERT_EQ(prompter.count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(prompter.last().text,
        QStringLiteral("\"long.pdf\" has been split into 12 files successfully."));

    // Part 11 starts at page 60,001, so page 65,536 is at index 65,536 - 60,001 = 5535. Its
    // neighbours on both sides of the limit are checked, along with the first and last page of
    // each part.
    const struct {
        int part;
        int pages;
        std::vector<std::pair<int, int>> checked;  // 0-based index in the part, page number
    } parts[] = {
        {11, kPer, {{0, 60001}, {5535, 65536}, {5536, 65537}, {kPer - 1, 66000}}},
        {12, kPages - 11 * kPer, {{0, 66001}, {kPages - 11 * kPer - 1, 70000}}},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        const QString partPath = dir.filePath(QStringLiteral("long_Part%1.pdf").arg(part.part));
        qx::pdfcore::OpenResult opened = Document::open(partPath);
        // A part that did not open has no usable document, so the test stops before asking for its
        // pages.
        ASSERT_TRUE(opened.ok()) << partPath.toStdString();
        ASSERT_EQ(opened.document.pageCount(), part.pages);
        for (const auto& [index, number] : part.checked)
            EXPECT_EQ(qx::document::test::pageText(opened.document, index),
                "Page " + std::to_string(number))
                << "index " << index;
    }
    // The page count leaves no remainder after part 12, so there must be no extra, empty part.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("long_Part13.pdf"))));
    // `source` is local and goes away at the end of this test, while `app` belongs to the fixture
    // and lives on. Pointing it back to `core` keeps it from holding a dead facade.
    app.doc = &core;
}

}  // namespace
