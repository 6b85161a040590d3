// The tool registry, the current and previous tool, and the host's own tools.
#include "host/app_impl.h"

#include "host/builtin_tools.h"
#include "platform/messages.h"

#include <algorithm>

namespace {

// Process-wide, like the instance itself.
IPDE_Tool* s_currentTool = nullptr;
// Neither pointer owns its tool. Both must be cleared before a tool they name is deleted, as
// ReleaseBuiltinTools does.
IPDE_Tool* s_previousTool = nullptr;

// Removes every occurrence and deletes nothing. Callers with a derived pointer name T themselves,
// since the list and the pointer would otherwise deduce different types.
template <class T> void eraseAll(std::vector<T*>& list, T* entry)
{
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

}  // namespace

// Forgets both tools without telling them: no OnDeactivate is called and no change is announced.
void CPE_AppImpl::ClearToolState()
{
    s_currentTool = nullptr;
    s_previousTool = nullptr;
}

BOOL CPE_AppImpl::RegisterTool(IPDE_Tool* tool)
{
    // The tool is listed before OnRegister runs, so it can already be found by name from there. A
    // null is stored too, and CountTools and GetTool include it, which is why the loops over
    // m_tools test each entry.
    m_tools.push_back(tool);
    if (tool)
        tool->OnRegister(this);
    return 1;
}

int CPE_AppImpl::CountTools()
{
    return static_cast<int>(m_tools.size());
}

IPDE_Tool* CPE_AppImpl::GetTool(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < m_tools.size()
        ? m_tools[static_cast<std::size_t>(index)]
        : nullptr;
}

IPDE_Tool* CPE_AppImpl::GetToolByName(const QByteArray& name)
{
    for (IPDE_Tool* tool : m_tools) {
        if (tool && tool->GetName() == name)
            return tool;
    }
    return nullptr;
}

IPDE_Tool* CPE_AppImpl::GetCurrentTool()
{
    return s_currentTool;
}

IPDE_Tool* CPE_AppImpl::GetPreviousTool()
{
    return s_previousTool;
}

BOOL CPE_AppImpl::IsHandToolCurrent()
{
    IPDE_Tool* hand = GetToolByName(QByteArrayLiteral("Hand"));
    // The test for null matters: with no "Hand" tool registered and no current tool, two null
    // pointers would compare equal.
    return hand && hand == s_currentTool;
}

// With post set the pointer travels in a message, so the tool has to live until that message is
// handled. Without a main message target the posted request is dropped.
void CPE_AppImpl::SetCurrentTool(IPDE_Tool* tool, int parameter, BOOL post)
{
    if (post) {
        // The main window's handler switches later, outside the caller's mouse or command handler.
        if (m_mainMessages)
            m_mainMessages->postMessage(qx::host::kMsgSwitchTool, qx::platform::toWParam(tool),
                static_cast<qx::platform::LParam>(parameter));
        return;
    }
    SwitchTool(tool, parameter);
}

void CPE_AppImpl::SetCurrentToolByName(const QByteArray& name, int parameter)
{
    // An unknown name gives null, and the switch then leaves no tool current.
    SwitchTool(GetToolByName(name), parameter);
}

// The one place where tools change hands. The order is: clear the selection, deactivate the old
// tool, set both pointers, activate the new tool, tell the listeners. Choosing the current tool
// again skips all the calls, but still records it as the previous tool.
void CPE_AppImpl::SwitchTool(IPDE_Tool* newTool, int parameter)
{
    IPDE_Tool* oldTool = s_currentTool;
    const bool changes = oldTool != newTool;
    IPDE_PEDocument* doc = m_activeDocument;
    if (changes && doc) {
        if (m_documentServices.clearSelection)
            m_documentServices.clearSelection(doc);
        if (m_viewChangeListener)
            m_viewChangeListener->OnViewChange();
    }
    // While the old tool is being deactivated, GetCurrentTool answers null, so code called from
    // there finds no active tool.
    s_currentTool = nullptr;
    if (changes) {
        if (oldTool)
            oldTool->OnDeactivate();
        else if (doc && m_documentServices.clearFocusAnnot)
            m_documentServices.clearFocusAnnot(doc);
    }
    s_previousTool = oldTool;
    // Set before OnActivate, so the new tool already sees itself as current and the old one as
    // previous.
    s_currentTool = newTool;
    if (changes) {
        if (newTool)
            newTool->OnActivate(parameter);
        FireToolChanged(oldTool, newTool);
    }
}

BOOL CPE_AppImpl::RegisterBuiltinTools()
{
    const qx::host::BuiltinToolFactory& make = m_builtinToolFactory;
    m_handTool = make.handTool ? make.handTool() : nullptr;
    if (!m_handTool)
        m_handTool = new CReader_HandToolHandler;
    m_zoomTool = make.zoomTool ? make.zoomTool() : nullptr;
    if (!m_zoomTool)
        m_zoomTool = new CReader_ZoomToolHandler;
    // Registration comes before the switch, so the hand tool gets OnRegister before OnActivate.
    // The switch also makes it the current tool from the start.
    RegisterTool(m_handTool);
    RegisterDocEventHandler(m_handTool);
    SwitchTool(m_handTool, 1);
    RegisterTool(m_zoomTool);
    m_textLinkHandler = make.textLinkHandler ? make.textLinkHandler() : nullptr;
    if (!m_textLinkHandler)
        m_textLinkHandler = new CTextLinkMousePtHandler;
    m_linkAndAnnotHandler = make.linkAndAnnotHandler ? make.linkAndAnnotHandler(this) : nullptr;
    if (!m_linkAndAnnotHandler)
        m_linkAndAnnotHandler = new CLinkAndAnnotMousePtHandler;
    m_guidesLinkHandler = make.guidesLinkHandler ? make.guidesLinkHandler() : nullptr;
    if (!m_guidesLinkHandler)
        m_guidesLinkHandler = new CGuidesLinkMousePtHandler;
    RegisterMousePtHandler(m_textLinkHandler);
    RegisterMousePtHandler(m_linkAndAnnotHandler);
    RegisterMousePtHandler(m_guidesLinkHandler);
    return 1;
}

void CPE_AppImpl::ReleaseBuiltinTools()
{
    // Drop every entry that still points at them, so no list or tool pointer outlives them.
    if (m_handTool) {
        eraseAll<IPDE_Tool>(m_tools, m_handTool);
        eraseAll<IReader_DocEventHandler>(m_docEventHandlers, m_handTool);
    }
    if (m_zoomTool)
        eraseAll<IPDE_Tool>(m_tools, m_zoomTool);
    // The casts bring three different handler types to their common base, so that one loop can
    // compare them with the list's entries.
    for (IReader_MousePtHandler* h : {static_cast<IReader_MousePtHandler*>(m_textLinkHandler),
             static_cast<IReader_MousePtHandler*>(m_linkAndAnnotHandler),
             static_cast<IReader_MousePtHandler*>(m_guidesLinkHandler)}) {
        if (h)
            eraseAll(m_mousePtHandlers, h);
    }
    delete m_handTool;
    delete m_zoomTool;
    delete m_textLinkHandler;
    delete m_linkAndAnnotHandler;
    delete m_guidesLinkHandler;
    // With the members null a second call finds nothing to erase, and its deletes act on null,
    // which does nothing.
    m_handTool = nullptr;
    m_zoomTool = nullptr;
    m_textLinkHandler = nullptr;
    m_linkAndAnnotHandler = nullptr;
    m_guidesLinkHandler = nullptr;
    s_currentTool = nullptr;
    s_previousTool = nullptr;
}

IReader_MousePtHandler* CPE_AppImpl::GetCurrentMousePtHandler()
{
    return s_currentTool ? s_currentTool->GetMousePtHandler() : nullptr;
}

void CPE_AppImpl::SetActiveDocument(IPDE_PEDocument* doc)
{
    // Stored before the switch, because SwitchTool clears the selection of m_activeDocument and
    // must act on the new document. A null document leaves the current tool as it is.
    m_activeDocument = doc;
    if (doc && s_currentTool && !s_currentTool->KeepOnDocumentSwitch())
        SwitchTool(m_handTool, 0);
}
