/*
 * Exercises a Unix socket server and its client calls over real socket files in a temporary
 * directory. A client connects, writes its bytes and closes; the server then hands the collected
 * block to a callback, which in most tests appends it to a `Received`. Delivery needs the
 * application's event loop, so tests call ensureApp first and wait with runUntil before they look
 * at the blocks. Besides the size limit and overlapping connections, the tests cover who may take
 * over a path and a server destroyed by its own receiver.
 */
#include "platform/local_socket.h"

#include "test_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using qx::platform::LocalServer;
using qx::platform::test::ensureApp;
using qx::platform::test::runUntil;

// The callback captures `this`, so an object of this type must stay where it was built. `blocks`
// is declared before `server` and therefore outlives it.
struct Received {
    std::vector<QByteArray> blocks;
    LocalServer server {64, [this](const QByteArray& bytes) { blocks.push_back(bytes); }};
};

// A client that connects and writes raw bytes, left open until `closeClient`.
int openClient(const QString& path)
{
    // The zeroed structure supplies the terminating null, provided the path is shorter than
    // sun_path, which holds 108 bytes on Linux.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor; closing it is what ends the block.
    return fd;
}

TEST(LocalSocket, EachConnectionHandsOverOneBlockUpToItsLimit)
{
    ensureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    Received r;
    ASSERT_TRUE(r.server.listen(path));
    EXPECT_TRUE(r.server.isListening());
    struct stat info {};
    // lstat does not follow links, so this looks at the entry that listen created.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "only its user may connect";

    struct Case {
        const char* name;
        QByteArray bytes;
        bool arrives;
    };
    // The limit is 64 bytes: 64 arrive whole, while 65 are dropped entirely rather than cut short.
    // An empty connection still counts as a block.
    const std::vector<Case> cases {{"a block", QByteArray("one|two|"), true},
        {"exactly the limit", QByteArray(64, 'x'), true},
        {"one byte over the limit", QByteArray(65, 'y'), false}, {"nothing", QByteArray(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.blocks.clear();
        ASSERT_TRUE(qx::platform::sendToLocalServer(path, c.bytes, 2000));
        // A block that arrives is followed by a marker; one that is dropped leaves the marker
        // alone.
        ASSERT_TRUE(qx::platform::sendToLocalServer(path, QByteArray("end"), 2000));
        // Waiting for the marker gives the dropped case a definite end: once "end" is there, the
        // block sent before it has had its turn.
        ASSERT_TRUE(runUntil([&] { return !r.blocks.empty() && r.blocks.back() == "end"; }));
        std::vector<QByteArray> expected;
        if (c.arrives)
            expected.push_back(c.bytes);
        expected.push_back("end");
        EXPECT_EQ(r.blocks, expected);
    }

    // Blocks of connections open at once arrive each whole, in the order they are closed.
    r.blocks.clear();
    const int first = openClient(path);
    const int second = openClient(path);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(::write(first, "fir", 3), 3);
    ASSERT_EQ(::write(second, "second", 6), 6);
    // The bytes of `first` arrive in two pieces with those of `second` between them, so the server
    // must keep a separate buffer per connection.
    ASSERT_EQ(::write(first, "st", 2), 2);
    ::close(second);
    // By now `first` has written everything but is still open. Just one block may be there, since
    // a block is complete at close and not when bytes stop coming.
    ASSERT_TRUE(runUntil([&] { return r.blocks.size() == 1; }));
    ::close(first);
    ASSERT_TRUE(runUntil([&] { return r.blocks.size() == 2; }));
    EXPECT_EQ(r.blocks, (std::vector<QByteArray> {"second", "first"}));
}

TEST(LocalSocket, OneServerPerPathAndNoneAfterItCloses)
{
    ensureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    EXPECT_FALSE(qx::platform::localServerListens(path, 200));
    EXPECT_FALSE(qx::platform::sendToLocalServer(path, "lost", 200)) << "nobody listens";
    {
        Received r;
        ASSERT_TRUE(r.server.listen(path));
        EXPECT_TRUE(qx::platform::localServerListens(path, 200));
        r.server.close();
        EXPECT_FALSE(r.server.isListening());
        EXPECT_FALSE(QFile::exists(path)) << "closing removes the socket";
        EXPECT_FALSE(qx::platform::sendToLocalServer(path, "lost", 200));
    }
    // A socket left by a server that is gone is replaced; a file that is no socket stays.
    {
        // bind creates the socket file and close does not remove it, which leaves the same trace
        // as a server that ended without cleaning up.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(path).constData());
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        Received r;
        ASSERT_TRUE(r.server.listen(path));
        ASSERT_TRUE(qx::platform::sendToLocalServer(path, "again", 2000));
        ASSERT_TRUE(runUntil([&] { return !r.blocks.empty(); }));
        EXPECT_EQ(r.blocks.front(), "again");
    }
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    Received r;
    // Refusing the path is not enough: the file is read back below to show that listen did not
    // delete or truncate it.
    EXPECT_FALSE(r.server.listen(plain));
    EXPECT_FALSE(r.server.isListening());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
    // 200 characters do not fit into sun_path, so listen has to fail rather than bind a shortened
    // name.
    EXPECT_FALSE(r.server.listen(dir.filePath(QString(200, u'n')))) << "a path too long";
}

TEST(LocalSocket, AReceiverMayCloseTheServer)
{
    ensureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s"));
    std::unique_ptr<LocalServer> server;
    int calls = 0;
    server = std::make_unique<LocalServer>(64, [&](const QByteArray&) {
        ++calls;
        // This destroys the server while it is still calling this lambda. The server's code must
        // therefore not touch its own members once the callback has returned.
        server.reset();
    });
    ASSERT_TRUE(server->listen(path));
    ASSERT_TRUE(qx::platform::sendToLocalServer(path, "stop", 2000));
    ASSERT_TRUE(runUntil([&] { return calls == 1; }));
    EXPECT_EQ(server, nullptr);
    // Destroying the server removes the socket file, just as close() does.
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
