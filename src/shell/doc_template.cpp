/*
 * Builds a document with its child frame, loads it by path or from a core document in memory, and
 * keeps the list of frames that the lookups walk. The open methods share one order: createFrame
 * makes and lists the frame, the document loads, and InitialUpdateFrameEx comes last, once there
 * is content to show. A failed load takes the frame off the list, deletes it and gives the caller
 * null. Ownership of the document passes to the frame, so callers receive a plain pointer.
 */
#include "shell/doc_template.h"

#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/pdf_document.h"
#include "shell/shell_document.h"

#include <QApplication>
#include <QFileInfo>

namespace {

void showCreateFailure()
{
    qx::platform::messageBox(qx::shell::ShellText(61700, "Failed to create empty document."), {},
        qx::platform::MB_OK | qx::platform::MB_ICONERROR,
        CPE_App::Get() ? reinterpret_cast<QWidget*>(CPE_App::Get()->MainFrame()) : nullptr);
}

// Qt stacks override cursors, so each set needs exactly one restore. Copying is deleted because a
// copy's destructor would restore a second time.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// An open that ended at a cancelled password prompt is not reported as a failure.
void noteCancelledPassword(IPE_ShellDocument* document)
{
    if (document->WasPasswordCancelled() && CPE_App::Get())
        CPE_App::Get()->OpenFailureFlag() = 0;
}

}  // namespace

namespace qx::shell {
// An empty path matches nothing, not even another empty path.
bool SamePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Resolves links and dot segments, and comes back empty for a file that does not exist. That
    // is why both results must be non-empty before they are compared.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
}  // namespace qx::shell

CPE_MultiDocTemplate::CPE_MultiDocTemplate(int resourceId, const QString& documentStrings)
    : m_resourceId(resourceId)
    , m_strings(documentStrings)
{}

QString CPE_MultiDocTemplate::GetDocString(DocStringIndex index) const
{
    // A field past the end gives an empty string: with "A\nB", docName (1) gives "B" and
    // filterName (3) gives nothing.
    return m_strings.split(u'\n').value(index);
}

CPE_ChildFrame* CPE_MultiDocTemplate::createFrame()
{
    std::unique_ptr<IPE_ShellDocument> document = qx::shell::CreateShellDocument();
    // Without a main frame nothing is built; the user sees the message and the open method returns
    // null.
    if (!document || !m_frame) {
        showCreateFailure();
        return nullptr;
    }
    auto* frame = new CPE_ChildFrame(m_frame, std::move(document));
    m_frames.push_back(frame);
    return frame;
}

IPE_ShellDocument* CPE_MultiDocTemplate::OpenDocumentFile(const QString& path, BOOL visible)
{
    CPE_ChildFrame* frame = createFrame();
    if (!frame)
        return nullptr;
    IPE_ShellDocument* document = frame->GetDocument();
    // An empty path skips loading, so the result is a new document with no path name and no
    // recent-list entry.
    if (!path.isEmpty()) {
        BOOL opened = 0;
        {
            // The inner scope restores the cursor before the failure handling or the first update
            // runs.
            WaitCursor wait;
            opened = document->OnOpenDocument(path);
        }
        if (!opened) {
            noteCancelledPassword(document);
            // The list holds raw pointers, so the frame leaves it before the delete; otherwise a
            // later lookup would read a dead frame.
            RemoveFrame(frame);
            delete frame;
            return nullptr;
        }
        document->SetPathName(path);
        if (visible && CPE_App::Get())
            CPE_App::Get()->AddToRecentFileList(path);
    }
    frame->InitialUpdateFrameEx(visible);
    return document;
}

IPE_ShellDocument* CPE_MultiDocTemplate::OpenDocumentFileEx(const QString& path, BOOL visible,
    int opener, BOOL asCopy, const QString& displayPath, BOOL addToRecent, int documentOption)
{
    CPE_ChildFrame* frame = createFrame();
    if (!frame)
        return nullptr;
    IPE_ShellDocument* document = frame->GetDocument();
    document->opener = opener;
    BOOL opened = 0;
    {
        WaitCursor wait;
        // These fields are set ahead of OnOpenDocument so that they are already in place while it
        // loads.
        if (asCopy) {
            document->asCopy = 1;
            document->realPath = path;
        }
        document->documentOption = documentOption;
        if (documentOption == 1)
            document->realPath = path;
        opened = document->OnOpenDocument(path);
    }
    if (!opened) {
        noteCancelledPassword(document);
        RemoveFrame(frame);
        delete frame;
        return nullptr;
    }
    // A copy is named by displayPath, stays out of the recent list and is shown whatever the
    // visible argument says.
    if (asCopy) {
        document->SetPathName(displayPath);
    } else {
        document->SetPathName(path);
        if (visible && addToRecent && CPE_App::Get())
            CPE_App::Get()->AddToRecentFileList(path);
    }
    frame->InitialUpdateFrameEx(asCopy ? 1 : visible);
    return document;
}

IPE_ShellDocument* CPE_MultiDocTemplate::OpenCoreDocument(
    const qx::pdfcore::Document& doc, const QString& title)
{
    CPE_ChildFrame* frame = createFrame();
    if (!frame)
        return nullptr;
    auto* document = dynamic_cast<CPE_ShellPdfDocument*>(frame->GetDocument());
    // A document of another class fails the cast and is discarded just like a failed attach.
    if (!document || !document->OnAttachCoreDocument(doc, title)) {
        RemoveFrame(frame);
        delete frame;
        return nullptr;
    }
    frame->InitialUpdateFrameEx(1);
    return document;
}

IPE_ShellDocument* CPE_MultiDocTemplate::FindOpenDocument(const QString& path) const
{
    for (CPE_ChildFrame* frame : m_frames)
        if (frame->GetDocument() && qx::shell::SamePath(frame->GetDocument()->GetPathName(), path))
            return frame->GetDocument();
    return nullptr;
}

CPE_ChildFrame* CPE_MultiDocTemplate::FrameOf(const IPE_ShellDocument* document) const
{
    for (CPE_ChildFrame* frame : m_frames)
        if (frame->GetDocument() == document)
            return frame;
    return nullptr;
}

void CPE_MultiDocTemplate::RemoveFrame(CPE_ChildFrame* frame)
{
    // Only forgets the pointer and does not delete the frame. A frame that is not listed is
    // ignored, so a repeated call does no harm.
    std::erase(m_frames, frame);
}
