// A note written by LibreOffice (a Text annotation with a zero-width /Rect, no appearance and a
// pop-up without /Rect), used as a person does: the window draws its icon at the icon's size
// where other readers draw it, a double click opens its pop-up beside it at the pop-up's size,
// Escape closes the pop-up, and the saved file keeps a note that poppler and MuPDF still draw,
// with no rich text the person never wrote.
#include "interop.h"
#include "journey.h"
#include "office.h"

#include "annot/note/popup_frame.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

// LibreOffice's PDF export of a short line with a comment at its end exported as a note (nothing
// is drawn right of it but the note); empty when soffice fails, with `error` saying why.
QByteArray officeNotePdf(QString* error)
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("note.fodt")));
    if (!text.open(QIODevice::WriteOnly))
        return {};
    text.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body>"
               "<office:text><text:p>A line<office:annotation><dc:creator>Ada</dc:creator>"
               "<text:p>A note from the office</text:p></office:annotation></text:p>"
               "</office:text></office:body></office:document>");
    text.close();
    QFile pdf(qx::test::officeConvert(text.fileName(), dir.path(),
        QStringLiteral("pdf:writer_pdf_Export:{\"ExportNotes\":{\"type\":\"boolean\","
                       "\"value\":\"true\"}}"),
        {}, error));
    return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
}

Object firstNote(const Document& doc)
{
    const Object annots = qx::pdfcore::pageDictionary(doc, 0).get("Annots");
    for (int i = 0; annots.isArray() && i < annots.size(); ++i)
        if (annots.at(i).get("Subtype").isName("Text"))
            return annots.at(i);
    return {};
}

// Dark pixels of a 72 dpi picture of the page inside the page rectangle.
int inkIn(const QImage& image, float pageHeight, float x0, float y0, float x1, float y1)
{
    int n = 0;
    for (int y = int(pageHeight - y1); y < int(pageHeight - y0); ++y)
        for (int x = int(x0); x < int(x1); ++x)
            n += image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 160;
    return n;
}

class OfficeNoteJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(OfficeNoteJourney, ANoteOfNoWidthIsDrawnOpenedClosedAndSavedAtTheIconsSize)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QString error;
    const QByteArray made = officeNotePdf(&error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    const QString path = person.WriteFile(QStringLiteral("office-note.pdf"), made);
    float left = 0, top = 0, pageHeight = 0;
    {
        qx::pdfcore::OpenResult opened = Document::open(path);
        ASSERT_TRUE(opened.ok());
        const Object note = firstNote(opened.document);
        const Object rect = note.get("Rect");
        ASSERT_EQ(rect.size(), 4);
        ASSERT_LT(rect.at(2).toReal() - rect.at(0).toReal(), 1) << "the office note is wide";
        ASSERT_FALSE(note.get("Popup").get("Rect").isArray());
        left = float(rect.at(0).toReal());
        top = float(rect.at(3).toReal());
        pageHeight =
            float(qx::pdfcore::pageDictionary(opened.document, 0).get("MediaBox").at(3).toReal());
    }
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();

    // The icon is drawn at 20 x 20 from the note's top left corner.
    const QImage shown = person.GrabPage();
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QPoint p = program.ClientPoint(0, left + float(x), top - float(y));
            ink += shown.rect().contains(p) && qGray(shown.pixel(p)) < 160;
        }
    EXPECT_GT(ink, 40) << "the note icon";

    // A double click opens the pop-up beside the note at its size; Escape closes it.
    QWidget* page = person.PageWindow();
    ASSERT_TRUE(person.DoubleClickAt(page, program.ClientPoint(0, left + 10, top - 10)));
    person.Settle();
    CPopup_Note_Frame* popup = nullptr;
    for (CPopup_Note_Frame* frame : page->findChildren<CPopup_Note_Frame*>())
        if (frame->isVisible())
            popup = frame;
    ASSERT_NE(popup, nullptr) << "no pop-up shown";
    EXPECT_GE(popup->width(), 150);
    EXPECT_GE(popup->height(), 100);
    EXPECT_GT(popup->geometry().left(), program.ClientPoint(0, left + 20, top).x())
        << "the pop-up lies beside its note";
    person.Key(Qt::Key_Escape);
    person.Settle();
    EXPECT_FALSE(popup->isVisible());

    // Saved (the pop-up's open state changed): the note keeps its text without rich text and
    // has a picture no smaller than the icon, which the other readers draw where we do.
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The other readers draw the saved page as we do, or differ no more than on the office's
    // own file (their text is hinted otherwise; Ghostscript leaves out notes that do not print).
    const std::vector<qx::test::InteropResult> before = qx::test::compareWithOtherRenderers(
        person.WriteFile(QStringLiteral("unsaved.pdf"), made), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        double baseline = 0;
        for (const qx::test::InteropResult& b : before)
            if (b.tool == r.tool)
                baseline = b.difference;
        EXPECT_TRUE(r.passed || r.difference <= baseline + 0.02)
            << r.tool.toStdString() << ": " << r.message.toStdString() << " (unsaved " << baseline
            << ")";
    }
    qx::pdfcore::OpenResult saved = Document::open(path);
    ASSERT_TRUE(saved.ok());
    const Object note = firstNote(saved.document);
    EXPECT_EQ(note.get("Contents").toText(), QStringLiteral("A note from the office"));
    EXPECT_FALSE(note.contains("RC"));
    const Object rect = note.get("Rect");
    ASSERT_EQ(rect.size(), 4);
    EXPECT_GE(rect.at(2).toReal() - rect.at(0).toReal(), 19.9);
    EXPECT_GE(rect.at(3).toReal() - rect.at(1).toReal(), 19.9);
    const Object box = note.get("AP").get("N").get("BBox");
    if (box.isArray()) {
        EXPECT_GE(box.at(2).toReal() - box.at(0).toReal(), 19.9);
        EXPECT_GE(box.at(3).toReal() - box.at(1).toReal(), 19.9);
    }
    for (const char* tool : {"pdftoppm", "mutool"}) {
        QString error;
        const QImage image =
            qx::test::renderWithOther(QString::fromLatin1(tool), path, 0, 72, &error);
        ASSERT_FALSE(image.isNull()) << tool << ": " << error.toStdString();
        EXPECT_GT(inkIn(image, pageHeight, left, top - 20, left + 20, top), 40) << tool;
    }
}

}  // namespace
