/*
 * Shows the current page with the page count, and jumps to the page typed when Enter is pressed in
 * the field. Create lays out the field and label and makes the box the field's event filter;
 * SetPageText refreshes both. The jump goes through the host's active view, looked up at the key
 * press, so the box stores no page state beyond its texts.
 */
#include "ui/goto_page_box.h"

#include <algorithm>

#include "host/lang.h"
#include "ui/tool_pane_host.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace {

QFont boxFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

// GetDlgItemInt with a sign: the whole text as a decimal number, 0 when it is none.
int readSignedInt(const QString& text)
{
    // A number too large for int also clears ok, so it reads as 0 and eventFilter makes no jump.
    bool ok = false;
    int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

CPE_MainToolPaneGotoPageDlg::CPE_MainToolPaneGotoPageDlg(IPE_ToolPaneHost* host)
    : m_host(host)
{}

BOOL CPE_MainToolPaneGotoPageDlg::Create(QWidget* parent)
{
    setParent(parent);
    qx::host::SetDlgCtrlID(this, kDialogId);
    setFont(boxFont());
    setGeometry(qx::ui::MapDialogRect(QRect(0, 0, 57, 14)));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_edit = new QLineEdit(this);
    qx::host::SetDlgCtrlID(m_edit, kEditId);
    m_edit->setGeometry(qx::ui::MapDialogRect(QRect(3, 1, 24, 12)));
    m_edit->installEventFilter(this);
    m_count = new QLabel(this);
    qx::host::SetDlgCtrlID(m_count, kCountId);
    m_count->setGeometry(qx::ui::MapDialogRect(QRect(28, 3, 29, 9)));
    SetPageText(0, 0);
    return 1;
}

void CPE_MainToolPaneGotoPageDlg::EnableUI(BOOL enable)
{
    if (m_edit)
        m_edit->setEnabled(enable != 0);
}

void CPE_MainToolPaneGotoPageDlg::SetPageText(int current, int count, const QString& pageLabel)
{
    if (!m_edit)
        return;
    // Page 4 of 20 labelled "iv" shows "iv" and " (4 / 20)"; labelled "4", or without a label, it
    // shows "4" and " / 20".
    const bool labelled = !pageLabel.isEmpty() && pageLabel != QString::number(current);
    m_edit->setText(labelled ? pageLabel : QString::number(current));
    m_edit->setCursorPosition(0);
    m_count->setText(labelled ? QStringLiteral(" (%1 / %2)").arg(current).arg(count)
                              : QStringLiteral(" / %1").arg(count));
    // The label grows with its text; the box grows with it.
    const QRect base = qx::ui::MapDialogRect(QRect(28, 3, 29, 9));
    m_count->resize(std::max(base.width(), m_count->sizeHint().width()), base.height());
    // QRect::right() is inclusive, hence the + 1. The box only widens here; a shorter text later
    // does not shrink it.
    const int right = m_count->geometry().right() + 1;
    if (right > width())
        resize(right, height());
}

bool CPE_MainToolPaneGotoPageDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A page label first (as the box shows it), else a page number.
            const QString text = m_edit->text().trimmed();
            IPE_ToolPaneView* view = m_host ? m_host->GetActiveView() : nullptr;
            const int labelled = view ? view->PageOfLabel(text) : -1;
            // PageOfLabel counts from 0, typed numbers from 1. If "12" is the label of index 15, n
            // is 16 and GoToPage gets 15; if no page has that label, it gets 11.
            const int n = labelled >= 0 ? labelled + 1 : readSignedInt(text);
            // Enter is consumed only after a jump; otherwise the field still receives it.
            if (n > 0 && view) {
                view->GoToPage(n - 1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}
