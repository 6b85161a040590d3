// One search record of the text search (CFindToolState): what is searched, where the search
// stands in the active document, and the finders of the current page. A pacing thread asks for
// one step at a time through messages to the record's hidden window (CMessageWnd); every step
// runs on the user-interface thread.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "platform/messages.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IReader_AnnotText;
class IReader_AnnotApperanceTextFind;
class IReader_BMTextFind;
class IReader_TextPage;
class IReader_UIProgress;
class CFindToolModule;
class CFindToolDlgAdv;
class CFindToolState;

namespace qx::navigation {

// Messages of the record's window.
inline constexpr qx::platform::MessageId kMsgReport = qx::platform::WM_USER + 1;
inline constexpr qx::platform::MessageId kMsgRemoveProgress = qx::platform::WM_USER + 2;
inline constexpr qx::platform::MessageId kMsgCreateProgress = qx::platform::WM_USER + 4;
inline constexpr qx::platform::MessageId kMsgStep = qx::platform::WM_USER + 5;

// Result states.
inline constexpr int kResultRunning = 0;
inline constexpr int kResultFound = 1;
inline constexpr int kResultNothing = 2;
inline constexpr int kResultCancelled = 4;
inline constexpr int kResultIdle = 6;
inline constexpr int kResultNoFurther = 7;
inline constexpr int kResultStop = 8;

// Directions.
inline constexpr int kBackward = 1;
inline constexpr int kForward = 2;

// Option bits.
inline constexpr int kOptMatchCase = 1;
inline constexpr int kOptWholeWords = 2;
inline constexpr int kOptBookmarks = 8;
inline constexpr int kOptComments = 16;
inline constexpr int kOptFormFields = 32;

// What a step found.
inline constexpr int kFoundNothing = 0;
inline constexpr int kFoundBookmark = 1;
inline constexpr int kFoundComment = 2;
inline constexpr int kFoundFormField = 3;
inline constexpr int kFoundPageText = 4;

// String ids of the search texts (section "QelPDF").
inline constexpr int kStrNotFound = 33390;
inline constexpr int kStrSearching = 33391;

// The milliseconds clock of the pacing thread; tests replace it (an empty function restores the
// steady clock). Answers the previous one.
using SearchClock = std::function<std::int64_t()>;
SearchClock SetSearchClock(SearchClock clock);

// " \t\n\v\f\r" removed at both ends.
QString TrimSearchText(const QString& text);

}  // namespace qx::navigation

// The record's hidden child window of the main window (control id 15500).
class CMessageWnd : public qx::platform::MessageWindowOf<QWidget> {
public:
    static constexpr int kCtrlId = 15500;
    CMessageWnd(CFindToolState* state, QWidget* parent);
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

private:
    CFindToolState* m_state;
};

// The pacing thread of one search.
class CFindWorker : public QThread {
public:
    explicit CFindWorker(CFindToolState* state)
        : m_state(state)
    {}

protected:
    void run() override;

private:
    CFindToolState* m_state;
};

class CFindToolState {
public:
    CFindToolState(IPDE_App* app, CFindToolModule* module, PDE_HWND key);
    // Stops the worker, destroys the advanced page and the progress window, releases the
    // finders and writes the five options.
    ~CFindToolState();
    CFindToolState(const CFindToolState&) = delete;
    CFindToolState& operator=(const CFindToolState&) = delete;

    // Creates the message window and reads the stored options.
    void CreateMessageWnd();
    void ReadOptions();
    void WriteOptions();

    // Find Next (kForward) / Find Previous (kBackward). Ignored while a worker runs.
    void Start(int direction);
    // Ends a running worker without a report (result 8) and waits for it.
    void StopWorker();
    bool IsWorkerRunning() const;
    // The document is closing or no longer active: a search in it stops, and the next click
    // starts afresh.
    void OnDocumentGone(IPDE_PEDocument* doc);
    // The document is closing: besides stopping, the record lets go of it.
    void OnDocumentClosing(IPDE_PEDocument* doc);

    // Message handlers (user-interface thread).
    qx::platform::LResult OnReport(qx::platform::WParam w, qx::platform::LParam l);
    qx::platform::LResult OnRemoveProgress();
    qx::platform::LResult OnCreateProgress();
    qx::platform::LResult OnStep(qx::platform::WParam w);

    CFindToolDlgAdv* GetAdvPage() const { return m_advPage.get(); }
    void CreateAdvPage();
    void DestroyAdvPage();

    // The stored options.
    int matchCase = 0;
    int wholeWords = 0;
    int includeBookmarks = 0;
    int includeComments = 0;
    int includeFormFields = 0;
    int advPageMode = 2;
    int pageShown = 0;

    // Where the search stands (read by tests and the advanced page).
    int Result() const { return m_result.load(); }
    int FoundKind() const { return m_foundKind; }
    int CurrentPage() const { return m_currentPage; }
    int CurrentBookmarkMatch() const { return m_currentBookmark; }
    int CurrentComment() const { return m_currentComment; }
    const QString& SearchText() const { return m_searchText; }
    IPDE_PEDocument* Document() const { return m_doc; }
    IReader_UIProgress* Progress() const { return m_progress; }
    CMessageWnd* MessageWnd() const { return m_msgWnd.data(); }
    PDE_HWND Key() const { return m_key; }

private:
    friend class CFindWorker;

    int OptionFlags() const;
    bool NeedsRestart();
    void Restart();
    void CollectBookmarks();
    void SetUpPage();
    void ReleasePage();
    void Step();
    bool StepForward();
    bool StepBackward();
    void MovePage(int delta);
    void ShowMatch();
    void ShowNotFound();
    qx::pdfcore::Document* CoreDocument() const;
    QString DocumentPath() const;

    // Shared with the worker.
    std::atomic<int> m_pace {2};
    std::atomic<int> m_result {qx::navigation::kResultIdle};
    std::atomic<int> m_cancelled {0};
    std::atomic<int> m_hasProgress {0};

    int m_currentPage = 0;
    int m_startPage = 0;
    int m_lastPage = -1;
    int m_wrapped = 0;

    IReader_BMTextFind* m_bookmarkFinder = nullptr;
    IReader_AnnotText* m_commentFinder = nullptr;
    IReader_TextPage* m_textPage = nullptr;
    IReader_AnnotApperanceTextFind* m_fieldFinder = nullptr;
    int m_textPending = 0;  // the page text's first forward match, found at set-up, not yet shown

    std::vector<int> m_bookmarkMatches;
    int m_currentBookmark = -1;
    std::vector<int> m_commentMatches;
    int m_currentComment = -1;

    QString m_searchText;
    int m_flags = 0;
    QString m_lastText;
    int m_lastFlags = -1;
    QString m_lastPath;
    IPDE_PEDocument* m_lastDoc = nullptr;
    int m_bookmarkIndex = -1;
    int m_commentIndex = -1;
    int m_lastDirection = 0;
    int m_fieldMatch = 0;
    int m_direction = qx::navigation::kForward;
    int m_foundKind = 0;
    int m_stage = 0;
    int m_pageSetupNeeded = 0;
    int m_pagesVisited = 0;
    int m_foundOnce = 0;
    int m_pageCount = 0;
    int m_bookmarksVisited = 0;
    int m_bookmarkCount = 0;

    PDE_HWND m_key;
    CFindToolModule* m_module;
    IPDE_PEDocument* m_doc = nullptr;
    QPointer<CMessageWnd> m_msgWnd;  // a child of the main window, which may go first
    QString m_findBoxText;
    IPDE_App* m_app;
    IReader_UIProgress* m_progress = nullptr;
    int m_restart = 0;
    bool m_inReport = false;  // the report runs while the worker waits for it
    std::unique_ptr<CFindToolDlgAdv> m_advPage;
    std::unique_ptr<CFindWorker> m_worker;
};
