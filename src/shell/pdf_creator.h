// CPE_PDFCreator: the main frame's queue of conversions into PDF. It hands one file at a time to
// the host's convert-to-PDF service from the frame's timers 7 (convert the next entry) and 6
// (wait for output that another program prints later), shows a progress window and opens each
// result under its title. Creating PDFs from files, blank documents and combining fill it.
#pragma once

#include "host/host_types.h"
#include "platform/messages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QMainWindow;
class IPDE_App;
class IReader_UIProgress;

struct _WILLBE_CREATEFILES_INFO {
    QString source;
    QString output;
    QString title;
};

// Told when a file of the queue is done and when the queue has finished.
class CPDE_CreateFileNotify {
public:
    virtual ~CPDE_CreateFileNotify() = default;
    virtual void OnFileCreated(const _WILLBE_CREATEFILES_INFO& entry) = 0;
    virtual void OnAllFilesCreated() = 0;
};

inline constexpr int kTimerCreateWait = 6;
inline constexpr int kTimerCreateNext = 7;
inline constexpr unsigned kMsgCreatorOpenEntry = 1024 + 1107;  // 2131
inline constexpr unsigned kMsgCreatorClear = 1024 + 1108;      // 2132
inline constexpr int kCmdCreateFromFiles = 6712;
inline constexpr int kCmdCreateBlank = 33363;
inline constexpr int kCmdCreateFromFile = 33364;

class CPE_PDFCreator {
public:
    // How long printed output is waited for before the entry is given up, in milliseconds.
    static constexpr std::int64_t kWaitLimitMs = 120000;

    CPE_PDFCreator(IPDE_App* host, qx::platform::MessageWindowOf<QMainWindow>* frame);
    ~CPE_PDFCreator();
    CPE_PDFCreator(const CPE_PDFCreator&) = delete;
    CPE_PDFCreator& operator=(const CPE_PDFCreator&) = delete;

    void Clear();
    void Add(const _WILLBE_CREATEFILES_INFO& entry) { m_entries.push_back(entry); }
    // Starts a run over the queue.
    void Start();
    // A run is going (an entry converts or its output is awaited).
    bool IsRunning() const { return m_running; }
    // Refuses a new run while one is going (telling the user); true when the queue is free.
    bool CheckIdle();

    // Commands: from files (the open dialog) and a blank document.
    void CreateFromFiles();
    // Queues the files of `paths` as CreateFromFiles does after its dialog and starts.
    void QueueFiles(const QStringList& paths);
    // Opens the file as a new document: joins a run of files being opened, else queues it alone.
    void OpenFile(const QString& path);
    void CreateBlankDocument();

    // Timers 5, 6 and 7 of the frame.
    void OnTimer(int id);
    // Messages 2131 and 2132 of the frame.
    std::int64_t OnMessage(unsigned msg, std::int64_t lparam);

    void SetOpenResults(bool open) { m_openResults = open; }
    void SetNotification(CPDE_CreateFileNotify* notify) { m_notify = notify; }
    void SetSilent(bool silent) { m_silent = silent; }
    // The clock of the wait limit (milliseconds; unset: the current time).
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

    const std::vector<_WILLBE_CREATEFILES_INFO>& Entries() const { return m_entries; }
    int CurrentIndex() const { return m_current; }
    IReader_UIProgress* Progress() const { return m_progress; }

    // The text between the last separator and the last "." of the path; empty without ".".
    static QString TitleOf(const QString& path);
    // A new unpredictable "<32 hexadecimal digits>.pdf" in the program's private results folder
    // (not created: the conversion makes it exclusively); empty when that folder cannot be had.
    static QString NewOutputName();
    // The message when NewOutputName has no folder.
    static QString NoResultsFolderText();
    // The office file could not be converted because the virtual printer is not installed.
    static QString NoPrinterText(const QString& source);
    // No program that converts the file (the office program) is installed.
    static QString NoConverterText(const QString& source);
    // The office program alone made the file: the printer is not installed.
    static QString MadeWithoutPrinterText(const QString& source);
    // The text after the last "." (the whole path without one).
    static QString ExtensionOf(const QString& path);
    // Files that another program prints to PDF after the conversion call returned.
    static bool IsPrintedLater(const QString& extension);
    // The filter of the from-files dialog.
    static QString OpenFilter();
    // The from-files dialog's check of a choice: several files always pass; a single ".pdf"
    // file the PDF core opens as a portfolio does not, and the dialog stays.
    static bool AcceptsSelection(IPDE_App* host, const QStringList& files, bool multiple);
    // A PDF of one empty page of that size in points (empty when it cannot be made).
    static QByteArray BlankDocumentBytes(float width, float height);

private:
    void convertNext();
    void waitForOutput();
    void finishEntry();
    // Ends the entry whose output will not come, naming the file, and goes on.
    void giveUpEntry(const QString& message);
    // Shows the message with no progress window over it.
    void showMessage(const QString& message, unsigned icon);
    void openResult(const _WILLBE_CREATEFILES_INFO& entry);
    void setTimer(int id, int ms);
    void killTimer(int id);
    std::int64_t now() const;

    IPDE_App* m_host;
    qx::platform::MessageWindowOf<QMainWindow>* m_frame;
    IReader_UIProgress* m_progress = nullptr;
    int m_current = -1;
    bool m_running = false;
    bool m_waiting = false;  // timer 6 waits for the current entry's output
    bool m_silent = false;
    bool m_toldNoPrinter = false;  // the run said once that the virtual printer is missing
    bool m_openResults = true;
    CPDE_CreateFileNotify* m_notify = nullptr;
    std::vector<_WILLBE_CREATEFILES_INFO> m_entries;
    std::int64_t m_waitStart = 0;
    std::function<std::int64_t()> m_clock;
};
