// Watermarks as a person puts them on a file: Watermark > Add..., the text "CONFIDENTIAL" at
// half the page's size, turned 45 degrees, 30 % opaque, OK: every page shows the diagonal text
// over its content at once; Edit > Undo takes it away and Redo brings it back; after saving and
// opening the file again Watermark > Update... shows the text, and keeping its size constant in
// print turns it into Watermark annotations on every page; Remove... clears them.
#include "journey.h"

#include "host/app_impl.h"
#include "pagedesign/pd_element.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");

class WatermarkJourney : public ::testing::Test {
protected:
    void ShowEditRow()
    {
        if (!person.IsShown(QStringLiteral("Watermark"))) {
            ASSERT_TRUE(person.Click(kEditRowHead));
        }
        ASSERT_TRUE(
            person.WaitUntil([this] { return person.IsShown(QStringLiteral("Watermark")); }));
    }
    void ChooseWatermark(const QString& entry)
    {
        bool shown = false;
        person.WhenMenuShown([&](QMenu* menu) {
            shown = true;
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        EXPECT_TRUE(person.Click(QStringLiteral("Watermark")));
        person.Settle();
        EXPECT_TRUE(shown) << entry.toStdString();
    }
    // Watermark forms in the page content and Watermark annotations of a page of the document
    // shown, and the turn of the first form (its matrix's b over a).
    struct OnPage {
        int forms = 0;
        int annots = 0;
        bool diagonal = false;
    };
    OnPage Watermarks(int page)
    {
        OnPage out;
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        if (!doc)
            return out;
        const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
        const qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(pdf, page);
        for (const auto& o : objects.objects())
            if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Watermark")) {
                ++out.forms;
                out.diagonal = std::fabs(o->ctm.a - o->ctm.b) < 0.001f && o->ctm.b > 0;
            }
        const qx::pdfcore::Object list = qx::pdfcore::pageDictionary(pdf, page).get("Annots");
        for (int i = 0; i < list.size(); ++i)
            out.annots += list.at(i).get("Subtype").toName() == "Watermark" ? 1 : 0;
        return out;
    }
    // Ink of the shown page that is not grey or black: the watermark's colour is black at 30 %,
    // so it shows as light grey where the page is white.
    static int LightGrey(const QImage& page)
    {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const int g = qGray(page.pixel(x, y));
                n += g > 120 && g < 235 ? 1 : 0;
            }
        return n;
    }
    QString UndoEntry(const QString& prefix)
    {
        for (const QString& entry : person.MenuEntries({QStringLiteral("Edit")}))
            if (entry.startsWith(prefix))
                return entry;
        return {};
    }
    void SelectAllAndType(const QString& field, const QString& text)
    {
        ASSERT_TRUE(person.Click(field)) << field.toStdString();
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(text);
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(WatermarkJourney, ADiagonalTextOnEveryPageUndoneSavedUpdatedAndRemoved)
{
    const QString path =
        person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({path}));
    ShowEditRow();
    const int greyBefore = LightGrey(person.GrabPage());

    bool filled = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Watermark"));
        EXPECT_TRUE(person.Click(QStringLiteral("Text")));
        person.Type(QStringLiteral("CONFIDENTIAL"));
        SelectAllAndType(QStringLiteral("Relative Scale"), QStringLiteral("50"));
        EXPECT_TRUE(person.Click(QString::fromUtf8("45\u00B0")));
        SelectAllAndType(QStringLiteral("Opacity percent"), QStringLiteral("30"));
        filled = true;
        EXPECT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ChooseWatermark(QStringLiteral("Add..."));
    ASSERT_TRUE(filled);
    person.Idle();
    for (int i = 0; i < 3; ++i) {
        const OnPage on = Watermarks(i);
        EXPECT_EQ(on.forms, 1) << i;
        EXPECT_TRUE(on.diagonal) << i;
    }
    const int greyWith = LightGrey(person.GrabPage());
    EXPECT_GT(greyWith, greyBefore + 500);

    const QString undo = UndoEntry(QStringLiteral("Undo"));
    EXPECT_EQ(undo, QStringLiteral("Undo Add 'Watermark'"));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), undo}));
    person.Idle();
    EXPECT_EQ(Watermarks(0).forms, 0);
    EXPECT_LT(LightGrey(person.GrabPage()), greyBefore + 100);
    const QString redo = UndoEntry(QStringLiteral("Redo"));
    ASSERT_FALSE(redo.isEmpty());
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), redo}));
    person.Idle();
    EXPECT_EQ(Watermarks(2).forms, 1);

    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    program.Stop();
    ASSERT_TRUE(person.Start({path}));
    ShowEditRow();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Watermarks(i).forms, 1) << i;

    // Update shows the text; keeping its size constant in print makes annotations of it.
    bool updated = false;
    person.WhenWindowShown([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update Watermark"));
        EXPECT_EQ(person.TextOf(QStringLiteral("Text")), QStringLiteral("CONFIDENTIAL"));
        person.WhenWindowShown([&](QWidget* options) {
            EXPECT_EQ(options->windowTitle(), QStringLiteral("Appearance Options"));
            EXPECT_TRUE(person.Click(QStringLiteral(
                "Keep position and size of watermark text constant when printing on different "
                "page sizes")));
            EXPECT_TRUE(person.Click(QStringLiteral("OK")));
        });
        EXPECT_TRUE(person.Click(QStringLiteral("Appearance Options...")));
        EXPECT_FALSE(person.FindShown(QStringLiteral("Appear behind page")).enabled);
        updated = true;
        EXPECT_TRUE(person.Click(QStringLiteral("OK")));
    });
    ChooseWatermark(QStringLiteral("Update..."));
    ASSERT_TRUE(updated);
    person.Idle();
    for (int i = 0; i < 3; ++i) {
        const OnPage on = Watermarks(i);
        EXPECT_EQ(on.forms, 0) << i;
        EXPECT_EQ(on.annots, 1) << i;
    }
    EXPECT_GT(LightGrey(person.GrabPage()), greyBefore + 500);

    program.Prompter().answerMessageBox(qx::platform::IDYES);
    ChooseWatermark(QStringLiteral("Remove..."));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to permanently remove the watermark from this?"));
    person.Idle();
    for (int i = 0; i < 3; ++i) {
        const OnPage on = Watermarks(i);
        EXPECT_EQ(on.forms + on.annots, 0) << i;
    }
    EXPECT_LT(LightGrey(person.GrabPage()), greyBefore + 100);
}

}  // namespace
