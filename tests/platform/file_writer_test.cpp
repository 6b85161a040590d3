#include "platform/files/file_writer.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace qx::platform;

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The steps the writer reports, for the duration of a scope; `failAt` makes that step fail.
struct Trace {
    explicit Trace(
        const char* failAt = nullptr, std::function<void(const char*, const QString&)> onStep = {})
    {
        setFileWriterTraceForTests([this, failAt, onStep](const char* step, const QString& path) {
            steps << QString::fromLatin1(step);
            if (onStep)
                onStep(step, path);
            return !failAt || std::strcmp(step, failAt) != 0;
        });
    }
    ~Trace() { setFileWriterTraceForTests({}); }
    QStringList steps;
};

// Runs `body` in a child process as another user (uid and gid 65534, no extra groups); its
// exit code is the answer.
int asOtherUser(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = QDir(tmp.path()).canonicalPath();
    }
    QString at(const char* name) const { return folder + u'/' + QString::fromUtf8(name); }
    QTemporaryDir tmp;
    QString folder;
};

}  // namespace

TEST_F(FileWriterTest, StepsInOrderIntermediatePrivateThenTargetsModeOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    const QString target = at("shared.pdf");
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 4321, 5432), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    mode_t intermediateMode = 0;
    QString intermediate;
    Trace trace(nullptr, [&](const char* step, const QString& path) {
        if (std::strcmp(step, "fill") == 0) {
            intermediate = path;
            intermediateMode = statOf(path).st_mode & 07777;
        }
    });
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("new")));
    EXPECT_EQ(trace.steps,
        (QStringList {
            "identity", "create", "fill", "owner", "mode", "fsync", "rename", "fsync-folder"}));
    // Nobody reads the contents while written; the file keeps its owner, group and mode.
    EXPECT_EQ(intermediateMode, 0600u);
    EXPECT_TRUE(intermediate.startsWith(at(".shared.pdf."))) << intermediate.toStdString();
    const struct stat st = statOf(target);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(entries(folder), QStringList {"shared.pdf"});
}

TEST_F(FileWriterTest, NewFileTakesTheUmasksModeAndTheSetgidFoldersGroup)
{
    const QString shared = at("team");
    ASSERT_TRUE(QDir(folder).mkdir("team"));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), ::geteuid(), 5432), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    const mode_t old = ::umask(027);
    const bool written = replaceFileAtomically(shared + "/new.pdf", QByteArray("n"));
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(statOf(shared + "/new.pdf").st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(shared + "/new.pdf").st_gid, 5432u);
}

TEST_F(FileWriterTest, PlantedGuessAtTheIntermediateNameIsNeitherOpenedNorReplaced)
{
    const QString target = at("a.pdf");
    const QString victim = at("victim");
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_TRUE(writeFile(victim, "theirs"));
    // Someone puts a file, then a link, at the name the writer picked, before it opens it.
    QStringList planted;
    Trace trace(nullptr, [&](const char* step, const QString& path) {
        if (std::strcmp(step, "create") != 0 || planted.size() >= 2)
            return;
        if (planted.isEmpty())
            writeFile(path, "planted");
        else
            QFile::link(victim, path);
        planted << path;
    });
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("new")));
    ASSERT_EQ(planted.size(), 2);
    EXPECT_EQ(trace.steps.count("create"), 3);
    EXPECT_EQ(readAll(planted[0]), "planted");
    EXPECT_TRUE(QFileInfo(planted[1]).isSymLink());
    EXPECT_EQ(readAll(victim), "theirs");
    EXPECT_EQ(readAll(target), "new");
}

TEST_F(FileWriterTest, EveryFailingStepLeavesTheTargetAndNoLeftovers)
{
    const QString target = at("kept.pdf");
    for (const char* step : {"identity", "create", "fill", "fsync", "rename"}) {
        ASSERT_TRUE(writeFile(target, "old"));
        Trace trace(step);
        QString error;
        EXPECT_FALSE(replaceFileAtomically(target, QByteArray("new"), &error)) << step;
        EXPECT_EQ(errno, ENOSPC) << step;
        EXPECT_FALSE(error.isEmpty()) << step;
        EXPECT_EQ(readAll(target), "old") << step;
        EXPECT_EQ(entries(folder), QStringList {"kept.pdf"}) << step;
    }
    // A new target that fails is not made at all.
    Trace trace("fsync");
    EXPECT_FALSE(replaceFileAtomically(at("never.pdf"), QByteArray("new")));
    EXPECT_EQ(entries(folder), QStringList {"kept.pdf"});
}

TEST_F(FileWriterTest, HardLinkedTargetWrittenInPlaceForEveryName)
{
    const QString target = at("one.pdf");
    const QString other = at("two.pdf");
    ASSERT_TRUE(writeFile(target, "old contents, longer"));
    ASSERT_EQ(
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
    const ino_t inode = statOf(target).st_ino;
    Trace trace;
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("new")));
    EXPECT_TRUE(trace.steps.contains("in-place"));
    // The whole copy is on disk before the file is touched.
    EXPECT_LT(trace.steps.indexOf("fsync"), trace.steps.indexOf("in-place"));
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(readAll(other), "new");
    EXPECT_EQ(statOf(target).st_nlink, 2u);
    EXPECT_EQ(statOf(target).st_ino, inode);
    EXPECT_EQ(entries(folder), (QStringList {"one.pdf", "two.pdf"}));
}

TEST_F(FileWriterTest, ExtendedAttributesAndAclCopied)
{
    const QString target = at("tagged.pdf");
    ASSERT_TRUE(writeFile(target, "old"));
    const QByteArray name = QFile::encodeName(target);
    if (::setxattr(name.constData(), "user.origin", "scan", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes";
    // An access ACL (version 2): owner rw, user 4242 r, group r, mask r, others none.
    struct Entry {
        quint16 tag, perm;
        quint32 id;
    };
    std::vector<char> acl(4);
    const quint32 version = 2;
    std::memcpy(acl.data(), &version, 4);
    for (const Entry e : {Entry {1, 6, 0xFFFFFFFF}, Entry {2, 4, 4242}, Entry {4, 4, 0xFFFFFFFF},
             Entry {0x10, 4, 0xFFFFFFFF}, Entry {0x20, 0, 0xFFFFFFFF}}) {
        const char* p = reinterpret_cast<const char*>(&e);
        acl.insert(acl.end(), p, p + sizeof e);
    }
    const bool hasAcl =
        ::setxattr(name.constData(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("new")));
    char value[256];
    const ssize_t n = ::getxattr(name.constData(), "user.origin", value, sizeof value);
    EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(n, 0))), "scan");
    if (hasAcl) {
        const ssize_t a =
            ::getxattr(name.constData(), "system.posix_acl_access", value, sizeof value);
        EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(a, 0))),
            QByteArray(acl.data(), int(acl.size())));
    }
}

TEST_F(FileWriterTest, NamesAtTheFileSystemsLimitSave)
{
    const QString target = folder + u'/' + QString(251, u'n') + ".pdf";
    ASSERT_TRUE(writeFile(target, "old")) << "the file system takes 255 bytes";
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("new")));
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(entries(folder).size(), 1);
    // A name beside it: the wanted one when free, else shortened with a random part.
    EXPECT_EQ(freeNameBeside(at("free.pdf")), at("free.pdf"));
    const QString beside = freeNameBeside(folder + "/~$" + QString(251, u'n') + ".pdf");
    EXPECT_TRUE(beside.startsWith(folder + "/~$nnn")) << beside.toStdString();
    EXPECT_LE(QFile::encodeName(beside.mid(folder.size() + 1)).size(), 255);
}

TEST_F(FileWriterTest, LinksAndSpecialFilesAtTheTarget)
{
    const QString real = at("real");
    const QString link = at("link");
    ASSERT_TRUE(writeFile(real, "kept"));
    ASSERT_TRUE(QFile::link(real, link));
    // An intermediate of the program's own replaces a link at its name, never what it names.
    FileWriteOptions own;
    own.followLink = false;
    ASSERT_TRUE(replaceFileAtomically(link, QByteArray("mine"), own));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(link), "mine");
    EXPECT_EQ(readAll(real), "kept");
    // Nor is a hard link at its name written through: the other name keeps its bytes.
    const QString theirs = at("theirs");
    const QString hard = at("hard");
    ASSERT_TRUE(writeFile(theirs, "their own"));
    ASSERT_EQ(
        ::link(QFile::encodeName(theirs).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(replaceFileAtomically(hard, QByteArray("mine"), own));
    EXPECT_EQ(readAll(hard), "mine");
    EXPECT_EQ(readAll(theirs), "their own");
    EXPECT_EQ(statOf(theirs).st_nlink, 1u);
    // A pipe is refused at once (never opened).
    const QString fifo = at("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(replaceFileAtomically(fifo, QByteArray("x")));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
}

TEST_F(FileWriterTest, ReadOnlyTargetRefusedForAnUnprivilegedUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    // A folder the other user may write in, holding a file of theirs they made read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString target = at("readonly.pdf");
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    const int answer = asOtherUser([&] {
        if (replaceFileAtomically(target, QByteArray("new")))
            return 1;
        return errno == EACCES ? 0 : 2;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(folder), QStringList {"readonly.pdf"});
    // The same user keeps a group they are not in out of reach: the file stays theirs.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kOtherUser, 5432), 0);
    EXPECT_EQ(
        asOtherUser([&] { return replaceFileAtomically(target, QByteArray("new")) ? 0 : 1; }), 0);
    EXPECT_EQ(statOf(target).st_uid, kOtherUser);
    EXPECT_EQ(statOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(readAll(target), "new");
}

TEST_F(FileWriterTest, OwnerAndGroupThatCannotBeKeptAreReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString target = at("shared.pdf");
    struct Case {
        uid_t owner;
        gid_t group;
        bool notKept;
    };
    // Another owner and a group the user is not in; their own file of their own group.
    const Case cases[] = {
        {4321, 5432, true}, {kOtherUser, 5432, true}, {kOtherUser, kOtherGroup, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(target, "old"));
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        const int answer = asOtherUser([&] {
            bool notKept = false;
            FileWriteOptions options;
            options.ownerNotKept = &notKept;
            if (!replaceFileAtomically(target, QByteArray("new"), options))
                return 2;
            return notKept ? 1 : 0;
        });
        EXPECT_EQ(answer, c.notKept ? 1 : 0) << c.owner << ":" << c.group;
        EXPECT_EQ(readAll(target), "new");
        EXPECT_EQ(statOf(target).st_uid, kOtherUser);
        EXPECT_EQ(statOf(target).st_mode & 07777, 0666u);
    }
}

// The save's own file beside the document: the wanted name when free, else a new random one;
// whatever is at the wanted name (a pipe, a link, a file readable by all) is neither opened nor
// changed, and the file made is a new one of the process's own, 0600.
TEST_F(FileWriterTest, PrivateFileBesideNeverOpensWhatIsAtItsName)
{
    QString made;
    int fd = createPrivateFileBeside(at("~$free.pdf"), &made);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(made, at("~$free.pdf"));
    ::close(fd);
    const QString link = at("~$link.pdf"), pipe = at("~$pipe.pdf"), file = at("~$file.pdf");
    ASSERT_TRUE(QFile::link(at("elsewhere"), link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    ASSERT_TRUE(writeFile(file, "planted"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    for (const QString& wanted : {link, pipe, file}) {
        SCOPED_TRACE(wanted.toStdString());
        EXPECT_EQ(createPrivateFile(wanted), -1);
        EXPECT_EQ(errno, EEXIST);
        fd = createPrivateFileBeside(wanted, &made);
        ASSERT_GE(fd, 0);
        EXPECT_NE(made, wanted);
        EXPECT_TRUE(made.startsWith(wanted.left(wanted.size() - 4))) << made.toStdString();
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        // Removed only while the name is still the file made.
        removeIfSame(wanted, fd);
        EXPECT_TRUE(QFileInfo(wanted).exists() || QFileInfo(wanted).isSymLink());
        removeIfSame(made, fd);
        EXPECT_FALSE(QFileInfo::exists(made));
        ::close(fd);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(S_ISFIFO(statOf(pipe).st_mode));
    EXPECT_EQ(readAll(file), "planted");
    EXPECT_EQ(statOf(file).st_mode & 07777, 0666u);
}

// On a file system that refuses a rename over an existing name, chmod, chown and extended
// attributes (a FUSE pass-through started here), a file is still replaced whole and a new one
// made, and nothing is left beside them.
TEST_F(FileWriterTest, FileSystemThatRefusesRenameOverStillGetsWholeSaves)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/fuse here";
    const QString backing = at("backing");
    const QString mount = at("mount");
    ASSERT_TRUE(QDir().mkpath(backing));
    ASSERT_TRUE(QDir().mkpath(mount));
    QProcess fs;
    fs.setProcessChannelMode(QProcess::MergedChannels);
    fs.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QX_REFUSING_FS), backing, mount});
    const dev_t unmounted = statOf(mount).st_dev;
    QDeadlineTimer deadline(20000);
    while (statOf(mount).st_dev == unmounted && fs.state() != QProcess::NotRunning &&
        !deadline.hasExpired())
        fs.waitForFinished(20);
    if (statOf(mount).st_dev == unmounted) {
        fs.kill();
        fs.waitForFinished();
        GTEST_SKIP() << "the FUSE pass-through did not start (python3-fusepy): "
                     << fs.readAll().toStdString();
    }
    struct Unmount {
        QProcess& fs;
        QString mount;
        ~Unmount()
        {
            QProcess::execute(QStringLiteral("umount"), {mount});
            fs.waitForFinished(20000);
        }
    } unmount {fs, mount};
    // What the file system refuses, as a person's tools see it.
    ASSERT_TRUE(writeFile(mount + "/probe", "p"));
    ASSERT_TRUE(writeFile(mount + "/probe2", "q"));
    EXPECT_NE(::rename(QFile::encodeName(mount + "/probe2").constData(),
                  QFile::encodeName(mount + "/probe").constData()),
        0);
    EXPECT_NE(::chmod(QFile::encodeName(mount + "/probe").constData(), 0600), 0);
    QFile::remove(mount + "/probe");
    QFile::remove(mount + "/probe2");

    const struct {
        const char* name;
        bool existing;
    } cases[] = {{"old.pdf", true}, {"new.pdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = mount + u'/' + QString::fromLatin1(c.name);
        if (c.existing)
            ASSERT_TRUE(writeFile(target, "earlier contents"));
        QString error;
        EXPECT_TRUE(replaceFileAtomically(target, QByteArray("the whole new contents"), &error))
            << error.toStdString();
        EXPECT_EQ(readAll(target), "the whole new contents");
        // Written again over the file it just made.
        EXPECT_TRUE(replaceFileAtomically(target, QByteArray("again"), &error))
            << error.toStdString();
        EXPECT_EQ(readAll(target), "again");
    }
    EXPECT_EQ(entries(backing), (QStringList {"new.pdf", "old.pdf"}));
}
