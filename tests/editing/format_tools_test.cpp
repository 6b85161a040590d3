// The format tools, the property tools and the Format toolbar handler of the module "Toolbar",
// over a host that knows only that module (no UI manager, so no toolbar).
#include "editing/format_tool_color_panel.h"
#include "editing/format_tool_module.h"
#include "editing/format_toolbar.h"
#include "editing/format_tools_impl.h"
#include "editing/property_tools.h"
#include "host/app.h"
#include "platform/prompts.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

namespace {

// Stands in for the host. The module pointer is borrowed, not owned, and a test may set it to null
// to make every module lookup fail.
class ModuleApp : public IPDE_App {
public:
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        return name == "Toolbar" ? module : nullptr;
    }
    IPDE_Module* module = nullptr;
};

// Records every call the toolbar makes on its receiver.
class Receiver final : public IPDE_FormatToolsNotify {
public:
    void SetFontName(QString face, QString english) override
    {
        log("font " + face.toStdString() + "/" + english.toStdString());
    }
    // std::to_string on a float writes six decimals, so a size of 12 would be logged as "size
    // 12.000000".
    void SetFontSize(float size) override { log("size " + std::to_string(size)); }
    void SetTextColor(COLORREF c) override { log("text " + std::to_string(c)); }
    // Only the call is recorded for border and fill; the colour and the flag are dropped, so
    // expectations on these entries cannot check them.
    void SetBorderColor(COLORREF, int) override { log("border"); }
    void SetFillColor(COLORREF, int) override { log("fill"); }
    // The two numbers are written without a gap: "bold 10" means value 1, uniform 0.
    void SetBold(int b, int u) override { log("bold " + std::to_string(b) + std::to_string(u)); }
    void SetItalic(int i, int u) override
    {
        log("italic " + std::to_string(i) + std::to_string(u));
    }
    void SetAlignment(int a) override { log("align " + std::to_string(a)); }
    void SetCharSpacing(float) override { log("charspacing"); }
    void SetHorzScale(int p) override { log("scale " + std::to_string(p)); }
    void SetLineLeading(float) override { log("leading"); }
    void SetUnderline(int on) override { log("underline " + std::to_string(on)); }
    void SetStrikeOut(int on) override { log("strike " + std::to_string(on)); }
    void SetSuperscript(int on) override { log("super " + std::to_string(on)); }
    void SetSubscript(int on) override { log("sub " + std::to_string(on)); }
    void IncreaseIndent() override { log("indent+"); }
    void DecreaseIndent() override { log("indent-"); }
    void SetWordSpacing(float) override { log("wordspacing"); }
    void AlignObjects(int how) override { log("alignobjects " + std::to_string(how)); }
    // The empty overrides leave no trace in calls, so a test cannot notice these operations
    // through take().
    void CenterObjects(int) override {}
    void DistributeObjects(int) override {}
    void SetWritingDirection(int) override {}
    // Writes 1 so that a test starting from 0 can tell that the answer came from the receiver.
    void QueryObjectCommand(int kind, int* enabled) override
    {
        log("query " + std::to_string(kind));
        *enabled = 1;
    }
    // Logs the number the handler passes in and does not change it.
    void OnBorderColorClicked(int* which) override { log("borderclick " + std::to_string(*which)); }
    void OnFillColorClicked(int* which) override { log("fillclick " + std::to_string(*which)); }
    void ApplyAnnotStyle(PDE_AnnotStyle) override {}
    void ReservedHook(int) override {}

    // Swapping empties the record, so each take() returns just the calls made since the one
    // before, in order.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;

private:
    void log(std::string s) { calls.push_back(std::move(s)); }
};

using Calls = std::vector<std::string>;

struct ToolsFixture : ::testing::Test {
    ToolsFixture()
    {
        // Has to come before GetFormatTools, which finds the module by asking the app for
        // "Toolbar" and answers null without it.
        app.module = module;
        module->Load(nullptr, &app);
        tools = GetFormatTools(&app);
        handler = module->GetFormatToolbarHandler();
    }
    // The body of a destructor runs before the members are destroyed, so the app and the receiver
    // still exist while the module is released. tools and handler belong to the module and must
    // not be used afterwards.
    ~ToolsFixture() override { static_cast<IPDE_Module*>(module)->Release(); }

    ModuleApp app;
    CPDE_FormatToolModule* module = new CPDE_FormatToolModule;
    IPDE_FormatTools* tools = nullptr;
    CPDE_FormatToolbarHandler* handler = nullptr;
    Receiver receiver;
};

TEST_F(ToolsFixture, FeatureSwitchesStartAsTheTableSaysAndFollowTheMasterSwitch)
{
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->AreAllFeaturesEnabled(), 0);
    // Numbers outside the table answer "enabled", so an unknown feature is never blocked.
    for (int f : {0, 25, -1})
        EXPECT_EQ(tools->IsFeatureEnabled(f), 1) << f;
    for (int f = 1; f <= 20; ++f) {
        // These four features start switched off, which is why the master switch reads 0 at first.
        const bool off = f == 4 || f == 18 || f == 19 || f == 20;
        EXPECT_EQ(tools->IsFeatureEnabled(f), off ? 0 : 1) << f;
    }
    // Overwrites the individual switches, including the four that started off.
    tools->EnableAllFeatures(1);
    EXPECT_EQ(tools->AreAllFeaturesEnabled(), 1);
    for (int f = 1; f <= 20; ++f)
        EXPECT_EQ(tools->IsFeatureEnabled(f), 1) << f;
    tools->EnableFeature(25, 0);  // ignored
    EXPECT_EQ(tools->IsFeatureEnabled(25), 1);
    // Turning the master switch off does not bring back the starting table: feature 6, on at the
    // start, is now off.
    tools->EnableAllFeatures(0);
    EXPECT_EQ(tools->AreAllFeaturesEnabled(), 0);
    EXPECT_EQ(tools->IsFeatureEnabled(6), 0);
}

TEST_F(ToolsFixture, SizeRuleAndFontNameAliases)
{
    // Sizes within a hundredth of zero, on either side, become 9. The 0.5 row shows that 9 is a
    // fixed fallback and not the last good size: 0.0 after 0.5 still stores 9.
    const struct {
        float given, stored;
    } sizes[] = {{0.004f, 9.0f}, {0.5f, 0.5f}, {0.0f, 9.0f}, {-0.009f, 9.0f}, {12.5f, 12.5f}};
    for (const auto& c : sizes) {
        tools->SetFontSize(c.given);
        EXPECT_FLOAT_EQ(tools->GetFontSize(), c.stored) << c.given;
    }
    // Only whole names with exact case are replaced. "Times" becomes "Times Roman", while "times"
    // and "TimesNewRoman" are stored as given.
    const struct {
        const char* given;
        const char* stored;
    } names[] = {{"Times-Roman", "Times Roman"}, {"Times", "Times Roman"}, {"ArialMT", "Arial"},
        {"times", "times"}, {"Arial", "Arial"}, {"TimesNewRoman", "TimesNewRoman"}};
    for (const auto& c : names) {
        tools->SetFontName(QString::fromLatin1(c.given));
        QString out;
        EXPECT_EQ(tools->GetFontName(out), QString::fromLatin1(c.stored)) << c.given;
    }
}

TEST_F(ToolsFixture, StylesColoursAndTheirFlags)
{
    // The getters answer 1 only when the value and the uniform flag are both set. An answer of 0
    // therefore means either "off" or "mixed", and cannot tell them apart.
    const struct {
        int value, uniform, answer;
    } styles[] = {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}};
    for (const auto& c : styles) {
        tools->SetBold(c.value, c.uniform);
        tools->SetItalic(c.value, c.uniform);
        EXPECT_EQ(tools->IsBold(), c.answer);
        EXPECT_EQ(tools->IsItalic(), c.answer);
    }

    // Starts at 1, which is none of the defaults, so each getter is seen to write the colour even
    // when it returns 0. COLORREF keeps red in the low byte: 0xFF0000 is blue and 0x0000FF red.
    COLORREF color = 1;
    EXPECT_EQ(tools->GetTextColor(&color), 0);
    EXPECT_EQ(color, 0xFF0000u);
    EXPECT_EQ(tools->GetBorderColor(&color), 0);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(tools->GetFillColor(&color), 1);
    EXPECT_EQ(color, 0u);
    tools->SetTextColor(0x123456);
    // The second argument comes back as the return value of the matching getter. It starts as 0
    // for the border and 1 for the fill, and both are reversed here. GetTextColor has no such flag
    // to follow and stays at 0.
    tools->SetBorderColor(0x00FF00, 1);
    tools->SetFillColor(0x0000FF, 0);
    EXPECT_EQ(tools->GetTextColor(&color), 0);
    EXPECT_EQ(color, 0x123456u);
    EXPECT_EQ(tools->GetBorderColor(&color), 1);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(tools->GetFillColor(&color), 0);
    // The same colour again with flag 0: the flag changes on its own, without a change of colour.
    tools->SetBorderColor(0x00FF00, 0);
    EXPECT_EQ(tools->GetBorderColor(&color), 0);

    int value = 7;
    // Answers 0 and leaves the caller's variable untouched.
    EXPECT_EQ(tools->GetModuleValue(&value), 0);
    EXPECT_EQ(value, 7);
}

TEST_F(ToolsFixture, PropertyToolsStartDisabledAndTakeTheFormatToolsValue)
{
    IPDE_PropertyTools* property = GetPropertyTools(&app);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetValue(), 100);
    EXPECT_EQ(property->IsEnabled(), 0);
    COLORREF color = 0;
    EXPECT_EQ(property->GetColor(&color), 0);
    EXPECT_EQ(color, 0x00FFADu);
    EXPECT_EQ(property->IsPropertyToolbarVisible(), 0);
    property->ShowPropertyToolbar(1, 0);  // no "Property" toolbar: nothing

    // The format tools pass the value on to the property tools, so both getters read the same 40.
    tools->SetPropertyToolValue(40);
    EXPECT_EQ(property->GetValue(), 40);
    EXPECT_EQ(tools->GetPropertyToolValue(), 40);

    qx::view::PDE_CmdUI ui;
    EXPECT_EQ(module->GetPropertyToolbarHandler()->Update(1, &ui), 0);
    EXPECT_FALSE(ui.enabled);
    property->SetEnabled(1);
    // A fresh object, because the first one still carries what the disabled update set. When
    // enabled, the handler returns 1 without calling enable at all and only clears the check.
    qx::view::PDE_CmdUI enabled;
    EXPECT_EQ(module->GetPropertyToolbarHandler()->Update(1, &enabled), 1);
    EXPECT_FALSE(enabled.enableSet);
    EXPECT_TRUE(enabled.checkSet);
    EXPECT_FALSE(enabled.checked);
}

TEST_F(ToolsFixture, WithoutTheToolbarTheListOperationsAnswerAsForAMissingList)
{
    // -1 stands for "no list", which a caller can tell from an empty list's 0.
    EXPECT_EQ(tools->GetFontNameCount(), -1);
    EXPECT_EQ(tools->FindFontName(QStringLiteral("Arial")), 0);
    QString out = QStringLiteral("x");
    EXPECT_TRUE(tools->GetFontNameAt(out, 0).isEmpty());
    // Nothing to compare here: adding, removing, showing and hiding just have to return quietly
    // when there is no toolbar.
    tools->AddFontNames({QStringLiteral("A")});
    tools->RemoveFontNames({QStringLiteral("A")});
    EXPECT_EQ(tools->IsFormatToolbarVisible(), 0);
    tools->ShowFormatToolbar(1, 0);
    tools->ShowFeatureButton(6, 0);
    EXPECT_EQ(tools->GetToolbarModule(), module);
    EXPECT_EQ(tools->GetFormatToolbarHandler(), handler);

    // The forwarding operations need a receiver.
    int enabled = 0;
    // Without a receiver the call is dropped and enabled keeps the caller's 0.
    tools->QueryObjectCommand(3, &enabled);
    EXPECT_EQ(enabled, 0);
    tools->SetNotify(&receiver);
    tools->QueryObjectCommand(3, &enabled);
    tools->AlignObjects(5);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(receiver.take(), (Calls {"query 3", "alignobjects 5"}));
}

TEST_F(ToolsFixture, ClicksToggleTheToolsAndTellTheReceiver)
{
    tools->SetNotify(&receiver);
    // Bold twice: back to the start, on both sides.
    EXPECT_EQ(handler->Click(kCmdFormatBold), 1);
    EXPECT_EQ(tools->IsBold(), 1);
    EXPECT_EQ(handler->Click(kCmdFormatBold), 1);
    EXPECT_EQ(tools->IsBold(), 0);
    // "11" is value 1 with uniform 1, "01" the second click's value 0; the selection counts as
    // uniform from the start.
    EXPECT_EQ(receiver.take(), (Calls {"bold 11", "bold 01"}));
    // A mixed selection still toggles the stored value and passes uniform 0.
    tools->SetItalic(0, 0);
    // The stored 0 flips to 1 and goes out with uniform 0 as "italic 10". IsItalic needs both to
    // be 1, so it still answers 0.
    handler->Click(kCmdFormatItalic);
    EXPECT_EQ(receiver.take(), (Calls {"italic 10"}));
    EXPECT_EQ(tools->IsItalic(), 0);  // still mixed

    // Superscript while subscript is on clears subscript in the tools only.
    tools->SetSubscript(1);
    handler->Click(kCmdFormatSuperscript);
    EXPECT_EQ(tools->IsSuperscript(), 1);
    EXPECT_EQ(tools->IsSubscript(), 0);
    // Only "super 1" is sent. The receiver is not told that subscript went off, so it has to know
    // itself that the two exclude each other.
    EXPECT_EQ(receiver.take(), (Calls {"super 1"}));
    handler->Click(kCmdFormatSubscript);
    EXPECT_EQ(tools->IsSuperscript(), 0);
    EXPECT_EQ(receiver.take(), (Calls {"sub 1"}));

    // Alignment: only a change is passed on.
    handler->Click(kCmdFormatAlignLeft);
    // Left is the starting alignment, so this click changes nothing and sends nothing.
    EXPECT_TRUE(receiver.take().empty());
    handler->Click(kCmdFormatAlignRight);
    EXPECT_EQ(tools->GetAlignment(), 2);
    EXPECT_EQ(receiver.take(), (Calls {"align 2"}));

    // Border and fill open no panel and change no colour.
    COLORREF border = 0, fill = 0;
    tools->GetBorderColor(&border);
    tools->GetFillColor(&fill);
    handler->Click(kCmdFormatBorderColor);
    handler->Click(kCmdFormatFillColor);
    // The number tells which colour was clicked: 0 for the border, 1 for the fill.
    EXPECT_EQ(receiver.take(), (Calls {"borderclick 0", "fillclick 1"}));
    COLORREF after = 0;
    tools->GetBorderColor(&after);
    EXPECT_EQ(after, border);
    tools->GetFillColor(&after);
    EXPECT_EQ(after, fill);

    // Values set beforehand are passed as they stand; toggles flip.
    tools->SetHorzScale(80);
    // No list knows this face, so it has no English name to look up and the receiver gets the same
    // text for both.
    tools->SetFontName(QStringLiteral("Unknown-Face"));
    handler->Click(kCmdFormatHorzScale);
    handler->Click(kCmdFormatUnderline);
    handler->Click(kCmdFormatStrikeOut);
    handler->Click(kCmdFormatIncreaseIndent);
    handler->Click(kCmdFormatFontName);
    EXPECT_EQ(receiver.take(),
        (Calls {
            "scale 80", "underline 1", "strike 1", "indent+", "font Unknown-Face/Unknown-Face"}));
    EXPECT_EQ(tools->IsUnderline(), 1);

    // Commands the handler does not serve answer 0, so a caller can tell them from handled clicks,
    // which answer 1.
    EXPECT_EQ(handler->Click(3337), 0);
    EXPECT_EQ(handler->Click(3358), 0);
    // Without a receiver the stored values still change.
    tools->SetNotify(nullptr);
    EXPECT_EQ(handler->Click(kCmdFormatUnderline), 1);
    // The click flipped underline from the 1 left by the earlier click.
    EXPECT_EQ(tools->IsUnderline(), 0);
}

TEST_F(ToolsFixture, ClicksNeedTheModule)
{
    tools->SetNotify(&receiver);
    // The handler looks the tools up through the app on each click, so clearing the pointer is
    // enough to stop it. The module itself is still alive: tools stays usable, and the fixture
    // releases the module through its own pointer.
    app.module = nullptr;
    EXPECT_EQ(handler->Click(kCmdFormatBold), 0);
    EXPECT_EQ(tools->IsBold(), 0);
    EXPECT_TRUE(receiver.take().empty());
    EXPECT_EQ(GetFormatTools(&app), nullptr);
    EXPECT_EQ(GetPropertyTools(&app), nullptr);
    EXPECT_EQ(GetToolbarInterface(&app), nullptr);
}

TEST_F(ToolsFixture, UpdatesDisableEverythingUntilAllFeaturesAreEnabled)
{
    for (const qx::editing::FormatControl& c : qx::editing::kFormatControls) {
        // A new object for each command, so that no state set for one control can satisfy the
        // checks for the next.
        qx::view::PDE_CmdUI ui;
        EXPECT_EQ(handler->Update(c.command, &ui), 0) << c.command;
        // A disabled control is set explicitly to greyed and unchecked, not merely left alone.
        // enableSet and checkSet tell the two apart.
        EXPECT_TRUE(ui.enableSet && !ui.enabled) << c.command;
        EXPECT_TRUE(ui.checkSet && !ui.checked) << c.command;
    }
    // Disabled updates do not count as the first one, so the font list is not built while the
    // controls are off.
    EXPECT_FALSE(handler->HadFirstUpdate());
    EXPECT_FALSE(module->IsFontListBuilt());

    tools->EnableAllFeatures(1);
    tools->SetBold(1, 1);
    tools->SetAlignment(1);
    tools->SetUnderline(1);
    // The alignment buttons act as a group: alignment 1 checks the centre button and leaves the
    // left one unchecked. A colour button has no on state and stays unchecked.
    const struct {
        int command;
        bool checked;
    } checks[] = {{kCmdFormatBold, true}, {kCmdFormatItalic, false}, {kCmdFormatAlignLeft, false},
        {kCmdFormatAlignCenter, true}, {kCmdFormatUnderline, true}, {kCmdFormatStrikeOut, false},
        {kCmdFormatTextColor, false}};
    for (const auto& c : checks) {
        qx::view::PDE_CmdUI ui;
        EXPECT_EQ(handler->Update(c.command, &ui), 1) << c.command;
        EXPECT_TRUE(ui.enabled) << c.command;
        EXPECT_EQ(ui.checked, c.checked) << c.command;
    }
    // The first enabled update builds the font list.
    EXPECT_TRUE(handler->HadFirstUpdate());
    EXPECT_TRUE(module->IsFontListBuilt());

    // A mixed bold state leaves the check as it is; a switched-off feature disables.
    tools->SetBold(1, 0);
    // Feature 14 governs underline. Underline is still on in the tools, yet its button must show
    // unchecked while the feature is off.
    tools->EnableFeature(14, 0);
    qx::view::PDE_CmdUI bold, underline;
    handler->Update(kCmdFormatBold, &bold);
    handler->Update(kCmdFormatUnderline, &underline);
    EXPECT_FALSE(bold.checkSet);
    EXPECT_TRUE(underline.enableSet && !underline.enabled && !underline.checked);
    // A null object is accepted and answered with 0.
    EXPECT_EQ(handler->Update(1, nullptr), 0);
}

TEST(FormatToolbar, SizeTextAndRecolouring)
{
    // Whole sizes lose their decimals, others get two. The fraction is measured from the whole
    // number below: 12.004 is 0.004 above 12 and prints "12", but 9.999 is 0.999 above 9, so it
    // takes two decimals and rounds to "10.00".
    const struct {
        float size;
        const char* text;
    } sizes[] = {{12, "12"}, {12.5f, "12.50"}, {12.004f, "12"}, {9.999f, "10.00"}, {0.25f, "0.25"}};
    for (const auto& c : sizes)
        EXPECT_EQ(qx::editing::formatFontSizeText(c.size), QString::fromLatin1(c.text)) << c.size;

    // Key pixels take the colour, alpha stays; the source keeps its key pixels.
    QImage image(2, 1, QImage::Format_ARGB32);
    // Red 0x00, green 0x99 and blue 0xFF make the COLORREF 0xFF9900, the key colour passed below.
    // The half alpha shows that matching ignores it and that it survives.
    image.setPixel(0, 0, qRgba(0x00, 0x99, 0xFF, 0x80));
    image.setPixel(1, 0, qRgb(1, 2, 3));
    const QImage red = qx::editing::recolored(image, 0xFF9900, 0x0000FF);
    EXPECT_EQ(red.pixel(0, 0), qRgba(0xFF, 0, 0, 0x80));
    EXPECT_EQ(red.pixel(1, 0), qRgb(1, 2, 3));
    // Works on the same image again, which only finds the key colour if the first call left its
    // source unchanged.
    const QImage green = qx::editing::recolored(image, 0xFF9900, 0x00FF00);
    EXPECT_EQ(green.pixel(0, 0), qRgba(0, 0xFF, 0, 0x80));
}

TEST(FormatToolColorPanel, CellsHotCellAndChoices)
{
    // Cells 1 to 4 deepen from pale to full red. Cells 85 to 91 run from white to black; 88 is the
    // middle, where 127.5 rounds up to 128.
    const struct {
        int cell;
        int r, g, b;
    } cells[] = {{0, 255, 255, 255}, {1, 255, 191, 191}, {4, 255, 0, 0}, {85, 255, 255, 255},
        {88, 128, 128, 128}, {91, 0, 0, 0}};
    for (const auto& c : cells)
        EXPECT_EQ(CPDE_FormatToolColorPanel::CellColor(c.cell, 0x123456),
            COLORREF(c.r | c.g << 8 | c.b << 16))
            << c.cell;
    // Cell 92 has no colour of its own and returns the one passed in.
    EXPECT_EQ(CPDE_FormatToolColorPanel::CellColor(92, 0x123456), 0x123456u);

    // The hot cell is the one whose colour equals the current colour. A colour in no cell, such as
    // 0x123456, falls to cell 92. When "none" is allowed and chosen it wins over the colour: red
    // would be cell 4, but the last row expects 0.
    const struct {
        COLORREF color;
        int none;
        int allowNone;
        int hot;
    } hots[] = {{0x123456, 0, 0, 92}, {0x0000FF, 0, 0, 4}, {0, 0, 0, 91}, {0x0000FF, 1, 1, 0}};
    for (const auto& c : hots) {
        CPDE_FormatToolColorPanel panel(nullptr, QRect(10, 10, 0, 0), nullptr, c.allowNone);
        panel.SetColor(c.color);
        panel.SetNoneChosen(c.none);
        // Called directly, without showing the panel. The colour and the none flag are set first,
        // as the hot cell depends on them.
        panel.OnInitDialog();
        EXPECT_EQ(panel.HotCell(), c.hot) << c.color;
    }

    // A click on a cell chooses its colour; Escape cancels.
    {
        CPDE_FormatToolColorPanel panel(nullptr, QRect(10, 10, 0, 0), nullptr, 1);
        panel.SetColor(0x123456);
        panel.show();
        // CellAt must undo CellRect, otherwise the click below would reach another cell.
        EXPECT_EQ(panel.CellAt(panel.CellRect(4).center()), 4);
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.CellRect(4).center());
        EXPECT_EQ(panel.result(), qx::platform::IDOK);
        EXPECT_EQ(panel.GetColor(), 0x0000FFu);
        EXPECT_EQ(panel.IsNoneChosen(), 0);
    }
    {
        CPDE_FormatToolColorPanel panel(nullptr, QRect(10, 10, 0, 0), nullptr, 1);
        panel.show();
        // Where "none" is allowed, cell 0 is that choice instead of plain white. The panel still
        // ends with IDOK, so a caller has to ask IsNoneChosen before using the colour.
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.CellRect(0).center());
        EXPECT_EQ(panel.result(), qx::platform::IDOK);
        EXPECT_EQ(panel.IsNoneChosen(), 1);
    }
    {
        CPDE_FormatToolColorPanel panel(nullptr, QRect(10, 10, 0, 0), nullptr, 0);
        panel.SetColor(0x123456);
        panel.show();
        QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_EQ(panel.result(), qx::platform::IDCANCEL);
        // Cancelling keeps the colour that was set before the panel opened.
        EXPECT_EQ(panel.GetColor(), 0x123456u);
    }
    // "More color..." asks the colour dialog; its Cancel cancels the panel.
    qx::platform::ScriptedPrompter prompter;
    // Declared after the prompter, so it is destroyed first and the prompter outlives its use.
    qx::platform::ScopedPrompter scope(&prompter);
    // Answers are used up in the order given, so these two must match the rows of the table below:
    // first a colour, then a cancel.
    prompter.answerColor(QColor(10, 20, 30));
    prompter.answerCancel(qx::platform::PromptKind::Color);
    const struct {
        int result;
        COLORREF color;
    } more[] = {{qx::platform::IDOK, COLORREF(10 | 20 << 8 | 30 << 16)},
        {qx::platform::IDCANCEL, 0x123456}};
    for (const auto& c : more) {
        // Each row needs its own panel, since a click on cell 92 closes it either way.
        CPDE_FormatToolColorPanel panel(nullptr, QRect(10, 10, 0, 0), nullptr, 0);
        panel.SetColor(0x123456);
        panel.show();
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.CellRect(92).center());
        EXPECT_EQ(panel.result(), c.result);
        EXPECT_EQ(panel.GetColor(), c.color);
    }
}

}  // namespace
