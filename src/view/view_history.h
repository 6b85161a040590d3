// CPE_ViewHistory: how each recently viewed file was last shown (page, position, zoom, layout,
// cover page), read from "Setting\History\LastFile" (one numbered subkey per file, at most the
// MaxItemSize preference of them) and kept in memory for the run; a view that closes records its
// state at the front, a view that opens the same file restores it.
#pragma once

#include "view/view.h"

#include <QString>
#include <QStringList>

#include <vector>

class IReader_RegistryManager;

class CPE_ViewHistory : public IPE_FileViewHistory {
public:
    void SetMaxCount(int count) { m_max = count; }
    // Reads the file keys of the stored entries; their values are read on first use.
    void Load(IReader_RegistryManager* registry);
    int Count() const { return int(m_entries.size()); }

    // Fields: page, layout, zoom mode, x, y, zoom, cover page. Keys compare without case.
    bool Find(const QString& key, QStringList* fields) override;
    void RecordView(const QString& key, int page, int layout, int zoomMode, float x, float y,
        double zoom, BOOL coverPage) override;

private:
    struct Entry {
        QString fileKey;
        QStringList fields;
        int registryIndex = -1;
        bool loaded = false;
    };
    void loadDetails(Entry& entry);

    IReader_RegistryManager* m_registry = nullptr;
    int m_max = 50;
    std::vector<Entry> m_entries;
};
