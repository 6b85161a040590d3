// The built-in module table: loading, lookup by name, the user-interface passes and teardown.
#include "host/app_impl.h"
#include "host/tool.h"

#include <algorithm>

namespace {

// Tells each entry from the last to the first and removes it; an entry that removes itself
// while it is told is not removed twice.
template <class T, class F> void releaseFromLast(std::vector<T*>& list, F&& tell)
{
    while (!list.empty()) {
        T* entry = list.back();
        const std::size_t size = list.size();
        if (entry)
            tell(entry);
        if (list.size() == size && list.back() == entry)
            list.pop_back();
    }
}

}  // namespace

BOOL CPE_AppImpl::LoadModules()
{
    RegisterBuiltinTools();
    PDE_HINSTANCE instance = m_instance;
    for (int row = 0; row < qx::host::kModuleRowCount; ++row) {
        // Rows whose module is not built have no factory.
        PDE_ModuleFactory factory = m_moduleFactories.get(row);
        if (!factory)
            continue;
        IPDE_Module* module = factory(instance, this);
        // A look-up-first factory may hand back a module that is listed already.
        if (!module || std::find(m_modules.begin(), m_modules.end(), module) != m_modules.end())
            continue;
        m_modules.push_back(module);
        m_moduleNames.push_back(module->GetName());
    }
    m_modulesLoaded = true;
    return 1;
}

IPDE_Module* CPE_AppImpl::GetModuleByName(QByteArray name)
{
    for (std::size_t i = 0; i < m_moduleNames.size() && i < m_modules.size(); ++i) {
        if (m_moduleNames[i] == name)
            return m_modules[i];
    }
    return nullptr;
}

QByteArray CPE_AppImpl::GetModuleName(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_moduleNames.size()
        ? m_moduleNames[static_cast<std::size_t>(index)]
        : QByteArray();
}

void CPE_AppImpl::LoadModuleFrameUI()
{
    const std::vector<QByteArray> names = m_moduleNames;
    for (const QByteArray& name : names) {
        if (IPDE_Module* module = GetModuleByName(name))
            module->LoadFrameUI();
    }
}

void CPE_AppImpl::LoadModuleToolbars()
{
    const std::vector<QByteArray> names = m_moduleNames;
    for (const QByteArray& name : names) {
        if (IPDE_Module* module = GetModuleByName(name))
            module->LoadToolbarUI();
    }
}

BOOL CPE_AppImpl::Teardown()
{
    if (m_jsRuntime) {
        if (m_jsRuntimeProvider)
            m_jsRuntimeProvider->ReleaseRuntime(m_jsRuntime);
        m_jsRuntime = nullptr;
    }
    // A document still open ends its selection while the handler that holds it exists; its
    // views, destroyed later, then ask no handler of a released module.
    for (IPDE_PEDocument* doc : std::vector<IPDE_PEDocument*>(m_documents)) {
        try {
            if (doc && IsDocumentOpen(doc))
                doc->ClearSelection(1);
        } catch (...) {
            // Teardown runs from the frame's destructor: an edit that cannot end is dropped.
        }
    }
    // The UI manager removes what the modules gave it through its own teardown.
    if (m_uiTeardown)
        m_uiTeardown();

    releaseFromLast(m_tools, [](IPDE_Tool* t) { t->Release(); });
    while (!m_panels.empty()) {
        _PANELTOOLINFO* record = m_panels.back();
        m_panels.pop_back();
        if (record->handler)
            record->handler->Release();
        delete record;
    }
    releaseFromLast(m_appEventHandlers, [](IReader_AppEventHandler* h) { h->Release(); });
    releaseFromLast(m_pageEventHandlers, [](IReader_PageEventHandler* h) { h->Release(); });
    releaseFromLast(m_docEventHandlers, [](IReader_DocEventHandler* h) { h->Release(); });
    releaseFromLast(m_poEventHandlers, [](IReader_POEventHandler* h) { h->Release(); });
    m_preferenceHandlers.clear();
    m_docPropertyHandlers.clear();
    releaseFromLast(m_transHandlers, [](IReader_TransHandler* h) { h->Release(); });

    if (m_jsRuntime) {
        if (m_jsRuntimeProvider)
            m_jsRuntimeProvider->ReleaseRuntime(m_jsRuntime);
        m_jsRuntime = nullptr;
    }
    if (m_jsRuntimeProvider) {
        m_jsRuntimeProvider->Release();
        m_jsRuntimeProvider = nullptr;
    }

    // Both lists go before the first module is released, so a module that looks another up
    // while it is released finds nothing instead of a freed module, and a second teardown
    // releases nothing.
    std::vector<IPDE_Module*> modules;
    modules.swap(m_modules);
    m_moduleNames.clear();
    for (IPDE_Module* module : modules) {
        if (module)
            module->Release();
    }

    // Selection and capture handlers are not owned: those their modules left registered are
    // gone with them.
    m_selectionHandlers.clear();
    m_captureHandlers.clear();
    ReleaseBuiltinTools();
    m_modulesLoaded = false;
    return 1;
}
