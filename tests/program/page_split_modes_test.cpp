// Splitting by file size and by top-level bookmarks, the file list of "Apply to Mutiple..." and
// the output options, on the running program's objects; every part passes qpdf --check.
#include "dialog_script.h"
#include "program_fixture.h"

#include "editing/cmdlg_spin_edit.h"
#include "host/app_impl.h"
#include "host/page_organize_mgr.h"
#include "host/pe_document.h"
#include "pages/po_file_list.h"
#include "pages/split/po_split_dlg.h"
#include "pages/split/po_split_files_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

// Pages of noise images of the given sizes; page i is 600 + i points wide, so a part's pages
// tell which pages they are.
void writeNoisePdf(const QString& path, const std::vector<int>& imageBytes)
{
    Document doc = Document::createBlank();
    // The seed is fixed, so each run writes the same bytes and the file sizes, on which the cuts
    // by size depend, repeat.
    QRandomGenerator random(11);
    for (size_t i = 0; i < imageBytes.size(); ++i) {
        qx::pdfcore::insertBlankPage(doc, int(i), {0, 0, float(600 + i), 792});
        // A row is 64 pixels of 3 bytes, 192 bytes, and the division rounds down: 100000 gives 520
        // rows or 99840 bytes, 400000 gives 2083 rows or 399936 bytes. At least one row is kept,
        // so that a tiny request still makes a valid image.
        const int rows = std::max(1, imageBytes[i] / (64 * 3));
        QByteArray pixels(rows * 64 * 3, Qt::Uninitialized);
        // Random bytes hardly compress, so a part's size follows the image bytes of its pages even
        // if the parts are written with compression.
        for (char& c : pixels)
            c = char(random.bounded(256));
        // Width, Height, ColorSpace and BitsPerComponent must describe exactly rows * 64 * 3
        // bytes. If the row width changes here, the pixel buffer must change with it.
        Object info = Object::newDictionary(doc);
        info.set("Type", Object::name("XObject"));
        info.set("Subtype", Object::name("Image"));
        info.set("Width", Object::integer(64));
        info.set("Height", Object::integer(rows));
        info.set("ColorSpace", Object::name("DeviceRGB"));
        info.set("BitsPerComponent", Object::integer(8));
        Object xobjects = Object::newDictionary(doc);
        xobjects.set(
            "Im0", Object::newStream(doc, pixels, qx::pdfcore::StreamEncoding::None, info));
        Object resources = Object::newDictionary(doc);
        resources.set("XObject", xobjects);
        Object page = qx::pdfcore::pageDictionary(doc, int(i));
        page.set("Resources", resources);
        // The content draws the unit square image 200 points wide and high at (50, 400). Im0 must
        // be the key used in the XObject dictionary above, or the page refers to an image that its
        // resources lack.
        page.set("Contents", Object::newStream(doc, "q 200 0 0 200 50 400 cm /Im0 Do Q"));
    }
    qx::pdfcore::SaveOptions plain;
    plain.compress = false;
    qx::pdfcore::saveToFile(doc, path, plain);
}

// One top-level bookmark for writeBookmarkedPdf. The title doubles as the key of the destination
// when `named` is set.
struct Mark {
    QString title;
    int page = 0;  // -1: a URI action instead of a destination
    // When true, the destination goes into the catalog's name tree and the item holds its name;
    // otherwise the item holds the destination array itself.
    bool named = false;
};

// A document of `pages` pages with these top-level bookmarks, in this outline order.
void writeBookmarkedPdf(
    const QString& path, int pages, const std::vector<Mark>& marks, bool outline = true)
{
    Document doc = Document::createBlank();
    // The page number is kept in the height here, not in the width as in writeNoisePdf: page 12 is
    // 412 points tall. Such files must be read back with base 400.
    for (int i = 0; i < pages; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 300, float(400 + i)});
    // There are two ways to have no bookmarks. Without `outline` the catalog gets no Outlines
    // entry; with it and no marks, Outlines is there but has no items.
    if (outline) {
        // The root and the items are indirect objects because they point at each other through
        // Parent, Prev, Next, First and Last, and such loops need references.
        Object root = Object::addIndirect(doc, Object::newDictionary(doc));
        root.set("Type", Object::name("Outlines"));
        std::vector<Object> items;
        Object names = Object::newArray(doc);
        for (const Mark& m : marks) {
            Object item = Object::addIndirect(doc, Object::newDictionary(doc));
            item.set("Title", Object::textString(m.title));
            item.set("Parent", root);
            // This item gets an action and no Dest, so nothing in it names a page of the document.
            if (m.page < 0) {
                Object action = Object::newDictionary(doc);
                action.set("S", Object::name("URI"));
                action.set("URI", Object::string("https://example.org/"));
                item.set("A", action);
            } else {
                Object dest = Object::newArray(doc);
                dest.append(qx::pdfcore::pageDictionary(doc, m.page));
                dest.append(Object::name("Fit"));
                if (m.named) {
                    // A name tree array holds key and value in turn, and the item's Dest must
                    // repeat the key byte for byte to be found. Keys go in mark order while the
                    // PDF format wants them sorted, so a caller with several named marks has to
                    // list them in sorted order.
                    const QByteArray name = m.title.toUtf8();
                    names.append(Object::string(name));
                    names.append(dest);
                    item.set("Dest", Object::string(name));
                } else {
                    item.set("Dest", dest);
                }
            }
            // The current item is not in the list yet, so items.back() is its left neighbour and
            // both directions can be linked here. The first item gets no Prev and the last no
            // Next, which ends the chain.
            if (!items.empty()) {
                items.back().set("Next", item);
                item.set("Prev", items.back());
            }
            items.push_back(item);
        }
        // An empty outline gets no First, Last or Count. Otherwise the count is the number of
        // items, all of them on the top level.
        if (!items.empty()) {
            root.set("First", items.front());
            root.set("Last", items.back());
            root.set("Count", Object::integer(int(items.size())));
        }
        Object catalog = qx::pdfcore::catalog(doc);
        catalog.set("Outlines", root);
        if (names.size() > 0) {
            Object tree = Object::newDictionary(doc);
            tree.set("Names", names);
            Object nameDict = Object::newDictionary(doc);
            nameDict.set("Dests", tree);
            catalog.set("Names", nameDict);
        }
    }
    qx::pdfcore::saveToFile(doc, path);
}

// The widths of a part's pages minus the base: which source pages it holds.
std::vector<int> partPages(const QString& path, int base)
{
    // The qpdf tool must be on the PATH. execute() gives its exit code, or a negative number if it
    // could not start, and qpdf also ends with a nonzero code on mere warnings, so all of these
    // fail the test.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0)
        << path.toStdString();
    std::vector<int> out;
    // A file that does not open yields {-1}, which no list of real pages can equal, as their
    // numbers start at 0. Callers can compare against it.
    qx::pdfcore::OpenResult r = Document::open(path);
    if (!r)
        return {-1};
    for (int i = 0; i < r.document.pageCount(); ++i) {
        const auto box = qx::pdfcore::pageBox(r.document, i, qx::pdfcore::PageBox::Media);
        // The base also picks the side to read: 400 means the height of writeBookmarkedPdf pages,
        // another base the width. With base 600 a page 605 points wide gives 5. Rounding takes
        // care of float noise in the stored box.
        out.push_back(int(std::lround(base == 400 ? box.height() : box.width())) - base);
    }
    return out;
}

std::vector<int> range(int first, int last)
{
    // Both ends are included, so range(0, 4) has five pages. A first page beyond the last gives an
    // empty list.
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

// Presses the progress window's cancel once its text holds `cancelAt`.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(QString cancelAt)
        : m_cancelAt(std::move(cancelAt))
    {
        // With an interval of 0 the timer fires whenever the event loop gets control. The split
        // runs inside one call, so look() gets its turn when the job handles events, and the watch
        // must live until that call returns.
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(0);
    }

private:
    void look()
    {
        // The job makes its own progress window and the test holds no pointer to it, so each tick
        // searches all widgets of the application.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* progress = dynamic_cast<CPE_ProgressCtrl*>(w);
            // The label may not exist yet when a tick comes. The IsStopped check keeps later ticks
            // from pressing cancel again while the job winds down.
            if (progress && progress->Label() && progress->Label()->text().contains(m_cancelAt) &&
                !progress->IsStopped())
                progress->OnCancel();
        }
    }
    QString m_cancelAt;
    QTimer m_timer;
};

// Fixture that calls the splitter with lists of files built by the test. The tests that go through
// the dialogs queue their steps in `script` before they start the split.
class ProgramSplitModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can count
        // on a started program and an open document.
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("active.pdf"))));
        // The slash at the end matters: tests append file names straight to `out`, and the same
        // string becomes the dialog's output folder.
        out = program.Folder() + QStringLiteral("/out/");
        QDir().mkpath(out);
    }
    QString file(const QString& name) const { return program.Folder() + QLatin1Char('/') + name; }
    // Returns a heap object owned by the caller. dialog() puts it into the dialog's list, while
    // the file list test frees its entries itself. The file must be written first, since its size
    // is read here.
    FileInfo* entry(const QString& path) const
    {
        auto* info = new FileInfo;
        info->path = info->sourcePath = path;
        info->fileName = QFileInfo(path).fileName();
        info->folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        info->extension = QStringLiteral("pdf");
        info->fileSize = std::int32_t(QFileInfo(path).size());
        return info;
    }
    // A split dialog on the active document whose list holds these files, output into `out`.
    std::unique_ptr<CPDE_POSplitDlg> dialog(const QStringList& paths)
    {
        auto dlg = std::make_unique<CPDE_POSplitDlg>(program.Host());
        // The dialog is set up but not shown; tests then call its split methods directly.
        dlg->OnInitDialog();
        // The list holds plain pointers, so entries that OnInitDialog put there are deleted before
        // clear() drops them.
        qDeleteAll(dlg->Files());
        dlg->Files().clear();
        for (const QString& p : paths)
            dlg->Files().append(entry(p));
        // With sameFolder at 0 the parts go to outputFolder instead of beside their source, which
        // lets outputs() see parts alone.
        dlg->Options().sameFolder = 0;
        dlg->Options().outputFolder = out;
        return dlg;
    }
    // Returns the message boxes recorded since the prompter was last cleared, in the order shown.
    // Clear it right before the action under test, or earlier messages are counted too.
    QStringList messages() const
    {
        QStringList list;
        for (const auto& r : program.Prompter().records(PromptKind::MessageBox))
            list << r.text;
        return list;
    }
    QStringList outputs() const
    {
        // Sorting by name puts _Part10 before _Part2. A test that needs the parts in their numeric
        // order has to build the names from a counter.
        return QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    ProgramFixture program;
    // Each step is called with a dialog the program shows and is then taken off the list. An empty
    // list at the end proves that each expected dialog came up.
    DialogScript script;
    QString out;
};

// ---- By file size ----

TEST_F(ProgramSplitModes, SizePartsStayUnderTheLimitAndHoldEveryPageOnceInOrder)
{
    // An empty `parts` means that just a lower bound for the number of parts is checked. In the
    // second case four images of 39936 bytes fit together, page 4 with 399936 bytes is over the
    // limit by itself, and the last five make 199680 bytes, so the cuts fall before and after page
    // 4.
    const struct {
        const char* name;
        std::vector<int> pages;  // bytes of each page's image
        std::vector<std::vector<int>> parts;
    } cases[] = {
        {"alike", std::vector<int>(10, 100000), {}},
        {"page 4 oversize", {40000, 40000, 40000, 40000, 400000, 40000, 40000, 40000, 40000, 40000},
            {range(0, 3), {4}, range(5, 9)}},
        {"every page oversize", std::vector<int>(4, 400000), {{0}, {1}, {2}, {3}}},
    };
    // 307200 bytes, compared below with the size of the whole written file and not just its
    // images.
    const std::int64_t limit = 300 * 1024;
    for (const auto& c : cases) {
        // removeRecursively deletes the folder itself as well, so it is made again. Without this,
        // outputs() would count the parts of the case before.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString source =
            file(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        writeNoisePdf(source, c.pages);
        auto dlg = dialog({source});
        program.Prompter().clear();
        dlg->SplitByFileSize(dlg->Files(), double(limit), dlg->Options());
        const QStringList parts = outputs();
        std::vector<int> all;
        std::vector<std::vector<int>> got;
        // Names come from the counter, which proves that the numbers run from 1 without a gap and
        // keeps the pages in part order.
        for (int i = 0; i < parts.size(); ++i) {
            const QString path = out + QFileInfo(source).completeBaseName() +
                QStringLiteral("_Part%1.pdf").arg(i + 1);
            ASSERT_TRUE(QFileInfo::exists(path)) << c.name << " " << path.toStdString();
            const std::vector<int> pages = partPages(path, 600);
            got.push_back(pages);
            all.insert(all.end(), pages.begin(), pages.end());
            // A single page cannot be cut further, so a part with one page may exceed the limit;
            // every larger part must keep to it.
            if (pages.size() > 1) {
                EXPECT_LE(QFileInfo(path).size(), limit) << c.name << " part " << i + 1;
            }
        }
        // Joined in part order, the pages must be 0, 1, 2 and so on. A page that is lost, doubled
        // or out of order breaks the equality.
        EXPECT_EQ(all, range(0, int(c.pages.size()) - 1)) << c.name;
        if (!c.parts.empty()) {
            EXPECT_EQ(got, c.parts) << c.name;
        } else {
            // Three images of 99840 bytes make 299520 and leave 7680 for the rest of the file,
            // while four make 399360. With at most three pages a part, ten pages need at least
            // four parts.
            EXPECT_GE(got.size(), 4u) << c.name;
        }
        EXPECT_EQ(messages().size(), 1) << c.name;
        EXPECT_TRUE(messages().value(0).contains(QLatin1String("has been split into"))) << c.name;
        // Nothing of the temporary folder stays.
        EXPECT_TRUE(QDir(out).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << c.name;
    }
}

// The blocks share one output folder and build on each other: the taken name and the temp folder
// are laid out before the second split, and what that split left is removed before the third.
TEST_F(ProgramSplitModes, SizeRefusalsStopsAndCleanUp)
{
    // A file smaller than the limit: the editor's text with a point.
    const QString small = file(QStringLiteral("small.pdf"));
    writeNoisePdf(small, {1000});
    {
        auto dlg = dialog({small});
        // The limit is handed over as a number below, 2621440 bytes, while the message takes its
        // wording from this box. The comma typed here must show up as a point.
        dlg->SizeEdit()->GetEdit()->setText(QStringLiteral("2,5"));
        program.Prompter().clear();
        dlg->SplitByFileSize(dlg->Files(), 2.5 * 1024 * 1024, dlg->Options());
        EXPECT_EQ(messages(),
            QStringList {QStringLiteral(
                "\"small.pdf\" can't be split, because it is smaller than 2.5 MB.")});
    }
    // The second part's name is taken: the first stays, 6571 names the second.
    const QString big = file(QStringLiteral("big.pdf"));
    // Six images make 599040 bytes against a limit of 307200, so a second part is needed and the
    // job has to run into the taken name.
    writeNoisePdf(big, std::vector<int>(6, 100000));
    const QString taken = out + QStringLiteral("big_Part2.pdf");
    {
        // The block closes the file, so its text is on disk before the split looks at it.
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("taken");
    }
    // An existing temp folder keeps its files.
    QDir().mkpath(out + QStringLiteral("temp"));
    {
        QFile f(out + QStringLiteral("temp/keep.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    {
        auto dlg = dialog({big});
        program.Prompter().clear();
        dlg->SplitByFileSize(dlg->Files(), 300.0 * 1024, dlg->Options());
        EXPECT_EQ(messages(),
            QStringList {QStringLiteral("\"%1\" Files can not be overwritten. "
                                        "Please try saving with a different file name.")
                             .arg(taken)});
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("big_Part1.pdf")));
        // The job ends at the clash and does not go on with the next number.
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("big_Part3.pdf")));
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The same five bytes show that the existing file was neither replaced nor emptied.
        EXPECT_EQ(f.readAll(), QByteArray("taken"));
    }
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("temp/keep.txt")));
    // A cancel while measuring writes nothing and removes the temporary folder.
    QFile::remove(taken);
    // Both leftovers go away, so an empty output list after the cancel speaks for the cancelled
    // run alone.
    QFile::remove(out + QStringLiteral("big_Part1.pdf"));
    {
        auto dlg = dialog({big});
        // The watch is made before the split starts and reacts to the text shown while the sizes
        // are measured, which is before the first part is written.
        ProgressWatch watch(QStringLiteral("Analyze"));
        program.Prompter().clear();
        dlg->SplitByFileSize(dlg->Files(), 300.0 * 1024, dlg->Options());
        EXPECT_EQ(messages(), QStringList {QStringLiteral("The operation is canceled by user.")});
    }
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(QLatin1Char(',')).toStdString();
    // The one folder left is the temp folder made above, which was there before the job. A working
    // folder of the job itself would appear as a second entry.
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("temp")});
}

TEST_F(ProgramSplitModes, TheDialogSplitsBySizeFromItsSizeBox)
{
    const QString source = file(QStringLiteral("sized.pdf"));
    // An image is 199872 bytes here. Two make 399744 and fit into 524288, three make 599616 and do
    // not.
    writeNoisePdf(source, std::vector<int>(10, 200000));
    ASSERT_TRUE(program.Open(source));
    IReader_PageOrganizeMgr* mgr = program.Host()->GetPOMgr();
    // SplitDocument does not return while its dialog is open, so the step that works the dialog
    // must be queued before the call.
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSplitDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        DialogScript::findById<QRadioButton>(d, 1550)->click();
        // The 0.5 entered here corresponds to the 512 * 1024 bytes the parts are measured against
        // below.
        dlg->SizeEdit()->SetValue(0.5, 1);
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    program.Prompter().clear();
    EXPECT_TRUE(mgr->SplitDocument());
    std::vector<int> all;
    // The step leaves the output options alone, so the parts are looked for beside the source and
    // not in `out`.
    const QStringList parts =
        QDir(program.Folder()).entryList({QStringLiteral("sized_Part*.pdf")}, QDir::Files);
    ASSERT_GE(parts.size(), 4);
    for (int i = 1; i <= parts.size(); ++i) {
        const QString path = file(QStringLiteral("sized_Part%1.pdf").arg(i));
        // No exception for single pages is needed here, since one page is well below the limit.
        EXPECT_LE(QFileInfo(path).size(), 512 * 1024);
        const std::vector<int> pages = partPages(path, 600);
        all.insert(all.end(), pages.begin(), pages.end());
    }
    EXPECT_EQ(all, range(0, 9));
}

// ---- By top-level bookmarks ----

TEST_F(ProgramSplitModes, BookmarksCutWhereTheyPoint)
{
    // A part runs from its bookmark's page to the page before the next bookmark, or to the end of
    // the document. Marks at 0, 5 and 12 in 20 pages give 0 to 4, 5 to 11 and 12 to 19. If the
    // first mark is on page 3, pages 0 to 2 become a part of their own, named after the file with
    // " Header" added.
    const struct {
        const char* name;
        // The marks need not be in page order: the third case lists page 12 first, and the parts
        // still follow the pages. That case also reaches its first page through a named
        // destination.
        std::vector<Mark> marks;
        // Two marks on page 7 both start there: S1 gets that page alone and S2 gets 7 to 9, so
        // page 7 is written twice. A mark without a page counts from the start of the document, so
        // Web gets 0 to 4.
        std::vector<std::pair<QString, std::vector<int>>> parts;  // under bookmark names
    } cases[] = {
        {"three", {{"Intro", 0}, {"Middle", 5}, {"End", 12}},
            {{"Intro", range(0, 4)}, {"Middle", range(5, 11)}, {"End", range(12, 19)}}},
        {"header", {{"A", 3}, {"B", 5}, {"C", 12}},
            {{"header Header", range(0, 2)}, {"A", range(3, 4)}, {"B", range(5, 11)},
                {"C", range(12, 19)}}},
        {"unordered", {{"Late", 12}, {"First", 0, true}, {"Mid", 5}},
            {{"First", range(0, 4)}, {"Mid", range(5, 11)}, {"Late", range(12, 19)}}},
        {"same page", {{"S1", 7}, {"S2", 7}, {"S3", 10}},
            {{"same page Header", range(0, 6)}, {"S1", {7}}, {"S2", range(7, 9)},
                {"S3", range(10, 19)}}},
        {"web link", {{"Web", -1}, {"Five", 5}}, {{"Web", range(0, 4)}, {"Five", range(5, 19)}}},
    };
    for (const auto& c : cases) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString source = file(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        writeBookmarkedPdf(source, 20, c.marks);
        auto dlg = dialog({source});
        // Label mode 0 names the parts after the bookmark titles. The numbered run at the end of
        // this test leaves the mode as it is.
        dlg->Options().labelMode = 0;
        program.Prompter().clear();
        dlg->SplitByBookmarks(dlg->Files(), dlg->Options());
        // The count shows that no part exists beyond those opened by name below.
        ASSERT_EQ(outputs().size(), int(c.parts.size()))
            << c.name << ": " << outputs().join(QLatin1Char(',')).toStdString();
        for (const auto& [title, pages] : c.parts)
            EXPECT_EQ(partPages(out + title + QStringLiteral(".pdf"), 400), pages)
                << c.name << " " << title.toStdString();
        // value(0) gives an empty string if no message came, so the comparison fails instead of
        // reading past the end.
        EXPECT_EQ(messages().value(0),
            QStringLiteral("\"%1.pdf\" has been split into %2 files successfully.")
                .arg(QString::fromLatin1(c.name))
                .arg(c.parts.size()));
    }
    // Numbered names: the header part is number 1, the bookmarks 2 to 4.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const QString report = file(QStringLiteral("report.pdf"));
    writeBookmarkedPdf(report, 20, {{"A", 3}, {"B", 5}, {"C", 12}});
    auto dlg = dialog({report});
    dlg->SplitByBookmarks(dlg->Files(), dlg->Options());
    // The outer parentheses are needed: the preprocessor would take the commas inside the braces
    // as separators of macro arguments.
    EXPECT_EQ(outputs(),
        (QStringList {
            "report_Part1.pdf", "report_Part2.pdf", "report_Part3.pdf", "report_Part4.pdf"}));
    EXPECT_EQ(partPages(out + QStringLiteral("report_Part1.pdf"), 400), range(0, 2));
}

TEST_F(ProgramSplitModes, BookmarkRefusalsAndTitlesThatCannotBeNames)
{
    const QString bare = file(QStringLiteral("bare.pdf"));
    // This file has an Outlines entry without items, while the three files below have no such
    // entry at all. Both must count as having no bookmarks.
    writeBookmarkedPdf(bare, 5, {});
    {
        auto dlg = dialog({bare});
        program.Prompter().clear();
        dlg->SplitByBookmarks(dlg->Files(), dlg->Options());
        EXPECT_EQ(messages(),
            QStringList {QStringLiteral(
                "\"bare.pdf\" cannot be split because no bookmarks exist in this file.")});
    }
    QStringList three;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        three << file(QString::fromLatin1(name));
        writeBookmarkedPdf(three.last(), 3, {}, false);
    }
    {
        auto dlg = dialog(three);
        program.Prompter().clear();
        dlg->SplitByBookmarks(dlg->Files(), dlg->Options());
        // Several refused files share one message, followed by the summary. A single file, as
        // above, gets its own wording and no summary.
        EXPECT_EQ(messages(),
            (QStringList {QStringLiteral("\"one.pdf\", \"two.pdf\", \"three.pdf\" can't be split, "
                                         "because they have no bookmark."),
                QStringLiteral("0 of 3 files have been split successfully.\n")}));
    }
    // A title holding "/" would leave the output folder: the write fails instead.
    const QString escape = file(QStringLiteral("escape.pdf"));
    writeBookmarkedPdf(escape, 4, {{"Fine", 0}, {"../../x", 2}});
    {
        auto dlg = dialog({escape});
        dlg->Options().labelMode = 0;
        program.Prompter().clear();
        dlg->SplitByBookmarks(dlg->Files(), dlg->Options());
        ASSERT_EQ(messages().size(), 1);
        // The message starts with the quoted path of the refused target, so just its end is
        // compared.
        EXPECT_TRUE(messages().first().endsWith(QLatin1String(
            "Files can not be overwritten. Please try saving with a different file name.")))
            << messages().first().toStdString();
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("Fine.pdf")));
        // This is where the second title would lead if it were joined to the output folder
        // unchanged.
        EXPECT_FALSE(QFileInfo::exists(QDir(out).absoluteFilePath(QStringLiteral("../../x.pdf"))));
    }
}

// ---- The file list and the output options ----

TEST_F(ProgramSplitModes, FileListAddsRemovesAndTakesAdditionsBackOnCancel)
{
    QStringList paths;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}) {
        paths << file(QString::fromLatin1(name));
        writeBookmarkedPdf(paths.last(), 2, {}, false);
    }
    QList<FileInfo*> files {entry(paths[0]), entry(paths[1])};
    // Kept to check after the cancel that the list still holds this very object and not a copy of
    // it.
    FileInfo* a = files[0];
    {
        CPDE_POSplitFilesDlg dlg(program.Host(), &files);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.TotalLabel()->text(), QStringLiteral("Total 2 Files"));
        // a.pdf again and c.pdf: c.pdf is added, a.pdf's row selected, one message.
        program.Prompter().clear();
        // The answer is queued for the file prompt that OnAddFiles opens, so it has to be set
        // before the call.
        program.Prompter().answerOpenFile({paths[0], paths[2]});
        dlg.OnAddFiles();
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);
        EXPECT_EQ(dlg.List()->topLevelItem(2)->text(0), QStringLiteral("c.pdf"));
        EXPECT_TRUE(dlg.List()->topLevelItem(0)->isSelected());
        EXPECT_EQ(
            messages(), QStringList {QStringLiteral("\"a.pdf\" have been added into the table.")});
        // Two more, then remove the original b.pdf.
        program.Prompter().answerOpenFile({paths[3], paths[4]});
        dlg.OnAddFiles();
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 5);
        dlg.List()->clearSelection();
        // Row 1 is b.pdf. Once it is gone, c.pdf moves up into row 1 and must be the selected one.
        dlg.List()->topLevelItem(1)->setSelected(true);
        dlg.OnRemove();
        EXPECT_EQ(dlg.TotalLabel()->text(), QStringLiteral("Total 4 Files"));
        EXPECT_TRUE(dlg.List()->topLevelItem(1)->isSelected());
        // Removing the last row selects the new last row.
        dlg.List()->clearSelection();
        // The rows are now a, c, d and e. Without e.pdf in row 3 there is no row at that place, so
        // the selection falls back to row 2.
        dlg.List()->topLevelItem(3)->setSelected(true);
        dlg.OnRemove();
        EXPECT_TRUE(dlg.List()->topLevelItem(2)->isSelected());
        dlg.reject();
    }
    // Cancel takes back the added c.pdf, d.pdf and e.pdf but does not bring back the removed
    // b.pdf. From the original two entries, a.pdf alone remains.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], a);

    // An unsaved document's entry.
    auto* unsaved = new FileInfo;
    // With no path set and the size untouched, the entry must be listed as unsaved and with 0
    // bytes.
    unsaved->fileName = QStringLiteral("Untitled.pdf");
    files.append(unsaved);
    {
        CPDE_POSplitFilesDlg dlg(program.Host(), &files);
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 2);
        EXPECT_EQ(dlg.List()->topLevelItem(1)->text(1), QStringLiteral("Unsaved file"));
        EXPECT_EQ(dlg.List()->topLevelItem(1)->text(2), QStringLiteral("0 Bytes"));
        // A drop of a folder without PDF files adds nothing and says so.
        const QString empty = file(QStringLiteral("nothing"));
        QDir().mkpath(empty);
        // Opening for writing creates the file, and the temporary object closes it at the end of
        // the statement. The folder is thus not empty, but holds nothing the list accepts.
        QFile(empty + QStringLiteral("/note.txt")).open(QIODevice::WriteOnly);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(empty)});
        program.Prompter().clear();
        dlg.List()->OnDropFiles(&mime);
        EXPECT_EQ(messages(),
            QStringList {
                QStringLiteral("No files will be added to the list, may be "
                               "the folder is empty or the files' format is not supported.")});
        // A drop of a PDF file adds its row.
        QMimeData pdf;
        // e.pdf was in the list during the first dialog, but the cancel took it out, so here it is
        // not a duplicate.
        pdf.setUrls({QUrl::fromLocalFile(paths[4])});
        dlg.List()->OnDropFiles(&pdf);
        ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);
        EXPECT_EQ(dlg.List()->topLevelItem(2)->text(0), QStringLiteral("e.pdf"));
        // OK keeps the row order.
        dlg.List()->clearSelection();
        // The rows are a.pdf, Untitled.pdf and e.pdf. One step up puts e.pdf into row 1, and
        // accept() must carry that order into `files`.
        dlg.List()->topLevelItem(2)->setSelected(true);
        dlg.OnMoveUp();
        dlg.accept();
    }
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[1]->fileName, QStringLiteral("e.pdf"));
    // The list belongs to the test, and after OK that includes the entry the dialog made for the
    // dropped file.
    qDeleteAll(files);
}

TEST_F(ProgramSplitModes, OutputOptionsOfferBookmarkNamesOnlyWhenSplittingAtBookmarks)
{
    // The checks below also pin the starting values: output beside the source and label mode 2.
    SplitOutputOptions options;
    options.splitKind = 0;
    {
        CPDE_POSplitOptDlg dlg(program.Host(), &options);
        dlg.OnInitDialog();
        EXPECT_FALSE(dlg.LabelRadio(0)->isEnabled());
        EXPECT_TRUE(dlg.LabelRadio(2)->isChecked());
        EXPECT_FALSE(dlg.FolderEdit()->isEnabled());
        dlg.OtherFolderRadio()->click();
        program.Prompter().clear();
        // The other folder is chosen but none is named, so accept() must refuse with a message and
        // leave the caller's options unwritten; sameFolder is still 1.
        dlg.accept();
        EXPECT_EQ(program.Prompter().records(PromptKind::MessageBox).value(0).text,
            QStringLiteral("Please select the folder for output files."));
        EXPECT_EQ(options.sameFolder, 1);
    }
    options.splitKind = 2;
    {
        CPDE_POSplitOptDlg dlg(program.Host(), &options);
        dlg.OnInitDialog();
        ASSERT_TRUE(dlg.LabelRadio(0)->isEnabled());
        // With bookmark titles as names the label text has no use, so its check box and edit must
        // turn grey.
        dlg.LabelRadio(0)->click();
        EXPECT_FALSE(dlg.UseLabelCheck()->isEnabled());
        EXPECT_FALSE(dlg.LabelEdit()->isEnabled());
        dlg.NoOverwriteCheck()->setChecked(false);
        dlg.accept();
    }
    // accept() writes the choices back through the pointer given to the dialog.
    EXPECT_EQ(options.labelMode, 0);
    EXPECT_EQ(options.noOverwrite, 0);
}

TEST_F(ProgramSplitModes, ApplyToMultipleSplitsEveryListedFileInListOrder)
{
    const QString report = file(QStringLiteral("report.pdf"));
    writeBookmarkedPdf(report, 6, {}, false);
    ASSERT_TRUE(program.Open(report));
    const QString other = file(QStringLiteral("other.pdf"));
    writeBookmarkedPdf(other, 4, {}, false);
    const QString dropped = file(QStringLiteral("dropped.pdf"));
    writeBookmarkedPdf(dropped, 5, {}, false);
    IReader_PageOrganizeMgr* mgr = program.Host()->GetPOMgr();
    program.Prompter().answerOpenFile({other});
    // The click on 1555 opens the file list inside this step, so the second step runs to its end
    // before the page count is set here. Both steps capture locals by reference, which holds
    // because they run while SplitDocument is still on the stack.
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSplitDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->Options().sameFolder = 0;
        dlg->Options().outputFolder = out;
        DialogScript::findById<QPushButton>(d, 1555)->click();
        dlg->PageCountEdit()->GetEdit()->setText(QStringLiteral("2"));
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSplitFilesDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // The list starts with the active report.pdf. The other two files arrive by the two ways
        // in, the file prompt and a drop.
        ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
        dlg->OnAddFiles();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        dlg->List()->OnDropFiles(&mime);
        ASSERT_EQ(dlg->List()->topLevelItemCount(), 3);
        // dropped.pdf first.
        dlg->List()->clearSelection();
        // The order is report, other, dropped. Two moves up bring the last row to the front, and
        // the moved row must stay selected for the second move to reach it.
        dlg->List()->topLevelItem(2)->setSelected(true);
        dlg->OnMoveUp();
        dlg->OnMoveUp();
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    program.Prompter().clear();
    program.Prompter().answerOpenFile({other});
    EXPECT_TRUE(mgr->SplitDocument());
    EXPECT_TRUE(script.steps.empty());
    // With two pages a part, 5 pages give three parts, 4 give two and 6 give three, eight files in
    // all.
    EXPECT_EQ(outputs(),
        (QStringList {"dropped_Part1.pdf", "dropped_Part2.pdf", "dropped_Part3.pdf",
            "other_Part1.pdf", "other_Part2.pdf", "report_Part1.pdf", "report_Part2.pdf",
            "report_Part3.pdf"}));
    for (const QString& part : outputs())
        EXPECT_NE(partPages(out + part, 400), std::vector<int> {-1});
    EXPECT_EQ(messages().last(), QStringLiteral("3 of 3 files have been split successfully.\n"));
}

}  // namespace
