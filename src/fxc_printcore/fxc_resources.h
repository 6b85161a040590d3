// A driver module's resources, in place of a module instance: its string table and its dialog
// templates (functions that build a dialog's controls into a widget, each control named by its
// id in the "controlId" property).
#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace qx::fxc {

using HINSTANCE = void*;
using HWND = QWidget*;

// The property that holds a control's id.
inline constexpr char kControlIdProperty[] = "controlId";
// A control's id (0 for a widget without one) and the setter.
int GetDlgCtrlID(const QWidget* control);
void SetDlgCtrlID(QWidget* control, int id);
// The first descendant of `window` with that control id; null when none.
QWidget* GetDlgItem(HWND window, int id);

class CFXC_Resources {
public:
    using Template = std::function<void(QWidget* dialog)>;
    // The module's string table: 2200 to 2240 built in.
    CFXC_Resources();
    // The string of that number, null when the table has none.
    QString String(int id) const;
    void SetString(int id, const QString& text) { m_strings[id] = text; }
    // Adds a dialog template; a template id added before keeps its first one.
    void AddTemplate(int id, Template build) { m_templates.emplace(id, std::move(build)); }
    // Builds the controls of a template into the dialog; false for an unknown template.
    bool BuildDialog(int id, QWidget* dialog) const;

    // The resources behind a module instance (null for none).
    static CFXC_Resources* Of(HINSTANCE instance) { return static_cast<CFXC_Resources*>(instance); }
    HINSTANCE Instance() { return this; }

private:
    std::map<int, QString> m_strings;
    std::map<int, Template> m_templates;
};

}  // namespace qx::fxc
