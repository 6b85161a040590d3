// The property sheet that collects the plug-ins' pages, and the map from page id to the page's
// dialog procedure.
#pragma once

#include "fxc_printcore/fxc_resources.h"

#include "platform/printer_ui_driver.h"

#include <map>
#include <vector>

namespace qx::fxc {

class CFXC_PropertyPage;
using BOOL = int;

class IFXC_PropertySheet {
public:
    virtual ~IFXC_PropertySheet() = default;
    // Registers the page's procedure, then appends it.
    virtual void AddPage(CFXC_PropertyPage* page) = 0;
    virtual void RemovePage(CFXC_PropertyPage* page) = 0;
    virtual void SetHostHandle(void* handle) = 0;
    virtual void* GetHostHandle() = 0;
    virtual void SetHostCallback(qx::platform::UiComPropSheetProc callback) = 0;
    virtual qx::platform::UiComPropSheetProc GetHostCallback() = 0;
    // The window of the first page with that id; null when none.
    virtual HWND GetPageWindow(int pageId) = 0;
    virtual int GetFirstPagePosition() = 0;
    // The page at position - 1; the position becomes 0 after the last.
    virtual CFXC_PropertyPage* GetNextPage(int& position) = 0;
};

class CFXC_PropertySheet : public IFXC_PropertySheet {
public:
    void AddPage(CFXC_PropertyPage* page) override;
    // The page list stays as it is.
    void RemovePage(CFXC_PropertyPage* page) override;
    void SetHostHandle(void* handle) override { m_host = handle; }
    void* GetHostHandle() override { return m_host; }
    void SetHostCallback(qx::platform::UiComPropSheetProc callback) override
    {
        m_callback = callback;
    }
    qx::platform::UiComPropSheetProc GetHostCallback() override { return m_callback; }
    HWND GetPageWindow(int pageId) override;
    int GetFirstPagePosition() override { return m_pages.empty() ? 0 : 1; }
    CFXC_PropertyPage* GetNextPage(int& position) override;

private:
    std::vector<CFXC_PropertyPage*> m_pages;
    void* m_host = nullptr;
    qx::platform::UiComPropSheetProc m_callback = nullptr;
};

class IFXC_PropertyProcMap {
public:
    virtual ~IFXC_PropertyProcMap() = default;
    // The procedure of the page id, null when none (an empty entry is made).
    virtual qx::platform::UiDialogProc GetPageProc(int pageId) = 0;
    // Inserts; an existing entry is not replaced.
    virtual void SetPageProc(int pageId, qx::platform::UiDialogProc proc) = 0;
};

class CFXC_PropertyProcMap : public IFXC_PropertyProcMap {
public:
    qx::platform::UiDialogProc GetPageProc(int pageId) override;
    void SetPageProc(int pageId, qx::platform::UiDialogProc proc) override;

private:
    std::map<int, qx::platform::UiDialogProc> m_procs;
};

// The settings core's page procedure map; null without a core.
IFXC_PropertyProcMap* CurrentPropertyProcMap();

}  // namespace qx::fxc
