/*
 * Looks up, replaces and drops panel records in one shared hash keyed by the case-folded document
 * path; an empty path is neither looked up nor stored.
 */
#include "shell/panel_layout_store.h"

CPE_PanelLayoutHistory& CPE_PanelLayoutHistory::Instance()
{
    static CPE_PanelLayoutHistory history;
    return history;
}

const CPE_PanelLayoutRecord* CPE_PanelLayoutHistory::FindPanelLayout(const QString& documentPath)
{
    if (documentPath.isEmpty())
        return nullptr;
    auto it = m_records.constFind(keyOf(documentPath));
    // Points into the hash itself, so it must not be kept across a later RecordPanelLayout or
    // Clear.
    return it == m_records.constEnd() ? nullptr : &it.value();
}

void CPE_PanelLayoutHistory::RecordPanelLayout(
    const QString& documentPath, const CPE_NavPanelMgr& mgr)
{
    if (documentPath.isEmpty())
        return;
    if (mgr.SavedStates().empty()) {
        m_records.remove(keyOf(documentPath));
        return;
    }
    CPE_PanelLayoutRecord record;
    record.states = mgr.SavedStates();
    record.panelWidth = mgr.PanelWidth();
    record.panelHeight = mgr.PanelHeight();
    m_records.insert(keyOf(documentPath), record);
}
