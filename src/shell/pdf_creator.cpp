/*
 * Converts a queue of files to PDF one at a time, paced by timers on the frame window instead of a
 * loop. QueueFiles fills the queue and Start arms the first tick; on each tick convertNext takes
 * the next entry and asks the host to convert it. finishEntry and giveUpEntry close an entry and
 * arm the next tick. Files whose output arrives later pass through waitForOutput, which polls
 * until the PDF can be opened, the time is up or the user cancels. m_current, m_running and
 * m_waiting hold the place in the run. Blank documents are built in memory, apart from the queue.
 */
#include "shell/pdf_creator.h"

#include "document/document.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pdf_conversion.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "shell/blank_page_dlg.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_text.h"
#include "ui/progress.h"
#include "ui/ui_manager.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

namespace {

constexpr unsigned kIconExclamation = 48;
constexpr unsigned kIconInformation = 64;

// Each row holds a text number for ShellText and the default wording. Each wording ends with "|",
// which lets OpenFilter join the rows without adding separators.
const char* const kFilterDefaults[][2] = {
    {"6489",
        "All Supported Files|*.xls;*.xlsx;*.doc;*.docx;*.wpd;*.ppt;*.pptx;*.txt;*.rtf;*.htm;*.html;"
        "*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.pdf;*.mpp;*.vsd;*.wps|"},
    {"6490", "Excel Files (*.xls;*.xlsx)|*.xls;*.xlsx|"},
    {"6491", "Word Files (*.doc;*.docx)|*.doc;*.docx|"},
    {"6492", "PowerPoint Files (*.ppt;*.pptx)|*.ppt;*.pptx|"},
    {"6484", "Text Files (*.txt)|*.txt|"},
    {"6487", "All Image Files|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff|"},
};

}  // namespace

CPE_PDFCreator::CPE_PDFCreator(IPDE_App* host, qx::platform::MessageWindowOf<QMainWindow>* frame)
    : m_host(host)
    , m_frame(frame)
{}

CPE_PDFCreator::~CPE_PDFCreator()
{
    // The timers belong to the frame, not to this object, so they have to be stopped here.
    killTimer(kTimerCreateNext);
    killTimer(kTimerCreateWait);
    if (m_progress && m_host && m_host->GetUIMgr())
        m_host->GetUIMgr()->DestroyProgress(m_progress);
}

QString CPE_PDFCreator::TitleOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // The last dot must come after the last separator: "/a/b.tar.gz" gives "b.tar", while "/a.b/c"
    // has no extension and gives an empty title.
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(slash + 1, dot - slash - 1);
}

QString CPE_PDFCreator::NewOutputName()
{
    // The callers take an empty name to mean that the folder for results could not be made, and
    // queue nothing.
    return qx::platform::privateResultName(QStringLiteral(".pdf"));
}

QString CPE_PDFCreator::ExtensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? path : path.mid(dot + 1);
}

bool CPE_PDFCreator::IsPrintedLater(const QString& extension)
{
    // For these types convertNext waits for the output after the host's answer. Other types are
    // finished as soon as the host returns without one of the failure answers.
    for (const char* e : {"txt", "pptx", "ppt", "xls", "xlsx"})
        if (extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CPE_PDFCreator::OpenFilter()
{
    QString filter;
    for (const auto& entry : kFilterDefaults)
        filter += qx::shell::ShellText(QByteArray(entry[0]).toUInt(), entry[1]);
    return filter;
}

QString CPE_PDFCreator::NoPrinterText(const QString& source)
{
    // Both values go in through a single arg call, which replaces the markers in one pass, so a
    // "%2" inside the file name is left alone.
    return QStringLiteral("\"%1\" could not be converted to PDF: the virtual printer "
                          "\"%2\" is not installed. To install it, run "
                          "\"sudo scripts/install-printer.sh\" in the program's source folder.")
        .arg(QDir::toNativeSeparators(source), QString::fromUtf16(qx::host::kPdfPrinterName));
}

QString CPE_PDFCreator::NoConverterText(const QString& source)
{
    return QStringLiteral("No program to convert this file is installed: \"%1\" was not "
                          "converted to PDF. Office documents are converted by LibreOffice.")
        .arg(QDir::toNativeSeparators(source));
}

QString CPE_PDFCreator::MadeWithoutPrinterText(const QString& source)
{
    return QStringLiteral("The virtual printer \"%2\" is not installed: \"%1\" was converted "
                          "to PDF by the office program alone. To install the printer, run "
                          "\"sudo scripts/install-printer.sh\" in the program's source folder.")
        .arg(QDir::toNativeSeparators(source), QString::fromUtf16(qx::host::kPdfPrinterName));
}

QString CPE_PDFCreator::NoResultsFolderText()
{
    return QStringLiteral(
        "The private folder for the converted files could not be made. No file was converted.");
}

std::int64_t CPE_PDFCreator::now() const
{
    // A clock set in m_clock must count in milliseconds like the system one, since its values are
    // compared with kWaitLimitMs.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void CPE_PDFCreator::setTimer(int id, int ms)
{
    if (m_frame)
        m_frame->setWindowTimer(id, ms);
}

void CPE_PDFCreator::killTimer(int id)
{
    // Cleared even without a frame. A wait tick that still arrives afterwards finds the flag false
    // and does nothing but stop the timer again.
    if (id == kTimerCreateWait)
        m_waiting = false;
    if (m_frame)
        m_frame->killWindowTimer(id);
}

void CPE_PDFCreator::Clear()
{
    m_entries.clear();
}

bool CPE_PDFCreator::CheckIdle()
{
    if (!m_running)
        return true;
    qx::shell::ShowDialogMessage(
        QStringLiteral("PDF files are still being created. Please wait until they are done."),
        kIconExclamation, m_frame);
    return false;
}

void CPE_PDFCreator::CreateFromFiles()
{
    if (!CheckIdle())
        return;
    qx::platform::FileDialogRequest request;
    // The joined rows already end with "|"; the one added here closes the whole list.
    request.filter = qx::platform::qtFilterFromWindows(OpenFilter() + QLatin1Char('|'));
    request.multiple = true;
    qx::platform::FileDialogResult result;
    do {
        result = qx::platform::openFileDialog(request, m_frame);
        if (!result.accepted || result.files.isEmpty())
            return;
    } while (!AcceptsSelection(m_host, result.files, request.multiple));
    QueueFiles(result.files);
}

bool CPE_PDFCreator::AcceptsSelection(IPDE_App* host, const QStringList& files, bool multiple)
{
    if (multiple || files.size() != 1 || !host)
        return true;
    if (ExtensionOf(files.first()).compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return true;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(files.first());
    // A single chosen PDF is refused only when it opens and proves to be a portfolio. One that
    // cannot be opened is accepted here.
    return !opened.ok() || !host->IsPortfolio(&opened.document);
}

void CPE_PDFCreator::QueueFiles(const QStringList& paths)
{
    if (!CheckIdle())
        return;
    Clear();
    for (const QString& path : paths) {
        const QString output = NewOutputName();
        if (output.isEmpty()) {
            // All or nothing: if one output name cannot be had, the entries already added go too
            // and no conversion starts.
            Clear();
            qx::shell::ShowDialogMessage(NoResultsFolderText(), kIconExclamation, m_frame);
            return;
        }
        Add({path, output, TitleOf(path)});
    }
    // Results of this queue are opened when done, and a listener left from an earlier run is not
    // told about them.
    m_openResults = true;
    m_notify = nullptr;
    Start();
}

void CPE_PDFCreator::OpenFile(const QString& path)
{
    // A file joins the running queue only if that run opens its results and has no listener. In
    // all other cases QueueFiles decides: it starts a new run when idle and otherwise shows the
    // message of CheckIdle.
    if (!m_running || !m_openResults || m_notify) {
        QueueFiles({path});
        return;
    }
    const QString output = NewOutputName();
    if (output.isEmpty()) {
        qx::shell::ShowDialogMessage(NoResultsFolderText(), kIconExclamation, m_frame);
        return;
    }
    // convertNext compares with the queue's current size on each tick, so an entry appended during
    // the run is reached without a new Start.
    Add({path, output, TitleOf(path)});
}

void CPE_PDFCreator::Start()
{
    // convertNext counts up before it reads an entry, so -1 makes the first one entry 0.
    m_current = -1;
    m_running = true;
    m_toldNoPrinter = false;
    if (!m_silent && !m_progress && m_host && m_host->GetUIMgr()) {
        m_progress = m_host->GetUIMgr()->CreateProgress(m_frame, 1);
        if (m_progress) {
            m_progress->SetRange(0, 100);
            m_progress->SetPos(10);
            m_progress->PumpMessages();
        }
    }
    // The first conversion starts from a timer tick, after the caller has returned.
    setTimer(kTimerCreateNext, 0);
}

void CPE_PDFCreator::OnTimer(int id)
{
    if (id == kTimerCreateNext)
        convertNext();
    else if (id == kTimerCreateWait || id == 5)
        waitForOutput();
}

void CPE_PDFCreator::convertNext()
{
    // Stopped at once, so that one arming leads to one conversion, however long the host takes.
    killTimer(kTimerCreateNext);
    if (m_progress)
        m_progress->SetPos(10);
    ++m_current;
    if (m_current >= int(m_entries.size())) {
        if (m_progress) {
            m_progress->SetPos(100);
            if (m_host && m_host->GetUIMgr())
                m_host->GetUIMgr()->DestroyProgress(m_progress);
            m_progress = nullptr;
        }
        // The run is marked as over before the listener is called, so a new run can be started
        // from within OnAllFilesCreated.
        m_current = -1;
        m_running = false;
        if (m_notify)
            m_notify->OnAllFilesCreated();
        return;
    }
    const _WILLBE_CREATEFILES_INFO& entry = m_entries[m_current];
    if (m_progress)
        m_progress->SetText(
            QString(QStringLiteral("Creating %s"))
                .replace(QLatin1String("%s"), QDir::toNativeSeparators(entry.source)));
    // Without a host the answer is 2, which further down gives up the files that are printed
    // later.
    const int answer = m_host ? m_host->ConvertToPDF(entry.source, entry.output, 1) : 2;
    const QString extension = ExtensionOf(entry.source);
    // For a PDF the outcome of the copy replaces this value, so an answer of 3 does not count
    // there.
    bool failed = answer == 3;
    // A PDF is copied to its new name, never over a file that is there.
    if (extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        failed = !QFile::copy(entry.source, entry.output);
    // The conversion failed: told at once, not waited for; whatever it left is no result.
    if (failed) {
        QFile::remove(entry.output);
        giveUpEntry(QStringLiteral("\"%1\" could not be converted to PDF.")
                        .arg(QDir::toNativeSeparators(entry.source)));
        return;
    }
    // This and the next two answers are tested before the file type, so that they never lead into
    // the wait for an output.
    if (answer == qx::host::kConversionNoPrinter) {
        QFile::remove(entry.output);
        giveUpEntry(NoPrinterText(entry.source));
        return;
    }
    if (answer == qx::host::kConversionNoConverter) {
        QFile::remove(entry.output);
        giveUpEntry(NoConverterText(entry.source));
        return;
    }
    // The output exists already, so even an "xlsx", otherwise waited for, is finished at once.
    if (answer == qx::host::kConversionDoneWithoutPrinter) {
        // The office program's PDF is the result; the missing printer is told once a run.
        if (!m_toldNoPrinter) {
            m_toldNoPrinter = true;
            showMessage(MadeWithoutPrinterText(entry.source), kIconInformation);
        }
        finishEntry();
        return;
    }
    if (IsPrintedLater(extension)) {
        // No printing was started: the output will never come.
        if (answer == 1 || answer == 2) {
            giveUpEntry(QStringLiteral("\"%1\" could not be converted to PDF.")
                            .arg(QDir::toNativeSeparators(entry.source)));
            return;
        }
        // Time is counted against kWaitLimitMs from here, while waitForOutput looks for the file
        // every 100 ms.
        m_waitStart = now();
        m_waiting = true;
        setTimer(kTimerCreateWait, 100);
        return;
    }
    finishEntry();
}

void CPE_PDFCreator::waitForOutput()
{
    // Handles a tick that comes after the wait has ended or when no entry is current.
    if (!m_waiting || m_current < 0 || m_current >= int(m_entries.size())) {
        killTimer(kTimerCreateWait);
        return;
    }
    const _WILLBE_CREATEFILES_INFO& entry = m_entries[m_current];
    if (m_progress && m_progress->IsCancelled()) {
        // The user stops waiting for this file; a new window serves the entries left.
        IReader_UIProgress* old = m_progress;
        // Cleared before the window is destroyed, so that nothing reached from DestroyProgress
        // finds the old pointer.
        m_progress = nullptr;
        if (m_host && m_host->GetUIMgr()) {
            m_host->GetUIMgr()->DestroyProgress(old);
            m_progress = m_host->GetUIMgr()->CreateProgress(m_frame, 1);
            if (m_progress)
                m_progress->SetRange(0, 100);
        }
        // A cancelled entry gets no message, no openResult and no OnFileCreated; the run just
        // moves on.
        killTimer(kTimerCreateWait);
        setTimer(kTimerCreateNext, 0);
        return;
    }
    bool parsed = false;
    // Existence alone is not enough, because the file may still be being written. Only a PDF that
    // opens counts as done.
    if (QFileInfo::exists(entry.output))
        parsed = qx::pdfcore::Document::open(entry.output).ok();
    if (!parsed) {
        // Within the limit the timer is left running and the next tick looks again. giveUpEntry
        // stops it once the time is up.
        if (now() - m_waitStart >= kWaitLimitMs)
            giveUpEntry(QStringLiteral("\"%1\" was not converted to PDF in time.")
                            .arg(QDir::toNativeSeparators(entry.source)));
        return;
    }
    killTimer(kTimerCreateWait);
    finishEntry();
}

void CPE_PDFCreator::finishEntry()
{
    // A copy, so that the entry stays valid for the listener whatever opening the result does to
    // the queue.
    const _WILLBE_CREATEFILES_INFO entry = m_entries[m_current];
    if (m_progress)
        m_progress->SetPos(100);
    if (m_openResults)
        openResult(entry);
    if (m_notify)
        m_notify->OnFileCreated(entry);
    setTimer(kTimerCreateNext, 0);
}

void CPE_PDFCreator::giveUpEntry(const QString& message)
{
    // The wait ends before the message and the next entry is armed after it, so no tick of this
    // run comes in while the message is up. The listener is not told of the failed file and hears
    // only of the end of the run.
    killTimer(kTimerCreateWait);
    showMessage(message, kIconExclamation);
    setTimer(kTimerCreateNext, 0);
}

void CPE_PDFCreator::showMessage(const QString& message, unsigned icon)
{
    // No progress window stays over the message: the entries left get a new one.
    if (m_progress && m_host && m_host->GetUIMgr()) {
        m_host->GetUIMgr()->DestroyProgress(m_progress);
        m_progress = nullptr;
    }
    qx::shell::ShowDialogMessage(message, icon, m_frame);
    // A new window is made only if entries follow the current one: with three entries and
    // m_current at 2, 3 < 3 fails and none appears.
    if (!m_silent && !m_progress && m_host && m_host->GetUIMgr() &&
        m_current + 1 < int(m_entries.size())) {
        m_progress = m_host->GetUIMgr()->CreateProgress(m_frame, 1);
        if (m_progress)
            m_progress->SetRange(0, 100);
    }
}

void CPE_PDFCreator::openResult(const _WILLBE_CREATEFILES_INFO& entry)
{
    if (!m_host)
        return;
    // The untitled result is saved as beside the file it was made from.
    auto* made = dynamic_cast<CPE_DocumentImpl*>(m_host->OpenDocumentAs(entry.output, entry.title));
    // Either cast may give null, when nothing was opened or the object is of another class. The
    // folder is then not noted, and nothing else changes.
    if (auto* document = made ? dynamic_cast<CPE_Document*>(made->GetSource()) : nullptr)
        document->SetMadeFromFolder(QFileInfo(entry.source).absolutePath());
}

std::int64_t CPE_PDFCreator::OnMessage(unsigned msg, std::int64_t lparam)
{
    // Answered with 1 even when a run keeps its queue, so the sender cannot tell from the answer
    // whether the entries are gone.
    if (msg == kMsgCreatorClear) {
        // The queue of a run that is going stays.
        if (!m_running)
            Clear();
        return 1;
    }
    if (msg != kMsgCreatorOpenEntry)
        return 0;
    // `lparam` is an index into the queue. It is checked while still signed, since a negative
    // value would become a huge index in the conversion below.
    if (lparam < 0 || lparam >= std::int64_t(m_entries.size()))
        return 0;
    const _WILLBE_CREATEFILES_INFO& entry = m_entries[std::size_t(lparam)];
    if (entry.source.isEmpty() && entry.output.isEmpty())
        return 0;
    openResult(entry);
    return 1;
}

void CPE_PDFCreator::CreateBlankDocument()
{
    CPE_BlankPageSettingDlg dialog(m_frame);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    QByteArray bytes = BlankDocumentBytes(dialog.GetWidth(), dialog.GetHeight());
    // The buffer reads from `bytes` without owning it, and both end with this method, so the host
    // must be done with the stream when OpenDocumentFromStream returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (m_host)
        m_host->OpenDocumentFromStream(&buffer, 0);
}

QByteArray CPE_PDFCreator::BlankDocumentBytes(float width, float height)
{
    try {
        qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
        // The page goes in at index 0 with its lower left corner at the origin, so width and
        // height are also its upper right corner.
        qx::pdfcore::insertBlankPage(doc, 0, {0, 0, width, height});
        return qx::pdfcore::saveToMemory(doc);
    } catch (...) {
        // A failure in pdfcore becomes an empty array, so CreateBlankDocument needs no handler of
        // its own for it.
        return {};
    }
}
