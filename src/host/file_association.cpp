/*
 * Decides whether files of an extension open with this program, and makes the program the default
 * for its own types. A check goes from extension to MIME type, to the first listed desktop id with
 * an installed entry, and to that entry's Exec line, which is searched for the program path.
 * Registration writes the settings-store records first, then the desktop entry, then the user's
 * mimeapps.list. CFileAssociation carries the extension, program path and previous default between
 * the steps, so CheckDefault has to run before Register, and RecordPrevious after it and before
 * Close.
 */
#include "host/file_association.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

using qx::platform::HKEY_CLASSES_ROOT;
using qx::platform::HKEY_CURRENT_USER;
using qx::platform::HKEY_LOCAL_MACHINE;
using qx::platform::SettingsStore;
using qx::platform::Status;

namespace qx::host {

namespace {

// The brackets belong to the constant: findEntry compares it with the whole trimmed header line,
// and putFirst writes it out as a new header.
const QString kDefaultSection = QStringLiteral("[Default Applications]");
const QString kAddedSection = QStringLiteral("[Added Associations]");

struct OwnType {
    const char16_t* extension;
    const char16_t* progId;
    const char16_t* description;
    int icon;
};
// RegisterFileAssociations pairs these rows by index with its pdf and fdf objects, so the order
// here and there must stay the same.
constexpr OwnType kOwnTypes[] = {
    {u".pdf", u"QuorixPDF.Document", u"QuorixPDF PDF Document", 1},
    {u".fdf", u"QuorixPDF.FDFDoc", u"QuorixPDF FDF Document", 2},
};

QString userMimeAppsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QLatin1String("/mimeapps.list");
}

QString userApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QLatin1String("/applications");
}

// The mimeapps.list files in the order the freedesktop rules read them.
QStringList mimeAppsLists()
{
    QStringList names;
    // A value of "One:Two" gives one-mimeapps.list and two-mimeapps.list, which come before the
    // plain mimeapps.list within each folder. An unset variable leaves the plain name alone.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
    for (const QString& desktop : desktops)
        names << desktop + QLatin1String("-mimeapps.list");
    names << QStringLiteral("mimeapps.list");
    QStringList files;
    // Config folders come before data folders, and the order decides the outcome: defaultDesktopId
    // stops at the first list that yields an installed entry.
    for (const QString& dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& name : names)
            files << dir + u'/' + name;
    for (const QString& dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const QString& name : names)
            files << dir + QLatin1String("/applications/") + name;
    return files;
}

// A missing or unreadable file gives an empty list, which callers handle like a file without
// entries. A file ending in a newline gives an empty last element.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

bool writeLines(const QString& path, QStringList lines)
{
    // Stripping the empty tail keeps repeated rewrites stable: "a\n" is read as "a" and "", and
    // without this step each read and write would add another blank line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Read by the desktop as well: a new file takes the umask's mode; a link (a shared set of
    // settings) keeps leading to the file it names.
    return qx::platform::replaceFileAtomically(path, (lines.join(u'\n') + u'\n').toUtf8());
}

bool isSectionHeader(const QString& line)
{
    return line.trimmed().startsWith(u'[');
}

// The index of the line "key=" in `section`, or -1; `sectionAt` gets the header's index (-1).
int findEntry(const QStringList& lines, const QString& section, const QString& key, int* sectionAt)
{
    *sectionAt = -1;
    bool inside = false;
    // The scan goes on past a section's end, so an entry in a later repetition of the same section
    // is still found, while `sectionAt` stays at the first header.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (isSectionHeader(line)) {
            inside = line == section;
            if (inside && *sectionAt < 0)
                *sectionAt = i;
            continue;
        }
        // Requiring eq > 0 drops lines without "=" and lines with an empty key. A commented-out
        // entry does not match either, because its "#" remains part of the key.
        const qsizetype eq = line.indexOf(u'=');
        if (inside && eq > 0 && line.left(eq).trimmed() == key)
            return i;
    }
    return -1;
}

// Empty items vanish, so "k=a;;b;" gives "a" and "b". Blanks around a single item stay;
// defaultDesktopId trims them itself.
QStringList entryValues(const QString& line)
{
    return line.mid(line.indexOf(u'=') + 1).trimmed().split(u';', Qt::SkipEmptyParts);
}

// Puts `id` first in the section's list for `mime` (alone when `only`).
void putFirst(
    QStringList& lines, const QString& section, const QString& mime, const QString& id, bool only)
{
    int sectionAt = -1;
    const int at = findEntry(lines, section, mime, &sectionAt);
    QStringList ids;
    if (at >= 0 && !only)
        ids = entryValues(lines[at]);
    // Removing the id before prepending it avoids a duplicate: with "a;b;" in the file and `id` b,
    // the new value is "b;a;".
    ids.removeAll(id);
    ids.prepend(id);
    const QString line = mime + u'=' + ids.join(u';') + u';';
    if (at >= 0) {
        lines[at] = line;
    } else if (sectionAt >= 0) {
        // Directly below the header is the one place sure to be inside the section, whatever
        // follows it.
        lines.insert(sectionAt + 1, line);
    } else {
        // The blank separator is added just when needed; lines read from a newline-ended file
        // already end with an empty element.
        if (!lines.isEmpty() && !lines.last().isEmpty())
            lines << QString();
        lines << section << line;
    }
}

// Works in a single pass, so an escaped backslash cannot combine with the character after it: two
// backslashes and an "s" become one backslash and "s", not a blank. An unknown escape loses its
// backslash, and a lone backslash at the end is kept.
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        out += c == u's' ? QChar(u' ')
            : c == u'n'  ? QChar(u'\n')
            : c == u't'  ? QChar(u'\t')
            : c == u'r'  ? QChar(u'\r')
                         : c;
    }
    return out;
}

QString iconText(const QString& file, int index)
{
    return file + u',' + QString::number(index);
}

}  // namespace

QString mimeTypeForExtension(const QString& extension)
{
    // These types are answered before the MIME database is asked, so they do not depend on what
    // the system has installed.
    static const struct {
        const char* extension;
        const char* mime;
    } known[] = {
        {".pdf", "application/pdf"},
        {".fdf", "application/vnd.fdf"},
        {".xfdf", "application/vnd.adobe.xfdf"},
        {".xdp", "application/vnd.adobe.xdp+xml"},
    };
    for (const auto& k : known)
        if (extension.compare(QLatin1String(k.extension), Qt::CaseInsensitive) == 0)
            return QLatin1String(k.mime);
    // Rejects the empty string, a bare "." and an extension given without its dot.
    if (extension.size() < 2 || !extension.startsWith(u'.'))
        return {};
    // The database wants a file name, so one is made up, such as "x.txt". MatchExtension judges by
    // the name alone; no such file has to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QLatin1String("x") + extension, QMimeDatabase::MatchExtension);
    // The default type is what the database returns for an unknown extension; turning it into an
    // empty string lets callers stop there.
    return type.isDefault() ? QString() : type.name();
}

// Ids with a slash are refused, so the result lies directly in an applications folder. The user's
// data folder is listed first, and an entry there hides a system entry of the same name.
QString findDesktopEntry(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(u'/'))
        return {};
    for (const QString& dir :
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString path = dir + QLatin1String("/applications/") + desktopId;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString defaultDesktopId(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return {};
    for (const QString& list : mimeAppsLists()) {
        const QStringList lines = readLines(list);
        int sectionAt = -1;
        const int at = findEntry(lines, kDefaultSection, mimeType, &sectionAt);
        if (at < 0)
            continue;
        // Ids of applications that are no longer installed are passed over. When none of a list's
        // ids has an entry, the search goes on with the next list.
        for (const QString& id : entryValues(lines[at]))
            if (!findDesktopEntry(id.trimmed()).isEmpty())
                return id.trimmed();
    }
    return {};
}

QString desktopEntryExec(const QString& path)
{
    bool inside = false;
    for (const QString& raw : readLines(path)) {
        const QString line = raw.trimmed();
        if (isSectionHeader(line)) {
            // Other groups of the entry, such as its extra actions, may have Exec lines of their
            // own; those must not be taken for the main command.
            inside = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inside || eq <= 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        // The string escapes of the file, then the backslashes of quoted arguments.
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        QString out;
        bool quoted = false;
        // Undoes the quoting of quoteExecArgument but keeps the quote characters. A path /opt/a\b
        // stands in the file with four backslashes, unescapeValue leaves two, and this loop leaves
        // one, so the command can be compared with the plain path.
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == u'"')
                quoted = !quoted;
            // The quote test above runs before this skip, so an escaped quote is copied without
            // switching `quoted`.
            if (quoted && value[i] == u'\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return {};
}

// Inside double quotes these four characters need a backslash, and a single "%" would start a
// field code, so it is doubled: a$b% becomes "a\$b%%". Register adds the file's own escaping
// afterwards.
QString quoteExecArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
        if (c == u'%')
            out += u'%';
    }
    return out + u'"';
}

QString programFilePath()
{
    // applicationFilePath needs an application object; before one exists, the process's own link
    // in /proc gives the path.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace qx::host

using namespace qx::host;

CFileAssociation::CFileAssociation() = default;

// CheckDefault assigns both members again and replaces an empty program path with the program's
// own. With an empty extension it returns earlier, and the values set here remain.
CFileAssociation::CFileAssociation(const QString& extension, const QString& programPath)
    : m_programPath(programPath)
    , m_extension(extension)
{
    int own = 0;
    CheckDefault(extension, programPath, &own);
}

CFileAssociation::~CFileAssociation()
{
    m_key.close();
}

int CFileAssociation::CheckDefault(
    const QString& extension, const QString& programPath, int* ownProgId)
{
    // Both results are cleared before the first early return, so a failed lookup cannot leave an
    // old answer behind.
    if (ownProgId)
        *ownProgId = 0;
    m_result = 0;
    if (extension.isEmpty())
        return 0;
    m_extension = extension;
    m_programPath = programPath.isEmpty() ? programFilePath().left(260) : programPath;
    const QString id = defaultDesktopId(mimeTypeForExtension(extension));
    if (id.isEmpty())
        return 0;
    // sizeof counts the terminating zero, hence the minus one: 8 characters are cut, and
    // "viewer.desktop" becomes "viewer".
    const QString progId =
        id.endsWith(QLatin1String(".desktop")) ? id.chopped(int(sizeof(".desktop") - 1)) : id;
    QString command;
    if (!ReadOpenCommand(progId, &command))
        return 0;
    if (ownProgId)
        *ownProgId = IsOwnProgId(extension, progId);
    // Remembered even when the default is the program's own entry; RecordPrevious sorts that case
    // out. If no entry was found, m_previous keeps its former value.
    RememberPrevious(progId);
    m_result = CommandRunsProgram(command);
    return m_result;
}

// `command` is left untouched on 0. An entry without an Exec line still gives 1 with an empty
// command, which CommandRunsProgram then rejects.
BOOL CFileAssociation::ReadOpenCommand(const QString& progId, QString* command)
{
    const QString entry = findDesktopEntry(progId + QLatin1String(".desktop"));
    if (entry.isEmpty())
        return 0;
    *command = desktopEntryExec(entry).left(260);
    return 1;
}

BOOL CFileAssociation::CommandRunsProgram(const QString& command) const
{
    // The emptiness test matters because every string contains the empty string. A substring
    // search is used since the command also holds quotes and arguments around the path.
    return !m_programPath.isEmpty() && command.contains(m_programPath, Qt::CaseInsensitive);
}

// The first row with the extension decides. Extensions outside the table, such as ".xdp", give 0
// whatever the ProgID.
BOOL CFileAssociation::IsOwnProgId(const QString& extension, const QString& progId)
{
    for (const auto& own : kOwnTypes)
        if (extension.compare(QString::fromUtf16(own.extension), Qt::CaseInsensitive) == 0)
            return progId.compare(QString::fromUtf16(own.progId), Qt::CaseInsensitive) == 0;
    return 0;
}

// Edits the plain mimeapps.list in the user's config folder and no other list, so a default may
// still come from elsewhere. A result of 1 means that an extension was set, not that an entry was
// removed.
int CFileAssociation::ClearUserChoice()
{
    if (m_extension.isEmpty())
        return 0;
    const QString mime = mimeTypeForExtension(m_extension);
    const QString path = userMimeAppsList();
    QStringList lines = readLines(path);
    int sectionAt = -1;
    const int at = findEntry(lines, kDefaultSection, mime, &sectionAt);
    if (!mime.isEmpty() && at >= 0) {
        lines.removeAt(at);
        writeLines(path, lines);
    }
    return 1;
}

BOOL CFileAssociation::Register(const QString& progId, const QString& description, int iconIndex)
{
    ClearUserChoice();
    const QString mime = mimeTypeForExtension(m_extension);
    if (m_programPath.isEmpty() || m_extension.isEmpty() || progId.isEmpty() || mime.isEmpty())
        return 0;
    const QString quoted = u'"' + m_programPath + u'"';
    const QString icon = iconText(m_iconFile.isEmpty() ? m_programPath : m_iconFile, iconIndex);
    // The store commands use numbered placeholders, whereas the desktop entry's Exec line further
    // down uses the field code %f; the two forms are not interchangeable.
    const QString open = quoted + QLatin1String(" \"%1\"");
    const QString print = quoted + QLatin1String(" /p /h \"%1\"");
    const QString printTo = quoted + QLatin1String(" /t \"%1\" \"%2\" \"%3\" \"%4\"");

    SettingsStore& store = SettingsStore::instance();
    bool ok = store.setString(HKEY_CLASSES_ROOT, m_extension, {}, progId) == Status::Ok;
    // From here each step runs only if all before it succeeded, so the first failure skips the
    // remaining writes and the function ends after closing m_key.
    ok = ok && m_key.create(HKEY_CLASSES_ROOT, progId, store) == Status::Ok;
    ok = ok && m_key.setString({}, description) == Status::Ok;
    ok = ok && m_key.setDword(QStringLiteral("EditFlags"), 0x10000) == Status::Ok;
    // The result is not taken into `ok`, so this deletion cannot make the registration fail.
    if (ok)
        store.deleteValue(HKEY_CLASSES_ROOT, progId, QStringLiteral("BrowserFlags"));
    const struct {
        const char* key;
        const QString& value;
    } records[] = {
        {"DefaultIcon", icon},
        {"shell\\open\\command", open},
        {"shell\\print\\command", print},
        {"shell\\printto\\command", printTo},
    };
    for (const auto& r : records)
        ok = ok &&
            store.setString(HKEY_CLASSES_ROOT, progId + u'\\' + QLatin1String(r.key), {},
                r.value) == Status::Ok;
    m_key.close();
    if (!ok)
        return 0;

    // The desktop entry, then the user's default.
    const QString exec = quoteExecArgument(m_programPath) + QLatin1String(" %f");
    // Backslashes in Exec are doubled once more for the file's string escaping, which
    // unescapeValue removes on reading. NoDisplay keeps the entry out of menus while it can still
    // serve as a handler.
    const QStringList entry = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + description,
        QStringLiteral("Exec=") + QString(exec).replace(u'\\', QLatin1String("\\\\")),
        QStringLiteral("MimeType=") + mime + u';',
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("Terminal=false"),
    };
    const QString id = progId + QLatin1String(".desktop");
    // The entry has to exist before the list names it, because defaultDesktopId skips ids without
    // an entry.
    if (!writeLines(userApplicationsFolder() + u'/' + id, entry))
        return 0;
    const QString list = userMimeAppsList();
    QStringList lines = readLines(list);
    // The default list is reduced to this id, while the added associations keep the other
    // applications behind it.
    putFirst(lines, kDefaultSection, mime, id, true);
    putFirst(lines, kAddedSection, mime, id, false);
    if (!writeLines(list, lines))
        return 0;
    // Set after the last write, so a non-empty m_registered stands for a complete registration;
    // RecordPrevious relies on that.
    m_registered = progId;
    return 1;
}

// When the program was already the default, previous and registered ProgIDs are equal and nothing
// is written, so an earlier record is not replaced by the program itself. Otherwise, for ".pdf"
// and previous "viewer", the value "Prev_.pdf" becomes "viewer".
BOOL CFileAssociation::RecordPrevious(const QString& keyPath)
{
    if (m_registered.isEmpty() || m_previous.isEmpty() || keyPath.isEmpty() ||
        m_extension.isEmpty() || m_previous.compare(m_registered, Qt::CaseInsensitive) == 0)
        return 0;
    return SettingsStore::instance().setString(HKEY_CURRENT_USER, keyPath,
               QStringLiteral("Prev_") + m_extension, m_previous) == Status::Ok;
}

// Emptying the members makes later Register and RecordPrevious calls return 0 until CheckDefault
// fills them again; m_result keeps the last answer.
void CFileAssociation::Close()
{
    m_key.close();
    m_previous.clear();
    m_registered.clear();
    m_programPath.clear();
    m_extension.clear();
    m_iconFile.clear();
}

// With a nonzero answer the two flags are not written, so callers must give them starting values.
// Each pointer may be null.
int CheckDefaultPdfHandler(int* first, int* second, int* ownProgId)
{
    CFileAssociation association;
    const int answer = association.CheckDefault(QStringLiteral(".pdf"), {}, ownProgId);
    if (answer == 0) {
        if (first)
            *first = 1;
        if (second)
            *second = 0;
    }
    return answer;
}

void RegisterFileAssociations()
{
    // The constructors look up the current defaults, so all four objects must exist before
    // Register changes mimeapps.list; afterwards the previous handler could no longer be read.
    CFileAssociation pdf(QStringLiteral(".pdf"), {});
    CFileAssociation fdf(QStringLiteral(".fdf"), {});
    CFileAssociation xfdf(QStringLiteral(".xfdf"), {});
    CFileAssociation xdp(QStringLiteral(".xdp"), {});
    CFileAssociation* own[] = {&pdf, &fdf};
    for (int i = 0; i < 2; ++i)
        own[i]->Register(QString::fromUtf16(kOwnTypes[i].progId),
            QString::fromUtf16(kOwnTypes[i].description), kOwnTypes[i].icon);
    RegisterShellExtensions();
    const QString key = QString::fromUtf16(kFileAssociationKey);
    // Objects that did not complete Register have an empty m_registered and write nothing. This
    // loop must precede Close, which clears the names it needs.
    for (CFileAssociation* a : {&pdf, &fdf, &xfdf, &xdp})
        a->RecordPrevious(key);
    NotifyAssociationsChanged();
    for (CFileAssociation* a : {&pdf, &fdf, &xfdf, &xdp})
        a->Close();
}

BOOL RegisterShellExtensions()
{
    return 0;
}

void NotifyAssociationsChanged()
{
    // Desktops read mimeapps.list and the desktop entries afresh on every query.
}

BOOL DeleteUserSubKey(const QString& parentPath, const QString& subKey)
{
    SettingsStore& store = SettingsStore::instance();
    if (!store.keyExists(HKEY_CURRENT_USER, parentPath))
        return 0;
    // An empty sub-key deletes nothing, so the parent is never addressed by a path ending in a
    // bare separator. The result reports the parent's existence, not the deletion.
    if (!subKey.isEmpty())
        store.deleteTree(HKEY_CURRENT_USER, parentPath + u'\\' + subKey);
    return 1;
}

BOOL IsRunningOnWow64()
{
    return 0;
}

QString ReadClsidLocalServer(const QString& clsid)
{
    return SettingsStore::instance().readString(
        HKEY_CLASSES_ROOT, QLatin1String("CLSID\\") + clsid + QLatin1String("\\LocalServer32"), {});
}

namespace {

// Each sub-key is taken as a version. Its InstallPath must also exist on disk, so records left
// behind by a removed installation do not count.
bool hasInstalledVersion(const QString& key)
{
    SettingsStore& store = SettingsStore::instance();
    for (const QString& version : store.subKeys(HKEY_LOCAL_MACHINE, key)) {
        const QString path = store.readString(
            HKEY_LOCAL_MACHINE, key + u'\\' + version + QLatin1String("\\InstallPath"), {});
        if (!path.isEmpty() && QFileInfo::exists(path))
            return true;
    }
    return false;
}

}  // namespace

BOOL IsOtherViewerInstalled()
{
    const QString server =
        ReadClsidLocalServer(QStringLiteral("{B801CA65-A1FC-11D0-85AD-444553540000}"));
    // A registered server is a precondition: without one the version keys are not even looked at.
    // With one, an existing install folder or a known name in the server command is enough.
    if (server.isEmpty())
        return 0;
    return hasInstalledVersion(QStringLiteral("SOFTWARE\\Adobe\\Adobe Acrobat")) ||
        hasInstalledVersion(QStringLiteral("SOFTWARE\\Adobe\\Acrobat Reader")) ||
        server.contains(QLatin1String("Adobe")) || server.contains(QLatin1String("Acrobat")) ||
        server.contains(QLatin1String("AcroRd"));
}

BOOL IsProgramServerOfViewerClsid()
{
    return 0;  // no COM servers here
}

BOOL IsProgramServerOfDocumentClsid()
{
    return 0;
}

int IsDocumentServerForced()
{
    return 0;
}
