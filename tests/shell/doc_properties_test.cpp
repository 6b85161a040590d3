// The document properties dialog's parts: the tab sheet's page order and limit, the version
// and information texts of the Description page, and the Fonts page's list and worker.
#include "shell/doc_properties.h"

#include "pdfcore/font_summary.h"
#include "pdfcore/metadata.h"
#include "qx_test_app.h"

#define QX_PDFCORE_TEST_DATA ""
#include "../pdfcore/pdfcore_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::pdfcore::test::MiniPdf;

class DocProperties : public ::testing::Test {
protected:
    void SetUp() override { qx::test::ensureApp(); }
};

TEST_F(DocProperties, TabSheetOrdersPagesAndHoldsSixteen)
{
    CTabSheet sheet;
    const std::pair<const char*, int> added[] = {
        {"Fonts", 100}, {"Editing", 200}, {"Security", 200}, {"Description", 100}};
    for (const auto& [title, order] : added)
        ASSERT_TRUE(sheet.AddPage(QString::fromUtf8(title), new QWidget(&sheet), order));
    const char* order[] = {"Description", "Editing", "Security", "Fonts"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sheet.PageTitle(i), QString::fromUtf8(order[i])) << i;
    for (int i = 4; i < CTabSheet::kMaxPages; ++i)
        ASSERT_TRUE(sheet.AddPage(QStringLiteral("More"), new QWidget(&sheet), 300));
    QWidget* refused = new QWidget(&sheet);
    EXPECT_FALSE(sheet.AddPage(QStringLiteral("Seventeenth"), refused, 300));
    EXPECT_EQ(sheet.CountPages(), 16);

    // The last page of a title is selected, the first when none has it.
    const auto lastOf = [&sheet](const QString& title) {
        int found = 0;
        for (int i = 0; i < sheet.CountPages(); ++i)
            if (sheet.PageTitle(i) == title)
                found = i;
        return found;
    };
    EXPECT_EQ(lastOf(QStringLiteral("Security")), 2);
    EXPECT_EQ(sheet.PageTitle(15), QStringLiteral("Fonts"));
    for (const char* wanted : {"Security", "Nothing", "", "More", "Fonts"}) {
        CTabSheet tabs;
        for (const auto& [title, order] : added)
            tabs.AddPage(QString::fromUtf8(title), new QWidget(&tabs), order);
        for (int i = 4; i < CTabSheet::kMaxPages; ++i)
            tabs.AddPage(QStringLiteral("More"), new QWidget(&tabs), 300);
        tabs.InsertTabs(QString::fromUtf8(wanted));
        const int selected = lastOf(QString::fromUtf8(wanted));
        EXPECT_EQ(tabs.count(), 16);
        EXPECT_EQ(tabs.ActivePage(), selected) << wanted;
        EXPECT_EQ(tabs.currentIndex(), selected) << wanted;
        EXPECT_EQ(tabs.SetActivePage(16), -1);
        EXPECT_EQ(tabs.SetActivePage(1), selected);
        EXPECT_EQ(tabs.ActivePage(), 1);
    }
}

TEST_F(DocProperties, VersionTextOfTheFirstLine)
{
    const std::pair<const char*, const char*> cases[] = {{"%PDF-1.4", "PDF-1.4"}, {"", "PDF-1.7"},
        {"PK\x03\x04rest", "NONE"}, {"%PDF-1.7 extra", "PDF-1.7"}, {"%%PDF-2.0", "PDF-2."},
        {"junk%PDF-1.3", "PDF-1.3"}, {"%PDF", "PDF"}};
    for (const auto& [line, shown] : cases)
        EXPECT_EQ(CPDF_DlgProperties::PdfVersionText(QByteArray(line)), QString::fromUtf8(shown))
            << line;
}

TEST_F(DocProperties, InformationTextsTakeTheLaterSource)
{
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    qx::pdfcore::Object info = qx::pdfcore::infoDictionary(doc, true);
    info.set("Title", qx::pdfcore::Object::textString(QStringLiteral("Info\ttitle")));
    info.set("Author", qx::pdfcore::Object::textString(QStringLiteral("Info author")));
    info.set("ModDate", qx::pdfcore::Object::string("D:20240301120000Z"));
    auto xmp = [](const char* metadataDate) {
        return QByteArray(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF
            xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description
            xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
            xmlns:pdf="http://ns.adobe.com/pdf/1.3/" pdf:Producer="Xmp producer"
            xmp:MetadataDate=")") +
            metadataDate +
            R"("><dc:title><rdf:Alt><rdf:li xml:lang="x-default">Xmp title</rdf:li></rdf:Alt>
            </dc:title></rdf:Description></rdf:RDF></x:xmpmeta>)";
    };
    struct Case {
        const char* metadataDate;
        const char* title;
    };
    for (const Case& c : {Case {"2024-03-01T12:00:00Z", "Xmp title"},
             Case {"2024-04-01T09:00:00+02:00", "Xmp title"},
             Case {"2024-02-01T12:00:00Z", "Info title"}}) {
        const QByteArray packet = xmp(c.metadataDate);
        EXPECT_EQ(
            CPDF_DlgProperties::GetDocInfoText(packet, info, "Title"), QString::fromUtf8(c.title))
            << c.metadataDate;
        // An entry only one side has comes from that side.
        EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText(packet, info, "Author"),
            QStringLiteral("Info author"));
        EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText(packet, info, "Producer"),
            QStringLiteral("Xmp producer"));
    }
    EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText({}, info, "Title"), QStringLiteral("Info title"));
    EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText(xmp("2024-01-01"), qx::pdfcore::Object(), "Title"),
        QStringLiteral("Xmp title"));
    EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText({}, qx::pdfcore::Object(), "Title"), QString());
    EXPECT_EQ(CPDF_DlgProperties::GetDocInfoText({}, info, ""), QString());
    EXPECT_EQ(CPDF_DlgProperties::DateText(QStringLiteral("not a date")), QString());
    EXPECT_TRUE(CPDF_DlgProperties::DateText(QStringLiteral("D:20240301120000Z"))
                    .contains(QRegularExpression(QStringLiteral("^2024-03-0[12] \\d\\d:00:00 $"))));
}

TEST_F(DocProperties, FontsAreListedOnceWithTheirTypes)
{
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::openMemory(MiniPdf::withFonts().bytes());
    ASSERT_TRUE(opened.ok());
    std::vector<FontRecord> records;
    CReader_DlgDocumentFonts::ScanDocumentFonts(opened.document,
        qx::pdfcore::documentFontDictionaries(opened.document), nullptr,
        [&](FontRecord r) { records.push_back(std::move(r)); });
    std::map<QString, FontRecord> byName;
    for (const FontRecord& r : records)
        EXPECT_TRUE(byName.emplace(r.name, r).second) << r.name.toStdString();
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_EQ(byName.at(QStringLiteral("Arial")).typeLine, QStringLiteral("Type: TrueType (CID)"));
    EXPECT_EQ(
        byName.at(QStringLiteral("Helvetica")).encodingLine, QStringLiteral("Encoding: Ansi"));
    EXPECT_EQ(
        byName.at(QStringLiteral("Times-Roman")).encodingLine, QStringLiteral("Encoding: Roman"));
    const FontRecord& helvetica = byName.at(QStringLiteral("Helvetica"));
    EXPECT_FALSE(helvetica.noActualFont);
    EXPECT_TRUE(helvetica.actualFontLine.startsWith(QStringLiteral("Actual Font: ")));
    EXPECT_EQ(helvetica.actualFontTypeLine, QStringLiteral("Actual Font Type: Type1"));
    const FontRecord& type3 = byName.at(QStringLiteral(" (Embedded Subset)"));
    EXPECT_EQ(type3.typeLine, QStringLiteral("Type: Type3"));
    EXPECT_TRUE(type3.noActualFont);
    EXPECT_TRUE(records.front().progressText.startsWith(
        QStringLiteral("Gathering font information... (0%")));

    for (const auto& [type, shown] :
        {std::pair {"CIDFontType0", "Type1 (CID)"}, std::pair {"MMType1", "MMType1"}})
        EXPECT_EQ(CReader_DlgDocumentFonts::TypeText(type), QString::fromUtf8(shown));
    EXPECT_EQ(
        CReader_DlgDocumentFonts::EncodingText("MacExpertEncoding"), QStringLiteral("Expert"));
}

TEST_F(DocProperties, FontsPageFillsItsTreeAndStopsItsWorker)
{
    // Finished: the tree holds one sorted root per font.
    {
        CReader_DlgDocumentFonts page(QString(), MiniPdf::withFonts().bytes(), nullptr);
        page.OnInitDialog();
        page.WaitForWorker();
        QCoreApplication::processEvents();
        ASSERT_TRUE(page.Finished());
        ASSERT_EQ(page.Tree()->topLevelItemCount(), 5);
        EXPECT_EQ(page.Tree()->topLevelItem(1)->text(0), QStringLiteral("Arial"));
        EXPECT_EQ(page.Tree()->topLevelItem(1)->childCount(), 4);
        EXPECT_TRUE(page.Tree()->topLevelItem(1)->isExpanded());
        EXPECT_TRUE(page.StatusText()->isHidden());
    }
    // Closed at once, mid-scan of many fonts: the worker stops before the page goes.
    MiniPdf many;
    std::string fonts;
    for (int i = 0; i < 3000; ++i)
        fonts += "/F" + std::to_string(i) + " << /Type /Font /Subtype /Type1 /BaseFont /Name" +
            std::to_string(i) + " >> ";
    many.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Font << " + fonts +
        ">> >> >>");
    many.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    auto page = std::make_unique<CReader_DlgDocumentFonts>(QString(), many.bytes(), nullptr);
    page->OnInitDialog();
    page->StopWorker();
    EXPECT_FALSE(page->IsWorkerRunning());
    page.reset();
    QCoreApplication::processEvents();
}

}  // namespace
