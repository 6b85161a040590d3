/*
 * Serves one user's status socket: each accepted connection sends text lines, and HandleLine turns
 * them into updates of the one status dialog, a message box or the opening of a file. Listen must
 * succeed before connections arrive; after that everything runs from the Qt event loop, so no
 * handler may block. The dialog and the hidden flag are shared by all connections. A message box
 * answers later through a reply function, which may outlive the socket it writes to.
 */
#include "printer_drv/agent/fxc_status_agent.h"

#include "printer_drv/fxc_status_channel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace qx::fxc {

namespace {
// Dialog units of the template at font 10 "Arial" (about 1.75 x 1.9 pixels a unit).
QRect dialogUnits(int x, int y, int w, int h)
{
    // Integer division cuts the fraction off: 187 x 35 units become 327 x 66 pixels.
    return QRect(x * 7 / 4, y * 19 / 10, w * 7 / 4, h * 19 / 10);
}
}  // namespace

CFXC_StatusDialog::CFXC_StatusDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("BrevikPDF Creator - converting status"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    setFont(font);
    setFixedSize(dialogUnits(0, 0, 187, 35).size());
    m_text = new QLabel(QStringLiteral("Converting, please wait..."), this);
    m_text->setObjectName(QStringLiteral("3001"));
    m_text->setGeometry(dialogUnits(5, 3, 173, 8));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("3002"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(dialogUnits(5, 13, 175, 6));
    auto* hide = new QPushButton(QStringLiteral("Hide"), this);
    hide->setObjectName(QStringLiteral("3003"));
    hide->setGeometry(dialogUnits(150, 22, 29, 12));
    // The button goes through reject rather than hide, because the agent learns of the person's
    // choice from the rejected signal.
    connect(hide, &QPushButton::clicked, this, &QDialog::reject);
}

void CFXC_StatusDialog::SetStatusText(const QString& text)
{
    m_text->setText(text);
}

void CFXC_StatusDialog::SetProgress(int percentage)
{
    m_progress->setValue(percentage);
}

QString CFXC_StatusDialog::StatusText() const
{
    return m_text->text();
}

int CFXC_StatusDialog::Progress() const
{
    return m_progress->value();
}

CFXC_StatusAgent::CFXC_StatusAgent(Opener opener)
    : m_opener(std::move(opener))
{
    if (!m_opener)
        m_opener = [](const QString& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
    m_dialog = new CFXC_StatusDialog;
    // Hidden by the person: it stays hidden until the job ends.
    QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { m_hidden = true; });
}

CFXC_StatusAgent::~CFXC_StatusAgent()
{
    // The sockets are children of the server and go with it, so their line handlers cannot run
    // once the dialog is deleted.
    delete m_server;
    delete m_dialog;
}

bool CFXC_StatusAgent::Listen()
{
    const std::string path = CFXC_StatusChannel::SocketPath();
    if (path.empty())
        return false;
    const QString name = QString::fromStdString(path);
    // A socket nobody answers on is a stale one.
    QLocalSocket probe;
    probe.connectToServer(name);
    // A connection within half a second means that another agent answers; its socket must not be
    // removed.
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    m_server = new QLocalServer;
    // The access option takes effect only when it is set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return false;
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] { accept(); });
    return true;
}

void CFXC_StatusAgent::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Only the user's own jobs are heard.
        ucred peer {};
        socklen_t length = sizeof peer;
        // The kernel reports the peer's user id for the connected socket; a failed query is
        // treated like a foreign user.
        if (::getsockopt(
                int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // The reply may be called long after this slot has returned, when a message box
            // closes. The guarded pointer turns null if the socket is gone by then, and the answer
            // is dropped.
            const QPointer<QLocalSocket> guard(socket);
            const Reply reply = [guard](const QByteArray& line) {
                if (guard)
                    guard->write(line), guard->flush();
            };
            // An incomplete line stays in the socket's buffer until its newline arrives;
            // chopped(1) removes that newline.
            while (socket->canReadLine())
                HandleLine(QString::fromUtf8(socket->readLine()).chopped(1), reply);
            // A line longer than any message is not one.
            if (socket->bytesAvailable() > 8192)
                socket->abort();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            --m_connections;
            socket->deleteLater();
        });
    }
}

namespace {

// Win32 message-box styles and answers.
QMessageBox::StandardButtons buttonsOf(unsigned style)
{
    using B = QMessageBox;
    // The low four bits choose the buttons and the next four the icon: style 0x24 gives Yes and No
    // with the question icon.
    switch (style & 0xF) {
    case 1:
        return B::Ok | B::Cancel;
    case 2:
        return B::Abort | B::Retry | B::Ignore;
    case 3:
        return B::Yes | B::No | B::Cancel;
    case 4:
        return B::Yes | B::No;
    case 5:
        return B::Retry | B::Cancel;
    default:
        return B::Ok;
    }
}

QMessageBox::Icon iconOf(unsigned style)
{
    switch (style & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        // Zero stands for no button, so that the caller can choose a fallback.
        return 0;
    }
}

}  // namespace

// Splits at the first blank and the next tab, then decodes the percent escapes of caption and
// text. "36 Save\tReplace%3F" gives style 36 (0x24), caption "Save" and text "Replace?". A
// malformed argument is dropped without a reply.
void CFXC_StatusAgent::showMessageBox(const QString& argument, const Reply& reply)
{
    const int blank = argument.indexOf(QLatin1Char(' '));
    const int tab = argument.indexOf(QLatin1Char('\t'), blank + 1);
    bool ok = false;
    const unsigned style = argument.left(blank).toUInt(&ok);
    if (!ok || blank < 0 || tab < 0)
        return;
    const QString caption =
        QUrl::fromPercentEncoding(argument.mid(blank + 1, tab - blank - 1).toUtf8());
    const QString text = QUrl::fromPercentEncoding(argument.mid(tab + 1).toUtf8());
    auto* box = new QMessageBox(iconOf(style), caption, text, buttonsOf(style));
    // The box has no owner and deletes itself on closing. It is shown with open, which returns at
    // once, so other jobs are served while it waits.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, reply] {
        int answer = answerOf(box->standardButton(box->clickedButton()));
        // Closed without a button: Cancel where there is one, else the only button.
        if (!answer)
            answer = box->standardButtons() & QMessageBox::Cancel ? 2
                : box->standardButtons() & QMessageBox::No        ? 7
                                                                  : 1;
        if (reply)
            reply("MessageBoxResult " + QByteArray::number(answer) + "\n");
    });
    box->open();
    box->raise();
    box->activateWindow();
}

void CFXC_StatusAgent::HandleLine(const QString& line, const Reply& reply)
{
    const int blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
    if (command == QLatin1String("3001")) {
        m_dialog->SetStatusText(argument);
        // A status text brings the dialog up, a progress value alone does not.
        if (!m_hidden && !m_dialog->isVisible()) {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                m_dialog->move(screen->geometry().center() - m_dialog->rect().center());
            m_dialog->show();
        }
    } else if (command == QLatin1String("3002")) {
        bool ok = false;
        const int value = argument.toInt(&ok);
        // Zero and values above 100 are ignored; the bar goes back to zero only at the end of a
        // job.
        if (ok && value >= 1 && value <= 100)
            m_dialog->SetProgress(value);
    } else if (command == QString::number(kStatusFinished)) {
        // Hiding the dialog this way emits no rejected signal. Clearing the flag lets the next job
        // show the dialog again.
        m_dialog->hide();
        m_dialog->SetProgress(0);
        m_hidden = false;
    } else if (command == QLatin1String("MessageBox")) {
        showMessageBox(argument, reply);
    } else if (command == QLatin1String("OpenFile")) {
        // A relative path would depend on the agent's own working directory, and a folder is no
        // finished file; both are ignored.
        const QFileInfo file(argument);
        if (file.isAbsolute() && file.isFile())
            m_opener(file.absoluteFilePath());
    }
}

}  // namespace qx::fxc
