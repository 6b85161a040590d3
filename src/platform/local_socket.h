#pragma once

// A stream socket in the file system through which processes of this user hand each other a
// block of bytes: one block per connection, everything the client writes until it closes.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace qx::platform {

class LocalServer {
public:
    // `received` is called from the event loop with each block of at most `maxBytes`; a
    // longer one is dropped unread, as is every connection of a process of another user.
    LocalServer(qsizetype maxBytes, std::function<void(const QByteArray&)> received);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Listens at `path`, a socket only its user may open; a socket left there by a server that
    // is gone is replaced. False when a server listens there already or the socket cannot be
    // made.
    bool listen(const QString& path);
    bool isListening() const;
    // Stops listening, removes the socket and drops the blocks still arriving.
    void close();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Whether a server answers at `path` within `timeoutMs`.
bool localServerListens(const QString& path, int timeoutMs);

// Connects to the server at `path` and writes `bytes`, each step within `timeoutMs`; true when
// everything was written.
bool sendToLocalServer(const QString& path, const QByteArray& bytes, int timeoutMs);

}  // namespace qx::platform
