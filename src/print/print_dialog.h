// CPDE_PrinterDlg: the "Print" dialog of a print job and, at the same time, its engine: the
// printer, copies, the pages to print with their range text, the sizing mode, the options, and
// Print, which checks the input, saves the choices, writes them into the printer's device mode
// and runs the job under the progress dialog.
#pragma once

#include "editing/dialog_base.h"
#include "platform/messages.h"
#include "platform/printer_devmode.h"
#include "print/base_printer.h"
#include "print/print_settings.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

class CPDE_PrinterBookletDlg;
class CPDE_PrinterMultipleDlg;
class CPDE_PrinterPanel;
class CPDE_PrinterPreview;
class CPDE_PrinterScaleDlg;
class CPDE_PrinterTileLargeDlg;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class CPDE_PrinterPageRangeEdit;
class CPDE_PrinterSilderCtrl;

class CPDE_PrinterDlg : public qx::platform::MessageWindowOf<CPDE_Dialog>,
                        public CPDE_PrinterBasePrinter {
    Q_OBJECT
public:
    static constexpr std::uint32_t kId = 1665;

    explicit CPDE_PrinterDlg(QWidget* parent);
    ~CPDE_PrinterDlg() override;

    // Runs the dialog over the bound job; QDialog::Accepted once the job was printed.
    int DoModal();
    // The job's result after Print: nonzero when it went to the printer.
    int JobResult() const { return m_jobResult; }

    // The pages of a range text on a document of `pages` pages, 0-based, in print order; false
    // (and all pages) when the text is not a valid range. With `provider` using page labels the
    // tokens are labels (or numbers) and `translated` gets the text in page numbers.
    static bool ParsePageRange(const QString& text, int pages, std::vector<int>& out,
        IReader_PrintProvider* provider = nullptr, QString* translated = nullptr);

    // ---- sizing modes ---------------------------------------------------------------------
    // Shows panel `index` (0 Size, 1 Poster, 2 Multiple, 3 Booklet), made on first use.
    void ShowSizingPanel(int index);
    void SwitchSizingMode(int mode, bool force);
    void ApplySizingMode();
    void UpdateSizingControls();
    void AdjustTwoUpOrientation(int choice);
    void ApplyBookletOrientation();
    void SelectModeFromSettings();
    void RefreshPreview();
    void LayoutPreviewArea();
    // The sheet before or after (Page Up, Page Down, "<", ">").
    void ShowPreviousSheet();
    void ShowNextSheet();

    // The scale label: a scale of 0.5 reads "50%", 0.125 "12.5%" ("12,5%" with `comma`).
    static QString ScaleLabelText(double scale, bool comma);
    // A size label of inches in `unit` (0 points ... 4 millimetres): "8.5 x 11.0 inch".
    static QString SizeLabelText(double widthInches, double heightInches, int unit, bool comma);
    // Whether a custom or poster scale text reads as a percent above 0 and at most 800 (with
    // the user's decimal comma when `comma`).
    static bool ScaleTextValid(const QString& text, bool comma);
    // Whether the dialog writes decimals with the user's decimal comma.
    bool DecimalComma() const;

    // The drop-down of `list` widened to its widest item, within the parent's client area.
    static void WidenDropDown(QComboBox* list);

    // ---- properties -----------------------------------------------------------------------
    // The printer's document properties (button "&Properties").
    void OnPrinterProperties();

    CPDE_PrinterScaleDlg* ScalePanel() const { return m_scalePanel; }
    CPDE_PrinterTileLargeDlg* PosterPanel() const { return m_posterPanel; }
    CPDE_PrinterMultipleDlg* MultiplePanel() const { return m_multiplePanel; }
    CPDE_PrinterBookletDlg* BookletPanel() const { return m_bookletPanel; }

    // The printer's device mode is to be made again with `PrinterPaperSize` before the next
    // preview.
    int DefaultPaper = 0;
    // Set while a sizing mode is applied after a user's choice.
    bool Applying = false;
    // While set, `LastZoomMode` follows `ZoomMode`.
    int KeepMode = 0;
    qx::print::PrintDialogChoices Choices;

protected:
    void accept() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    BOOL OnInitDialog() override;
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

public:
    // Sized to show every control, at most as large as the screen leaves room for.
    void FitToScreen();

private:
    bool selectPrinter(const QString& name);
    void setEnabledAll(bool enabled);
    void onRangeChanged();
    void rebuildEntries();
    void onModeButton(int index);
    // The entries made afresh from the range and placed for the chosen printer and mode.
    void placeEntries();
    void showLabels();
    bool validate();
    bool prepareJob();
    // The printer's device-mode orientation set; the device context made again when it changed.
    void setOrientation(int orientation);
    // The device context made again for the chosen printer; false when it cannot be.
    bool remakeDC(int paper = -1);
    qx::platform::DevMode* devMode();
    void fromSlider();

    QComboBox* m_printers = nullptr;
    QPushButton* m_properties = nullptr;
    CPDE_PrinterPageRangeEdit* m_copies = nullptr;
    QCheckBox* m_gray = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_pages = nullptr;
    QRadioButton* m_view = nullptr;
    QLineEdit* m_range = nullptr;
    QComboBox* m_subset = nullptr;
    QCheckBox* m_reverse = nullptr;
    QButtonGroup* m_modes = nullptr;
    // The placeholder of the sizing panels.
    QStackedWidget* m_panels = nullptr;
    CPDE_PrinterScaleDlg* m_scalePanel = nullptr;
    CPDE_PrinterTileLargeDlg* m_posterPanel = nullptr;
    CPDE_PrinterMultipleDlg* m_multiplePanel = nullptr;
    CPDE_PrinterBookletDlg* m_bookletPanel = nullptr;
    QCheckBox* m_autoRotate = nullptr;
    QCheckBox* m_autoCenter = nullptr;
    QComboBox* m_printWhat = nullptr;
    QPushButton* m_summarize = nullptr;
    QGroupBox* m_previewGroup = nullptr;
    QLineEdit* m_scale = nullptr;
    QLabel* m_pageSize = nullptr;
    QLabel* m_paper = nullptr;
    QLabel* m_paperCaption = nullptr;
    QLabel* m_sheets = nullptr;
    CPDE_PrinterPageRangeEdit* m_sheet = nullptr;
    CPDE_PrinterSilderCtrl* m_slider = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QWidget* m_previewArea = nullptr;
    CPDE_PrinterPreview* m_preview = nullptr;
    bool m_ready = false;  // the preview may be drawn
    bool m_initialised = false;
    bool m_fitted = false;  // sized to the screen at its first show
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_jobResult = 0;
    bool m_monochrome = false;  // the printer's device mode says monochrome
    // The printer's sides as chosen, before a booklet set its own.
    int m_chosenDuplex = 0;
};
