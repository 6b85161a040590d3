// Answers the next modal dialogs of the program, one step each, once each is shown; a dialog
// without a step is cancelled. Steps may queue further steps (for dialogs a step opens).
#pragma once

#include "host/lang.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace qx::test {

class DialogScript : public QObject {
public:
    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }
    std::deque<std::function<void(QDialog*)>> steps;
    int shown = 0;  // dialogs seen

    template <class T> static T* findById(QWidget* dialog, int id)
    {
        for (T* child : dialog->findChildren<T*>())
            if (qx::host::GetDlgCtrlID(child) == id)
                return child;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        ++shown;
        std::function<void(QDialog*)> step = [](QDialog* d) { d->reject(); };
        if (!steps.empty()) {
            step = std::move(steps.front());
            steps.pop_front();
        }
        QPointer<QDialog> guarded = dialog;
        QTimer::singleShot(0, dialog, [guarded, step] {
            if (guarded)
                step(guarded);
        });
        return false;
    }
};

}  // namespace qx::test
