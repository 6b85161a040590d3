/*
 * Lets the user edit a printer's device mode, carried as a byte array, and hands it back once
 * confirmed. DocumentProperties is the way in: it refuses a block that devModeOf cannot read, then
 * chooses by driver name between the own driver's sheet and the combo-box dialog. The built-in
 * sheet and the dialog both work on a copy of the block, so cancelling leaves the caller's bytes
 * alone. The one shared state is a replaceable sheet function, which RunOwnDriverProperties tries
 * before the built-in sheet.
 */
#include "print/print_options.h"

#include "platform/printer_devmode.h"
#include "platform/printer_ui_library.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "platform/property_sheet_host.h"
#include "print/print_host.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <utility>

namespace qx::print {

namespace {

// Hands out a reference, so the setter and the runner use the same function object. It is empty
// until SetOwnDriverProperties fills it.
OwnDriverProperties& ownSheet()
{
    static OwnDriverProperties sheet;
    return sheet;
}

}  // namespace

// Passing an empty function brings the built-in sheet back, since the runner tests the stored one
// before calling it.
void SetOwnDriverProperties(OwnDriverProperties sheet)
{
    ownSheet() = std::move(sheet);
}

int RunOwnDriverProperties(QWidget* parent, const QString& printer, QByteArray& devMode)
{
    if (ownSheet())
        return ownSheet()(parent, printer, devMode);
    // The user-interface driver's document pages in the program's property-sheet host.
    qx::platform::PrinterUiLibrary* library = qx::platform::PrinterUiLibrary::shared();
    if (!library || !library->documentPropertySheets)
        return -1;
    qx::platform::UiHandle handle = library->openPrinter(printer);
    if (!handle)
        return -1;
    QByteArray edited = devMode;
    qx::platform::PropertySheetHost sheet(parent);
    sheet.setWindowTitle(QStringLiteral("%1 Properties").arg(printer));
    // Stays -1 unless the sheet is really run: begin must succeed and leave at least one page,
    // otherwise the user would have nothing to confirm.
    int result = -1;
    if (sheet.begin(library->documentPropertySheets, handle, printer, edited) &&
        sheet.pageCount() > 0)
        result = sheet.exec() == QDialog::Accepted ? qx::platform::IDOK : qx::platform::IDCANCEL;
    // Reached on every path once the printer is open, also after a failed begin. The sheet is
    // ended before the handle it was given is closed.
    sheet.end();
    library->closePrinter(handle);
    if (result == qx::platform::IDOK)
        devMode = edited;
    return result;
}

int DocumentProperties(
    QWidget* parent, const QString& printer, const QString& driver, QByteArray& devMode)
{
    if (!qx::platform::devModeOf(devMode))
        return -1;
    if (qx::platform::isOwnPrinterDriver(driver))
        return RunOwnDriverProperties(parent, printer, devMode);
    CPDE_PrinterOptionsDlg dialog(parent, printer, devMode);
    if (dialog.DoModal() != QDialog::Accepted)
        return qx::platform::IDCANCEL;
    devMode = dialog.Result();
    return qx::platform::IDOK;
}

}  // namespace qx::print

CPDE_PrinterOptionsDlg::CPDE_PrinterOptionsDlg(
    QWidget* parent, const QString& printer, const QByteArray& devMode)
    : CPDE_Dialog(0, parent, qx::print::PrintApp(), nullptr, QByteArrayLiteral("QelPDF"), 1, 0, 0)
    , m_devMode(qx::platform::copyDevMode(devMode))
{
    setWindowTitle(QStringLiteral("%1 Properties").arg(printer));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const qx::platform::DevMode* dm = qx::platform::devModeOf(m_devMode);

    m_paper = new QComboBox(this);
    m_paper->setAccessibleName(QStringLiteral("Paper size:"));
    for (const qx::platform::PaperSize& paper : qx::platform::printerPapers(printer)) {
        const qx::platform::PaperKind kind =
            qx::platform::paperKind(static_cast<std::int16_t>(paper.code));
        // Drops codes that paperKind does not know and codes already listed. If the queue reports
        // a paper twice, findData finds the first entry and the second is skipped.
        if (!kind.code || m_paper->findData(paper.code) >= 0)
            continue;
        m_paper->addItem(QString::fromLatin1(kind.form), paper.code);
    }
    // The device mode may name a paper the queue did not list. It is appended so that confirming
    // the dialog does not switch to another paper. An unknown code is not added; findData then
    // gives -1 and the selection falls to entry 0.
    if (dm && m_paper->findData(int(dm->dmPaperSize)) < 0) {
        const qx::platform::PaperKind kind = qx::platform::paperKind(dm->dmPaperSize);
        if (kind.code)
            m_paper->addItem(QString::fromLatin1(kind.form), int(kind.code));
    }
    if (dm)
        m_paper->setCurrentIndex(std::max(0, m_paper->findData(int(dm->dmPaperSize))));
    form->addRow(QStringLiteral("Paper size:"), m_paper);

    m_orientation = new QComboBox(this);
    m_orientation->setAccessibleName(QStringLiteral("Orientation:"));
    m_orientation->addItem(QStringLiteral("Portrait"), int(qx::platform::DMORIENT_PORTRAIT));
    m_orientation->addItem(QStringLiteral("Landscape"), int(qx::platform::DMORIENT_LANDSCAPE));
    // The comparison serves as the index: landscape gives 1 and anything else 0, so the two
    // entries must keep this order. The colour list below works the same way.
    if (dm)
        m_orientation->setCurrentIndex(dm->dmOrientation == qx::platform::DMORIENT_LANDSCAPE);
    form->addRow(QStringLiteral("Orientation:"), m_orientation);

    m_sides = new QComboBox(this);
    m_sides->setAccessibleName(QStringLiteral("Two-sided:"));
    m_sides->addItem(QStringLiteral("One-sided"), int(qx::platform::DMDUP_SIMPLEX));
    m_sides->addItem(QStringLiteral("Long edge"), int(qx::platform::DMDUP_VERTICAL));
    m_sides->addItem(QStringLiteral("Short edge"), int(qx::platform::DMDUP_HORIZONTAL));
    // A duplex value that matches no entry shows as One-sided, and Result then writes that.
    if (dm)
        m_sides->setCurrentIndex(std::max(0, m_sides->findData(int(dm->dmDuplex))));
    form->addRow(QStringLiteral("Two-sided:"), m_sides);

    m_colour = new QComboBox(this);
    m_colour->setAccessibleName(QStringLiteral("Color:"));
    m_colour->addItem(QStringLiteral("Color"), int(qx::platform::DMCOLOR_COLOR));
    m_colour->addItem(QStringLiteral("Black and white"), int(qx::platform::DMCOLOR_MONOCHROME));
    if (dm)
        m_colour->setCurrentIndex(dm->dmColor == qx::platform::DMCOLOR_MONOCHROME);
    form->addRow(QStringLiteral("Color:"), m_colour);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QByteArray CPDE_PrinterOptionsDlg::Result() const
{
    // Starting from the stored block keeps the settings that have no control here.
    QByteArray block = m_devMode;
    qx::platform::DevMode* dm = qx::platform::devModeOf(block);
    if (!dm)
        return block;
    // An empty paper list has index -1; the paper members and their flags then stay as they were.
    if (m_paper->currentIndex() >= 0) {
        const auto code = static_cast<std::int16_t>(m_paper->currentData().toInt());
        const qx::platform::PaperKind kind = qx::platform::paperKind(code);
        dm->dmPaperSize = code;
        if (kind.code) {
            // Width, length and form name are rewritten with the code so that all of them describe
            // the same paper.
            dm->dmPaperWidth = static_cast<std::int16_t>(kind.width);
            dm->dmPaperLength = static_cast<std::int16_t>(kind.length);
            qx::platform::setDevModeText(dm->dmFormName, QString::fromLatin1(kind.form));
        }
        dm->dmFields |= qx::platform::DM_PAPERSIZE | qx::platform::DM_FORMNAME;
    }
    dm->dmOrientation = static_cast<std::int16_t>(m_orientation->currentData().toInt());
    dm->dmDuplex = static_cast<std::int16_t>(m_sides->currentData().toInt());
    dm->dmColor = static_cast<std::int16_t>(m_colour->currentData().toInt());
    // The flags mark which members hold a setting. They are added with OR, so those already set
    // remain.
    dm->dmFields |= qx::platform::DM_ORIENTATION | qx::platform::DM_DUPLEX | qx::platform::DM_COLOR;
    return block;
}
