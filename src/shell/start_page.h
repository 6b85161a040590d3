// CPE_StartupWnd: the start page that fills the document area while no document is open: up to
// five recent files on the left, the Edit PDF, Create PDFs and Combine PDF buttons on the right
// and the "Open Files..." link under the recent files, each a button strip whose commands go to
// the main frame. CPE_StartupWndAppEvent rebuilds the recent files when the host reports a change.
#pragma once

#include "host/handlers.h"
#include "shell/button_strip.h"

#include <QWidget>

class CMainFrame;

class CPE_StartupWnd : public QWidget {
public:
    static constexpr int kWindowId = 65692;
    static constexpr int kRecentStripId = 96553;
    static constexpr int kCommandStripId = 96554;
    static constexpr int kOpenStripId = 96555;
    static constexpr int kMaxRecentButtons = 5;

    // `frame` receives the buttons' commands.
    CPE_StartupWnd(qx::platform::MessageTarget* frame, QWidget* parent);
    ~CPE_StartupWnd() override;

    // Rebuilds the recent-files strip from the application's list.
    void RefreshRecentFiles();

    CPE_ToolPane* RecentStrip() const { return m_recent; }
    CPE_ToolPane* CommandStrip() const { return m_commands; }
    CPE_ToolPane* OpenStrip() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillRecentFiles();

    qx::platform::MessageTarget* m_frame;
    CPE_ToolPane* m_recent = nullptr;
    CPE_ToolPane* m_commands = nullptr;
    CPE_ToolPane* m_open = nullptr;
};

// Tells the frame's start page that the recent files changed; the host does not own it.
class CPE_StartupWndAppEvent : public IReader_AppEventHandler {
public:
    explicit CPE_StartupWndAppEvent(CMainFrame* frame)
        : m_frame(frame)
    {}
    // Defined with the frame (main_frame_pages.cpp).
    void OnRecentFilesChanged(CPE_RecentFileList* list) override;

private:
    CMainFrame* m_frame;
};
