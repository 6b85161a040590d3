// "Bates Numbering Options" (dialog 2697): the number of digits (3 to 15), the start number
// (1 to the largest number of that many digits), prefix and suffix of a Bates number, checked on
// focus loss, on the spinners and on OK; the result is the Bates macro text of those values.
#pragma once

#include "editing/dialog_base.h"

#include <QAbstractSpinBox>
#include <QString>

#include <cstdint>
#include <functional>

class CPDE_PD_UIMgr;
class QLineEdit;
class QPushButton;

// An edit with up and down arrows whose steps the dialog decides (the control never changes
// its text itself); digits only when `numbersOnly`.
class CPDE_PDStepEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CPDE_PDStepEdit(QWidget* parent);
    QString Text() const;
    void SetText(const QString& text);
    void SelectAllText();
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& input, int& pos) const override;

    std::function<void(int steps)> onStep;
    // Told the widget that has the focus now (null for none).
    std::function<void(QWidget* next)> onFocusLost;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class CPDE_PDBatesNumberingOptDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDBatesNumberingOptDlg(CPDE_PD_UIMgr* owner, QWidget* parent);

    BOOL OnInitDialog() override;
    void accept() override;

    // The Bates macro text of the accepted values; false (out unchanged) unless OK closed it.
    bool GetMacroText(QString& out) const;
    // "<<Bates Number#digits#start#prefix#suffix>>" without trailing empty parts.
    static QString MacroText(
        int digits, std::int64_t start, const QString& prefix, const QString& suffix);

    // Reads (true) or writes (false) digits, prefix and suffix from or to their edits.
    void UpdateData(bool save);
    bool ValidateStartNumber();
    void OnDigitsSpin(int steps);
    void OnStartSpin(int steps);
    void OnDigitsFocusLost(QWidget* next);
    void OnStartFocusLost(QWidget* next);

    std::int32_t digits = 6;
    QString prefix;
    QString suffix;
    std::int32_t accepted = 0;
    std::int32_t busy = 0;
    std::int64_t startNumber = 1;

    CPDE_PDStepEdit* DigitsEdit() const { return m_digits; }
    CPDE_PDStepEdit* StartEdit() const { return m_start; }
    QLineEdit* PrefixEdit() const { return m_prefix; }
    QLineEdit* SuffixEdit() const { return m_suffix; }

private:
    void showRangeMessage(int textId, std::int64_t low, std::int64_t high);
    bool digitsInRange() const { return digits >= 3 && digits <= 15; }

    CPDE_PD_UIMgr* m_owner;
    CPDE_PDStepEdit* m_digits;
    CPDE_PDStepEdit* m_start;
    QLineEdit* m_prefix;
    QLineEdit* m_suffix;
    QPushButton* m_cancel = nullptr;
};
