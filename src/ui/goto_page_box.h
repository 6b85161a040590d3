// The go-to-page box of the main tool pane: a page-number field and a " / count" label, standing
// in the place of a button of the "Navigation" group.
#pragma once

#include "ui/tool_pane.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class IPE_ToolPaneHost;

class CPE_MainToolPaneGotoPageDlg : public QWidget, public IPE_ToolPaneCmdUIUpdater {
public:
    static constexpr int kDialogId = 3383;
    static constexpr int kEditId = 2799;
    static constexpr int kCountId = 3384;

    explicit CPE_MainToolPaneGotoPageDlg(IPE_ToolPaneHost* host);
    // Creates the box's controls as a child of `parent`.
    BOOL Create(QWidget* parent);

    void EnableUI(BOOL enable) override;
    // Field := current ("%d"), label := " / count". With a page label other than the number, the
    // field shows the label and the label " (current / count)"; typing still takes numbers.
    void SetPageText(int current, int count, const QString& pageLabel = QString());

    QLineEdit* Edit() const { return m_edit; }
    QLabel* CountLabel() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IPE_ToolPaneHost* m_host;
    QLineEdit* m_edit = nullptr;
    QLabel* m_count = nullptr;
};
