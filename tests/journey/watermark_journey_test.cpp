// Watermarks as a person adds them: on an eight-page file, Watermark > Add..., the text
// "CONFIDENTIAL" at 50 % of the page, turned by 45 degrees at 30 % opacity, OK: every page shows
// the grey diagonal text over its content at once; Edit > Undo and Redo; saved and reopened,
// Watermark > Update... shows the settings again, and the fixed-print option of "Appearance
// Options..." turns it into Watermark annotations on every page; opened once more, Watermark >
// Remove... takes them from every page. Every saved file checks with qpdf and renders alike
// elsewhere.
#include "interop.h"
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_element.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");
const QString kFixedPrint = QStringLiteral("Keep position and size of watermark text constant "
                                           "when printing on different page sizes");
constexpr int kPages = 8;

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
    // Chooses the entry of the Watermark button's menu; the dialog it opens (found by its title
    // once on screen, after the search's progress window) is acted on by `inDialog`.
    void ChooseFromButton(const QString& entry, std::function<void(QWidget*)> inDialog)
    {
        bool shown = false;
        bool dialog = false;
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [&, poll, inDialog] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->isModal() &&
                    window->windowTitle().endsWith(QStringLiteral(" Watermark"))) {
                    poll->stop();
                    poll->deleteLater();
                    dialog = true;
                    person.Settle();
                    inDialog(window);
                    return;
                }
        });
        person.WhenMenuShown([&, poll](QMenu* menu) {
            shown = true;
            poll->start(50);
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        QPointer<QTimer> guard = poll;
        EXPECT_TRUE(person.Click(QStringLiteral("Watermark")));
        person.Settle();
        if (guard && !dialog)
            guard->deleteLater();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialog);
    }
    // Clicks into the field, selects what it holds and types the text.
    void TypeInto(QWidget* window, const QString& field, const QString& text)
    {
        ASSERT_TRUE(person.ClickOn(person.FindIn(window, field)));
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(text);
        person.Key(Qt::Key_Tab);
    }
    // The Edit menu's entry that starts so, chosen; the entry.
    QString Choose(const QString& prefix)
    {
        QString found;
        for (const QString& entry : person.MenuEntries({QStringLiteral("Edit")}))
            if (entry.startsWith(prefix))
                found = entry;
        EXPECT_FALSE(found.isEmpty()) << prefix.toStdString();
        if (!found.isEmpty())
            EXPECT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), found}));
        person.Idle();
        return found;
    }
    const qx::pdfcore::Document& Pdf() const
    {
        return *program.Host()->GetActiveDocument()->GetPDFDocument();
    }
    // Watermarks of the page: its element forms in the content (with the last one's list
    // position and turn) and its Watermark annotations.
    struct OnPage {
        int forms = 0;
        int annots = 0;
        bool last = false;
        double angle = 0;
    };
    OnPage On(int page) const
    {
        OnPage out;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(Pdf(), page);
        for (int i = 0; i < list.count(); ++i)
            if (CPDE_PDArtElement::IsElementFormObject(list.at(i), "Watermark")) {
                ++out.forms;
                out.last = i == list.count() - 1;
                const auto* form = static_cast<const qx::pdfcore::FormObject*>(list.at(i));
                out.angle = std::atan2(form->ctm.b, form->ctm.a) * 180 / 3.14159265;
            }
        const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(Pdf(), page).get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            out.annots += annots.at(i).get("Subtype").toName() == "Watermark" ? 1 : 0;
        return out;
    }
    // Grey ink where the page was white: the watermark's text at 30 % opacity.
    static int GreyOverWhite(const QImage& before, const QImage& now)
    {
        int grey = 0;
        const int w = std::min(before.width(), now.width());
        const int h = std::min(before.height(), now.height());
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2)
                if (qGray(before.pixel(x, y)) > 240 && qGray(now.pixel(x, y)) < 225 &&
                    qGray(now.pixel(x, y)) > 120)
                    ++grey;
        return grey;
    }
    void SaveAndCheck(const QString& file)
    {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        person.Settle();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}), 0);
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0, 72)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }

    // File > Open of the file, until it is the document shown.
    void OpenAgain(const QString& path)
    {
        program.Prompter().answerOpenFile({path});
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
        ASSERT_TRUE(person.WaitUntil([&] {
            IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
            return doc && QFileInfo(doc->GetFilePath(1, 1)) == QFileInfo(path) &&
                program.PageCount() == kPages;
        }));
        person.Settle();
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(WatermarkJourney, TextAddedUndoneSavedUpdatedToFixedPrintAndRemoved)
{
    const QString file =
        person.WriteFile(QStringLiteral("four.pdf"), ProgramFixture::PdfBytes(kPages));
    ASSERT_TRUE(person.Start({file}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == kPages; }));
    ShowEditRow();
    person.Settle();
    const QImage before = person.ShownPage();

    ChooseFromButton(QStringLiteral("Add..."), [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Watermark"));
        ASSERT_TRUE(person.ClickOn(person.FindIn(window, QStringLiteral("Text"))));
        person.Type(QStringLiteral("CONFIDENTIAL"));
        EXPECT_EQ(person.TextOf(QStringLiteral("Relative Scale")), QStringLiteral("50%"));
        TypeInto(window, QStringLiteral("Relative Scale"), QStringLiteral("50"));
        ASSERT_TRUE(person.Click(QString::fromUtf8("45\u00b0")));
        TypeInto(window, QStringLiteral("Opacity percent"), QStringLiteral("30"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    for (int p = 0; p < kPages; ++p) {
        const OnPage on = On(p);
        EXPECT_EQ(on.forms, 1) << p;
        EXPECT_EQ(on.annots, 0) << p;
        EXPECT_TRUE(on.last) << "over the content of page " << p + 1;
        EXPECT_NEAR(on.angle, 45, 0.01) << p;
    }
    const int added = GreyOverWhite(before, person.ShownPage());
    EXPECT_GT(added, 300) << "the page shows the grey text at once";

    EXPECT_EQ(Choose(QStringLiteral("Undo")), QStringLiteral("Undo Add 'Watermark'"));
    for (int p = 0; p < kPages; ++p)
        EXPECT_EQ(On(p).forms, 0) << p;
    EXPECT_LT(GreyOverWhite(before, person.ShownPage()), added / 10);
    Choose(QStringLiteral("Redo"));
    for (int p = 0; p < kPages; ++p)
        EXPECT_EQ(On(p).forms, 1) << p;
    EXPECT_GT(GreyOverWhite(before, person.ShownPage()), added / 2);

    SaveAndCheck(file);

    // Opened again as another file: Update shows it, and fixed print moves it into annotations.
    const QString copy = program.Folder() + QStringLiteral("/again.pdf");
    ASSERT_TRUE(QFile::copy(file, copy));
    OpenAgain(copy);
    ShowEditRow();
    ChooseFromButton(QStringLiteral("Update..."), [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Watermark"));
        const auto* shownText =
            qobject_cast<QPlainTextEdit*>(person.FindShown(QStringLiteral("Text")).widget);
        ASSERT_NE(shownText, nullptr);
        EXPECT_EQ(shownText->toPlainText(), QStringLiteral("CONFIDENTIAL"));
        EXPECT_TRUE(person.TextOf(QStringLiteral("Rotation")).startsWith(QStringLiteral("45")));
        EXPECT_TRUE(
            person.TextOf(QStringLiteral("Opacity percent")).startsWith(QStringLiteral("30")));
        EXPECT_TRUE(
            person.TextOf(QStringLiteral("Relative Scale")).startsWith(QStringLiteral("50")));
        bool options = false;
        person.WhenWindowShown([&](QWidget* dialog) {
            options = dialog->windowTitle() == QStringLiteral("Appearance Options");
            EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, kFixedPrint)));
            EXPECT_TRUE(person.ClickOn(person.FindIn(dialog, QStringLiteral("OK"))));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Appearance Options...")));
        person.Settle();
        EXPECT_TRUE(options);
        // Fixed print keeps the watermark on top: the location is no longer a choice.
        EXPECT_FALSE(person.FindShown(QStringLiteral("Appear behind page")).enabled);
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    for (int p = 0; p < kPages; ++p) {
        const OnPage on = On(p);
        EXPECT_EQ(on.forms, 0) << p;
        EXPECT_EQ(on.annots, 1) << p;
    }
    EXPECT_GT(GreyOverWhite(before, person.ShownPage()), added / 2)
        << "the annotation shows the text";
    SaveAndCheck(copy);

    // Opened once more, Remove asks, and Yes takes the watermark from every page, also from
    // those not shown yet.
    const QString third = program.Folder() + QStringLiteral("/third.pdf");
    ASSERT_TRUE(QFile::copy(copy, third));
    OpenAgain(third);
    ShowEditRow();
    EXPECT_FALSE(program.Host()->GetActiveDocument()->GetPage(kPages - 1)->IsParsed());
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    bool asked = false;
    person.WhenMenuShown([&](QMenu* menu) {
        asked = true;
        EXPECT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Remove..."))));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Watermark")));
    person.Idle();
    EXPECT_TRUE(asked);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to permanently remove the watermark from this?"));
    for (int p = 0; p < kPages; ++p) {
        const OnPage on = On(p);
        EXPECT_EQ(on.forms, 0) << p;
        EXPECT_EQ(on.annots, 0) << p;
    }
    EXPECT_LT(GreyOverWhite(before, person.ShownPage()), added / 10);
    SaveAndCheck(third);
}

}  // namespace
