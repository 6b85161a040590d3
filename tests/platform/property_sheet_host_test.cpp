// The property-sheet host with a driver of the test: pages added through the host's callback,
// Apply and OK sending PSN_APPLY, a page that refuses keeping the sheet open, Cancel sending
// PSN_RESET, and the driver's result.
#include "platform/property_sheet_host.h"

#include "test_app.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVariant>

namespace {

using namespace qx::platform;

// Page procedures are plain function pointers with no context of their own, so they report to the
// test through these globals. The test resets both for each case.
QStringList g_log;
std::intptr_t g_refuse = 0;  // the page that answers PSNRET_INVALID (1 or 2), 0 none

// The template argument gives each page a function address of its own while the body stays shared.
template <int Page> std::intptr_t pageProc(UiWindow window, std::uint32_t msg, UiWParam, UiLParam l)
{
    auto* widget = static_cast<QWidget*>(window);
    if (msg == WM_INITDIALOG) {
        new QLabel(QStringLiteral("page %1").arg(Page), widget);
        g_log << QStringLiteral("init %1").arg(Page);
    } else if (msg == WM_NOTIFY) {
        // The message parameter carries the header's address as an integer.
        const auto* header = reinterpret_cast<const UiNotifyHeader*>(std::intptr_t(l));
        g_log
            << QStringLiteral("%1 %2").arg(header->code == PSN_APPLY ? "apply" : "reset").arg(Page);
        // A refusal travels through a property on the page's widget, not through the return value,
        // which stays 1 either way.
        if (header->code == PSN_APPLY && g_refuse == Page)
            widget->setProperty(kMsgResultProperty, qlonglong(PSNRET_INVALID));
    }
    return 1;
}

// Called with different reasons: INIT adds the pages and sets the result, DESTROY just succeeds,
// and any other reason returns 0. INIT also fails if the header is null or announces an output
// size below 740 bytes.
std::int32_t driver(UiPropSheetInfo* info, UiLParam param)
{
    auto* header = reinterpret_cast<UiDocumentPropertyHeader*>(std::intptr_t(param));
    if (info->Reason == PROPSHEETUI_REASON_DESTROY)
        return 1;
    if (info->Reason != PROPSHEETUI_REASON_INIT || !header || header->cbOut < 740)
        return 0;
    static const char16_t first[] = u"General";
    UiPropSheetPage page {};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_USETITLE;
    page.pszTitle = first;
    page.pfnDlgProc = &pageProc<1>;
    // Adding a page returns a nonzero value on success, here 1 and then 2, and 0 when the page is
    // turned down.
    EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                  UiLParam(reinterpret_cast<std::intptr_t>(&page)), 0),
        1);
    // pszTitle is still set, but without PSP_USETITLE it must be ignored; the test expects an
    // empty title for the second page.
    page.dwFlags = 0;
    page.pfnDlgProc = &pageProc<2>;
    EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                  UiLParam(reinterpret_cast<std::intptr_t>(&page)), 0),
        2);
    page.pfnDlgProc = nullptr;
    EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                  UiLParam(reinterpret_cast<std::intptr_t>(&page)), 0),
        0)
        << "a page without a procedure";
    // Read back by the test through driverResult().
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    return 1;
}

QPushButton* button(QWidget& host, const QString& text)
{
    // Button texts may hold "&" as a shortcut marker. text() returns a copy, so removing it leaves
    // the label as it was.
    for (QPushButton* b : host.findChildren<QPushButton*>())
        if (b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

TEST(PropertySheetHost, PagesAreShownAppliedAndReset)
{
    qx::platform::test::ensureApp();
    // With refuse at 1 the log ends after "apply 1": once a page refuses, the pages after it are
    // not asked and OK leaves the sheet open.
    const struct {
        const char* press;
        std::intptr_t refuse;
        QStringList log;
        bool open;  // still open afterwards
    } cases[] = {
        {"OK", 0, {QStringLiteral("apply 1"), QStringLiteral("apply 2")}, false},
        {"Apply", 0, {QStringLiteral("apply 1"), QStringLiteral("apply 2")}, true},
        {"OK", 1, {QStringLiteral("apply 1")}, true},
        {"Cancel", 0, {QStringLiteral("reset 1"), QStringLiteral("reset 2")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press << " " << c.refuse);
        g_log.clear();
        g_refuse = c.refuse;
        PropertySheetHost host;
        QByteArray devMode;
        ASSERT_TRUE(host.begin(&driver, nullptr, QStringLiteral("QXPdf"), devMode));
        EXPECT_EQ(devMode.size(), 740);
        // Both pages are initialised by begin() itself, before the sheet is shown.
        EXPECT_EQ(g_log, (QStringList {QStringLiteral("init 1"), QStringLiteral("init 2")}));
        ASSERT_EQ(host.pageCount(), 2);
        EXPECT_EQ(host.pageTitle(0), QStringLiteral("General"));
        EXPECT_EQ(host.pageTitle(1), QString());
        EXPECT_EQ(host.driverResult(), CPSUI_OK);
        host.show();
        // Drops the init entries so that only what the button causes is compared.
        g_log.clear();
        QPushButton* pressed = button(host, QString::fromLatin1(c.press));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        EXPECT_EQ(g_log, c.log);
        EXPECT_EQ(host.isVisible(), c.open);
        if (c.refuse)
            EXPECT_EQ(host.tabs()->currentIndex(), int(c.refuse) - 1) << "the refusing page shows";
        EXPECT_EQ(host.end(), 1);
    }
}

}  // namespace
