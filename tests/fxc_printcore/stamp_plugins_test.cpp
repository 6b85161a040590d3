// The watermark and header/footer plug-ins: their pages' checks, pictures, kinds, macro buttons
// and apply, the settings a job reads from the document store, and the stamping of a job.
#include "fxc_fixture.h"
#include "stamp_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_headfoot_plugin.h"
#include "fxc_printcore/fxc_watermark_plugin.h"

#include "platform/prompts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace qx::fxc::test {
namespace {

class StampPlugins : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        SetPluginFactory(FXC_Plugin::Watermark, &RegisterWaterMarkModule);
        SetPluginFactory(FXC_Plugin::HeadFoot, &RegisterHeadFootModule);
        LoadUiDriver(Folder());
        ASSERT_NE(WaterMarkModule(), nullptr);
        ASSERT_NE(HeadFootModule(), nullptr);
    }
    void TearDown() override
    {
        UnloadUiDriver();
        SetPluginFactory(FXC_Plugin::Watermark, nullptr);
        SetPluginFactory(FXC_Plugin::HeadFoot, nullptr);
        FxcFixture::TearDown();
    }
    static IFXC_DataExchange* Store() { return GetCoreModule()->GetDataExchange(0); }
    template <class Page> static QWidget* Open(Page* page)
    {
        HWND window = page->Create();
        EXPECT_NE(window, nullptr);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        return window;
    }
    static QLineEdit* Edit(QWidget* window, int id)
    {
        return qobject_cast<QLineEdit*>(GetDlgItem(window, id));
    }
    QString File(const QString& name, qint64 size, bool picture)
    {
        const QString path = Folder() + u'/' + name;
        QByteArray bytes;
        if (picture) {
            QImage image(30, 20, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            EXPECT_TRUE(image.save(path, "JPG"));
            QFile in(path);
            EXPECT_TRUE(in.open(QIODevice::ReadOnly));
            bytes = in.readAll();
        } else {
            bytes = "no picture";
        }
        if (size > bytes.size())
            bytes.append(QByteArray(size - bytes.size(), '\0'));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
};

TEST_F(StampPlugins, TheWatermarkPageLimitsWhatIsTyped)
{
    QWidget* window = Open(WaterMarkModule()->Page());
    const struct {
        int edit;
        QString typed;
        QString shown;
    } cases[] = {
        {2118, QStringLiteral("150"), QStringLiteral("100")},
        {2118, QStringLiteral("1a2"), QStringLiteral("12")},
        {2118, QString(), QStringLiteral("100")},
        {2122, QStringLiteral("-120"), QStringLiteral("-12")},  // three characters at most
        {2122, QStringLiteral("-95"), QStringLiteral("-90")},
        {2122, QStringLiteral("95"), QStringLiteral("90")},
        {2133, QStringLiteral("10000"), QStringLiteral("6400.00")},
        {2131, QStringLiteral("99"), QStringLiteral("8.27")},  // A4's width in inches
        {2132, QStringLiteral("12.5"), QStringLiteral("11.69")},
        {2131, QStringLiteral("1.5.2"), QStringLiteral("1.52")},
    };
    for (const auto& c : cases) {
        Edit(window, c.edit)->setText(c.typed);
        EXPECT_EQ(Edit(window, c.edit)->text(), c.shown) << c.edit << " " << c.typed.toStdString();
    }
    const FXC_WatermarkValues& v = WaterMarkModule()->Page()->Edited();
    EXPECT_EQ(v.imageKind == 1 ? v.imageOpacity : v.textOpacity, 100);
    EXPECT_EQ(v.imageKind == 1 ? v.imageRotation : v.textRotation, 90);
    EXPECT_EQ(v.scale, 6400);
    EXPECT_NEAR(v.yOffset, 2970, 0.01) << "limited to the paper, in tenths of a millimetre";
}

TEST_F(StampPlugins, APictureIsTakenUpTo2MiBAndABadOneKeepsTheOld)
{
    CFXC_WaterMarkPage* page = WaterMarkModule()->Page();
    Open(page);
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope(&prompter);
    const QString fits = File(QStringLiteral("fits.jpg"), kMaxWatermarkPictureBytes, true);
    const QString over = File(QStringLiteral("over.jpg"), kMaxWatermarkPictureBytes + 1, true);
    const QString broken = File(QStringLiteral("broken.jpg"), 0, false);
    EXPECT_EQ(page->TakePicture(fits), 1);
    EXPECT_EQ(prompter.count(), 0);
    EXPECT_EQ(page->Edited().pixelWidth, 30);
    EXPECT_NEAR(page->Edited().imageWidth, 30 * 25.4 / 96, 0.001);
    const struct {
        QString path;
        QString message;
    } refused[] = {
        {over, QStringLiteral("The file size should be less than 2M.")},
        {broken, QStringLiteral("The format of selected file is invalid.")},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(page->TakePicture(c.path), 0);
        EXPECT_EQ(prompter.last().text, c.message);
        EXPECT_EQ(prompter.last().caption, QStringLiteral("BrevikPDF Creator"));
        EXPECT_EQ(page->Edited().imagePath, fits) << "the old picture stays";
    }
}

TEST_F(StampPlugins, SwitchingKindsKeepsEachKindsOwnValues)
{
    QWidget* window = Open(WaterMarkModule()->Page());
    auto click = [&](int id) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(GetDlgItem(window, id)), Qt::LeftButton);
    };
    click(2101);
    click(2103);
    Edit(window, 2131)->setText(QStringLiteral("1.00"));
    Edit(window, 2118)->setText(QStringLiteral("40"));
    click(2102);
    EXPECT_FALSE(Edit(window, 2114)->isVisible());
    EXPECT_TRUE(Edit(window, 2115)->isVisible());
    Edit(window, 2131)->setText(QStringLiteral("2.00"));
    Edit(window, 2118)->setText(QStringLiteral("70"));
    click(2103);
    EXPECT_EQ(Edit(window, 2131)->text(), QStringLiteral("1.00"));
    EXPECT_EQ(Edit(window, 2118)->text(), QStringLiteral("40"));
    click(2102);
    EXPECT_EQ(Edit(window, 2131)->text(), QStringLiteral("2.00"));
    EXPECT_EQ(Edit(window, 2118)->text(), QStringLiteral("70"));
}

TEST_F(StampPlugins, AJobReadsTheWatermarkFromTheStore)
{
    IFXC_DataExchange* store = Store();
    const struct {
        int offset;
        float x, y, horiz, vert;
    } offsets[] = {
        {100, 28, -28, 0, 0},
        {254, 72, -72, 72, -72},
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : offsets) {
        store->WriteInt(u"WaterMark", u"WatermarkXoffset", c.offset);
        store->WriteInt(u"WaterMark", u"WatermarkYoffset", c.offset);
        CPF_WatermarkSettings s;
        ReadWatermarkSettings(GetCoreModule(), *WaterMarkModule(), s);
        EXPECT_EQ(s.x, c.x) << c.offset;
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.alignment.horizValue, c.horiz);
        EXPECT_EQ(s.alignment.vertValue, c.vert);
        EXPECT_EQ(s.alignment.horizAlign, 0);
        EXPECT_EQ(s.alignment.vertAlign, 2);
    }

    const QString picture = File(QStringLiteral("mark.jpg"), 0, true);
    const QString deleted = Folder() + QStringLiteral("/deleted.jpg");
    const struct {
        const char* name;
        int add;
        int pdfa;
        int type;
        QString path;
        bool stamped;
    } jobs[] = {
        {"text", 1, 0, 0, {}, true},
        {"picture", 1, 0, 1, picture, true},
        {"switched off", 0, 0, 0, {}, false},
        {"PDF/A-1b", 1, 1, 0, {}, false},
        {"deleted picture", 1, 0, 1, deleted, false},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        store->WriteInt(u"WaterMark", u"AddWatermark", job.add);
        store->WriteInt(u"General", u"PDFA1B", job.pdfa);
        store->WriteInt(u"WaterMark", u"WatermarkType", job.type);
        store->WriteString(u"WaterMark", u"WatermarkText", u"DRAFT");
        store->WriteString(u"WaterMark", u"WatermarkFontName", u"DejaVu Sans");
        store->WriteString(u"WaterMark", u"WatermarkImgPath", job.path.toStdU16String().c_str());
        store->WriteInt(u"WaterMark", u"WatermarkWidth", 40);
        store->WriteInt(u"WaterMark", u"WatermarkHeight", 20);
        EXPECT_EQ(WaterMarkModule()->IsEnabled(), job.add);
        Document document = MakeStampPdf({2});
        EXPECT_EQ(WaterMarkModule()->ProcessDocument(&document, 0, 0), 0);
        const bool stamped = qx::pdfcore::catalog(document).contains("OCProperties");
        EXPECT_EQ(stamped, job.stamped);
        if (stamped)
            EXPECT_EQ(QpdfCheck(SaveStamped(document, Folder() + QStringLiteral("/job.pdf"))), 0);
    }
    Document untouched = MakeStampPdf({1});
    EXPECT_EQ(WaterMarkModule()->ProcessDocument(&untouched, 0, 1), 0);
    EXPECT_FALSE(qx::pdfcore::catalog(untouched).contains("OCProperties")) << "suppressed";
    EXPECT_EQ(WaterMarkModule()->ProcessDocument(nullptr, 0, 0), 0);
}

TEST_F(StampPlugins, ApplyingTheWatermarkPageWritesTheStore)
{
    CFXC_WaterMarkPage* page = WaterMarkModule()->Page();
    QWidget* window = Open(page);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(GetDlgItem(window, 2101)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QRadioButton*>(GetDlgItem(window, 2103)), Qt::LeftButton);
    Edit(window, 2114)->setText(QStringLiteral("DRAFT"));
    Edit(window, 2122)->setText(QStringLiteral("45"));
    EXPECT_FALSE(page->PreviewDocument().isNull());
    EXPECT_TRUE(qx::pdfcore::catalog(page->PreviewDocument()).contains("OCProperties"))
        << "the preview is stamped";
    ASSERT_EQ(page->OnApply(0, nullptr), 1);
    int value = 0;
    Store()->ReadInt(u"WaterMark", u"AddWatermark", value, 0);
    EXPECT_EQ(value, 1);
    Store()->ReadInt(u"WaterMark", u"TextRotation", value, 0);
    EXPECT_EQ(value, 45);
    char16_t text[260] = {};
    Store()->ReadString(u"WaterMark", u"WatermarkText", text, u"", 260);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("DRAFT"));
    EXPECT_EQ(WaterMarkModule()->IsEnabled(), 1);
}

TEST_F(StampPlugins, TheMacroButtonsGoIntoTheFocusedColumn)
{
    CFXC_HeadFootPage* page = HeadFootModule()->Page();
    QWidget* window = Open(page);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(GetDlgItem(window, 2001)), Qt::LeftButton);
    QLineEdit* centre = Edit(window, 2017);
    QTest::mouseClick(centre, Qt::LeftButton);
    QTest::keyClicks(centre, QStringLiteral("at "));
    QTest::mouseClick(qobject_cast<QPushButton*>(GetDlgItem(window, 2020)), Qt::LeftButton);
    EXPECT_EQ(centre->text(), QStringLiteral("at <<page 1>>"));
    EXPECT_EQ(page->Edited().texts[1], QStringLiteral("at <<page 1>>"));
    QTest::mouseClick(Edit(window, 2016), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(GetDlgItem(window, 2019)), Qt::LeftButton);
    EXPECT_EQ(Edit(window, 2016)->text(), QStringLiteral("<<mm/dd/yyyy>>"));

    // Footers and back: the header texts stay.
    QTest::mouseClick(qobject_cast<QRadioButton*>(GetDlgItem(window, 2012)), Qt::LeftButton);
    EXPECT_EQ(centre->text(), QString());
    QTest::mouseClick(centre, Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(GetDlgItem(window, 2020)), Qt::LeftButton);
    EXPECT_EQ(page->Edited().texts[4], QStringLiteral("<<page 1>>"));
    QTest::mouseClick(qobject_cast<QRadioButton*>(GetDlgItem(window, 2011)), Qt::LeftButton);
    EXPECT_EQ(centre->text(), QStringLiteral("at <<page 1>>"));

    Edit(window, 2029)->setText(QStringLiteral("50"));
    EXPECT_EQ(Edit(window, 2029)->text(), QStringLiteral("8.27")) << "the paper's width";
    ASSERT_EQ(page->OnApply(0, nullptr), 1);
    char16_t text[260] = {};
    Store()->ReadString(u"HeadAndFoot", u"FootCenter", text, u"", 260);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("<<page 1>>"));
    int right = 0;
    Store()->ReadInt(u"HeadAndFoot", u"HeadfootRight", right, 0);
    EXPECT_EQ(right, 2100);
    EXPECT_EQ(HeadFootModule()->IsEnabled(), 1);

    Document document = MakeStampPdf({2});
    HeadFootModule()->ProcessDocument(&document, 0, 0);
    const QString path = SaveStamped(document, Folder() + QStringLiteral("/job.pdf"));
    EXPECT_EQ(QpdfCheck(path), 0);
    EXPECT_TRUE(PageText(QStringLiteral("pdftotext"), path, 1).contains(QStringLiteral("page 2")));
}

}  // namespace
}  // namespace qx::fxc::test
