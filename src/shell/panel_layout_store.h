// The per-document arrangements of the navigation panels, kept for the session: a frame records
// its panels when it closes, a frame opening the same file later gets them back.
#pragma once

#include "ui/nav_panel.h"

#include <QHash>
#include <QString>

class CPE_PanelLayoutHistory : public IPE_PanelLayoutStore {
public:
    static CPE_PanelLayoutHistory& Instance();

    const CPE_PanelLayoutRecord* FindPanelLayout(const QString& documentPath) override;
    // Keeps the manager's saved states and sizes for the document; no states drop its record.
    void RecordPanelLayout(const QString& documentPath, const CPE_NavPanelMgr& mgr);
    void Clear() { m_records.clear(); }

private:
    static QString keyOf(const QString& path) { return path.toCaseFolded(); }
    QHash<QString, CPE_PanelLayoutRecord> m_records;
};
