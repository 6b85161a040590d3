// CPE_UIMgrImpl: the message box (through the prompts layer), the search-busy message and the
// right-to-left layout of windows.
#include "ui/ui_manager_impl.h"

#include "host/app.h"
#include "host/lang.h"
#include "platform/prompts.h"
#include "ui/ui_manager_services.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace {

constexpr int kProductNameText = 5238;
constexpr int kSearchBusyText = 5213;

// Reads the dynamic property "qx_window_class". A null widget, or one without the property, gives
// an empty array, which equals none of the class names compared below.
QByteArray windowClassOf(const QWidget* w)
{
    return w ? w->property("qx_window_class").toByteArray() : QByteArray();
}

bool isView(const QWidget* w)
{
    const QByteArray cls = windowClassOf(w);
    return cls == "CView" || cls == "CPE_View";
}

// Windows that keep their left-to-right layout in a right-to-left language.
bool keepsLeftToRight(const QWidget* w)
{
    if (isView(w) || qobject_cast<const QToolBar*>(w))
        return true;
    const QByteArray cls = windowClassOf(w);
    return cls == "CBCGPToolBar" || cls == "CBCGPDockBar" || cls == "CAdvWnd";
}

// A docked QDockWidget does not count; only one that is currently floating, or a widget tagged
// with the mini-frame class.
bool isFloatingMiniFrame(const QWidget* w)
{
    if (windowClassOf(w) == "CBCGPMiniFrameWnd")
        return true;
    const auto* dock = qobject_cast<const QDockWidget*>(w);
    return dock && dock->isFloating();
}

bool hasRightToLeftLayout(const QWidget* w)
{
    return w->layoutDirection() == Qt::RightToLeft;
}

}  // namespace

int CPE_UIMgrImpl::MessageBox(
    const QString& text, unsigned style, QString caption, void* checkBox, int value, PDE_HWND owner)
{
    (void)value;
    qx::platform::MessageBoxRequest request;
    request.text = text;
    // A caption given by the caller wins; otherwise the product name is loaded. With neither a
    // caption nor an application the request keeps its default caption.
    if (!caption.isEmpty()) {
        request.caption = caption;
    } else if (m_app) {
        QString name;
        m_app->LoadString(name, nullptr, qx::host::kProgramSection, kProductNameText);
        request.caption = name;
    }
    request.flags = style;
    if (m_app && m_app->IsRightToLeftLanguage())
        request.flags |= qx::ui::MB_RTLREADING;

    // The owner is used as given. Without one the active window serves, but a popup menu is
    // short-lived and makes a poor parent, so the main window replaces it. No active window leaves
    // the parent null.
    QWidget* parent = owner;
    if (!parent) {
        parent = QApplication::activeWindow();
        if (qobject_cast<QMenu*>(parent))
            parent = m_app ? m_app->GetMainWindowHandle() : nullptr;
    }

    // The pointer is untyped and cast unchecked, so callers must pass a PDE_MessageBoxCheckBox or
    // null.
    auto* record = static_cast<PDE_MessageBoxCheckBox*>(checkBox);
    if (record && record->showCheckBox) {
        request.checkBox = true;
        if (record->checkBoxLabel && m_app)
            m_app->LoadString(
                request.checkText, nullptr, qx::host::kProgramSection, record->checkBoxLabel);
        request.checkState = record->checked;
        // Points into the caller's record, which must therefore stay alive until messageBox
        // returns.
        request.checkStateOut = &record->checked;
    }
    return qx::platform::prompter().messageBox(request, parent);
}

BOOL CPE_UIMgrImpl::ShowSearchBusyMessage()
{
    QString text;
    if (m_app)
        m_app->LoadString(text, nullptr, qx::host::kProgramSection, kSearchBusyText);
    // The empty caption makes MessageBox fall back to the product name, and the null owner to the
    // active window.
    MessageBox(text, qx::platform::MB_ICONINFORMATION, QString(), nullptr, 0, nullptr);
    return 1;
}

void CPE_UIMgrImpl::ApplyLayoutDirection(QWidget* window, int nested)
{
    if (!window)
        return;
    if (m_app && m_app->IsRightToLeftLanguage()) {
        // Stopping here also leaves the whole subtree alone. WA_SetLayoutDirection separates a
        // direction set on the widget itself from one inherited from its parent, so a merely
        // inherited right-to-left still gets set explicitly.
        if (keepsLeftToRight(window) ||
            (window->testAttribute(Qt::WA_SetLayoutDirection) && hasRightToLeftLayout(window)))
            return;
        window->setLayoutDirection(Qt::RightToLeft);
    } else {
        if (isView(window) || !hasRightToLeftLayout(window))
            return;
        window->setLayoutDirection(Qt::LeftToRight);
    }
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            ApplyLayoutDirection(child, 1);
    // Only the outermost call looks for floating frames. The recursive calls pass 1, so children
    // and siblings do not start that search again.
    if (nested)
        return;
    const QWidgetList siblings = window->parentWidget()
        ? window->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)
        : QApplication::topLevelWidgets();
    for (QWidget* sibling : siblings) {
        if (sibling == window || !isFloatingMiniFrame(sibling))
            continue;
        ApplyLayoutDirection(sibling, 1);
        sibling->update();
    }
}
