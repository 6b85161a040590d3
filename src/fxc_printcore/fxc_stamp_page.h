// What the Watermarks and Headers/Footers pages share: the paper of the sheet, the units of
// their offsets and margins, the number filters of their edits, the up/down buttons beside them
// and the preview of one page of the paper.
#pragma once

#include "fxc_printcore/fxc_window.h"

#include "pdfcore/document.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace qx::fxc {

class IFXC_CoreModule;

// The paper: orientation 1 portrait, 2 landscape; width and height in tenths of a millimetre.
struct FXC_Paper {
    int orientation = 1;
    int width = 2100;
    int height = 2970;
};
// From the core's current device mode (A4 portrait without one), or from the Layout page's
// controls when that page exists (unit list 1807, height 1814, width 1815, portrait 1816).
FXC_Paper CurrentPaper(IFXC_CoreModule* core);
// The PDF/A-1b box 1712 of the General page is checked, or its version list 1717 shows a
// version below 1.4.
bool GeneralPageForbidsStamps(IFXC_CoreModule* core);

// Tenths of a millimetre per unit: inch 254, centimetre 100, millimetre 10.
double UnitFactor(int unit);
// "Inch", "cm", "mm".
QString UnitShortName(int unit);
// "Inch", "Centimeter", "Millimeter" (strings 2201 to 2203).
QString UnitName(int unit);
// The paper length in the unit.
double PaperInUnit(int tenths, int unit);

// The text with only digits, a leading minus sign and (withPoint) one decimal point.
QString FilterNumber(const QString& text, bool withPoint);
// Rewrites the edit with the filtered text, the caret one back; true when something was removed.
bool ApplyNumberFilter(QLineEdit* edit, bool withPoint);
// A length edit checked against the paper: the value limited to [0, limit] with a tolerance of
// 0.000001; the edit rewritten with "%.2f" when limited and the text differs. The value.
double CheckLengthEdit(QLineEdit* edit, double limit);
// A whole-number edit limited to [low, high]: empty gives `empty`; the edit rewritten when the
// value was limited (selection kept).
int CheckIntEdit(QLineEdit* edit, int low, int high, int empty);

// Up and down buttons beside an edit (a spin control): the control id on the pair; a click
// calls `step` with +1 or -1.
QWidget* MakeSpinButtons(QWidget* parent, int id, const QString& name);
void ConnectSpinButtons(QWidget* spin, std::function<void(int)> step);

// A one-page document of the paper (MediaBox, CropBox, ArtBox in points) with empty resources.
qx::pdfcore::Document MakePreviewDocument(const FXC_Paper& paper);
// The page rendered as wide as `width` pixels on white with a black one-pixel frame.
QImage RenderPreview(const qx::pdfcore::Document& document, int width);
// The preview static sized to the paper's proportions within its group and given the image.
void ShowPreview(QLabel* preview, const FXC_Paper& paper, const qx::pdfcore::Document& document);

}  // namespace qx::fxc
