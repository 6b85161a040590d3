// Signature appearance styles and the appearance layout on their own: the styles file written
// and read back, damaged and hand-written files, and the preview's window tree for the styles'
// choices, certificates and rectangles.
#include "qx_test_app.h"
#include "signed_pdf.h"

#include "host/app.h"
#include "host/host_factories.h"
#include "pdfcore/document.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/page.h"
#include "security/signature/sig_ctrl.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_preview.h"
#include "security/signature/sig_style.h"
#include "widgets/edit_ctrl.h"
#include "widgets/font_map.h"
#include "widgets/font_map_factory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QApplication>

#include <QResizeEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Bitmap;
using qx::pdfcore::Object;

// A host that answers only its application-data folder.
class FolderApp : public IPDE_App {
public:
    explicit FolderApp(const QString& folder)
        : m_folder(folder)
    {}
    QString& GetAppDataFolder(QString& out) override
    {
        // QTemporaryDir::path() has no closing slash, so it is added here; the folder goes into
        // the caller's string and the same string is returned by reference.
        out = m_folder + u'/';
        return out;
    }

private:
    QString m_folder;
};

// Each test gets a folder and a module of its own, so a style file written by one test is not
// there for the next. Lists made with &m_module in the same test share the one file, which is how
// a second list can read what the first one saved.
class StyleFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
        // built from an invalid folder.
        ASSERT_TRUE(m_dir.isValid());
    }

    QString stylePath() const
    {
        return m_dir.filePath(QStringLiteral("Signature/style.qelpdfdata"));
    }
    QByteArray fileBytes() const
    {
        QFile file(stylePath());
        // A file that cannot be opened gives the same empty array as an empty file; the tests then
        // fail on the content they look for.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes)
    {
        // A hand-written file can be put in place before Save has run, so the folder may not exist
        // yet. mkpath also succeeds when it does.
        QDir().mkpath(m_dir.filePath(QStringLiteral("Signature")));
        QFile file(stylePath());
        // ASSERT_TRUE returns only from this helper. The calling test goes on and fails later, on
        // what Load finds.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The styles saved from one list and loaded into another.
    std::unique_ptr<CSG_SigStyleData> roundTrip(CSG_SigStyleData& data)
    {
        EXPECT_EQ(data.Save(), 1);
        // Asks a second PDF reader about the file before our own loader sees it, so an error that
        // writer and loader share is not passed over. QProcess::execute gives a negative value
        // when qpdf cannot be started, so the tests that come through here need it on the path.
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), stylePath()}), 0);
        auto loaded = std::make_unique<CSG_SigStyleData>(&m_module);
        EXPECT_EQ(loaded->Load(), 1);
        return loaded;
    }

    // The order of these three matters: m_app is built from m_dir's path and m_module from m_app's
    // address. They are destroyed in reverse, so the folder is removed last.
    QTemporaryDir m_dir;
    FolderApp m_app {m_dir.path()};
    CSG_Module m_module {&m_app};
};

// A 4 x 2 bitmap: an opaque red column, a half-transparent green one, a transparent pair, a
// quarter-opaque blue one.
Bitmap transparentBitmap()
{
    Bitmap bitmap(4, 2);
    // The values are alpha, red, green, blue from the high byte down, with the colours already
    // multiplied by alpha: full green at alpha 0x80 is stored as 0x80, not 0xff. No colour byte is
    // larger than its alpha.
    const std::uint32_t colours[4] = {0xffff0000u, 0x80008000u, 0x00000000u, 0x40000040u};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t c = colours[x];
            std::uint8_t* p = bitmap.scanLine(y) + x * 4;
            // In memory the low byte comes first: blue, green, red, alpha. 0x80008000 is stored as
            // 00 80 00 80.
            p[0] = std::uint8_t(c);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c >> 16);
            p[3] = std::uint8_t(c >> 24);
        }
    }
    return bitmap;
}

TEST_F(StyleFileTest, StylesComeBackAsTheyWereWritten)
{
    CSG_SigStyleData data(&m_module);
    // A new list starts unmodified and AddNewStyle alone sets the flag, before a field of the
    // style is changed.
    EXPECT_EQ(data.IsModified(), 0);
    tagSG_SIGSTYLE* plain = data.AddNewStyle();
    EXPECT_EQ(data.IsModified(), 1);
    plain->sTitle = QStringLiteral("Standard Style");  // the built-in one is not in the list
    plain->nTextColor = 0x0000ff;                      // red 255
    plain->nTextDirection = kSigTextDirRightToLeft;
    plain->bShowDate = 0;
    plain->sFontName = QStringLiteral("Arial");
    // The kind says image but pImage stays null. Such a style must come back with no graphic at
    // all, while its opacity of 40 is still kept.
    tagSG_SIGSTYLE* noImage = data.AddNewStyle();
    noImage->sTitle = QStringLiteral("Graphic without image");
    noImage->nIconType = kSigIconTypeImage;
    noImage->nOpacity = 40;
    tagSG_SIGSTYLE* image = data.AddNewStyle();
    image->sTitle = QStringLiteral("Gr\u00fc\u00dfe");
    image->nIconType = kSigIconTypeImage;
    image->pImage = std::make_unique<Bitmap>(transparentBitmap());
    // Three different bytes, so channels mixed up on only one side, writing or reading, would
    // show. A colour such as 0x808080 would hide that.
    image->nTextColor = 0x204080;
    image->bShowLogo = 0;

    std::unique_ptr<CSG_SigStyleData> loaded = roundTrip(data);
    ASSERT_EQ(loaded->GetCount(), 3);
    EXPECT_EQ(loaded->IsModified(), 0);

    const tagSG_SIGSTYLE* a = loaded->GetAt(0);
    EXPECT_EQ(a->sTitle, QStringLiteral("Standard Style"));
    EXPECT_EQ(a->nTextColor, 0x0000ff);
    EXPECT_EQ(a->nTextDirection, kSigTextDirRightToLeft);
    EXPECT_EQ(a->nIconType, kSigIconTypeName);
    EXPECT_EQ(a->bShowDate, 0);
    // A new style has all seven flags at 1 and only bShowDate was cleared, so the other six must
    // add up to 6. One flag lost in the file would give 5.
    EXPECT_EQ(a->bShowName + a->bShowDN + a->bShowLabels + a->bShowLocation + a->bShowLogo +
            a->bShowReason,
        6);
    EXPECT_EQ(a->sFontName, QStringLiteral("Helvetica")) << "the font is not stored";
    EXPECT_EQ(a->nOpacity, 100);
    // The comparison minds upper and lower case. The second argument names a style to leave out of
    // the search, so a style can keep its own title without clashing with itself.
    EXPECT_EQ(loaded->IsTitleUsed(QStringLiteral("Standard Style"), nullptr), 1);
    EXPECT_EQ(loaded->IsTitleUsed(QStringLiteral("standard style"), nullptr), 0);
    EXPECT_EQ(loaded->IsTitleUsed(QStringLiteral("Standard Style"), a), 0);

    const tagSG_SIGSTYLE* b = loaded->GetAt(1);
    EXPECT_EQ(b->nIconType, kSigIconTypeNone) << "graphic kind 1 without an image";
    EXPECT_EQ(b->nOpacity, 40);
    EXPECT_EQ(b->pImage, nullptr);

    const tagSG_SIGSTYLE* c = loaded->GetAt(2);
    EXPECT_EQ(c->sTitle, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(c->nTextColor, 0x204080);
    EXPECT_EQ(c->bShowLogo, 0);
    ASSERT_EQ(c->nIconType, kSigIconTypeImage);
    ASSERT_NE(c->pImage, nullptr);
    ASSERT_EQ(c->pImage->width(), 4);
    ASSERT_EQ(c->pImage->height(), 2);
    const Bitmap original = transparentBitmap();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Alpha has to come back exactly. Colours may differ by 2 per channel, which leaves
            // room for rounding where a premultiplied colour is stored apart from its alpha: the
            // blue column's 0x40 may be read as 0x3e to 0x42.
            const std::uint32_t want = original.pixel(x, y);
            const std::uint32_t got = c->pImage->pixel(x, y);
            EXPECT_EQ(got >> 24, want >> 24) << x << "," << y << " alpha";
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 2)
                    << x << "," << y;
        }

    // The file: one page per style, the keys in their order, written without compression; only
    // the image style's page has a media box, resources and content.
    const QByteArray bytes = fileBytes();
    // The search runs over the raw bytes, so it depends on the dictionaries being plain text;
    // inside a compressed object stream the key would not be found.
    EXPECT_EQ(bytes.count("/QelSignStyle"), 3);
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(bytes);
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened.document.pageCount(), 3);
    // The vectors are compared element by element, so the order counts as well as the names. A key
    // added to the written dictionary, or moved in it, needs the same change here.
    const char* keys[] = {"DN", "Date", "Label", "Location", "Logo", "Name", "Reason",
        "DisplayTitle", "TxtDir", "IconType", "Opactify", "Color"};
    for (int i = 0; i < 3; ++i) {
        // Pages follow the list: page 0 is the plain style, page 1 the one without its image, page
        // 2 the one with the image. That is why the checks below single out i == 2.
        const Object page = qx::pdfcore::pageDictionary(opened.document, i);
        const Object style = page.get("QelSignStyle");
        ASSERT_TRUE(style.isDictionary());
        std::vector<std::string> expected(std::begin(keys), std::end(keys));
        EXPECT_EQ(style.keys(), expected) << i;
        EXPECT_TRUE(style.get("DN").isBoolean());
        EXPECT_EQ(page.contains("MediaBox"), i == 2) << i;
        EXPECT_EQ(page.contains("Resources"), i == 2) << i;
        EXPECT_EQ(page.contains("Contents"), i == 2) << i;
    }
    const Object first = qx::pdfcore::pageDictionary(opened.document, 0).get("QelSignStyle");
    // The low byte of nTextColor is red, so 0x0000ff is written as 255, 0, 0. The default of -1
    // tells an absent component from one stored as 0.
    EXPECT_EQ(first.getPath("Color/Red").toInt(-1), 255);
    EXPECT_EQ(first.getPath("Color/Green").toInt(-1), 0);
    EXPECT_EQ(first.getPath("Color/Blue").toInt(-1), 0);
    const Object imagePage = qx::pdfcore::pageDictionary(opened.document, 2);
    const Object box = imagePage.get("MediaBox");
    ASSERT_EQ(box.size(), 4);
    // The third and fourth numbers are the right and top edges: one unit per pixel of the 4 x 2
    // bitmap.
    EXPECT_EQ(box.at(2).toInt(), 4);
    EXPECT_EQ(box.at(3).toInt(), 2);
    const Object im0 = imagePage.getPath("Resources/XObject/Im0");
    ASSERT_TRUE(im0.isStream());
    EXPECT_TRUE(im0.get("SMask").isStream()) << "the alpha as soft mask";
    // An image in PDF is drawn on a unit square; this matrix stretches it to 4 x 2, so it fills
    // the media box.
    EXPECT_TRUE(imagePage.get("Contents").readDecoded().contains("4 0 0 2 0 0 cm"));
}

TEST_F(StyleFileTest, AnEmptyListRemovesTheFile)
{
    CSG_SigStyleData data(&m_module);
    data.AddNewStyle()->sTitle = QStringLiteral("One");
    ASSERT_EQ(data.Save(), 1);
    ASSERT_TRUE(QFile::exists(stylePath()));
    data.RemoveLastStyle();
    // The list counts as unmodified here although the file on disk still holds "One". The Save
    // that follows works with the flag at 0 and deletes the file.
    EXPECT_EQ(data.IsModified(), 0);
    EXPECT_EQ(data.GetCount(), 0);
    // Removing the file counts as success. A later Load then finds no file and returns 0, the same
    // answer as for a damaged one.
    EXPECT_EQ(data.Save(), 1);
    EXPECT_FALSE(QFile::exists(stylePath()));
    CSG_SigStyleData again(&m_module);
    EXPECT_EQ(again.Load(), 0);
    EXPECT_EQ(again.GetCount(), 0);
}

TEST_F(StyleFileTest, AFailedWriteKeepsWhatWasThereAndSaysSo)
{
    // The path is taken by a folder: the new file cannot take its place.
    ASSERT_TRUE(QDir().mkpath(stylePath()));
    // The file inside makes the folder non-empty, so a plain removal of the folder cannot clear
    // the way for the new file either.
    QFile keep(stylePath() + QStringLiteral("/kept"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    CSG_SigStyleData data(&m_module);
    data.AddNewStyle()->sTitle = QStringLiteral("One");
    EXPECT_EQ(data.Save(), 0);
    EXPECT_TRUE(QFile::exists(stylePath() + QStringLiteral("/kept")));
    // The list in memory is left as it was, so nothing the user entered is lost with the failed
    // write.
    EXPECT_EQ(data.GetCount(), 1);
}

TEST_F(StyleFileTest, HandWrittenAndDamagedFiles)
{
    // Here loads is what Load returns and count the number of styles found. The first case has two
    // pages but only one with a QelSignStyle dictionary, so a page without it adds no style. The
    // last is cut to 60 bytes, which ends before the page that holds the style.
    const struct {
        const char* what;
        QByteArray file;
        int loads;
        int count;
    } cases[] = {
        {"missing values",
            qx::forms::test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /QelSignStyle << /Date 1 "
                "/Name true /Color << /Red 511 >> >> >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}),
            1, 1},
        {"not a PDF", QByteArray("%PDF-1.7\nnot a PDF at all\n"), 0, 0},
        {"cut short",
            qx::forms::test::makePdf(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /QelSignStyle << /Name true >> >>"})
                .left(60),
            0, 0},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        CSG_SigStyleData data(&m_module);
        EXPECT_EQ(data.Load(), c.loads) << c.what;
        ASSERT_EQ(data.GetCount(), c.count) << c.what;
    }
    // Takes the first case by its index, so "missing values" has to stay at the head of the table.
    // The list is loaded afresh because those in the loop are gone.
    writeFile(cases[0].file);
    CSG_SigStyleData data(&m_module);
    ASSERT_EQ(data.Load(), 1);
    const tagSG_SIGSTYLE* style = data.GetAt(0);
    EXPECT_EQ(style->bShowDate, 0) << "a number is not a boolean";
    EXPECT_EQ(style->bShowName, 1);
    // Absent entries do not all read as 0: opacity falls back to 100, while text direction and
    // graphic kind fall back to 0.
    EXPECT_EQ(style->nOpacity, 100);
    EXPECT_EQ(style->nTextDirection, 0);
    EXPECT_EQ(style->nIconType, 0);
    // 511 is 0x1ff and its low 8 bits are 0xff. Green and Blue are not in the file and count as 0,
    // which makes 0x0000ff.
    EXPECT_EQ(style->nTextColor, 0xff) << "the low 8 bits of each component";
    EXPECT_TRUE(style->sTitle.isEmpty());
}

TEST_F(StyleFileTest, NewAndBuiltInStyles)
{
    CSG_SigStyleData data(&m_module);
    // The caller owns the built-in style; the pointer from AddNewStyle below stays the list's own.
    // Both start with the same values and differ in the title.
    const std::unique_ptr<tagSG_SIGSTYLE> standard = data.CreateDefaultStyle();
    EXPECT_EQ(standard->sTitle, QStringLiteral("Standard Style"));
    EXPECT_EQ(data.GetCount(), 0) << "the built-in style is not in the list";
    tagSG_SIGSTYLE* added = data.AddNewStyle();
    for (const tagSG_SIGSTYLE* s : {standard.get(), added}) {
        EXPECT_EQ(s->nIconType, kSigIconTypeName);
        EXPECT_EQ(s->nTextDirection, 0);
        EXPECT_EQ(s->nTextColor, 0);
        EXPECT_EQ(s->nOpacity, 100);
        EXPECT_EQ(s->sFontName, QStringLiteral("Helvetica"));
        EXPECT_EQ(s->pImage, nullptr);
        // The bitwise and is 1 only when all seven flags are 1, so one check covers them.
        EXPECT_EQ(s->bShowDN & s->bShowDate & s->bShowLabels & s->bShowLocation & s->bShowLogo &
                s->bShowName & s->bShowReason,
            1);
    }
    EXPECT_TRUE(added->sTitle.isEmpty());
    // The list holds just the untitled new style, so the built-in title is still free as far as
    // IsTitleUsed can tell.
    EXPECT_EQ(data.IsTitleUsed(QStringLiteral("Standard Style"), nullptr), 0);
}

// ---- Layout ----

class AppearanceLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        // A factory that is already set is left alone, so repeated SetUp calls do not replace it.
        // The previews need one for the font map they take their font from.
        if (!qx::host::GetFontMapFactory().create)
            qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
    }

    static const Certificate& cert()
    {
        // Making an RSA key is slow, so key and certificate are made once, on first use, and
        // shared. They live until the program ends, which keeps the address given to the previews
        // valid. The default request gives the name Ann Lee that the tests look for.
        static const PrivateKey key = PrivateKey::generateRsa(2048);
        static const Certificate c = makeCertificate(key, CertRequest());
        return c;
    }

    // A preview over the rectangle with the style's choices (none by default).
    std::unique_ptr<CSG_SignaturePreview> preview(
        const PWL_FloatRect& rect, const tagSG_SIGSTYLE* style = nullptr, bool withCert = true)
    {
        auto p = std::make_unique<CSG_SignaturePreview>(nullptr, false, nullptr, &m_module);
        // EXPECT_EQ is used because ASSERT_EQ only works in functions returning void. Create comes
        // first; certificate and style are applied to the finished window tree.
        EXPECT_EQ(p->Create(QStringLiteral("Helvetica"), rect), 1);
        if (withCert)
            p->SetCertificate(&cert(), false);
        if (style)
            p->ApplyStyle(*style);
        return p;
    }

    QTemporaryDir m_dir;
    FolderApp m_app {m_dir.path()};
    CSG_Module m_module {&m_app};
};

bool sameRect(const PWL_FloatRect& a, const PWL_FloatRect& b)
{
    // Edges are compared one by one with a hundredth of a unit to spare, since halving and
    // insetting in float need not give exact values.
    return std::abs(a.x0 - b.x0) < 0.01f && std::abs(a.x1 - b.x1) < 0.01f &&
        std::abs(a.y0 - b.y0) < 0.01f && std::abs(a.y1 - b.y1) < 0.01f;
}

TEST_F(AppearanceLayoutTest, TextBlockLines)
{
    const auto lines = [](const QString& text) { return text.split(QStringLiteral("\r\n")); };
    // A style built this way has its show flags off and no graphic, unlike one from AddNewStyle;
    // the layout tests turn on just what they need.
    tagSG_SIGSTYLE none;
    {
        auto p = preview({0, 0, 200, 50}, &none);
        CSG_SignatureWnd* root = p->GetRoot();
        EXPECT_TRUE(root->GetTextLabel()->GetText().isEmpty());
        const PWL_FloatRect client = root->GetClientRect();
        // With no graphic there is nothing to share, so the text label takes the whole client
        // area. The name label lies over the same area but is hidden.
        EXPECT_TRUE(sameRect(root->GetTextLabel()->GetWindowRect(), client)) << "not split";
        EXPECT_TRUE(sameRect(root->GetNameLabel()->GetWindowRect(), client));
        EXPECT_FALSE(root->GetNameLabel()->IsVisible());
        EXPECT_FALSE(root->GetImageWnd()->IsVisible());
    }
    tagSG_SIGSTYLE dnOnly;
    dnOnly.bShowDN = 1;
    {
        auto p = preview({0, 0, 200, 50}, &dnOnly);
        const QString text = p->GetRoot()->GetTextLabel()->GetText();
        // The DN begins on a new line even when no name stands before it, so the text opens with a
        // line break.
        EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n")) || text.startsWith(u'\n'))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CN=Ann Lee"))) << text.toStdString();
    }
    // Every line with its label; without a certificate the placeholders.
    tagSG_SIGSTYLE all;
    all.bShowName = all.bShowDN = all.bShowReason = all.bShowLocation = all.bShowLabels = 1;
    {
        auto p = preview({0, 0, 300, 200}, &all, false);
        const QString reason = QStringLiteral("Approved");
        // The reason has three states: text is shown as it is, an empty string leaves the bare
        // label, and a null pointer brings the placeholder back.
        p->SetReason(&reason, false);
        const QStringList got = lines(p->GetRoot()->GetTextLabel()->GetText());
        const QStringList want = {QStringLiteral("Digitally signed by your common name here"),
            QStringLiteral("DN: your distinguished name here"), QStringLiteral("Reason: Approved"),
            QStringLiteral("Location: your signing location here")};
        EXPECT_EQ(got, want);
        const QString empty;
        p->SetReason(&empty, false);
        // QStringList::value gives an empty string for an index out of range, so a line that is
        // not there fails the comparison instead of stopping the program.
        EXPECT_EQ(
            lines(p->GetRoot()->GetTextLabel()->GetText()).value(2), QStringLiteral("Reason: "));
        p->SetReason(nullptr, false);
        EXPECT_EQ(lines(p->GetRoot()->GetTextLabel()->GetText()).value(2),
            QStringLiteral("Reason: your signing reason here"));
        // Setting the certificate rebuilds the text by itself; the style is not applied again.
        p->SetCertificate(&cert(), false);
        EXPECT_EQ(lines(p->GetRoot()->GetTextLabel()->GetText()).value(0),
            QStringLiteral("Digitally signed by Ann Lee"));
    }
}

TEST_F(AppearanceLayoutTest, GraphicAndTextShareTheRectangle)
{
    tagSG_SIGSTYLE standard;
    standard.bShowName = standard.bShowLabels = standard.bShowDN = 1;
    standard.nIconType = kSigIconTypeName;
    // The shape of the rectangle decides how it is divided: 200 x 50 side by side, 50 x 200 one
    // above the other, and the square 100 x 100 counts as side by side. Right-to-left swaps the
    // two parts, so the graphic goes right or to the bottom.
    const struct {
        PWL_FloatRect rect;
        int direction;
        bool graphicFirst;  // left or top
        bool sideBySide;
    } cases[] = {
        {{0, 0, 200, 50}, kSigTextDirAuto, true, true},
        {{0, 0, 200, 50}, kSigTextDirLeftToRight, true, true},
        {{0, 0, 200, 50}, kSigTextDirRightToLeft, false, true},
        {{0, 0, 50, 200}, kSigTextDirAuto, true, false},
        {{0, 0, 50, 200}, kSigTextDirRightToLeft, false, false},
        {{0, 0, 100, 100}, kSigTextDirAuto, true, true},
    };
    for (const auto& c : cases) {
        standard.nTextDirection = c.direction;
        auto p = preview(c.rect, &standard);
        CSG_SignatureWnd* root = p->GetRoot();
        const PWL_FloatRect r = root->GetClientRect();
        const PWL_FloatRect name = root->GetNameLabel()->GetWindowRect();
        const PWL_FloatRect text = root->GetTextLabel()->GetWindowRect();
        EXPECT_TRUE(root->GetNameLabel()->IsVisible());
        EXPECT_EQ(root->GetNameLabel()->GetText(), QStringLiteral("Ann Lee"));
        const PWL_FloatRect first = c.graphicFirst ? name : text;
        const PWL_FloatRect second = c.graphicFirst ? text : name;
        if (c.sideBySide) {
            EXPECT_NEAR(first.x0, r.x0, 0.01f);
            // With a client area from 0 to 200, the first part ends at 0 + 100 and the second
            // starts at 200 - 100, so the halves meet without a gap.
            EXPECT_NEAR(first.x1, r.x0 + r.width() / 2, 0.01f);
            EXPECT_NEAR(second.x0, r.x1 - r.width() / 2, 0.01f);
            EXPECT_NEAR(second.x1, r.x1, 0.01f);
            EXPECT_NEAR(first.height(), r.height(), 0.01f);
        } else {
            // y grows upwards, so the top part is the one whose y1 is the client area's y1.
            EXPECT_NEAR(first.y1, r.y1, 0.01f) << "top";
            EXPECT_NEAR(first.y0, r.y1 - r.height() / 2, 0.01f);
            EXPECT_NEAR(second.y0, r.y0, 0.01f);
            EXPECT_NEAR(first.width(), r.width(), 0.01f);
        }
        // The labels' alignment follows the direction.
        const std::uint32_t nameAlign =
            root->GetNameLabel()->GetFlags() & (PES_LEFT | PES_MIDDLE | PES_RIGHT);
        const std::uint32_t textAlign =
            root->GetTextLabel()->GetFlags() & (PES_LEFT | PES_MIDDLE | PES_RIGHT);
        // Only the three alignment bits are compared. With the automatic direction the text has
        // none of them set, while the name graphic is centred; a fixed direction gives both labels
        // the same side.
        const std::uint32_t want = c.direction == kSigTextDirRightToLeft ? PES_RIGHT
            : c.direction == kSigTextDirLeftToRight                      ? PES_LEFT
                                                                         : 0;
        EXPECT_EQ(textAlign, want) << c.direction;
        EXPECT_EQ(nameAlign, c.direction == kSigTextDirAuto ? PES_MIDDLE : want) << c.direction;
    }

    // The name graphic alone fills the rectangle.
    tagSG_SIGSTYLE nameOnly;
    nameOnly.nIconType = kSigIconTypeName;
    auto p = preview({0, 0, 200, 50}, &nameOnly);
    EXPECT_TRUE(
        sameRect(p->GetRoot()->GetNameLabel()->GetWindowRect(), p->GetRoot()->GetClientRect()));
    EXPECT_TRUE(p->GetRoot()->GetNameLabel()->IsVisible());
}

TEST_F(AppearanceLayoutTest, ImageOpacityAndRemoval)
{
    // The preview uses this style's bitmap itself, as the pointer comparison below shows. The
    // style therefore has to outlive the preview, which its place before p ensures.
    tagSG_SIGSTYLE style;
    style.nIconType = kSigIconTypeImage;
    style.bShowName = 1;
    style.pImage = std::make_unique<Bitmap>(transparentBitmap());
    style.nOpacity = 100;
    auto p = preview({0, 0, 200, 50}, &style);
    CSG_Image* image = p->GetRoot()->GetImageWnd();
    EXPECT_TRUE(image->IsVisible());
    EXPECT_EQ(image->GetBitmap(), style.pImage.get());
    EXPECT_EQ(image->GetOpacity(), 255);
    // A 2:1 image in a half at least as wide as 2:1: as high as it can be, 2 units
    // inside, centred.
    const PWL_FloatRect client = image->GetClientRect();
    // Holds the precondition of the numbers below: in a narrower window the width would set the
    // limit, not the height. A 100 x 50 window gives an image 46 high and 92 wide.
    ASSERT_GE(client.width() / client.height(), 2.0f);
    const PWL_FloatRect fitted = image->GetImageRect();
    EXPECT_NEAR(fitted.height(), client.height() - 4, 0.01f);
    EXPECT_NEAR(fitted.width(), (client.height() - 4) * 2, 0.01f);
    EXPECT_NEAR(fitted.x0 + fitted.width() / 2, client.x0 + client.width() / 2, 0.01f);
    EXPECT_NEAR(fitted.y0 + fitted.height() / 2, client.y0 + client.height() / 2, 0.01f);

    // A null image with an opacity of 0 or more changes the opacity and keeps the image. 50
    // percent of 255 is 127.5, cut to 127; the opaque red pixel at (0, 0) shows it as its alpha.
    p->SetImage(nullptr, 50, false);
    EXPECT_EQ(p->GetSettings().pImage, style.pImage.get());
    EXPECT_EQ(image->GetBitmap(), style.pImage.get());
    EXPECT_EQ(image->GetOpacity(), 127);
    EXPECT_EQ(qAlpha(image->GetDisplayImage().pixel(0, 0)), 127);
    // The opacity of -1 is what turns a null image into a removal.
    p->SetImage(nullptr, -1, false);
    EXPECT_EQ(p->GetSettings().pImage, nullptr);
    EXPECT_EQ(image->GetBitmap(), nullptr);
    EXPECT_TRUE(image->GetDisplayImage().isNull());
    // Still visible, drawing nothing; the text keeps its half.
    EXPECT_TRUE(image->IsVisible());
    // The split follows the style's graphic kind, not whether a bitmap is there, so the text still
    // starts at 100 of 200.
    EXPECT_NEAR(p->GetRoot()->GetTextLabel()->GetWindowRect().x0, 100, 0.01f);
}

TEST_F(AppearanceLayoutTest, FontAndSizes)
{
    tagSG_SIGSTYLE nameLine;
    nameLine.bShowName = 1;
    auto p = preview({0, 0, 400, 300}, nullptr);
    // Asked for Arial: Helvetica all the same.
    ASSERT_EQ(p->Create(QStringLiteral("Arial"), {0, 0, 400, 300}), 1);
    p->SetCertificate(nullptr, false);
    p->SetCertificate(&cert(), false);
    EXPECT_EQ(p->GetFontName(), QStringLiteral("Helvetica"));
    std::string face;
    p->GetSettings().pFontMap->GetFontFaceName(face, p->GetSettings().nFontIndex);
    EXPECT_EQ(face, "Helvetica");
    p->ApplyStyle(nameLine);
    // The font size is worked out from the box and the text: a single short line in 400 x 300
    // grows, but not beyond 144.
    const float big = p->GetRoot()->GetTextLabel()->GetFontSize();
    EXPECT_GT(big, 12.0f) << "one short line in a big box";
    EXPECT_LE(big, 144.0f);

    tagSG_SIGSTYLE everything;
    everything.bShowName = everything.bShowDN = everything.bShowReason = everything.bShowLabels =
        everything.bShowLocation = everything.bShowDate = 1;
    auto tiny = preview({0, 0, 30, 10}, &everything);
    // 4 is the lower limit, used even though the lines overflow 30 x 10. It is exact in float, so
    // no tolerance is needed.
    EXPECT_EQ(tiny->GetRoot()->GetTextLabel()->GetFontSize(), 4.0f) << "does not fit at all";
}

TEST(AppearanceRotationTest, QuarterTurns)
{
    // The box is 200 x 50 with its right edge at 210 and its top at 70, four different numbers, so
    // the offsets in the table show which one is used: a quarter turn shifts by 200 or 50, a half
    // turn by 210 and 70.
    const PWL_FloatRect box {10, 20, 210, 70};
    const struct {
        int degrees;
        PWL_Matrix matrix;
    } cases[] = {
        {0, {1, 0, 0, 1, 0, 0}},
        {90, {0, 1, -1, 0, 200, 0}},
        {-270, {0, 1, -1, 0, 200, 0}},
        {180, {-1, 0, 0, -1, 210, 70}},
        {-180, {-1, 0, 0, -1, 210, 70}},
        {270, {0, -1, 1, 0, 0, 50}},
        {-90, {0, -1, 1, 0, 0, 50}},
        {360, {1, 0, 0, 1, 0, 0}},
        {450, {0, 1, -1, 0, 200, 0}},
        {45, {1, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        // Angles are brought into one full turn first: -270 and 450 both act as 90. One that is
        // not a multiple of 90, such as 45, gives the identity matrix.
        const PWL_Matrix m = GetAppearanceRotationMatrix(c.degrees, box);
        EXPECT_EQ(m, c.matrix) << c.degrees;
    }
}

TEST_F(AppearanceLayoutTest, TextColourOfTheDefaultAppearance)
{
    auto p = preview({0, 0, 100, 50});
    // Red is the low byte, so this colour is written as "1 0 0 rg".
    p->SetTextColor(0x0000ff, false);
    // A colour operator is replaced where it stands together with its operands: one for g, three
    // for rg, four for k. Without one the colour goes at the end, and the font part is left alone
    // in both cases.
    const struct {
        QByteArray da;
        QByteArray want;
    } cases[] = {
        {"/Helv 0 Tf 0 g", "/Helv 0 Tf 1 0 0 rg"},
        {"0.5 0.5 0.5 rg /Helv 12 Tf", "1 0 0 rg /Helv 12 Tf"},
        {"/Helv 12 Tf 0 0 0 1 k", "/Helv 12 Tf 1 0 0 rg"},
        {"/Helv 12 Tf", "/Helv 12 Tf 1 0 0 rg"},
        {"", "1 0 0 rg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->ApplyTextColorToDA(c.da), c.want) << c.da.constData();
}

// The control makes its preview again at each new size; the reason and location it was given
// (a preselected reason, a remembered location) stay.
TEST_F(AppearanceLayoutTest, TheControlKeepsReasonAndLocationWhenItIsSized)
{
    CSG_SignatureCtrl control(&m_module, QStringLiteral("Helvetica"));
    const QString reason = QStringLiteral("I approve this document");
    const QString location = QStringLiteral("Lisbon");
    // The values are set on the preview that exists before the resize, not on the control, so they
    // have to be carried over to the new one.
    control.GetPreview()->SetReason(&reason, false);
    control.GetPreview()->SetLocation(&location, false);
    control.resize(300, 110);
    control.show();
    QResizeEvent resized(QSize(320, 120), QSize(300, 110));
    // sendEvent runs the resize handler before it returns, so the checks need not wait for the
    // event loop.
    QApplication::sendEvent(&control, &resized);
    // The preview is asked for again, since a pointer taken before the resize would belong to the
    // old one. The texts are then compared by content, after the null check that makes reading
    // them possible.
    const CSG_SigAppearanceSettings& s = control.GetPreview()->GetSettings();
    ASSERT_TRUE(s.pReason && s.pLocation);
    EXPECT_EQ(*s.pReason, reason);
    EXPECT_EQ(*s.pLocation, location);
}

}  // namespace
