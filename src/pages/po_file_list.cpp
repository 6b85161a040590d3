/*
 * Fills a dialog's file array from a multi-select file dialog, a folder tree or a single found
 * file. Both entry points remember the array's size, loop over candidates and return 1 when the
 * array has grown. With a list control a candidate becomes a fresh record, is looked up by path,
 * checked by OpenSourceDocument and then appended. Without one the work goes to AddFileEntry,
 * which does no lookup. The array holds raw pointers: a record belongs to the array once appended,
 * and a record that is turned down is deleted on the spot.
 */
#include "pages/po_file_list.h"

#include "editing/file_list_ctrl.h"
#include "host/app.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

using namespace qx::platform;

namespace {

constexpr int kTextInvalidFormat = 6594;
constexpr int kTextAdded = 6580;
constexpr int kTextFolderTitle = 6443;
constexpr int kTextPdfFilter = 6435;

// A name without a dot is returned whole, so a file called just "pdf" counts as having that
// extension; "Plan.PDF" gives "pdf" and "name." gives an empty text.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

std::int64_t sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// Builds an unchecked PDF record that the caller must append or delete. "/docs/a.pdf" splits into
// folder "/docs/" and name "a.pdf"; without a slash the index is -1, so the whole text becomes the
// name and the folder stays empty.
FileInfo* newRecord(const QString& path)
{
    auto* info = new FileInfo;
    info->path = info->sourcePath = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    info->fileName = path.mid(slash + 1);
    info->folder = slash < 0 ? QString() : path.left(slash + 1);
    info->fileSize = sizeOf(path);
    info->isPdf = 1;
    info->extension = QStringLiteral("pdf");
    info->pending = 1;
    return info;
}

// Compares the path text exactly, including case, and returns the first match or -1.
int indexOfPath(const QList<FileInfo*>& files, const QString& path)
{
    for (int i = 0; i < files.size(); ++i) {
        if (files[i]->path == path)
            return i;
    }
    return -1;
}

// Parses the file again for its page count and page list.
void fillPages(FileInfo& info)
{
    // Uses the password kept in the record, so this belongs after OpenSourceDocument. If the file
    // cannot be opened the record keeps its previous page data and pageCountKnown stays as it was.
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::open(info.path, QString::fromLocal8Bit(info.openPassword));
    if (!opened.ok())
        return;
    // pageCount() runs before the list is emptied, so an exception there leaves the old list in
    // place. pageCountKnown is set last, when count and list agree: 3 pages give 0, 1, 2.
    try {
        info.pageCount = opened.document.pageCount();
        info.pageList->clear();
        for (int i = 0; i < info.pageCount; ++i)
            info.pageList->push_back(i);
        info.pageCountKnown = 1;
    } catch (const qx::pdfcore::PdfError&) {}
}

// Selects the list's row of each entry (rows carry the order of `files` while adding).
void selectRows(vov::xlistctrl* list, const QList<int>& rows, bool clearFirst)
{
    if (!list)
        return;
    if (clearFirst)
        list->clearSelection();
    for (int row : rows) {
        // topLevelItem returns null for an index past the last row, which happens when the
        // matching record was appended in the same batch and has no row yet.
        if (QTreeWidgetItem* item = list->topLevelItem(row))
            item->setSelected(true);
    }
}

}  // namespace

bool POFilterMatches(const QString& filter, const QString& extension)
{
    if (extension.isEmpty())
        return false;
    const QString lower = filter.toLower();
    const QString ext = extension.toLower();
    // The search goes on after a hit that is just the start of a longer extension. For "doc" in
    // "(*.docx,*.doc)" the first hit is followed by "x" and is passed over, the second by ")" and
    // matches. A hit at the very end of the text does not count.
    for (qsizetype at = lower.indexOf(QLatin1Char('.') + ext); at >= 0;
         at = lower.indexOf(QLatin1Char('.') + ext, at + 1)) {
        const qsizetype after = at + 1 + ext.size();
        if (after < lower.size() &&
            (lower[after] == QLatin1Char(',') || lower[after] == QLatin1Char(')')))
            return true;
    }
    return false;
}

QString PODuplicateMessage(IPDE_App* app, const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QStringLiteral(", ")) + QLatin1Char(' ') + POString(app, kTextAdded);
}

BOOL AddFilesToList(QWidget* owner, IPDE_App* app, QList<FileInfo*>& files, BOOL* notPdf,
    vov::xlistctrl* list, BOOL skipLargeFileQuestion)
{
    if (notPdf)
        *notPdf = 0;
    const int before = int(files.size());
    const QString filter = QStringLiteral("PDF Files(*.pdf)|*.pdf||");
    // Turning "|" into ";" gives "PDF Files(*.pdf);*.pdf;;". The extension is then looked up with
    // a ";" behind it, so "pdf;" is found while "pd;" or "docx;" is not.
    QString search = filter;
    search.replace(QLatin1Char('|'), QLatin1Char(';'));
    FileDialogRequest request;
    request.filter = qtFilterFromWindows(filter);
    request.multiple = true;
    const FileDialogResult chosen = openFileDialog(request, owner);
    if (!chosen.accepted)
        return 0;
    QStringList duplicates;
    bool firstDuplicate = true;
    bool first = true;
    for (const QString& path : chosen.files) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot < 0 ? QString() : path.mid(dot + 1).toLower() + QLatin1Char(';');
        if (dot < 0 || !search.toLower().contains(ext)) {
            POMessage(app, POString(app, kTextInvalidFormat).replace(QLatin1String("%s"), path),
                MB_ICONINFORMATION);
            continue;
        }
        if (!list) {
            // The portfolio warning is reset once for the whole batch, ahead of its first accepted
            // file, and not between files.
            if (first)
                ResetPortfolioWarning(0);
            first = false;
            AddFileEntry(app, nullptr, files, notPdf, path, skipLargeFileQuestion);
            continue;
        }
        FileInfo* info = newRecord(path);
        const int existing = indexOfPath(files, path);
        if (existing >= 0) {
            // The first duplicate clears the user's selection and later ones add to it, so
            // duplicates at rows 2 and 5 end up selected together.
            selectRows(list, {existing}, firstDuplicate);
            firstDuplicate = false;
            duplicates << files[existing]->fileName;
            delete info;
            continue;
        }
        if (OpenSourceDocument(app, *info, skipLargeFileQuestion))
            files.append(info);
        else
            delete info;
    }
    if (!duplicates.isEmpty())
        POMessage(app, PODuplicateMessage(app, duplicates), MB_ICONINFORMATION);
    // Judged by growth, so a confirmed dialog whose files were all duplicates or refused still
    // returns 0.
    return files.size() > before ? 1 : 0;
}

BOOL AddFolderToList(QWidget* owner, IPDE_App* app, QList<FileInfo*>& files, BOOL* notPdf,
    vov::xlistctrl* list, BOOL* cancelled, BOOL skipLargeFileQuestion)
{
    (void)notPdf;
    const int before = int(files.size());
    FolderDialogRequest request;
    request.caption = POString(app, kTextFolderTitle);
    const FolderDialogResult chosen = folderDialog(request, owner);
    if (!chosen.accepted || chosen.folder.isEmpty()) {
        // Written on this path alone; a caller that passes the flag has to set it to 0 beforehand.
        if (cancelled)
            *cancelled = 1;
        return 0;
    }
    QString folder = chosen.folder;
    // CollectFolderFiles joins folder and file name without adding a separator.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QList<int> duplicates;
    CollectFolderFiles(app, folder, {POString(app, kTextPdfFilter)}, files, 0, list, duplicates,
        skipLargeFileQuestion);
    if (!duplicates.isEmpty()) {
        // The indices are still valid here because collecting appends to the array and removes
        // nothing. They are selected in one call, so a single clear is enough.
        selectRows(list, duplicates, true);
        QStringList names;
        for (int index : duplicates)
            names << files[index]->fileName;
        POMessage(app, PODuplicateMessage(app, names), MB_ICONINFORMATION);
    }
    return files.size() > before ? 1 : 0;
}

int CollectFolderFiles(IPDE_App* app, const QString& folder, const QStringList& filters,
    QList<FileInfo*>& files, int value, vov::xlistctrl* list, QList<int>& duplicates,
    BOOL skipLargeFileQuestion)
{
    int found = 0;
    bool first = true;
    // Subfolders come before files and both are sorted by name, so "a.pdf" beside "sub/b.pdf"
    // yields b.pdf first. Leaving out "." and ".." keeps the recursion from re-entering the same
    // folder or climbing to its parent.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            found += CollectFolderFiles(app, entry.absoluteFilePath() + QLatin1Char('/'), filters,
                files, value, list, duplicates, skipLargeFileQuestion);
            continue;
        }
        const QString ext = extensionOf(entry.fileName());
        bool matches = false;
        for (const QString& filter : filters) {
            if (POFilterMatches(filter, ext)) {
                matches = true;
                break;
            }
        }
        if (!matches)
            continue;
        ++found;
        const QString path = folder + entry.fileName();
        if (!list) {
            if (first)
                ResetPortfolioWarning(0);
            first = false;
            AddFileEntry(app, &entry, files, nullptr, path, skipLargeFileQuestion);
            continue;
        }
        FileInfo* info = newRecord(path);
        info->folder = folder;
        const int existing = indexOfPath(files, path);
        if (existing >= 0) {
            duplicates << existing;
            delete info;
            continue;
        }
        if (OpenSourceDocument(app, *info, skipLargeFileQuestion)) {
            // The check closes the file again, so counting its pages takes a second open.
            fillPages(*info);
            files.append(info);
        } else {
            delete info;
        }
    }
    return found;
}

void AddFileEntry(IPDE_App* app, const QFileInfo* found, QList<FileInfo*>& files, BOOL* notPdf,
    const QString& path, BOOL skipLargeFileQuestion)
{
    const QString full = found ? found->absoluteFilePath() : path;
    auto* info = new FileInfo;
    info->pending = 1;
    info->path = full;
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    info->fileName = full.mid(slash + 1);
    // absolutePath() and left(slash) normally carry no final slash, and it is added below to match
    // the records from newRecord. A bare file name keeps an empty folder.
    info->folder = found ? found->absolutePath() : (slash < 0 ? QString() : full.left(slash));
    if (!info->folder.isEmpty() && !info->folder.endsWith(QLatin1Char('/')))
        info->folder += QLatin1Char('/');
    info->fileSize = sizeOf(full);
    info->extension = extensionOf(info->fileName);
    info->typeName = QMimeDatabase().mimeTypeForFile(full).comment();
    info->kindTextId = QStringLiteral("pdf").contains(info->extension) && !info->extension.isEmpty()
        ? kTextPdfFilter
        : 0;
    // kindTextId doubles as the PDF mark. Files without it are appended unopened, with isPdf 0 and
    // an empty sourcePath, and are reported through notPdf.
    if (info->kindTextId == kTextPdfFilter) {
        info->isPdf = 1;
        info->sourcePath = full;
        if (!OpenSourceDocument(app, *info, skipLargeFileQuestion)) {
            delete info;
            return;
        }
        fillPages(*info);
    } else if (notPdf) {
        *notPdf = 1;
    }
    files.append(info);
}
