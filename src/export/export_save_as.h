// The Save As file types of the export: HTML, RTF, Word, Excel and PowerPoint through the
// host's converter engine, and TXT written by the plain-text export.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "host/owner_file_type.h"

class IPDE_App;
class CFXExport_Module;
namespace qx::pdfcore {
class Document;
}

class CExport_SaveAsTypeHander : public IOwnerFileTypeHandler {
public:
    CExport_SaveAsTypeHander(IPDE_App* app, CFXExport_Module* module);

    int SaveDocument(const QByteArray& filter, const QString& path) override;
    BOOL CanSaveDocument(const QByteArray& filter, IPDE_PEDocument* doc) override;
    int CountFilters() override { return static_cast<int>(m_filters.size()); }
    QByteArray& GetFilter(QByteArray& out, int index) override;
    QString& GetFilterText(QString& out, const QByteArray& filter) override;
    QString& GetFilterExtension(QString& out, const QByteArray& filter) override;
    // Looks the filter up as GetFilterExtension does; answers 0.
    int SelectFilter(const QByteArray& filter);

    int ConversionType() const { return m_type; }
    const QString& TypeWord() const { return m_word; }

private:
    IPDE_App* m_app;
    CFXExport_Module* m_module;
    std::vector<QByteArray> m_filters;
    int m_type = -1;
    QString m_word;
    int m_recognised = 1;
    QString m_options;
    qx::pdfcore::Document* m_document = nullptr;
};
