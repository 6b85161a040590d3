// The splitter engine: the job frame the split modes share, the part writer, the output names
// and the reports, and the split by page count.
#include "document/page_structure.h"
#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pages/po_preview.h"
#include "pages/split/po_split_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/navigation.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/files/native_names.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSet>

#include <cmath>
#include <cstdlib>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace qx::platform;

namespace {

// Ids of the message texts. Some are shown whole through Text; those for the part count, the size
// limit and too few pages are fetched as two pieces through TextPart, with the value set between
// them. kTextTooFewOne goes with one page per part, while kTextSmallerOne and kTextNoBookmarksOne
// go with one refused file.
constexpr int kTextCancelled = 6448;
constexpr int kTextAttachments = 5487;
constexpr int kTextSplitInto = 6573;
constexpr int kTextSummary = 6575;
constexpr int kTextSpliting = 6564;
constexpr int kTextWriteFailed = 6571;
constexpr int kTextTargetExists = 6572;
constexpr int kTextTooFewOne = 5485;
constexpr int kTextTooFew = 6574;
constexpr int kTextCannotSplit = 6570;
constexpr int kTextHeader = 6585;
constexpr int kTextNotOpened = 6423;
constexpr int kTextAnalyze = 6020;
constexpr int kTextArrange = 6023;
constexpr int kTextSmallerOne = 6589;
constexpr int kTextSmallerMany = 6583;
constexpr int kTextNoBookmarksOne = 6587;
constexpr int kTextNoBookmarksMany = 6588;

// Each file owns this many steps of the progress range in the page count and bookmark modes,
// however many parts it gives. The size mode uses a range of 0 to 100 that starts again for each
// file.
constexpr int kProgressPerFile = 20;
// The width is in pixels of the dialog's font, not in characters, and applies to the name without
// its extension.
constexpr int kDisplayNameWidth = 210;

constexpr unsigned kStylePlain = 0;
constexpr unsigned kStyleError = 0x10;
constexpr unsigned kStyleInfo = 0x40;

// Fills the "%s" and "%d" of a message in order; other text stays as it is.
QString fillIn(const QString& format, std::initializer_list<QString> values)
{
    QString out;
    // "%s" and "%d" are treated alike, since the values come in as text already. Only the format
    // is scanned, so a "%s" inside a file name is copied as it stands. Once the values run out,
    // further placeholders stay in the text.
    auto next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() &&
            (format[i + 1] == QLatin1Char('s') || format[i + 1] == QLatin1Char('d')) &&
            next != values.end()) {
            out += *next++;
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString quotedList(const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names)
        parts << quoted(name);
    return parts.join(QStringLiteral(", "));
}

// The file name up to its last "."; empty without one.
QString stemOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot);
}

// The name part of an output path holds a folder separator or a character no file name can
// carry: writing it would leave the output folder or fail.
bool isUnwritableName(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QChar(0));
}

}  // namespace

QString CPDE_POSplitDlg::DisplayName(const FileInfo& info) const
{
    // Measures with the dialog's own font and drops one character at a time until the stem fits.
    // The dots and the extension are added after that, so a shortened name can be wider than the
    // limit. A name that fits comes back unchanged.
    const QFontMetrics metrics(font());
    QString stem = info.fileName;
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    bool cut = false;
    while (!stem.isEmpty() && metrics.horizontalAdvance(stem) > kDisplayNameWidth) {
        stem.chop(1);
        cut = true;
    }
    return cut ? stem + QStringLiteral("....") + info.extension : info.fileName;
}

QString CPDE_POSplitDlg::MakeOutputPath(const SplitOutputOptions& options, const QString& folder,
    const QString& stem, int number, const QString& title, BOOL header) const
{
    const QString label = options.useLabel == 1 ? options.label : QString();
    const QString separator = options.useSeparator == 1 ? options.separator : QString();
    // Folder and name are joined with nothing between them, so the folder has to end with its own
    // separator. WritePart, WritePartsBySize and CopyOversizePage work out the same base to cut
    // the folder off again; a change here has to be made there too.
    const QString base = folder.isEmpty() ? m_browsedFolder : folder;
    const QString n = QString::number(number);
    // With stem "report", separator "_", label "Part" and number 3, mode 2 gives
    // "report_Part3.pdf" and mode 1 gives "Part3_report.pdf". Mode 0 leaves the number out and
    // names the part by its title, or by the stem and a fixed text for the pages before the first
    // bookmark.
    switch (options.labelMode) {
    case 2:
        return base + stem + separator + label + n + QStringLiteral(".pdf");
    case 1:
        return base + label + n + separator + stem + QStringLiteral(".pdf");
    case 0:
        if (header)
            return base + stem + QLatin1Char(' ') + Text(kTextHeader) + QStringLiteral(".pdf");
        return base + title + QStringLiteral(".pdf");
    default:
        return QString();
    }
}

int CPDE_POSplitDlg::SplitFiles()
{
    // The result is 0 on every path out of here, failures included; the user learns the outcome
    // from the messages. An exception caught here ends the job without a report, but the mode's
    // own guard has run EndJob by then.
    try {
        switch (m_splitMode) {
        case 0:
            // Without its field the page count falls back to 1, and a value below 1 is raised to
            // 1.
            return SplitByPageCount(
                m_files, m_pageCount ? std::max(1, m_pageCount->GetIntValue()) : 1, m_options);
        case 1:
            // The field holds megabytes and the mode takes bytes: 0.5 becomes 0.5 * 1024 * 1024 =
            // 524288. The product stays a double here and is cut to whole bytes later.
            return SplitByFileSize(
                m_files, (m_size ? m_size->GetValue() : 0.5) * 1024 * 1024, m_options);
        case 2:
            return SplitByBookmarks(m_files, m_options);
        default:
            return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

void CPDE_POSplitDlg::BeginJob(Job& job, int count, const SplitOutputOptions& options)
{
    // Clears what an earlier job left. The job keeps only the address of the options, so they have
    // to outlive it. Progress is null without an app or a UI manager, and its users test for that.
    job = Job {};
    job.count = count;
    job.options = &options;
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    job.progress = ui ? ui->CreateProgress(nullptr, 1) : nullptr;
}

void CPDE_POSplitDlg::SavePart(const qx::pdfcore::Document& part, const QString& path)
{
    qx::pdfcore::SaveOptions options;
    // Flushing each part by itself would make a split into many parts slow. The folder is noted
    // instead, once, before the write, and EndJob flushes the noted folders together.
    options.flush = false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_unflushed.contains(folder))
        m_unflushed << folder;
    qx::pdfcore::saveToFile(part, path, options);
}

void CPDE_POSplitDlg::EndJob(Job& job)
{
    // One flush of each file system written to keeps the parts and their names.
    for (const QString& folder : std::exchange(m_unflushed, {})) {
        // The temporary folder of the size mode is on the list too, because its pages also go
        // through SavePart. It is normally deleted by now, so open fails and the entry is skipped.
        const int fd = ::open(qx::platform::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    if (ui && job.progress)
        ui->DestroyProgress(job.progress);
    job.progress = nullptr;
}

CPDE_POSplitDlg::Source CPDE_POSplitDlg::ObtainDocument(const FileInfo& info, bool useEntryDocument)
{
    // The sources are tried in a fixed order: the entry's own document if the caller allows it,
    // the dialog's document for an entry without a source path, a document already open under that
    // path, and last a newly opened one. Only the last is marked as owned. An empty Source means
    // failure, so callers test doc before using it.
    IPDE_App* app = GetApp();
    if (useEntryDocument && info.document)
        return {info.document, false};
    if (info.sourcePath.isEmpty())
        return {m_document, false};
    if (!app)
        return {};
    // A file open already is used as it is: closing it after the job would close the user's
    // document.
    const auto openAlready = [&]() -> IPDE_PEDocument* {
        const int count = app->CountDocuments();
        for (int i = 0; i < count; ++i) {
            IPDE_PEDocument* doc = app->GetDocument(i);
            if (doc && doc->GetFilePath(1, 1).compare(info.path, Qt::CaseInsensitive) == 0)
                return doc;
        }
        return nullptr;
    };
    if (IPDE_PEDocument* doc = openAlready())
        return {doc, false};
    if (IPDE_PEDocument* opened =
            app->OpenDocumentFile(info.path, 0, 0, QString::fromLocal8Bit(info.openPassword), 1))
        return {opened, true};
    return {};
}

void CPDE_POSplitDlg::ReleaseDocument(const Source& source)
{
    // Closes only what ObtainDocument opened for the job. Callers can therefore release every
    // source, also one without a document.
    if (!source.owned || !GetApp())
        return;
    // A document that fails to close must not end the job, as the files after it are still to be
    // split.
    try {
        GetApp()->CloseDocument(source.doc, 1, 0, 1);
    } catch (const std::exception&) {}
}

CPDE_POSplitDlg::PartOutcome CPDE_POSplitDlg::WritePart(Job& job, IPDE_PEDocument* doc,
    const std::vector<int>& pages, const QString& folder, const QString& stem, int& number,
    const QString& title, BOOL header)
{
    const QString path = MakeOutputPath(*job.options, folder, stem, number, title, header);
    const QString base = folder.isEmpty() ? m_browsedFolder : folder;
    // The number is used up before anything can fail, so it is always one ahead of the parts
    // tried. After a file without a stop, the callers take number - 1 as its count of parts.
    ++number;
    // Every failure leaves through here, so that stopPath names the part the message is about.
    const auto stop = [&](PartOutcome outcome) {
        job.stopPath = path;
        return outcome;
    };
    // Only the part after the folder is tested, since the folder has separators of its own. A
    // bookmark title can bring one in: with the title "A/B" the rest is "A/B.pdf", which would
    // point into a subfolder "A".
    if (isUnwritableName(path.mid(base.size())))
        return stop(PartOutcome::WriteFailed);
    PDE_PageList indices;
    indices.reserve(pages.size());
    for (int page : pages)
        indices.push_back(page);
    try {
        qx::pdfcore::Document part = qx::pdfcore::Document::createBlank();
        if (!doc->ExtractPages(indices, &part))
            return stop(PartOutcome::WriteFailed);
        // Tested just before the save and for each part, so parts written earlier in the job count
        // as well. Two bookmarks with one title, named by title, therefore stop at the second with
        // TargetExists.
        if (job.options->noOverwrite == 1 && QFileInfo::exists(path))
            return stop(PartOutcome::TargetExists);
        ++m_partWrites;
        SavePart(part, path);
    } catch (const qx::pdfcore::PdfError&) {
        return stop(PartOutcome::WriteFailed);
    }
    return PartOutcome::Written;
}

bool CPDE_POSplitDlg::PumpCancelled(Job& job)
{
    if (!job.progress)
        return false;
    // Pending messages are handled first, so that a press of the cancel button made during the
    // last write is seen by the test that follows. Without a progress window a job cannot be
    // cancelled.
    job.progress->PumpMessages();
    return job.progress->IsCancelled() != 0;
}

bool CPDE_POSplitDlg::NoteOutcome(Job& job, PartOutcome outcome)
{
    // Turns an outcome into a flag for the report and tells the caller whether to stop. The
    // callers stop at the first true, so at most one of the three flags is set in a job.
    switch (outcome) {
    case PartOutcome::Cancelled:
        job.cancelled = true;
        return true;
    case PartOutcome::TargetExists:
        job.targetExists = true;
        return true;
    case PartOutcome::WriteFailed:
        job.writeFailed = true;
        return true;
    default:
        return false;
    }
}

void CPDE_POSplitDlg::ReportStop(const Job& job)
{
    // Cancelling, a failed write and an existing target exclude each other, but the list of
    // unopened files can follow any of them, since such files are skipped without stopping the
    // job.
    if (job.cancelled)
        Message(Text(kTextCancelled), kStylePlain);
    if (job.writeFailed) {
        // The two texts go in through one arg call, which fills both places in a single pass. With
        // two calls in a row, a "%1" or "%2" in a file name would be taken for a place to fill.
        Message(
            QStringLiteral("%1 %2").arg(quoted(job.stopPath), Text(kTextWriteFailed)), kStyleError);
    }
    if (job.targetExists) {
        Message(QStringLiteral("%1 %2").arg(quoted(job.stopPath), Text(kTextTargetExists)),
            kStyleError);
    }
    if (!job.unopened.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.unopened), Text(kTextNotOpened)),
            kStyleError);
    }
}

void CPDE_POSplitDlg::ReportEnd(const Job& job, bool splitOne, int pagesPerPart)
{
    ReportStop(job);
    const bool stopped = job.cancelled || job.targetExists || job.writeFailed;
    const QString n = QString::number(pagesPerPart);
    const int tooFewId = pagesPerPart == 1 ? kTextTooFewOne : kTextTooFew;
    // The two pieces of the text enclose the page count, after the quoted names of the refused
    // files.
    const auto refusal = [&](int id) {
        return fillIn(QStringLiteral("%s %s %d %s"),
            {quotedList(job.refused), TextPart(id, true), n, TextPart(id, false)});
    };
    // A single file gets either its part count or the reason it was refused, and nothing more
    // after a stop. Several files get lists and a summary, also after a stop, so the user sees how
    // many were finished.
    if (job.count == 1) {
        if (stopped)
            return;
        if (splitOne) {
            const QString& name = job.firstName;
            if (!job.attachments.isEmpty()) {
                Message(
                    QStringLiteral("%1 %2").arg(quoted(name), Text(kTextAttachments)), kStyleInfo);
            }
            Message(fillIn(QStringLiteral("\"%s\" %s %d %s"),
                        {name, TextPart(kTextSplitInto, true), QString::number(job.partsOfOne),
                            TextPart(kTextSplitInto, false)}),
                kStyleInfo);
        } else if (!job.refused.isEmpty()) {
            Message(refusal(tooFewId), kStyleInfo);
        }
        return;
    }
    // The text for too few pages speaks of one file; with two or more refused files another text
    // is used. The attachments listed below can include refused files, because they are noted
    // before the page count is compared.
    if (!job.refused.isEmpty())
        Message(refusal(job.refused.size() == 1 ? tooFewId : kTextCannotSplit), kStyleInfo);
    if (!job.attachments.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.attachments), Text(kTextAttachments)),
            kStyleInfo);
    }
    Message(
        fillIn(Text(kTextSummary), {QString::number(job.succeeded), QString::number(job.count)}),
        kStyleInfo);
}

void CPDE_POSplitDlg::StartFile(Job& job, const FileInfo& info, int index, int count)
{
    // The first name is kept for the reports on a single file, where it is the only one.
    if (index == 0)
        job.firstName = info.fileName;
    if (job.progress) {
        // The index counts from 0 and the text from 1. The position goes to the start of this
        // file's share: index 2 gives 20 * 2 = 40.
        job.progress->SetText(fillIn(Text(kTextSpliting),
            {DisplayName(info), QString::number(index + 1), QString::number(count)}));
        job.progress->SetPos(kProgressPerFile * index);
    }
}

int CPDE_POSplitDlg::SplitByPageCount(
    QList<FileInfo*>& list, int pagesPerPart, SplitOutputOptions& options)
{
    const int n = static_cast<int>(list.size());
    const int per = std::max(1, pagesPerPart);
    Job job;
    BeginJob(job, n, options);
    // The progress window goes with the job, also when a mode throws.
    const std::unique_ptr<Job, std::function<void(Job*)>> jobEnd(
        &job, [this](Job* j) { EndJob(*j); });
    if (job.progress)
        job.progress->SetRange(0, kProgressPerFile * n);
    bool splitOne = false;
    for (int i = 0; i < n; ++i) {
        const FileInfo& info = *list[i];
        StartFile(job, info, i, n);
        const Source source = ObtainDocument(info, true);
        qx::pdfcore::Document* core = source.doc ? source.doc->GetPDFDocument() : nullptr;
        int pageCount = 0;
        try {
            if (core)
                pageCount = core->pageCount();
        } catch (const qx::pdfcore::PdfError&) {
            core = nullptr;
        }
        // A document that could not be obtained and one whose page count cannot be read end up the
        // same here: the file is listed as unopened and the job goes on with the next one.
        if (!core) {
            job.unopened << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        if (HasEmbeddedFiles(*core))
            job.attachments << info.fileName;
        // The parts share one index of the structure tree.
        const qx::document::StructureIndexScope structure(*core);
        // A file that would give only one part is refused. From here on there are more pages than
        // one part takes, so the first pass of the loop below is sure to have a full part.
        if (pageCount <= per) {
            job.refused << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        const QString folder = options.sameFolder == 1 ? info.folder : options.outputFolder;
        const QString stem = stemOf(info.fileName);
        int number = 1;
        int next = 0;
        int remaining = pageCount;
        bool stop = false;
        // Takes number by reference, so each call moves on to the next output number. Pages count
        // from 0.
        const auto write = [&](int first, int count) {
            std::vector<int> pages(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k)
                pages[static_cast<size_t>(k)] = first + k;
            return WritePart(job, source.doc, pages, folder, stem, number, QString(), 0);
        };
        // Writes full parts while more than one part's worth remains; the rest is written after
        // the loop. With 10 pages and 3 per part the loop writes 0-2, 3-5 and 6-8 and leaves page
        // 9. With 9 pages it stops after 3-5, as 3 > 3 is false, and leaves 6-8.
        do {
            PartOutcome outcome = write(next, per);
            if (outcome == PartOutcome::Written) {
                next += per;
                remaining -= per;
                // Adds the share of this file that is done. For the second file with 40 pages,
                // after 10 of them, this is 20 * 1 + 10 * 20 / 40 = 25.
                if (job.progress)
                    job.progress->SetPos(kProgressPerFile * i +
                        int(std::int64_t(next) * kProgressPerFile / pageCount));
                // The part just written stays on disk when the user cancels, but the file no
                // longer counts as split.
                if (PumpCancelled(job))
                    outcome = PartOutcome::Cancelled;
            }
            stop = NoteOutcome(job, outcome);
        } while (!stop && remaining > per);
        if (!stop && next < source.doc->GetPageCount()) {
            PartOutcome outcome = write(next, source.doc->GetPageCount() - next);
            if (outcome == PartOutcome::Written && PumpCancelled(job))
                outcome = PartOutcome::Cancelled;
            stop = NoteOutcome(job, outcome);
        }
        ReleaseDocument(source);
        if (stop)
            break;
        // Reached only when every part of the file was written. partsOfOne is overwritten by each
        // file, which is harmless because only the report on a single file reads it.
        ++job.succeeded;
        job.partsOfOne = number - 1;
        splitOne = true;
    }
    // Called before the report so that the progress window is gone when the messages come up.
    EndJob(job);
    ReportEnd(job, splitOne, per);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Splitting by file size

QString CPDE_POSplitDlg::MakeTempFolder(const QString& outputFolder)
{
    // Gives the folder with a closing "/", since the callers append names directly, or an empty
    // string if the output folder is missing or nothing can be created in it. mkdtemp writes the
    // final name into the buffer it is given, so pattern holds the real folder afterwards.
    QString base = outputFolder;
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return QString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A dot makes the folder hidden; mkdtemp makes a new one, never one that existed.
    QByteArray pattern = qx::platform::nativePath(base + QStringLiteral(".temp-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return QString();
    return qx::platform::pathFromNative(pattern) + QLatin1Char('/');
}

void CPDE_POSplitDlg::EmptyFolder(const QString& folder, bool remove)
{
    // The test is essential: a QDir made from an empty path stands for the current directory,
    // whose files would then be deleted.
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // Hidden and system entries are included, as anything left behind keeps rmdir from removing
    // the folder. Subfolders are not touched.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    if (remove)
        QDir().rmdir(folder);
}

bool CPDE_POSplitDlg::WritePagesTo(IPDE_PEDocument* doc, int first, int count, const QString& path)
{
    // Makes no test for an existing file, because WritePartsBySize writes the same path again and
    // again while it looks for the right page count. Callers that must respect noOverwrite test
    // before their first call.
    PDE_PageList indices;
    for (int k = 0; k < count; ++k)
        indices.push_back(first + k);
    try {
        qx::pdfcore::Document part = qx::pdfcore::Document::createBlank();
        if (!doc->ExtractPages(indices, &part))
            return false;
        ++m_partWrites;
        SavePart(part, path);
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
    return QFileInfo::exists(path);
}

int CPDE_POSplitDlg::MeasurePages(int first, int count, IPDE_PEDocument* doc,
    IReader_UIProgress* progress, const QString& tempFolder)
{
    // Saves every page as a file of its own to learn its size. The steps of the size mode share
    // their results: 1 goes on, 2 means cancelled, 3 that the target exists and 4 that a write
    // failed. The files stay until FindOversizePages or EmptyFolder removes them.
    m_tempPages.clear();
    const int total = std::max(1, first + count);
    for (int a = first; a < first + count; ++a) {
        const QString path = tempFolder + QString::number(a) + QStringLiteral(".tmp");
        if (!WritePagesTo(doc, a, 1, path))
            return 4;
        --m_partWrites;  // measuring is not a part
        m_tempPages.push_back(SplitTempPage {path, std::int64_t(QFileInfo(path).size()), a});
        if (progress) {
            // Runs from just above 2 up to 100: with 49 pages the first gives 1 * 98 / 49 + 2 = 4
            // and the last 49 * 98 / 49 + 2 = 100.
            progress->SetPos(int(std::int64_t(a + 1) * 98 / total) + 2);
            progress->PumpMessages();
            if (progress->IsCancelled())
                return 2;
        }
    }
    return 1;
}

int CPDE_POSplitDlg::FindOversizePages(
    std::vector<int>& out, std::int64_t limit, IReader_UIProgress* progress)
{
    out.clear();
    // Taken before the loop, because the list shrinks while it runs and the progress needs the
    // first count.
    const int records = std::max<int>(1, int(m_tempPages.size()));
    int done = 0;
    for (auto it = m_tempPages.begin(); it != m_tempPages.end();) {
        // Keeps the records of pages that are over the limit even alone and drops the others with
        // their files. Afterwards out[k] and m_tempPages[k] describe the same page, in page order;
        // CopyOversizePage is called by that index. A page of exactly the limit is not oversize.
        if (it->size > limit) {
            out.push_back(it->pageIndex);
            ++it;
        } else {
            QFile::remove(it->path);
            it = m_tempPages.erase(it);
        }
        ++done;
        if (progress) {
            progress->SetPos(int(std::int64_t(done) * 98 / records) + 2);
            progress->PumpMessages();
            if (progress->IsCancelled())
                return 2;
        }
    }
    return 1;
}

int CPDE_POSplitDlg::WritePartsBySize(int first, int end, IPDE_PEDocument* doc,
    const SplitOutputOptions& options, IReader_UIProgress* progress, int estimate,
    const QString& stem, const QString& folder, std::int64_t limit, int pageCount, int& counter)
{
    const int total = std::max(1, pageCount);
    const auto step = [&](int nextPage) {
        if (!progress)
            return false;
        progress->SetPos(int(std::min<std::int64_t>(100, std::int64_t(nextPage) * 98 / total + 2)));
        progress->PumpMessages();
        return progress->IsCancelled() != 0;
    };
    const QString base = folder.isEmpty() ? m_browsedFolder : folder;
    // Splits the pages from first up to, but not including, end. The caller leaves oversize pages
    // out of this range, so each page measured within the limit when saved alone.
    int next = first;
    int remaining = end - first;
    while (remaining > 0) {
        // The estimate is only a starting point. It is at least 1, so each round moves forward,
        // and it is cut to the pages that remain.
        int count = std::min(std::max(1, estimate), remaining);
        const QString path = MakeOutputPath(options, folder, stem, counter, QString(), 0);
        ++counter;
        m_stopPath = path;
        if (isUnwritableName(path.mid(base.size())))
            return 4;
        // Tested once per part, before its first write. The writes that follow replace this part's
        // own file and must not be stopped by it.
        if (options.noOverwrite == 1 && QFileInfo::exists(path))
            return 3;
        if (!WritePagesTo(doc, next, count, path))
            return 4;
        std::int64_t size = QFileInfo(path).size();
        // Grow while there is room; every re-write is checked, so the file holds what is counted.
        while (size < limit && next + count < end) {
            ++count;
            if (!WritePagesTo(doc, next, count, path))
                return 4;
            size = QFileInfo(path).size();
            if (step(next + count))
                return 2;
        }
        // Takes pages off again until the part fits. With a limit of 100 and sizes of 60, 85 and
        // 110 for 3, 4 and 5 pages, growing from 3 ends at 5, and one step back leaves 4 pages
        // with 85. The shorter file is written again before it is measured, so the disk matches
        // count. A single page is kept whatever its size.
        if (size > limit) {
            while (count > 1) {
                --count;
                if (!WritePagesTo(doc, next, count, path))
                    return 4;
                size = QFileInfo(path).size();
                if (size <= limit)
                    break;
            }
        }
        remaining -= count;
        next += count;
        if (step(next))
            return 2;
    }
    return 1;
}

int CPDE_POSplitDlg::CopyOversizePage(const SplitOutputOptions& options, const QString& stem,
    const QString& folder, int& counter, int index)
{
    const QString path = MakeOutputPath(options, folder, stem, counter, QString(), 0);
    const QString base = folder.isEmpty() ? m_browsedFolder : folder;
    ++counter;
    m_stopPath = path;
    // The index refers to the records left by FindOversizePages, not to a page number.
    if (index < 0 || index >= int(m_tempPages.size()) || isUnwritableName(path.mid(base.size())))
        return 4;
    if (options.noOverwrite == 1 && QFileInfo::exists(path))
        return 3;
    // QFile::copy does not replace an existing file, so the old one has to go first. With
    // noOverwrite set, an existing file has already ended the call above.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    // The page saved for measuring becomes the part as it is. It is larger than the limit, but a
    // single page cannot be split further.
    return QFile::copy(m_tempPages[size_t(index)].path, path) ? 1 : 4;
}

QString CPDE_POSplitDlg::SizeLimitText() const
{
    QString text;
    if (m_size)
        m_size->GetText(text);
    if (GetApp())
        GetApp()->LocalizeDecimalSeparator(&text, 1);
    // The point stands for any decimal separator typed.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

void CPDE_POSplitDlg::ReportSizeFailure(int outcome, const QString& path)
{
    switch (outcome) {
    case 2:
        Message(Text(kTextCancelled), kStylePlain);
        break;
    case 3:
        Message(QStringLiteral("%1 %2").arg(quoted(path), Text(kTextWriteFailed)), kStyleError);
        break;
    case 4:
        Message(QStringLiteral("%1 %2").arg(quoted(path), Text(kTextTargetExists)), kStyleError);
        break;
    default:
        break;
    }
}

void CPDE_POSplitDlg::ReportSizeSuccess(const Job& job)
{
    if (!job.attachments.isEmpty())
        Message(
            QStringLiteral("%1 %2").arg(quoted(job.firstName), Text(kTextAttachments)), kStyleInfo);
    Message(fillIn(QStringLiteral("\"%s\" %s %d %s"),
                {job.firstName, TextPart(kTextSplitInto, true), QString::number(job.partsOfOne),
                    TextPart(kTextSplitInto, false)}),
        kStyleInfo);
}

void CPDE_POSplitDlg::ReportFileTooSmall(const Job& job)
{
    Message(fillIn(QStringLiteral("\"%s\" %s %s %s"),
                {job.refused.value(0), TextPart(kTextSmallerOne, true), SizeLimitText(),
                    TextPart(kTextSmallerOne, false)}),
        kStylePlain);
}

void CPDE_POSplitDlg::ReportSizeSummary(const Job& job)
{
    if (!job.refused.isEmpty()) {
        const int id = job.refused.size() == 1 ? kTextSmallerOne : kTextSmallerMany;
        Message(fillIn(QStringLiteral("%s %s %s %s"),
                    {quotedList(job.refused), TextPart(id, true), SizeLimitText(),
                        TextPart(id, false)}),
            kStyleInfo);
    }
    if (!job.attachments.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.attachments), Text(kTextAttachments)),
            kStyleInfo);
    }
    Message(
        fillIn(Text(kTextSummary), {QString::number(job.succeeded), QString::number(job.count)}),
        kStyleInfo);
}

int CPDE_POSplitDlg::SplitByFileSize(
    QList<FileInfo*>& list, double limitBytes, SplitOutputOptions& options)
{
    const int n = static_cast<int>(list.size());
    // File sizes are compared with whole bytes; the refusal and the estimate below use the value
    // before it is cut.
    const std::int64_t limit = static_cast<std::int64_t>(std::trunc(limitBytes));
    Job job;
    BeginJob(job, n, options);
    const std::unique_ptr<Job, std::function<void(Job*)>> jobEnd(
        &job, [this](Job* j) { EndJob(*j); });
    IReader_UIProgress* progress = job.progress;
    if (progress)
        progress->SetRange(0, 100);
    int outcome = 1;
    bool splitOne = false;
    const auto setText = [&](int id, const FileInfo& info, int i) {
        if (!progress)
            return;
        progress->SetText(
            fillIn(Text(id), {DisplayName(info), QString::number(i + 1), QString::number(n)}));
        progress->SetPos(2);
    };
    // Cancelling or a failed part ends the loop for all files. Unopened and refused files leave
    // outcome at 1, so the loop goes on after them.
    for (int i = 0; i < n && outcome == 1; ++i) {
        const FileInfo& info = *list[i];
        if (i == 0)
            job.firstName = info.fileName;
        setText(kTextAnalyze, info, i);
        // Unlike the page count mode, this does not take the document held by the entry.
        const Source source = ObtainDocument(info, false);
        qx::pdfcore::Document* core = source.doc ? source.doc->GetPDFDocument() : nullptr;
        int pageCount = 0;
        try {
            if (core)
                pageCount = core->pageCount();
        } catch (const qx::pdfcore::PdfError&) {
            core = nullptr;
        }
        if (!core) {
            job.unopened << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        if (HasEmbeddedFiles(*core))
            job.attachments << info.fileName;
        // The parts share one index of the structure tree.
        const qx::document::StructureIndexScope structure(*core);
        // Only a file smaller than the limit is refused. One of exactly the limit goes on and can
        // end as a single part.
        if (limitBytes > double(info.fileSize)) {
            job.refused << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        const QString folder = options.sameFolder == 1 ? info.folder : options.outputFolder;
        const QString stem = stemOf(info.fileName);
        m_stopPath.clear();
        // The temporary folder lies inside the output folder. That folder therefore has to exist
        // and be writable before a page is measured.
        const QString temp = MakeTempFolder(folder.isEmpty() ? m_browsedFolder : folder);
        int counter = 1;
        if (temp.isEmpty()) {
            outcome = 4;
        } else {
            outcome = MeasurePages(0, pageCount, source.doc, progress, temp);
            std::vector<int> oversize;
            if (outcome == 1) {
                setText(kTextArrange, info, i);
                outcome = FindOversizePages(oversize, limit, progress);
            }
            if (outcome == 1) {
                setText(kTextSpliting, info, i);
                const double sourceSize = std::max(1.0, double(info.fileSize));
                // Assumes that all pages weigh the same: 100 pages in 10 MB with a limit of 2 MB
                // give 100 * 2 / 10 = 20 pages. The source size is held at 1 or more to keep the
                // division valid.
                const int estimate = std::max(
                    1, static_cast<int>(std::trunc(double(pageCount) * limitBytes / sourceSize)));
                int start = 0;
                size_t record = 0;
                // Runs once more than there are oversize pages, for the pages after the last one.
                // With 10 pages and oversize pages 3 and 7 it writes 0-2, copies 3, writes 4-6,
                // copies 7 and writes 8-9. Two oversize pages in a row leave no range between
                // them, which stop > start skips. The counter runs through, so the part numbers
                // follow the page order.
                for (size_t k = 0; k <= oversize.size() && outcome == 1; ++k) {
                    const int stop = k < oversize.size() ? oversize[k] : pageCount;
                    if (stop > start)
                        outcome = WritePartsBySize(start, stop, source.doc, options, progress,
                            estimate, stem, folder, limit, pageCount, counter);
                    if (outcome == 1 && k < oversize.size()) {
                        // The records left are the oversize pages, in page order.
                        outcome = CopyOversizePage(options, stem, folder, counter, int(record++));
                        start = stop + 1;
                    }
                }
            }
            // A failed measuring or temporary file names no part.
            if (outcome == 4 && !QFileInfo(m_stopPath).isAbsolute())
                m_stopPath.clear();
            // Done for every outcome, so a cancelled or failed split leaves no page files behind.
            // It has to come after the loop, which still copies oversize pages from this folder.
            EmptyFolder(temp, true);
        }
        if (outcome == 4 && temp.isEmpty())
            m_stopPath.clear();
        m_tempPages.clear();
        ReleaseDocument(source);
        if (outcome == 1) {
            ++job.succeeded;
            job.partsOfOne = counter - 1;
            splitOne = true;
        }
    }
    EndJob(job);
    // A stopped split reports only the reason. Unopened files and the summary are left out in that
    // case.
    if (outcome != 1) {
        ReportSizeFailure(outcome, m_stopPath);
        return 0;
    }
    if (!job.unopened.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.unopened), Text(kTextNotOpened)),
            kStyleError);
    }
    if (n == 1) {
        if (splitOne)
            ReportSizeSuccess(job);
        else if (!job.refused.isEmpty())
            ReportFileTooSmall(job);
        return 0;
    }
    ReportSizeSummary(job);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Splitting by top-level bookmarks

namespace {

// The page an outline destination names: an array's page (its index, -1 outside the document)
// or page number; a name or string through the named destinations; else page 0.
int destinationPage(const qx::pdfcore::Document& doc, const qx::pdfcore::Object& dest)
{
    using qx::pdfcore::Object;
    if (dest.isName() || dest.isString()) {
        const QByteArray name =
            dest.isName() ? QByteArray::fromStdString(dest.toName()) : dest.toBytes();
        const auto found = qx::pdfcore::namedDestination(doc, name);
        return found ? found->pageIndex : 0;
    }
    if (dest.isArray() && dest.size() > 0) {
        // The first entry is either the page object itself, which is looked up in the document, or
        // a plain page number counted from 0. The caller has to test the range, as the number can
        // lie outside the document.
        const Object first = dest.at(0);
        if (first.isDictionary())
            return qx::pdfcore::pageIndexOf(doc, first);
        if (first.isNumber())
            return static_cast<int>(first.toInt(0));
    }
    return 0;
}

}  // namespace

void CPDE_POSplitDlg::CollectTopLevelBookmarks(
    const qx::pdfcore::Document& doc, QList<BMSplitInfoNode>& out)
{
    using qx::pdfcore::Object;
    out.clear();
    const int pageCount = doc.pageCount();
    Object item = qx::pdfcore::catalog(doc).getPath("Outlines/First");
    // The items form a linked list through "Next", and a damaged file can link back to an earlier
    // one. The object numbers already seen end the walk then, where it would otherwise never
    // finish.
    QSet<int> taken;
    QList<BMSplitInfoNode> found;
    while (item.isDictionary()) {
        const int number = item.objectNumber();
        if (number > 0) {
            if (taken.contains(number))
                break;
            taken.insert(number);
        }
        BMSplitInfoNode node;
        node.title = item.get("Title").toText();
        const Object action = item.get("A");
        // An action takes precedence over "Dest", which is read only for an item without one.
        // Actions of other kinds and items without any target count as page 0.
        if (action.isDictionary()) {
            const std::string kind = action.get("S").toName();
            node.pageIndex =
                kind == "GoTo" || kind == "GoToR" ? destinationPage(doc, action.get("D")) : 0;
        } else {
            const Object dest = item.get("Dest");
            node.pageIndex = dest.isNull() ? 0 : destinationPage(doc, dest);
        }
        // A page outside the document gives no part.
        if (node.pageIndex >= 0 && node.pageIndex < pageCount)
            found << node;
        const Object next = item.get("Next");
        if (next.isDictionary() && next.objectNumber() > 0 && next.objectNumber() == number)
            break;
        item = next;
    }
    // Outline order need not be page order, but the parts are cut between neighbouring entries.
    // The stable sort keeps bookmarks on the same page in their outline order.
    std::stable_sort(
        found.begin(), found.end(), [](const BMSplitInfoNode& a, const BMSplitInfoNode& b) {
            return a.pageIndex < b.pageIndex;
        });
    out = found;
    // A closing entry without a title marks the end of the document, so that every real bookmark
    // has a next one to end at. The list is never empty after this call: size 1 means no usable
    // bookmark.
    out << BMSplitInfoNode {QString(), pageCount};
}

int CPDE_POSplitDlg::SplitByBookmarks(QList<FileInfo*>& list, SplitOutputOptions& options)
{
    const int n = static_cast<int>(list.size());
    Job job;
    BeginJob(job, n, options);
    const std::unique_ptr<Job, std::function<void(Job*)>> jobEnd(
        &job, [this](Job* j) { EndJob(*j); });
    if (job.progress)
        job.progress->SetRange(0, kProgressPerFile * n);
    bool splitOne = false;
    for (int i = 0; i < n; ++i) {
        const FileInfo& info = *list[i];
        StartFile(job, info, i, n);
        const Source source = ObtainDocument(info, false);
        qx::pdfcore::Document* core = source.doc ? source.doc->GetPDFDocument() : nullptr;
        QList<BMSplitInfoNode> marks;
        bool hasOutline = false;
        try {
            if (core) {
                hasOutline = qx::pdfcore::catalog(*core).getPath("Outlines/First").isDictionary();
                if (hasOutline)
                    CollectTopLevelBookmarks(*core, marks);
            }
        } catch (const qx::pdfcore::PdfError&) {
            core = nullptr;
        }
        if (!core) {
            job.unopened << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        if (HasEmbeddedFiles(*core))
            job.attachments << info.fileName;
        // The parts share one index of the structure tree.
        const qx::document::StructureIndexScope structure(*core);
        // Bookmarks that point outside the document are left out; none left counts as none.
        if (!hasOutline || marks.size() < 2) {
            job.refused << info.fileName;
            ReleaseDocument(source);
            continue;
        }
        const QString folder = options.sameFolder == 1 ? info.folder : options.outputFolder;
        const QString stem = stemOf(info.fileName);
        // Leaves out the closing entry, which is no part of its own; marks[k + 1] is valid for
        // every k below count.
        const int count = int(marks.size()) - 1;
        int number = 1;
        bool stop = false;
        const auto write = [&](int first, int last, const QString& title, BOOL header) {
            std::vector<int> pages;
            for (int p = first; p <= last; ++p)
                pages.push_back(p);
            return WritePart(job, source.doc, pages, folder, stem, number, title, header);
        };
        // Pages before the first bookmark belong to none, so they become a part of their own with
        // the header name. It takes number 1, and the bookmarks then start at 2.
        if (marks.first().pageIndex > 0) {
            PartOutcome outcome = write(0, marks.first().pageIndex - 1, QString(), 1);
            if (outcome == PartOutcome::Written && PumpCancelled(job))
                outcome = PartOutcome::Cancelled;
            stop = NoteOutcome(job, outcome);
        }
        for (int k = 0; k < count && !stop; ++k) {
            const int first = marks[k].pageIndex;
            // A part ends on the page before the next bookmark. With bookmarks on pages 0, 4 and 9
            // of 12 the parts are 0-3, 4-8 and 9-11. For two bookmarks on page 4 the end would
            // fall before the start; max gives the first one page 4 alone, and the second starts
            // at page 4 again.
            const int last = std::max(first, marks[k + 1].pageIndex - 1);
            PartOutcome outcome = write(first, last, marks[k].title, 0);
            if (outcome == PartOutcome::Written) {
                if (job.progress)
                    job.progress->SetPos(kProgressPerFile * i +
                        int(std::int64_t(kProgressPerFile) * (k + 1) / count));
                if (PumpCancelled(job))
                    outcome = PartOutcome::Cancelled;
            }
            stop = NoteOutcome(job, outcome);
        }
        ReleaseDocument(source);
        if (stop)
            break;
        ++job.succeeded;
        job.partsOfOne = number - 1;
        splitOne = true;
    }
    EndJob(job);
    ReportStop(job);
    const bool stopped = job.cancelled || job.targetExists || job.writeFailed;
    // A single file that could not be opened gets no further message here: ReportStop has named
    // it, and it is neither split nor refused.
    if (n == 1) {
        if (stopped)
            return 0;
        if (splitOne) {
            if (!job.attachments.isEmpty())
                Message(QStringLiteral("%1 %2").arg(quoted(job.firstName), Text(kTextAttachments)),
                    kStyleInfo);
            Message(fillIn(QStringLiteral("\"%s\" %s %d %s"),
                        {job.firstName, TextPart(kTextSplitInto, true),
                            QString::number(job.partsOfOne), TextPart(kTextSplitInto, false)}),
                kStyleInfo);
        } else if (!job.refused.isEmpty()) {
            Message(QStringLiteral("%1 %2").arg(quoted(job.firstName), Text(kTextNoBookmarksOne)),
                kStyleInfo);
        }
        return 0;
    }
    if (!job.refused.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.refused),
                    Text(job.refused.size() == 1 ? kTextNoBookmarksOne : kTextNoBookmarksMany)),
            kStyleInfo);
    }
    if (!job.attachments.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.attachments), Text(kTextAttachments)),
            kStyleInfo);
    }
    // The total is the number of files in the list, so refused, unopened and unreached files show
    // as the difference between the two numbers.
    Message(
        fillIn(Text(kTextSummary), {QString::number(job.succeeded), QString::number(job.count)}),
        kStyleInfo);
    return 0;
}
