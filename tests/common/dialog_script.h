// Answers the modal dialogs a test makes the program show: one step per dialog, in order, run
// once the dialog is on screen; a dialog without a step is cancelled.
#pragma once

#include "editing/page_input_edit.h"
#include "host/lang.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace qx::test {

// Answers the next modal dialogs of the program, one step each, once each is shown.
class DialogScript : public QObject {
public:
    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }
    std::deque<std::function<void(QDialog*)>> steps;
    QList<QByteArray> shown;  // the class names of the dialogs seen, in order
    bool modalOnly = false;   // leave modeless dialogs alone

    template <class T> static T* findById(QWidget* dialog, int id)
    {
        for (T* child : dialog->findChildren<T*>())
            if (qx::host::GetDlgCtrlID(child) == id)
                return child;
        return nullptr;
    }
    // Types the range, ticks the check boxes given by id, presses OK.
    static std::function<void(QDialog*)> rangeAndOk(
        int editId, const QString& range, std::vector<int> checks = {})
    {
        return [=](QDialog* dialog) {
            auto* edit = findById<CGW_PageInputEdit>(dialog, editId);
            ASSERT_NE(edit, nullptr);
            edit->setText(range);
            for (int id : checks)
                findById<QCheckBox>(dialog, id)->setChecked(true);
            findById<QPushButton>(dialog, 1)->click();
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || (modalOnly && !dialog->isModal()))
            return false;
        shown << dialog->metaObject()->className();
        // A dialog without a step is cancelled.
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
