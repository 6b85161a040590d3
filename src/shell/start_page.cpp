/*
 * Builds three button strips at fixed places over a painted background and fills the first from
 * the recent-file list. The constructor makes each strip through makeStrip() from a settings
 * constant, and resizeEvent() reads its place from the same constant. A recent-file button carries
 * a command number derived from its position in the list, so a changed list needs
 * RefreshRecentFiles() to rebuild the buttons.
 */
#include "shell/start_page.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "shell/recent_file_list.h"
#include "shell/shell_commands.h"
#include "shell/shell_services.h"
#include "shell/shell_text.h"

#include <QPainter>

namespace {

constexpr int kRecentImageId = 6713;
constexpr int kHeaderImageId = 6714;
constexpr int kHeaderHeight = 62;
constexpr int kRightPanelWidth = 280;
const QColor kPageColour(250, 250, 250);
const QColor kLineColour(198, 204, 209);

struct StripSettings {
    int id;
    bool vertical;
    int fontHeight;
    int fontWeight;
    int width;
    int height;
    int spacing;
    QColor text;
    QRect place;
};

CPE_ToolPane* makeStrip(
    QWidget* parent, qx::platform::MessageTarget* frame, const StripSettings& settings)
{
    auto* strip = new CPE_ToolPane(parent);
    qx::host::SetDlgCtrlID(strip, settings.id);
    strip->SetVertical(settings.vertical ? 1 : 0);
    strip->SetFontMetrics(settings.fontHeight, settings.fontWeight);
    strip->SetButtonSize(settings.width, settings.height);
    strip->SetSpacing(settings.spacing);
    strip->SetColours(Qt::white, settings.text, Qt::white, strip->HotColour());
    strip->Create(parent, settings.place, frame, settings.vertical ? 1 : 0);
    return strip;
}

const StripSettings kRecentSettings = {CPE_StartupWnd::kRecentStripId, true, 16, 400, 245, 36, 2,
    QColor(83, 83, 83), QRect(10, 84, 300, 210)};
const StripSettings kCommandSettings = {CPE_StartupWnd::kCommandStripId, true, 20, 400, 260, 42, 18,
    QColor(51, 51, 51), QRect(378, 88, 250, 260)};
const StripSettings kOpenSettings = {CPE_StartupWnd::kOpenStripId, false, 20, 300, 150, 30, 2,
    QColor(150, 150, 150), QRect(18, 300, 200, 40)};

QString programText(unsigned id, const char* fallback)
{
    return qx::shell::ShellText(id, fallback);
}

// Gives a null image without an application object; the recent buttons then get no picture and the
// header stays plain white.
QImage hostImage(int id)
{
    CPE_AppImpl* h = CPE_AppImpl::Get();
    return h ? h->LoadImageBitmap(nullptr, id) : QImage();
}

}  // namespace

CPE_StartupWnd::CPE_StartupWnd(qx::platform::MessageTarget* frame, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("StartPage"));
    qx::host::SetDlgCtrlID(this, kWindowId);
    m_recent = makeStrip(this, frame, kRecentSettings);
    fillRecentFiles();
    m_recent->show();

    m_commands = makeStrip(this, frame, kCommandSettings);
    // Without a list the command buttons are still made, with null images.
    CPE_RecentFileList* list = qx::shell::AppRecentFileList();
    struct Command {
        const char* name;
        int image;
        int command;
        unsigned label;
        const char* fallback;
    };
    static constexpr Command kCommands[] = {
        {"EidtContent", 2, 6714, 33463, "Edit PDF"},
        {"Corbelle", 0, 6712, 19772, "Create PDFs"},
        {"CombinePDF", 8, 6715, 33462, "Combine PDF"},
    };
    for (const Command& entry : kCommands) {
        const QImage image = list ? list->CategoryImage(entry.image) : QImage();
        m_commands->AddButton(image, QImage(), image, entry.command, QByteArray(entry.name),
            programText(entry.label, entry.fallback), 0, 0);
    }
    m_commands->show();

    m_open = makeStrip(this, frame, kOpenSettings);
    m_open->AddButton(QImage(), QImage(), QImage(), kCmdFileOpen, QByteArrayLiteral("OpenFile"),
        programText(19707, "Open Files..."), 1, 0);
    m_open->show();
}

CPE_StartupWnd::~CPE_StartupWnd()
{
    // Deleting a child takes it off its parent's list, so QWidget's destructor does not delete the
    // strips again.
    delete m_open;
    delete m_commands;
    delete m_recent;
}

// Appends to m_recent, which must already exist and be empty.
void CPE_StartupWnd::fillRecentFiles()
{
    CPE_RecentFileList* list = qx::shell::AppRecentFileList();
    if (!list)
        return;
    const QImage image = hostImage(kRecentImageId);
    int added = 0;
    // i counts list positions and added counts buttons. A skipped entry uses up no button but
    // keeps its number: with the second entry skipped, the first two buttons carry
    // kRecentFileFirstCommand + 0 and + 2.
    for (int i = 0; i < list->GetSize() && added < kMaxRecentButtons; ++i) {
        const int command = kRecentFileFirstCommand + i;
        QString path = list->GetPathByCommand(command);
        if (path.isEmpty())
            path = (*list)[i];
        // "/docs/a.pdf" gives "a.pdf". Without a slash lastIndexOf() returns -1, so mid(0) keeps
        // the whole text; a path ending in a slash gives an empty label and is skipped.
        const QString label = path.mid(path.lastIndexOf(u'/') + 1);
        if (label.isEmpty())
            continue;
        m_recent->AddButton(
            image, image, image, command, QByteArrayLiteral("RecentFile1"), label, 0, 0);
        ++added;
    }
}

void CPE_StartupWnd::RefreshRecentFiles()
{
    m_recent->RemoveAllButtons();
    fillRecentFiles();
    m_recent->update();
}

void CPE_StartupWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_recent->setGeometry(kRecentSettings.place);
    m_commands->setGeometry(kCommandSettings.place);
    m_open->setGeometry(kOpenSettings.place);
}

void CPE_StartupWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, kPageColour);
    painter.setPen(QPen(kLineColour, 1));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle's size, so
    // the rectangle is shrunk to keep them visible.
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    const int lineY = client.top() + kHeaderHeight;
    // right() is the last pixel inside: a page 1000 wide has right() 999 and the dividing line at
    // 719.
    const int lineX = client.right() - kRightPanelWidth;
    painter.drawLine(client.left(), lineY, client.right(), lineY);
    painter.drawLine(lineX, lineY, lineX, client.bottom());
    // Covers rows 1 to 61, between the border on row 0 and the line on row 62. This fill and the
    // two below stay a pixel clear of the lines, which are drawn before them and would otherwise
    // be painted over.
    const QRect header(client.left() + 1, client.top() + 1, client.width() - 2, kHeaderHeight - 1);
    painter.fillRect(header, Qt::white);
    painter.fillRect(
        QRect(QPoint(client.left() + 1, lineY + 1), QPoint(lineX - 1, client.bottom() - 1)),
        Qt::white);
    painter.fillRect(
        QRect(QPoint(lineX + 1, lineY + 1), QPoint(client.right() - 1, client.bottom() - 1)),
        Qt::white);
    const QImage image = hostImage(kHeaderImageId);
    // Centred in the 61 rows of the header: an image 41 high starts (61 - 41) / 2 = 10 rows below
    // the header's top, on row 11.
    if (!image.isNull())
        painter.drawImage(
            QPoint(header.left() + 10, header.top() + (header.height() - image.height()) / 2),
            image);
}
