#include "pages/po_dlg.h"

#include "document/content_provider.h"
#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QFileInfo>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PasswordKind;
using qx::pdfcore::Status;
using namespace qx::platform;

namespace {

int g_portfolioShown = 0;

constexpr int kTextNoPageSelected = 6481;
constexpr int kTextPortfolio = 6597;
constexpr int kTextRightsManaged = 5480;
constexpr int kTextDamaged = 5481;
constexpr int kTextProtected = 5486;
constexpr int kTextNotFound = 6423;
constexpr int kTextFormatError = 6430;
constexpr int kTextInvalidPassword = 6431;
constexpr int kTextEncrypted = 4436;
constexpr int kTextCertificate = 4437;
constexpr int kTextInvalidFormat = 6594;

QString quotedName(const FileInfo& info, const QString& text)
{
    return QStringLiteral("\"%1\" %2").arg(info.fileName, text);
}

// Opens the file with the record's open password; the loader's error code (0: opened).
int parseSource(const FileInfo& info, Document& parser)
{
    const qx::pdfcore::OpenResult r =
        Document::open(info.sourcePath, QString::fromLocal8Bit(info.openPassword));
    parser = r.document;
    if (r.ok())
        return 0;
    const bool certificate =
        r.forAnotherCertificate || r.message.contains(QLatin1String("Adobe.PubSec"));
    return SourceOpenErrorCode(static_cast<int>(r.status), certificate);
}

}  // namespace

CPDE_PODlg::CPDE_PODlg(IPDE_App* app, std::uint32_t templateId)
    : CPDE_Dialog(templateId, nullptr, app, nullptr, QByteArray(kPODialogSection), 1, 0, 0)
    , m_document(app ? app->GetActiveDocument() : nullptr)
{}

QString POString(IPDE_App* app, int id, const char* section)
{
    QString text;
    if (app)
        app->LoadString(text, nullptr, QByteArray(section), id);
    return text;
}

int POMessage(IPDE_App* app, const QString& text, unsigned style)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (ui)
        return ui->MessageBox(text, style, QString(), nullptr, 0, nullptr);
    return messageBox(text, QString(), style);
}

int SourceOpenErrorCode(int status, bool certificateSecurity)
{
    switch (static_cast<Status>(status)) {
    case Status::Ok:
        return 0;
    case Status::FileError:
        return 1;
    case Status::NeedsPassword:
    case Status::WrongPassword:
        return 3;
    case Status::UnsupportedSecurity:
        return certificateSecurity ? 5 : 4;
    default:
        return 2;
    }
}

QByteArray EncryptFilterOf(const Document& doc)
{
    if (doc.isNull() || !doc.isEncrypted())
        return {};
    try {
        return QByteArray::fromStdString(
            qx::pdfcore::trailer(doc).getPath("Encrypt/Filter").toName());
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    }
}

int HandleSourceOpenError(
    Document* parser, FileInfo& info, int errorCode, BOOL* firstAttempt, IPDE_App* app)
{
    (void)parser;
    switch (errorCode) {
    case 1:
        POMessage(app, quotedName(info, POString(app, kTextNotFound)), MB_ICONERROR);
        return 0;
    case 2:
        POMessage(app, POString(app, kTextFormatError), MB_ICONERROR);
        return 0;
    case 3: {
        if (!*firstAttempt)
            POMessage(app, POString(app, kTextInvalidPassword), MB_ICONEXCLAMATION);
        QString password;
        if (!qx::document::AskOpenPassword(info.fileName, &password))
            return 0;
        info.openPassword = password.toLocal8Bit();
        *firstAttempt = 0;
        return 1;
    }
    case 4:
        POMessage(app, quotedName(info, POString(app, kTextEncrypted)), MB_ICONERROR);
        return 0;
    case 5: {
        IGlobalWnd* wnd = GetGlobalWndInterface(app);
        if (!wnd || !wnd->ReservedE(info.fileName))
            POMessage(app, quotedName(info, POString(app, kTextCertificate)), MB_ICONERROR);
        return 0;
    }
    default:
        return 0;
    }
}

int AskSourcePermissionsPassword(Document* parser, FileInfo& info, IPDE_App* app)
{
    IGlobalWnd* wnd = GetGlobalWndInterface(app);
    QString password;
    if (!wnd || !wnd->AskPassword(info.fileName, 1, &password, QString()))
        return 0;
    if (parser && parser->checkPassword(password) == PasswordKind::Owner) {
        parser->authenticate(password);
        info.permissionsPassword = password.toLocal8Bit();
        return 2;
    }
    POMessage(app, POString(app, kTextInvalidPassword), MB_ICONEXCLAMATION);
    return 1;
}

BOOL OpenSourceDocument(IPDE_App* app, FileInfo& info, BOOL skipLargeFileQuestion)
{
    BOOL firstAttempt = 1;
    Document parser;
    for (int code = parseSource(info, parser); code != 0; code = parseSource(info, parser)) {
        if (!HandleSourceOpenError(&parser, info, code, &firstAttempt, app))
            return 0;
    }
    if (!skipLargeFileQuestion) {
        if (IGlobalWnd* wnd = GetGlobalWndInterface(app)) {
            int answer = 0;
            int keep = 0;
            if (!wnd->ConfirmLargeFile(nullptr, info.sourcePath, 1, &answer, 1, &keep, 250, 30) &&
                answer == IDNO) {
                info.declined = 1;
                return 0;
            }
        }
    }
    if (app && app->IsPortfolio(&parser)) {
        info.isPortfolio = 1;
        if (!g_portfolioShown) {
            POMessage(app, POString(app, kTextPortfolio), MB_ICONERROR);
            g_portfolioShown = 1;
        }
        return 0;
    }
    try {
        const std::string wrapper = qx::pdfcore::trailer(parser).getPath("Wrapper/Type").toName();
        if (wrapper == "QelMSRMS" || wrapper == "QelMSRMSV2" || wrapper == "MicrosoftIRMServices") {
            POMessage(app, POString(app, kTextRightsManaged), MB_ICONERROR);
            return 0;
        }
        const int count = parser.pageCount();
        for (int i = 0; i < count; ++i) {
            if (!qx::pdfcore::pageDictionary(parser, i).isDictionary())
                throw qx::pdfcore::PdfError(Status::Damaged, QStringLiteral("page"));
        }
    } catch (const qx::pdfcore::PdfError&) {
        POMessage(app, POString(app, kTextDamaged).replace(QLatin1String("%s"), info.fileName),
            MB_ICONERROR);
        return 0;
    }
    const QByteArray filter = EncryptFilterOf(parser);
    if (filter == "Standard") {
        // A permissions password the record already accepted is not asked for again.
        if (!info.permissionsPassword.isEmpty() &&
            parser.checkPassword(QString::fromLocal8Bit(info.permissionsPassword)) ==
                PasswordKind::Owner)
            parser.authenticate(QString::fromLocal8Bit(info.permissionsPassword));
        while (parser.authenticatedAs() != PasswordKind::Owner) {
            const int answer = AskSourcePermissionsPassword(&parser, info, app);
            if (answer == 0)
                return 0;
            if (answer == 2)
                break;
        }
    } else if (filter == "Adobe.PubSec") {
        if (parser.authenticatedAs() == PasswordKind::Owner) {
            POMessage(app,
                POString(app, kTextProtected).replace(QLatin1String("%s"), info.fileName),
                MB_ICONERROR);
            return 0;
        }
    }
    return 1;
}

void ResetPortfolioWarning(int value)
{
    g_portfolioShown = value;
}

BOOL ChooseSourceFile(PDE_HWND owner, IPDE_App* app, FileInfo& info)
{
    (void)owner;
    const QString filter = QStringLiteral("PDF Files(*.pdf)|*.pdf||");
    QString search = filter;
    search.replace(QLatin1Char('|'), QLatin1Char(';'));
    FileDialogRequest request;
    request.filter = qtFilterFromWindows(filter);
    const FileDialogResult result = openFileDialog(request);
    if (!result.accepted || result.file().isEmpty())
        return 0;
    const QString path = result.file();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    if (dot < 0 || !search.contains(extension + QLatin1Char(';'))) {
        POMessage(app, POString(app, kTextInvalidFormat).replace(QLatin1String("%s"), path),
            MB_ICONINFORMATION);
        return 0;
    }
    info.isPdf = 1;
    info.pending = 1;
    info.path = path;
    info.sourcePath = path;
    info.fileName = QFileInfo(path).fileName();
    info.extension = extension;
    return 1;
}

BOOL IsPageCopyAllowed(IPDE_PEDocument* doc, IPDE_App* app)
{
    const Document* parser = doc ? doc->GetParser() : nullptr;
    if (!parser || parser->isNull() || !parser->isEncrypted())
        return 1;
    IReader_SecurityHandler* security = app ? app->GetSecurityHandler() : nullptr;
    IReader_SecurityMethod* method = security ? security->FindSecurityMethod(doc) : nullptr;
    if (!method)
        return 1;
    if (qstrcmp(method->GetName(), "RMS Encryption") == 0)
        return security->CheckPermissionAccess(doc) ? 0 : 1;
    return 0;
}

BOOL RequirePageSelection(IPDE_App* app, const PO_PageList& pages)
{
    if (!pages.empty())
        return 1;
    POMessage(app, POString(app, kTextNoPageSelected), MB_ICONEXCLAMATION);
    return 0;
}

void DeletePageRuns(IPDE_PEDocument* doc, const PO_PageList& pages)
{
    if (!doc || pages.empty())
        return;
    int end = static_cast<int>(pages.size()) - 1;
    int runStart = pages[end];
    int runLength = 1;
    for (int i = end - 1; i >= 0; --i) {
        if (pages[i] == runStart - 1) {
            runStart = pages[i];
            ++runLength;
            continue;
        }
        doc->DeletePages(runStart, runLength);
        runStart = pages[i];
        runLength = 1;
    }
    doc->DeletePages(runStart, runLength);
}
