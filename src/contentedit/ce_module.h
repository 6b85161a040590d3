// The content-editing module "EditContent": it owns the three content-editing tools and the
// per-document paragraph store, adds the content-editing entries of the task pane "EditingTools"
// and offers ITouchup to other features.
#pragma once

#include "contentedit/ce_add_text_tool.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_events.h"
#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_para_store.h"
#include "contentedit/ce_struct_recorder.h"
#include "host/handlers.h"
#include "host/module.h"
#include "host/tool.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class CPDE_CE_Notify;
struct PDE_TaskPaneItem;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

// The service interface of the content-editing module.
class ITouchup {
public:
    virtual void DropPageParagraphs(
        IPDE_PEDocument* doc, const std::set<int>& pages, int keepStreams) = 0;
    virtual CPDE_CE_StructChangeResult BeginStructureChange(const CPDE_CE_StructChange& page) = 0;
    virtual CPDE_CE_StructChangeResult EndStructureChange(CPDE_CE_StructChange& change) = 0;

protected:
    ~ITouchup() = default;
};

class CPDE_CE_Module : public IPDE_Module, public ITouchup {
public:
    CPDE_CE_Module(PDE_HINSTANCE instance, IPDE_App* app);
    ~CPDE_CE_Module() override;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("EditContent"); }
    BOOL LoadFrameUI() override;
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    void DropPageParagraphs(
        IPDE_PEDocument* doc, const std::set<int>& pages, int keepStreams) override;
    CPDE_CE_StructChangeResult BeginStructureChange(const CPDE_CE_StructChange& page) override;
    CPDE_CE_StructChangeResult EndStructureChange(CPDE_CE_StructChange& change) override;

    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    CPDE_CE_POEventHandler* m_poEvents = nullptr;
    CPDE_CE_UndoEvertHandler* m_undoEvents = nullptr;
    CPDE_CE_DocEventHandler* m_docEvents = nullptr;
    CPDE_CE_DocPropertyHandler* m_docPropertyEvents = nullptr;
    CPDE_CE_AppEventHandler* m_appEvents = nullptr;
    CPDE_CE_EditToolHandler* m_editTool = nullptr;
    CPDE_CE_AddTextToolHandler* m_addTextTool = nullptr;
    CPDE_CE_ImageEditToolHandler* m_imageTool = nullptr;
    // The format toolbar's receiver the text tools install.
    CPDE_CE_Notify* m_formatNotify = nullptr;
    CPDE_CE_ParaStructStore* m_paraStore = nullptr;
    CPDE_CE_ParaStructRecorder* m_recorder = nullptr;
};

// The module, found once by its registered name and cached (Load sets the cache too).
CPDE_CE_Module* GetContentEditModule(IPDE_App* app);

// The factory of the module table's row: constructs the module and loads it.
IPDE_Module* CreateContentEditModule(PDE_HINSTANCE instance, IPDE_App* app);

// The data of one task-pane entry of the module.
struct CPDE_CE_ButtonData {
    IPDE_App* app = nullptr;
    CPDE_CE_ToolBase* tool = nullptr;  // null for the format window
};

namespace qx::contentedit {
// The entries' callbacks (the tool pane and task pane call them with the entry's data).
void ExecuteSwitchTool(void* data);
void ExecuteAddImage(void* data);
BOOL IsToolEntryEnabled(void* data);
BOOL IsToolEntryChecked(void* data);
void FreeButtonData(void* data);
void CreateFormatWindow(PDE_TaskPaneItem* item);
}  // namespace qx::contentedit
