// The built-in module contract: every feature module implements IPDE_Module and is created by a
// factory function that the host calls once while it loads the modules.
#pragma once

#include "host/host_types.h"

#include <QByteArray>

class IPDE_App;

class IPDE_Module {
public:
    virtual ~IPDE_Module() = default;

    // Keeps the facade, creates the module's objects and registers its handlers, tools and
    // services with the host. Every module answers 1.
    virtual BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) = 0;
    // Deletes the module; called once when the host tears down.
    virtual void Release() = 0;
    // The module's unique registered name ("Undo", "BaseAnnot", ...).
    virtual QByteArray GetName() = 0;
    // Adds the module's menu items to the main frame.
    virtual BOOL LoadFrameUI() = 0;
    // Adds the module's tool buttons to the named toolbar groups.
    virtual BOOL LoadToolbarUI() = 0;
    // Reserved; empty in every module and never called.
    virtual void Reserved() = 0;
    // Shows (showCmd 5) or hides the module's own toolbar.
    virtual void ShowModuleToolbar(int reserved, int showCmd)
    {
        (void)reserved;
        (void)showCmd;
    }
    // A command addressed to the module by the main frame.
    virtual void OnCommand(int commandId) { (void)commandId; }
};

// A module factory: (the host's instance handle, the facade) -> a loaded module, or null.
using PDE_ModuleFactory = IPDE_Module* (*)(PDE_HINSTANCE instance, IPDE_App* app);

namespace qx::host {

// The rows of the built-in module table, in the order in which the factories run.
enum ModuleRow : int {
    kRowSysHandle,      // CPDE_SysHandleModule      "SystemHandle"
    kRowPropertyBox,    // CRP_Module                "PropertyBox"
    kRowUndo,           // CPDE_UndoModule           "Undo"
    kRowClipboard,      // CPDE_ClipboardModule      "Clipboard"
    kRowBaseAnnot,      // CPDE_AnnotModule          "BaseAnnot"
    kRowFormatTool,     // CPDE_FormatToolModule     "Toolbar"
    kRowPagesPanel,     // CPagesPanelController     "Pages"
    kRowBookmarkPanel,  // CBmkPanelController       "NavPanel_Bookmark"
    kRowBaseForm,       // CBF_Module                "BaseForm"
    kRowCommonDialogs,  // CPDE_CMDlg_Module         "CommnCtrls"
    kRowFormFiller,     // CFFL_Module               "FormFiller"
    kRowLinkAnnot,      // CPDE_LinkAnnotModule      "LinkAnnot"
    kRowMarkupAnnot,    // CPDE_MarkupAnnotModule    "MarkupAnnot"
    kRowFreeText,       // CPDE_FreeTextAnnotModule  "FreeText"
    kRowDrawingAnnot,   // CPDE_DrawingAnnotModule   "jkw_drawingannot"
    kRowCommentAnnot,   // CPDE_CommentAnnotModule   "CommentAnnot" (look-up first)
    kRowTextAnnot,      // CPDE_TextAnnotModule      "TextAnnot"
    kRowTextSelect,     // CPDE_TextSelModule        "Select Text"
    kRowPageDesign,     // CPDE_PageDesignModule     "PageDesign" (look-up first)
    kRowPageOrganizer,  // CPDE_POModule             "PageOrganizer"
    kRowSecurity,       // CPDE_ProtectorModule      "Security"
    kRowEditContent,    // CPDE_CE_Module            "EditContent"
    kRowSignature,      // CSG_Module                "Signature" (look-up first)
    kRowExport,         // CFXExport_Module          "ConvertPDF"
    kRowTextFind,       // CFindToolModule           "ModuleName_TextFindTool"
    kModuleRowCount
};

struct ModuleTableRow {
    const char* moduleClass;
    const char* registeredName;
    bool lookUpFirst;  // the factory returns an already loaded module of that name
};

inline constexpr ModuleTableRow kModuleTable[kModuleRowCount] = {
    {"CPDE_SysHandleModule", "SystemHandle", false},
    {"CRP_Module", "PropertyBox", false},
    {"CPDE_UndoModule", "Undo", false},
    {"CPDE_ClipboardModule", "Clipboard", false},
    {"CPDE_AnnotModule", "BaseAnnot", false},
    {"CPDE_FormatToolModule", "Toolbar", false},
    {"CPagesPanelController", "Pages", false},
    {"CBmkPanelController", "NavPanel_Bookmark", false},
    {"CBF_Module", "BaseForm", false},
    {"CPDE_CMDlg_Module", "CommnCtrls", false},
    {"CFFL_Module", "FormFiller", false},
    {"CPDE_LinkAnnotModule", "LinkAnnot", false},
    {"CPDE_MarkupAnnotModule", "MarkupAnnot", false},
    {"CPDE_FreeTextAnnotModule", "FreeText", false},
    {"CPDE_DrawingAnnotModule", "jkw_drawingannot", false},
    {"CPDE_CommentAnnotModule", "CommentAnnot", true},
    {"CPDE_TextAnnotModule", "TextAnnot", false},
    {"CPDE_TextSelModule", "Select Text", false},
    {"CPDE_PageDesignModule", "PageDesign", true},
    {"CPDE_POModule", "PageOrganizer", false},
    {"CPDE_ProtectorModule", "Security", false},
    {"CPDE_CE_Module", "EditContent", false},
    {"CSG_Module", "Signature", true},
    {"CFXExport_Module", "ConvertPDF", false},
    {"CFindToolModule", "ModuleName_TextFindTool", false},
};

// The factories of the table, one per row. The module libraries sit above the host, so the
// program fills in the factory of every module that is built before the host loads the modules
// (CPE_AppImpl::SetModuleFactory); a row whose module is not built yet has no factory and creates
// nothing, and loading goes on with the next row.
class ModuleFactoryTable {
public:
    // False for a row outside the table.
    bool set(int row, PDE_ModuleFactory factory)
    {
        if (row < 0 || row >= kModuleRowCount)
            return false;
        m_factories[row] = factory;
        return true;
    }
    PDE_ModuleFactory get(int row) const
    {
        return row >= 0 && row < kModuleRowCount ? m_factories[row] : nullptr;
    }

private:
    PDE_ModuleFactory m_factories[kModuleRowCount] = {};
};

// The plain factory: construct, Load with the instance and the facade (its answer is not
// examined), return the module. Use as `&qx::host::plainModuleFactory<CPDE_UndoModule>`.
template <class Module> IPDE_Module* plainModuleFactory(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new Module();
    module->Load(instance, app);
    return module;
}

}  // namespace qx::host
