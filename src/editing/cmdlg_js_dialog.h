// "JavaScript Edition": a resizable script editor whose edit has a gutter of line numbers; a
// click in the gutter selects that line.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qx::editing {
// Sent by the edit to its parent after a text change, and by the gutter to the edit with the
// clicked line (relative to the first visible one).
inline constexpr int kMsgLineNumberTextChanged = 2025;
inline constexpr int kMsgLineNumberClicked = 2026;
}  // namespace qx::editing

class CPDE_CMDlg_LineNumberLabel : public QWidget {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_LineNumberLabel(QWidget* parent);

    void SetFgColor(const QColor& color, BOOL redraw);
    void SetBgColor(const QColor& color, BOOL redraw);
    void SetLineNumberFormat(const QString& format);
    // First and last (exclusive) line number shown.
    void SetLineNumberRange(int first, int last);
    void SetTopMargin(int margin);
    void SetDigitHeight(int height) { m_digitHeight = height > 0 ? height : 1; }

    int First() const { return m_first; }
    int Last() const { return m_last; }
    // The numbers as drawn, top to bottom.
    QStringList Numbers() const;

signals:
    void lineClicked(int line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fg = Qt::black;
    QColor m_bg = QColor(255, 255, 248);
    QString m_format = QStringLiteral("%05i");
    int m_topMargin = 0;
    int m_first = 0;
    int m_last = 0;
    int m_digitHeight = 1;
};

class CPDE_CMDlg_LineNumberEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_LineNumberEdit(QWidget* parent = nullptr);

    void SetLineNumberFormat(const QString& format);
    int CalcMarginWidth() const;
    void UpdateLineNumbers();
    // Selects the line `line` below the first visible one.
    void SelectLine(int line);
    CPDE_CMDlg_LineNumberLabel* Gutter() const { return m_gutter; }

signals:
    void textChangedNotify();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Prepare();
    void UpdateColors();

    CPDE_CMDlg_LineNumberLabel* m_gutter;
    QString m_format = QStringLiteral("%05i");
    int m_highest = 0;
    int m_offset = 0;
};

class CPDE_CMDlg_JSDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_CMDlg_JSDlg(IPDE_App* app, PDE_HWND parent, const QString& script);
    BOOL OnInitDialog() override;
    void accept() override;

    QString m_script;
    CPDE_CMDlg_LineNumberEdit* Edit() const { return m_edit; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CPDE_CMDlg_LineNumberEdit* m_edit;
    QLabel* m_caption;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
