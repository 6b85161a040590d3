// The page class template's members that need the property sheet.
#pragma once

#include "fxc_printcore/fxc_property_sheet.h"

#include <QWidget>

namespace qx::fxc {

template <class Page> void CFXC_PropertyPageOf<Page>::RegisterPageProc()
{
    if (IFXC_PropertyProcMap* map = CurrentPropertyProcMap())
        map->SetPageProc(GetPageId(), &CFXC_PropertyPageOf::PageProc);
    s_current = this;
}

template <class Page> HWND CFXC_PropertyPageOf<Page>::ParentOf(HWND window)
{
    return window ? window->parentWidget() : nullptr;
}

}  // namespace qx::fxc
