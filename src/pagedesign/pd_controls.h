// The two small controls of the page-design dialogs: the number edit (an optional range,
// rounding to a number of decimals, a one-character suffix and the user-interface language's
// decimal separator) and the push button drawn as a hyperlink.
#pragma once

#include "editing/cmdlg_edits.h"

#include <QColor>
#include <QPushButton>

class CPDE_PageDesignModule;

namespace qx::pagedesign {

// Half away from zero on the value scaled by 10^decimals.
double RoundTo(double value, int decimals);
// An optional "-", the digits before the first "." as an integer, the digits after it as a
// fraction; reading stops at the first other character.
double ParseDecimal(const QString& text);

}  // namespace qx::pagedesign

class CPDE_PDNumberEdit : public CPDE_CMDlg_CustomEdit {
    Q_OBJECT
public:
    enum Mode { kInteger = 0, kDecimal = 2 };

    explicit CPDE_PDNumberEdit(CPDE_PageDesignModule* module, QWidget* parent = nullptr);

    int SetMode(int mode);
    int SetRange(double min, double max);
    int SetMax(double max);
    // Integer limits; -1 for either leaves the range unset.
    void SetIntRange(int min, int max);
    QChar SetSuffix(QChar suffix);
    void SetDecimals(int decimals) { m_decimals = decimals; }
    bool SetIntValue(int value);
    bool SetDecimalValue(double value);
    double GetDecimalValue();
    int GetIntValue() const { return int(m_value); }
    int GetMode() const { return m_mode; }

    // The text filter of a changed text (also run for every change of the text).
    void OnTextChanged();
    // The validation when the edit loses the focus.
    void OnKillFocus();

signals:
    // A change of the text by the user (not the filter's own correction).
    void numberChanged();
    // The edit lost the focus, after its validation.
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void CopyOut() override { CopySelectedText(); }
    void PasteIn() override;

private:
    bool decimalComma() const;
    bool hasIntRange() const { return int(m_min) != -1 && int(m_max) != -1; }
    void showText(const QString& text);

    int m_decimals = 2;
    int m_trimZeros = 1;
    double m_max = -1;
    double m_min = -1;
    double m_value = 0;
    int m_mode = kInteger;
    QChar m_suffix;
    int m_selfChange = 0;
    bool m_hasMin = false;
    bool m_hasMax = false;
    bool m_validating = false;
    CPDE_PageDesignModule* m_module;
};

class CPDE_PD_HpperLinkCtrl : public QPushButton {
    Q_OBJECT
public:
    enum State { kHover = 0x1, kFocus = 0x8, kVisited = 0x10 };

    explicit CPDE_PD_HpperLinkCtrl(const QString& text = QString(), QWidget* parent = nullptr);

    int GetState() const { return m_state; }
    QColor GetTextColor() const { return (m_state & kVisited) ? m_visitedColor : m_normalColor; }
    // DrawText bits: 0x10 single line, 1 bottom (else 8 vertical centre), 2 right (else 4 centre).
    void SetTextFormat(unsigned format) { m_textFormat = format; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_visitedColor {205, 50, 153};
    QColor m_normalColor {0, 0, 255};
    int m_state = 0;
    unsigned m_textFormat = 0;
};
