// The module "CommentAnnot" (CPDE_CommentAnnotModule): registers the text-markup comment
// handlers, owns the text-markup tools and their tool-pane buttons, keeps the colour and opacity
// the tools give new comments, reads the per-tool defaults and follows the property tools.
#pragma once

#include "host/host_types.h"
#include "host/module.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

using COLORREF = std::uint32_t;

class CPDE_CommentAnnotHandler;
class CPDE_CommentAnnotHilightAreaToolHandler;
class CPDE_CommentAnnotPropertyTools_Notify;
class CPDE_CommentAnnotToolHandler;
class CPDE_InkAnnotHandler;
class IPDE_App;
class IPDE_PropertyTools;
class IReader_AppEventHandler;
class IReader_DocEventHandler;

class CPDE_CommentAnnotModule : public IPDE_Module {
public:
    static constexpr COLORREF kInitialColor = 0x00FF00;  // green

    CPDE_CommentAnnotModule();
    ~CPDE_CommentAnnotModule() override;
    CPDE_CommentAnnotModule(const CPDE_CommentAnnotModule&) = delete;
    CPDE_CommentAnnotModule& operator=(const CPDE_CommentAnnotModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("CommentAnnot"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    COLORREF GetToolDefaultColor(const QByteArray& toolName);
    int GetToolDefaultOpacity(const QByteArray& toolName);
    QString GetToolDefaultAuthor(const QByteArray& toolName);
    void UpdatePropertyTools();
    void SetCurrentColor(COLORREF color);
    void SetCurrentOpacity(int opacity);
    void ConnectPropertyTools(BOOL disconnect);
    COLORREF GetCurrentColor() const { return m_color; }
    int GetCurrentOpacity() const { return m_opacity; }

    IPDE_App* GetApp() const { return m_app; }
    IPDE_PropertyTools* GetPropertyToolsObject();
    CPDE_CommentAnnotPropertyTools_Notify* GetNotify() const { return m_notify.get(); }
    // The text tool of a kind ("Highlight", ..., "Caret"), or the area tool for "AreaHighlight".
    CPDE_CommentAnnotToolHandler* GetTool(const QByteArray& kind) const;
    const std::vector<std::unique_ptr<CPDE_CommentAnnotHandler>>& Handlers() const
    {
        return m_handlers;
    }

private:
    IPDE_App* m_app = nullptr;
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_PropertyTools* m_propertyTools = nullptr;
    COLORREF m_color = kInitialColor;
    int m_opacity = 100;
    std::unique_ptr<IReader_AppEventHandler> m_appEvents;
    std::unique_ptr<IReader_DocEventHandler> m_docEvents;
    std::unique_ptr<CPDE_CommentAnnotPropertyTools_Notify> m_notify;
    std::vector<std::unique_ptr<CPDE_CommentAnnotHandler>> m_handlers;
    std::vector<std::unique_ptr<CPDE_CommentAnnotToolHandler>> m_tools;
    std::unique_ptr<CPDE_CommentAnnotHilightAreaToolHandler> m_areaTool;
    std::unique_ptr<CPDE_InkAnnotHandler> m_inkHandler;
};

// Answers the module registered as "CommentAnnot" when there is one, else loads a new one.
IPDE_Module* CreateCommentAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
CPDE_CommentAnnotModule* GetCommentAnnotModule(IPDE_App* app);
