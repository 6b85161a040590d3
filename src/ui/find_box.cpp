/*
 * Builds a find pane from a text field and three image buttons, and passes clicks, Enter and
 * shortcuts on to callbacks. Both search directions end in OnNext or OnPrevious, which run their
 * callback only while the field is enabled. No search is done here: a callback gets its user data,
 * and the text is fetched through GetText. Create reads the labels of the descriptions once, while
 * the callbacks are looked up at each press, so the descriptions must be set before Create for
 * their labels to show and must stay valid while the pane is in use.
 */
#include "ui/find_box.h"

#include "host/app.h"
#include "host/lang.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QShortcut>

CPE_FindDlgBtn::CPE_FindDlgBtn(QWidget* parent)
    : QAbstractButton(parent)
{}

// Without an app the image is null, and paintEvent then leaves the button plain white.
void CPE_FindDlgBtn::SetImage(IPDE_App* app, int id)
{
    m_imageId = id;
    m_image = app ? app->LoadImageBitmap(nullptr, id) : QImage();
    update();
}

void CPE_FindDlgBtn::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    QRect r = rect();
    dc.fillRect(r, Qt::white);
    // Half the spare space goes on each side: an image 16 wide in a button 24 wide starts at 4.
    if (!m_image.isNull())
        dc.drawImage(QPoint(r.x() + (r.width() - m_image.width()) / 2,
                         r.y() + (r.height() - m_image.height()) / 2),
            m_image);
    if (m_hover) {
        dc.setPen(QPen(QColor(198, 204, 209), 1));
        // These are the last pixels inside the button, since a line at x + width would fall
        // outside it. The polyline is left open, so the hover frame has a top, right and bottom
        // edge but no left one.
        int l = r.x(), t = r.y(), rr = r.x() + r.width() - 1, b = r.y() + r.height() - 1;
        dc.drawPolyline(QPolygon({QPoint(l, t), QPoint(rr, t), QPoint(rr, b), QPoint(l, b)}));
    }
}

void CPE_FindDlgBtn::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    if (!m_hover) {
        m_hover = 1;
        update();
    }
}

void CPE_FindDlgBtn::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    m_hover = 0;
    update();
}

// ---------------------------------------------------------------------------------------------

CPE_MainToolPaneFindDlg::CPE_MainToolPaneFindDlg(IPDE_App* app)
    : m_app(app)
{}

BOOL CPE_MainToolPaneFindDlg::Create(QWidget* parent)
{
    setParent(parent);
    qx::host::SetDlgCtrlID(this, kDialogId);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    setFont(font);
    setGeometry(qx::ui::MapDialogRect(QRect(0, 0, 129, 15)));
    // Without this Qt would not fill a child widget with the palette's window colour, and the
    // white set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_edit = new QLineEdit(this);
    qx::host::SetDlgCtrlID(m_edit, kEditId);
    m_edit->setGeometry(qx::ui::MapDialogRect(QRect(3, 1, 79, 12)));
    // The filter sees the keys before the field does, which lets eventFilter take Enter away from
    // it.
    m_edit->installEventFilter(this);

    m_edit->setAccessibleName(QStringLiteral("Find"));

    struct Def {
        int id;
        QRect du;
        int image;
        void (CPE_MainToolPaneFindDlg::*slot)();
        const PDE_ToolPaneButtonInfo* info;
        const char* label;
    };
    // The rectangles are x, y, width and height in dialog units, and the buttons touch: 83 + 8 =
    // 91, 91 + 18 = 109, and the last ends at 127, inside the pane's 129. The options entry must
    // stay first, because OnOptions takes m_buttons[0].
    const Def defs[3] = {{kOptionsId, QRect(83, 1, 8, 12), 547, &CPE_MainToolPaneFindDlg::OnOptions,
                             options, "Find Option"},
        {kPreviousId, QRect(91, 1, 18, 12), 6779, &CPE_MainToolPaneFindDlg::OnPrevious,
            findPrevious, "Find Previous"},
        {kNextId, QRect(109, 1, 18, 12), 6777, &CPE_MainToolPaneFindDlg::OnNext, findNext,
            "Find Next"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CPE_FindDlgBtn(this);
        qx::host::SetDlgCtrlID(b, defs[i].id);
        b->setGeometry(qx::ui::MapDialogRect(defs[i].du));
        b->SetImage(m_app, defs[i].image);
        // The button is named by its description's label.
        const QString label = defs[i].info && !defs[i].info->label.isEmpty()
            ? defs[i].info->label
            : QString::fromLatin1(defs[i].label);
        b->setToolTip(label);
        b->setAccessibleName(label);
        // Copied for the lambda, because defs is gone once Create returns.
        auto slot = defs[i].slot;
        QObject::connect(b, &QAbstractButton::clicked, this, [this, slot] { (this->*slot)(); });
        m_buttons[i] = b;
    }

    // Ctrl+F puts the caret into the field with its text selected; F3 and Shift+F3 find the next
    // and the previous match from anywhere in the window.
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    QObject::connect(focus, &QShortcut::activated, this, [this] {
        if (!m_edit->isEnabled())
            return;
        m_edit->setFocus(Qt::ShortcutFocusReason);
        m_edit->selectAll();
    });
    // A QShortcut covers its parent's whole window by default, so F3 works without the caret in
    // the field. Going through OnNext keeps the check for a disabled field.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    QObject::connect(next, &QShortcut::activated, this, [this] { OnNext(); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    QObject::connect(previous, &QShortcut::activated, this, [this] { OnPrevious(); });
    return 1;
}

// The id is read back from a widget property; a button without that property would count as id 0.
CPE_FindDlgBtn* CPE_MainToolPaneFindDlg::Button(int id) const
{
    for (CPE_FindDlgBtn* b : m_buttons)
        if (b && b->property("qx_ctrl_id").toInt() == id)
            return b;
    return nullptr;
}

// Disabling the field is the switch for the whole pane: the buttons, Enter, the shortcuts and
// GetText all test it. The buttons themselves stay enabled and still show their hover frame.
void CPE_MainToolPaneFindDlg::EnableUI(BOOL enable)
{
    if (m_edit)
        m_edit->setEnabled(enable != 0);
}

// While the field is disabled `out` keeps its old value, so the caller should set a default first.
void CPE_MainToolPaneFindDlg::GetText(QString& out) const
{
    if (m_edit && m_edit->isEnabled())
        out = m_edit->text();
}

void CPE_MainToolPaneFindDlg::OnOptions()
{
    if (!m_edit || !m_edit->isEnabled() || !options || !options->onDropDown)
        return;
    CPE_FindDlgBtn* b = m_buttons[0];
    // The callback gets screen edges with right and bottom exclusive: a button of 16 x 24 at (500,
    // 80) gives 500, 80, 516, 104.
    QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
    options->onDropDown(options->userData, r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}

void CPE_MainToolPaneFindDlg::OnPrevious()
{
    if (m_edit && m_edit->isEnabled() && findPrevious && findPrevious->onExecute)
        findPrevious->onExecute(findPrevious->userData);
}

void CPE_MainToolPaneFindDlg::OnNext()
{
    if (m_edit && m_edit->isEnabled() && findNext && findNext->onExecute)
        findNext->onExecute(findNext->userData);
}

bool CPE_MainToolPaneFindDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Enter finds the next match, Shift+Enter the previous one; neither closes anything.
    if (watched == m_edit && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The search runs on the press alone, but the release is consumed as well, so the
            // field sees neither half of the key stroke. A held Enter repeats the press and so the
            // search.
            if (e->type() == QEvent::KeyPress) {
                if (key->modifiers() & Qt::ShiftModifier)
                    OnPrevious();
                else
                    OnNext();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
