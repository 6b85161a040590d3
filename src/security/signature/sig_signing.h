// CSG_SignatureC: one signing command. It signs or certifies an existing signature field, places
// a new field (and signs or certifies with it), or certifies the document without a visible
// signature: it asks for the signer (the Sign Document dialog) and the output file, keeps the
// output file's former bytes, and writes, saves and signs the value.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "security/signature/sig_sign_doc_dlg.h"

#include <QString>

#include <functional>
#include <memory>

class CPDE_Annot;
class CSG_Module;
class CSG_SignatureF;
class CSG_Signatures;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;
class IPDE_Tool;
class QWidget;

inline constexpr char kWidgetSignatureSection[] = "Annotation\\Widget\\Signature";

// Where the tool asks for a new field.
struct SG_PLACEMENT {
    qx::pdfcore::Rect rect;  // page space
    QWidget* window = nullptr;
    BOOL xfa = 0;
};

class CSG_SignatureC {
public:
    // The dialog step: runs the Sign Document dialog on the settings; false when cancelled.
    using DialogRunner = std::function<bool(CSG_SignDocDlg& dialog)>;

    explicit CSG_SignatureC(CSG_Module* module, int mode = -1);
    ~CSG_SignatureC();
    CSG_SignatureC(const CSG_SignatureC&) = delete;
    CSG_SignatureC& operator=(const CSG_SignatureC&) = delete;

    // Command 1: signs (or certifies) an existing field.
    BOOL SignField(CSG_SignatureF* field, BOOL certify, BOOL xfa);
    // Commands 2 and 3: a new field at the placement; mode 1 only places it, 0 and 2 sign or
    // certify with it. 1 when a field remains.
    BOOL PlaceField(IPDE_PEDocument* document, IPDE_PageView* pageView,
        const SG_PLACEMENT& placement, int mode, QWidget* window, BOOL xfa);
    // Command 4: with `prepare` only sets mode 2; otherwise certifies the active document with an
    // invisible signature.
    BOOL CertifyInvisible(BOOL prepare);

    // The output file, asked until it can be written (message 20264 in between); FALSE when the
    // dialog was cancelled. The file's former bytes are kept for RestoreFromTempCopy.
    BOOL ChooseOutputFile(IPDE_PEDocument* document, QString& out, QWidget* parent);
    // The proposal of the output dialog for the document's path.
    QString ProposeOutputName(const QString& documentPath) const;
    // Keeps the former bytes of the output file (none when it does not exist) in a private
    // temporary file (mode 0600, in the user's 0700 folder).
    BOOL SaveTempCopy(const QString& outputPath);
    // Puts the output file back as it was before signing (removes it when it did not exist).
    BOOL RestoreFromTempCopy();
    void DeleteTempCopy();

    BOOL Sign(CSG_SignatureF* field, tagSG_SIGNDOCINFO& settings, const QString& outputPath,
        BOOL visible);
    void ApplySignSettings(CSG_SignatureF* field, tagSG_SIGNDOCINFO& settings);
    // Places a field without signing: the field is selected and gets the focus; an undo step is
    // added. 0 when it could not be placed.
    BOOL CreateField(std::unique_ptr<CSG_SignatureF> field, IPDE_PEPage* page,
        CSG_Signatures* collection, QWidget* window);
    void ApplyWidgetDefaults(CPDE_Annot* annot);

    void SetPreviousTool(IPDE_Tool* tool) { m_previousTool = tool; }
    int GetMode() const { return m_mode; }
    const QString& GetOutputPath() const { return m_outputPath; }
    const QString& GetTempPath() const { return m_tempPath; }

    // Once the current event is done: the document closes unsaved and the signed file opens in
    // its place, so the program shows (and later appends to) what was signed.
    static void ReopenSigned(CSG_Module* module, IPDE_PEDocument* document, const QString& path);

    // The dialog step of every command (default: the dialog's own exec).
    static void SetDialogRunner(DialogRunner runner);

private:
    bool runDialog(CSG_SignDocDlg& dialog);
    void restoreTool();
    void setTool(const char* name);
    bool hasOtherUnsignedFields(IPDE_PEDocument* document, CSG_SignatureF* self) const;
    // After a signing: restores the output when it failed (with a message), then drops the copy.
    void finish(BOOL signedOk, CSG_SignatureF* field);
    BOOL signValue(CSG_SignatureF* field);

    CSG_Module* m_module;
    IPDE_PageView* m_pageView = nullptr;
    QString m_outputPath;
    int m_mode;
    IPDE_Tool* m_previousTool = nullptr;
    QString m_tempPath;
    bool m_outputExisted = false;
    QString m_pendingName;
};
