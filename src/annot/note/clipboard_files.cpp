/*
 * Keeps large byte blocks as files in a single-user folder, along with a list of the paths this
 * process wrote. Reading does not consult that list: a path directly inside the folder is enough,
 * so a file written by another process of the same user can be pasted. Deleting works from the
 * list alone, so files of other processes stay. The folder is checked again on each write and
 * read.
 */
#include "annot/note/clipboard_files.h"

#include "platform/files/native_names.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::annot::note {

namespace {

QString& folderOverride()
{
    static QString path;
    return path;
}

QSet<QString>& writtenFiles()
{
    static QSet<QString> files;
    return files;
}

// A directory (not a link) owned by this user that nobody else may enter; made when missing.
bool privateFolder(const QString& path)
{
    const QByteArray native = qx::platform::nativePath(path);
    // An existing entry is no failure yet; lstat then decides, and since it does not follow links,
    // a link to a directory fails S_ISDIR.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Mode 0755 leaves 055 here and is narrowed to 0700; mode 0700 leaves 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

}  // namespace

QString ClipboardFiles::folder()
{
    QString path = folderOverride();
    // An override that fails the check gives an empty path; it does not fall back to the default
    // folder.
    if (!path.isEmpty())
        return privateFolder(path) ? path : QString();
    path = QDir::tempPath() + QStringLiteral("/QelPDF-") + QString::number(::getuid());
    if (privateFolder(path))
        return path;
    // Someone else holds the name: the process's own results folder serves instead.
    return qx::platform::privateResultsFolder();
}

void ClipboardFiles::setFolder(const QString& path)
{
    folderOverride() = path;
}

QString ClipboardFiles::write(const QByteArray& data)
{
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    // Created with O_EXCL and mode 0600 under a fresh name.
    QTemporaryFile file(dir + QStringLiteral("/QelPDFXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString path = file.fileName();
    // Writes are buffered, so a full disk may show only at the flush. A partial file is removed
    // and never enters the list.
    if (file.write(data) != data.size() || !file.flush()) {
        file.remove();
        return {};
    }
    file.close();
    writtenFiles().insert(path);
    return path;
}

std::optional<QByteArray> ClipboardFiles::read(const QString& path, qint64 size)
{
    const QString dir = folder();
    // The added slash keeps out sibling folders: /tmp/QelPDF-100/a does not match the folder
    // /tmp/QelPDF-10.
    if (dir.isEmpty() || size < 0 || !path.startsWith(dir + QLatin1Char('/')))
        return std::nullopt;
    const QString leaf = path.mid(dir.size() + 1);
    if (leaf.isEmpty() || leaf.contains(QLatin1Char('/')) || leaf == QLatin1String(".") ||
        leaf == QLatin1String(".."))
        return std::nullopt;
    const int fd =
        ::open(qx::platform::nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    struct stat st {};
    // Checking the open descriptor, not the path, ensures that the file examined is the one read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size) {
        QByteArray data(size, Qt::Uninitialized);
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, data.data() + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A size of 0 skips the loop and gives an empty array, which is distinct from nullopt.
        if (done == size)
            out = std::move(data);
    }
    ::close(fd);
    return out;
}

void ClipboardFiles::removeAllExcept(const QSet<QString>& keep)
{
    QSet<QString>& files = writtenFiles();
    for (auto it = files.begin(); it != files.end();) {
        if (keep.contains(*it)) {
            ++it;
            continue;
        }
        QFile::remove(*it);
        it = files.erase(it);
    }
}

QSet<QString> ClipboardFiles::written()
{
    return writtenFiles();
}

}  // namespace qx::annot::note
