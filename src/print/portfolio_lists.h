// The program's print-settings handler: the members of a portfolio (its Collection's embedded
// files) written into a private folder for the job, which goes when the job is done.
#pragma once

#include "host/print_mgr.h"

#include <QHash>
#include <QTemporaryDir>

#include <memory>

class CPDE_PortfolioPrintLists : public IReader_PrintSettingsHandler {
public:
    // Both lists name every embedded file, in name-tree order; 0 for a document without one.
    BOOL GetPrintLists(IPDE_PEDocument* doc, QStringList& first, QStringList& second) override;
    void OnPrintListsDone(IPDE_PEDocument* doc) override;

    // The folder of a document's members; empty when none is held.
    QString FolderOf(IPDE_PEDocument* doc) const;

private:
    QHash<IPDE_PEDocument*, std::shared_ptr<QTemporaryDir>> m_folders;
};
