// The shell's small dialogs driven through their controls: go to page, zoom to, the password
// message, the Save As type choice, blank-page sizes and the reload question.
#include "shell/blank_page_dlg.h"
#include "shell/shell_dialogs.h"

#include "platform/prompts.h"
#include "qx_test_app.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using qx::platform::PromptKind;
using qx::platform::ScopedPrompter;
using qx::platform::ScriptedPrompter;

// Widgets need an application object, so ensureApp runs before each test body. Message boxes
// raised by a dialog end up in the scripted prompter, where the tests count them and read their
// text.
class ShellDialogs : public ::testing::Test {
protected:
    void SetUp() override { qx::test::ensureApp(); }
    ScriptedPrompter prompter;
    // Declared after prompter, so it is built with a finished object and destroyed before the
    // object whose address it holds.
    ScopedPrompter scope {&prompter};
};

// Leading digits are read and whatever follows them is dropped, so "12abc" gives 12. With 20 pages
// the accepted range is 1 to 20: 0 and 21 fall just outside it, and an empty entry has no number
// at all.
TEST_F(ShellDialogs, GoToPageTakesLeadingDigitsWithinTheDocument)
{
    struct Case {
        const char* typed;
        int page;  // 0: refused with the message
    };
    const Case cases[] = {{"12abc", 12}, {"20", 20}, {"1", 1}, {"0", 0}, {"21", 0}, {"", 0}};
    for (const Case& c : cases) {
        prompter.clear();
        CPDF_DlgGoToPage dialog(4, 20, nullptr);
        dialog.OnInitDialog();
        // The constructor takes a zero-based page, so 4 is shown as 5, while GetPage answers the
        // one-based number as typed.
        EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("5"));
        EXPECT_EQ(dialog.CountText()->text(), QStringLiteral("20"));
        dialog.Edit()->setText(QString::fromUtf8(c.typed));
        const bool taken = dialog.OnOK();
        EXPECT_EQ(taken, c.page != 0) << c.typed;
        if (c.page != 0) {
            EXPECT_EQ(dialog.GetPage(), c.page) << c.typed;
            EXPECT_EQ(prompter.count(PromptKind::MessageBox), 0);
        } else {
            // A hard stop, because last() below is meaningful only after a box was raised.
            ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1) << c.typed;
            // The message quotes the whole typed text, not the number read from it.
            EXPECT_EQ(prompter.last().text,
                QStringLiteral(
                    "The page number '%1' you inputted cannot be found in this document.")
                    .arg(QString::fromUtf8(c.typed)));
            // Only the bits under the 0xF0 mask are compared; the other flags are left open.
            EXPECT_EQ(prompter.last().flags & 0xF0u, 48u);
        }
    }
}

TEST_F(ShellDialogs, ZoomToReadsTypedPercentagesNamesAndLimits)
{
    // In mode 1 the zoom is a factor, so "150" and "150%" both give 1.5. Out-of-range numbers are
    // still taken after one message, moved to the nearest limit: 0 becomes 0.083 and 7000 becomes
    // 64. Text that is neither a number nor a known name is refused after two messages.
    struct Case {
        const char* typed;
        bool taken;
        int mode;
        double zoom;
        int messages;
    };
    const Case cases[] = {
        {"150", true, 1, 1.5, 0},
        {"150%", true, 1, 1.5, 0},
        {"12.5", true, 1, 0.125, 0},
        {"0", true, 1, 0.083, 1},
        {"7000", true, 1, 64.0, 1},
        {"Fit Width", true, 4, 0, 0},
        {"abc", false, 0, 0, 2},
    };
    for (const Case& c : cases) {
        prompter.clear();
        CPDF_DlgZoomToPage dialog(1.0, nullptr);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.Combo()->currentText(), QStringLiteral("100%"));
        dialog.Combo()->setCurrentText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.OnOK(), c.taken) << c.typed;
        EXPECT_EQ(prompter.count(PromptKind::MessageBox), c.messages) << c.typed;
        if (!c.taken)
            continue;
        EXPECT_EQ(dialog.GetMode(), c.mode) << c.typed;
        // Named modes such as "Fit Width" carry no factor to compare. The tolerance absorbs the
        // rounding of the percentage conversion.
        if (c.mode == 1)
            EXPECT_NEAR(dialog.GetZoom(), c.zoom, 1e-9) << c.typed;
    }
}

TEST_F(ShellDialogs, ZoomToListItemsGiveModesAndPresets)
{
    CPDF_DlgZoomToPage dialog(1.0, nullptr);
    dialog.OnInitDialog();
    // The four named modes come before the 19 percentages, so index 1 is a mode and index 4 is the
    // first preset.
    ASSERT_EQ(dialog.Combo()->count(), 4 + 19);
    dialog.Combo()->setCurrentIndex(1);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.GetMode(), 3);
    // The same dialog is confirmed a second time, which shows that OnOK reads the current item
    // again and keeps nothing from the first answer.
    dialog.Combo()->setCurrentIndex(4);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.GetMode(), 1);
    // The smallest preset is 0.0833, slightly above the 0.083 that a typed value is limited to, so
    // the two must not be treated as one constant.
    EXPECT_DOUBLE_EQ(dialog.GetZoom(), 0.0833);
}

TEST_F(ShellDialogs, PasswordMessageDropsPdfThenThreeCharactersAtATime)
{
    const QString pattern = QStringLiteral("'%s' is password protected.");
    QFont font;
    // A pixel size keeps the metrics independent of the screen's resolution.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString stem = QStringLiteral("quarterly_statement_of_accounts_for_the_northern_region");
    // Wide enough for about the first 19 characters of the name with the quotes and "is", plus 4
    // pixels of slack, and two lines high. The full 55-character stem cannot fit, so shortening
    // has to happen.
    const QSize area(metrics.horizontalAdvance(QStringLiteral("'quarterly_statement' is")) + 4,
        metrics.lineSpacing() * 2);
    const QString text =
        CPDF_DlgPassword::FitMessage(pattern, stem + QStringLiteral(".PDF"), metrics, area);
    // The slice below depends on this marker: without it indexOf gives -1 and the extracted text
    // would not be the shortened name.
    ASSERT_TRUE(text.contains(QStringLiteral("...'"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".PDF")));
    // Takes what stands between the opening quote at position 0 and the dots. If the dots start at
    // 20, mid(1, 19) returns characters 1 to 19.
    const QString shown = text.mid(1, text.indexOf(QStringLiteral("...'")) - 1);
    EXPECT_TRUE(stem.startsWith(shown));
    // The extension goes first, then three characters at a time from the end, so the 55-character
    // stem can stop at 52, 49, 46 and so on.
    EXPECT_EQ((stem.size() - shown.size()) % 3, 0);
    // It fits (in height and width), and three characters more would not have.
    const auto fits = [&](const QString& t) {
        // The 10000-pixel height leaves room for any number of wrapped lines, so the real height
        // is measured. The width is checked too, because a long name without spaces cannot wrap
        // and sticks out sideways.
        const QRect r = metrics.boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, t);
        return r.height() <= area.height() && r.width() <= area.width();
    };
    EXPECT_TRUE(fits(text));
    QString longer = pattern;
    // Rebuilds the step before the final one. If this text fitted as well, the name would have
    // been cut further than needed.
    longer.replace(QLatin1String("%s"), stem.left(shown.size() + 3) + QStringLiteral("..."));
    EXPECT_FALSE(fits(longer));

    // A name that fits stays whole.
    EXPECT_EQ(
        CPDF_DlgPassword::FitMessage(pattern, QStringLiteral("a.pdf"), metrics, QSize(900, 200)),
        QStringLiteral("'a.pdf' is password protected."));
}

TEST_F(ShellDialogs, SaveAsTypeChoiceSetsTheCodeAndSettings)
{
    // The filter is a list of label and pattern pairs separated by bars and closed by a double
    // bar. OnTypeChange counts the pairs from 1: PDF is 1, Text 2, Word 3.
    CPDF_DlgFileSaveAs dialog(0, QStringLiteral("pdf"), QStringLiteral("report.pdf"),
        QStringLiteral("PDF Files (*.pdf)|*.pdf|Text (*.TXT)|*.TXT|Word (*.docx)|*.docx||"),
        nullptr);
    // Entries from 2 on are the special ones here: 2 gives code 11 and 3 gives code 12, while
    // entry 1 stays at 0.
    dialog.SetSpecialTypeIndex(2);
    dialog.OnTypeChange(2);
    EXPECT_EQ(qx::shell::LastSaveAsChoice().code, 11);
    // The pattern is written as *.TXT, but the extension is handed on in lower case.
    EXPECT_EQ(qx::shell::LastSaveAsChoice().extension, QStringLiteral("txt"));
    dialog.OnTypeChange(3);
    EXPECT_EQ(qx::shell::LastSaveAsChoice().code, 12);
    EXPECT_EQ(qx::shell::LastSaveAsChoice().extension, QStringLiteral("docx"));
    // The choice is read through a free function and not from the dialog, so going back to PDF has
    // to replace the code that Word left behind.
    dialog.OnTypeChange(1);
    EXPECT_EQ(qx::shell::LastSaveAsChoice().code, 0);
    ASSERT_NE(dialog.SettingsButton(), nullptr);
    EXPECT_FALSE(dialog.SettingsButton()->isEnabled());
}

TEST_F(ShellDialogs, SaveAsSettingsSitsUnderCancelWiderForSomeLanguages)
{
    // OK ends at y 64 and Cancel starts at 70. The same gap is kept below Cancel, which ends at
    // 94, so Settings starts at 100.
    const QRect ok(300, 40, 80, 24), cancel(300, 70, 80, 24);  // 6 pixels apart
    struct Case {
        int language;
        QRect place;
    };
    // The last four languages get a button 16 pixels wider that starts 14 pixels further left, so
    // its right edge lies at 382 against Cancel's 380. The vertical place and the height do not
    // change.
    for (const Case& test : {Case {0, QRect(300, 100, 80, 24)}, Case {15, QRect(300, 100, 80, 24)},
             Case {49016, QRect(286, 100, 96, 24)}, Case {49025, QRect(286, 100, 96, 24)},
             Case {49029, QRect(286, 100, 96, 24)}, Case {49039, QRect(286, 100, 96, 24)}}) {
        EXPECT_EQ(CPDF_DlgFileSaveAs::SettingsButtonRect(ok, cancel, test.language), test.place)
            << test.language;
    }

    // In the dialog it keeps to its Cancel button.
    CPDF_DlgFileSaveAs dialog(0, QStringLiteral("pdf"), QStringLiteral("report.pdf"),
        QStringLiteral("PDF Files (*.pdf)|*.pdf||"), nullptr);
    dialog.show();
    dialog.resize(700, 500);
    // Lets the pending show, resize and layout events run; positions read earlier could still be
    // the old ones.
    QCoreApplication::processEvents();
    QPushButton* button = dialog.SettingsButton();
    QPushButton* cancelButton = nullptr;
    // Cancel is recognised by its text, with contains() so that a mnemonic mark in front of the
    // word does not matter.
    for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
        if (candidate != button && candidate->text().contains(QStringLiteral("Cancel")))
            cancelButton = candidate;
    ASSERT_NE(cancelButton, nullptr);
    // Cancel may sit in a nested widget, so its origin is mapped into the dialog's coordinates
    // before the two buttons are compared.
    const QPoint cancelAt = cancelButton->mapTo(&dialog, QPoint(0, 0));
    EXPECT_EQ(button->x(), cancelAt.x());
    EXPECT_EQ(button->width(), cancelButton->width());
    EXPECT_GT(button->y(), cancelAt.y());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(dialog.rect().contains(button->geometry()));
}

TEST_F(ShellDialogs, BlankPageSizes)
{
    // act runs between OnInitDialog and OnOK. Width and height are in points, and a refused entry
    // is expected to leave the initial 612 x 792.
    struct Case {
        const char* name;
        std::function<void(CPE_BlankPageSettingDlg&)> act;
        bool accepted;
        float width;
        float height;
    };
    // A null size or a negative direction leaves that list alone, so a case can change one list at
    // a time. OnSizeChange runs last and sees both lists as set.
    auto choose = [](CPE_BlankPageSettingDlg& d, const char* size, int direction) {
        if (size)
            d.SizeList()->setCurrentText(QString::fromUtf8(size));
        if (direction >= 0)
            d.DirectionList()->setCurrentIndex(direction);
        d.OnSizeChange();
    };
    // The unit is applied before the texts are set, because OnUnitChange rewrites both edits with
    // the current size and would overwrite typed numbers. A null text keeps what it wrote.
    auto custom = [](CPE_BlankPageSettingDlg& d, int unit, const char* w, const char* h) {
        d.SetMode(1);
        d.UnitList()->setCurrentIndex(unit);
        d.OnUnitChange();
        if (w)
            d.WidthEdit()->setText(QString::fromUtf8(w));
        if (h)
            d.HeightEdit()->setText(QString::fromUtf8(h));
    };
    // Inches count 72 points (8.5 gives 612) and picas 12 (10 gives 120). Landscape swaps
    // Tabloid's 792 x 1224 whichever list is changed first. The untouched centimeters case checks
    // that converting 612 points to text and back loses less than the tolerance. A zero width and
    // a height of 201 inches are refused.
    const Case cases[] = {
        {"no change", [](CPE_BlankPageSettingDlg&) {}, true, 612, 792},
        {"Tabloid then Landscape",
            [&](CPE_BlankPageSettingDlg& d) {
                choose(d, "Tabloid", -1);
                choose(d, nullptr, 1);
            },
            true, 1224, 792},
        {"Landscape then Tabloid",
            [&](CPE_BlankPageSettingDlg& d) {
                choose(d, nullptr, 1);
                choose(d, "Tabloid", -1);
            },
            true, 1224, 792},
        {"Postcard", [&](CPE_BlankPageSettingDlg& d) { choose(d, "Postcard", 0); }, true, 283.46f,
            419.53f},
        {"Inches 8.5 x 11", [&](CPE_BlankPageSettingDlg& d) { custom(d, 1, "8.5", "11"); }, true,
            612, 792},
        {"Centimeters untouched",
            [&](CPE_BlankPageSettingDlg& d) { custom(d, 2, nullptr, nullptr); }, true, 612, 792},
        {"Picas 10 x 20", [&](CPE_BlankPageSettingDlg& d) { custom(d, 3, "10", "20"); }, true, 120,
            240},
        {"zero width", [&](CPE_BlankPageSettingDlg& d) { custom(d, 0, "0", "100"); }, false, 612,
            792},
        {"too tall", [&](CPE_BlankPageSettingDlg& d) { custom(d, 1, "10", "201"); }, false, 612,
            792},
    };
    for (const Case& c : cases) {
        prompter.clear();
        // A new dialog per case, so no mode, unit or size carries over to the next.
        CPE_BlankPageSettingDlg dialog(nullptr);
        dialog.OnInitDialog();
        ASSERT_EQ(dialog.FixedSizes().size(), 10u);
        c.act(dialog);
        EXPECT_EQ(dialog.OnOK(), c.accepted) << c.name;
        EXPECT_EQ(prompter.count(PromptKind::MessageBox), c.accepted ? 0 : 1) << c.name;
        EXPECT_NEAR(dialog.GetWidth(), c.width, 0.01) << c.name;
        EXPECT_NEAR(dialog.GetHeight(), c.height, 0.01) << c.name;
    }
}

// The dialog starts with the fixed sizes active. Mode 1 swaps the two groups, so the size list and
// the custom fields are not enabled together.
TEST_F(ShellDialogs, BlankPageControlsFollowTheMode)
{
    CPE_BlankPageSettingDlg dialog(nullptr);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.SizeList()->isEnabled());
    EXPECT_FALSE(dialog.WidthEdit()->isEnabled());
    EXPECT_FALSE(dialog.UnitList()->isEnabled());
    dialog.SetMode(1);
    EXPECT_FALSE(dialog.SizeList()->isEnabled());
    EXPECT_TRUE(dialog.WidthEdit()->isEnabled());
    EXPECT_TRUE(dialog.HeightEdit()->isEnabled());
    EXPECT_TRUE(dialog.UnitList()->isEnabled());
    // The edits show the size in the unit.
    dialog.UnitList()->setCurrentIndex(1);
    // 612 / 72 is 8.5 and 792 / 72 is 11, shown without trailing zeros.
    dialog.OnUnitChange();
    EXPECT_EQ(dialog.WidthEdit()->text(), QStringLiteral("8.5"));
    EXPECT_EQ(dialog.HeightEdit()->text(), QStringLiteral("11"));
}

}  // namespace
