// The splitter engine: the job frame the split modes share, the part writer, the output names
// and the reports, and the split by page count.
#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pages/po_preview.h"
#include "pages/split/po_split_dlg.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"

#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

using namespace qx::platform;

namespace {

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
constexpr int kTextTooManyPages = 6599;

constexpr int kProgressPerFile = 20;
constexpr int kDisplayNameWidth = 210;

constexpr unsigned kStylePlain = 0;
constexpr unsigned kStyleError = 0x10;
constexpr unsigned kStyleInfo = 0x40;

// Fills the "%s" and "%d" of a message in order; other text stays as it is.
QString fillIn(const QString& format, std::initializer_list<QString> values)
{
    QString out;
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
    const QString base = folder.isEmpty() ? m_browsedFolder : folder;
    const QString n = QString::number(number);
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
    try {
        switch (m_splitMode) {
        case 0:
            return SplitByPageCount(
                m_files, m_pageCount ? std::max(1, m_pageCount->GetIntValue()) : 1, m_options);
        default:
            // Splitting by size and by bookmarks come with the multi-file split.
            return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

void CPDE_POSplitDlg::BeginJob(Job& job, int count, const SplitOutputOptions& options)
{
    job = Job {};
    job.count = count;
    job.options = &options;
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    job.progress = ui ? ui->CreateProgress(nullptr, 1) : nullptr;
}

void CPDE_POSplitDlg::EndJob(Job& job)
{
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    if (ui && job.progress)
        ui->DestroyProgress(job.progress);
    job.progress = nullptr;
}

CPDE_POSplitDlg::Source CPDE_POSplitDlg::ObtainDocument(const FileInfo& info, bool useEntryDocument)
{
    IPDE_App* app = GetApp();
    if (useEntryDocument && info.document)
        return {info.document, false};
    if (info.sourcePath.isEmpty())
        return {m_document, false};
    if (!app)
        return {};
    if (IPDE_PEDocument* opened =
            app->OpenDocumentFile(info.path, 0, 0, QString::fromLocal8Bit(info.openPassword), 1))
        return {opened, true};
    const int count = app->CountDocuments();
    for (int i = 0; i < count; ++i) {
        IPDE_PEDocument* doc = app->GetDocument(i);
        if (doc && doc->GetFilePath(1, 1).compare(info.path, Qt::CaseInsensitive) == 0)
            return {doc, false};
    }
    return {};
}

void CPDE_POSplitDlg::ReleaseDocument(const Source& source)
{
    if (!source.owned || !GetApp())
        return;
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
    ++number;
    const auto stop = [&](PartOutcome outcome) {
        job.stopPath = path;
        return outcome;
    };
    if (isUnwritableName(path.mid(base.size())))
        return stop(PartOutcome::WriteFailed);
    PDE_PageList indices;
    indices.reserve(pages.size());
    for (int page : pages)
        indices.push_back(static_cast<std::uint16_t>(page));
    try {
        qx::pdfcore::Document part = qx::pdfcore::Document::createBlank();
        if (!doc->ExtractPages(indices, &part))
            return stop(PartOutcome::WriteFailed);
        if (job.options->noOverwrite == 1 && QFileInfo::exists(path))
            return stop(PartOutcome::TargetExists);
        qx::pdfcore::saveToFile(part, path);
    } catch (const qx::pdfcore::PdfError&) {
        return stop(PartOutcome::WriteFailed);
    }
    return PartOutcome::Written;
}

bool CPDE_POSplitDlg::PumpCancelled(Job& job)
{
    if (!job.progress)
        return false;
    job.progress->PumpMessages();
    return job.progress->IsCancelled() != 0;
}

bool CPDE_POSplitDlg::NoteOutcome(Job& job, PartOutcome outcome)
{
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
    if (job.cancelled)
        Message(Text(kTextCancelled), kStylePlain);
    if (job.writeFailed) {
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
    if (!job.tooLarge.isEmpty()) {
        Message(QStringLiteral("%1 %2").arg(quotedList(job.tooLarge), Text(kTextTooManyPages)),
            kStyleError);
    }
}

void CPDE_POSplitDlg::ReportEnd(const Job& job, bool splitOne, int pagesPerPart)
{
    ReportStop(job);
    const bool stopped = job.cancelled || job.targetExists || job.writeFailed;
    const QString n = QString::number(pagesPerPart);
    const int tooFewId = pagesPerPart == 1 ? kTextTooFewOne : kTextTooFew;
    const auto refusal = [&](int id) {
        return fillIn(QStringLiteral("%s %s %d %s"),
            {quotedList(job.refused), TextPart(id, true), n, TextPart(id, false)});
    };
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
        if (i == 0)
            job.firstName = info.fileName;
        if (job.progress) {
            job.progress->SetText(fillIn(Text(kTextSpliting),
                {DisplayName(info), QString::number(i + 1), QString::number(n)}));
            job.progress->SetPos(kProgressPerFile * i);
        }
        const Source source = ObtainDocument(info, true);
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
        if (pageCount > kMaxSplitPages) {
            job.tooLarge << info.fileName;
            ReleaseDocument(source);
            continue;
        }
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
        const auto write = [&](int first, int count) {
            std::vector<int> pages(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k)
                pages[static_cast<size_t>(k)] = first + k;
            return WritePart(job, source.doc, pages, folder, stem, number, QString(), 0);
        };
        do {
            PartOutcome outcome = write(next, per);
            if (outcome == PartOutcome::Written) {
                next += per;
                remaining -= per;
                if (job.progress)
                    job.progress->SetPos(
                        kProgressPerFile * i + next * kProgressPerFile / pageCount);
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
        ++job.succeeded;
        job.partsOfOne = number - 1;
        splitOne = true;
    }
    EndJob(job);
    ReportEnd(job, splitOne, per);
    return 0;
}
