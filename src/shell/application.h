// The program's application object: Qt's event delivery with a last-resort catch. An error that
// no entry point caught (a core error, memory, anything thrown) ends only the event it came
// with: it is written to the log, the active document reports itself damaged once, and the
// program keeps running.
#pragma once

#include <QApplication>
#include <QString>

class CPE_Application : public QApplication {
public:
    CPE_Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Errors the catch took so far, and the message of the last one.
    static int CaughtErrors();
    static QString LastCaughtError();
};
