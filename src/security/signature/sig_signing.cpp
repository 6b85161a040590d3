/*
 * Runs the signing jobs: signing an existing field, placing a new one with or without signing it
 * at once, and certifying without a visible field. Usually a dialog fills the settings, the user
 * picks an output file, the settings go into the field's value, and the value writes the signed
 * document. If the output file already exists, its bytes are first copied to a private temporary
 * file, which is used to put them back when signing fails or is cancelled. The output path, the
 * temporary path and the previous tool live in the object between these steps, so one instance
 * handles one job at a time.
 */
#include "security/signature/sig_signing.h"

#include "forms/appearance.h"

#include "annot/annot.h"
#include "host/app.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/revisions.h"
#include "platform/cert_keys.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_value.h"
#include "ui/ui_manager_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using qx::pdfcore::Object;

namespace {

// Text ids. signingText turns them into strings, except for the check box label, which the message
// box receives as an id.
constexpr int kTextUnsafe = 20088;
constexpr int kTextExpired = 20278;
constexpr int kTextCannotWrite = 20264;
constexpr int kTextEmptySignature = 20263;
constexpr int kTextSignatureCaption = 20287;
constexpr int kTextDoNotShow = 20288;
constexpr int kTextPdfFilter = 20297;
constexpr int kTextSignedSuffix = 20299;
constexpr int kTextSignFailed = 20309;

// One runner shared by all instances, made on first use. It is empty until SetDialogRunner fills
// it; from then on runDialog calls it instead of showing the dialog.
CSG_SignatureC::DialogRunner& dialogRunner()
{
    static CSG_SignatureC::DialogRunner runner;
    return runner;
}

// Gives an empty string without a module or application, so a caller that depends on the text
// needs a fallback, as ProposeOutputName has.
QString signingText(CSG_Module* module, int id)
{
    QString out;
    if (module && module->GetApp())
        module->GetApp()->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

// Null when the module, its event handler or the document is missing, and also when no collection
// has been added for the document.
CSG_Signatures* collectionOf(CSG_Module* module, IPDE_PEDocument* document)
{
    CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
    return events && document ? events->GetSigsMgr()->Find(document) : nullptr;
}

bool documentHasUnsafeSignature(IPDE_PEDocument* document)
{
    const qx::pdfcore::Document* pdf = document ? document->GetPDFDocument() : nullptr;
    return pdf && CSG_DMDetector::IsUnsafeSignatureDocument(*pdf);
}

// The old bytes' keeper: a 0600 file in a 0700 folder of the user's data folder.
QString privateTempFile()
{
    const QString folder = qx::platform::appDataFolder() + QStringLiteral("/Temp");
    // The empty path tells SaveTempCopy that there is no place for the copy, and it then reports
    // failure.
    if (!qx::platform::makePrivateFolder(folder))
        return {};
    return qx::platform::makeTempFile(
        folder + QStringLiteral("/QelSignedPDF"), QStringLiteral(".pdf"));
}

// The widget's /Rect, normalised; empty when it has none.
qx::pdfcore::Rect rectOf(const Object& widget)
{
    const Object box = widget.get("Rect");
    if (!box.isArray() || box.size() != 4)
        return {};
    const float a = float(box.at(0).toReal()), b = float(box.at(1).toReal());
    const float c = float(box.at(2).toReal()), d = float(box.at(3).toReal());
    // The array may name any two opposite corners, so they are put in order: 100 50 20 10 becomes
    // 20, 10, 100, 50.
    return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

}  // namespace

CSG_SignatureC::CSG_SignatureC(CSG_Module* module, int mode)
    : m_module(module)
    , m_mode(mode)
{}

// Some paths return after the copy was made without reaching finish(); the copy goes at the latest
// here.
CSG_SignatureC::~CSG_SignatureC()
{
    DeleteTempCopy();
}

// Applies to every instance; an empty runner brings the real dialog back.
void CSG_SignatureC::SetDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void CSG_SignatureC::ReopenSigned(
    CSG_Module* module, IPDE_PEDocument* document, const QString& path)
{
    IPDE_App* app = module ? module->GetApp() : nullptr;
    if (!app || !document || path.isEmpty())
        return;
    // Runs from the event loop and not at once, so the document is not closed under callers that
    // are still working with it.
    QTimer::singleShot(0, [app, document, path] {
        // The document may have been closed in the meantime, so the application is asked before
        // the pointer is used.
        if (!app->IsDocumentOpen(document))
            return;
        // The signed state is read back from the file at path, so changes marked in the open
        // document are not to be saved again.
        document->ClearModified();
        if (app->CloseDocument(document, 0, 0, 0))
            app->OpenDocumentFile(path, 0, 0, QString(), 0);
    });
}

bool CSG_SignatureC::runDialog(CSG_SignDocDlg& dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog.DoModal() == QDialog::Accepted;
}

void CSG_SignatureC::setTool(const char* name)
{
    if (m_module && m_module->GetApp())
        m_module->GetApp()->SetCurrentToolByName(QByteArray(name), 0);
}

// The remembered tool is good for one return: it is cleared afterwards, and a further call falls
// back to the "Annot" tool.
void CSG_SignatureC::restoreTool()
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    if (!app)
        return;
    if (m_previousTool) {
        app->SetCurrentTool(m_previousTool, 0, 0);
        m_previousTool = nullptr;
    } else {
        app->SetCurrentToolByName(QByteArrayLiteral("Annot"), 0);
    }
}

// Cuts the last four characters as the extension without looking at them: "report.pdf" becomes
// "report_signed.pdf" when the string table has no suffix. A shorter path, or naming switched off,
// returns the path unchanged.
QString CSG_SignatureC::ProposeOutputName(const QString& documentPath) const
{
    if (!m_module || !m_module->IsNameSigned() || documentPath.size() < 4)
        return documentPath;
    QString suffix = signingText(m_module, kTextSignedSuffix);
    if (suffix.isEmpty())
        suffix = QStringLiteral("_signed");
    return documentPath.left(documentPath.size() - 4) + suffix + QStringLiteral(".pdf");
}

// Repeats the file dialog until a file is both writable and backed up, or the user cancels. After
// success m_outputPath and out hold the same path, and a temporary copy may exist that finish() or
// DeleteTempCopy() has to clear. Needs m_module for its messages.
BOOL CSG_SignatureC::ChooseOutputFile(IPDE_PEDocument* document, QString& out, QWidget* parent)
{
    if (!document)
        return 0;
    const QString own = document->GetFilePath(1, 1);
    for (;;) {
        qx::platform::FileDialogRequest request;
        const QString proposal = ProposeOutputName(own);
        request.folder = QFileInfo(proposal).absolutePath();
        request.fileName = QFileInfo(proposal).fileName();
        request.filter = qx::platform::qtFilterFromWindows(signingText(m_module, kTextPdfFilter));
        request.defaultSuffix = QStringLiteral("pdf");
        request.confirmOverwrite = true;
        const qx::platform::FileDialogResult chosen = qx::platform::saveFileDialog(request, parent);
        if (!chosen.accepted || chosen.file().isEmpty())
            return 0;
        const QString path = chosen.file();
        const bool ownFile = QFileInfo(path) == QFileInfo(own);
        // The application's own lock could make the write test below fail. It is lifted for that
        // test only and taken back before the copy is made or the dialog returns.
        if (ownFile)
            document->ReleaseFileLock(own);
        bool writable = true;
        if (QFileInfo::exists(path)) {
            QFile file(path);
            // Opening for reading and writing tests the access without emptying the file. The
            // handle closes with this block, before the lock is restored.
            writable = file.open(QIODevice::ReadWrite);
        } else {
            // Opening a file that does not exist would create it, so its folder is asked instead.
            writable = QFileInfo(QFileInfo(path).absolutePath()).isWritable();
        }
        if (ownFile)
            document->RestoreFileLock(own);
        // A failed copy counts like an unwritable file, since the old content could not be put
        // back later.
        if (writable && SaveTempCopy(path)) {
            m_outputPath = out = path;
            return 1;
        }
        m_module->MessageBox(signingText(m_module, kTextCannotWrite), kSigMessageError, QString());
    }
}

// Also records whether the output existed, which later decides between deleting the new file and
// writing the old bytes back.
BOOL CSG_SignatureC::SaveTempCopy(const QString& outputPath)
{
    // Drops the copy of an earlier choice, so the object never has more than one temporary file to
    // its name.
    DeleteTempCopy();
    m_outputExisted = QFileInfo::exists(outputPath);
    // A new file has no old bytes to keep; m_tempPath stays empty, and that is a success.
    if (!m_outputExisted)
        return 1;
    QFile source(outputPath);
    if (!source.open(QIODevice::ReadOnly))
        return 0;
    m_tempPath = privateTempFile();
    QFile copy(m_tempPath);
    if (m_tempPath.isEmpty() || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_tempPath.clear();
        return 0;
    }
    const QByteArray bytes = source.readAll();
    if (copy.write(bytes) != bytes.size()) {
        // Closed before it is deleted, because Windows refuses to remove a file that is still
        // open. A partial copy must not stay, or a restore would write back a cut-off file.
        copy.close();
        DeleteTempCopy();
        return 0;
    }
    return 1;
}

BOOL CSG_SignatureC::RestoreFromTempCopy()
{
    if (m_outputPath.isEmpty())
        return 0;
    // Nothing was there before, so undoing means deleting. If writing never got as far as creating
    // the file, that counts as undone too.
    if (!m_outputExisted)
        return QFile::remove(m_outputPath) || !QFileInfo::exists(m_outputPath) ? 1 : 0;
    QFile copy(m_tempPath);
    if (m_tempPath.isEmpty() || !copy.open(QIODevice::ReadOnly))
        return 0;
    QString error;
    return qx::platform::replaceFileAtomically(m_outputPath, copy.readAll(), &error) ? 1 : 0;
}

// May be called at any time and more than once, as the path is cleared after the removal.
void CSG_SignatureC::DeleteTempCopy()
{
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
    m_tempPath.clear();
}

void CSG_SignatureC::finish(BOOL signedOk, CSG_SignatureF* field)
{
    (void)field;
    // The status was reset by signValue when the attempt began. A cancel rolls the file back even
    // if signedOk is set, but shows no failure message.
    const bool cancelled = m_module && m_module->GetLastSignStatus() == kSigStatusCancelled;
    if (!signedOk || cancelled) {
        RestoreFromTempCopy();
        if (!cancelled && m_module)
            m_module->MessageBox(
                signingText(m_module, kTextSignFailed), kSigMessageError, QString());
    }
    // Comes after the restore, which still needs the temporary path that this call forgets.
    DeleteTempCopy();
}

void CSG_SignatureC::ApplySignSettings(CSG_SignatureF* field, tagSG_SIGNDOCINFO& settings)
{
    if (!field)
        return;
    // Without a chosen style the field keeps the one it has.
    if (settings.style)
        field->SetAppearanceStyle(*settings.style);
    CSG_SignatureV* value = field->GetSignatureV();
    value->SetSigner(settings.certificate, settings.key);
    value->SetReason(settings.reason.get());
    value->SetLocation(settings.location.get());
    // Locking wins over a chosen level. With neither, the level is set to 0 explicitly, so nothing
    // is left from earlier settings on the same value.
    if (settings.bLock)
        value->SetPermissionLevel(kSigLevelLockDocument);
    else if (settings.nLevel > 0)
        value->SetPermissionLevel(settings.nLevel);
    else
        value->SetPermissionLevel(0);
}

BOOL CSG_SignatureC::signValue(CSG_SignatureF* field)
{
    // Cleared first, so that whatever is found afterwards stems from this attempt.
    if (m_module)
        m_module->SetLastSignStatus(0);
    CSG_SignatureV* value = field->GetSignatureV();
    const BOOL ok = value->WriteAndSave(m_outputPath, QDateTime::currentDateTime());
    // A failure that left no status becomes -1. One set while writing, such as a cancel, is kept
    // for finish() to read.
    if (!ok && m_module && m_module->GetLastSignStatus() == 0)
        m_module->SetLastSignStatus(-1);
    return ok;
}

BOOL CSG_SignatureC::Sign(
    CSG_SignatureF* field, tagSG_SIGNDOCINFO& settings, const QString& outputPath, BOOL visible)
{
    if (!field || settings.certificate.isNull())
        return 0;
    // Refused before the field or its value is touched.
    if (IsOutsideValidity(settings.certificate)) {
        m_module->MessageBox(
            signingText(m_module, kTextExpired), kSigMessageInformation, QString());
        return 0;
    }
    ApplySignSettings(field, settings);
    m_outputPath = outputPath;
    if (visible) {
        // The appearance is made at a normalised size and shown scaled into the field's box.
        const qx::pdfcore::Rect rect = rectOf(field->GetWidgetDict());
        const float w = rect.width(), h = rect.height();
        if (w > 0 && h > 0) {
            // The same rule as in CSG_Signatures::fileNew: the larger factor is taken. A box of 50
            // by 30 gets 150 / 30 = 5 and is drawn at 250 by 150.
            const float scale = h / 150 > w / 200 ? 200 / w : 150 / h;
            qx::pdfcore::Rect big = rect;
            big.x1 = rect.x0 + w * scale;
            big.y1 = rect.y0 + h * scale;
            field->SetRect(big);
            field->GenerateAppearance(m_module);
            // The real box has to be back before signValue writes the document.
            field->SetRect(rect);
        }
    }
    return signValue(field);
}

// Used to hide the lock option while other fields still wait for a signature. XFA types 1 and 2
// count as having some without a look. Self may be null for a field that is not in the collection
// yet.
bool CSG_SignatureC::hasOtherUnsignedFields(IPDE_PEDocument* document, CSG_SignatureF* self) const
{
    if (document && (document->GetXFAType() == 1 || document->GetXFAType() == 2))
        return true;
    CSG_Signatures* collection = collectionOf(m_module, document);
    if (!collection)
        return false;
    // An unsigned field counts only if AnnotOf finds its annotation; that search may bind the
    // annotation to the field as a side effect.
    for (int i = 0; i < collection->CountUnsigned(); ++i)
        if (collection->GetUnsigned(i) != self && collection->AnnotOf(collection->GetUnsigned(i)))
            return true;
    return false;
}

BOOL CSG_SignatureC::SignField(CSG_SignatureF* field, BOOL certify, BOOL xfa)
{
    IPDE_PEDocument* document = field ? field->GetDocument() : nullptr;
    if (!document || !m_module)
        return 0;
    if (documentHasUnsafeSignature(document)) {
        m_module->MessageBox(signingText(m_module, kTextUnsafe), kSigMessageInformation, QString());
        return 0;
    }
    QWidget* window = dynamic_cast<QWidget*>(m_module->GetApp()->GetMainWindowHandle());
    BOOL result = 0;
    // A prepared field already has its certificate in its value, so this path shows no dialog and
    // goes straight to the output file.
    if (field->IsPreparedForSigning()) {
        QString out;
        if (!ChooseOutputFile(document, out, window))
            return 0;
        if (IsOutsideValidity(*field->GetSignatureV()->GetCertificate())) {
            m_module->MessageBox(
                signingText(m_module, kTextExpired), kSigMessageInformation, QString());
            // The file was chosen before the validity test, so the copy made for it has to go
            // again.
            DeleteTempCopy();
            return 0;
        }
        field->GenerateAppearance(m_module);
        result = signValue(field);
        setTool("Hand");
        finish(result, field);
        return result;
    }
    int mode = kSignDocModeSign;
    if (certify) {
        const qx::pdfcore::Rect rect = rectOf(field->GetWidgetDict());
        // Certifying a hidden or empty field uses the invisible mode, and Sign is then told not to
        // draw. With xfa the visible mode is used in either case.
        const bool hidden =
            (field->GetAnnot() && !field->GetAnnot()->IsVisible()) || rect.isEmpty();
        mode = xfa ? kSignDocModeCertifyVisible
                   : (hidden ? kSignDocModeCertifyInvisible : kSignDocModeCertifyVisible);
    }
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, mode, m_module, window);
    dialog.HideLockOption(!certify && hasOtherUnsignedFields(document, field) ? 1 : 0);
    if (runDialog(dialog)) {
        document->SetFocusAnnot(nullptr, 0);
        QString out;
        if (ChooseOutputFile(document, out, window)) {
            result = Sign(field, settings, out, mode != kSignDocModeCertifyInvisible);
            finish(result, field);
        }
    }
    setTool("Hand");
    return result;
}

// Mode 1 only creates an empty field. Otherwise the dialog, the file choice and the validity test
// all come before the field is added, so stopping at one of them leaves no field in the document.
BOOL CSG_SignatureC::PlaceField(IPDE_PEDocument* document, IPDE_PageView* pageView,
    const SG_PLACEMENT& placement, int mode, QWidget* window, BOOL xfa)
{
    CSG_Signatures* collection = collectionOf(m_module, document);
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    if (!collection || !page || !m_module)
        return 0;
    m_pageView = pageView;
    m_mode = mode;
    DeleteTempCopy();
    auto field = std::make_unique<CSG_SignatureF>(collection);
    field->SetRect(placement.rect);
    if (mode == 1)
        return CreateField(std::move(field), page, collection, window);

    // A field placed here has a box, so the dialog is given the visible certifying mode although
    // the invisible one was passed in.
    const bool certify = mode == kSignDocModeCertifyInvisible;
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(
        &settings, certify ? kSignDocModeCertifyVisible : kSignDocModeSign, m_module, window);
    // The new field is not in the collection yet, so there is no field to leave out of the search.
    dialog.HideLockOption(!certify && hasOtherUnsignedFields(document, nullptr) ? 1 : 0);
    if (!runDialog(dialog))
        return 0;
    // Without instant signing no output file is chosen and nothing is written; the field is only
    // placed and given its settings.
    const bool instantly = m_module->IsInstantlySign() != 0;
    QString out;
    if (instantly) {
        if (!ChooseOutputFile(document, out, window)) {
            setTool("Hand");
            return 0;
        }
    } else if (m_module->IsShowPESPDialog()) {
        PDE_MessageBoxCheckBox check;
        check.showCheckBox = 1;
        check.checkBoxLabel = kTextDoNotShow;
        const int answer =
            m_module->MessageBox(signingText(m_module, kTextEmptySignature), kSigMessageInformation,
                signingText(m_module, kTextSignatureCaption), &check, 0, window);
        // Only OK stores the choice about showing this notice again. Placing goes on whatever the
        // answer is.
        if (answer == qx::platform::IDOK)
            m_module->SetShowPESPDialog(check.checked ? 0 : 1);
    }
    // Sign makes the same test, but here it comes before the field is placed, so there is nothing
    // to take back.
    if (IsOutsideValidity(settings.certificate)) {
        m_module->MessageBox(
            signingText(m_module, kTextExpired), kSigMessageInformation, QString());
        DeleteTempCopy();
        restoreTool();
        return 0;
    }
    // Ownership passes to the collection here, which is why the filed object is then looked up
    // through its annotation.
    CPDE_Annot* annot = collection->AddField(
        std::move(field), page, 0, xfa, m_pendingName.isEmpty() ? nullptr : &m_pendingName);
    CSG_SignatureF* placed = annot ? collection->FindFieldByAnnot(annot) : nullptr;
    if (!placed) {
        DeleteTempCopy();
        restoreTool();
        return 0;
    }
    if (!instantly) {
        // The settings stay in the field's value, and the job ends with the field placed but
        // unsigned.
        ApplySignSettings(placed, settings);
        setTool("Annot");
        m_previousTool = nullptr;
        return 1;
    }
    const BOOL signedOk = Sign(placed, settings, out, 1);
    if (!signedOk) {
        // The field goes again: out of the collection, its widget off the page.
        std::unique_ptr<CSG_SignatureF> removed(collection->RemoveField(placed));
        // RemoveField took only the field object; the annotation is still on the page and is
        // deleted separately.
        if (annot && page->DeleteAnnot(annot))
            document->SetModified();
    }
    finish(signedOk, placed);
    setTool("Hand");
    return signedOk;
}

// The field is added first, because the defaults and the new look are applied to the annotation
// that placing it returns. On success that annotation becomes the only selected one and gets the
// focus.
BOOL CSG_SignatureC::CreateField(std::unique_ptr<CSG_SignatureF> field, IPDE_PEPage* page,
    CSG_Signatures* collection, QWidget* window)
{
    (void)window;
    CPDE_Annot* annot = collection ? collection->AddField(std::move(field), page, 0, 0) : nullptr;
    if (!annot) {
        restoreTool();
        return 0;
    }
    ApplyWidgetDefaults(annot);
    // The look follows the colours and border just set.
    ResetFieldAppearance(annot);
    if (IPDE_PEDocument* document = collection->GetDocument()) {
        document->SetModified();
        document->ClearSelectedAnnots();
        document->AddSelectedAnnot(annot);
        document->SetFocusAnnot(annot, 0);
    }
    return 1;
}

// Writes the stored profile values into the widget, each with a fallback for a missing one.
// Without a registry the widget stays as it was placed.
void CSG_SignatureC::ApplyWidgetDefaults(CPDE_Annot* annot)
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    if (!annot || !registry)
        return;
    const QString section = QString::fromLatin1(kWidgetSignatureSection);
    auto read = [&](const char* name, int def) {
        return registry->GetProfileInt(section, QString::fromLatin1(name), def);
    };
    Object widget = annot->GetAnnotDict();
    if (!widget.isDictionary())
        return;
    // The fallback 4 is the Print flag of PDF annotations, so the field appears on paper as well.
    widget.set("F", Object::integer(read("Flag", 4)));
    const int fieldFlags = read("FieldFlag", 0);
    if (fieldFlags)
        widget.set("Ff", Object::integer(fieldFlags));
    const int width = read("LineThickness", 1);
    Object border = Object::newDictionary(widget.document(), 2);
    border.set("W", Object::integer(width));
    static const char* const kStyles[] = {"S", "D", "B", "I", "U"};
    const int style = read("LineStyle", 0);
    // The names are the PDF border styles solid, dashed, beveled, inset and underline. An index
    // outside 0 to 4 falls back to solid.
    border.set("S", Object::name(kStyles[style >= 0 && style < 5 ? style : 0]));
    widget.set("BS", border);

    // Colours: the control's border and background (MK), the default appearance's text.
    const auto rgb = [&widget](int colorRef) {
        Object array = Object::newArray(widget.document());
        // Red sits in the lowest byte, so 0x0000FF gives 1 0 0.
        for (int shift : {0, 8, 16})
            array.append(Object::real(double((colorRef >> shift) & 0xFF) / 255.0));
        return array;
    };
    // PlaceWidget has already put the rotation into /MK, so an existing dictionary is extended and
    // not replaced.
    Object mk = widget.get("MK");
    if (!mk.isDictionary()) {
        mk = Object::newDictionary(widget.document());
        widget.set("MK", mk);
    }
    // A colour is written only when its switch is on, since a stored 0 would otherwise be taken
    // for black.
    if (read("HasBorderColor", 0))
        mk.set("BC", rgb(read("BorderColor", 0)));
    if (read("HasFillColor", 0))
        mk.set("BG", rgb(read("FillColor", 0)));
    // The font: the appearance keeps its own, else the form's Helvetica resource.
    const qx::forms::DefaultAppearance old =
        qx::forms::ParseDefaultAppearance(widget.get("DA").toBytes());
    const QByteArray font = old.fontName.isEmpty() ? QByteArrayLiteral("Helv") : old.fontName;
    const int color = read("FontColor", 0);
    const auto part = [](int v) { return QByteArray::number(double(v & 0xFF) / 255.0, 'g', 4); };
    // With nothing stored and no earlier font this gives "/Helv 0 Tf 0 0 0 rg". Size 0 lets the
    // viewer fit the text, and a negative size is raised to it. A colour byte of 128 is written as
    // 0.502.
    widget.set("DA",
        Object::string("/" + font + " " + QByteArray::number(std::max(0, read("FontSize", 0))) +
            " Tf " + part(color) + " " + part(color >> 8) + " " + part(color >> 16) + " rg"));
}

// With prepare set, only the mode is recorded and the result is 0. Otherwise the active document
// is certified through a new field without a box.
BOOL CSG_SignatureC::CertifyInvisible(BOOL prepare)
{
    m_mode = kSignDocModeCertifyInvisible;
    if (prepare || !m_module)
        return 0;
    IPDE_App* app = m_module->GetApp();
    IPDE_PEDocument* document = app ? app->GetActiveDocument() : nullptr;
    CSG_Signatures* collection = collectionOf(m_module, document);
    if (!document || !collection)
        return 0;
    if (documentHasUnsafeSignature(document)) {
        m_module->MessageBox(signingText(m_module, kTextUnsafe), kSigMessageInformation, QString());
        return 0;
    }
    QWidget* window = dynamic_cast<QWidget*>(app->GetMainWindowHandle());
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, kSignDocModeCertifyInvisible, m_module, window);
    if (!runDialog(dialog))
        return 0;
    QString out;
    if (!ChooseOutputFile(document, out, window))
        return 0;
    if (IsOutsideValidity(settings.certificate)) {
        m_module->MessageBox(
            signingText(m_module, kTextExpired), kSigMessageInformation, QString());
        DeleteTempCopy();
        return 0;
    }
    auto field = std::make_unique<CSG_SignatureF>(collection);
    // With an empty box fileNew draws no appearance, so nothing shows on the first page, where the
    // field is placed.
    field->SetRect(qx::pdfcore::Rect {});
    CPDE_Annot* annot = collection->AddField(std::move(field), document->GetPage(0), 0, 0);
    CSG_SignatureF* placed = annot ? collection->FindFieldByAnnot(annot) : nullptr;
    BOOL result = 0;
    if (placed) {
        ApplySignSettings(placed, settings);
        // Calls signValue directly and not Sign: validity was tested above, and there is no
        // appearance to draw.
        result = signValue(placed);
        finish(result, placed);
    } else {
        // Nothing was written, so there is no output file to put back, only the copy to remove.
        DeleteTempCopy();
    }
    setTool("Hand");
    return result;
}
