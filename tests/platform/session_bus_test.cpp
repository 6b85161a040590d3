/*
 * Checks when a session bus counts as findable, given a runtime folder and a search path. A
 * temporary tree holds one folder for each situation: a listening socket named bus, a plain file
 * of that name, a launcher that may be executed and one that may not. The table then pairs these
 * folders with a missing one, so that each case depends on a single clue.
 */
#include "platform/session_bus.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using qx::platform::sessionBusCanBeFound;

namespace {

// A listening Unix socket at `path`; its descriptor.
int listenAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::listen(fd, 1);
    return fd;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. Callers therefore
// carry on after a failure here.
void writeFile(const QString& path, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(permissions);
}

}  // namespace

TEST(SessionBus, FoundThroughTheRuntimeFoldersSocketOrAnExecutableLauncher)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString withSocket = dir.filePath(QStringLiteral("run"));
    const QString withFile = dir.filePath(QStringLiteral("plain"));
    const QString launcher = dir.filePath(QStringLiteral("bin"));
    const QString unusable = dir.filePath(QStringLiteral("noexec"));
    for (const QString& d : {withSocket, withFile, launcher, unusable})
        ASSERT_TRUE(QDir().mkpath(d));
    // Held open until all cases have run, so that the socket keeps listening.
    const int fd = listenAt(withSocket + QStringLiteral("/bus"));
    ASSERT_GE(fd, 0);
    writeFile(withFile + QStringLiteral("/bus"), QFile::ReadOwner | QFile::WriteOwner);
    // Differs from the unusable launcher below in the execute permission, which decides the
    // outcome.
    writeFile(launcher + QStringLiteral("/dbus-launch"), QFile::ReadOwner | QFile::ExeOwner);
    writeFile(unusable + QStringLiteral("/dbus-launch"), QFile::ReadOwner | QFile::WriteOwner);
    // Never created, so it stands for a folder that does not exist.
    const QString none = dir.filePath(QStringLiteral("missing"));

    // The path is a list separated by colons. One case puts the missing folder first, so the
    // search has to go on past it to reach the launcher.
    const struct {
        const char* name;
        QString runtime, path;
        bool found;
    } cases[] = {
        {"the runtime folder's bus socket", withSocket, none, true},
        {"a plain file named bus", withFile, none, false},
        {"no runtime folder", QString(), none, false},
        {"an executable launcher on the path", none, none + ':' + launcher, true},
        {"a launcher that cannot run", none, unusable, false},
        {"an empty path", none, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sessionBusCanBeFound(c.runtime, c.path), c.found);
    }
    ::close(fd);
}
