// Saving in a folder a team shares (setgid, group-writable, a default ACL giving the group rwx)
// as real users: the owner, two members and an outsider, made for each test and removed after
// it. Each act runs as one of them; the writer's real fsync, rename and posix_fallocate calls are
// seen through a preloaded library, which also stops a saving process at a chosen moment so that
// another member acts on what inotify showed of it then.
#include "platform/files/file_writer.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

using namespace qx::platform;

namespace {

struct TeamUser {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

int tfRun(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs `command` with sh as `user` (runuser).
int tfRunAs(const TeamUser& user, const QString& command, const QStringList& args = {})
{
    return tfRun(QStringLiteral("runuser"),
        QStringList {QStringLiteral("-u"), user.name, QStringLiteral("--"), QStringLiteral("sh"),
            QStringLiteral("-c"), command, QStringLiteral("sh")} +
            args);
}

QByteArray tfRead(const QString& path)
{
    // Never opens a pipe put there.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray("<not a file>");
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct stat tfStat(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The ACL of `path` as getfacl writes it (without the comment lines).
QByteArray tfAcl(const QString& path)
{
    QByteArray out;
    tfRun(QStringLiteral("getfacl"), {QStringLiteral("-cp"), path}, &out);
    return out;
}

QStringList tfEntries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The process becomes `user` (with the user's groups) and keeps the umask given.
bool tfBecome(const TeamUser& user, mode_t mask)
{
    ::umask(mask);
    return ::initgroups(user.name.toLocal8Bit().constData(), user.gid) == 0 &&
        ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

// Runs `body` in a child process as `user`; its answer is the exit code.
int tfActAs(const TeamUser& user, const std::function<int()>& body, mode_t mask = 022)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(tfBecome(user, mask) ? body() : 100);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

QString tfSelf()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? QString::fromLocal8Bit(buf, n) : QString();
}

// A save of `target` by `user` in a new process with the preloaded library: `size` bytes of
// `byte`; `env` adds the library's settings. Not waited for.
pid_t tfStartSave(const TeamUser& user, const QString& target, qsizetype size, char byte,
    const QStringList& env, bool keepOwner = false)
{
    const QByteArray program = QFile::encodeName(tfSelf());
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("QX_TF_TARGET", QFile::encodeName(target).constData(), 1);
    ::setenv("QX_TF_SIZE", QByteArray::number(size).constData(), 1);
    ::setenv("QX_TF_BYTE", QByteArray(1, byte).constData(), 1);
    ::setenv("QX_TF_KEEP_OWNER", keepOwner ? "1" : "0", 1);
    ::setenv("LD_PRELOAD", QX_WRITER_SHIM, 1);
    for (const QString& e : env) {
        const qsizetype eq = e.indexOf(u'=');
        ::setenv(e.left(eq).toLocal8Bit().constData(), e.mid(eq + 1).toLocal8Bit().constData(), 1);
    }
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    if (!tfBecome(user, 022))
        ::_exit(100);
    ::execl(program.constData(), program.constData(), "--gtest_filter=TeamFolderChild.*",
        "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(101);
}

// The exit code of a save started above (200 + signal when it was killed).
int tfFinished(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// True once the save started above stopped itself (the library's stop).
bool tfStopped(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

// The names inotify reported created or moved into the folder so far.
QStringList tfCreated(int inotify)
{
    QStringList names;
    alignas(inotify_event) char buf[8192];
    for (;;) {
        const ssize_t n = ::read(inotify, buf, sizeof buf);
        if (n <= 0)
            break;
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && (e->mask & (IN_CREATE | IN_MOVED_TO)))
                names << QFile::decodeName(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }
    return names;
}

class TeamFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "real users need root";
        if (tfRun(QStringLiteral("setfacl"), {QStringLiteral("--version")}) != 0)
            GTEST_SKIP() << "setfacl is not installed";
        const QString prefix = QStringLiteral("qxtf%1").arg(::getpid() % 100000);
        m_group = prefix + QStringLiteral("team");
        ASSERT_EQ(tfRun(QStringLiteral("groupadd"), {m_group}), 0);
        m_groupMade = true;
        struct Made {
            TeamUser* user;
            const char* suffix;
            bool member;
        };
        for (const Made& m : {Made {&owner, "own", true}, Made {&member, "mem", true},
                 Made {&second, "sec", true}, Made {&outsider, "out", false}}) {
            const QString name = prefix + QString::fromLatin1(m.suffix);
            QStringList args {QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-s"),
                QStringLiteral("/usr/sbin/nologin")};
            if (m.member)
                args << QStringLiteral("-G") << m_group;
            ASSERT_EQ(tfRun(QStringLiteral("useradd"), args << name), 0) << name.toStdString();
            m_users << name;
            const passwd* pw = ::getpwnam(name.toLocal8Bit().constData());
            ASSERT_TRUE(pw);
            *m.user = TeamUser {name, pw->pw_uid, pw->pw_gid};
        }
        const group* gr = ::getgrnam(m_group.toLocal8Bit().constData());
        ASSERT_TRUE(gr);
        team = gr->gr_gid;

        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
        folder = m_tmp.path() + QStringLiteral("/team");
        plain = m_tmp.path() + QStringLiteral("/plain");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(plain));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner.uid, team), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        ASSERT_EQ(
            tfRun(QStringLiteral("setfacl"),
                {QStringLiteral("-d"), QStringLiteral("-m"),
                    QStringLiteral("u::rwx,g::rwx,o::r-x,g:%1:rwx,m::rwx").arg(m_group), folder}),
            0);
        ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 01777), 0);
        // The owner's private file elsewhere, which no save may ever bring into the folder.
        const QString home = m_tmp.path() + QStringLiteral("/owner");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), owner.uid, owner.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        privateFile = home + QStringLiteral("/private");
        ASSERT_EQ(
            tfRunAs(owner, QStringLiteral("umask 077; printf secret > \"$1\""), {privateFile}), 0);
    }

    void TearDown() override
    {
        for (const QString& name : m_users)
            tfRun(QStringLiteral("userdel"), {QStringLiteral("-f"), name});
        if (m_groupMade)
            tfRun(QStringLiteral("groupdel"), {m_group});
    }

    QString at(const QString& name) const { return folder + u'/' + name; }

    // The owner's document in the team folder: `bytes`, mode 0660, the folder's ACL.
    QString ownersDocument(const QString& name, const QByteArray& bytes)
    {
        const QString path = at(name);
        EXPECT_EQ(tfRunAs(owner, QStringLiteral("umask 007; cat > \"$1\" < \"$2\""),
                      {path, sourceOf(bytes)}),
            0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        return path;
    }

    // A file anyone may read holding `bytes` (the input of a shell act).
    QString sourceOf(const QByteArray& bytes)
    {
        const QString path = m_tmp.path() + QStringLiteral("/source%1").arg(m_sources++);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0644);
        return path;
    }

    TeamUser owner, member, second, outsider;
    gid_t team = 0;
    QString folder, plain, privateFile;

private:
    QTemporaryDir m_tmp;
    QString m_group;
    bool m_groupMade = false;
    QStringList m_users;
    int m_sources = 0;
};

}  // namespace

// The saving process the tests start (with the preloaded library); idle in a normal run.
TEST(TeamFolderChild, DISABLED_Save)
{
    const QByteArray target = qgetenv("QX_TF_TARGET");
    if (target.isEmpty())
        GTEST_SKIP();
    FileWriteOptions options;
    options.keepOwnerInPlace = qgetenv("QX_TF_KEEP_OWNER") == "1";
    QString error;
    const bool ok = replaceFileAtomically(QFile::decodeName(target),
        QByteArray(qgetenv("QX_TF_SIZE").toLongLong(), qgetenv("QX_TF_BYTE").at(0)), options,
        &error);
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 3);
}

// A new file gets what an ordinary creation gets there (the shell's, which asks for 0666): the
// folder's default ACL with the mask it implies, whatever the umask; without one, the umask's
// mode.
TEST_F(TeamFolderTest, NewFilesGetWhatAnOrdinaryCreationGets)
{
    for (const QString& where : {folder, plain}) {
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
            const QString name = QStringLiteral("new%1").arg(mask, 3, 8, QLatin1Char('0'));
            SCOPED_TRACE((where + u'/' + name).toStdString());
            const QString ours = where + u'/' + name + QStringLiteral(".pdf");
            const QString ordinary = where + u'/' + name + QStringLiteral(".txt");
            ASSERT_EQ(
                tfActAs(
                    member, [&] { return replaceFileAtomically(ours, QByteArray("new")) ? 0 : 1; },
                    mask),
                0);
            ASSERT_EQ(tfRunAs(member,
                          QStringLiteral("umask %1; : > \"$1\"").arg(mask, 3, 8, QLatin1Char('0')),
                          {ordinary}),
                0);
            EXPECT_EQ(tfStat(ours).st_mode & 07777, tfStat(ordinary).st_mode & 07777);
            EXPECT_EQ(tfAcl(ours), tfAcl(ordinary));
            EXPECT_EQ(tfStat(ours).st_gid, tfStat(ordinary).st_gid);
            if (where == folder)
                EXPECT_TRUE(tfAcl(ours).contains("mask::rw-")) << tfAcl(ours).constData();
            else
                EXPECT_EQ(tfStat(ours).st_mode & 0777, 0666u & ~mask);
            // The private files of the program are never more than the owner's.
            const QString secret = where + u'/' + name + QStringLiteral(".key");
            ASSERT_EQ(
                tfActAs(
                    member,
                    [&] { return replaceFileAtomically(secret, QByteArray("k"), 0600u) ? 0 : 1; },
                    mask),
                0);
            EXPECT_EQ(tfStat(secret).st_mode & 0077, 0u);
        }
    }
}

// A member saving the owner's file: written in place it keeps owner, group, mode, ACL, inode and
// links; replaced, it becomes the member's and keeps the group (the member is in it) and mode.
TEST_F(TeamFolderTest, MemberSavingTheOwnersFileInPlaceOrAsTheirs)
{
    // The team folder, and a folder open to all that gives new files no group of its own.
    const QString open = folder + QStringLiteral("/../open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    struct Case {
        bool inPlace;
        const char* name;
    };
    for (const Case& c : {Case {true, "a.pdf"}, Case {false, "b.pdf"}, Case {true, "../open/c.pdf"},
             Case {false, "../open/d.pdf"}}) {
        const bool inPlace = c.inPlace;
        SCOPED_TRACE(c.name);
        const QString path = ownersDocument(QString::fromLatin1(c.name), "old");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner.uid, team), 0);
        ASSERT_EQ(tfRun(QStringLiteral("setfacl"),
                      {QStringLiteral("-m"), QStringLiteral("u:%1:r--").arg(outsider.name), path}),
            0);
        const struct stat was = tfStat(path);
        const QByteArray acl = tfAcl(path);
        ASSERT_EQ(was.st_uid, owner.uid);
        ASSERT_EQ(was.st_gid, team);
        EXPECT_EQ(tfActAs(owner, [&] { return replacingChangesOwner(path) ? 1 : 0; }), 0);
        EXPECT_EQ(tfActAs(member, [&] { return replacingChangesOwner(path) ? 1 : 0; }), 1);
        const int saved = tfActAs(member, [&] {
            bool notKept = false;
            FileWriteOptions options;
            options.keepOwnerInPlace = inPlace;
            options.ownerNotKept = &notKept;
            if (!replaceFileAtomically(path, QByteArray("new contents"), options))
                return 1;
            return notKept ? 2 : 0;
        });
        EXPECT_EQ(saved, inPlace ? 0 : 2);
        const struct stat now = tfStat(path);
        EXPECT_EQ(tfRead(path), QByteArray("new contents"));
        EXPECT_EQ(now.st_uid, inPlace ? owner.uid : member.uid);
        // The group-only change of owner: the member's supplementary group keeps the file's.
        EXPECT_EQ(now.st_gid, team);
        EXPECT_EQ(now.st_mode & 07777, was.st_mode & 07777);
        EXPECT_EQ(now.st_ino == was.st_ino, inPlace);
        EXPECT_EQ(now.st_nlink, 1u);
        EXPECT_EQ(tfAcl(path), acl);
        // The owner may still write her file.
        if (inPlace)
            EXPECT_EQ(tfRunAs(owner, QStringLiteral("printf x >> \"$1\""), {path}), 0);
        for (const QString& where : {folder, open}) {
            EXPECT_EQ(tfEntries(where).filter(QStringLiteral(".tmp")), QStringList {});
            EXPECT_EQ(tfEntries(where).filter(QStringLiteral(".old")), QStringList {});
        }
    }
}

// The real calls of a replacement and of a write in place, in order: the new contents flushed,
// renamed over the target, the folder flushed; in place: the new contents and the copy of the
// earlier ones flushed before the target is written and flushed, no rename.
TEST_F(TeamFolderTest, RealFlushesAndRenamesOfAReplacementAndOfAWriteInPlace)
{
    const QString log = plain + QStringLiteral("/calls.log");
    struct Case {
        const char* name;
        bool hardLinked;
    };
    for (const Case& c : {Case {"replaced.pdf", false}, Case {"linked.pdf", true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        const QString path = ownersDocument(QString::fromLatin1(c.name), "old");
        if (c.hardLinked)
            ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                          QFile::encodeName(path + QStringLiteral(".2")).constData()),
                0);
        const pid_t pid =
            tfStartSave(owner, path, 1000, 'n', {QStringLiteral("QX_SHIM_LOG=") + log});
        ASSERT_EQ(tfFinished(pid), 0);
        EXPECT_EQ(tfRead(path), QByteArray(1000, 'n'));
        const QStringList calls =
            QString::fromLocal8Bit(tfRead(log)).split(u'\n', Qt::SkipEmptyParts);
        const QString tmpPrefix = at(u'.' + QString::fromLatin1(c.name) + u'.');
        auto indexOf = [&](const QString& start, const QString& end) {
            for (int i = 0; i < calls.size(); ++i)
                if (calls[i].startsWith(start) && calls[i].endsWith(end))
                    return i;
            return -1;
        };
        const int flushNew = indexOf(QStringLiteral("fsync ") + tmpPrefix, QStringLiteral(".tmp"));
        const int flushFolder = indexOf(QStringLiteral("fsync ") + folder, folder);
        ASSERT_GE(flushNew, 0) << calls.join(u'\n').toStdString();
        EXPECT_GT(flushFolder, flushNew) << calls.join(u'\n').toStdString();
        const int renamed = indexOf(QStringLiteral("rename ") + tmpPrefix, u' ' + path);
        if (!c.hardLinked) {
            EXPECT_GT(renamed, flushNew) << calls.join(u'\n').toStdString();
            EXPECT_GT(flushFolder, renamed);
        } else {
            EXPECT_EQ(renamed, -1);
            // The copy of the earlier contents is flushed, then named as whole.
            const int flushOld =
                indexOf(QStringLiteral("fsync ") + tmpPrefix, QStringLiteral(".cpy"));
            const int namedOld =
                indexOf(QStringLiteral("rename ") + tmpPrefix, QStringLiteral(".old"));
            const int flushTarget = indexOf(QStringLiteral("fsync ") + path, path);
            const int reserved = indexOf(QStringLiteral("fallocate ") + path, path);
            EXPECT_GT(flushOld, flushNew) << calls.join(u'\n').toStdString();
            EXPECT_GT(namedOld, flushOld) << calls.join(u'\n').toStdString();
            EXPECT_GT(reserved, namedOld) << calls.join(u'\n').toStdString();
            EXPECT_GT(flushTarget, reserved) << calls.join(u'\n').toStdString();
            EXPECT_GT(flushFolder, flushTarget);
            EXPECT_EQ(tfRead(path + QStringLiteral(".2")), QByteArray(1000, 'n'));
            EXPECT_EQ(tfStat(path).st_nlink, 2u);
        }
    }
}

// No room for the new contents of a hard-linked file: nothing of it is written, both names keep
// the earlier contents, and nothing is left.
TEST_F(TeamFolderTest, NoRoomForAWriteInPlaceLeavesTheFileAsItWas)
{
    const QString path = ownersDocument(QStringLiteral("a.pdf"), QByteArray(100000, 'o'));
    const QString other = path + QStringLiteral(".2");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const pid_t pid = tfStartSave(owner, path, 200000, 'n', {QStringLiteral("QX_SHIM_NO_ROOM=1")});
    EXPECT_EQ(tfFinished(pid), 3);
    EXPECT_EQ(tfRead(path), QByteArray(100000, 'o'));
    EXPECT_EQ(tfRead(other), QByteArray(100000, 'o'));
    EXPECT_EQ(tfStat(path).st_nlink, 2u);
    EXPECT_EQ(
        tfEntries(folder), (QStringList {QStringLiteral("a.pdf"), QStringLiteral("a.pdf.2")}));
}

// While the owner's save waits between flushing its new contents and renaming them, a member
// who saw the intermediate's name appear (inotify) moves it aside and puts a link to the owner's
// private file, a pipe, or a file of their own (0666) there. The save fails without waiting; the
// document, its owner and mode stay; nothing of the private file or of the member's reaches it.
TEST_F(TeamFolderTest, SwappedIntermediateNeverReachesTheDocument)
{
    struct Case {
        const char* name;
        const char* plant;
    };
    for (const Case& c : {Case {"link", "ln -s \"$2\" \"$1\""}, Case {"pipe", "mkfifo \"$1\""},
             Case {"planted", "printf planted > \"$1\"; chmod 0666 \"$1\""}}) {
        SCOPED_TRACE(c.name);
        const QString path = ownersDocument(
            QString::fromLatin1(c.name) + QStringLiteral(".pdf"), "the owner's earlier contents");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(
                      watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO),
            0);
        const pid_t pid =
            tfStartSave(owner, path, 5000, 'n', {QStringLiteral("QX_SHIM_STOP_AFTER_FSYNC=.tmp")});
        ASSERT_TRUE(tfStopped(pid));
        const QStringList seen = tfCreated(watch).filter(QStringLiteral(".tmp"));
        ::close(watch);
        ASSERT_EQ(seen.size(), 1) << seen.join(u' ').toStdString();
        const QString intermediate = at(seen.first());
        // The new contents are readable by no more people than the document is.
        EXPECT_EQ(tfStat(intermediate).st_mode & 07777, 0640u);
        EXPECT_EQ(tfStat(intermediate).st_uid, owner.uid);
        EXPECT_NE(tfRunAs(outsider, QStringLiteral("cat \"$1\" > /dev/null"), {intermediate}), 0);
        ASSERT_EQ(tfRunAs(member,
                      QStringLiteral("mv \"$1\" \"$1.aside\" && ") + QString::fromLatin1(c.plant),
                      {intermediate, privateFile}),
            0);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(tfFinished(pid), 3);
        EXPECT_EQ(tfRead(path), QByteArray("the owner's earlier contents"));
        const struct stat st = tfStat(path);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, owner.uid);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(tfRead(privateFile), QByteArray("secret"));
        EXPECT_EQ(tfStat(privateFile).st_mode & 07777, 0600u);
        // What the member planted is theirs and stays where they put it.
        EXPECT_EQ(tfStat(intermediate).st_uid, member.uid);
    }
}

// Two members save the owner's file at the same moment: each writes its own intermediate, both
// end, and the file is one whole version with its owner, group and mode.
TEST_F(TeamFolderTest, TwoMembersSavingOneFileAtOnce)
{
    const QString path = ownersDocument(QStringLiteral("a.pdf"), "old");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO),
        0);
    const QStringList stop {QStringLiteral("QX_SHIM_STOP_AFTER_FSYNC=.tmp")};
    const pid_t first = tfStartSave(member, path, 300000, '1', stop, true);
    const pid_t other = tfStartSave(second, path, 200000, '2', stop, true);
    ASSERT_TRUE(tfStopped(first));
    ASSERT_TRUE(tfStopped(other));
    const QStringList seen = tfCreated(watch).filter(QStringLiteral(".tmp"));
    ::close(watch);
    EXPECT_EQ(seen.size(), 2) << seen.join(u' ').toStdString();
    ::kill(first, SIGCONT);
    ::kill(other, SIGCONT);
    EXPECT_EQ(tfFinished(first), 0);
    EXPECT_EQ(tfFinished(other), 0);
    const QByteArray now = tfRead(path);
    EXPECT_TRUE(now == QByteArray(300000, '1') || now == QByteArray(200000, '2')) << now.size();
    const struct stat st = tfStat(path);
    EXPECT_EQ(st.st_uid, owner.uid);
    EXPECT_EQ(st.st_gid, team);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(tfEntries(folder), QStringList {QStringLiteral("a.pdf")});
}

// A save killed (SIGKILL) while it writes a hard-linked file in place: killed in the middle of
// the file, the new contents and a copy of the earlier ones are whole beside it, private to the
// saver, and are found; killed before the copy of the earlier contents was whole, the file is as
// it was and nothing is offered.
TEST_F(TeamFolderTest, KillDuringAWriteInPlaceLeavesOneVersionWhole)
{
    constexpr qsizetype kSize = 24 << 20;
    QByteArray older(kSize, 'o');
    older.replace(0, 8, "%PDF-old");
    struct Case {
        const char* name;
        bool inTheFile;
    };
    for (const Case& c : {Case {"mid.pdf", true}, Case {"copy.pdf", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = ownersDocument(QString::fromLatin1(c.name), older);
        const QString other = path + QStringLiteral(".2");
        ASSERT_EQ(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const QString stop = c.inTheFile ? QStringLiteral("QX_SHIM_STOP_AFTER_WRITE=") + path
                                         : QStringLiteral("QX_SHIM_STOP_AFTER_FSYNC=.cpy");
        const pid_t pid = tfStartSave(owner, path, kSize, 'n', {stop});
        ASSERT_TRUE(tfStopped(pid));
        ::kill(pid, SIGKILL);
        EXPECT_EQ(tfFinished(pid), 200 + SIGKILL);
        const QByteArray now = tfRead(path);
        EXPECT_EQ(tfRead(other), now);
        EXPECT_EQ(tfStat(path).st_nlink, 2u);
        if (!c.inTheFile) {
            EXPECT_EQ(now, older);
            EXPECT_EQ(
                tfActAs(owner, [&] { return interruptedWriteOf(path).newer.isEmpty() ? 0 : 1; }),
                0);
            continue;
        }
        // Neither version at the file's names: what the interruption damaged.
        EXPECT_NE(now, older);
        EXPECT_NE(now, QByteArray(kSize, 'n'));
        const int found = tfActAs(owner, [&] {
            const InterruptedWrite left = interruptedWriteOf(path);
            if (left.newer.isEmpty() || left.older.isEmpty())
                return 1;
            if (tfRead(left.newer) != QByteArray(kSize, 'n'))
                return 2;
            if (tfRead(left.older) != older)
                return 3;
            return interruptedWriteOf(other).newer.isEmpty() ? 0 : 4;
        });
        EXPECT_EQ(found, 0);
        for (const QString& name : tfEntries(folder)) {
            if (!name.endsWith(QStringLiteral(".tmp")) && !name.endsWith(QStringLiteral(".old")))
                continue;
            const struct stat st = tfStat(at(name));
            EXPECT_EQ(st.st_uid, owner.uid) << name.toStdString();
            EXPECT_EQ(st.st_mode & 0077, 0u) << name.toStdString();
            EXPECT_NE(tfRunAs(member, QStringLiteral("cat \"$1\" > /dev/null"), {at(name)}), 0);
        }
        // Another user's leftovers are nobody's to offer.
        EXPECT_EQ(
            tfActAs(member, [&] { return interruptedWriteOf(path).newer.isEmpty() ? 0 : 1; }), 0);
    }
}

// The file swapped for another between the look at it and the write in place: refused, and
// neither file is written.
TEST_F(TeamFolderTest, TargetSwappedBeforeTheWriteInPlaceIsRefused)
{
    const QString path = ownersDocument(QStringLiteral("a.pdf"), "old");
    const QString put = ownersDocument(QStringLiteral("put.pdf"), "put there");
    const int result = tfActAs(member, [&] {
        setFileWriterTraceForTests([&](const char* step, const QString&) {
            if (std::strcmp(step, "in-place") == 0)
                ::rename(QFile::encodeName(put).constData(), QFile::encodeName(path).constData());
            return true;
        });
        FileWriteOptions options;
        options.keepOwnerInPlace = true;
        QString error;
        const bool ok = replaceFileAtomically(path, QByteArray("new"), options, &error);
        return ok ? 1 : error.contains(QStringLiteral("changed")) ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tfRead(path), QByteArray("put there"));
    EXPECT_EQ(tfEntries(folder), QStringList {QStringLiteral("a.pdf")});
}

// While a member saves the owner's document (having said "overwrite" whatever was put there), the
// owner swaps what the name reaches at one step of the save: a link to the member's private
// file, a link to a file of the owner's, a hard link to a file of the member's, or the folder
// replaced by another holding another file. Whether the save replaces the file or writes it in
// place, it is refused and no file it was never given is written. Last, a file carrying another
// ACL put at the name while its attributes are read, and the document put back before the rename:
// refused (the new contents never get that ACL).
TEST_F(TeamFolderTest, SwapsAtEachStepNeverWriteThroughWhatWasPutThere)
{
    const QString memberHome = folder + QStringLiteral("/../member");
    ASSERT_TRUE(QDir().mkpath(memberHome));
    ASSERT_EQ(::chown(QFile::encodeName(memberHome).constData(), member.uid, member.gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(memberHome).constData(), 0700), 0);
    const QString memberPrivate = memberHome + QStringLiteral("/private.txt");
    const QString ownersNotes = plain + QStringLiteral("/notes");
    const QString membersShared = plain + QStringLiteral("/shared");
    ASSERT_EQ(
        tfRunAs(member, QStringLiteral("umask 077; printf mine > \"$1\""), {memberPrivate}), 0);
    ASSERT_EQ(tfRunAs(owner, QStringLiteral("umask 0; printf notes > \"$1\""), {ownersNotes}), 0);
    ASSERT_EQ(
        tfRunAs(member, QStringLiteral("umask 0; printf shared > \"$1\""), {membersShared}), 0);
    const QString toFile = QStringLiteral("ln -s \"$2\" \"$1.l\" && mv -T \"$1.l\" \"$1\"");
    struct Kind {
        const char* name;
        QString command;
        QString with;
    };
    const Kind kinds[] = {{"link to the saver's file", toFile, memberPrivate},
        {"link to the swapper's file", toFile, ownersNotes},
        {"hard link", QStringLiteral("ln \"$2\" \"$1.l\" && mv -T \"$1.l\" \"$1\""), membersShared},
        {"replaced folder",
            QStringLiteral("d=$(dirname \"$1\"); mv \"$d\" \"$d.aside\" && mkdir \"$d\" && "
                           "printf theirs > \"$1\""),
            QString()}};
    struct Run {
        QString kind;
        struct Swap {
            std::string step;
            QString command, with;  // run by the owner with the document as $1, `with` as $2
        };
        std::vector<Swap> swaps;  // in the order of the steps
        bool inPlace;
    };
    std::vector<Run> runs;
    for (const bool inPlace : {false, true})
        for (const Kind& k : kinds)
            for (const char* step : {"identity", "create", "fill", "fsync", "rename", "in-place"})
                if (std::strcmp(step, inPlace ? "rename" : "in-place") != 0)
                    runs.push_back({QString::fromLatin1(k.name) + u' ' + QString::fromLatin1(step),
                        {{step, k.command, k.with}}, inPlace});
    const QString aclled = plain + QStringLiteral("/aclled");
    ASSERT_EQ(tfRunAs(owner, QStringLiteral("printf other > \"$1\""), {aclled}), 0);
    ASSERT_EQ(tfRun(QStringLiteral("setfacl"),
                  {QStringLiteral("-m"), QStringLiteral("u:%1:rw-").arg(outsider.name), aclled}),
        0);
    runs.push_back({QStringLiteral("swapped back"),
        {{"identity", QStringLiteral("mv \"$1\" \"$1.orig\" && cp -p \"$2\" \"$1\""), aclled},
            {"rename", QStringLiteral("mv -f \"$1.orig\" \"$1\""), QString()}},
        false});

    int number = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.kind.toStdString() + (run.inPlace ? " in place" : " replaced"));
        const QString room = at(QStringLiteral("r%1").arg(number++));
        ASSERT_EQ(tfRunAs(owner, QStringLiteral("mkdir \"$1\""), {room}), 0);
        const QString doc = ownersDocument(
            room.mid(folder.size() + 1) + QStringLiteral("/doc.pdf"), "the owner's contents");
        const QByteArray aclBefore = tfAcl(doc);
        int toParent[2], toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            if (!tfBecome(member, 022))
                ::_exit(100);
            FileWriteOptions options;
            options.opened = fileIdentityOf(doc);
            options.replaceOther = true;
            options.keepOwnerInPlace = run.inPlace;
            setFileWriterTraceForTests([&](const char* step, const QString&) {
                const QByteArray line = QByteArray(step) + '\n';
                char reply = 0;
                return ::write(toParent[1], line.constData(), line.size()) == line.size() &&
                    ::read(toChild[0], &reply, 1) == 1;
            });
            QString error;
            const bool ok = replaceFileAtomically(doc, QByteArray("new contents"), options, &error);
            ::close(toParent[1]);
            ::_exit(ok ? 1 : error.isEmpty() ? 2 : 0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        QStringList steps;
        QByteArray pending;
        char buf[256];
        for (ssize_t n; (n = ::read(toParent[0], buf, sizeof buf)) > 0;) {
            pending.append(buf, n);
            for (qsizetype eol; (eol = pending.indexOf('\n')) >= 0;) {
                const std::string step = pending.left(eol).toStdString();
                pending.remove(0, eol + 1);
                steps << QString::fromStdString(step);
                for (const auto& swap : run.swaps)
                    if (swap.step == step)
                        EXPECT_EQ(tfRunAs(owner, swap.command, {doc, swap.with}), 0);
                ASSERT_EQ(::write(toChild[1], "k", 1), 1);
            }
        }
        ::close(toParent[0]);
        ::close(toChild[1]);
        EXPECT_EQ(tfFinished(pid), 0) << steps.join(u' ').toStdString();
        // The first swap was made (a refusal there makes the later ones moot).
        EXPECT_TRUE(steps.contains(QString::fromStdString(run.swaps.front().step)))
            << steps.join(u' ').toStdString();
        EXPECT_NE(tfRead(doc), QByteArray("new contents"));
        EXPECT_EQ(tfRead(memberPrivate), QByteArray("mine"));
        EXPECT_EQ(tfRead(ownersNotes), QByteArray("notes"));
        EXPECT_EQ(tfRead(membersShared), QByteArray("shared"));
        EXPECT_EQ(tfRead(aclled), QByteArray("other"));
        for (const QString& where : {room, room + QStringLiteral(".aside")})
            for (const QString& name : tfEntries(where))
                EXPECT_TRUE(
                    name == QStringLiteral("doc.pdf") || name == QStringLiteral("doc.pdf.orig"))
                    << (where + u'/' + name).toStdString();
    }
}

// A save killed (SIGKILL) at a random one of its calls, 100 times, half of them replacing the
// file and half writing a hard-linked one in place: once the next open cleared what the killed
// save left, nothing is left but the file (and, for a write in place killed before the file held
// its new contents whole, the two whole versions it offers back). What a running save holds and
// what another user left stay.
TEST_F(TeamFolderTest, KilledSavesLeaveNothingOnceTheFileIsOpenedAgain)
{
    constexpr qsizetype kSize = 600000;
    const QByteArray older(kSize, 'o');
    const QByteArray newer(kSize, 'n');
    std::srand(196);  // the same instants each run
    int killed = 0, offered = 0;
    for (int run = 0; run < 100; ++run) {
        const bool inPlace = run % 2 == 1;
        SCOPED_TRACE(run);
        const QString path = ownersDocument(QStringLiteral("k%1.pdf").arg(run), older);
        if (inPlace)
            ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                          QFile::encodeName(path + QStringLiteral(".2")).constData()),
                0);
        const int at = 1 + std::rand() % 40;
        const pid_t pid =
            tfStartSave(owner, path, kSize, 'n', {QStringLiteral("QX_SHIM_KILL_AT=%1").arg(at)});
        const int code = tfFinished(pid);
        killed += code == 200 + SIGKILL;
        ASSERT_TRUE(code == 0 || code == 200 + SIGKILL) << code;
        const QByteArray now = tfRead(path);
        // The next open of the file, by its owner.
        ASSERT_EQ(tfActAs(owner, [&] { return removeLeftoversOf(path) >= 0 ? 0 : 1; }), 0);
        QStringList expected {QFileInfo(path).fileName()};
        if (inPlace)
            expected << QFileInfo(path).fileName() + QStringLiteral(".2");
        QStringList found;
        for (const QString& name : tfEntries(folder))
            if (name.startsWith(QStringLiteral("k%1.").arg(run)) ||
                name.startsWith(QStringLiteral(".k%1.").arg(run)) ||
                name.startsWith(QStringLiteral("~$k%1.").arg(run)))
                found << name;
        // A write in place killed before the file held its new contents whole leaves both
        // versions, offered back; a file cut short is never anything else's.
        const bool offeredBack = found.size() == expected.size() + 2 &&
            found.filter(QStringLiteral(".old")).size() == 1 &&
            found.filter(QStringLiteral(".tmp")).size() == 1;
        if (now != older && now != newer) {
            EXPECT_TRUE(inPlace);
            EXPECT_TRUE(offeredBack) << found.join(u' ').toStdString();
        }
        if (offeredBack) {
            EXPECT_TRUE(inPlace);
            EXPECT_NE(now, newer);
            ++offered;
        } else {
            EXPECT_EQ(found, expected) << found.join(u' ').toStdString();
        }
    }
    // The kills came at every stage: before, during and after the write.
    EXPECT_GT(killed, 30);
    std::printf("%d of 100 saves killed, %d writes in place offered back\n", killed, offered);

    // What a running save holds (locked), and what another user left, stay.
    const QString path = at(QStringLiteral("k0.pdf"));
    struct Left {
        const char* name;
        const TeamUser* by;
        bool held;
        bool stays;
    };
    const Left lefts[] = {Left {".k0.pdf.held1.tmp", &owner, true, true},
        Left {"~$k0.pdf", &owner, true, true}, Left {".k0.pdf.gone1.tmp", &owner, false, false},
        Left {"~$k0.zz1.pdf", &owner, false, false},
        Left {".k0.pdf.theirs1.cpy", &member, false, true},
        Left {".k0.pdf.Not-Ours.tmp", &owner, false, true}};
    std::vector<int> locks;
    for (const Left& l : lefts) {
        const QByteArray name = QFile::encodeName(at(QString::fromLatin1(l.name)));
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << l.name;
        ASSERT_EQ(::fchown(fd, l.by->uid, l.by->gid), 0);
        if (l.held)
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
    }
    EXPECT_EQ(tfActAs(owner, [&] { return removeLeftoversOf(path); }), 2);
    for (const Left& l : lefts)
        EXPECT_EQ(QFile::exists(at(QString::fromLatin1(l.name))), l.stays) << l.name;
    for (int fd : locks)
        ::close(fd);
}
