// A printer's document properties from the Print dialog: CPDE_PrinterOptionsDlg, our dialog over
// a CUPS queue's options (paper, orientation, sides, colour) that writes them into the printer's
// device mode, and the one entry point that the "&Properties" button goes through, which hands
// the program's own printer queues to their driver's property sheet.
#pragma once

#include "editing/dialog_base.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QComboBox;

namespace qx::print {

// The property sheet of the program's own printer driver: IDOK when the user confirmed (the
// device mode then holds the choices), IDCANCEL when cancelled, a negative value when the
// driver's properties could not be shown.
using OwnDriverProperties =
    std::function<int(QWidget* parent, const QString& printer, QByteArray& devMode)>;
// Replaces the sheet below (tests).
void SetOwnDriverProperties(OwnDriverProperties sheet);
// The own driver's property sheet: the pages of the user-interface driver library in the
// property-sheet host; negative when the library, the queue or any page is missing.
int RunOwnDriverProperties(QWidget* parent, const QString& printer, QByteArray& devMode);

// The document properties of `printer` (make and model `driver`) over `devMode`: the own
// driver's sheet for the program's own queues, else CPDE_PrinterOptionsDlg. IDOK, IDCANCEL, or
// negative on failure; `devMode` changes only on IDOK.
int DocumentProperties(
    QWidget* parent, const QString& printer, const QString& driver, QByteArray& devMode);

}  // namespace qx::print

class CPDE_PrinterOptionsDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    // The options of `printer` shown from `devMode`.
    CPDE_PrinterOptionsDlg(QWidget* parent, const QString& printer, const QByteArray& devMode);

    // The device mode with the dialog's choices.
    QByteArray Result() const;

    QComboBox* PaperList() const { return m_paper; }
    QComboBox* OrientationList() const { return m_orientation; }
    QComboBox* SidesList() const { return m_sides; }
    QComboBox* ColourList() const { return m_colour; }

private:
    QByteArray m_devMode;
    QComboBox* m_paper;
    QComboBox* m_orientation;
    QComboBox* m_sides;
    QComboBox* m_colour;
};
