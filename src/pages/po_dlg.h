// What every page-organizer dialog shares: the dialog base that remembers the active document,
// the record of one source file, the loader that checks a PDF chosen as the source of a page
// operation, the single-file chooser, the page-copy rights check and the page-run deleter.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;

namespace qx::pdfcore {
class Document;
}

// String sections of the page organizer.
inline constexpr char kPOStringSection[] = "PageOrganizer_DLL";
inline constexpr char kPODialogSection[] = "QelPDF";

// Page lists of the organizer: ascending zero-based indices.
using PO_PageList = std::vector<int>;

// One source file as a page-organizer dialog lists it.
struct FileInfo {
    QString path;
    QString sourcePath;
    QString fileName;
    QString extension;  // lower case, without the dot
    int kindTextId = 0;
    int isPdf = 0;
    int declined = 0;  // refused by the user as too large
    int pending = 0;
    QString folder;
    std::int64_t fileSize = 0;
    QString typeName;
    std::shared_ptr<PO_PageList> pageList = std::make_shared<PO_PageList>();
    int pageCountKnown = 0;
    int pageCount = 0;
    QByteArray openPassword;
    QByteArray permissionsPassword;
    int isPortfolio = 0;
    int wholeDocument = 1;
    IPDE_PEDocument* document = nullptr;  // not owned
};

// The base of every page-organizer dialog: keeps the facade, the template id and the document
// that was active when the dialog was made.
class CPDE_PODlg : public CPDE_Dialog {
    Q_OBJECT
public:
    CPDE_PODlg(IPDE_App* app, std::uint32_t templateId);

    IPDE_PEDocument* GetDocument() const { return m_document; }

protected:
    // The template id and the facade are kept by CPDE_Dialog (GetTemplateId, GetApp).
    IPDE_PEDocument* m_document;  // active at construction; may be null
};

// The text of an id in one of the organizer's sections.
QString POString(IPDE_App* app, int id, const char* section = kPOStringSection);
// Shows a message through the UI manager (empty caption: the product name).
int POMessage(IPDE_App* app, const QString& text, unsigned style);

// Opens the record's file, checks it, closes it again; 1 when it may be used.
BOOL OpenSourceDocument(IPDE_App* app, FileInfo& info, BOOL skipLargeFileQuestion);
// The open failure of a source file: 1 to parse again (a password was entered), else 0.
int HandleSourceOpenError(qx::pdfcore::Document* parser, FileInfo& info, int errorCode,
    BOOL* firstAttempt, IPDE_App* app);
// 0 cancelled, 1 wrong password, 2 accepted as the owner password.
int AskSourcePermissionsPassword(qx::pdfcore::Document* parser, FileInfo& info, IPDE_App* app);
void ResetPortfolioWarning(int value);
BOOL ChooseSourceFile(PDE_HWND owner, IPDE_App* app, FileInfo& info);
BOOL IsPageCopyAllowed(IPDE_PEDocument* doc, IPDE_App* app);
BOOL RequirePageSelection(IPDE_App* app, const PO_PageList& pages);
// Deletes the listed pages run by run, the highest run first.
void DeletePageRuns(IPDE_PEDocument* doc, const PO_PageList& pages);

// The loader's error code for an open status: 1 file, 2 format, 3 password, 4 security handler,
// 5 certificate security, 0 none.
int SourceOpenErrorCode(int status, bool certificateSecurity);
// The /Filter of the document's Encrypt dictionary; empty when it has none.
QByteArray EncryptFilterOf(const qx::pdfcore::Document& doc);
