// The Print dialog's sizing panels, each a child dialog placed in the dialog's sizing area:
// CPDE_PrinterScaleDlg (Size: fit, actual size, shrink, custom scale, paper by page),
// CPDE_PrinterTileLargeDlg (Poster: tile scale, overlap in the user's unit, cut marks, labels),
// CPDE_PrinterMultipleDlg (Multiple: pages per sheet, counts, order, border) and
// CPDE_PrinterBookletDlg (Booklet: subset, binding). Each edits the fields of the record that
// belong to its mode and asks the Print dialog to apply the mode or refresh the preview.
#pragma once

#include "editing/dialog_base.h"

#include <QString>

class CPDE_PrinterDlg;
class CPDE_PrinterPageRangeEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QRadioButton;

class CPDE_PrinterPanel : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PrinterPanel(std::uint32_t templateId, CPDE_PrinterDlg* owner);

    // Every control of the panel enabled or disabled (the dialog's disabled state).
    virtual void EnableAll(bool enabled) = 0;

    CPDE_PrinterDlg* Owner;

protected:
    // Escape cancels the whole Print dialog; Enter does nothing.
    void keyPressEvent(QKeyEvent* event) override;
    // A numeric box bound to the job's provider: decimals with the user's comma.
    CPDE_PrinterPageRangeEdit* realBox(double low, double high, double value, double step);
};

class CPDE_PrinterScaleDlg : public CPDE_PrinterPanel {
    Q_OBJECT
public:
    static constexpr std::uint32_t kId = 1715;
    explicit CPDE_PrinterScaleDlg(CPDE_PrinterDlg* owner);

    void EnableAll(bool enabled) override;
    void ShowScaleBox(bool shown);
    void SetScaleValue(double percent);
    void SetScaleText(const QString& text);
    void ShowPaperBox(bool shown);
    QString ScaleText() const;
    void FocusScale();
    // The radios checked from `PageScale`; another value changes nothing.
    void SyncRadios(int pageScale);
    CPDE_PrinterPageRangeEdit* ScaleBox() const { return m_scale; }

    int PaperSourceBox = 0;

private:
    void onChoice(int pageScale);
    QButtonGroup* m_choices;
    CPDE_PrinterPageRangeEdit* m_scale;
    QCheckBox* m_paper;
};

class CPDE_PrinterTileLargeDlg : public CPDE_PrinterPanel {
    Q_OBJECT
public:
    static constexpr std::uint32_t kId = 1724;
    explicit CPDE_PrinterTileLargeDlg(CPDE_PrinterDlg* owner);

    void EnableAll(bool enabled) override;
    void SetScaleValue(double percent);
    QString ScaleText() const;
    QString OverlapText() const;
    void FocusScale();
    CPDE_PrinterPageRangeEdit* ScaleBox() const { return m_scale; }
    CPDE_PrinterPageRangeEdit* OverlapBox() const { return m_overlap; }

protected:
    // The base re-texts the panel; the unit label then shows the user's unit again.
    BOOL OnInitDialog() override;

    int CutMarksBox = 0;
    int LabelsBox = 0;

private:
    CPDE_PrinterPageRangeEdit* m_scale;
    CPDE_PrinterPageRangeEdit* m_overlap;
    QLabel* m_unit;
    QString m_unitText;
    QCheckBox* m_cutMarks;
    QCheckBox* m_labels;
    QCheckBox* m_largeOnly;
};

class CPDE_PrinterMultipleDlg : public CPDE_PrinterPanel {
    Q_OBJECT
public:
    static constexpr std::uint32_t kId = 1736;
    explicit CPDE_PrinterMultipleDlg(CPDE_PrinterDlg* owner);

    void EnableAll(bool enabled) override;
    int BorderBox() const { return m_borderValue; }
    double Margin() const { return m_margin; }
    int AcrossValue() const;
    int DownValue() const;
    void SelectOrder(int index);
    void CheckBorder(bool on);
    void EnableCounts(bool enabled);
    void SetCounts(int across, int down);
    // The pages-per-sheet choice applied: orientation, grid, first sheet, preview.
    void RecomputeGrid();
    QComboBox* PerSheetList() const { return m_perSheet; }
    QComboBox* OrderList() const { return m_order; }

private:
    QComboBox* m_perSheet;
    CPDE_PrinterPageRangeEdit* m_across;
    CPDE_PrinterPageRangeEdit* m_down;
    QComboBox* m_order;
    QCheckBox* m_border;
    int m_borderValue = 0;
    double m_margin = 0.2;
};

class CPDE_PrinterBookletDlg : public CPDE_PrinterPanel {
    Q_OBJECT
public:
    static constexpr std::uint32_t kId = 2763;
    explicit CPDE_PrinterBookletDlg(CPDE_PrinterDlg* owner);

    void EnableAll(bool enabled) override;
    double Margin() const { return m_margin; }
    QComboBox* SubsetList() const { return m_subset; }
    QComboBox* BindingList() const { return m_binding; }

private:
    QComboBox* m_subset;
    QComboBox* m_binding;
    double m_margin = 0.2;
};
