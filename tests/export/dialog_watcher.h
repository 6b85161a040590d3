// Closes the modal dialogs the export opens, one scripted step each, and finds controls by id.
#pragma once

#include "dialog_script.h"

namespace qx::exporting::test {

template <class T> T* byId(QWidget* dialog, int id)
{
    return qx::test::DialogScript::findById<T>(dialog, id);
}

// The program's dialog script for modal dialogs only.
class DialogWatcher : public qx::test::DialogScript {
public:
    DialogWatcher() { modalOnly = true; }
};

}  // namespace qx::exporting::test
