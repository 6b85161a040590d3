// The small dialogs every page-design kind shares: page range options, the password prompt of
// source and batch files, the position panel of the background and watermark dialogs, the
// question whether to update an existing element or add a new one, and the preset name.
#pragma once

#include "editing/dialog_base.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <cstdint>

class CPDE_CMDlg_CustomEdit;
class CPDE_PageDesignModule;
class CPDE_PDNumberEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qx::pdfcore {
class Document;
}

namespace qx::pagedesign {

// Notices to the owner dialog (WM_USER + 101 and WM_USER + 102).
inline constexpr std::uint32_t kMsgPositionChanged = 1125;
inline constexpr std::uint32_t kMsgPageRangeChanged = 1126;
// wParam of the position notices.
inline constexpr int kPosVerticalDistance = 10000;
inline constexpr int kPosVerticalFrom = 10001;
inline constexpr int kPosHorizontalDistance = 10002;
inline constexpr int kPosHorizontalFrom = 10003;
inline constexpr int kPosUnit = 10004;

// The page range a notice carries.
struct PDE_PD_PAGERANGE {
    std::int32_t start = -1;
    std::int32_t end = -1;
    std::int32_t even = -1;
    std::int32_t odd = -1;
};

// The process-wide switch of the page range notices: clear while one is being sent, then the
// owner's answer.
int PageRangeNotifyFlag();
void SetPageRangeNotifyFlag(int flag);

// The unit code of a unit combo's text (-1 for none) and the text of a code.
int UnitCodeOfText(CPDE_PageDesignModule* module, const QString& text);

}  // namespace qx::pagedesign

// Up and down arrows beside an edit; `stepped` gives +1 for up and -1 for down.
class CPDE_PDSpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit CPDE_PDSpinButtons(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    void stepped(int direction);

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

class CPDE_PDPageRangeDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDPageRangeDlg(CPDE_PageDesignModule* module, QWidget* parent);

    // 0-based start and end (-1 for none); the subset from the two flags (non-zero is set).
    void SetRange(int start, int end, int even, int odd);
    bool IsSelectionValid();

    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    int allPages = 1;
    int fromPage = 1;
    int toPage = -1;
    int subset = 0;
    int pageCount = 0;

private:
    QString text(int id, const char* fallback) const;
    void showValues();
    void updateEnabling();
    void notify();
    void refuse();
    void onAllPages(bool pagesFrom);
    void onFromChanged();
    void onFromKillFocus();
    void onToKillFocus();
    void onSpin(bool from, int direction);
    void onSubsetChanged();
    int editValue(QLineEdit* edit) const;

    CPDE_PageDesignModule* m_module;
    QRadioButton* m_all;
    QRadioButton* m_from;
    CPDE_CMDlg_CustomEdit* m_fromEdit;
    CPDE_CMDlg_CustomEdit* m_toEdit;
    CPDE_PDSpinButtons* m_fromSpin;
    CPDE_PDSpinButtons* m_toSpin;
    QComboBox* m_subset;
    QLabel* m_count;
    int m_savedAll = 1;
    int m_savedFrom = 1;
    int m_savedTo = -1;
    int m_savedSubset = 0;
    bool m_filling = false;
};

class CPDE_PDPasswordDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDPasswordDlg(CPDE_PageDesignModule* module, QWidget* parent, const QString& fileName);
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;
    // The typed text in the system's code page.
    QByteArray GetPassword() const { return m_password.toLocal8Bit(); }
    QString GetMessageText() const;

private:
    CPDE_PageDesignModule* m_module;
    QString m_fileName;
    QString m_password;
    QLabel* m_message;
    QLineEdit* m_edit;
};

// Asks for the password of the file up to three times; 1 when it opened, else 0. A `parser`
// that holds the locked file is unlocked; an empty one gets the file opened with the password,
// which `password` receives when given.
int PromptPasswordAndOpen(qx::pdfcore::Document* parser, CPDE_PageDesignModule* module,
    QWidget* parent, const QString& path, QByteArray* password = nullptr);

class CPDE_PDPositionAndRangeDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDPositionAndRangeDlg(CPDE_PageDesignModule* module, QWidget* parent);

    // Becomes a child of `parent` at `rect` and shows.
    bool CreatePanel(QWidget* parent, const QRect& rect);
    void SetPosition(float horizontal, float vertical, int unit);
    void SetAlignment(int horizontalFrom, int verticalFrom);
    void GetDistances(float& horizontal, float& vertical) const;
    void FocusVerticalDistance();
    int GetUnit() const { return m_unit; }
    int GetHorizontalFrom() const { return m_horizontalFrom; }
    int GetVerticalFrom() const { return m_verticalFrom; }

    BOOL OnInitDialog() override;
    void accept() override {}
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showValues();
    void notify(int what, std::int64_t value);
    void onDistanceChanged(bool vertical, bool limit);
    void onSpin(bool vertical, int direction);
    void onFromChanged(bool vertical);
    void onUnitChanged(bool vertical);

    CPDE_PageDesignModule* m_module;
    float m_horizontal = 0;
    float m_vertical = 0;
    int m_unit = 1;
    int m_horizontalFrom = 1;
    int m_verticalFrom = 1;
    CPDE_PDNumberEdit* m_verticalEdit;
    CPDE_PDNumberEdit* m_horizontalEdit;
    CPDE_PDSpinButtons* m_verticalSpin;
    CPDE_PDSpinButtons* m_horizontalSpin;
    QComboBox* m_verticalUnit;
    QComboBox* m_horizontalUnit;
    QComboBox* m_verticalFromCombo;
    QComboBox* m_horizontalFromCombo;
    bool m_filling = false;
};

class CPDE_PDExistElementDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDExistElementDlg(CPDE_PageDesignModule* module, QWidget* parent);
    void SetKindName(const QString& name);
    BOOL OnInitDialog() override;
    // Update Existing is IDOK; Add New and Esc are IDCANCEL.
    void accept() override;
    void reject() override;
    QString GetQuestion() const;
    QString GetNote() const;

private:
    void showTexts();

    CPDE_PageDesignModule* m_module;
    QString m_kindName;
    QLabel* m_question;
    QLabel* m_note;
};

class CPDE_PDGetNameOfSetDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_PDGetNameOfSetDlg(QWidget* parent, CPDE_PageDesignModule* module);
    BOOL OnInitDialog() override;
    void accept() override;
    void reject() override;

    // The tip shown under the edit (empty when none) and whether its timer runs.
    QString GetTipText() const { return m_tipText; }
    bool IsTipTimerActive() const { return m_tipTimer.isActive(); }
    static constexpr int kTipTimerId = 20130106;
    static constexpr int kTipMilliseconds = 1800;

    QString name;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void onEdited();
    void showTip(const QString& text);
    void hideTip();

    CPDE_PageDesignModule* m_module;
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QString m_tipText;
    bool m_tooLongTip = false;
    QTimer m_tipTimer;
};
