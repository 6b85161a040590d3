/*
 * Runs the platform path functions against a real file system: program and data folders, temporary
 * files, atomic replacement, canonical paths and the private results folder. The tests build their
 * files in a fixture's temporary folder and point variables such as TMPDIR and XDG_RUNTIME_DIR
 * into it, so that the expected paths can be computed. Small helpers read, write and list files
 * through Qt, independent of the functions under test. The cleanup tests need one process number
 * that has ended and one that still runs; they get the first by forking and reaping a child and
 * the second from the parent process.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "test_app.h"

using namespace qx::platform;
using qx::platform::test::ScopedEnv;

namespace {

// Sets an environment variable for a scope.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, and a comparison with real contents
    // fails on it. The concurrent reader test relies on this to count a moment without a target as
    // bad.
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as failure. Bytes still in QFile's buffer reach the file when f is
    // destroyed on return, before the caller goes on.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QStringList entries(const QString& dir)
{
    // Hidden files are listed so that a leftover temporary with a leading dot shows up. Folders
    // are not, so a test may create subfolders and still expect an empty list.
    return QDir(dir).entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class PathsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    // Resolved because the functions under test return resolved paths: if the system's temporary
    // folder lies behind a symbolic link, tmp.path() itself would not match them.
    QString dir() const { return QFileInfo(tmp.path()).canonicalFilePath(); }
    QTemporaryDir tmp;
};

// The number of a process that ran and ended (reaped); -1 when none could be started.
pid_t endedProcess()
{
    // The child leaves through _exit, which runs no exit handlers and does not flush the output
    // buffers copied from the test process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    // Until it is reaped, an ended child still holds its number and would look alive to a check by
    // number. The test for child > 0 comes first because waitpid(-1) would wait for any child. The
    // number is free afterwards, not reserved.
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : -1;
}

}  // namespace

TEST_F(PathsTest, ProgramFolderIsTheExecutablesFolder)
{
    const QString folder = programFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Callers append "/name" to the folder, as the last check here does.
    EXPECT_FALSE(folder.endsWith(u'/'));
    EXPECT_EQ(QFileInfo(programPath()).absolutePath(), folder);
    // Ties the test to the name of its executable: renaming the build target means changing it
    // here too.
    EXPECT_EQ(QFileInfo(programPath()).fileName(), QStringLiteral("test_platform"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/test_platform")));
}

TEST_F(PathsTest, AppDataFolderUnderXdgDataHomeNotCreated)
{
    {
        // The trailing slash is deliberate: the expected path has a single slash between "data"
        // and the next part.
        ScopedEnv data("XDG_DATA_HOME", dir() + QStringLiteral("/data/"));
        EXPECT_EQ(appDataFolder(), dir() + QStringLiteral("/data/QuorixSoft/QuorixPDF"));
        // Asking for the path must not create even its first missing parent.
        EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/data")));
    }
    {
        // With a null value here, the expected path is built from HOME with "/.local/share" added.
        ScopedEnv data("XDG_DATA_HOME", QString());
        ScopedEnv home("HOME", dir() + QStringLiteral("/home"));
        EXPECT_EQ(
            appDataFolder(), dir() + QStringLiteral("/home/.local/share/QuorixSoft/QuorixPDF"));
        EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/home")));
    }
    {
        // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
        ScopedEnv data("XDG_DATA_HOME", QStringLiteral("relative/data"));
        ScopedEnv home("HOME", dir());
        EXPECT_EQ(appDataFolder(), dir() + QStringLiteral("/.local/share/QuorixSoft/QuorixPDF"));
    }
}

TEST_F(PathsTest, TempFileWithPrefixIsUniqueAndEmpty)
{
    ScopedEnv tmpdir("TMPDIR", dir());
    EXPECT_EQ(tempFolder(), dir());
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString path = makeTempFile(QStringLiteral("qxp"));
        ASSERT_FALSE(path.isEmpty());
        const QFileInfo fi(path);
        EXPECT_TRUE(fi.isFile());
        EXPECT_EQ(fi.size(), 0);
        EXPECT_TRUE(fi.fileName().startsWith(QStringLiteral("qxp")));
        // Three characters of "qxp" plus six that make the name unique, so nine in all.
        EXPECT_EQ(fi.fileName().size(), 3 + 6);
        EXPECT_EQ(fi.absolutePath(), dir());
        // The files stay on disk through the loop, so each call has to find a name not yet taken.
        EXPECT_FALSE(seen.contains(path));
        seen.insert(path);
    }
    // The suffix follows the unique part, so the name still ends in the extension.
    const QString withSuffix = makeTempFile(QStringLiteral("doc-"), QStringLiteral(".pdf"));
    EXPECT_TRUE(QFileInfo(withSuffix).fileName().startsWith(QStringLiteral("doc-")));
    EXPECT_TRUE(withSuffix.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(QFileInfo(withSuffix).isFile());
}

TEST_F(PathsTest, TempFileWithPathPrefix)
{
    QDir(dir()).mkdir(QStringLiteral("sub"));
    // A prefix with a slash brings its own folder: "sub" holds the file and only "part" begins its
    // name.
    const QString path = makeTempFile(dir() + QStringLiteral("/sub/part"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), dir() + QStringLiteral("/sub"));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("part")));
    // The folder must exist.
    EXPECT_TRUE(makeTempFile(dir() + QStringLiteral("/missing/part")).isEmpty());
    // A bare prefix depends on TMPDIR; when that folder is missing the result is empty, with no
    // other folder used instead.
    ScopedEnv tmpdir("TMPDIR", dir() + QStringLiteral("/missing"));
    EXPECT_TRUE(makeTempFile(QStringLiteral("x")).isEmpty());
}

TEST_F(PathsTest, ReplaceCreatesAndReplaces)
{
    const QString target = dir() + QStringLiteral("/settings.dat");
    // Starts out filled so that the later isEmpty() check proves that success clears the text.
    QString error = QStringLiteral("unchanged");
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("first"), &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readAll(target), "first");
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray("second, longer")));
    EXPECT_EQ(readAll(target), "second, longer");
    // Empty contents are valid and leave a file of zero bytes. The QByteArray type also matters: a
    // QString in this place names a source file to copy.
    ASSERT_TRUE(replaceFileAtomically(target, QByteArray()));
    EXPECT_EQ(QFileInfo(target).size(), 0);
    // No temporary files left behind.
    EXPECT_EQ(entries(dir()), QStringList {QStringLiteral("settings.dat")});
}

TEST_F(PathsTest, ReplaceKeepsModeAndSymlink)
{
    const QString real = dir() + QStringLiteral("/real.txt");
    const QString link = dir() + QStringLiteral("/link.txt");
    ASSERT_TRUE(writeFile(real, "old"));
    // A mode that differs from the usual 0644 of a new file and the 0600 of a mkstemp file, so
    // finding it afterwards shows that it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    // The replacement has to land on the file the link points to. A plain rename onto link.txt
    // would replace the link and leave real.txt with "old".
    ASSERT_TRUE(replaceFileAtomically(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A mode for a new file; an existing file keeps its own.
    const QString fresh = dir() + QStringLiteral("/private.dat");
    ASSERT_TRUE(replaceFileAtomically(fresh, QByteArray("secret"), 0600u));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The 0600 passed here has no effect, since real.txt exists and has 0640.
    ASSERT_TRUE(replaceFileAtomically(real, QByteArray("newer"), 0600u));
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PathsTest, ReplaceFailureLeavesTargetAlone)
{
    QString error;
    // Missing parent folders are not created; the call fails and fills the error text.
    EXPECT_FALSE(replaceFileAtomically(
        dir() + QStringLiteral("/no/such/folder/f"), QByteArray("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Renaming over a folder fails: the folder stays, no temporary file is left.
    QDir(dir()).mkdir(QStringLiteral("afolder"));
    QDir(dir() + QStringLiteral("/afolder")).mkdir(QStringLiteral("inside"));
    // This failure can come as late as the rename, when a temporary has already been written, so
    // the empty file list below checks the cleanup on the error path.
    EXPECT_FALSE(
        replaceFileAtomically(dir() + QStringLiteral("/afolder"), QByteArray("x"), &error));
    EXPECT_TRUE(QFileInfo(dir() + QStringLiteral("/afolder/inside")).isDir());
    EXPECT_TRUE(entries(dir()).isEmpty()) << entries(dir()).join(u' ').toStdString();
    EXPECT_FALSE(replaceFileAtomically(QString(), QByteArray("x"), &error));
}

TEST_F(PathsTest, ReplaceFromSourceFile)
{
    const QString source = dir() + QStringLiteral("/source.bin");
    const QString target = dir() + QStringLiteral("/target.bin");
    // Every byte value occurs, as i * 7 is cut to one byte: i = 36 gives 252, i = 37 gives 259,
    // stored as 3. The first byte is zero, so a copy that treats the data as a C string would stop
    // at once.
    QByteArray big(300000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(writeFile(source, big));
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_TRUE(replaceFileAtomically(target, source));
    EXPECT_EQ(readAll(target), big);
    EXPECT_EQ(readAll(source), big);  // the source stays
    QString error;
    // The source has to be found unreadable before the target changes; the target keeps its 300000
    // bytes.
    EXPECT_FALSE(replaceFileAtomically(target, dir() + QStringLiteral("/missing"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(target), big);
}

TEST_F(PathsTest, ReadersNeverSeeAMixture)
{
    const QString target = dir() + QStringLiteral("/flip.bin");
    // Both contents have the same length and one repeated letter, so a mixture, a cut file or a
    // missing one equals neither.
    const QByteArray a(256 * 1024, 'a'), b(256 * 1024, 'b');
    // The target must exist before the reader starts, or its first reads would count as bad.
    ASSERT_TRUE(replaceFileAtomically(target, a));
    std::atomic<bool> stop {false};
    std::atomic<int> bad {0}, reads {0};
    std::thread reader([&] {
        while (!stop.load()) {
            const QByteArray got = readAll(target);
            if (got != a && got != b)
                ++bad;
            ++reads;
        }
    });
    // Starts with b over a (i = 0), then a over b, so each pass really changes the contents.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(replaceFileAtomically(target, i % 2 ? a : b));
    // The writes may end before the reader has done much; waiting for five reads keeps a count of
    // zero bad ones from meaning that nothing was read.
    while (reads.load() < 5)
        std::this_thread::yield();
    // Must come before join(), since the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(PathsTest, CanonicalPaths)
{
    // An empty path stays empty and is not taken as the current folder.
    EXPECT_TRUE(canonicalPath(QString()).isEmpty());
    EXPECT_EQ(canonicalPath(QStringLiteral("/")), QStringLiteral("/"));
    const QString d = dir();
    QDir(d).mkpath(QStringLiteral("real/sub"));
    ASSERT_TRUE(writeFile(d + QStringLiteral("/real/sub/file.pdf"), "x"));
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/real"), d + QStringLiteral("/alias")));

    EXPECT_EQ(canonicalPath(d + QStringLiteral("//real/./sub/../sub/file.pdf")),
        d + QStringLiteral("/real/sub/file.pdf"));
    EXPECT_EQ(canonicalPath(d + QStringLiteral("/alias/sub/file.pdf")),
        d + QStringLiteral("/real/sub/file.pdf"));
    EXPECT_EQ(canonicalPath(d + QStringLiteral("/real/sub/")), d + QStringLiteral("/real/sub"));
    // Files that do not exist yet.
    EXPECT_EQ(canonicalPath(d + QStringLiteral("/alias/new/./x/../doc.pdf")),
        d + QStringLiteral("/real/new/doc.pdf"));
    // "missing" does not exist, so the ".." after it just cancels it, and the rest resolves
    // through the link to an existing file.
    EXPECT_EQ(canonicalPath(d + QStringLiteral("/alias/missing/../sub/file.pdf")),
        d + QStringLiteral("/real/sub/file.pdf"));
    EXPECT_EQ(canonicalPath(QStringLiteral("/no-such-root-qx/a/../b")),
        QStringLiteral("/no-such-root-qx/b"));
    // ".." after a symbolic link goes to the link target's parent, as the file system does.
    EXPECT_EQ(canonicalPath(d + QStringLiteral("/alias/../real")), d + QStringLiteral("/real"));
    // Relative paths are taken from the current folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d + QStringLiteral("/alias")));
    EXPECT_EQ(
        canonicalPath(QStringLiteral("sub/file.pdf")), d + QStringLiteral("/real/sub/file.pdf"));
    EXPECT_EQ(canonicalPath(QStringLiteral("new.pdf")), d + QStringLiteral("/real/new.pdf"));
    // The current folder belongs to the whole process, so it is put back for the checks and tests
    // that follow.
    QDir::setCurrent(cwd);
    // Case is kept.
    EXPECT_NE(canonicalPath(d + QStringLiteral("/REAL/sub")),
        canonicalPath(d + QStringLiteral("/real/sub")));

    EXPECT_TRUE(samePath(d + QStringLiteral("/alias/sub/file.pdf"),
        d + QStringLiteral("/real/sub/../sub/file.pdf")));
    // Neither x.pdf exists, so the answer cannot come from comparing device and inode numbers; the
    // resolved paths have to match.
    EXPECT_TRUE(samePath(d + QStringLiteral("/alias/x.pdf"), d + QStringLiteral("/real/x.pdf")));
    EXPECT_FALSE(samePath(d + QStringLiteral("/real/a.pdf"), d + QStringLiteral("/real/b.pdf")));
}

// The private results folder: made with mkdtemp in the user's runtime folder (or the temporary
// folder when the runtime folder is not private), unpredictable names inside, only real 0700
// folders of the user's own accepted, the folders of ended processes removed, the process's own
// removed at its end.
TEST_F(PathsTest, PrivateResultsFolderIsTheUsersOwn)
{
    const QString runtime = dir() + QStringLiteral("/runtime");
    const QString temp = dir() + QStringLiteral("/temp");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QDir().mkpath(temp));
    // Set explicitly because mkpath's mode depends on the umask, and the runtime folder is used
    // only when it is private.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
    ScopedEnv tempEnv("TMPDIR", temp);
    // Later calls return the folder already made, so one made earlier in this process has to go
    // first for the new variables to count.
    removePrivateResultsFolder();

    // A crashed run's folder (its process is gone) and a running one's.
    const QString prefix = QStringLiteral("QuorixPDF-%1-").arg(::geteuid());
    const pid_t child = endedProcess();
    ASSERT_GT(child, 0);
    // Folder names hold user number, process number and a unique part: user 1000 and process 4242
    // give "QuorixPDF-1000-4242-abc".
    const QString left = runtime + u'/' + prefix + QString::number(child) + QStringLiteral("-abc");
    // The parent is a process other than this one that can be expected to run for the whole test.
    const QString running =
        runtime + u'/' + prefix + QString::number(::getppid()) + QStringLiteral("-abc");
    for (const QString& folder : {left, running}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/result.pdf"), "%PDF"));
    }

    // The first call does two things: it makes this process's folder and removes those of ended
    // processes.
    const QString folder = privateResultsFolder();
    ASSERT_TRUE(folder.startsWith(runtime + u'/' + prefix + QString::number(::getpid()) + u'-'))
        << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/result.pdf")));
    struct stat st {};
    // lstat does not follow links, so the mode and owner read are those of the entry itself.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(privateResultsFolder(), folder);

    const QString a = privateResultName(QStringLiteral(".pdf"));
    const QString b = privateResultName(QStringLiteral(".pdf"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.pdf$"))
                    .match(QFileInfo(a).fileName())
                    .hasMatch())
        << a.toStdString();
    EXPECT_EQ(QFileInfo(a).absolutePath(), folder);
    EXPECT_FALSE(QFileInfo::exists(a));  // the writer makes it
    EXPECT_TRUE(isInPrivateResultsFolder(a));
    // Another process's folder counts as well, as long as it is the same user's and private.
    EXPECT_TRUE(isInPrivateResultsFolder(running + QStringLiteral("/result.pdf")));

    // Names that are not inside such a folder.
    const QString open = runtime + u'/' + prefix + QStringLiteral("1-open");
    ASSERT_TRUE(QDir().mkpath(open));
    // Its name fits the pattern; the mode alone rules it out.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString link = runtime + u'/' + prefix + QStringLiteral("1-link");
    // The link leads to the accepted folder, so refusing it requires a look at the link itself and
    // not at its target.
    ASSERT_TRUE(QFile::link(folder, link));
    const QString other = runtime + QStringLiteral("/QuorixPDF-99999-1-x");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
    // Besides these three folders, the list has a file directly in the runtime folder, a path that
    // leaves by "..", a folder with no file name and a relative path.
    for (const QString& path : {runtime + QStringLiteral("/a.pdf"), open + QStringLiteral("/a.pdf"),
             link + QStringLiteral("/a.pdf"), other + QStringLiteral("/a.pdf"),
             folder + QStringLiteral("/../x/a.pdf"), folder + u'/', QStringLiteral("a.pdf")})
        EXPECT_FALSE(isInPrivateResultsFolder(path)) << path.toStdString();
    // Only root can give a folder to another user. The process number in the name has ended, so
    // the owner is what must keep the folder from removal.
    if (::geteuid() == 0) {
        // Another user's folder under this user's name is not this user's.
        const QString stranger =
            runtime + u'/' + prefix + QString::number(child) + QStringLiteral("-x");
        ASSERT_TRUE(QDir().mkpath(stranger));
        ASSERT_EQ(::chmod(QFile::encodeName(stranger).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(stranger).constData(), 65534, 65534), 0);
        EXPECT_FALSE(isInPrivateResultsFolder(stranger + QStringLiteral("/a.pdf")));
        removeLeftPrivateResults();
        EXPECT_TRUE(QFileInfo::exists(stranger));
    }

    // The program's end takes the folder and what is in it.
    ASSERT_TRUE(writeFile(a, "%PDF"));
    // The folder still holds the file just written, so its contents have to be removed with it.
    removePrivateResultsFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A runtime folder others may enter is passed over for the temporary folder.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    // After the removal the place is chosen anew; the runtime folder now has mode 0755, so the one
    // in TMPDIR is expected.
    const QString fallback = privateResultsFolder();
    EXPECT_TRUE(fallback.startsWith(temp + u'/' + prefix)) << fallback.toStdString();
    removePrivateResultsFolder();
    EXPECT_FALSE(QFileInfo::exists(fallback));
}

// The printer's job folders left in the user's cache folder and the temporaries of incremental
// saves left in the temporary folder by processes that no longer run go at the next start; a
// running process's stay, as do another kind's.
TEST_F(PathsTest, JobFoldersAndIncrementalTemporariesOfEndedProcessesGo)
{
    const QString runtime = dir() + QStringLiteral("/runtime2");
    const QString temp = dir() + QStringLiteral("/temp2");
    const QString cache = dir() + QStringLiteral("/cache");
    for (const QString& folder : {runtime, temp, cache}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime);
    ScopedEnv tempEnv("TMPDIR", temp);
    ScopedEnv cacheEnv("XDG_CACHE_HOME", cache);
    const pid_t child = endedProcess();
    ASSERT_GT(child, 0);
    const QString ended = QString::number(child), running = QString::number(::getppid());
    const QString prefix = QStringLiteral("QuorixPDF-%1-").arg(::geteuid());
    // "folder" tells whether the entry is made as a folder with a file inside or as a plain file,
    // "stays" whether it must outlive the cleanup.
    const struct {
        QString path;
        bool folder;
        bool stays;
    } left[] = {{cache + u'/' + prefix + ended + QStringLiteral("-a1"), true, false},
        {cache + u'/' + prefix + running + QStringLiteral("-a2"), true, true},
        {temp + QStringLiteral("/qx-incremental-") + ended + QStringLiteral("-x1.pdf"), false,
            false},
        {temp + QStringLiteral("/qx-incremental-") + running + QStringLiteral("-x2.pdf"), false,
            true},
        {temp + QStringLiteral("/qx-other-") + ended + QStringLiteral("-x3.pdf"), false, true}};
    for (const auto& l : left) {
        if (l.folder) {
            ASSERT_TRUE(QDir().mkpath(l.path));
            ASSERT_EQ(::chmod(QFile::encodeName(l.path).constData(), 0700), 0);
            // A file inside makes the folder non-empty, so a bare rmdir would not remove it.
            ASSERT_TRUE(writeFile(l.path + QStringLiteral("/job.pdf"), "%PDF"));
        } else {
            ASSERT_TRUE(writeFile(l.path, "%PDF"));
        }
    }
    // One call has to cover both the cache folder and the temporary folder.
    removeLeftPrivateResults();
    for (const auto& l : left)
        EXPECT_EQ(QFileInfo::exists(l.path), l.stays) << l.path.toStdString();
}
