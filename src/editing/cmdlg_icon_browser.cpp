/*
 * Picks an image path through a file dialog and draws the image into a plain frame by filtering
 * that frame's paint events. OnBrowse stores the path, enables OK and requests a repaint, and
 * eventFilter then decodes the file and places it with PreviewRect. The caller reads m_path after
 * the modal loop ends with OK.
 */
#include "editing/cmdlg_icon_browser.h"

#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "host/lang.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::editing;

CPDE_CMDlg_BrowseImagDlg::CPDE_CMDlg_BrowseImagDlg(IPDE_App* app, PDE_HWND parent)
    : CPDE_DialogEx(2168, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_edit(new QLineEdit(this))
    , m_sample(new QFrame(this))
{
    setWindowTitle(QStringLiteral("Select Icon"));
    auto* label = new QLabel(QStringLiteral("&File:"), this);
    label->setBuddy(m_edit);
    qx::host::SetDlgCtrlID(label, 2169);
    qx::host::SetDlgCtrlID(m_edit, 2170);
    // Read-only, so the text changes only through OnBrowse and OK can depend on a completed pick.
    m_edit->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    qx::host::SetDlgCtrlID(browse, 2171);
    auto* group = new QGroupBox(QStringLiteral("Sample"), this);
    qx::host::SetDlgCtrlID(group, 1908);
    qx::host::SetDlgCtrlID(m_sample, 2173);
    m_sample->setMinimumSize(120, 120);
    m_sample->installEventFilter(this);
    (new QVBoxLayout(group))->addWidget(m_sample);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    qx::host::SetDlgCtrlID(m_ok, kIdOk);
    m_ok->setEnabled(false);
    qx::host::SetDlgCtrlID(
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), kIdCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_edit, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(group, 1, 0, 1, 3);
    layout->addWidget(buttons, 2, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, &CPDE_CMDlg_BrowseImagDlg::OnBrowse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QRect CPDE_CMDlg_BrowseImagDlg::PreviewRect(const QSize& image, const QRect& area)
{
    // Rejecting empty sizes here also keeps the divisions below from dividing by zero.
    if (image.isEmpty() || area.isEmpty())
        return {};
    // Height is fitted first and never enlarged, then width if still too wide. A 400x200 image in
    // a 120x120 area gives h = 120 and w = 240, then w = 120 and h = 60, placed 30 pixels below
    // the top. The products use long long because they can exceed int.
    int h = std::min(area.height(), image.height());
    int w = static_cast<int>(static_cast<long long>(image.width()) * h / image.height());
    if (w > area.width()) {
        w = area.width();
        h = static_cast<int>(static_cast<long long>(image.height()) * w / image.width());
    }
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

QString CPDE_CMDlg_BrowseImagDlg::JoinFilter(const QString& lines)
{
    QStringList parts = lines.split(u'\n');
    // Trailing empty lines are dropped so that a final newline adds no extra separators:
    // "A\n*.a\n" becomes "A|*.a||". The 511 characters include the terminator.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return (parts.join(u'|') + QStringLiteral("||")).left(511);
}

void CPDE_CMDlg_BrowseImagDlg::OnBrowse()
{
    CPDE_CMDlg_FileDlg dialog(1, QString(), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
        JoinFilter(ProgramText(m_app, kTextIconImageFilter)), this);
    // Cancelling keeps the earlier path, preview and OK state.
    if (dialog.DoModal() != kIdOk)
        return;
    m_path = dialog.GetPathName();
    m_edit->setText(m_path);
    m_sample->update();
    m_ok->setEnabled(true);
}

bool CPDE_CMDlg_BrowseImagDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Until a path is chosen the frame paints itself as usual.
    if (watched != m_sample || event->type() != QEvent::Paint || m_path.isEmpty())
        return CPDE_DialogEx::eventFilter(watched, event);
    // Decoded at every paint: the file may change while the dialog is open.
    QImageReader reader(m_path);
    const QImage image = reader.read();
    // A file that cannot be decoded yields a null image and draws nothing.
    if (!image.isNull())
        QPainter(m_sample).drawImage(PreviewRect(image.size(), m_sample->rect()), image);
    // Returning true stops the event here, so the frame's own painting does not run after the
    // preview.
    return true;
}

void CPDE_CMDlg_BrowseImagDlg::accept()
{
    m_path = m_edit->text();
    CPDE_DialogEx::accept();
}
