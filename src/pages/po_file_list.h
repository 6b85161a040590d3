// Adding PDF files to the file array of a multi-file dialog: picked in a multi-select file
// dialog, every PDF file of a folder and its subfolders, or single files found by other means.
// Each PDF file is checked as a source document before it is appended; files already in the
// array are selected in the list and named in one message instead.
#pragma once

#include "pages/po_dlg.h"

#include <QList>
#include <QStringList>

class QFileInfo;
class QWidget;

namespace vov {
class xlistctrl;
}

// 1 when the array grew. `notPdf` is set to 0 first.
BOOL AddFilesToList(QWidget* owner, IPDE_App* app, QList<FileInfo*>& files, BOOL* notPdf,
    vov::xlistctrl* list, BOOL skipLargeFileQuestion);
// The folder browser, then every PDF file below the chosen folder; 1 when the array grew.
BOOL AddFolderToList(QWidget* owner, IPDE_App* app, QList<FileInfo*>& files, BOOL* notPdf,
    vov::xlistctrl* list, BOOL* cancelled, BOOL skipLargeFileQuestion);
// Depth first; the number of matching files found, including those not added. `folder` ends
// with "/". The indices of the entries the duplicates matched go into `duplicates`.
int CollectFolderFiles(IPDE_App* app, const QString& folder, const QStringList& filters,
    QList<FileInfo*>& files, int value, vov::xlistctrl* list, QList<int>& duplicates,
    BOOL skipLargeFileQuestion);
// One entry for a found file (`found` or `path`), appended unless a PDF file is refused.
void AddFileEntry(IPDE_App* app, const QFileInfo* found, QList<FileInfo*>& files, BOOL* notPdf,
    const QString& path, BOOL skipLargeFileQuestion);

// Whether the file's lower-case extension appears after a "." and before a "," or ")" of the
// filter text ("PDF Files (*.pdf)|*.pdf|").
bool POFilterMatches(const QString& filter, const QString& extension);
// The duplicate message: the names quoted, joined by ", ", then string 6580.
QString PODuplicateMessage(IPDE_App* app, const QStringList& names);
