// The per-user agent of the virtual printer: it listens on the status socket of the user's
// runtime folder, shows the driver's status dialog (3000) while a job prints, and opens the
// finished file when the job asks for it.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLocalServer;
class QLocalSocket;
class QProgressBar;

namespace qx::fxc {

// Dialog 3000: the status text 3001, the progress bar 3002 (0-100) and "Hide" (3003). Hiding
// it does not stop the job.
class CFXC_StatusDialog : public QDialog {
public:
    explicit CFXC_StatusDialog(QWidget* parent = nullptr);
    void SetStatusText(const QString& text);
    void SetProgress(int percentage);
    QString StatusText() const;
    int Progress() const;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_progress = nullptr;
};

class CFXC_StatusAgent {
public:
    // Opens a finished file; the desktop's handler by default.
    using Opener = std::function<void(const QString&)>;
    explicit CFXC_StatusAgent(Opener opener = {});
    ~CFXC_StatusAgent();
    CFXC_StatusAgent(const CFXC_StatusAgent&) = delete;
    CFXC_StatusAgent& operator=(const CFXC_StatusAgent&) = delete;

    // Listens on the socket; false when there is no runtime folder or another agent listens.
    bool Listen();
    // One line of the driver: "3001 <text>", "3002 <percentage>", "1124", "OpenFile <path>" or
    // "MessageBox <style> <caption>\t<text>", whose box answers through `reply` when closed.
    using Reply = std::function<void(const QByteArray&)>;
    void HandleLine(const QString& line, const Reply& reply = {});
    CFXC_StatusDialog& Dialog() { return *m_dialog; }
    // Jobs whose connection is still open.
    int Connections() const { return m_connections; }

private:
    void accept();
    void showMessageBox(const QString& argument, const Reply& reply);
    Opener m_opener;
    QLocalServer* m_server = nullptr;
    CFXC_StatusDialog* m_dialog = nullptr;
    int m_connections = 0;
    bool m_hidden = false;
};

}  // namespace qx::fxc
