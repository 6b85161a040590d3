/*
 * Keeps the pages added by plug-ins in order and maps page ids to dialog procedures. The sheet
 * holds bare pointers and does not delete a page, so a page must live as long as the sheet is
 * used.
 */
#include "fxc_printcore/fxc_property_sheet.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_window.h"

namespace qx::fxc {

void CFXC_PropertySheet::AddPage(CFXC_PropertyPage* page)
{
    if (!page)
        return;
    page->RegisterPageProc();
    m_pages.push_back(page);
}

void CFXC_PropertySheet::RemovePage(CFXC_PropertyPage*)
{
    // Pages stay for the life of the sheet; their plug-ins delete them.
}

HWND CFXC_PropertySheet::GetPageWindow(int pageId)
{
    for (CFXC_PropertyPage* page : m_pages)
        if (page->GetPageId() == pageId)
            return page->GetHWnd();
    return nullptr;
}

CFXC_PropertyPage* CFXC_PropertySheet::GetNextPage(int& position)
{
    if (position <= 0 || std::size_t(position) > m_pages.size()) {
        position = 0;
        return nullptr;
    }
    // Positions count from 1, and 0 means the end. With two pages, position 1 gives the first page
    // and becomes 2, then gives the second and becomes 0.
    CFXC_PropertyPage* page = m_pages[std::size_t(position) - 1];
    position = std::size_t(position) == m_pages.size() ? 0 : position + 1;
    return page;
}

qx::platform::UiDialogProc CFXC_PropertyProcMap::GetPageProc(int pageId)
{
    return m_procs[pageId];
}

void CFXC_PropertyProcMap::SetPageProc(int pageId, qx::platform::UiDialogProc proc)
{
    const auto it = m_procs.find(pageId);
    if (it == m_procs.end())
        m_procs.emplace(pageId, proc);
    else if (!it->second)
        it->second = proc;  // an empty entry made by a lookup holds no procedure yet
}

IFXC_PropertyProcMap* CurrentPropertyProcMap()
{
    IFXC_CoreModule* core = GetCoreModule();
    return core ? core->GetPropertyProcMap() : nullptr;
}

}  // namespace qx::fxc
