// CPE_BlankPageSettingDlg: the size of a new blank page, one of the fixed paper sizes (portrait
// or landscape) or a custom width and height in a chosen unit. On OK the size is in points.
#pragma once

#include "editing/dialog_base.h"

#include <QString>

#include <vector>

class QComboBox;
class QLineEdit;
class QRadioButton;

class CPE_BlankPageSettingDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    struct FixedPageSize {
        QString name;
        int width = 0;  // hundredths of a point
        int height = 0;
    };
    // The largest side a custom page may have, in points.
    static constexpr float kMaxSide = 14400;

    explicit CPE_BlankPageSettingDlg(QWidget* parent);

    BOOL OnInitDialog() override;
    // Takes the custom size in custom mode and ends with OK; a size out of range is refused
    // (the dialog stays open). True when accepted.
    bool OnOK();
    void accept() override { OnOK(); }

    void OnSizeChange();     // list 2808 or 2809
    void OnUnitChange();     // list 2810
    void SetMode(int mode);  // 0 fixed, 1 custom

    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    int GetMode() const { return m_mode; }
    const std::vector<FixedPageSize>& FixedSizes() const { return m_sizes; }

    static float PointsPerUnit(int unit);
    // The triples (name, width, height) of a text of lines.
    static std::vector<FixedPageSize> ParseFixedSizes(const QString& text);

    QComboBox* SizeList() const { return m_sizeList; }
    QComboBox* DirectionList() const { return m_directionList; }
    QComboBox* UnitList() const { return m_unitList; }
    QLineEdit* WidthEdit() const { return m_widthEdit; }
    QLineEdit* HeightEdit() const { return m_heightEdit; }
    QRadioButton* FixedButton() const { return m_fixed; }
    QRadioButton* CustomButton() const { return m_custom; }

private:
    void enableControls();
    void showSizeInEdits();
    float toUnit(float points) const;

    std::vector<FixedPageSize> m_sizes;
    int m_mode = 0;
    int m_direction = 0;
    int m_unit = 0;
    float m_width = 612;
    float m_height = 792;
    QRadioButton* m_fixed;
    QRadioButton* m_custom;
    QComboBox* m_sizeList;
    QComboBox* m_directionList;
    QComboBox* m_unitList;
    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
};
