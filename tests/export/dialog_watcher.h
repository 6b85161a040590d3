// Closes the modal dialogs the export opens, one scripted step each, and the controls by id.
#pragma once

#include <deque>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "host/lang.h"

namespace qx::exporting::test {

template <class T> T* byId(QWidget* dialog, int id)
{
    for (T* child : dialog->findChildren<T*>())
        if (qx::host::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// Each modal dialog that shows runs the next step (a dialog without one is cancelled); the
// class names of the dialogs shown are kept in order.
class DialogWatcher : public QObject {
public:
    DialogWatcher() { qApp->installEventFilter(this); }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }
    std::deque<std::function<void(QDialog*)>> steps;
    QList<QByteArray> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || !dialog->isModal())
            return false;
        shown << dialog->metaObject()->className();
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

}  // namespace qx::exporting::test
