// Texts of zoom factors and page numbers for the zoom combo boxes, the zoom and go-to-page
// dialogs and the toolbar's page-number box, and the cleaning of typed zoom values. It holds no
// data: callers make one where they need it.
#pragma once

#include "host/host_types.h"

#include <QString>

class QComboBox;

class CReader_Format {
public:
    // Language texts of section "QelPDF": the fit-mode names of the zoom combo and the range
    // message of a missing zoom value.
    static constexpr unsigned kTextActualSize = 5352;
    static constexpr unsigned kTextFitPage = 5353;
    static constexpr unsigned kTextFitWidth = 5356;
    static constexpr unsigned kTextFitVisible = 5494;
    static constexpr unsigned kTextZoomRange = 5385;

    // "%lf" without trailing zeros and without a trailing point: 12.5 -> "12.5", 100 -> "100".
    QString FormatNumber(double value) const;
    // The zoom (1.0 = 100 %) rounded to four decimals, as a percentage: 0.0833 -> "8.33%".
    QString FormatZoomPercent(double zoom) const;
    // "3 / 12" for index 2 of 12.
    QString FormatPageOfCount(int count, int index) const;
    // Index + 1, " / ", then the text.
    QString FormatPageOfText(const QString& text, int index) const;
    // Empties the combo and fills it with the fit-mode names (withNames) and the zoom presets.
    void FillZoomComboBox(QComboBox* combo, BOOL withNames) const;
    // The number at the start of a typed zoom text: mode 1 whole numbers, 2 decimal numbers
    // corrected into range, 3 decimal numbers with a message when none was typed; 0 gives "".
    QString NormalizeZoomText(const QString& text, int mode) const;
};

class QWidget;

namespace qx::view {

// The choice of a zoom combo filled with names: the name at index 0 to 3 gives its fit mode
// (2 actual size, 3 fit page, 4 fit width, 7 fit visible); any other text gives mode 1 with the
// typed percentage, held within the zoom limits. False when the text holds no number (the range
// message was shown).
bool ZoomChoiceOfText(const QString& text, int nameIndex, int* zoomMode, double* zoom);

// The zoom dialog of the view: an editable combo (object name "zoomCombo") filled with the fit
// modes and the presets, showing the current zoom. True with the chosen mode and factor.
bool RunZoomComboDialog(QWidget* parent, double currentZoom, int* zoomMode, double* zoom);

}  // namespace qx::view
