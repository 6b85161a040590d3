// CPE_ViewHistory: how each recently viewed file was last shown (page, position, zoom, layout,
// cover page and the docking navigation panels of its frame), one CPE_HistoryEx per file, most
// recently recorded first. Load reads only the file names of "Setting\History\LastFile\<n>" (at
// most the MaxItemSize preference of them); an entry's values and panels are read once, when a
// view of that file looks it up. Entries recorded during a run stay in memory only.
#pragma once

#include "view/view.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IReader_RegistryManager;

// One docking navigation panel of a frame, as its frame saved it. An empty rectangle was not
// stored.
struct CPE_PanelState {
    int count = 0;  // tabs of the tabbed bar holding the panel
    int id = 0;     // the panel bar's control id
    int index = 0;  // 1-based position in that bar
    int isFloating = 0;
    int isTabbed = 0;
    int isVisible = 0;
    int mruWidth = 0;   // docking value, given back unchanged
    int parentWnd = 0;  // the tabbed bar's control id
    int pinState = 0;   // docking value, given back unchanged
    int recentFrameAlignment = 0;
    int recentRowIndex = 0;
    QRect rectRecentDocked;
    QRect rectRecentFloat;
    QString name;
    int active = 0;
};

// The record of one file. The view values are kept as the texts they are stored as.
class CPE_HistoryEx {
public:
    QString x;          // "%f"
    QString y;          // "%f"
    QString fileKey;    // the absolute path with links resolved
    QString page;       // zero-based, "%d"
    QString zoom;       // "%f", 1.0 = 100 %
    QString zoomMode;   // "%d"
    QString facing;     // "%d"
    QString layout;     // "%d", 0-3
    QString coverPage;  // "%d"
    std::vector<CPE_PanelState> panelStates;
    int leftWidth = 0;
    int bottomHeight = 0;
    BOOL loaded = 0;
    int registryIndex = -1;  // n - 1 of the subkey n it was read from; -1 when recorded

    // Reads the values and panel states from the entry's subkey, once.
    void LoadDetails(IReader_RegistryManager* registry);
    // Copies the states position by position; states beyond the copied ones stay.
    void CopyPanelStates(const std::vector<CPE_PanelState>& states);
};

class CPE_ViewHistory : public IPE_FileViewHistory {
public:
    void SetMaxCount(int count) { m_max = count; }
    int GetMaxCount() const { return m_max; }
    // Reads the file keys of the stored entries (their values are read on first use).
    void Load(IReader_RegistryManager* registry);
    int Count() const { return int(m_entries.size()); }
    // The entry, or null outside the list.
    CPE_HistoryEx* GetAt(int index) const;
    // The first entry whose key equals the file's key without regard to case, its details
    // loaded; nothing with a maximum of 0 or an empty key.
    BOOL Find(const QString& path, CPE_HistoryEx** entry, int* index);

    // ---- IPE_FileViewHistory ----
    // Fields: page, layout, zoom mode, x, y, zoom, cover page; false for an entry that holds
    // only panels.
    bool Find(const QString& path, QStringList* fields) override;
    // Puts the file's entry first with the view's values.
    void RecordView(const QString& path, int page, int layout, int zoomMode, float x, float y,
        double zoom, BOOL coverPage) override;

    // The frame's panels, left width and bottom height join the file's entry, which moves first
    // (a new one when there is none and states are given).
    void RecordFramePanels(const QString& documentPath, const std::vector<CPE_PanelState>& states,
        int leftWidth, int bottomHeight);

private:
    // The file's entry taken out of the list; a new one (or null) when there is none.
    std::unique_ptr<CPE_HistoryEx> takeEntry(const QString& path, bool create);

    IReader_RegistryManager* m_registry = nullptr;
    int m_max = 50;
    std::vector<std::unique_ptr<CPE_HistoryEx>> m_entries;
};

namespace qx::view {
// The key of a file in the view history: its absolute path with links resolved.
QString ViewHistoryFileKey(const QString& path);
// The history that the views read and write is the host's store (made on its first use).
void UseHostViewHistory(bool use);
}  // namespace qx::view
