// Content editing on pages made by tesseract (a scan under an invisible text layer in its
// GlyphLessFont) and by wkhtmltopdf (a white page-sized rectangle under a picture and text), as a
// person edits them with "Edit Text & Images": a word typed over a recognised word keeps the
// layer's font and metrics, so the words after it stay over their picture; a right-click on the
// recognised text gives the text's menu; on the wkhtmltopdf page a click on the picture takes the
// picture (it moves and is saved moved, its menu offers "Replace Image") and a double-click on a
// word selects it for typing, without a font of no ToUnicode added for the edit, and a click into
// text lets go of the picture selected before. Each is judged from the saved file with
// pdftotext -bbox, pdffonts and qpdf --check.
#include "interop.h"
#include "journey.h"
#include "outside_tool.h"
#include "pdf_objects.h"

#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_module.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace scan_web_journey {
namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

using qx::test::toolInstalled;

// The standard output of a tool as text, empty when it fails.
QString output(const QString& tool, const QStringList& arguments)
{
    return QString::fromUtf8(qx::test::toolOutput(tool, arguments));
}

// A word of the first page as pdftotext -bbox gives it (y from the top).
struct Word {
    QString text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Word> pageWords(const QString& path)
{
    std::vector<Word> found;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString xml = output(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), path,
            QStringLiteral("-")});
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return found;
}

QString textOf(const std::vector<Word>& list)
{
    QStringList texts;
    for (const Word& w : list)
        texts << w.text;
    return texts.join(u' ');
}

qsizetype indexOf(const std::vector<Word>& list, const QString& text)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].text == text)
            return qsizetype(i);
    return -1;
}

double pageHeight(const QString& path)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+[\\d.]+ x ([\\d.]+)"));
    return size.match(output(QStringLiteral("pdfinfo"), {path})).captured(1).toDouble();
}

// Each font pdffonts lists: its name without a subset tag and whether it has ToUnicode.
std::vector<std::pair<QString, bool>> fonts(const QString& path)
{
    const QStringList lines = output(QStringLiteral("pdffonts"), {path}).split(u'\n');
    std::vector<std::pair<QString, bool>> found;
    const qsizetype uni = lines.isEmpty() ? -1 : lines[0].indexOf(QStringLiteral("uni"));
    for (qsizetype i = 2; i < lines.size() && uni >= 0; ++i) {
        if (lines[i].size() > uni)
            found.emplace_back(lines[i].section(u' ', 0, 0).section(u'+', -1),
                lines[i].mid(uni, 3) == QStringLiteral("yes"));
    }
    return found;
}

// The fonts of the edited file the original lacked; each must have ToUnicode.
QStringList expectAddedFontsReadable(const QString& original, const QString& edited)
{
    const auto before = fonts(original);
    QStringList added;
    for (const auto& [name, unicode] : fonts(edited)) {
        if (std::none_of(
                before.begin(), before.end(), [&](const auto& f) { return f.first == name; })) {
            EXPECT_TRUE(unicode) << name.toStdString() << " added without ToUnicode";
            added << name;
        }
    }
    return added;
}

void expectCheckPasses(const QString& path)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// The codes of the two-byte strings the page shows (Tj and TJ), in content order, in hex.
QString shownCodes(const QString& path)
{
    const QString qdf = output(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path,
            QStringLiteral("-")});
    static const QRegularExpression hex(QStringLiteral("<([0-9a-fA-F]*)>"));
    QString codes;
    for (const QString& line : qdf.split(u'\n')) {
        const QString op = line.trimmed();
        if (!op.endsWith(QStringLiteral("Tj")) && !op.endsWith(QStringLiteral("TJ")))
            continue;
        for (auto it = hex.globalMatch(op); it.hasNext();) {
            const QString h = it.next().captured(1).toLower();
            if (h.size() % 4 == 0)
                codes += h;
        }
    }
    return codes;
}

// Visible entries of a menu, without their mnemonics.
QStringList entriesOf(QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            entries << Journey::Plain(action->text());
    return entries;
}

// An OCR page as tesseract writes it: the scan with an invisible text layer over it, a copy
// of it as it was, and its words.
struct OcrPage {
    QString path, original;
    std::vector<Word> words;
    double height = 0;

    static OcrPage Make(const QString& folder)
    {
        OcrPage page;
        if (!toolInstalled("tesseract") || !toolInstalled("convert"))
            return page;
        const QString image = folder + QStringLiteral("/scan.png");
        if (QProcess::execute(QStringLiteral("convert"),
                {QStringLiteral("-size"), QStringLiteral("1200x400"), QStringLiteral("xc:white"),
                    QStringLiteral("-pointsize"), QStringLiteral("48"), QStringLiteral("-annotate"),
                    QStringLiteral("+50+150"), QStringLiteral("Hello brave world"), image}) != 0)
            return page;
        const QString base = folder + QStringLiteral("/scan");
        if (QProcess::execute(QStringLiteral("tesseract"),
                {image, base, QStringLiteral("-l"), QStringLiteral("eng"),
                    QStringLiteral("pdf")}) != 0)
            return page;
        page.original = folder + QStringLiteral("/original.pdf");
        if (!QFile::copy(base + QStringLiteral(".pdf"), page.original))
            return page;
        page.path = base + QStringLiteral(".pdf");
        page.words = pageWords(page.path);
        page.height = pageHeight(page.path);
        return page;
    }

    // The middle of a word in page space.
    std::pair<float, float> Centre(const Word& w) const
    {
        return {float(w.x0 + w.x1) / 2, float(height - (w.y0 + w.y1) / 2)};
    }
};

class ScanAndWebPagesJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};

    void Save()
    {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_TRUE(person.WaitUntil([&] { return doc && !doc->IsModified(); }));
    }
};

// A word typed over a recognised word is written in the layer's own font (GlyphLessFont, every
// character as wide as the others) and scaled, as tesseract lays each word, to span the box of
// the word it replaces, whether shorter, as long or longer: pdftotext reads it there, the words
// after it stay over their picture and no font is added. Each replacement is typed over the
// previous one, double-clicked where the recognised word was; Undo gives the one before back.
TEST_F(ScanAndWebPagesJourney, AWordTypedOverOcrTextKeepsTheLayersFontAndTheWordsAfterIt)
{
    if (!toolInstalled("tesseract") || !toolInstalled("convert"))
        GTEST_SKIP() << "tesseract or ImageMagick is not installed (scripts/setup.sh)";
    const OcrPage page = OcrPage::Make(program.Folder());
    ASSERT_FALSE(page.path.isEmpty()) << "tesseract wrote no page";
    ASSERT_EQ(textOf(page.words), QStringLiteral("Hello brave world"));
    const Word& brave = page.words[1];
    const auto [x, y] = page.Centre(brave);

    ASSERT_TRUE(person.Start({page.path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    // Longer, shorter and as long as the recognised word; last two words in its box.
    for (const char* typed : {"courageous", "calm", "quiet", "so bold"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(person.ClickPage(0, x, y));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
        person.Type(QString::fromLatin1(typed));
        ASSERT_TRUE(person.ClickPage(0, x, float(page.height - 5)));
        person.Settle();
        Save();

        const std::vector<Word> now = pageWords(page.path);
        ASSERT_EQ(textOf(now).toStdString(), std::string("Hello ") + typed + " world");
        // The words around the typed ones stay where they were; the typed ones fill the box.
        const Word typedBox {
            QString(), now[1].x0, now[1].y0, now[now.size() - 2].x1, now[now.size() - 2].y1};
        const struct {
            Word is, was;
            double tolerance;
        } pairs[] {{now.front(), page.words[0], 0.1}, {typedBox, brave, 0.5},
            {now.back(), page.words[2], 0.1}};
        for (const auto& [is, was, tolerance] : pairs) {
            EXPECT_NEAR(is.x0, was.x0, tolerance) << was.text.toStdString();
            EXPECT_NEAR(is.y0, was.y0, 0.1) << was.text.toStdString();
            EXPECT_NEAR(is.x1, was.x1, tolerance) << was.text.toStdString();
            EXPECT_NEAR(is.y1, was.y1, 0.1) << was.text.toStdString();
        }
        EXPECT_TRUE(expectAddedFontsReadable(page.original, page.path).isEmpty())
            << "a font was added for the typed word";
        // A typed space is the layer's own space (code 32), never its tab-mapped code 9 that
        // other readers take for a tab.
        const QString shown = shownCodes(page.path);
        QString expected;
        for (const char* c = typed; *c; ++c)
            expected += QStringLiteral("%1").arg(int(*c), 4, 16, QLatin1Char('0'));
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
        for (qsizetype at = 0; at + 4 <= shown.size(); at += 4)
            EXPECT_NE(shown.mid(at, 4), QStringLiteral("0009")) << shown.toStdString();
        expectCheckPasses(page.path);
    }
    // Undone, the words typed last give way to the ones before them, in the same boxes.
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    Save();
    const std::vector<Word> undone = pageWords(page.path);
    ASSERT_EQ(textOf(undone).toStdString(), "Hello quiet world");
    for (size_t i = 0; i < undone.size(); ++i) {
        EXPECT_NEAR(undone[i].x0, page.words[i].x0, i == 1 ? 0.5 : 0.1);
        EXPECT_NEAR(undone[i].x1, page.words[i].x1, i == 1 ? 0.5 : 0.1);
    }
}

// A right-click on recognised text open for editing shows the text's menu, not the scan's:
// its Copy puts the selected word on the clipboard.
TEST_F(ScanAndWebPagesJourney, ARightClickOnOcrTextShowsTheTextsMenu)
{
    if (!toolInstalled("tesseract") || !toolInstalled("convert"))
        GTEST_SKIP() << "tesseract or ImageMagick is not installed (scripts/setup.sh)";
    const OcrPage page = OcrPage::Make(program.Folder());
    ASSERT_FALSE(page.path.isEmpty()) << "tesseract wrote no page";
    ASSERT_EQ(textOf(page.words), QStringLiteral("Hello brave world"));
    const auto [x, y] = page.Centre(page.words[1]);

    ASSERT_TRUE(person.Start({page.path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    QGuiApplication::clipboard()->clear();
    QStringList entries;
    bool copied = false;
    person.WhenMenuShown([&](QMenu* menu) {
        entries = entriesOf(menu);
        copied = person.ClickOn(person.FindIn(menu, QStringLiteral("Copy")));
    });
    ASSERT_TRUE(person.ClickPage(0, x, y, Qt::RightButton));
    person.Settle();
    EXPECT_TRUE(entries.contains(QStringLiteral("Select All"))) << entries.join(u'|').toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("Replace Image")))
        << entries.join(u'|').toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("Crop"))) << entries.join(u'|').toStdString();
    ASSERT_TRUE(copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "brave");
}

// A page as wkhtmltopdf writes it from a small HTML file: a white page-sized rectangle drawn
// first, a picture and two lines of text over it, a copy of it as it was and its words.
struct WebPage {
    QString path, original;
    std::vector<Word> words;
    double height = 0;

    static WebPage Make(const QString& folder)
    {
        WebPage page;
        const QString picture = folder + QStringLiteral("/picture.png");
        if (QProcess::execute(QStringLiteral("convert"),
                {QStringLiteral("-size"), QStringLiteral("200x120"),
                    QStringLiteral("gradient:red-blue"), picture}) != 0)
            return page;
        const QString html = folder + QStringLiteral("/page.html");
        QFile f(html);
        if (!f.open(QIODevice::WriteOnly))
            return page;
        f.write("<html><body style=\"font-family: sans-serif; font-size: 14pt\">\n"
                "<p>Hello brave world of printed pages.</p>\n"
                "<img src=\"picture.png\" width=\"200\" height=\"120\">\n"
                "<p>A second line follows the picture.</p>\n</body></html>\n");
        f.close();
        const QString pdf = folder + QStringLiteral("/web.pdf");
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(folder);
        tool.start(QStringLiteral("wkhtmltopdf"),
            {QStringLiteral("--quiet"), QStringLiteral("--enable-local-file-access"),
                QStringLiteral("--page-width"), QStringLiteral("120mm"),
                QStringLiteral("--page-height"), QStringLiteral("100mm"), html, pdf});
        if (!tool.waitForFinished(120000) || !QFileInfo::exists(pdf))
            return page;
        page.original = folder + QStringLiteral("/web-original.pdf");
        if (!QFile::copy(pdf, page.original))
            return page;
        page.path = pdf;
        page.words = pageWords(pdf);
        page.height = pageHeight(pdf);
        return page;
    }
};

// The box of the picture's coloured pixels in a render at 72 dpi (page points from the top).
QRect pictureBox(const QString& path)
{
    const QImage image = qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, 72);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() > 100 && c.value() > 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// A click on the picture takes the picture, not the white rectangle under it: its menu offers
// "Replace Image", and a drag moves it and is saved moved; a drag on the empty page moves
// nothing.
TEST_F(ScanAndWebPagesJourney, APictureOfAWkhtmltopdfPageIsPickedMovedAndSavedMoved)
{
    if (!toolInstalled("wkhtmltopdf") || !toolInstalled("convert"))
        GTEST_SKIP() << "wkhtmltopdf or ImageMagick is not installed (scripts/setup.sh)";
    const WebPage page = WebPage::Make(program.Folder());
    ASSERT_FALSE(page.path.isEmpty()) << "wkhtmltopdf wrote no page";
    const QRect before = pictureBox(page.path);
    ASSERT_GT(before.width(), 50);
    const float x = float(before.center().x());
    const float y = float(page.height - before.center().y());

    ASSERT_TRUE(person.Start({page.path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // The white page-sized rectangle under everything is the paper, not an object to move.
    ASSERT_TRUE(person.DragPage(0, 300, 30, 320, 50));
    person.Settle();
    EXPECT_FALSE(doc->IsModified()) << "a drag on the empty page moved something";
    ASSERT_TRUE(person.ClickPage(0, x, y));
    QStringList entries;
    person.WhenMenuShown([&](QMenu* menu) {
        entries = entriesOf(menu);
        person.Key(Qt::Key_Escape);
    });
    ASSERT_TRUE(person.ClickPage(0, x, y, Qt::RightButton));
    person.Settle();
    EXPECT_TRUE(entries.contains(QStringLiteral("Replace Image")))
        << entries.join(u'|').toStdString();
    ASSERT_TRUE(person.DragPage(0, x, y, x + 40, y - 30));
    person.Settle();
    ASSERT_TRUE(doc->IsModified());
    Save();
    const QRect after = pictureBox(page.path);
    EXPECT_NEAR(after.x() - before.x(), 40, 2);
    EXPECT_NEAR(after.y() - before.y(), 30, 2);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(textOf(pageWords(page.path)), textOf(page.words));
    expectCheckPasses(page.path);
}

// Whether the screen shows the picture's selection handles in the page window: squares of pure
// blue on the frame's left and right edges, half outside the picture (page points from the top).
bool handlesShown(ProgramFixture& program, QWidget* window, const QRect& picture, double height)
{
    QWidget* top = window->window();
    const QImage shot = top->screen()->grabWindow(top->winId()).toImage();
    const float middle = float(height - picture.center().y());
    int blue = 0;
    for (const float x : {float(picture.left()), float(picture.right() + 1)}) {
        const QPoint at = window->mapTo(top, program.ClientPoint(0, x, middle));
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (shot.rect().contains(p) && shot.pixelColor(p) == QColor(0, 0, 255))
                    ++blue;
            }
    }
    return blue > 8;
}

// A picture selected before is let go when the person clicks into text: its handles are no
// longer drawn, and the keys typed next go to the text, not to the picture.
TEST_F(ScanAndWebPagesJourney, AClickIntoTextLetsGoOfTheSelectedPicture)
{
    if (!toolInstalled("wkhtmltopdf") || !toolInstalled("convert"))
        GTEST_SKIP() << "wkhtmltopdf or ImageMagick is not installed (scripts/setup.sh)";
    const WebPage page = WebPage::Make(program.Folder());
    ASSERT_FALSE(page.path.isEmpty()) << "wkhtmltopdf wrote no page";
    const QRect picture = pictureBox(page.path);
    ASSERT_GT(picture.width(), 50);
    const qsizetype at = indexOf(page.words, QStringLiteral("brave"));
    ASSERT_GE(at, 0) << textOf(page.words).toStdString();
    const Word brave = page.words[size_t(at)];

    ASSERT_TRUE(person.Start({page.path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_TRUE(module && module->m_imageTool);
    IPDE_PageView* pv = program.ActiveView()->GetDocFacade()->GetCurrentDocView()->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    ASSERT_TRUE(person.ClickPage(
        0, float(picture.center().x()), float(page.height - picture.center().y())));
    person.Settle();
    ASSERT_EQ(module->m_imageTool->SelectedObjects(pv).size(), 1u);
    ASSERT_TRUE(handlesShown(program, person.PageWindow(), picture, page.height));

    ASSERT_TRUE(person.ClickPage(0, float(brave.x1) - 1, float(page.height - brave.y1) + 3));
    person.Settle();
    EXPECT_TRUE(module->m_imageTool->SelectedObjects(pv).empty());
    EXPECT_TRUE(module->m_imageTool->Selection().empty());
    EXPECT_FALSE(handlesShown(program, person.PageWindow(), picture, page.height))
        << "the picture's handles are drawn while text is edited";
    person.Type(QStringLiteral("r"));
    ASSERT_TRUE(person.ClickPage(0, 5, 5));
    person.Settle();
    Save();
    QString expected = textOf(page.words);
    expected.replace(QStringLiteral("brave"), QStringLiteral("braver"));
    EXPECT_EQ(textOf(pageWords(page.path)).toStdString(), expected.toStdString());
    EXPECT_EQ(pictureBox(page.path), picture);
}

// A double-click on "brave" of a wkhtmltopdf page selects it and the typed text replaces it;
// the words of the other line stay where they were and the fonts the edit adds all have
// ToUnicode; answers their names.
QStringList replaceBraveOnAWebPage(ProgramFixture& program, Journey& person, const QString& typed)
{
    const WebPage page = WebPage::Make(program.Folder());
    EXPECT_FALSE(page.path.isEmpty()) << "wkhtmltopdf wrote no page";
    const qsizetype at = indexOf(page.words, QStringLiteral("brave"));
    EXPECT_GE(at, 0) << textOf(page.words).toStdString();
    if (page.path.isEmpty() || at < 0)
        return {};
    const Word brave = page.words[size_t(at)];
    const float x = float(brave.x0 + brave.x1) / 2;
    const float y = float(page.height - (brave.y0 + brave.y1) / 2);

    EXPECT_TRUE(person.Start({page.path}));
    EXPECT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    EXPECT_TRUE(person.ClickPage(0, x, y));
    EXPECT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    person.Type(typed);
    EXPECT_TRUE(person.ClickPage(0, 5, 5));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    EXPECT_TRUE(person.WaitUntil([&] { return doc && !doc->IsModified(); }));

    const std::vector<Word> now = pageWords(page.path);
    QString expected = textOf(page.words);
    expected.replace(QStringLiteral("brave"), typed);
    EXPECT_EQ(textOf(now).toStdString(), expected.toStdString());
    auto otherLine = [&](const std::vector<Word>& list) {
        std::vector<Word> other;
        for (const Word& w : list)
            if (std::abs(w.y1 - brave.y1) > 1)
                other.push_back(w);
        return other;
    };
    const std::vector<Word> before = otherLine(page.words), after = otherLine(now);
    EXPECT_EQ(textOf(after), textOf(before));
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x0, before[i].x0, 0.1) << after[i].text.toStdString();
        EXPECT_NEAR(after[i].y1, before[i].y1, 0.1) << after[i].text.toStdString();
    }
    expectCheckPasses(page.path);
    return expectAddedFontsReadable(page.original, page.path);
}

// A letter the page's subset lacks ("q") comes from an installed face, with ToUnicode.
TEST_F(ScanAndWebPagesJourney, ADoubleClickedWordOfAWkhtmltopdfPageIsReplacedByTyping)
{
    if (!toolInstalled("wkhtmltopdf") || !toolInstalled("convert"))
        GTEST_SKIP() << "wkhtmltopdf or ImageMagick is not installed (scripts/setup.sh)";
    replaceBraveOnAWebPage(program, person, QStringLiteral("quiet"));
}

// Letters and a word space of the page's own font are written in it: no font is added (the
// page's font reads its space as a tab, and no stand-in face comes for the space).
TEST_F(ScanAndWebPagesJourney, WordsTypedInTheLettersOfAWkhtmltopdfPageAddNoFont)
{
    if (!toolInstalled("wkhtmltopdf") || !toolInstalled("convert"))
        GTEST_SKIP() << "wkhtmltopdf or ImageMagick is not installed (scripts/setup.sh)";
    const QStringList added = replaceBraveOnAWebPage(program, person, QStringLiteral("bold new"));
    EXPECT_TRUE(added.isEmpty()) << added.join(u' ').toStdString();
}

}  // namespace
}  // namespace scan_web_journey
