/*
 * Finds out what a file is and what form data refers to, keeping no state between calls. The kind
 * checks look at a few leading bytes through firstBytes or at the XML root through readXmlRoot.
 * FDF files are read through pdfcore and XFDF files through a streaming XML reader; both routes
 * yield a target and a list of full field names. The target can go on to ResolveFormDataTarget,
 * the names to FormHasFields. Failure comes back as false, an empty value or a false `readable`,
 * not as an exception from the guarded pdfcore reads.
 */
#include "shell/open_routines.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/files/native_names.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "shell/file_stream.h"
#include "shell/shell_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <sys/stat.h>

#include <vector>

namespace qx::shell {

namespace {

// A file that fails the checks gives an empty array, so the callers' contains and startsWith tests
// answer false without a separate error path. A file shorter than `count` gives the bytes it has.
QByteArray firstBytes(const QString& path, int count)
{
    // A pipe or a device is never read: it could wait or never end.
    QFile file;
    if (!qx::platform::isRegularFilePath(path) || !qx::platform::openForReading(file, path))
        return {};
    return file.read(count);
}

// The root element's name and, for "f" below an "xfdf" root, the first href.
bool readXmlRoot(const QString& path, QString* root, QString* href)
{
    QFile file;
    if (!qx::platform::isRegularFilePath(path) || !qx::platform::openForReading(file, path))
        return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // `root` must come in empty, since that is how the first start element is told from the
        // later ones. With a null `href` the answer is given here, and the rest of the file is
        // neither read nor checked for being well formed.
        if (root->isEmpty()) {
            *root = xml.name().toString();
            if (!href)
                return true;
            continue;
        }
        if (*root == QLatin1String("xfdf") && xml.name() == QLatin1String("f")) {
            *href = xml.attributes().value(QLatin1String("href")).toString();
            return true;
        }
    }
    // Reached at the end of the input or at a parse error. A well-formed file without a matching
    // "f" is still a success, with `href` left untouched.
    return !xml.hasError() && !root->isEmpty();
}

}  // namespace

bool RefuseSpecialFile(const QString& path, QWidget* owner)
{
    // stat follows links, so a link to a folder is refused and a link to a regular file is not. A
    // path that stat cannot reach answers false without a message.
    struct stat st {};
    if (path.isEmpty() || ::stat(qx::platform::nativePath(path).constData(), &st) != 0 ||
        S_ISREG(st.st_mode))
        return false;
    // The text may spell a line break as a backslash and an "n". That pair is replaced before the
    // path goes in, so a path holding the same two characters keeps them.
    const QString text =
        ShellText(62407, "The document \"%1\" could not be opened:\n%2.")
            .replace(QLatin1String("\\n"), QLatin1String("\n"))
            .replace(QLatin1String("%1"), qx::platform::displayPath(path))
            .replace(QLatin1String("%2"),
                S_ISDIR(st.st_mode)
                    ? qx::platform::systemErrorText(EISDIR)
                    : ShellText(62408, "it is not a regular file (a pipe or a device)"));
    qx::platform::messageBox(
        text, {}, qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION, owner);
    return true;
}

bool IsPdfFile(const QString& path)
{
    // The whole marker must lie within the 20 bytes, so it may start at offset 16 at the latest.
    return firstBytes(path, 20).contains("%PDF");
}

bool IsFdfFile(const QString& path)
{
    return firstBytes(path, 20).contains("%FDF");
}

bool IsPictureFile(const QString& path)
{
    if (!qx::platform::isRegularFilePath(path))
        return false;
    // Eight bytes are enough for the longest signature, the PNG one. The two TIFF signatures
    // contain a zero byte and need their explicit length of 4; without it "MM\0*" would shrink to
    // "MM" and match far more files.
    const QByteArray head = firstBytes(path, 8);
    for (const QByteArray& magic :
        {QByteArray("\xff\xd8\xff"), QByteArray("\x89PNG\r\n\x1a\n"), QByteArray("II*\0", 4),
            QByteArray("MM\0*", 4), QByteArray("BM"), QByteArray("GIF87a"), QByteArray("GIF89a")})
        if (head.startsWith(magic))
            return true;
    return false;
}

bool IsOleDocumentFile(const QString& path)
{
    const QByteArray bytes = firstBytes(path, 20);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    return text.contains(QLatin1String("%DocumentOle:"));
}

bool IsXmlFormDataFile(const QString& path, QString* kind)
{
    // Cleared first, so that each false answer below leaves `kind` empty.
    if (kind)
        kind->clear();
    if (!qx::platform::isRegularFilePath(path) || IsPdfFile(path))
        return false;
    QString root;
    if (!readXmlRoot(path, &root, nullptr))
        return false;
    if (root != QLatin1String("xdp") && root != QLatin1String("xfdf"))
        return false;
    if (kind)
        *kind = root;
    return true;
}

bool IsShortcut(const QString& path)
{
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone still counts as a shortcut.
    return qx::platform::lstatPath(path, &st) && S_ISLNK(st.st_mode);
}

QString ResolveShortcut(const QString& path)
{
    struct stat st {};
    // Only the success of statPath matters here, the filled `st` is not used: a target that cannot
    // be reached gives an empty string.
    if (!IsShortcut(path) || !qx::platform::statPath(path, &st))
        return {};
    return qx::platform::canonicalPath(path);
}

QString ReadFdfTarget(const QString& fdfPath, bool* readable)
{
    *readable = false;
    pdfcore::OpenResult opened = pdfcore::Document::open(fdfPath);
    if (!opened.document.isOpen())
        return {};
    try {
        // A file that parses but has no FDF dictionary in its root leaves `readable` false. One
        // that has it but lacks F is readable with an empty target.
        const pdfcore::Object fdf = pdfcore::trailer(opened.document).getPath("Root/FDF");
        if (fdf.isNull())
            return {};
        *readable = true;
        const pdfcore::Object f = fdf.get("F");
        if (f.isString())
            return f.toText();
        if (f.isDictionary()) {
            // UF is preferred when it is a string; otherwise the specification's own F is taken.
            const pdfcore::Object uf = f.get("UF");
            return uf.isString() ? uf.toText() : f.get("F").toText();
        }
    } catch (...) {
        *readable = false;
    }
    return {};
}

namespace {

// The full names of the fields of `fields` and their kids, below `prefix`; `terminal` keeps only
// the fields without kids that have names of their own.
void collectFieldNames(const pdfcore::Object& fields, const QString& prefix, bool terminal,
    QStringList* out, int depth)
{
    // A field without Kids passes a non-array here, which ends the recursion. The depth limit ends
    // it for Kids arrays that lead back to themselves.
    if (!fields.isArray() || depth > 32)
        return;
    for (int i = 0; i < fields.size(); ++i) {
        const pdfcore::Object field = fields.at(i);
        const pdfcore::Object t = field.get("T");
        // Below prefix "a", a T of "b" gives "a.b". A kid without T hands its parent's name on
        // unchanged to its own kids.
        const QString name = !t.isString() ? prefix
            : prefix.isEmpty()             ? t.toText()
                                           : prefix + u'.' + t.toText();
        const pdfcore::Object kids = field.get("Kids");
        // A field without a T adds nothing in either mode, because its name would only repeat the
        // prefix.
        if ((!terminal || !kids.isArray()) && t.isString())
            out->append(name);
        collectFieldNames(kids, name, terminal, out, depth + 1);
    }
}

}  // namespace

QStringList ReadFdfFieldNames(const QString& fdfPath)
{
    QStringList names;
    pdfcore::OpenResult opened = pdfcore::Document::open(fdfPath);
    if (!opened.document.isOpen())
        return names;
    try {
        const pdfcore::Object fields = pdfcore::trailer(opened.document).getPath("Root/FDF/Fields");
        collectFieldNames(fields, QString(), true, &names, 0);
    } catch (...) {
        // A failure halfway drops the names gathered so far, so the caller gets the full list or
        // none.
        names.clear();
    }
    return names;
}

bool FormHasFields(const pdfcore::Document& document, const QStringList& names)
{
    // Without this test an empty list would pass the loop below and answer true.
    if (names.isEmpty() || !document.isOpen())
        return false;
    QStringList own;
    try {
        // Fields with kids are listed too: a form field "a" with the kid "b" gives both "a" and
        // "a.b", so either name is found.
        collectFieldNames(
            pdfcore::catalog(document).get("AcroForm").get("Fields"), QString(), false, &own, 0);
    } catch (...) {
        return false;
    }
    for (const QString& name : names)
        if (!own.contains(name))
            return false;
    return true;
}

QStringList ReadXfdfFieldNames(const QString& xfdfPath)
{
    QFile file;
    if (!qx::platform::isRegularFilePath(xfdfPath) || !qx::platform::openForReading(file, xfdfPath))
        return {};
    // As the import reads them: the full names of the fields that hold a value, "field" elements
    // nested in a "fields" list below the "xfdf" root, no deeper than the import goes.
    constexpr int kMaxFieldDepth = 64;
    enum Kind { kOther, kList, kField };
    struct Open {
        Kind kind;
        int depth;
        QString name;
    };
    // The stack of elements now open, the root at the bottom. Each start element is pushed,
    // unknown ones as kOther, so that each end tag pops its own entry.
    std::vector<Open> open;
    QStringList names;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView tag = xml.name();
        if (open.empty() && tag != u"xfdf")
            return {};
        const Open* parent = open.empty() ? nullptr : &open.back();
        Open element {kOther, 0, {}};
        // A size of 1 means that only the root is open, so "fields" counts directly below "xfdf"
        // and nowhere else.
        if (open.size() == 1 && tag == u"fields") {
            element.kind = kList;
        } else if (parent && tag == u"field" &&
            (parent->kind == kList || (parent->kind == kField && parent->depth < kMaxFieldDepth))) {
            // A field "b" inside a top field "a" becomes "a.b" with depth 1. A field below one of
            // depth 64 stays kOther, and so does everything inside it, since a kOther parent
            // admits neither fields nor values.
            const QString own = xml.attributes().value(QLatin1String("name")).toString();
            element = {kField, parent->kind == kField ? parent->depth + 1 : 0,
                parent->kind == kField ? parent->name + u'.' + own : own};
        } else if (parent && tag == u"value" && parent->kind == kField &&
            !names.contains(parent->name)) {
            // A field with several values is listed once.
            names.append(parent->name);
        }
        // The push may move the vector's storage, so `parent` must not be used after it.
        open.push_back(std::move(element));
    }
    return xml.hasError() ? QStringList() : names;
}

QString ReadXfdfTarget(const QString& xfdfPath, bool* readable)
{
    QString root;
    QString href;
    *readable = readXmlRoot(xfdfPath, &root, &href) && root == QLatin1String("xfdf");
    return *readable ? href : QString();
}

QString FileSpecToPath(const QString& fileSpec)
{
    QString path = fileSpec;
    path.replace(u'\\', u'/');
    return path;
}

bool IsUrl(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !url.host().isEmpty();
}

QString ResolveFormDataTarget(const QString& target, const QString& dataPath)
{
    const QString path = FileSpecToPath(target);
    // An empty target stays empty instead of turning into the data file's folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // "..\forms\a.pdf" named by "/d/in/x.fdf" becomes "/d/in/../forms/a.pdf" and, cleaned,
    // "/d/forms/a.pdf".
    return QDir::cleanPath(QFileInfo(dataPath).absoluteDir().filePath(path));
}

}  // namespace qx::shell
