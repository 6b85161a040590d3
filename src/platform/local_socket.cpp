/*
 * Passes whole blocks of bytes between processes over Unix stream sockets, with the end of a
 * connection marking the end of a block, so no length travels with the data. On the server, the
 * listening notifier runs accept(), which gives each admitted client its own notifier. That one
 * runs read(), which collects bytes until the client closes and then calls `received`. The client
 * functions use no event loop: they block in poll() on a non-blocking socket. The notifier
 * callbacks hold State only weakly, so they cannot keep a destroyed server alive.
 */
#include "platform/local_socket.h"

#include "platform/files/native_names.h"

#include <QFile>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace qx::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The name must leave room for its terminating zero, so one as long as sun_path is refused rather
// than cut. The length covers the family field, the name and that zero: for "/tmp/s" it is 2 + 6 +
// 1 = 9. An empty name is refused because a leading zero byte means an abstract address on Linux,
// not a path.
bool addressOf(const QByteArray& name, sockaddr_un& address, socklen_t& length)
{
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + 1);
    return true;
}

// Never negative, because poll() takes a negative timeout as "wait forever". The cast cuts to
// whole milliseconds, so 0.9 ms left already counts as 0.
int msLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // True also comes back for an error or hang-up on the socket, which poll() reports
        // unasked; the caller's next send() then gets the actual error. A signal restarts the wait
        // with only the time that remains.
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, msLeft(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A socket connected to the server at `path`, or -1. A server whose queue of connections is
// full is asked again until the deadline.
int connectTo(const QString& path, Clock::time_point deadline)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(qx::platform::nativePath(path), address, length))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return fd;
        if (errno == EINTR)
            continue;
        // On a non-blocking Unix socket EAGAIN means the server's queue is full, the one failure
        // worth another try after 10 ms. A missing path or a refused connection ends at once. The
        // first attempt is made even with a timeout of 0.
        if (errno != EAGAIN || msLeft(deadline) == 0)
            break;
        ::poll(nullptr, 0, 10);
    }
    ::close(fd);
    return -1;
}

// The peer of a connected socket runs as this user.
bool peerIsThisUser(int fd)
{
    // The kernel recorded these credentials when the connection was made; the peer does not send
    // them. If they cannot be read, the peer counts as another user.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
        credentials.uid == ::getuid();
}

}  // namespace

// No lock guards this state: the notifiers fire on the thread that called listen(), so the
// server's other calls belong on that thread too.
struct LocalServer::State {
    struct Connection {
        int fd = -1;
        QByteArray bytes;
        QSocketNotifier* notifier = nullptr;
    };

    qsizetype maxBytes = 0;
    std::function<void(const QByteArray&)> received;
    int fd = -1;
    QByteArray path;
    QSocketNotifier* listener = nullptr;
    std::vector<std::shared_ptr<Connection>> connections;

    // Ends a connection: its notifier goes from the event loop, its socket is closed.
    void drop(const std::shared_ptr<Connection>& c)
    {
        std::erase(connections, c);
        // Disabled at once so that it cannot fire for the closed descriptor, but deleted later,
        // because read() gets here from inside this notifier's own signal.
        c->notifier->setEnabled(false);
        c->notifier->deleteLater();
        ::close(c->fd);
        c->fd = -1;
    }

    void read(const std::shared_ptr<Connection>& c)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(c->fd, buffer, sizeof buffer);
            if (n > 0) {
                // Checked before appending, so `bytes` never grows past the limit. With maxBytes
                // 20000, full reads of 16384 and then 3616 bytes are accepted; one more byte drops
                // the connection and nothing is delivered.
                if (c->bytes.size() + n > maxBytes) {
                    drop(c);  // too long: dropped unread
                    return;
                }
                c->bytes.append(buffer, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Nothing more for now: the part collected so far stays in `bytes` until the notifier
            // fires again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The peer closed (or broke) the connection: what it wrote is the block.
            drop(c);
            const auto deliver = received;  // the receiver may close the server
            // The connection has left the list, but the notifier's callback still holds a
            // reference to it and to State, so the bytes stay valid even if the receiver destroys
            // the server. Nothing after this call may rely on the server being open.
            deliver(c->bytes);
            return;
        }
    }

    void accept(const std::shared_ptr<State>& self)
    {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Only processes of this user may hand over work; others are closed unread.
            if (!peerIsThisUser(client)) {
                ::close(client);
                continue;
            }
            auto c = std::make_shared<Connection>();
            c->fd = client;
            c->notifier = new QSocketNotifier(qintptr(client), QSocketNotifier::Read);
            connections.push_back(c);
            // A strong reference here would form a ring (connection, notifier, callback,
            // connection) that is not released by itself. The check of `fd` in the callback skips
            // a connection that was dropped already.
            const std::weak_ptr<State> weakSelf = self;
            const std::weak_ptr<Connection> weakConnection = c;
            QObject::connect(c->notifier, &QSocketNotifier::activated, [weakSelf, weakConnection] {
                const std::shared_ptr<State> state = weakSelf.lock();
                const std::shared_ptr<Connection> connection = weakConnection.lock();
                if (state && connection && connection->fd >= 0)
                    state->read(connection);
            });
        }
    }

    void close()
    {
        while (!connections.empty())
            drop(connections.back());
        if (listener) {
            listener->setEnabled(false);
            listener->deleteLater();
            listener = nullptr;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            ::unlink(path.constData());
        }
    }
};

LocalServer::LocalServer(qsizetype maxBytes, std::function<void(const QByteArray&)> received)
    : m_state(std::make_shared<State>())
{
    m_state->maxBytes = maxBytes;
    m_state->received = std::move(received);
}

LocalServer::~LocalServer()
{
    // State has no destructor that closes anything, and a callback in progress may hold it a
    // little longer, so the closing is done here.
    m_state->close();
}

bool LocalServer::listen(const QString& path)
{
    State& s = *m_state;
    // Whatever was open before is closed first, so a failed call leaves the server not listening,
    // even if it was listening at another path.
    s.close();
    const QByteArray name = qx::platform::nativePath(path);
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(name, address, length))
        return false;
    // A socket left by a server that is gone is replaced; anything else there stays.
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The path is not unlinked on this failure, as whatever occupies it was not made by this call.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return false;
    }
    // The mode is set between bind() and listen() because no client can connect before listen();
    // the socket is never open to connections with the default mode.
    if (::chmod(name.constData(), S_IRWXU) != 0 || ::listen(fd, 50) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    s.fd = fd;
    s.path = name;
    s.listener = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read);
    const std::weak_ptr<State> weakSelf = m_state;
    QObject::connect(s.listener, &QSocketNotifier::activated, [weakSelf] {
        if (const std::shared_ptr<State> state = weakSelf.lock(); state && state->fd >= 0)
            state->accept(state);
    });
    return true;
}

bool LocalServer::isListening() const
{
    return m_state->fd >= 0;
}

void LocalServer::close()
{
    m_state->close();
}

bool localServerListens(const QString& path, int timeoutMs)
{
    // A LocalServer sees this probe as a connection without bytes and calls `received` with an
    // empty block, so receivers must cope with one.
    const int fd = connectTo(path, Clock::now() + std::chrono::milliseconds(timeoutMs));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool sendToLocalServer(const QString& path, const QByteArray& bytes, int timeoutMs)
{
    const int fd = connectTo(path, Clock::now() + std::chrono::milliseconds(timeoutMs));
    if (fd < 0)
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, which would
        // end the process by default.
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The send buffer is full. The timeout starts anew for each wait, so a large block to
            // a slow reader may take longer than timeoutMs in total.
            ok = waitFor(fd, POLLOUT, Clock::now() + std::chrono::milliseconds(timeoutMs));
        } else {
            ok = false;
        }
    }
    ::close(fd);
    // True means the kernel took all the bytes, not that the receiver has handled them.
    return ok;
}

}  // namespace qx::platform
