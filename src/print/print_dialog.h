// CPDE_PrinterDlg: the "Print" dialog of a print job and, at the same time, its engine: the
// printer, copies, the pages to print with their range text, the sizing mode, the options, and
// Print, which checks the input, saves the choices, writes them into the printer's device mode
// and runs the job under the progress dialog.
#pragma once

#include "print/base_printer.h"
#include "print/print_settings.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

class CPDE_PrinterPreview;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class CPDE_PrinterPageRangeEdit;
class CPDE_PrinterSilderCtrl;

class CPDE_PrinterDlg : public QDialog, public CPDE_PrinterBasePrinter {
    Q_OBJECT
public:
    explicit CPDE_PrinterDlg(QWidget* parent);
    ~CPDE_PrinterDlg() override;

    // Runs the dialog over the bound job; QDialog::Accepted once the job was printed.
    int DoModal();
    // The job's result after Print: nonzero when it went to the printer.
    int JobResult() const { return m_jobResult; }

    // The pages of a range text on a document of `pages` pages, 0-based, in print order; false
    // (and all pages) when the text is not a valid range.
    static bool ParsePageRange(const QString& text, int pages, std::vector<int>& out);

    qx::print::PrintDialogChoices Choices;

protected:
    void accept() override;

private:
    void OnInitDialog();
    bool selectPrinter(const QString& name);
    void setEnabledAll(bool enabled);
    void onRangeChanged();
    void rebuildEntries();
    void onSizingMode(int mode);
    QWidget* makeSizePanel();
    QWidget* makePosterPanel();
    QWidget* makeMultiplePanel();
    QWidget* makeBookletPanel();
    // The panels' controls shown from the record.
    void showPanelValues();
    // The entries made afresh from the range and placed for the chosen printer and mode.
    void placeEntries();
    // The entries placed again and the preview drawn anew for the previewed sheet.
    void refreshPreview();
    void showSheet(int step);
    bool validate();
    bool prepareJob();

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
    // The sizing panels, one a mode, shown in the mode's place.
    QStackedWidget* m_panels = nullptr;
    QButtonGroup* m_sizeChoice = nullptr;
    CPDE_PrinterPageRangeEdit* m_customScale = nullptr;
    QCheckBox* m_paperByPage = nullptr;
    CPDE_PrinterPageRangeEdit* m_posterScale = nullptr;
    CPDE_PrinterPageRangeEdit* m_overlap = nullptr;
    QCheckBox* m_cutMarks = nullptr;
    QCheckBox* m_labels = nullptr;
    QComboBox* m_perSheet = nullptr;
    CPDE_PrinterPageRangeEdit* m_across = nullptr;
    CPDE_PrinterPageRangeEdit* m_down = nullptr;
    QComboBox* m_order = nullptr;
    QCheckBox* m_border = nullptr;
    QComboBox* m_bookletSubset = nullptr;
    QComboBox* m_binding = nullptr;
    QCheckBox* m_autoRotate = nullptr;
    QCheckBox* m_autoCenter = nullptr;
    QComboBox* m_printWhat = nullptr;
    QPushButton* m_summarize = nullptr;
    QLabel* m_paper = nullptr;
    QLabel* m_sheet = nullptr;
    CPDE_PrinterSilderCtrl* m_slider = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    CPDE_PrinterPreview* m_preview = nullptr;
    bool m_ready = false;  // the preview may be drawn
    QPushButton* m_print = nullptr;
    int m_jobResult = 0;
    bool m_monochrome = false;
    QByteArray
        m_chosenDevMode;  // the printer's device mode as chosen, before a booklet turned it  // the printer's device mode says monochrome
};
