// The job's status window on Linux: a local socket "QuorixPDF Creator - converting status." in
// the user's runtime folder, on which the printing program or the per-user agent listens. The
// driver connects at the start of a job and writes one line per message: "3001 <text>" (the
// status text), "3002 <percentage>" and, when the file is complete, "1124"; a connection of its
// own asks to open the finished file ("OpenFile <path>"). Messages to a
// listener that went away are lost without effect; the job never waits for the listener, except
// for a message box: "MessageBox <style> <caption>\t<text>" (both percent-encoded) on a connection
// of its own, answered by "MessageBoxResult <button>" when the person closes it.
#pragma once

#include <QString>

#include <string>

namespace qx::fxc {

inline constexpr const char* kStatusSocketName = "QuorixPDF Creator - converting status.";
inline constexpr int kStatusFinished = 1124;

class CFXC_StatusChannel {
public:
    CFXC_StatusChannel() = default;
    ~CFXC_StatusChannel() { Close(); }
    CFXC_StatusChannel(const CFXC_StatusChannel&) = delete;
    CFXC_StatusChannel& operator=(const CFXC_StatusChannel&) = delete;

    // The socket's path in $XDG_RUNTIME_DIR; empty without a runtime folder or when the path
    // does not fit a socket address.
    static std::string SocketPath();
    // Connects to a listener of the job's own user; false when none listens.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    void SetText(const QString& text);
    void SetPos(int percentage);
    void Finished();
    // Asks the listener to open the finished file: "OpenFile <path>"; false when not sent.
    bool OpenFile(const QString& path);
    // Asks the listener to show a message box (MB_* style) and waits until it is closed: the
    // button pressed (IDOK, IDCANCEL, IDYES, ...), or -1 when none listens or the listener goes
    // away before answering.
    int MessageBox(const QString& caption, const QString& text, unsigned style);
    void Close();

private:
    void send(const std::string& line);
    int m_fd = -1;
};

// A job that made no file: the job log's line `"<document>" not printed: <reason>`, the status
// window ended and the line shown through the agent as an error box under `caption` (the job
// waits until it is closed; without an agent it goes on).
void ReportJobFailure(const QString& documentName, const QString& reason, const QString& caption);

}  // namespace qx::fxc
