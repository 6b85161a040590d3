#include "printer_drv/fxc_status_channel.h"

#include "printer_drv/fxc_job_log.h"

#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qx::fxc {

std::string CFXC_StatusChannel::SocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    // Only the user's own runtime folder, which nobody else may enter.
    struct stat st {};
    if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    std::string path = std::string(runtime) + "/" + kStatusSocketName;
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return {};
    return path;
}

bool CFXC_StatusChannel::Open()
{
    Close();
    const std::string path = SocketPath();
    if (path.empty())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // Only a listener of the job's own user hears the job.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CFXC_StatusChannel::send(const std::string& line)
{
    if (m_fd < 0)
        return;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n =
            ::send(m_fd, line.data() + done, line.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Gone or not reading: the rest of the job's messages are lost.
            Close();
            return;
        }
        done += std::size_t(n);
    }
}

void CFXC_StatusChannel::SetText(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    send("3001 " + line.toStdString() + "\n");
}

void CFXC_StatusChannel::SetPos(int percentage)
{
    send("3002 " + std::to_string(percentage) + "\n");
}

void CFXC_StatusChannel::Finished()
{
    send(std::to_string(kStatusFinished) + "\n");
}

bool CFXC_StatusChannel::OpenFile(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return false;
    send("OpenFile " + path.toStdString() + "\n");
    return IsOpen();
}

int CFXC_StatusChannel::MessageBox(const QString& caption, const QString& text, unsigned style)
{
    if (!IsOpen() && !Open())
        return -1;
    send("MessageBox " + std::to_string(style) + " " +
        QUrl::toPercentEncoding(caption).toStdString() + "\t" +
        QUrl::toPercentEncoding(text).toStdString() + "\n");
    // The answer comes when the person closes the box: no time limit.
    std::string line;
    char c = 0;
    while (m_fd >= 0) {
        pollfd p {m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        const ssize_t n = ready > 0 ? ::recv(m_fd, &c, 1, 0) : -1;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0 || line.size() > 64)
            break;
        if (c != '\n') {
            line += c;
            continue;
        }
        const std::string prefix = "MessageBoxResult ";
        Close();
        if (line.rfind(prefix, 0) != 0)
            return -1;
        char* end = nullptr;
        const long button = std::strtol(line.c_str() + prefix.size(), &end, 10);
        return end && *end == 0 && button > 0 && button < 100 ? int(button) : -1;
    }
    Close();
    return -1;
}

void CFXC_StatusChannel::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ReportJobFailure(const QString& documentName, const QString& reason, const QString& caption)
{
    const QString text = QStringLiteral("\"%1\" not printed: %2").arg(documentName, reason);
    WriteJobLog(text);
    CFXC_StatusChannel status;
    if (status.Open())
        status.Finished();
    status.Close();
    constexpr unsigned kMbIconError = 0x10;
    constexpr unsigned kMbSetForeground = 0x00010000;
    CFXC_StatusChannel box;
    box.MessageBox(caption, text, kMbIconError | kMbSetForeground);
}

}  // namespace qx::fxc
