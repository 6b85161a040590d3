// The bases of every dialog and property page: the program's theme, its dialog scroll bars on
// request, texts from the current language file by dialog id, and right-to-left mirroring that
// follows the owning frame. The start-up runs once, when the dialog is first shown.
#pragma once

#include "editing/resource_mgr.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QDialog>

#include <cstdint>
#include <functional>

class IPDE_App;

namespace qx::editing {

// What the dialog bases ask of the program while a dialog starts up. The program installs the
// UI manager's dialog scroll bars and theme here, and may install the language service in
// place of the host's dialog localisation. An empty hook does nothing, except localizeDialog,
// which then goes to IPDE_App::LocalizeDialog (with a resource manager) or
// IPDE_App::LocalizeModuleDialog (without).
struct DialogHooks {
    std::function<void(IPDE_App* app, QWidget* dialog)> attachScrollBar;
    std::function<void(IPDE_App* app, QWidget* dialog)> applyTheme;
    std::function<void(IPDE_App* app, CFX_ResourceMgr* resources, const QByteArray& section,
        QWidget* dialog, int dialogId)>
        localizeDialog;
};

void setDialogHooks(DialogHooks hooks);
const DialogHooks& dialogHooks();

}  // namespace qx::editing

class CPDE_Dialog : public QDialog {
    Q_OBJECT
public:
    // Without a pack the dialog is the program's own; with one, its template comes from a
    // CPDE_ResourceMgrEx over the pack.
    CPDE_Dialog(std::uint32_t templateId, QWidget* parent, IPDE_App* app, IPDE_ResourcePack* pack,
        QByteArray section, BOOL applyTheme, BOOL attachScrollBar, BOOL localize);
    ~CPDE_Dialog() override;

    // Runs the dialog; -1 when its template was not found in the pack.
    int DoModal();

    // The start-up steps after the window exists; derived dialogs call the base first and then
    // fill their controls. Returns TRUE.
    virtual BOOL OnInitDialog();
    // Mirrors the dialog when the owning frame is laid out right to left. Returns TRUE.
    virtual BOOL OnNcCreate();

    std::uint32_t GetTemplateId() const { return m_templateId; }
    std::uint16_t GetLocalizeId() const { return m_localizeId; }
    const QByteArray& GetStringSection() const { return m_section; }
    CFX_ResourceMgr* GetResourceMgr() const { return m_resourceMgr; }
    const void* GetTemplateMemory() const { return m_templateMemory; }
    IPDE_App* GetApp() const { return m_app; }

protected:
    enum class Kind { Modal, Page };
    CPDE_Dialog(Kind kind, std::uint32_t templateId, QWidget* parent, IPDE_App* app,
        IPDE_ResourcePack* pack, QByteArray section, BOOL applyTheme, BOOL attachScrollBar,
        BOOL localize);

    void showEvent(QShowEvent* event) override;
    // Texts from the language file under the section and the localisation id.
    void localizeTexts();

private:
    std::uint32_t m_templateId;
    std::uint16_t m_localizeId = 0;
    QByteArray m_section;
    BOOL m_applyTheme;
    BOOL m_attachScrollBar;
    BOOL m_localize;
    CPDE_ResourceMgrEx* m_resourceMgr = nullptr;
    void* m_templateMemory = nullptr;
    IPDE_App* m_app;
    Kind m_kind;
    bool m_started = false;
};

// The base of dialogs that want the framework's extended dialog; the same start-up.
class CPDE_DialogEx : public CPDE_Dialog {
    Q_OBJECT
public:
    using CPDE_Dialog::CPDE_Dialog;
};

// The base of property-box and preference pages. With a pack the page becomes a modeless child
// of the parent at once.
class CPDE_PageDialog : public CPDE_Dialog {
    Q_OBJECT
public:
    CPDE_PageDialog(std::uint32_t templateId, QWidget* parent, IPDE_App* app,
        IPDE_ResourcePack* pack, QByteArray section, BOOL applyTheme, BOOL attachScrollBar,
        BOOL localize);

    // Re-texts the page whatever the localise flag; pages call it once their window exists.
    void TranslateTexts() { localizeTexts(); }
};
