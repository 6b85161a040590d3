// What the shell finds out about a file before it opens it: its kind from its first bytes or its
// XML root, the target of a shortcut (a symbolic link here) and the PDF file that form data
// belongs to.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qx::pdfcore {
class Document;
}

namespace qx::shell {

// "%PDF" / "%FDF" anywhere in the first 20 bytes.
bool IsPdfFile(const QString& path);
bool IsFdfFile(const QString& path);
// A picture the program's image route makes into a PDF, by its first bytes: JPEG, PNG, TIFF,
// BMP or GIF.
bool IsPictureFile(const QString& path);
// The first 20 bytes, read as UTF-16 text, contain "%DocumentOle:".
bool IsOleDocumentFile(const QString& path);
// An existing file that is not a PDF by content and whose XML root is "xdp" or "xfdf"; the kind
// is that root name.
bool IsXmlFormDataFile(const QString& path, QString* kind);

// An existing entry that is no regular file (a folder, a pipe, a device) is never opened nor
// read: the person is told what it is (owner `owner`) and the answer is true.
bool RefuseSpecialFile(const QString& path, QWidget* owner);

// A shortcut is a symbolic link; its final target, empty when the path is no link or the link
// cannot be followed.
bool IsShortcut(const QString& path);
QString ResolveShortcut(const QString& path);

// The /F entry of an FDF (a string or a file specification's /F or /UF); `readable` false when
// the file cannot be parsed.
QString ReadFdfTarget(const QString& fdfPath, bool* readable);
// The href of the first "f" element below the root "xfdf"; `readable` false when unreadable.
QString ReadXfdfTarget(const QString& xfdfPath, bool* readable);
// The full names of the fields an FDF file gives values to (nested /Kids joined with "."),
// empty when it has none or cannot be read.
QStringList ReadFdfFieldNames(const QString& fdfPath);
// The same for an XFDF file: its "field" elements that hold a "value".
QStringList ReadXfdfFieldNames(const QString& xfdfPath);
// Whether the document's form has a field of every one of these full names (false for none).
bool FormHasFields(const pdfcore::Document& document, const QStringList& names);
// A PDF file specification path as a local path: "/c/dir/name" keeps its form on this system,
// backslashes become slashes.
QString FileSpecToPath(const QString& fileSpec);
// The target of form data as a local path: a relative target is taken from the data file's
// folder.
QString ResolveFormDataTarget(const QString& target, const QString& dataPath);
bool IsUrl(const QString& target);

}  // namespace qx::shell
