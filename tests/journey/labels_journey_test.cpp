// What a person reads and sees on the controls: no label of the main window or its dialogs shows
// a literal mnemonic marker, the Print entries are on alike,
// a form field without an appearance shows its value, and the buttons show their images.
#include "journey.h"

#include "../forms/pdf_objects.h"
#include "platform/mnemonic_text.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

// The visible plain labels below `root` that show their markers literally (no buddy).
QStringList literalLabels(QWidget* root)
{
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && !label->buddy() && !Qt::mightBeRichText(label->text()) &&
            qx::platform::HasMnemonicMarkup(label->text()) && !label->text().contains(u'/'))
            out << label->text();
    return out;
}

int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

class LabelsJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(LabelsJourney, TheMainWindowAndItsDialogsShowNoMarkers)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("plain.pdf"), ProgramFixture::PdfBytes(2))}));
    EXPECT_TRUE(literalLabels(person.MainWindow()).isEmpty())
        << literalLabels(person.MainWindow()).join(u'|').toStdString();
    // The content editing button reads "Edit Text & Images".
    EXPECT_TRUE(person.IsShown(QStringLiteral("Edit Text & Images")));

    QStringList seen;
    const auto look = [&](QWidget* window) {
        seen << literalLabels(window);
        person.Key(Qt::Key_Escape);
    };
    person.WhenWindowShown(look);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Properties")}));
    person.Settle();
    person.WhenWindowShown(look);
    ASSERT_TRUE(person.Click(QStringLiteral("Protection")));
    ASSERT_TRUE(person.Click(QStringLiteral("Encrypt with Password")));
    person.Settle();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u'|').toStdString();
}

TEST_F(LabelsJourney, PrintIsOnAlikeOnTheToolbarAndInTheFileMenu)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("print.pdf"), ProgramFixture::PdfBytes(2))}));
    const OnScreen button = person.FindShown(QStringLiteral("Print"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button.enabled);
    ASSERT_TRUE(person.Click(QStringLiteral("File")));
    const OnScreen entry = person.FindShown(QStringLiteral("Print"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry.enabled);
    person.Key(Qt::Key_Escape);
    person.Key(Qt::Key_Escape);
}

TEST_F(LabelsJourney, AFieldWithoutAppearanceShowsItsValue)
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R ";
    const QByteArray pdf = qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< " + w + "/FT /Tx /T (name) /V (WWWWWW) /Rect [20 340 220 380] /DA (/Helv 24 Tf 0 g) >>",
    });
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("form.pdf"), pdf)}));
    person.Settle();
    const QRect field =
        QRect(program.ClientPoint(0, 20, 380), program.ClientPoint(0, 220, 340)).normalized();
    const QImage page = person.GrabPage();
    int ink = 0;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            if (page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 128)
                ++ink;
    EXPECT_GT(ink, 50);  // "WWWWWW" before any click
}

TEST_F(LabelsJourney, TheButtonsShowTheirImages)
{
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("images.pdf"), ProgramFixture::PdfBytes(1))}));
    for (const char* what : {"Hand tool", "Select text", "Insert Rectangle Link"}) {
        SCOPED_TRACE(what);
        const OnScreen button = person.FindShown(QString::fromLatin1(what));
        ASSERT_TRUE(button);
        // The square at the left of the button: a picture, not one flat colour.
        const QRect square(button.rect.topLeft() + QPoint(2, 2),
            QSize(std::min(22, button.rect.width() - 4), button.rect.height() - 4));
        EXPECT_GE(colours(button.widget->grab(square).toImage()), 3);
    }
}

}  // namespace
