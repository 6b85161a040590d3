/*
 * Turns one print job into a PDF file, written object by object as the pages arrive. TakeSettings
 * copies the device's settings, StartDocument picks the output and writes the header, each
 * BeginPage and FinishPage pair gathers drawing operators in m_content and writes them as a page,
 * and EndDocument adds fonts, catalog and cross-reference table before the file goes to its final
 * name. Bytes go through writeRaw, whose running m_offset gives WriteObject the positions that
 * table needs. Soft masks and transparency groups borrow m_content for a while through beginApart
 * and endApart. ReadHandOver parses the shared memory block from which a job can take its path,
 * links and outlines.
 */
#include "printer_drv/fxc_converter.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_language.h"
#include "fxc_printcore/fxc_post_process.h"
#include "fxc_printcore/fxc_printer.h"
#include "platform/files/file_writer.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "printer_drv/fxc_job_log.h"
#include "printer_drv/fxc_message_box.h"
#include "printer_drv/fxc_pdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <lcms2.h>
#include <mutex>
#include <new>
#include <openssl/rand.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qx::fxc {

using qx::platform::SettingsStore;
using qx::platform::Status;

namespace {

// Carries the caller's wishes in and the result out: chooseOutput takes FileName from here and
// removes the whole tree, then writes the path in use as FileNameDest.
const QString kCallerKey = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
// Present only near the end of a job: EndDocument creates it once the PDF is written and deletes
// it again before returning, whether post-processing worked or not.
const QString kFinishedKey = QStringLiteral("Software\\QuorixPDF\\PDFCreator");
// Goes unescaped into both a PDF literal string and the XMP packet, so it must hold no
// parentheses, backslashes, ampersands or angle brackets. Both places use this one constant
// because PDF/A wants the Info dictionary and the metadata to agree.
constexpr const char* kProducer = "QuorixPDF Creator Version 3.1.4.0824";

// Escapes what matters in element text; quotes pass through unchanged, so the result does not
// belong inside an attribute value. For example "R&D <x>" becomes "R&amp;D &lt;x&gt;".
std::string xmlEscaped(const std::u16string& text)
{
    std::string out;
    for (const char c : ToAnsi(text)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A real folder (no link) of this user's.
bool isOwnFolder(const QByteArray& path, bool privateOnly)
{
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails S_ISDIR even when it points to a
    // folder of the user's. With privateOnly, any group or other permission bit refuses the
    // folder: 0700 passes, 0750 does not.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (!privateOnly || (st.st_mode & 0077) == 0);
}

// The user's cache folder ($XDG_CACHE_HOME when it is the user's, else ~/.cache), made 0700 when
// missing; empty when neither is a real folder of the user's.
QString cacheFolder()
{
    QStringList candidates;
    const QString named = qEnvironmentVariable("XDG_CACHE_HOME");
    // Relative values are ignored, since they would depend on the working folder of the process.
    if (named.startsWith(u'/'))
        candidates << named;
    const QString home = qEnvironmentVariable("HOME");
    if (home.startsWith(u'/'))
        candidates << home + QStringLiteral("/.cache");
    for (const QString& folder : candidates) {
        const QByteArray path = QFile::encodeName(folder);
        // errno is read directly after the failed mkdir, before any other call can change it. An
        // existing folder keeps its mode and may be readable by others, which is accepted here
        // because the job's own folder inside it is made 0700. mkdir makes one level only, so a
        // missing parent moves on to the next candidate.
        if ((::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) && isOwnFolder(path, false))
            return folder;
    }
    return {};
}

// A new folder of the job's (mode 0700, named as the program's private results folders are):
// in the runtime folder when that is the user's own, else in the temporary folder, else (a
// print server's temporary folder, where the job's user may not make one) in the user's cache
// folder. Empty when none can be made.
QString makeJobFolder()
{
    QStringList parents;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/') && isOwnFolder(QFile::encodeName(runtime), true))
        parents << runtime;
    parents << qx::platform::tempFolder();
    // The six X at the end are required by mkdtemp, which replaces them in place. User 1000 in
    // process 4242 gets a name such as QuorixPDF-1000-4242-a8Kq2Z.
    const QString name = QStringLiteral("/QuorixPDF-%1-%2-XXXXXX").arg(::geteuid()).arg(::getpid());
    // Runs one step past the list on purpose: the index equal to parents.size() stands for the
    // cache folder.
    for (int i = 0; i <= parents.size(); ++i) {
        // The cache folder is looked for (and made) only when the others fail.
        const QString parent = i < parents.size() ? parents.at(i) : cacheFolder();
        if (parent.isEmpty())
            continue;
        QByteArray templ = QFile::encodeName(parent + name);
        // mkdtemp writes the final name into templ, so the return below decodes the real folder
        // and not the pattern. The ownership and mode check is repeated on the result before it is
        // used.
        if (::mkdtemp(templ.data()) && isOwnFolder(templ, true))
            return QFile::decodeName(templ);
    }
    return {};
}

}  // namespace

// Gives the sRGB ICC profile that StartDocument embeds. It is built once, on the first call, and
// the language makes that initialisation thread-safe; a failure is kept as well, as an empty
// string that later calls return again.
const std::string& SrgbProfile()
{
    static const std::string profile = [] {
        std::string bytes;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (!srgb)
            return bytes;
        // Little CMS builds its sRGB profile as version 4; this marks it as a version 2 profile
        // before it is saved.
        cmsSetProfileVersion(srgb, 2.1);
        cmsUInt32Number size = 0;
        // The first call, without a buffer, only reports the size; the second fills the buffer. If
        // the second fails the half-filled bytes are dropped, so callers see either a whole
        // profile or nothing.
        if (cmsSaveProfileToMem(srgb, nullptr, &size) && size > 0) {
            bytes.resize(size);
            if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
                bytes.clear();
        }
        cmsCloseProfile(srgb);
        return bytes;
    }();
    return profile;
}

// Gives 32 lower-case hex digits from 16 random bytes, or an empty string when the generator
// fails, in which case EndDocument writes a trailer without an /ID.
std::string RandomDocumentId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    std::string hex;
    // Two digits and the terminating zero; %02x keeps the leading zero, so byte 10 gives "0a" and
    // the length stays 32.
    char digits[3];
    for (const unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

// An open m_fd here means EndDocument did not complete. ResetJob leaves the descriptor and the
// paths alone, so fail still finds what it has to remove. releaseClaim does nothing when fail has
// already given the claim up.
CFXC_Converter::~CFXC_Converter()
{
    ResetJob();
    if (m_fd >= 0) {
        // A job that never ended leaves no partial file.
        fail();
    }
    releaseClaim();
}

// Copies what the job needs out of the device, so it has to run before StartDocument, which
// already reads the PDF version, the folder and the dialog flag. ResetJob drops the font faces
// gathered here, so a converter used for another job needs this call again.
void CFXC_Converter::TakeSettings(const CFXC_PDevice& device)
{
    const FXC_GeneralSettings& s = device.settings;
    m_showDialog = s.showDialog != 0;
    m_pageWidthPx = device.pageWidth;
    m_pageHeightPx = device.pageHeight;
    // The exact size may hold fractions of a pixel; the whole-pixel size stands in when the device
    // gives none. /MediaBox and the group boxes are computed from these two values.
    m_pageWidthExact = device.exactWidth > 0 ? device.exactWidth : device.pageWidth;
    m_pageHeightExact = device.exactHeight > 0 ? device.exactHeight : device.pageHeight;
    const int dpi = device.devMode.dmPrintQuality > 0 ? device.devMode.dmPrintQuality : 300;
    // Points for each device pixel: at 600 dpi the scale is 0.12, so a page 5100 pixels wide
    // becomes 612 points. A resolution of zero or below counts as 300 dpi.
    m_scale = 72.0 / dpi;
    m_imageCompress = s.imageCompress;
    m_deviceName = device.deviceName;
    m_folder = QString::fromUtf16(s.folder);
    m_overwrite = s.overwrite;
    m_useDefFileName = s.useDefFileName;
    m_openFile = s.openFile;
    m_fontEmbed = s.fontEmbed;
    m_pdfVersion = s.pdfVersion;
    m_gdiPunt = s.gdiPunt;
    m_fontWarnMsg = s.fontWarnMsg;
    m_mergeImages = s.mergeImages;
    m_pdfa1b = s.pdfa1b != 0;
    // Paper sizes come in tenths of a millimetre and an inch has 254 of them. A4 at 2100 by 2970
    // gives 595 by 841 whole points. Link rectangles and destinations use these whole numbers,
    // while the page box uses the exact size.
    m_pageWidthPt = device.devMode.dmPaperWidth * 72 / 254;
    m_pageHeightPt = device.devMode.dmPaperLength * 72 / 254;
    if (m_pdfa1b)
        m_fontEmbed = 2;
    // Needs m_scale and m_pageHeightExact, so it must stay below the lines that set them.
    m_text.SetPageScale(m_scale, m_pageHeightExact);
    m_text.SetColorSpaces(&m_spaces);
    QByteArray faces;
    m_fontFaces.clear();
    // The faces were cleared just above, so a device without a driver handle, or without stored
    // data, leaves them empty instead of keeping those of an earlier job.
    if (device.hDriver && GetPrinterDriverData(FromHandle(device.hDriver), u"FFaces", faces))
        m_fontFaces.assign(faces.constData(), std::size_t(faces.size()));
}

// Forgets the job's objects, shared block and status window, but not m_fd, the output and written
// paths, the job folder or the claim on a name. EndDocument relies on that: it calls this before
// post-processing, which still needs those, and the destructor calls it before fail.
void CFXC_Converter::ResetJob()
{
    m_fonts.clear();
    m_fontFaces.clear();
    m_pages.clear();
    m_offsets.clear();
    m_handOver = FXC_HandOver();
    if (m_handOverFd >= 0)
        ::close(m_handOverFd);
    m_handOverFd = -1;
    m_claimed = false;
    m_status.Close();
    dirtyRects.ClearRects();
    clipRects.ClearRects();
    imageRects.ClearRects();
    forgetShared();
}

// Looks for the first unused UntitledN.pdf without making or reserving anything, so the name can
// be gone by the time it is used; claimUntitled is the variant that holds on to one. Empty when
// all 65536 names exist.
QString CFXC_Converter::FreeUntitledName(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    for (int i = 1; i <= 65536; ++i) {
        const QString name = base + QStringLiteral("Untitled%1.pdf").arg(i);
        // Only names that exist are passed over; a folder that cannot be looked into gives its
        // first name, whose creation then fails.
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
    }
    return {};
}

// Reserves the first free UntitledN.pdf by holding a locked, hidden claim file beside it. With
// Untitled1.pdf present and no other job running, it locks ".Untitled2.pdf.qx-claim" and returns
// the path of Untitled2.pdf. The PDF itself is not made, so a failed job leaves none. An earlier
// claim of this converter is given up first. Empty means no name could be reserved.
QString CFXC_Converter::claimUntitled(const QString& folder)
{
    releaseClaim();
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    for (int i = 1; i <= 65536; ++i) {
        const QString name = QStringLiteral("Untitled%1.pdf").arg(i);
        const QByteArray output = QFile::encodeName(base + name);
        struct stat st {};
        if (::lstat(output.constData(), &st) == 0)
            continue;
        // ENOENT is the one answer that means the name is free. Any other error would repeat for
        // each number, so the search stops.
        if (errno != ENOENT)
            return {};
        const QString claim = base + u'.' + name + QStringLiteral(".qx-claim");
        const QByteArray claimName = QFile::encodeName(claim);
        // O_EXCL lets just one job create the claim. EEXIST alone leads to the second attempt
        // below; a folder that is missing or not writable ends the search.
        int fd = ::open(claimName.constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return {};
        if (fd < 0) {
            // Another job's claim, or one left by a job that ended without removing it.
            fd = ::open(claimName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // The claim went away in between or may not be opened, for example because it is
            // another user's; the next number is tried.
            if (fd < 0)
                continue;
        }
        // Held while locked and still at its name (a claim removed meanwhile is no claim).
        struct stat mine {
        }, named {};
        // The lock does not wait: a claim held by a running job fails at once and the next number
        // is tried. Since the system drops the lock when its process ends, a claim left by a
        // crashed job can be locked and used again. Comparing inode and device numbers shows
        // whether the name still leads to the file that was locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &mine) != 0 ||
            !S_ISREG(mine.st_mode) || mine.st_uid != ::geteuid() ||
            ::lstat(claimName.constData(), &named) != 0 || named.st_ino != mine.st_ino ||
            named.st_dev != mine.st_dev) {
            ::close(fd);
            continue;
        }
        if (::lstat(output.constData(), &st) == 0) {
            // The name was taken meanwhile (its job moved its file in and gave its claim up
            // just before this one was made): a claim held by no job, which goes.
            qx::platform::removeIfSame(claim, fd);
            ::close(fd);
            continue;
        }
        // The descriptor stays open because closing it would drop the lock; releaseClaim closes
        // it.
        m_claimFd = fd;
        m_claimPath = claim;
        return base + name;
    }
    return {};
}

// The claim file is removed while its lock is still held. Closing first would let another job lock
// the file just before it disappears. Calling this without a claim does nothing.
void CFXC_Converter::releaseClaim()
{
    if (m_claimFd < 0)
        return;
    qx::platform::removeIfSame(m_claimPath, m_claimFd);
    ::close(m_claimFd);
    m_claimFd = -1;
    m_claimPath.clear();
}

QString CFXC_Converter::DocumentsOutputFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    const QString folder = documents + QStringLiteral("/QuorixPDF");
    // The result is not looked at: if the folder is still missing, claimUntitled cannot create its
    // claim there, returns an empty name and chooseOutput fails the job.
    QDir().mkpath(folder);
    return folder;
}

// Settles where the PDF will end up and opens the file to write to, which are often different
// files. A new file in a private results folder is created and written in place, with m_outputMade
// set. Otherwise the target is only checked, and the bytes go to a job file that EndDocument moves
// over later, so an existing PDF stays untouched if the job fails. m_outputPath is set only on
// success.
bool CFXC_Converter::openOutput(const QString& path, bool exclusive)
{
    m_outputMade = false;
    const QByteArray name = QFile::encodeName(path);
    if (exclusive && qx::platform::isInPrivateResultsFolder(path)) {
        // Never through a link; a free name is taken exclusively.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return false;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        m_outputPath = path;
        m_outputMade = true;
        return true;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        // An exclusive output must not exist at all. Otherwise a regular file may be replaced,
        // while a link, folder or device is refused; lstat sees the link itself.
        if (exclusive || !S_ISREG(st.st_mode)) {
            errno = exclusive ? EEXIST : ELOOP;
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    } else if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                   W_OK | X_OK) != 0) {
        return false;  // a folder that takes no file: the job cannot end well
    }
    if (!openJobFile())
        return false;
    m_outputPath = path;
    return true;
}

// Makes job.pdf in a fresh job folder and makes it the file being written. The new file is opened
// before the old descriptor is closed, so on failure m_fd is still what it was and fail can deal
// with it.
bool CFXC_Converter::openJobFile()
{
    removeJobFolder();
    // The folders of jobs whose processes ended without removing them (a stopped server) go.
    static std::once_flag cleared;
    // Done once in the life of the process, on the first job that needs a folder.
    std::call_once(cleared, [] { qx::platform::removeLeftPrivateResults(); });
    m_jobFolder = makeJobFolder();
    if (m_jobFolder.isEmpty())
        return false;
    const QString written = m_jobFolder + QStringLiteral("/job.pdf");
    const int fd = ::open(QFile::encodeName(written).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        removeJobFolder();
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_writtenPath = written;
    return true;
}

// Switches a job that writes in place over to a job file, for when post-processing will produce
// the final output itself. It must run before the header is written, since it empties the output
// and StartDocument sets m_offset to zero just after it.
bool CFXC_Converter::writeApart()
{
    if (!m_writtenPath.isEmpty())
        return true;  // apart from the start
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    // The mode is kept because the empty placeholder is narrowed to 0600 for the length of the
    // job; restoreOutputMode puts it back.
    m_outputMode = st.st_mode & 07777;
    if (::ftruncate(m_fd, 0) != 0 || ::fchmod(m_fd, 0600) != 0)
        return false;
    return openJobFile();
}

// The path is taken out of the member first, so a second call does nothing. Only one level is
// emptied: a subfolder would make unlink and then rmdir fail, and the folder would stay.
void CFXC_Converter::removeJobFolder()
{
    if (m_jobFolder.isEmpty())
        return;
    // Only what the job put there: files, never a link followed.
    const QByteArray folder = QFile::encodeName(std::exchange(m_jobFolder, QString()));
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                ::unlink((folder + '/' + name).constData());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.constData());
}

// Undoes the fchmod of writeApart. The file is opened again by name because m_fd has belonged to
// the job file since then. The tests for a regular file of size zero keep the change away from a
// file that someone put at that name.
void CFXC_Converter::restoreOutputMode()
{
    // Only the empty file the job left there, never through a link.
    const int fd =
        ::open(QFile::encodeName(m_outputPath).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::fchmod(fd, mode_t(m_outputMode));
    ::close(fd);
}

// Picks the output when no hand-over block did. A path left by the caller comes first: inside a
// private results folder it must be new, and any other absolute path may replace a regular file.
// With no path, or a relative one such as "report.pdf", the job takes an UntitledN.pdf name in the
// chosen or default folder.
bool CFXC_Converter::chooseOutput()
{
    SettingsStore& store = SettingsStore::instance();
    QString handed;
    if (store.getString(qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileName"),
            &handed) == Status::Ok &&
        !handed.isEmpty()) {
        // Taken out at once so that the next job does not print to the same path again.
        store.deleteTree(qx::platform::HKEY_CURRENT_USER, kCallerKey);
    }
    if (!handed.isEmpty() && qx::platform::isInPrivateResultsFolder(handed)) {
        // The program's own results folder: a new file there, never one that someone put in
        // its place.
        if (!openOutput(handed, true))
            return false;
        ::fchmod(m_fd, 0600);
    } else if (QDir::isAbsolutePath(handed)) {
        // The caller's own path: that file, made or replaced at the end, never through a link.
        if (!openOutput(handed, false))
            return false;
    } else {
        // The chosen folder, else (none chosen) the program's own in the user's documents; the
        // name is the job's alone until its file is there.
        m_privateOutput = m_folder.isEmpty();
        const QString name = claimUntitled(m_privateOutput ? DocumentsOutputFolder() : m_folder);
        if (name.isEmpty() || !openOutput(name, true)) {
            releaseClaim();
            return false;
        }
        // Tells EndDocument that the name must still be free at the end and that another may be
        // chosen if it is not.
        m_untitledOutput = true;
    }
    // Creates the key again because the tree may have been deleted above. m_outputPath holds the
    // path really used, which can differ from the one handed in.
    store.createKey(qx::platform::HKEY_CURRENT_USER, kCallerKey);
    store.setString(
        qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileNameDest"), m_outputPath);
    return true;
}

// The one way bytes reach the file. write may take fewer bytes than asked, so the loop goes on
// from where it stopped and repeats after an interrupting signal. An error sets m_failed, which
// stops later writes; callers need not test each call, as StartDocument, BeginPage and EndDocument
// look at the flag.
void CFXC_Converter::writeRaw(const std::string& bytes)
{
    if (m_fd < 0) {
        m_failed = true;
        return;
    }
    std::size_t done = 0;
    while (!m_failed && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_failed = true;
        else
            done += std::size_t(n);
    }
    // Counts bytes from the start of the file, which is what the cross-reference table stores.
    // After a failed write the count is no longer true, but then the job ends without a file.
    m_offset += bytes.size();
}

// Some write errors show up only when data is flushed or the file is closed, so both results count
// as a failure. EINVAL from fsync is let through: it means the file does not support syncing, not
// that data was lost. EndDocument has to test m_failed after this call.
void CFXC_Converter::closeFile()
{
    if (m_fd >= 0) {
        if (::fsync(m_fd) != 0 && errno != EINVAL)
            m_failed = true;
        if (::close(m_fd) != 0)
            m_failed = true;
        m_fd = -1;
    }
}

// Ends the job without a file: releases the claim, erases the job's secrets, closes and removes
// what was written. It shows and logs nothing, so callers add logFailure where the user should
// hear of it; a job stopped on request ends quietly.
void CFXC_Converter::fail()
{
    m_failed = true;
    releaseClaim();
    // A job that ends without its file (cancelled, failed) leaves no password behind.
    EraseJobSecrets(GetCoreModule());
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_writtenPath.isEmpty()) {
        QFile::remove(m_writtenPath);
        m_writtenPath.clear();
    }
    removeJobFolder();
    if (!m_outputPath.isEmpty()) {
        // Only the file the job made; an output written apart was never touched.
        if (m_outputMade)
            QFile::remove(m_outputPath);
        SettingsStore& store = SettingsStore::instance();
        QString dest;
        if (store.getString(qx::platform::HKEY_CURRENT_USER, kCallerKey,
                QStringLiteral("FileNameDest"), &dest) == Status::Ok &&
            dest == m_outputPath)
            store.deleteValue(
                qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileNameDest"));
    }
}

// Writes an object and notes where it starts. Numbers are handed out before objects are written
// and in any order, so the table grows as needed: number 7 with five slots present extends it to
// seven and fills the last. A slot that stays zero becomes a free entry in the cross-reference
// table. Number 0 is ignored, as PDF keeps it for the head of the free list.
void CFXC_Converter::WriteObject(std::uint32_t number, const CFXC_Object* value)
{
    if (number == 0)
        return;
    if (m_offsets.size() < number)
        m_offsets.resize(number, 0);
    // Must come before writeRaw, which moves m_offset past the object.
    m_offsets[number - 1] = m_offset;
    writeRaw(FormatIndirectObject(number, value));
}

// Writes the names array, the node holding it and the /Dests dictionary, each as an object of its
// own, and returns the last number in namesObject. It runs after the last page because it needs
// the object numbers in m_pages. With no usable destination namesObject keeps its zero and the
// catalog gets no /Names.
void CFXC_Converter::writeNamedDestinations(std::uint32_t& namesObject)
{
    CFXC_Array names;
    for (const auto& [name, dest] : m_handOver.dests) {
        // Destinations of pages the job did not write are left out.
        if (dest.page < 1 || dest.page > int(m_pages.size()))
            continue;
        // Destinations count from the top of the page, PDF from the bottom. On a page 841 points
        // high, y 100 becomes 741; y 900 would give -59, which is outside the page and is written
        // as 0.
        const double top = m_pageHeightPt - dest.y;
        names.Append(std::make_unique<CFXC_Literal>(WrapAnsiString(name)));
        names.Append(std::make_unique<CFXC_Literal>("[" + std::to_string(m_pages[dest.page - 1]) +
            " 0 R /XYZ 0 " + std::to_string(top >= 0 && top <= m_pageHeightPt ? int(top) : 0) +
            " null]"));
    }
    if (names.Count() == 0)
        return;
    const std::uint32_t arrayObject = NewObjectNumber();
    WriteObject(arrayObject, &names);
    CFXC_Dictionary node;
    node.SetReference("/Names", arrayObject);
    const std::uint32_t nodeObject = NewObjectNumber();
    WriteObject(nodeObject, &node);
    CFXC_Dictionary dests;
    dests.SetReference("/Dests", nodeObject);
    namesObject = NewObjectNumber();
    WriteObject(namesObject, &dests);
}

// Writes the bookmark tree, where record 0 is the root and holds no title of its own. Without
// records outlinesObject stays zero and the catalog gets no /Outlines.
void CFXC_Converter::writeOutlines(std::uint32_t& outlinesObject)
{
    const int n = int(m_handOver.outlines.size());
    if (n == 0)
        return;
    // Reserves a run of n numbers, so record i is object base + i and links can point to records
    // not yet written. With m_counter at 40 and three records, they become objects 41 to 43 and
    // the next new number is 44.
    const std::uint32_t base = m_counter + 1;
    m_counter += std::uint32_t(n);
    // Indexes outside the records name nothing.
    auto valid = [n](int index) { return index >= 0 && index < n; };
    CFXC_Dictionary root;
    root.SetLiteral("/Type", "/Outlines");
    const FXC_Outline& top = m_handOver.outlines[0];
    if (valid(top.first))
        root.SetReference("/First", base + std::uint32_t(top.first));
    if (valid(top.last))
        root.SetReference("/Last", base + std::uint32_t(top.last));
    WriteObject(base, &root);
    for (int i = 1; i < n; ++i) {
        const FXC_Outline& item = m_handOver.outlines[std::size_t(i)];
        CFXC_Dictionary entry;
        entry.SetText("/Title", item.title);
        entry.SetLiteral("/Dest", WrapAnsiString(item.dest));
        // A parent index outside the records hangs the entry under the root.
        entry.SetReference("/Parent", base + std::uint32_t(valid(item.parent) ? item.parent : 0));
        const std::pair<const char*, int> links[] = {{"/Prev", item.prev}, {"/Next", item.next},
            {"/First", item.first}, {"/Last", item.last}};
        for (const auto& [key, index] : links)
            if (valid(index) && index != i)
                entry.SetReference(key, base + std::uint32_t(index));
        WriteObject(base + std::uint32_t(i), &entry);
    }
    outlinesObject = base;
}

// Each user has a block name of their own: the fixed name, a dash and the user number. A negative
// uid stands for the effective user of this process.
std::string HandOverName(long uid)
{
    return std::string(kHandOverName) + "-" + std::to_string(uid < 0 ? long(::geteuid()) : uid);
}

// Takes over the block that a printing program left for this job: reads it into m_handOver and
// opens the output it names. False means that chooseOutput has to find a file instead, be it
// because there is no block, it is already claimed, or its path cannot be used.
bool CFXC_Converter::claimHandOver()
{
    // Only a block of the job's own user, never through a link; another user's block under the
    // same name is no block at all.
    const int fd = ::shm_open(HandOverName().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    // 20 bytes are the four integers of the header plus the page count that follows the records. A
    // block open to group or others is refused too.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode) ||
        (st.st_mode & 0077) != 0 || st.st_size < 20) {
        ::close(fd);
        return false;
    }
    void* view =
        ::mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    auto* block = static_cast<unsigned char*>(view);
    // Bytes 12 to 15 are the fourth header integer, the claimed flag; any value but zero means
    // that a job already has the block.
    if (block[12] || block[13] || block[14] || block[15]) {
        ::munmap(view, std::size_t(st.st_size));
        ::close(fd);
        return false;
    }
    // Set before the path is tried, so the block is used up even when its output cannot be opened,
    // and a later job does not pick it up.
    block[12] = 1;
    // Copies everything into m_handOver, so the mapping can be dropped straight away. The return
    // value is not needed: a block that could not be read leaves the path empty, which is refused
    // below.
    ReadHandOver(block, std::size_t(st.st_size), m_handOver);
    ::munmap(view, std::size_t(st.st_size));
    const QString path = QString::fromStdU16String(m_handOver.path);
    if (path.isEmpty() || !openOutput(path, false)) {
        // The block stays claimed; the job chooses its own file.
        m_handOver = FXC_HandOver();
        ::close(fd);
        return false;
    }
    // Kept open for the rest of the job; ResetJob closes it.
    m_handOverFd = fd;
    m_claimed = true;
    // The printing program's status window.
    m_status.Open();
    return true;
}

// Starts a job and returns 1, or 0 after reporting why it cannot start. The order matters: the
// output is settled first, then possibly swapped for a job file, and only then are counter and
// offset set to zero and the first bytes written.
int CFXC_Converter::StartDocument(const char16_t* documentName)
{
    m_documentName = documentName ? QString::fromUtf16(documentName) : QString();
    m_failed = false;
    m_outputPath.clear();
    m_writtenPath.clear();
    m_outputMade = false;
    m_privateOutput = false;
    m_untitledOutput = false;
    m_pages.clear();
    m_offsets.clear();
    skip = false;
    m_status.Close();
    if (!GetCoreModule()) {
        logFailure("no settings core");
        return 0;
    }
    if (!claimHandOver()) {
        if (!chooseOutput()) {
            m_failed = true;
            logFailure("the output file cannot be made");
            return 0;
        }
        // The driver's own status window: the agent's dialog, when the dialog is wanted.
        if (m_showDialog)
            m_status.Open();
    }
    // When stamping or protecting will rewrite the PDF, the raw version must not appear at the
    // output. Jobs that already write to a job file pass through writeApart unchanged.
    if (PostProcessingRewrites(GetCoreModule()) && !writeApart()) {
        fail();
        logFailure("the output file cannot be made");
        return 0;
    }
    m_counter = 0;
    m_offset = 0;
    // Shared objects are known by number, and numbers start over with each file.
    forgetShared();
    std::string header = "%PDF-1.";
    // 14 stands for PDF 1.4 and gives the digit '4' through '0' + 14 - 10. Values outside 13 to 17
    // fall back to 1.4.
    const std::uint32_t version = m_pdfVersion >= 13 && m_pdfVersion <= 17 ? m_pdfVersion : 14;
    header += char('0' + version - 10);
    header += '\n';
    if (m_pdfa1b)
        header += "%\x81\x82\x83\x84\n";
    header += "\x8E\x9D\xA3\xB4\xC5\xD6\xE7\xF8\n";
    writeRaw(header);
    // The number is fixed now because each page names this object as its /Parent, but the object
    // itself is written in EndDocument, when the list of pages is complete.
    m_pagesObject = NewObjectNumber();
    m_colorSpaceObject = NewObjectNumber();
    const std::uint32_t profileObject = NewObjectNumber();
    m_offsets.resize(m_counter, 0);
    // The value is an array written by hand, so its offset is noted here the way WriteObject would
    // do it, and before writeRaw moves m_offset.
    m_offsets[m_colorSpaceObject - 1] = m_offset;
    writeRaw(std::to_string(m_colorSpaceObject) + " 0 obj\n[/ICCBased " +
        std::to_string(profileObject) + " 0 R]\nendobj\n");
    CFXC_Stream profile;
    // /N is the number of colour components, three for RGB, and must match the embedded profile.
    profile.Dictionary().SetNumber("/N", 3);
    profile.Dictionary().SetLiteral("/Filter", "/FlateDecode");
    profile.SetData(FlateEncode(SrgbProfile().data(), SrgbProfile().size()));
    WriteObject(profileObject, &profile);
    if (m_failed) {
        fail();
        logFailure("the output file cannot be written");
        return 0;
    }
    return 1;
}

// Looks the text up in the chosen language and falls back to builtIn when there is no core, no
// language, no such string or an empty one, so the caller gets usable text in each case.
QString CFXC_Converter::statusString(int id, const char16_t* builtIn) const
{
    IFXC_CoreModule* core = GetCoreModule();
    IFXC_Language* language = core ? core->GetLanguage() : nullptr;
    char16_t buffer[260] = {};
    if (language && language->LoadString(id, buffer, 260) && buffer[0])
        return QString::fromUtf16(buffer);
    return QString::fromUtf16(builtIn);
}

void CFXC_Converter::postStatus(const QString& text, int percentage)
{
    if (!m_status.IsOpen() || !m_showDialog)
        return;
    m_status.SetText(text);
    // A percentage outside 1 to 100 changes the text and leaves the bar where it is; BeginPage
    // relies on this when its value is 0 or 105.
    if (percentage >= 1 && percentage <= 100)
        m_status.SetPos(percentage);
}

// Takes the status window down before the failure is reported. It leaves files and flags alone, so
// a job that must end also needs fail.
void CFXC_Converter::logFailure(const char* reason)
{
    if (m_status.IsOpen())
        m_status.Finished();
    m_status.Close();
    ReportJobFailure(m_documentName, QLatin1String(reason), MessageBoxCaption());
}

// Opens a page: checks that the job can still write, shows progress and starts a new content
// stream. Returns 0 after failing the job, and then FinishPage has nothing to finish.
int CFXC_Converter::BeginPage()
{
    // A page that cannot be begun fails the job: nothing more is written and no file stays.
    const char* reason = nullptr;
    if (m_fd < 0 || m_failed)
        reason = "the output file cannot be written";
    else if (m_pageWidthPx <= 0 || m_pageHeightPx <= 0 || !(m_scale > 0))
        reason = "the page size is not valid";
    if (!reason) {
        try {
            m_content.reserve(4096);
        } catch (const std::bad_alloc&) {
            reason = "there is no memory for the page";
        }
    }
    if (reason) {
        fail();
        logFailure(reason);
        return 0;
    }
    if (!skip) {
        const int written = int(m_pages.size());
        QString text = statusString(3219, u"Printing page %d");
        text.replace(QStringLiteral("%d"), QString::number(written + 1));
        int percentage = 0;
        if (m_claimed)
            percentage = m_handOver.totalPages > 0 ? written * 30 / m_handOver.totalPages + 70 : 0;
        else
            percentage = (written * 5) % 110;
        postStatus(text, percentage);
    }
    // Selects the sRGB space for filling and stroking. The name CS1 is resolved by pageResources,
    // which must go on defining it.
    m_content = "/CS1 cs /CS1 CS ";
    resetPageState();
    return 1;
}

// Turns a rectangle measured from the top into PDF order: left, lower edge, right, upper edge. On
// a page 841 points high, top 100 and bottom 120 become 721 and 741.
std::string CFXC_Converter::LinkRect(int left, int top, int right, int bottom) const
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "[%d %d %d %d]", left, m_pageHeightPt - bottom, right,
        m_pageHeightPt - top);
    return buffer;
}

// Names each resource after its object number, so font object 12 is /F12. A name therefore means
// the same on each page and in each form of the file, which lets drawings move into group forms
// unchanged. The lists cover what the page has used so far, so it must be called after pending
// images are flushed.
std::string CFXC_Converter::pageResources() const
{
    std::string fonts, shadings, images, states;
    for (const std::uint32_t n : m_pageFonts)
        fonts += "/F" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    for (const std::uint32_t n : m_pageShadings)
        shadings += "/Sh" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    for (const std::uint32_t n : m_pageImages)
        images += "/Im" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    for (const std::uint32_t n : m_pageStates)
        states += "/GS" + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
    return "<</Font <<" + fonts + ">> /Shading <<" + shadings + ">> /XObject <<" + images +
        ">> /ColorSpace <</CS1 " + std::to_string(m_colorSpaceObject) + " 0 R>>" +
        (states.empty() ? std::string() : " /ExtGState <<" + states + ">>") + " >>";
}

// Brings the content back to the outer level: waiting images, then the open text block, then the Q
// of the clip. A mask writes its own q and Q, which would pair with those of the clip if that were
// still open. Setting m_clipId to zero makes the next drawing set its clip again.
void CFXC_Converter::closeClipForMask(ddi::SURFOBJ* surface)
{
    FlushPendingImages(surface);
    EndText();
    if (m_clipId != 0) {
        m_content += "Q ";
        m_clipId = 0;
        m_clipText.clear();
    }
    resetCache();
}

// Starts collecting the drawing that becomes a soft mask; EndSoftMaskDrawing must follow a true
// result. False changes nothing, and the caller draws without a mask. Masks need PDF 1.4 and
// transparency is not allowed in PDF/A-1, so both cases are refused, as are nesting and an empty
// area.
bool CFXC_Converter::BeginSoftMask(
    ddi::SURFOBJ* surface, const ddi::RECTL& area, ddi::ULONG backdrop)
{
    if (skip || m_fd < 0 || m_pdfa1b || m_pdfVersion < 14 || m_maskDrawing || m_maskState != 0 ||
        m_groupDrawing || area.left >= area.right || area.top >= area.bottom)
        return false;
    beginApart(surface);
    m_maskBackdrop = backdrop;
    m_maskDrawing = true;
    return true;
}

// Sets the page's content, clip and colour state aside and starts an empty stream, so that the
// usual drawing code fills the mask or group. There is one place to keep them, so calls cannot
// nest; BeginSoftMask and BeginGroup see to that through their flags. Images and text are finished
// first because they still belong to the page.
void CFXC_Converter::beginApart(ddi::SURFOBJ* surface)
{
    FlushPendingImages(surface);
    EndText();
    m_maskPage = std::move(m_content);
    m_maskPageClipId = m_clipId;
    m_maskPageClipText = std::move(m_clipText);
    m_maskPageSpaces = m_spaces;
    m_clipId = 0;
    m_clipText.clear();
    // The new stream starts without a colour set, so the first drawing in it has to write its own.
    m_spaces.fill = m_spaces.stroke = false;
    resetCache();
    m_content = "/CS1 cs /CS1 CS ";
}

// Counterpart of beginApart: returns what was collected and puts the page back as it was. Images
// and clip of the apart drawing are finished first, so that its q and Q balance inside it.
std::string CFXC_Converter::endApart()
{
    // The waiting images go into its own drawing (nothing of it is on the raster surface).
    FlushPendingImages(nullptr);
    EndText();
    if (m_clipId != 0)
        m_content += "Q ";
    std::string drawing = std::move(m_content);
    m_content = std::move(m_maskPage);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    m_maskPage.clear();
    m_clipId = m_maskPageClipId;
    m_clipText = std::move(m_maskPageClipText);
    m_spaces = m_maskPageSpaces;
    resetCache();
    return drawing;
}

// Writes a drawing as a transparency group the size of the whole page, so its coordinates stay
// those of the page. Its resources are those of the page: beginApart does not set the resource
// lists aside, so what the drawing used is in them too.
std::uint32_t CFXC_Converter::writeGroupForm(const std::string& drawing)
{
    char box[96];
    std::snprintf(
        box, sizeof box, "[0 0 %g %g]", m_pageWidthExact * m_scale, m_pageHeightExact * m_scale);
    CFXC_Stream group;
    CFXC_Dictionary& form = group.Dictionary();
    form.SetLiteral("/Type", "/XObject");
    form.SetLiteral("/Subtype", "/Form");
    form.SetLiteral("/BBox", box);
    form.SetLiteral("/Group", "<</Type /Group /S /Transparency /CS /DeviceRGB>>");
    form.SetLiteral("/Resources", pageResources());
    form.SetLiteral("/Filter", "/FlateDecode");
    group.SetData(FlateEncode(drawing.data(), drawing.size()));
    const std::uint32_t number = NewObjectNumber();
    WriteObject(number, &group);
    return number;
}

// Also lists the form among the page's images, which makes it available as /Im with its number for
// the Do operator. A form used only as a mask goes through writeGroupForm, as it is not painted by
// name.
std::uint32_t CFXC_Converter::writeGroupObject(const std::string& drawing)
{
    const std::uint32_t number = writeGroupForm(drawing);
    m_pageImages.push_back(number);
    return number;
}

// Starts a group drawn with one common opacity, given in thousandths: 500 is half transparent and
// values above 1000 are refused. The other conditions match those of BeginSoftMask, and a group
// cannot start while a mask is active. EndGroup must follow a true result.
bool CFXC_Converter::BeginGroup(ddi::SURFOBJ* surface, ddi::ULONG alphaMilli)
{
    if (skip || m_fd < 0 || m_pdfa1b || m_pdfVersion < 14 || m_maskDrawing || m_maskState != 0 ||
        m_groupDrawing || alphaMilli > 1000)
        return false;
    beginApart(surface);
    m_groupAlpha = alphaMilli;
    m_groupDrawing = true;
    return true;
}

// Ends the group and paints it on the page as one form with its opacity. With whole false the
// drawing is dropped and the page goes on as before; objects already written for it stay in the
// file. True means that the group was painted.
bool CFXC_Converter::EndGroup(ddi::SURFOBJ* surface, bool whole)
{
    if (!m_groupDrawing)
        return false;
    const std::string drawing = endApart();
    m_groupDrawing = false;
    if (!whole)
        return false;
    const std::uint32_t groupObject = writeGroupObject(drawing);
    const std::string alpha = FormatNumber(m_groupAlpha / 1000.0);
    // Shares a map with the soft masks. Their keys begin with the bracket of the page box, so the
    // two kinds cannot be mixed up.
    std::string key = "alpha " + alpha;
    std::uint32_t stateObject = sharedObject(m_maskStates, key);
    if (stateObject == 0) {
        CFXC_Dictionary state;
        state.SetLiteral("/Type", "/ExtGState");
        state.SetLiteral("/ca", alpha);
        state.SetLiteral("/CA", alpha);
        stateObject = NewObjectNumber();
        WriteObject(stateObject, &state);
        keepShared(m_maskStates, std::move(key), stateObject);
    }
    // The list holds each state once for the page, since a repeated name would repeat a key in the
    // resource dictionary.
    if (std::find(m_pageStates.begin(), m_pageStates.end(), stateObject) == m_pageStates.end())
        m_pageStates.push_back(stateObject);
    closeClipForMask(surface);
    m_content +=
        "q /GS" + std::to_string(stateObject) + " gs /Im" + std::to_string(groupObject) + " Do Q\n";
    return true;
}

// Turns the collected drawing into a luminosity mask and puts it in force on the page until
// EndSoftMask. With whole false the drawing is dropped and no mask is set.
bool CFXC_Converter::EndSoftMaskDrawing(ddi::SURFOBJ* surface, bool whole)
{
    if (!m_maskDrawing)
        return false;
    const std::string drawing = endApart();
    m_maskDrawing = false;
    if (!whole)
        return false;
    char box[96];
    std::snprintf(
        box, sizeof box, "[0 0 %g %g]", m_pageWidthExact * m_scale, m_pageHeightExact * m_scale);
    // Holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. 0xFF8000 gives 255/255,
    // 128/255 and 0 as the colour behind the mask.
    const ddi::ULONG b = m_maskBackdrop;
    // Object names are object numbers: the same drawing is the same mask wherever it is set.
    std::string key = std::string(box) + " " + std::to_string(b) + " " + drawing;
    std::uint32_t stateObject = sharedObject(m_maskStates, key);
    if (stateObject == 0) {
        const std::uint32_t groupObject = writeGroupForm(drawing);
        CFXC_Dictionary state;
        state.SetLiteral("/Type", "/ExtGState");
        state.SetLiteral("/SMask",
            "<</Type /Mask /S /Luminosity /G " + std::to_string(groupObject) + " 0 R /BC [" +
                FormatNumber(((b >> 16) & 0xFF) / 255.0) + " " +
                FormatNumber(((b >> 8) & 0xFF) / 255.0) + " " + FormatNumber((b & 0xFF) / 255.0) +
                "]>>");
        stateObject = NewObjectNumber();
        WriteObject(stateObject, &state);
        keepShared(m_maskStates, std::move(key), stateObject);
    }
    if (std::find(m_pageStates.begin(), m_pageStates.end(), stateObject) == m_pageStates.end())
        m_pageStates.push_back(stateObject);
    closeClipForMask(surface);
    m_maskState = stateObject;
    m_maskSuspended = false;
    static constexpr std::string_view closing = "Q\n";
    // The size test shows that nothing was added since EndSoftMask, and the state number that it
    // is the same mask. Dropping the last "Q\n" opens the earlier block again, so a run of
    // operations under one mask shares a single q and Q. It must come after closeClipForMask,
    // which may add to the content.
    if (stateObject == m_maskClosedState && m_content.size() == m_maskClosedAt &&
        std::string_view(m_content).ends_with(closing)) {
        // Nothing was drawn since the same mask ended: it goes on.
        m_content.resize(m_content.size() - closing.size());
        m_maskedFrom = m_content.size();
        return true;
    }
    m_content += "q /GS" + std::to_string(stateObject) + " gs\n";
    // Marks the first byte after the mask is set; EndSoftMask looks for shadings from here on.
    m_maskedFrom = m_content.size();
    return true;
}

// Ends the mask in force, if there is one. A suspended mask has had its Q written already, so none
// is added for it.
void CFXC_Converter::EndSoftMask(ddi::SURFOBJ* surface)
{
    if (m_maskState == 0)
        return;
    closeClipForMask(surface);
    m_maskClosedState = 0;
    if (!m_maskSuspended && m_maskedFrom <= m_content.size() &&
        m_content.find(" sh EX Q", m_maskedFrom) != std::string::npos) {
        // A shading under the mask (one drawing operation) goes as a group of its own: some
        // renderers leave a soft mask out of a shading drawn directly.
        const std::string drawing = "/CS1 cs /CS1 CS " + m_content.substr(m_maskedFrom);
        // What stays on the page is the part up to and including the gs operator, so the mask now
        // applies to the group painted by Do.
        m_content.resize(m_maskedFrom);
        m_content += "/Im" + std::to_string(writeGroupObject(drawing)) + " Do\n";
    }
    if (!m_maskSuspended) {
        m_content += "Q\n";
        // Remembered together with the content length, so that EndSoftMaskDrawing can tell whether
        // the same mask directly follows.
        m_maskClosedState = m_maskState;
        m_maskClosedAt = m_content.size();
    }
    m_maskState = 0;
    m_maskSuspended = false;
}

// 0 means not found, which cannot be mistaken for a hit because object numbers start at 1.
std::uint32_t CFXC_Converter::sharedObject(
    const std::map<std::string, std::uint32_t>& objects, const std::string& key) const
{
    const auto found = objects.find(key);
    return found == objects.end() ? 0 : found->second;
}

void CFXC_Converter::keepShared(
    std::map<std::string, std::uint32_t>& objects, std::string key, std::uint32_t made)
{
    // Keys may contain whole drawings, so their total size is limited to 16 MiB for all maps
    // together. Beyond that an object is simply not remembered and would be written again at its
    // next use, which costs file size but changes nothing on the page.
    constexpr std::size_t kSharedKeyBytes = 16u << 20;
    if (m_sharedKeyBytes + key.size() > kSharedKeyBytes)
        return;
    m_sharedKeyBytes += key.size();
    objects.emplace(std::move(key), made);
}

// Must run whenever numbering starts over; a number kept from an earlier file would point to some
// other object in the new one.
void CFXC_Converter::forgetShared()
{
    m_maskStates.clear();
    m_shadingObjects.clear();
    m_sharedKeyBytes = 0;
    m_maskClosedState = 0;
}

// Takes the mask off for a while by closing its q, keeping m_maskState so that ResumeSoftMask can
// set it again. Without a mask, or when already suspended, it does nothing.
void CFXC_Converter::SuspendSoftMask(ddi::SURFOBJ* surface)
{
    if (m_maskState == 0 || m_maskSuspended)
        return;
    closeClipForMask(surface);
    m_content += "Q\n";
    m_maskSuspended = true;
}

void CFXC_Converter::ResumeSoftMask(ddi::SURFOBJ* surface)
{
    if (m_maskState == 0 || !m_maskSuspended)
        return;
    // What was drawn meanwhile ends before the mask is set again.
    closeClipForMask(surface);
    m_content += "q /GS" + std::to_string(m_maskState) + " gs\n";
    m_maskSuspended = false;
}

// Closes the page and writes its content, annotations and page object. Returns 1 also for a
// skipped page, which is neither written nor counted, and 0 when the job has no file.
int CFXC_Converter::FinishPage(ddi::SURFOBJ* surface)
{
    if (skip)
        return 1;
    if (m_fd < 0)
        return 0;  // a failed job: its page was not begun
    // A mask or group still being collected is dropped first, because only that brings the page's
    // own content back into m_content. The mask, images, text and clip are then closed from the
    // inside out.
    if (m_maskDrawing)
        EndSoftMaskDrawing(surface, false);
    if (m_groupDrawing)
        EndGroup(surface, false);
    EndSoftMask(surface);
    FlushPendingImages(surface);
    EndText();
    if (m_clipId != 0) {
        m_content += "Q ";
        m_clipId = 0;
        m_clipText.clear();
    }
    CFXC_Stream content;
    content.Dictionary().SetLiteral("/Filter", "/FlateDecode");
    content.SetData(FlateEncode(m_content.data(), m_content.size()));
    const std::uint32_t contentObject = NewObjectNumber();
    WriteObject(contentObject, &content);
    m_content.clear();
    // Taken after the last flush, so that images written by it are listed too.
    const std::string resources = pageResources();
    const int pageNumber = int(m_pages.size()) + 1;
    std::string annots = "[";
    // Links are keyed by page number counted from 1, and m_pages does not yet hold this page.
    const auto range = m_handOver.links.equal_range(pageNumber);
    for (auto it = range.first; it != range.second; ++it) {
        const FXC_Link& link = it->second;
        const std::string target = WrapAnsiString(link.target);
        CFXC_Dictionary annot;
        if (link.kind == 0) {
            annot.SetLiteral("/Dest", target);
        } else {
            CFXC_Dictionary action;
            if (link.kind == 2) {
                action.SetLiteral("/S", "/URI");
                action.SetLiteral("/URI", target);
            } else if (link.kind == 3) {
                // The action's name up to the first blank, as a name.
                std::string name = ToAnsi(link.target);
                // "NextPage now" gives NextPage. Without a blank find_first_of returns npos and
                // substr keeps the whole text.
                name = name.substr(0, name.find_first_of(" \t\r\n"));
                action.SetLiteral("/S", "/Named");
                action.SetLiteral("/N", "/" + EscapeName(name));
            } else {
                action.SetLiteral("/S", "/Launch");
                action.SetLiteral("/F", target);
            }
            const std::uint32_t actionObject = NewObjectNumber();
            WriteObject(actionObject, &action);
            annot.SetReference("/A", actionObject);
        }
        annot.SetLiteral("/Subtype", "/Link");
        annot.SetLiteral("/Rect", LinkRect(link.left, link.top, link.right, link.bottom));
        annot.SetLiteral("/Border", "[0 0 0]");
        const std::uint32_t annotObject = NewObjectNumber();
        WriteObject(annotObject, &annot);
        annots += std::to_string(annotObject) + " 0 R ";
    }
    annots += "]";
    CFXC_Dictionary page;
    // Once the job has any links each page gets the entry, with an empty array where it has none
    // itself.
    if (!m_handOver.links.empty())
        page.SetLiteral("/Annots", annots);
    page.SetLiteral("/Type", "/Page");
    page.SetReference("/Parent", m_pagesObject);
    page.SetReference("/Contents", contentObject);
    page.SetLiteral("/Resources", resources);
    page.SetNumber("/PageIndex", double(m_pages.size() + 1));
    char box[96];
    std::snprintf(
        box, sizeof box, "[0 0 %g %g]", m_pageWidthExact * m_scale, m_pageHeightExact * m_scale);
    page.SetLiteral("/MediaBox", box);
    const std::uint32_t pageObject = NewObjectNumber();
    WriteObject(pageObject, &page);
    // Comes last, as the size of m_pages is the number of finished pages and is used for progress,
    // links and numbering.
    m_pages.push_back(pageObject);
    return 1;
}

// Completes the PDF and brings it to its final name; returns 1 when the file is there and 0
// otherwise. stopped, if given, is asked before each font and once before the cross-reference
// table; a yes removes the file without a message. After the file is closed the job can no longer
// be stopped.
int CFXC_Converter::EndDocument(const std::function<bool()>& stopped)
{
    // Without its file the job has failed already (and said why).
    if (m_fd < 0)
        return 0;
    std::uint32_t namesObject = 0;
    std::uint32_t outlinesObject = 0;
    // A PDF needs at least one page, so an empty job gets a blank one. When BeginPage fails it has
    // already cleaned up and reported.
    if (m_pages.empty()) {
        if (!BeginPage())
            return 0;
        FinishPage();
    }
    writeNamedDestinations(namesObject);
    writeOutlines(outlinesObject);
    CFXC_Dictionary pages;
    pages.SetLiteral("/Type", "/Pages");
    std::string kids = "[";
    for (const std::uint32_t page : m_pages)
        kids += std::to_string(page) + " 0 R ";
    kids += "]";
    pages.SetLiteral("/Kids", kids);
    pages.SetNumber("/Count", double(m_pages.size()));
    // Fills in the object number that StartDocument reserved and the pages refer to.
    WriteObject(m_pagesObject, &pages);
    for (const auto& font : m_fonts) {
        // A stop while the fonts are written (the long part): the job ends without its file.
        if (stopped && stopped()) {
            fail();
            return 0;
        }
        // Fonts come after the last page, when the text of all pages has been seen.
        font->WriteFont();
    }

    CFXC_Dictionary catalog;
    catalog.SetLiteral("/Type", "/Catalog");
    catalog.SetReference("/Pages", m_pagesObject);
    if (namesObject)
        catalog.SetReference("/Names", namesObject);
    if (outlinesObject)
        catalog.SetReference("/Outlines", outlinesObject);
    std::uint32_t metadataObject = 0;
    if (m_pdfa1b) {
        // Only the number is needed for the catalog; the metadata object follows further down,
        // once the document information has been read.
        metadataObject = NewObjectNumber();
        catalog.SetReference("/Metadata", metadataObject);
    }
    const std::uint32_t catalogObject = NewObjectNumber();
    WriteObject(catalogObject, &catalog);

    IFXC_CoreModule* core = GetCoreModule();
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store) {
        fail();
        logFailure("no settings core");
        return 0;
    }
    std::u16string info[5];
    const char16_t* keys[5] = {u"Title", u"Subject", u"Author", u"KeyWords", u"Creator"};
    int addInfo = 0;
    // With the switch off or unset the five texts stay empty.
    store->ReadInt(u"DocumentInfo", u"IsAddDocInfo", addInfo, 0);
    if (addInfo) {
        for (int i = 0; i < 5; ++i) {
            char16_t buffer[261] = {};
            store->ReadString(u"DocumentInfo", keys[i], buffer, u"", 261);
            info[i] = buffer;
        }
    }
    // Read once, so that /CreationDate and the date in the XMP packet are the same moment, as
    // PDF/A expects.
    const std::time_t now = std::time(nullptr);
    CFXC_Dictionary document;
    document.SetLiteral("/Producer", std::string("(") + kProducer + ")");
    document.SetText("/Title", info[0]);
    document.SetText("/Subject", info[1]);
    document.SetText("/Author", info[2]);
    document.SetText("/Keywords", info[3]);
    document.SetText("/Creator", info[4]);
    document.SetLiteral("/CreationDate", FormatPdfDate(now));
    const std::uint32_t infoObject = NewObjectNumber();
    WriteObject(infoObject, &document);

    if (m_pdfa1b) {
        const std::string xmp =
            std::string("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n") +
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
            " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
            "   <pdfaid:part>1</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
            "   <dc:creator><rdf:Seq><rdf:li>" +
            xmlEscaped(info[2]) +
            "</rdf:li></rdf:Seq></dc:creator>\n"
            "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
            xmlEscaped(info[0]) +
            "</rdf:li></rdf:Alt></dc:title>\n"
            "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
            xmlEscaped(info[1]) +
            "</rdf:li></rdf:Alt></dc:description>\n"
            "   <dc:subject><rdf:Bag><rdf:li>" +
            xmlEscaped(info[3]) +
            "</rdf:li></rdf:Bag></dc:subject>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\">\n"
            "   <xap:CreatorTool>" +
            xmlEscaped(info[4]) +
            "</xap:CreatorTool>\n"
            "   <xap:CreateDate>" +
            FormatXmpDate(now) +
            "</xap:CreateDate>\n"
            "  </rdf:Description>\n"
            "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
            "   <pdf:Producer>" +
            kProducer +
            "</pdf:Producer>\n"
            "   <pdf:Keywords>" +
            xmlEscaped(info[3]) +
            "</pdf:Keywords>\n"
            "  </rdf:Description>\n"
            " </rdf:RDF>\n"
            "</x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>";
        CFXC_Stream metadata;
        metadata.Dictionary().SetLiteral("/Type", "/Metadata");
        metadata.Dictionary().SetLiteral("/Subtype", "/XML");
        metadata.SetData(xmp);
        WriteObject(metadataObject, &metadata);
    }

    // Read before the table is written, because startxref has to give the position of the word
    // "xref".
    const std::uint64_t xrefOffset = m_offset;
    std::string xref = "xref\n0 " + std::to_string(m_counter + 1) + "\n0000000000 65536 f\r\n";
    // Numbers that were handed out but never written get a zero offset and end up as free entries.
    // No real object starts at 0, since the header is there.
    m_offsets.resize(m_counter, 0);
    char entry[32];
    for (std::uint32_t n = 1; n <= m_counter; ++n) {
        const std::uint64_t offset = m_offsets[n - 1];
        // Each entry must be exactly 20 bytes with its line end, because readers compute positions
        // in the table: 10 digits, a blank, 5 digits, a blank, one letter and CR LF.
        std::snprintf(entry, sizeof entry, "%010llu 00000 %c\r\n",
            static_cast<unsigned long long>(offset), offset ? 'n' : 'f');
        xref += entry;
    }
    char trailer[256];
    // Both halves of /ID are the same in a newly made file; the second one changes when the file
    // is updated later.
    const std::string id = m_pdfa1b ? RandomDocumentId() : std::string();
    if (!id.empty())
        std::snprintf(trailer, sizeof trailer,
            "trailer\n<</Size %u /Root %u 0 R /Info %u 0 R /ID "
            "[<%s><%s>]>>\nstartxref\n%llu\n%%%%EOF",
            m_counter + 1, catalogObject, infoObject, id.c_str(), id.c_str(),
            static_cast<unsigned long long>(xrefOffset));
    else
        std::snprintf(trailer, sizeof trailer,
            "trailer\n<</Size %u /Root %u 0 R /Info %u 0 R>>\nstartxref\n%llu\n%%%%EOF",
            m_counter + 1, catalogObject, infoObject, static_cast<unsigned long long>(xrefOffset));
    xref += trailer;
    if (stopped && stopped()) {
        fail();
        return 0;
    }
    writeRaw(xref);
    closeFile();
    // Tested after closeFile, so that it covers errors which appear only on flushing or closing.
    if (m_failed) {
        fail();
        logFailure("the output file cannot be written");
        m_status.Close();
        return 0;
    }
    // Kept for the log line at the end, because ResetJob empties m_pages.
    const int pageCount = int(m_pages.size());
    SettingsStore& settings = SettingsStore::instance();
    settings.createKey(qx::platform::HKEY_CURRENT_USER, kFinishedKey);
    settings.setString(
        qx::platform::HKEY_CURRENT_USER, kFinishedKey, QStringLiteral("FileName"), m_outputPath);
    postStatus(statusString(3220, u"Finish..."), 100);
    m_status.Finished();
    ResetJob();
    // Stamps and protection come from the job's own settings file: a job without one (a plain
    // `lp`) keeps its file as written, where the header/footer's "on when unset" would rewrite it.
    // A file written apart always goes through, which moves it to the output at least.
    const QString written = std::exchange(m_writtenPath, QString());
    if (!written.isEmpty() && m_outputMade)
        restoreOutputMode();
    // A free name taken by someone else while the job ran is left to them; the file goes to
    // its name only while no entry has it.
    struct stat taken {};
    qx::platform::FileWriteOptions outputOptions;
    outputOptions.mustBeNew = m_untitledOutput;
    // A claim holds off other jobs that use claims, not other programs, so the name is checked
    // again. If Untitled2.pdf has appeared, the next free name is claimed and both stored paths
    // follow it. When none can be claimed the old path stays, and mustBeNew applies to it.
    if (m_untitledOutput && ::lstat(QFile::encodeName(m_outputPath).constData(), &taken) == 0) {
        const QString other = claimUntitled(QFileInfo(m_outputPath).absolutePath());
        if (!other.isEmpty()) {
            m_outputPath = other;
            settings.createKey(qx::platform::HKEY_CURRENT_USER, kCallerKey);
            settings.setString(qx::platform::HKEY_CURRENT_USER, kCallerKey,
                QStringLiteral("FileNameDest"), m_outputPath);
            settings.setString(qx::platform::HKEY_CURRENT_USER, kFinishedKey,
                QStringLiteral("FileName"), m_outputPath);
        }
    }
    // A new file in the folder the program chose is its user's alone.
    const mode_t mask = m_privateOutput ? ::umask(077) : 0;
    // A job without settings of its own is only moved to the output, never rewritten.
    const bool rewriteFailed = (store->FileExists() || !written.isEmpty()) &&
        RunPostProcessing(store->FileExists() ? core : nullptr, m_outputPath, ProxyProgramPath(),
            written, outputOptions) == PostProcessResult::OutputFailed;
    // Held until the PDF is at its name; given up earlier, another job could take the same name.
    releaseClaim();
    if (m_privateOutput)
        ::umask(mask);
    // Not before this point, as the file that post-processing reads lies in that folder.
    removeJobFolder();
    if (rewriteFailed && m_outputMade) {
        // The empty file the job made stays no longer.
        struct stat left {};
        if (::lstat(QFile::encodeName(m_outputPath).constData(), &left) == 0 &&
            S_ISREG(left.st_mode) && left.st_size == 0)
            QFile::remove(m_outputPath);
    }
    // The PDF was complete but did not reach its name, so the job counts as failed and the
    // finished key is removed as on success.
    if (rewriteFailed) {
        logFailure("the stamped or protected file cannot be written");
        settings.deleteTree(qx::platform::HKEY_CURRENT_USER, kFinishedKey);
        return 0;
    }
    // Opening the file is the agent's: without one the job ends all the same.
    if (m_openFile) {
        CFXC_StatusChannel agent;
        if (!agent.Open() || !agent.OpenFile(m_outputPath))
            WriteJobLog(QStringLiteral("%1 not opened: no agent listens").arg(m_outputPath));
    }
    WriteJobLog(QStringLiteral("\"%1\" printed to %2, %3 page(s)")
                    .arg(m_documentName, m_outputPath)
                    .arg(pageCount));
    settings.deleteTree(qx::platform::HKEY_CURRENT_USER, kFinishedKey);
    return 1;
}

}  // namespace qx::fxc

namespace qx::fxc {

namespace {

// A cursor over the block that never reads past its end.
class BlockReader {
public:
    BlockReader(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {}
    // m_pos does not go past m_size, because both readers check the remaining length before they
    // advance; the subtraction below therefore cannot wrap around.
    std::size_t position() const { return m_pos; }
    bool int32(int& value)
    {
        if (m_size - m_pos < 4)
            return false;
        // Reads the lowest byte first, whatever the byte order of the machine: 01 02 00 00 gives
        // 513. When fewer than four bytes are left, value and position stay as they were.
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | m_data[m_pos + std::size_t(i)];
        value = static_cast<int>(v);
        m_pos += 4;
        return true;
    }
    // Reads 16-bit units, low byte first, up to a zero unit, which is consumed but not stored.
    // False means that the block ended without one; value then holds what was read up to there.
    bool string(std::u16string& value)
    {
        value.clear();
        while (m_size - m_pos >= 2) {
            const char16_t unit = char16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
            m_pos += 2;
            if (unit == 0)
                return true;
            value += unit;
        }
        return false;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The records reachable from the first one through First and Next, each once, in the order of
// a depth-first walk, with their links renumbered and made to agree; a link that closes a
// cycle or names a record already placed ends its chain.
std::vector<FXC_Outline> OutlineTree(std::vector<FXC_Outline> records)
{
    const int n = int(records.size());
    if (n == 0)
        return {};
    std::vector<FXC_Outline> tree;
    // -1 is a record not met yet, -2 one that waits in a chain, and 0 or more its index in the new
    // tree. Anything but -1 stops a chain, so even a cyclic block ends after n records.
    std::vector<int> placed(std::size_t(n), -1);
    auto valid = [n](int index) { return index >= 0 && index < n; };
    FXC_Outline root;
    root.title = std::move(records[0].title);
    root.dest = std::move(records[0].dest);
    tree.push_back(std::move(root));
    placed[0] = 0;
    // (record, new index of its parent)
    std::vector<std::pair<int, int>> pending;
    auto pushChildren = [&](int record, int parent) {
        std::vector<int> chain;
        for (int c = records[std::size_t(record)].first; valid(c) && placed[std::size_t(c)] == -1;
             c = records[std::size_t(c)].next) {
            placed[std::size_t(c)] = -2;  // seen in a chain
            chain.push_back(c);
        }
        // Pushed in reverse so that the first child is popped first. If the root has children 1
        // and 2, and 1 has child 3, the new order is root, 1, 3, 2.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            pending.emplace_back(*it, parent);
    };
    pushChildren(0, 0);
    while (!pending.empty()) {
        const auto [record, parent] = pending.back();
        pending.pop_back();
        const int index = int(tree.size());
        placed[std::size_t(record)] = index;
        FXC_Outline item;
        item.title = std::move(records[std::size_t(record)].title);
        item.dest = std::move(records[std::size_t(record)].dest);
        item.parent = parent;
        // A reference into the vector, so it is used only before the push_back below, which may
        // move the elements.
        FXC_Outline& up = tree[std::size_t(parent)];
        // Siblings are joined in the order they arrive, which keeps first, last, prev and next
        // consistent whatever the block's own prev, last and parent values were.
        if (up.last >= 0) {
            tree[std::size_t(up.last)].next = index;
            item.prev = up.last;
        } else {
            up.first = index;
        }
        up.last = index;
        tree.push_back(std::move(item));
        pushChildren(record, index);
    }
    return tree;
}

}  // namespace

// Reads four integers (the byte sizes of the three record parts and the claimed flag), the
// destinations, outlines and links, and then the page count and path. False is returned only when
// the header is incomplete. A block damaged further on still gives true with the records read so
// far, but without a path, which makes claimHandOver refuse it.
bool ReadHandOver(const unsigned char* block, std::size_t size, FXC_HandOver& out)
{
    out = FXC_HandOver();
    BlockReader reader(block, size);
    int destSize = 0, outlineSize = 0, linkSize = 0, claimed = 0;
    if (!reader.int32(destSize) || !reader.int32(outlineSize) || !reader.int32(linkSize) ||
        !reader.int32(claimed))
        return false;
    bool whole = true;
    auto inRange = [](int v) {
        return v >= -kHandOverCoordinateLimit && v <= kHandOverCoordinateLimit;
    };
    // Reads records until partSize bytes are used up; zero or negative sizes mean an empty part. A
    // size larger than the block ends at the first record that cannot be read, and that also stops
    // the parts after it, because their start is no longer known.
    auto part = [&](int partSize, auto readRecord) {
        const std::size_t start = reader.position();
        while (whole && partSize > 0 && reader.position() - start < std::size_t(partSize))
            whole = readRecord();
    };
    part(destSize, [&] {
        std::u16string name;
        FXC_NamedDest dest;
        if (!reader.string(name) || !reader.int32(dest.page) || !reader.int32(dest.y))
            return false;
        if (inRange(dest.y))
            out.dests.emplace(name, dest);  // a name met twice keeps its first record
        return true;
    });
    part(outlineSize, [&] {
        FXC_Outline item;
        if (!reader.string(item.title) || !reader.string(item.dest) || !reader.int32(item.parent) ||
            !reader.int32(item.prev) || !reader.int32(item.next) || !reader.int32(item.first) ||
            !reader.int32(item.last))
            return false;
        out.outlines.push_back(std::move(item));
        return true;
    });
    part(linkSize, [&] {
        FXC_Link link;
        if (!reader.string(link.target) || !reader.int32(link.kind) || !reader.int32(link.left) ||
            !reader.int32(link.top) || !reader.int32(link.right) || !reader.int32(link.bottom) ||
            !reader.int32(link.page))
            return false;
        if (inRange(link.left) && inRange(link.top) && inRange(link.right) && inRange(link.bottom))
            out.links.emplace(link.page, std::move(link));
        return true;
    });
    // Works on what could be read, even if the part broke off; links to records that did not
    // arrive are dropped there.
    out.outlines = OutlineTree(std::move(out.outlines));
    if (whole && reader.int32(out.totalPages))
        reader.string(out.path);
    return true;
}

}  // namespace qx::fxc
