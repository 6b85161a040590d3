// The facade the page-organizer tests give their dialogs: the active document and the
// program's string table.
#pragma once

#include "host/app.h"
#include "host/string_table.h"

class IPDE_PEDocument;

namespace qx::test {

class POTestApp : public IPDE_App {
public:
    IPDE_PEDocument* GetActiveDocument() override { return doc; }
    QString& LoadString(QString& out, IReader_ResourceProvider*, const QByteArray&, int id) override
    {
        return out = qx::host::LoadResourceString(unsigned(id));
    }
    IPDE_PEDocument* doc = nullptr;
};

}  // namespace qx::test
