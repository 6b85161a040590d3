/*
 * Exports the active document as plain text or hands it to the host's converter. Both commands ask
 * for a target through chooseTarget, which repeats the question while an existing file cannot be
 * written, and both report trouble through ExportMessage. For text, PageText builds each page,
 * TextOfPages joins them and WriteTextFile stores the result before the desktop opens it. For
 * conversion, a modified document has to be saved before the target is chosen and the engine runs.
 */
#include "export/export_text.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "export/export_dialogs.h"
#include "host/app.h"
#include "host/convert_engine.h"
#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/textpage.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/web_address.h"
#include "ui/ui_manager.h"

namespace qx::exporting {

namespace {

constexpr int kTextSaveFirst = 33458;
constexpr int kTextConvertFailed = 33459;
constexpr int kTextCannotWrite = 33460;
constexpr unsigned kSaveFlags = 1030;
const QString kBreak = QStringLiteral("\r\n");

QString chooseWithDialog(
    IPDE_App* app, const QString& extension, const QString& suggested, const QString& filter)
{
    CSaveAsSettingDlg dlg(app, 0, extension, suggested, kSaveFlags, filter,
        app ? app->GetMainWindowHandle() : nullptr, -1, 0);
    // The suffix is also set on the dialog itself, so a name typed without one can be completed.
    dlg.setDefaultSuffix(extension);
    if (!suggested.isEmpty())
        dlg.selectFile(suggested);
    return dlg.DoModal() == 1 ? dlg.GetPathName() : QString();
}

// The file choice, asked again while the chosen file exists and cannot be written and the
// user answers OK to 33460; empty when cancelled.
QString chooseTarget(IPDE_App* app, const ChooseFile& choose, const QString& extension,
    const QString& suggested, const QString& filter)
{
    for (;;) {
        const QString path = choose ? choose(extension, suggested, filter)
                                    : chooseWithDialog(app, extension, suggested, filter);
        // A cancelled choice and a usable path leave by the same return; callers tell them apart
        // by testing for an empty string.
        if (path.isEmpty() || CanWriteTarget(path))
            return path;
        const unsigned style = qx::platform::MB_OKCANCEL | qx::platform::MB_ICONWARNING;
        if (ExportMessage(app, kTextCannotWrite, style) != qx::platform::IDOK)
            return {};
    }
}

// Gives 0-based indices, as PageText expects: a count of 3 yields 0, 1, 2, and a count of 0 an
// empty list.
std::vector<int> allPages(int count)
{
    std::vector<int> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(i);
    return pages;
}

}  // namespace

int ExportMessage(IPDE_App* app, int id, unsigned style, const QString& text)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    // Without a user interface the answer is 0, which is neither OK nor Yes. The retry loops
    // therefore end instead of asking forever.
    if (!ui)
        return 0;
    return ui->MessageBox(text.isEmpty() ? ExportText(app, id) : text, style, QString(), nullptr, 0,
        app->GetMainWindowHandle());
}

QString PageText(const qx::pdfcore::Document& document, int pageIndex)
{
    if (document.isNull() || pageIndex < 0 || pageIndex >= document.pageCount())
        return {};
    // The break before the banner depends on the page index, not on the place in the output: text
    // that starts with page index 2 begins with an empty line.
    QString text = pageIndex == 0 ? QString() : kBreak;
    const QString stars(35, u'*');
    text +=
        stars + QStringLiteral(" Page ") + QString::number(pageIndex + 1) + stars + kBreak + kBreak;
    // Text is built in place, so lines read before a failure are kept along with the banner. Only
    // PdfError is absorbed; other exceptions reach the caller.
    try {
        const qx::pdfcore::TextPage page = qx::pdfcore::TextPage::load(document, pageIndex);
        for (const qx::pdfcore::TextRange& line : page.lines()) {
            const QString s = page.text(line);
            // A line that already contains CR LF is taken as it is, which avoids doubling its
            // break.
            text += s.contains(kBreak) ? s : s + kBreak;
        }
    } catch (const qx::pdfcore::PdfError&) {
        // A page whose content cannot be read keeps its banner.
    }
    return text;
}

// Follows the order of the list and repeats duplicates; indices outside the document add nothing.
QString TextOfPages(const qx::pdfcore::Document& document, const std::vector<int>& pages)
{
    QString text;
    for (int index : pages)
        text += PageText(document, index);
    return text;
}

bool WriteTextFile(const QString& path, const QString& text)
{
    // The breaks are already CR LF in the text, so it is only encoded here. The three leading
    // bytes are the UTF-8 byte order mark.
    return qx::platform::replaceFileAtomically(
        path, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8());
}

bool CanWriteTarget(const QString& path)
{
    // Existence is tested first because opening a missing file for reading and writing would
    // create it. ReadWrite does not truncate, so the probe leaves an existing file's content
    // intact.
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadWrite);
}

QString SuggestedTextName(const QString& documentPath)
{
    const QFileInfo info(documentPath);
    // The name is assembled with a dot even when there is no suffix, so the cut below works on it:
    // "a.b.pdf" gives "a.b.txt", "notes" gives "notes.txt", and an empty path gives "Default.txt".
    // The folder is dropped.
    QString name = documentPath.isEmpty()
        ? QStringLiteral("Default.pdf")
        : info.completeBaseName() + u'.' + QString(info.suffix()).remove(u'.');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name + QStringLiteral(".txt");
}

bool SaveDocumentText(IPDE_App* app, const qx::pdfcore::Document& document, const QString& path)
{
    // A null document is given no pages, so pageCount is not called on it; the empty text then
    // returns false without a message.
    const QString text =
        TextOfPages(document, allPages(document.isNull() ? 0 : document.pageCount()));
    if (text.isEmpty())
        return false;
    if (!WriteTextFile(path, text)) {
        ExportMessage(app, kTextCannotWrite, qx::platform::MB_OK | qx::platform::MB_ICONWARNING);
        return false;
    }
    qx::platform::openUrl(QUrl::fromLocalFile(path));
    return true;
}

int CExportText::Run()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return 0;
    const QString suggested = SuggestedTextName(doc->GetFilePath(1, 1));
    const QString filter = QStringLiteral("TXT (*.txt)|*txt||");
    for (;;) {
        const QString path = chooseTarget(m_app, choose, QStringLiteral("txt"), suggested, filter);
        if (path.isEmpty())
            return 0;
        // The page count comes from the host's document while the text comes from the PDF one.
        // PageText skips an index the latter does not have.
        const QString text = TextOfPages(*pdf, allPages(doc->GetPageCount()));
        if (text.isEmpty())
            return 0;
        // A file that cannot be created is reported; OK chooses another.
        if (!WriteTextFile(path, text)) {
            const unsigned style = qx::platform::MB_OKCANCEL | qx::platform::MB_ICONWARNING;
            if (ExportMessage(m_app, kTextCannotWrite, style) != qx::platform::IDOK)
                return 0;
            continue;
        }
        qx::platform::openUrl(QUrl::fromLocalFile(path));
        return 1;
    }
}

// ---- Conversion ----

const ConversionType* FindConversionType(int type)
{
    // The table is static, so the returned pointer stays valid. Type -1 is a real entry, which is
    // why an unknown type is reported by a null pointer and not by a number.
    static constexpr ConversionType kTypes[] = {
        {-1, "doc", "Word 97-2003(*.doc)|*.doc||", "word"},
        {0, "rtf", "Rich Text Format (*.rtf)|*.rtf||", "rtf"},
        {1, "html", "HTML(*.html,*.htm)|*.html,*.htm||", "html"},
        {2, "xls", "Excel 97-2003(*.xls)|*.xls||", "excel"},
        {7, "docx", "Word Document(*.docx)|*docx||", "word"},
        {8, "xlsx", "Excel(*.xlsx)|*.xlsx||", "excel"},
        {9, "pptx", "PowerPoint(*.pptx)|*.pptx||", "pptx"},
    };
    for (const ConversionType& t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

int CExportConvert::Run(int type)
{
    IReader_ConvertEngine* engine = m_app ? m_app->GetConvertEngine() : nullptr;
    const ConversionType* kind = FindConversionType(type);
    // Checked before the document is touched, so an unknown type or a missing engine causes no
    // save. A non-null engine also proves that m_app is set.
    if (!engine || !kind)
        return 0;
    IPDE_PEDocument* doc = m_app->GetActiveDocument();
    if (doc && doc->IsModified()) {
        const unsigned style = qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING;
        if (ExportMessage(m_app, kTextSaveFirst, style) != qx::platform::IDYES)
            return 0;
        if (!doc->SaveWithCallback(nullptr, 0, 0, 1))
            return 0;
        if (doc->IsModifiedOnOpen()) {
            // The path is read before the close, since doc must not be used after it.
            const QString path = doc->GetFilePath(1, 1);
            m_app->CloseDocument(doc, 0, 0, 1);
            m_app->OpenDocumentFile(path, 0, 1, QString(), 1);
        } else {
            doc->ClearModified();
        }
    }
    // Fetched again because the reopening above may have replaced the active document, or left
    // none.
    doc = m_app->GetActiveDocument();
    if (!doc)
        return 0;
    const QString source = doc->GetFilePath(1, 1);
    const QString suggested =
        source.left(source.size() - 4) + u'.' + QString::fromLatin1(kind->extension);
    const QString path = chooseTarget(m_app, choose, QString::fromLatin1(kind->extension),
        suggested, QString::fromLatin1(kind->filter));
    if (path.isEmpty())
        return 0;
    if (!engine->ConvertDocument(type, path, {}, 0, QString())) {
        // The message text has a %s placeholder, filled with the type's word: type 8 inserts
        // "excel". Passing the finished text makes ExportMessage use it instead of looking up the
        // id.
        ExportMessage(m_app, kTextConvertFailed, qx::platform::MB_OK | qx::platform::MB_ICONWARNING,
            ExportText(m_app, kTextConvertFailed)
                .replace(QLatin1String("%s"), QString::fromLatin1(kind->word)));
        return 0;
    }
    return 1;
}

}  // namespace qx::exporting
