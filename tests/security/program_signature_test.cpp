// Signature fields in the running program: the signature handler joins the real forms module and
// annotation dispatcher, a signed field hit-tests under the Hand tool and verifies over the file's
// /ByteRange, the page window shows the unsigned field's tint and the signed field's frame, and
// the sign prompt opens over the main window.
#include "dialog_script.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "annot/annot_handler_mgr.h"
#include "forms/base_form.h"
#include "forms/module.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_filler.h"
#include "security/signature/sign_prompt.h"
#include "security/signature/signature_handler.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace qx::security::test;
using qx::test::ProgramFixture;

// Stands in for the signature module: one field object per signature widget, made on first use.
class FieldList : public ISG_SignatureModule {
public:
    explicit FieldList(IPDE_App* app)
        : m_app(app)
    {}
    IPDE_App* GetApp() override { return m_app; }
    ISG_SignatureHandlersMgr* GetHandlersMgr() override { return nullptr; }
    // Counts the field objects made so far for this document, not the signature widgets on its
    // pages: a widget that FindSignature has not been asked about adds nothing.
    int CountSignatures(IPDE_PEDocument* document) override
    {
        return int(ofDocument(document).size());
    }
    // An index outside the list gives null, negative ones included. The pointer stays owned by
    // m_fields, so it dies with RemoveSignature or with this object.
    CSG_SignatureF* GetSignature(IPDE_PEDocument* document, int index) override
    {
        const auto list = ofDocument(document);
        return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
    }
    // Null and annotations of another kind give null. Otherwise the same annotation gives the same
    // object on each call, so tests can compare pointers. The objects sit behind unique_ptr, so
    // their addresses hold when the vector grows.
    CSG_SignatureF* FindSignature(CPDE_Annot* annot) override
    {
        if (!annot || annot->GetKindName() != "Signature")
            return nullptr;
        for (const auto& field : m_fields)
            if (field->GetAnnot() == annot)
                return field.get();
        m_fields.push_back(std::make_unique<CSG_SignatureF>(annot));
        return m_fields.back().get();
    }
    // Destroys the field object, so pointers handed out earlier for this annotation must not be
    // used afterwards. A later FindSignature makes a fresh one without the old verify result.
    void RemoveSignature(CPDE_Annot* annot) override
    {
        std::erase_if(m_fields, [&](const auto& f) { return f->GetAnnot() == annot; });
    }
    // Records the request and leaves the field's value alone, so a test can ask which fields were
    // to be cleared and in what order.
    void ClearSignature(CSG_SignatureF* field) override { cleared.push_back(field); }
    // Keeps a plain pointer to the newest filler and does not delete it. A non-null filler tells a
    // test that the handler has asked for one.
    IPDE_AnnotFiller* CreateFiller(CSG_AnnotHandler* handler) override
    {
        return filler = new CSG_Filler(handler, this);
    }
    IPDE_AnnotDesigner* CreateDesigner(CSG_AnnotHandler*) override { return nullptr; }

    CSG_Filler* filler = nullptr;
    std::vector<CSG_SignatureF*> cleared;

private:
    // Keeps the order of m_fields, which is the order of first lookup, so an index from
    // GetSignature does not follow page or object order. Fields whose annotation has no page are
    // left out.
    std::vector<CSG_SignatureF*> ofDocument(IPDE_PEDocument* document)
    {
        std::vector<CSG_SignatureF*> out;
        for (const auto& field : m_fields) {
            IPDE_PEPage* page = field->GetAnnot()->GetPage();
            if (page && page->GetDocument() == document)
                out.push_back(field.get());
        }
        return out;
    }

    IPDE_App* m_app;
    std::vector<std::unique_ptr<CSG_SignatureF>> m_fields;
};

// Member order matters on destruction: handler goes before module, whose address it was given, and
// both go before program. The destructor body runs ahead of that and stops the program while the
// handler still exists.
struct SignedSession {
    ProgramFixture program;
    std::unique_ptr<FieldList> module;
    std::unique_ptr<CSG_AnnotHandler> handler;
    QString path;
    QByteArray file;
    Certificate cert;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PageView* pageView = nullptr;
    CPDE_AnnotHandlerMgr* annots = nullptr;

    ~SignedSession()
    {
        // The forms module lets go of the handler before it goes.
        if (program.IsRunning())
            program.Stop();
    }

    // Stops at the first step that fails and returns false, so callers wrap it in ASSERT_TRUE
    // before using doc, pageView or annots. emptyFlags goes to the unsigned field: 1 makes it
    // read-only, 0 leaves it open to changes.
    bool start(int emptyFlags)
    {
        cert = makeCertificate(testKey(), CertRequest().mail("ann@example.org"));
        file = signedPdf(cert, testKey(), false, emptyFlags);
        path = program.Folder() + QStringLiteral("/signed.pdf");
        QFile f(path);
        // The byte count is compared too, as a short write would leave a file whose signed ranges
        // no longer match the bytes kept in file.
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            return false;
        f.close();
        if (!program.Start())
            return false;
        // Made after Start because both objects need the running host, and before Open so that the
        // forms module already knows the handler when the document loads.
        module = std::make_unique<FieldList>(program.Host());
        handler = std::make_unique<CSG_AnnotHandler>(module.get());
        IBaseForm* forms = GetBaseFormInterface(program.Host());
        if (!forms)
            return false;
        forms->SetSignatureHandler(handler.get());
        forms->SetFormNotify(handler.get());
        if (!program.Open(path) || !program.WaitForRendering())
            return false;
        doc = program.ActiveView()->GetDocFacade();
        pageView =
            doc && doc->GetCurrentDocView() ? doc->GetCurrentDocView()->GetPageView(0) : nullptr;
        // The host returns an interface; the cast yields null if another class is behind it, and
        // start then reports failure.
        annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(program.Host()->GetAnnotHandlerMgr());
        return pageView && annots;
    }

    // Finds a widget of the first page by the PDF object number of its dictionary. In the file
    // built by signedPdf, object 4 is the signed field and object 6 the unsigned one. The result
    // can be null, so tests check it before use.
    CPDE_Annot* widget(int objectNumber)
    {
        IPDE_PEPage* page = doc->GetPage(0);
        page->GetPDFPage();
        return dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(
            qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), objectNumber)));
    }

    // Generated once per process, since making an RSA key is slow. The certificate, the file's
    // signature and the later entry in the user's store have to share this key to belong together.
    static const PrivateKey& testKey()
    {
        static const PrivateKey key = PrivateKey::generateRsa(2048);
        return key;
    }
};

TEST(ProgramSignatureTest, SignedFieldHitTestsUnderTheHandAndVerifies)
{
    SignedSession s;
    ASSERT_TRUE(s.start(1));  // the unsigned field is read-only
    CPDE_Annot* signedField = s.widget(4);
    CPDE_Annot* emptyField = s.widget(6);
    ASSERT_NE(signedField, nullptr);
    ASSERT_NE(emptyField, nullptr);
    EXPECT_EQ(signedField->GetKindName(), QByteArray("Signature"));

    s.program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    // Both points lie at the same height on page 0. x = 80 falls in the signed field and x = 220
    // in the unsigned one, so the two differ just in which widget they meet.
    const QPoint inSigned = s.program.ClientPoint(0, 80, 330);
    const QPoint inEmpty = s.program.ClientPoint(0, 220, 330);
    EXPECT_EQ(s.handler->IsInteractive(signedField), 1);
    EXPECT_EQ(s.handler->IsInteractive(emptyField), 0) << "unsigned and read-only";
    // The first two calls keep the widget and move the point, which checks the geometry. The third
    // has the point inside its widget and still gets 0, because the field is not interactive.
    EXPECT_EQ(s.annots->HitTest(s.pageView, signedField, inSigned), 1);
    EXPECT_EQ(s.annots->HitTest(s.pageView, signedField, inEmpty), 0);
    EXPECT_EQ(s.annots->HitTest(s.pageView, emptyField, inEmpty), 0) << "not interactive";

    // No current tool: nothing is interactive.
    s.program.Host()->SetCurrentTool(nullptr, 0, 0);
    ASSERT_EQ(s.program.Host()->GetCurrentTool(), nullptr);
    EXPECT_EQ(s.handler->IsInteractive(signedField), 0);

    // The value of the open document, verified over the file's signed ranges.
    CSG_SignatureF* field = s.module->FindSignature(signedField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->IsSigned(), 1);
    CSG_AdobePPKLiteHandler verifier;
    // CanHandle is asked before verifying, so a value dictionary of a kind this handler does not
    // take fails here and not as a bad signature.
    ASSERT_EQ(verifier.CanHandle(field->GetValueDict()), 1);
    CSG_PKIVerifyResult* raw = nullptr;
    // Returns 0 for a valid signature and 1 for a broken one. The result object comes back through
    // raw and belongs to the caller, hence the unique_ptr on the next line.
    EXPECT_EQ(VerifySignatureOfFile(&verifier, field->GetValueDict(), s.file, &raw), 0);
    std::unique_ptr<CSG_PKIVerifyResult> valid(raw);
    ASSERT_TRUE(valid);
    ASSERT_EQ(valid->m_CertStore.Count(), 1);
    EXPECT_EQ(GetCertificateDisplayName(*valid->m_CertStore.First(), 1),
        QStringLiteral("Ann Lee<ann@example.org>"));

    QByteArray changed = s.file;
    // The four characters "/T (" come before the name, so offset 4 is its first letter and "empty"
    // becomes "Empty". The length stays the same, so the /ByteRange offsets still fit and the
    // digest alone differs.
    changed[int(changed.indexOf("/T (empty)")) + 4] = 'E';
    // The first result is already owned by valid. Without the reset, a call that set nothing would
    // leave the old pointer to be deleted twice.
    raw = nullptr;
    EXPECT_EQ(VerifySignatureOfFile(&verifier, field->GetValueDict(), changed, &raw), 1);
    std::unique_ptr<CSG_PKIVerifyResult> invalid(raw);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->m_nState, kSigStateInvalid);
    ASSERT_EQ(invalid->m_CertStore.Count(), 1);
    // A broken digest does not lose the signer: the certificate is still read from the signature
    // and equals the one used for signing.
    EXPECT_EQ(*invalid->m_CertStore.First(), s.cert);
}

TEST(ProgramSignatureTest, PageWindowTintsOnlyTheUnsignedField)
{
    SignedSession s;
    ASSERT_TRUE(s.start(0));
    s.program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    ASSERT_NE(s.widget(4), nullptr);
    ASSERT_NE(s.widget(6), nullptr);
    // Asks for a repaint, lets the event loop deliver it, then waits for the page bitmap. A grab
    // taken earlier could show a page that is not drawn yet.
    s.program.PageWindow()->update();
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(s.program.WaitForRendering());
    const QImage shot = s.program.PageWindow()->grab().toImage();
    ASSERT_NE(s.module->filler, nullptr);

    // The unsigned field: white under RGB(0, 50, 255) at alpha 40.
    const QPoint inside = s.program.ClientPoint(0, 220, 330);
    // Blending over white gives red 255 * (1 - 40/255) = 215, green 215 + 50 * 40/255 = about 223,
    // and blue 215 + 40 = 255. The margin of 3 allows for rounding.
    const QColor tint = shot.pixelColor(inside);
    EXPECT_NEAR(tint.red(), 215, 3);
    EXPECT_NEAR(tint.green(), 223, 3);
    EXPECT_EQ(tint.blue(), 255);

    // The signed field without the focus: no tint and no focus rectangle, the page shows.
    qx::pdfcore::IntRect box;
    ASSERT_TRUE(s.pageView->PageRectToDevice(s.widget(4)->GetRect(), &box));
    const int midY = (box.y0 + box.y1) / 2;
    // The mask drops the alpha byte, so white compares equal whatever the alpha. One sample sits
    // on the left edge, where a frame would run, the other 3 pixels further in, where a tint would
    // show.
    EXPECT_EQ(shot.pixel(box.x0, midY) & 0xffffff, 0xffffffu);
    EXPECT_EQ(shot.pixel(box.x0 + 3, midY) & 0xffffff, 0xffffffu);
}

// A document that answers only its permissions, XFA kind and (none) selection, and a page of it.
class RestrictedDocument : public IPDE_PEDocument {
public:
    std::uint32_t allowed = 0xffffffff;
    int xfa = 0;
    std::uint32_t CheckPermission(std::uint32_t mask) override
    {
        // A combined mask is granted whole or not at all. With 8 taken away, a request for 40 (32
        // + 8) leaves 32, which differs from 40, so the answer is 0.
        return (allowed & mask) == mask ? mask : 0;
    }
    int GetXFAType() override { return xfa; }
};
class RestrictedPage : public IPDE_PEPage {
public:
    // The document is borrowed, so it has to outlive the page.
    explicit RestrictedPage(IPDE_PEDocument* document)
        : m_document(document)
    {}
    IPDE_PEDocument* GetDocument() override { return m_document; }

private:
    IPDE_PEDocument* m_document;
};

TEST(ProgramSignatureTest, SignedFieldsRefuseChanges)
{
    SignedSession s;
    ASSERT_TRUE(s.start(0));
    s.program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    CPDE_Annot* signedField = s.widget(4);
    CPDE_Annot* emptyField = s.widget(6);
    ASSERT_NE(signedField, nullptr);
    ASSERT_NE(emptyField, nullptr);
    EXPECT_EQ(s.handler->IsInteractive(emptyField), 1) << "unsigned, not read-only";

    // The signed document lost modify and assemble on opening; with them given back the
    // selection alone decides.
    EXPECT_EQ(s.doc->GetUserPermissions() & 0x408u, 0u);
    // 0x408 is 0x400 (assemble) plus 0x8 (modify). Without giving them back, CanModify could
    // refuse for want of rights and the table below would say nothing about the selection.
    s.doc->SetUserPermissions(s.doc->GetUserPermissions() | 0x408u);

    // Through the forms module, as the dispatcher asks for the field's kind.
    IPDE_AnnotHandler* widgets = s.annots->GetHandlerForAnnot(signedField);
    ASSERT_NE(widgets, nullptr);
    // One signed field anywhere in the selection is enough to refuse. The mixed pair stands in
    // both orders, so a check that looked just at the first or the last entry would fail.
    const struct {
        std::vector<CPDE_Annot*> selected;
        BOOL canModify;
    } cases[] = {
        {{}, 1},
        {{emptyField}, 1},
        {{signedField}, 0},
        {{emptyField, signedField}, 0},
        {{signedField, emptyField}, 0},
    };
    for (const auto& c : cases) {
        // Selections add up, so the one from the previous case has to go first.
        s.doc->ClearSelectedAnnots();
        for (CPDE_Annot* annot : c.selected)
            s.doc->AddSelectedAnnot(annot);
        ASSERT_EQ(s.doc->CountSelectedAnnots(), int(c.selected.size()));
        EXPECT_EQ(widgets->CanModify(s.doc, "Signature"), c.canModify) << c.selected.size();
    }
    s.doc->ClearSelectedAnnots();
    EXPECT_EQ(s.handler->CanDelete(signedField), 0);
    EXPECT_EQ(s.handler->CanDelete(emptyField), 1);

    // Without the annotate or the modify right, or in an XFA document: no changes at all.
    RestrictedDocument restricted;
    // With full rights and no XFA the answer is 1. This baseline ties each 0 below to the single
    // thing that was changed.
    EXPECT_EQ(s.handler->CanModify(&restricted, "Signature"), 1);
    for (std::uint32_t missing : {32u, 8u}) {
        // Takes away one right at a time: ~32 keeps every bit but 32, so each of the two rights is
        // shown to be needed by itself.
        restricted.allowed = ~missing;
        EXPECT_EQ(s.handler->CanModify(&restricted, "Signature"), 0) << missing;
    }
    // Full rights again, so that the refusals in the next loop come from the XFA kind.
    restricted.allowed = 0xffffffff;
    for (int xfa : {1, 2}) {
        restricted.xfa = xfa;
        EXPECT_EQ(s.handler->CanModify(&restricted, "Signature"), 0) << xfa;
    }

    // In a dynamic XFA document no field is interactive and the handler draws nothing.
    restricted.xfa = 1;
    RestrictedPage page(&restricted);
    CPDE_Annot xfaField(nullptr, &page);
    EXPECT_EQ(s.handler->IsInteractive(&xfaField), 0);
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    PDE_AnnotDrawArgs args;
    args.annot = &xfaField;
    // Both targets are the same painter, so drawing through either would mark the white canvas.
    args.dc = args.device = &painter;
    s.handler->DrawInCurrentView(args);
    s.handler->DrawInOtherView(args);
    // Ends painting before the pixels are read, so that whatever the two calls drew is in the
    // image.
    painter.end();
    EXPECT_EQ(canvas.pixel(10, 10) & 0xffffff, 0xffffffu);
}

TEST(ProgramSignatureTest, FormResetClearsTheUsersOwnUnlockedSignatures)
{
    SignedSession s;
    ASSERT_TRUE(s.start(0));
    // Looking both fields up puts them in the module's list, so the resets below have a signed and
    // an unsigned field to choose from.
    CSG_SignatureF* field = s.module->FindSignature(s.widget(4));
    CSG_SignatureF* other = s.module->FindSignature(s.widget(6));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(other, nullptr);
    CBF_InterForm* form = EnsureDocumentForm(GetBaseFormInterface(s.program.Host()), s.doc);
    ASSERT_NE(form, nullptr);

    // Not verified yet: not the user's.
    s.handler->AfterFormReset(form);
    EXPECT_TRUE(s.module->cleared.empty());

    CSG_AdobePPKLiteHandler verifier;
    CSG_PKIVerifyResult* raw = nullptr;
    ASSERT_EQ(VerifySignatureOfFile(&verifier, field->GetValueDict(), s.file, &raw), 0);
    field->SetVerifyResult(std::unique_ptr<CSG_PKIVerifyResult>(raw));
    // Verified, but the signer is not among the user's IDs.
    s.handler->AfterFormReset(form);
    EXPECT_TRUE(s.module->cleared.empty());

    // Stores the certificate together with its private key, which makes the signer one of the
    // user's own IDs. An empty return value would mean that nothing was stored.
    ASSERT_FALSE(qx::platform::addToUserStore(QStringLiteral("My"), s.cert,
        SignedSession::testKey(), QStringLiteral("ann"), qx::platform::AddMode::AddNew)
                     .isEmpty());
    // The call before the reset clears nothing even though the conditions are now met; the
    // clearing belongs to AfterFormReset.
    s.handler->BeforeFormReset(form);
    EXPECT_TRUE(s.module->cleared.empty());
    s.handler->AfterFormReset(form);
    // Exactly one entry: the unsigned field was in the list as well and is passed over.
    ASSERT_EQ(s.module->cleared.size(), 1u);
    EXPECT_EQ(s.module->cleared[0], field);

    // Another field locked by FieldMDP keeps it.
    qx::pdfcore::Object value = qx::pdfcore::Object::newDictionary(*s.doc->GetPDFDocument());
    qx::pdfcore::Object references = qx::pdfcore::Object::newArray(*s.doc->GetPDFDocument());
    qx::pdfcore::Object reference = qx::pdfcore::Object::newDictionary(*s.doc->GetPDFDocument());
    reference.set("TransformMethod", qx::pdfcore::Object::name("FieldMDP"));
    references.append(reference);
    value.set("Reference", references);
    // Gives the other field the value << /Reference [ << /TransformMethod /FieldMDP >> ] >>. The
    // first field keeps its verify result and its ID, so this lock is the one difference from the
    // reset that cleared it.
    other->GetFieldDict().set("V", value);
    ASSERT_EQ(other->HasFieldMDPReference(), 1);
    // Empties the record of the earlier reset, whose entry would otherwise fail the last check.
    s.module->cleared.clear();
    s.handler->AfterFormReset(form);
    EXPECT_TRUE(s.module->cleared.empty());
}

TEST(ProgramSignatureTest, SignPromptShowsItsTextsOverTheMainWindow)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    const QString signing = QStringLiteral(
        "To begin signing, choose the 'Drag New Signature Rectangle' button, and then drag out the "
        "area where you would like your signature to appear. Once you finish dragging out the "
        "desired area, you will be taken to the next step of the signing process.");
    const QString certifying = CertifyPromptText(host);
    ASSERT_TRUE(certifying.startsWith(QStringLiteral("To begin the certification process")));

    // Filled while the prompt is open and compared after exec has returned, so the values are
    // copies and do not depend on the dialog's widgets.
    struct Seen {
        QString text, button, title;
        QWidget* parent = nullptr;
        QColor background;
    };
    Seen seen;
    // Runs inside the prompt's modal loop. A failed ASSERT leaves just this lambda, not the test,
    // and would leave the prompt without its key press.
    auto record = [&](QDialog* d, Qt::Key key) {
        auto* text = qx::test::DialogScript::findById<QLabel>(d, 2858);
        auto* ok = qx::test::DialogScript::findById<QPushButton>(d, 1);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(ok, nullptr);
        seen = {text->text(), ok->text(), d->windowTitle(), d->parentWidget(),
            d->palette().color(QPalette::Window)};
        EXPECT_TRUE(ok->isDefault());
        // The key goes to the widget with the focus, as it would from a keyboard, and to the
        // dialog itself if nothing has the focus.
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, key);
        if (d->isVisible()) {
            ADD_FAILURE() << "the key did not close the prompt";
            // Ends the modal loop by hand, since exec would otherwise not return. -1 is neither
            // Accepted nor Rejected, so the check on the exec result fails too.
            d->done(-1);
        }
    };

    qx::test::DialogScript script;
    // Has to be queued before exec, which blocks until the prompt closes. Return presses the
    // default button and so accepts.
    script.steps.push_back([&](QDialog* d) { record(d, Qt::Key_Return); });
    CPDE_SignPromptDlg sign(program.MainFrame());
    sign.SetApp(host);
    EXPECT_EQ(sign.exec(), QDialog::Accepted);
    EXPECT_EQ(seen.text, signing);
    EXPECT_EQ(seen.button, QStringLiteral("Drag New Signature Rectangle"));
    EXPECT_EQ(seen.title, QStringLiteral("QuorixPDF"));
    EXPECT_EQ(seen.parent, static_cast<QWidget*>(program.MainFrame()));
    EXPECT_EQ(seen.background, QColor(250, 250, 250));

    script.steps.push_back([&](QDialog* d) { record(d, Qt::Key_Escape); });
    CPDE_SignPromptDlg certify(program.MainFrame());
    certify.SetApp(host);
    // The first prompt got no message and showed the signing text; a message set here replaces it.
    certify.SetMessage(certifying);
    EXPECT_EQ(certify.exec(), QDialog::Rejected);
    EXPECT_EQ(seen.text, certifying);
    // One prompt for each exec and no further dialog on the way.
    EXPECT_EQ(script.shown.size(), 2);
}

}  // namespace
