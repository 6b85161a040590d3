/*
 * Hosts a printer driver's own property pages in a Qt dialog. begin() passes the driver an info
 * record holding ComPropSheet, the driver calls that back once per page, and each accepted page
 * becomes a tab. The dialog's buttons then reach the pages as WM_NOTIFY messages sent by notify().
 * end() sends the closing call with the records begin() filled; neither closing the dialog nor
 * destroying it does this, so the owner has to call it.
 */
#include "platform/property_sheet_host.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace qx::platform {

PropertySheetHost::PropertySheetHost(QWidget* parent)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    m_apply = buttons->button(QDialogButtonBox::Apply);
    m_apply->setText(QStringLiteral("&Apply"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PropertySheetHost::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PropertySheetHost::reject);
    // Apply has its own role in the button box, which emits neither accepted nor rejected for it,
    // so its click is connected separately.
    connect(m_apply, &QPushButton::clicked, this, [this] { applyPages(); });
}

PropertySheetHost::~PropertySheetHost() = default;

// The driver holds only a plain function pointer, so the host is recovered from the sheet handle
// that begin() stored in m_info.
std::intptr_t PropertySheetHost::ComPropSheet(
    UiHandle sheet, std::uint32_t function, UiLParam l1, UiLParam l2)
{
    auto* host = static_cast<PropertySheetHost*>(sheet);
    if (!host)
        return 0;
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
        return host->addPage(reinterpret_cast<const UiPropSheetPage*>(std::intptr_t(l1)));
    case CPSFUNC_SET_RESULT:
        host->m_driverResult = std::intptr_t(l2);
        return 1;
    default:
        return 0;
    }
}

std::intptr_t PropertySheetHost::addPage(const UiPropSheetPage* record)
{
    // A record that claims less than the full structure is refused, because the fields read below
    // could lie past its end.
    if (!record || record->dwSize < sizeof(UiPropSheetPage) || !record->pfnDlgProc)
        return 0;
    auto* window = new QWidget;
    QString title;
    if ((record->dwFlags & PSP_USETITLE) && record->pszTitle)
        title = QString::fromUtf16(record->pszTitle);
    m_tabs->addTab(window, title);
    window->setProperty(kMsgResultProperty, qlonglong(0));
    m_pages.push_back({window, record->pfnDlgProc});
    record->pfnDlgProc(window, WM_INITDIALOG, 0, UiLParam(reinterpret_cast<std::intptr_t>(record)));
    // The page's 1-based position: the first page returns 1, which leaves 0 free to mean failure.
    return std::intptr_t(m_pages.size());
}

bool PropertySheetHost::begin(UiDocumentPropertySheetsProc proc, UiHandle printer,
    const QString& printerName, QByteArray& devMode)
{
    m_proc = proc;
    m_devMode = &devMode;
    // Grown before data() is taken, as a resize can move the buffer. A 100-byte array keeps its
    // bytes and gains 640 zeros. The caller must keep the array alive and unresized until end(),
    // since the header holds a raw pointer into it.
    if (devMode.size() < 740)
        devMode.resize(740, '\0');
    // Kept in a member because the header stores only the pointer to this text, which end() passes
    // to the driver again.
    m_printerName = printerName.toStdU16String();
    m_header = {};
    m_header.cbSize = sizeof(m_header);
    m_header.hPrinter = printer;
    m_header.pszPrinterName = m_printerName.c_str();
    m_header.pdmIn = nullptr;
    m_header.pdmOut = devMode.data();
    m_header.cbOut = std::uint32_t(devMode.size());
    m_header.fMode = DM_IN_PROMPT | DM_OUT_BUFFER;
    m_info = {};
    m_info.cbSize = sizeof(m_info);
    m_info.Version = 0x0100;
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    m_info.hComPropSheet = handle();
    m_info.pfnComPropSheet = &PropertySheetHost::ComPropSheet;
    m_info.lParamInit = UiLParam(reinterpret_cast<std::intptr_t>(&m_header));
    return proc && proc(&m_info, m_info.lParamInit) != 0;
}

int PropertySheetHost::end()
{
    if (!m_proc)
        return 0;
    m_info.Reason = PROPSHEETUI_REASON_DESTROY;
    const int result = m_proc(&m_info, m_info.lParamInit);
    // A second end() then returns 0 without calling the driver again.
    m_proc = nullptr;
    return result;
}

int PropertySheetHost::pageCount() const
{
    return int(m_pages.size());
}

QWidget* PropertySheetHost::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[std::size_t(index)].window : nullptr;
}

QString PropertySheetHost::pageTitle(int index) const
{
    return m_tabs->tabText(index);
}

void PropertySheetHost::notify(const Page& page, std::uint32_t code)
{
    UiNotifyHeader header {};
    header.hwndFrom = this;
    header.idFrom = 0;
    header.code = code;
    page.proc(page.window, WM_NOTIFY, 0, UiLParam(reinterpret_cast<std::intptr_t>(&header)));
}

bool PropertySheetHost::applyPages()
{
    for (const Page& page : m_pages) {
        // Reset before each notification, so that a refusal left from an earlier attempt is not
        // read as this page's answer.
        page.window->setProperty(kMsgResultProperty, qlonglong(PSNRET_NOERROR));
        notify(page, PSN_APPLY);
        // The first refusal ends the loop with its tab in front: if the second of three pages
        // refuses, the first has already applied and the third is not notified.
        if (page.window->property(kMsgResultProperty).toLongLong() == PSNRET_INVALID) {
            m_tabs->setCurrentWidget(page.window);
            return false;
        }
    }
    return true;
}

void PropertySheetHost::accept()
{
    if (!applyPages())
        return;
    QDialog::accept();
}

void PropertySheetHost::reject()
{
    // The answer to a reset is not looked at, so a page cannot block Cancel.
    for (const Page& page : m_pages)
        notify(page, PSN_RESET);
    QDialog::reject();
}

}  // namespace qx::platform
