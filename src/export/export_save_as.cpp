/*
 * Offers the export types in the Save As list and writes the document when one of them is chosen.
 * The constructor builds the filter texts once from a fixed table. GetFilterExtension finds the
 * row behind a filter and leaves its type and word in members, which SaveDocument then uses for
 * the engine call and the messages. CanSaveDocument also remembers the document, as a fallback for
 * SaveDocument.
 */
#include "export/export_save_as.h"

#include <QFileInfo>

#include "export/export_dialogs.h"
#include "export/export_text.h"
#include "host/app.h"
#include "host/convert_engine.h"
#include "host/pe_document.h"
#include "pdfcore/object.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

namespace {

constexpr std::uint32_t kPermissionCopy = 16;
constexpr std::uint32_t kPermissionAccessibility = 512;

// One row ties together the list text, the text searched for, the file extension and the engine's
// type number, so a new type needs a row here and an entry in kSearchOrder.
struct FilterRow {
    const char* pattern;  // %s: string 33461
    const char* needle;   // what GetFilterExtension looks for
    const char* extension;
    // 4 marks the text row, which is written without the engine. -1 is the type of the "doc" row
    // and also the value after a failed lookup, so only m_recognised tells the two apart.
    int type;
    // Replaces %s in the message of string 33459.
    const char* word;
};

// In the order of the list.
constexpr FilterRow kRows[] = {
    {"HTML %s(*.html)|*.html", "(*.html)|*.html", "html", 1, "html"},
    {"RTF %s(*.rtf)|*.rtf", "*.rtf)|*.rtf", "rtf", 0, "rtf"},
    {"Word 97-2003 %s(*.doc)|*.doc", "(*.doc)|*.doc", "doc", -1, "word"},
    {"Word %s(*.docx)|*.docx", "(*.docx)|*.docx", "docx", 7, "word"},
    {"Excel 97-2003 %s(*.xls)|*.xls", "(*.xls)|*.xls", "xls", 2, "excel"},
    {"Excel %s(*.xlsx)|*.xlsx", "(*.xlsx)|*.xlsx", "xlsx", 8, "excel"},
    {"PowerPoint %s(*.pptx)|*.pptx", "(*.pptx)|*.pptx", "pptx", 9, "pptx"},
    {"TXT %s(*.txt)|*.txt", "(*.txt)|*.txt", "txt", 4, "text"},
};
// The search order of GetFilterExtension: "xlsx" before "xls", whose text it contains, but
// "doc" before "docx".
constexpr int kSearchOrder[] = {0, 1, 2, 3, 5, 4, 6, 7};

}  // namespace

CExport_SaveAsTypeHander::CExport_SaveAsTypeHander(IPDE_App* app, CFXExport_Module* module)
    : m_app(app)
    , m_module(module)
{
    const QString files = qx::exporting::ExportText(app, 33461);
    const bool conversions = app && app->IsContentEditingEnabled();
    for (const FilterRow& row : kRows) {
        // Without content editing only the TXT row (type 4) is listed; otherwise all rows are.
        if (!conversions && row.type != 4)
            continue;
        m_filters.push_back(
            QString::fromLatin1(row.pattern).replace(QLatin1String("%s"), files).toUtf8());
    }
}

QByteArray& CExport_SaveAsTypeHander::GetFilter(QByteArray& out, int index)
{
    out = index >= 0 && index < CountFilters() ? m_filters[size_t(index)] : QByteArray();
    return out;
}

QString& CExport_SaveAsTypeHander::GetFilterText(QString& out, const QByteArray& filter)
{
    out = QString::fromUtf8(filter);
    return out;
}

// The lookup has side effects that SaveDocument relies on. The filter with "(*.xlsx)|*.xlsx"
// matches row 5 and leaves type 8, word "excel" and extension "xlsx". With no match the extension
// is empty and m_recognised is 0.
QString& CExport_SaveAsTypeHander::GetFilterExtension(QString& out, const QByteArray& filter)
{
    for (int i : kSearchOrder) {
        const FilterRow& row = kRows[i];
        if (filter.contains(row.needle)) {
            m_type = row.type;
            m_word = QString::fromLatin1(row.word);
            m_recognised = 1;
            out = QString::fromLatin1(row.extension);
            return out;
        }
    }
    m_type = -1;
    m_recognised = 0;
    out.clear();
    return out;
}

// The extension is dropped; what counts is the type and word that the lookup leaves in the
// members.
int CExport_SaveAsTypeHander::SelectFilter(const QByteArray& filter)
{
    QString extension;
    GetFilterExtension(extension, filter);
    return 0;
}

BOOL CExport_SaveAsTypeHander::CanSaveDocument(const QByteArray& filter, IPDE_PEDocument* doc)
{
    (void)filter;
    m_document = doc ? doc->GetPDFDocument() : nullptr;
    // A "Collection" entry in the catalog marks a PDF portfolio, which these types do not accept.
    if (m_document && qx::pdfcore::catalog(*m_document).contains("Collection"))
        return 0;
    return 1;
}

// Returns 0 when the path does not fit the filter or the permissions are lacking. After that it
// returns 1 on every path, also when the user declines or the conversion fails, so 1 does not mean
// that a file was written.
int CExport_SaveAsTypeHander::SaveDocument(const QByteArray& filter, const QString& path)
{
    QString extension;
    GetFilterExtension(extension, filter);
    // A name of another type (a ".pdf" typed with this type chosen) is left to the host.
    if (!m_recognised || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        return 0;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc || !doc->CheckPermission(kPermissionCopy) ||
        !doc->CheckPermission(kPermissionAccessibility)) {
        qx::exporting::ExportMessage(m_app, 33456, qx::platform::MB_ICONINFORMATION);
        return 0;
    }
    const bool text = extension.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    IReader_ConvertEngine* engine = m_app->GetConvertEngine();
    // Text needs no engine; without one the other types are refused in so many words rather
    // than reported done with nothing written.
    if (!engine && !text) {
        qx::exporting::ExportMessage(m_app, 33459,
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING,
            qx::exporting::ExportText(m_app, 33459).replace(QLatin1String("%s"), m_word));
        return 1;
    }
    // Unsaved changes are saved into the document first, for text as well. Answering anything but
    // Yes, or a failed save, ends here with no export.
    if (doc->IsModified()) {
        const unsigned style = qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING;
        if (qx::exporting::ExportMessage(m_app, 33458, style) != qx::platform::IDYES ||
            !doc->SaveWithCallback(nullptr, 0, 0, 1))
            return 1;
        doc->ClearModified();
    }
    qx::pdfcore::Document* pdf = doc->GetPDFDocument() ? doc->GetPDFDocument() : m_document;
    if (!pdf)
        return 1;
    if (text) {
        qx::exporting::SaveDocumentText(m_app, *pdf, path);
        return 1;
    }
    // The engine takes an explicit list of 0-based pages: a three-page document gives 0, 1, 2.
    std::vector<int> pages;
    for (int i = 0; i < pdf->pageCount(); ++i)
        pages.push_back(i);
    if (!engine->ConvertDocument(m_type, path, pages, 0, m_options))
        qx::exporting::ExportMessage(m_app, 33459,
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING,
            qx::exporting::ExportText(m_app, 33459).replace(QLatin1String("%s"), m_word));
    return 1;
}
