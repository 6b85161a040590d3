/*
 * Wraps Qt's event delivery in a try block so that an exception leaving a handler is counted,
 * logged and reported instead of unwinding through the event loop. notify() turns each kind of
 * exception into a message for noteEscapedError(), which keeps the count and last text in
 * file-level variables that the static getters read.
 */
#include "shell/application.h"

#include "document/core_entry.h"
#include "host/app_impl.h"
#include "pdfcore/context.h"

#include <exception>

namespace {

int g_caught = 0;
QString g_lastError;

void noteEscapedError(const QString& message) noexcept
{
    // Counted before the try block, so the count rises even when storing the message or logging
    // throws.
    ++g_caught;
    try {
        g_lastError = message;
        CPE_AppImpl* app = CPE_AppImpl::Get();
        if (app)
            app->WriteLog(QStringLiteral("Error ended an event: ") + message);
        qx::document::ReportCoreError(app ? app->GetActiveDocument() : nullptr);
    } catch (...) {
        // Reporting must not end the program either.
    }
}

}  // namespace

CPE_Application::CPE_Application(int& argc, char** argv)
    : QApplication(argc, argv)
{}

bool CPE_Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const qx::pdfcore::PdfError& e) {
        noteEscapedError(e.message());
    } catch (const std::exception& e) {
        noteEscapedError(QString::fromUtf8(e.what()));
    } catch (...) {
        noteEscapedError(QStringLiteral("unknown error"));
    }
    // Reached only after a catch; false means the event was not handled.
    return false;
}

int CPE_Application::CaughtErrors()
{
    return g_caught;
}

QString CPE_Application::LastCaughtError()
{
    return g_lastError;
}
