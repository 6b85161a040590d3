// Removing headers and footers as a person does: a file whose pages carry header/footer boxes in
// the page content and as print-fixed annotations (stamped beforehand as a batch run stamps
// files) is opened; Header&Footer > Remove... asks, Yes takes both kinds from every page at
// once, Edit > Undo brings them back, and a file without any says that there are none. On a
// letter whose pages share one resources dictionary, a header and page numbers added in the
// window, removed or updated, come back on every page with Ctrl+Z, as the saved file shows.
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>

#include <functional>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");
const QString kQuestion =
    QStringLiteral("Do you want to permanently remove the header and footer from this file?");
const QString kNoneFound =
    QStringLiteral("QuorixPDF can't find any headers and footers in this file.");

class HeaderFooterJourney : public ::testing::Test {
protected:
    // A three-page file with a page-number header in the page content and a print-fixed footer.
    QString StampedFile()
    {
        auto* module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        EXPECT_NE(module, nullptr);
        if (!module)
            return {};
        const qx::pdfcore::Document made =
            qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(3)).document;
        for (int fixed : {0, 1}) {
            CPDE_PDHeaderFooterElement element(made, module->GetUIMgr());
            element.Settings().fixedPrint = fixed;
            element.Settings().fontSize = 16;
            if (fixed)
                element.Settings().footerRight = QStringLiteral("Confidential");
            else
                element.Settings().headerLeft = QStringLiteral("Page <<1 of n>>");
            EXPECT_EQ(element.Apply(true), 1);
        }
        return person.WriteFile(QStringLiteral("stamped.pdf"), qx::pdfcore::saveToMemory(made));
    }
    void ShowEditRow()
    {
        if (!person.IsShown(QStringLiteral("Watermark"))) {
            ASSERT_TRUE(person.Click(kEditRowHead));
        }
        ASSERT_TRUE(
            person.WaitUntil([this] { return person.IsShown(QStringLiteral("Watermark")); }));
    }
    // Chooses the entry of the button's menu; `dialog` acts in the window it opens.
    void ChooseFromButton(
        const QString& button, const QString& entry, const std::function<void(QWidget*)>& dialog)
    {
        bool shown = false;
        person.WhenMenuShown([&](QMenu* menu) {
            shown = true;
            person.WhenDialogShown(dialog);
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        EXPECT_TRUE(person.Click(button));
        person.Settle();
        EXPECT_TRUE(shown);
    }
    // Clicks into the box found by its name, takes what it holds away and types the text.
    void TypeInBox(const QString& name, const QString& text)
    {
        auto* box = person.FindWidget<QPlainTextEdit>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        ASSERT_TRUE(person.ClickAt(box->viewport(), box->viewport()->rect().center()));
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Key(Qt::Key_Delete);
        person.Type(text);
    }
    // What pdftotext reads on each page of the saved file, white space made single.
    static QStringList PagesOf(const QString& file, int pages)
    {
        QStringList out;
        for (int i = 1; i <= pages; ++i) {
            QProcess tool;
            tool.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"), QString::number(i),
                    file, QStringLiteral("-")});
            if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
                return {};
            out << QString::fromUtf8(tool.readAllStandardOutput()).simplified();
        }
        return out;
    }
    void ChooseFromButton(const QString& button, const QString& entry)
    {
        bool shown = false;
        person.WhenMenuShown([&](QMenu* menu) {
            shown = true;
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        EXPECT_TRUE(person.Click(button));
        person.Settle();
        EXPECT_TRUE(shown);
    }
    // Boxes of the shown document: element forms in the page content, print-fixed annotations.
    std::pair<int, int> BoxesOn(int page)
    {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        if (!doc)
            return {-1, -1};
        const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
        int forms = 0;
        const qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(pdf, page);
        for (const auto& o : objects.objects())
            forms += CPDE_PDArtElement::IsElementFormObject(o.get(), "Header") ? 1 : 0;
        int annots = 0;
        const qx::pdfcore::Object list = qx::pdfcore::pageDictionary(pdf, page).get("Annots");
        for (int i = 0; i < list.size(); ++i)
            annots += list.at(i).get("Subtype").toName() == "HeaderFooter" ? 1 : 0;
        return {forms, annots};
    }
    // The ink of the top band of the shown page, where the header is.
    static int InkOfTop(const QImage& page)
    {
        int ink = 0;
        for (int y = 0; y < page.height() / 8; ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(HeaderFooterJourney, RemoveTakesEveryBoxAwayAndUndoBringsThemBack)
{
    ASSERT_TRUE(person.Start());
    const QString stamped = StampedFile();
    program.Prompter().answerOpenFile({stamped});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 3; }));
    person.Settle();
    ShowEditRow();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoxesOn(i), std::make_pair(1, 1)) << i;
    const int inkBefore = InkOfTop(person.ShownPage());
    EXPECT_GT(inkBefore, 0);

    // No keeps them.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Remove..."));
    EXPECT_EQ(program.Prompter().last().text, kQuestion);
    EXPECT_EQ(BoxesOn(0), std::make_pair(1, 1));

    program.Prompter().answerMessageBox(qx::platform::IDYES);
    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Remove..."));
    EXPECT_EQ(program.Prompter().last().text, kQuestion);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoxesOn(i), std::make_pair(0, 0)) << i;
    person.Idle();
    EXPECT_LT(InkOfTop(person.ShownPage()), inkBefore);

    QString undo;
    for (const QString& entry : person.MenuEntries({QStringLiteral("Edit")}))
        if (entry.startsWith(QStringLiteral("Undo")))
            undo = entry;
    ASSERT_FALSE(undo.isEmpty());
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), undo}));
    person.Idle();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(BoxesOn(i), std::make_pair(1, 1)) << i;
    EXPECT_EQ(InkOfTop(person.ShownPage()), inkBefore);
}

TEST_F(HeaderFooterJourney, CtrlZAfterRemoveOrUpdateGivesEveryPageItsHeaderAndNumberBack)
{
    // Four pages drawing through one shared resources dictionary, as office suites write them.
    qx::pdfcore::Document made =
        qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(4)).document;
    qx::pdfcore::Object shared =
        qx::pdfcore::Object::addIndirect(made, qx::pdfcore::Object::newDictionary(made));
    shared.set("Font", qx::pdfcore::pageDictionary(made, 0).get("Resources").get("Font"));
    for (int i = 0; i < 4; ++i)
        qx::pdfcore::pageDictionary(made, i).set("Resources", shared);
    const QString file =
        person.WriteFile(QStringLiteral("letter.pdf"), qx::pdfcore::saveToMemory(made));
    ASSERT_TRUE(person.Start({file}));
    ShowEditRow();
    const QStringList plain = PagesOf(file, 4);
    ASSERT_EQ(plain.size(), 4);
    // Each page's own text with the header before it and its number after it.
    auto stamped = [&](const QString& header) {
        QStringList pages;
        for (int i = 0; i < 4; ++i)
            pages << header + u' ' + plain[i] + u' ' + QString::number(i + 1);
        return pages;
    };
    auto save = [&] {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        person.Idle();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}), 0);
        return PagesOf(file, 4);
    };
    // A click into the page window, as a person does before the keys.
    auto undo = [&] {
        ASSERT_TRUE(person.ClickPage(0, 150, 390));
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        person.Idle();
    };

    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Add..."), [&](QWidget*) {
        TypeInBox(QStringLiteral("Center Header Text"), QStringLiteral("Letter"));
        auto* footer = person.FindWidget<QPlainTextEdit>(QStringLiteral("Center Footer Text"));
        ASSERT_NE(footer, nullptr);
        ASSERT_TRUE(person.ClickAt(footer->viewport(), footer->viewport()->rect().center()));
        ASSERT_TRUE(person.Click(QStringLiteral("Insert Page Number")));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    const QStringList added = stamped(QStringLiteral("Letter"));
    ASSERT_EQ(save(), added);

    program.Prompter().answerMessageBox(qx::platform::IDYES);
    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Remove..."));
    EXPECT_EQ(program.Prompter().last().text, kQuestion);
    person.Idle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BoxesOn(i), std::make_pair(0, 0)) << i;
    undo();
    EXPECT_EQ(save(), added);

    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Update..."), [&](QWidget*) {
        TypeInBox(QStringLiteral("Center Header Text"), QStringLiteral("Memo"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    EXPECT_EQ(save(), stamped(QStringLiteral("Memo")));
    // An undo after a save changes the file again: the title shows it, closing would ask.
    EXPECT_FALSE(person.MainWindow()->windowTitle().contains(u'*'));
    undo();
    EXPECT_TRUE(person.MainWindow()->windowTitle().contains(u'*'));
    EXPECT_TRUE(program.Host()->GetActiveDocument()->IsModified());
    EXPECT_EQ(save(), added);
}

TEST_F(HeaderFooterJourney, AFileWithoutHeadersAndFootersSaysSo)
{
    const QString plain =
        person.WriteFile(QStringLiteral("plain.pdf"), ProgramFixture::PdfBytes(2));
    ASSERT_TRUE(person.Start({plain}));
    ShowEditRow();
    const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    ChooseFromButton(QStringLiteral("Header&Footer"), QStringLiteral("Remove..."));
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before + 1);
    EXPECT_EQ(program.Prompter().last().text, kNoneFound);
    EXPECT_EQ(program.Prompter().last().flags & 0xF0u, unsigned(qx::platform::MB_ICONINFORMATION));
}

}  // namespace
