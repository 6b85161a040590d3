// The Format toolbar of the running program, driven by a receiver set through GetFormatTools as
// the free-text and content-editing modules will.
#include "program_fixture.h"

#include "editing/format_tool_module.h"
#include "editing/format_tools.h"
#include "editing/format_tools_impl.h"
#include "host/app_impl.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

using qx::test::ProgramFixture;

// Writes down font, size and bold calls as text and ignores the rest. The tests compare the whole
// list, so a repeated or extra call of these three kinds fails them, while calls to the empty
// methods go unnoticed.
class Receiver final : public IPDE_FormatToolsNotify {
public:
    void SetFontName(QString face, QString english) override
    {
        calls.push_back("font " + face.toStdString() + "/" + english.toStdString());
    }
    // std::to_string writes six decimals, so 14 is recorded as "size 14.000000".
    void SetFontSize(float size) override { calls.push_back("size " + std::to_string(size)); }
    void SetTextColor(COLORREF) override {}
    void SetBorderColor(COLORREF, int) override {}
    void SetFillColor(COLORREF, int) override {}
    void SetBold(int b, int u) override
    {
        // The two numbers follow each other without a space: b = 0 and u = 1 give "bold 01".
        calls.push_back("bold " + std::to_string(b) + std::to_string(u));
    }
    void SetItalic(int, int) override {}
    void SetAlignment(int) override {}
    void SetCharSpacing(float) override {}
    void SetHorzScale(int) override {}
    void SetLineLeading(float) override {}
    void SetUnderline(int) override {}
    void SetStrikeOut(int) override {}
    void SetSuperscript(int) override {}
    void SetSubscript(int) override {}
    void IncreaseIndent() override {}
    void DecreaseIndent() override {}
    void SetWordSpacing(float) override {}
    void AlignObjects(int) override {}
    void CenterObjects(int) override {}
    void DistributeObjects(int) override {}
    void SetWritingDirection(int) override {}
    void QueryObjectCommand(int, int*) override {}
    void OnBorderColorClicked(int*) override {}
    void OnFillColorClicked(int*) override {}
    void ApplyAnnotStyle(PDE_AnnotStyle) override {}
    void ReservedHook(int) override {}

    std::vector<std::string> calls;
};

// One idle cycle of the event loop.
void idle()
{
    ProgramFixture::ProcessEvents();
    // Qt emits this signal when the loop is about to wait, which merely processing events need not
    // reach, so it is sent by hand. Tests call idle() before they read button states and box texts
    // that the tools have changed.
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
}

// A failed assertion in SetUp skips the test body but not TearDown, so the pointers start as null
// and TearDown checks the one it uses.
struct FormatToolbarProgram : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(1));
        host = program.Host();
        tools = GetFormatTools(host);
        ASSERT_NE(tools, nullptr);
        bar = dynamic_cast<CPE_ToolBarImpl*>(
            host->GetUIMgr()->FindToolBar(QByteArrayLiteral("Format"), nullptr, 0));
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // The receiver is declared after the program and therefore destroyed first. Without this
        // the tools would keep a pointer to a dead receiver while the program shuts down.
        if (tools)
            tools->SetNotify(nullptr);
    }
    // Null when the bar has no button for the command; the cast leaves a null pointer null.
    QAction* action(int command) const
    {
        auto* button = static_cast<CPE_ToolBarBtnImpl*>(bar->GetButtonByCommand(command));
        return button ? button->BarButton() : nullptr;
    }
    // The combo box of a button that has one, such as font name and font size.
    QComboBox* box(int command) const
    {
        auto* button = static_cast<CPE_ToolBarBtnImpl*>(bar->GetButtonByCommand(command));
        return button ? button->ListWindow() : nullptr;
    }

    ProgramFixture program;
    CPE_AppImpl* host = nullptr;
    IPDE_FormatTools* tools = nullptr;
    CPE_ToolBarImpl* bar = nullptr;
    Receiver receiver;
};

TEST_F(FormatToolbarProgram, AReceiverShowsItsValuesAndHearsTheClicks)
{
    // The bar exists with all its buttons before any receiver is set, but hidden.
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(bar->GetTitle(), QStringLiteral("Format"));
    ASSERT_EQ(bar->CountButtons(), 20);
    CReader_ToolbarButton* superscript = bar->GetButtonByCommand(kCmdFormatSuperscript);
    ASSERT_NE(superscript, nullptr);
    EXPECT_EQ(superscript->GetLabel(), QStringLiteral("Superscript"));
    EXPECT_EQ(bar->GetButtonByCommand(kCmdFormatSubscript)->GetTooltip(),
        QStringLiteral("Type very small letters just below the line of text "));
    ASSERT_NE(box(kCmdFormatFontName), nullptr);
    ASSERT_NE(box(kCmdFormatFontSize), nullptr);
    EXPECT_EQ(bar->GetButtonByCommand(kCmdFormatFontName)->GetEditWnd(),
        box(kCmdFormatFontName)->lineEdit());

    tools->SetNotify(&receiver);
    tools->ShowFormatToolbar(1, 0);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(tools->IsFormatToolbarVisible(), 1);
    // No feature is enabled yet, so after an idle cycle every button must be grey and unchecked.
    idle();
    for (const CPE_ToolBarBtnImpl* button : bar->Buttons()) {
        EXPECT_FALSE(button->BarButton()->isEnabled()) << button->SourceCommandId();
        EXPECT_FALSE(button->BarButton()->isChecked()) << button->SourceCommandId();
    }

    tools->EnableAllFeatures(1);
    tools->SetFontName(QStringLiteral("Times-Roman"));
    tools->SetFontSize(12.5f);
    tools->SetBold(1, 1);
    idle();
    // The name is shown with a space for the hyphen, and a size that is not a whole number with
    // two decimals.
    EXPECT_EQ(box(kCmdFormatFontName)->currentText(), QStringLiteral("Times Roman"));
    EXPECT_EQ(box(kCmdFormatFontSize)->currentText(), QStringLiteral("12.50"));
    QAction* bold = action(kCmdFormatBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_TRUE(bold->isChecked());
    EXPECT_TRUE(box(kCmdFormatFontName)->isEnabled());

    // A click on the real button runs through the frame's routing to the handler.
    QWidget* boldButton = bar->GetToolBarWnd()->widgetForAction(bold);
    ASSERT_NE(boldButton, nullptr);
    QTest::mouseClick(boldButton, Qt::LeftButton, {}, boldButton->rect().center());
    ProgramFixture::ProcessEvents();
    // The list was not cleared before, so this also shows that setting the font, size and bold on
    // the tools above did not call the receiver. Bold was on, so the click turns it off.
    EXPECT_EQ(receiver.calls, std::vector<std::string> {"bold 01"});
    EXPECT_EQ(tools->IsBold(), 0);
    // The checked mark follows the tools' state at idle time, so it is read after a cycle.
    idle();
    EXPECT_FALSE(bold->isChecked());

    // A size the list has is shown whole; the marks are shown once.
    tools->SetFontSize(12);
    tools->SetFontSizeFlag(1);
    idle();
    EXPECT_EQ(box(kCmdFormatFontSize)->currentText(), QStringLiteral("12"));
    // The second cycle must leave this text alone. If every cycle wrote the size again, it would
    // wipe out what a user is typing.
    box(kCmdFormatFontSize)->setEditText(QStringLiteral("typed"));
    idle();
    EXPECT_EQ(box(kCmdFormatFontSize)->currentText(), QStringLiteral("typed"));

    // Entering a size in the box sets the tools and tells the receiver.
    receiver.calls.clear();
    QLineEdit* sizeEdit = box(kCmdFormatFontSize)->lineEdit();
    sizeEdit->setText(QStringLiteral("14"));
    // Return completes the entry; setting the text alone stands for typing that is not finished.
    QTest::keyClick(sizeEdit, Qt::Key_Return);
    ProgramFixture::ProcessEvents();
    EXPECT_FLOAT_EQ(tools->GetFontSize(), 14.0f);
    EXPECT_EQ(receiver.calls, std::vector<std::string> {"size 14.000000"});
    receiver.calls.clear();
    sizeEdit->setText(QStringLiteral("13.5"));  // not listed
    QTest::keyClick(sizeEdit, Qt::Key_Return);
    ProgramFixture::ProcessEvents();
    EXPECT_FLOAT_EQ(tools->GetFontSize(), 13.5f);
    EXPECT_EQ(receiver.calls, std::vector<std::string> {"size 13.500000"});

    // Choosing a face passes its name and English name.
    receiver.calls.clear();
    QComboBox* names = box(kCmdFormatFontName);
    const int dejavu = names->findText(QStringLiteral("DejaVu Sans"));
    // findText gives -1 for a face that is not listed, so this test needs DejaVu Sans on the
    // system.
    ASSERT_GE(dejavu, 0);
    names->setCurrentIndex(dejavu);
    // Changing the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the signal is sent by hand.
    emit names->activated(dejavu);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(receiver.calls, std::vector<std::string> {"font DejaVu Sans/DejaVu Sans"});

    // Feature 6 is the bold button. Hiding and showing it works at once, without an idle cycle.
    tools->ShowFeatureButton(6, 0);
    EXPECT_FALSE(bold->isVisible());
    tools->ShowFeatureButton(6, 1);
    EXPECT_TRUE(bold->isVisible());
    tools->ShowFormatToolbar(0, 2);  // another "which": nothing
    EXPECT_TRUE(bar->IsVisible());
    tools->ShowFormatToolbar(0, 0);
    EXPECT_FALSE(bar->IsVisible());
}

TEST_F(FormatToolbarProgram, DocumentFontsGoOnTopOfTheSystemFaces)
{
    IPDE_Toolbar* service = GetToolbarInterface(host);
    ASSERT_NE(service, nullptr);
    IPDE_SysFont* list = service->GetSysFont();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0);
    // Before any document font is added, the box lists exactly the system faces.
    const int count = tools->GetFontNameCount();
    ASSERT_EQ(count, list->GetCount());
    QString first;
    // Kept for two later checks: as a name that is already listed, and as the entry that must be
    // back on top at the end.
    tools->GetFontNameAt(first, 0);

    const QStringList docs = {QStringLiteral("Zz Doc One"), QStringLiteral("Zz Doc Two")};
    tools->AddFontNames(docs);
    // Two names and one empty entry that parts them from the system faces: the new names are at 0
    // and 1, the empty entry at 2, and the former first face moves to 3.
    ASSERT_EQ(tools->GetFontNameCount(), count + 3);
    QString text;
    EXPECT_EQ(tools->GetFontNameAt(text, 0), docs[0]);
    EXPECT_EQ(tools->GetFontNameAt(text, 1), docs[1]);
    EXPECT_TRUE(tools->GetFontNameAt(text, 2).isEmpty());
    // The empty entry is marked with -1 as its data.
    EXPECT_EQ(box(kCmdFormatFontName)->itemData(2).toInt(), -1);
    EXPECT_EQ(tools->FindFontName(docs[1]), 1);
    EXPECT_EQ(tools->FindFontName(QStringLiteral("No Such Face")), -1);

    // Names all listed add nothing, not even the empty entry.
    tools->AddFontNames(docs);
    // A system face counts as listed too, although it is no document font.
    tools->AddFontNames({first});
    EXPECT_EQ(tools->GetFontNameCount(), count + 3);

    // The empty entry goes with the last document font, so the count drops by three and not by
    // two.
    tools->RemoveFontNames(docs);
    EXPECT_EQ(tools->GetFontNameCount(), count);
    EXPECT_EQ(tools->GetFontNameAt(text, 0), first);
}

TEST_F(FormatToolbarProgram, ColourButtonsShowEveryNewColour)
{
    QAction* text = action(kCmdFormatTextColor);
    ASSERT_NE(text, nullptr);
    // Reads one pixel inside the colour bar of the icon; the mask drops the alpha byte so that
    // only red, green and blue are compared.
    auto barPixel = [&] { return text->icon().pixmap(24, 24).toImage().pixel(10, 19) & 0xFFFFFF; };
    // The colour bar of the image is drawn in the key colour (COLORREF 0xFF9900).
    EXPECT_EQ(barPixel(), 0x0099FFu);
    const struct {
        COLORREF color;
        // COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the outer bytes
        // swap: 0x112233 is shown as 0x332211.
        QRgb shown;
    } colours[] = {
        {0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00}, {0xFF9900, 0x0099FF}, {0x112233, 0x332211}};
    for (const auto& c : colours) {
        // Several colours follow each other, the key colour among them. Recolouring the already
        // painted image by looking for the key colour would work once and then find nothing to
        // replace.
        tools->SetTextColor(c.color);
        EXPECT_EQ(barPixel(), c.shown) << c.color;
    }
}

}  // namespace
