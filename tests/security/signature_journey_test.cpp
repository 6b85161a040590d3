// A document certified at level 2 in the running program: opening it narrows what may be done
// and makes saving incremental; a person fills its text field and presses Ctrl+S, the update
// keeps the signed bytes and the signature verifies as valid with permitted changes; a changed
// page appended after it makes it invalid.
#include "journey.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "annot/annot.h"
#include "annot/annot_handler_mgr.h"
#include "host/app_impl.h"
#include "host/host_services.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_style.h"
#include "security/signature/sig_value.h"
#include "view/view.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

const PrivateKey& journeyKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// The tests address this layout by object number: 3 is the page, 4 the signed field and 6 the
// empty signature field. A change in the numbering breaks those lookups.
QByteArray certifiedFormPdf(const Certificate& cert)
{
    SignedPdfLayout layout = certifiedLayout(kSigLevelFormFill);
    layout.textField = true;
    return signedPdf(cert, journeyKey(), layout);
}

// A file that cannot be opened reads as empty, so a caller polling the size simply sees 0 and
// keeps waiting.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state the signature of object 4 of the bytes verifies to, with the module's handlers.
int stateOf(const QByteArray& bytes, ISG_SignatureModule* module)
{
    // Works on the bytes alone, with no host document, so a revision that was never saved or
    // opened in the program can be judged too. Bytes that do not parse give -1.
    qx::pdfcore::OpenResult opened = Document::openMemory(bytes);
    if (!opened.ok())
        return -1;
    CSG_SignatureV value(qx::pdfcore::objectByNumber(opened.document, 4), nullptr);
    return value.Verify(module);
}

// Returns the first validation line only, trimmed. The result is empty when pdfsig does not start,
// runs out of time or prints no such line, so comparing it with the expected text fails in those
// cases.
QString pdfsigValidation(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfsig"), {path});
    process.waitForFinished(20000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        if (line.trimmed().startsWith(QLatin1String("- Signature Validation:")))
            return line.trimmed();
    return {};
}

TEST(SignatureProgram, CertifiedDocumentOpensNarrowedAndDropsBitmapsWhenModified)
{
    ProgramFixture program;
    const Certificate cert = makeCertificate(journeyKey(), {});
    const QString path = program.Folder() + QStringLiteral("/certified.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(certifiedFormPdf(cert));
    // QFile buffers its writes, so the file is closed before the program opens the same path.
    file.close();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    // The mask tests three bits together, 0x428 in sum; a single one left set makes the result
    // nonzero.
    EXPECT_EQ(doc->GetUserPermissions() & (0x20u | 0x8u | 0x400u), 0u);
    EXPECT_EQ(doc->CheckPermission(0x20), 0u) << "adding a comment is refused";
    EXPECT_NE(doc->GetUserPermissions() & 0x100u, 0u) << "filling forms stays allowed";
    // A full rewrite could move or change bytes that the signature's digest covers; an incremental
    // save only appends after them.
    EXPECT_EQ(doc->GetSaveFlags(), kSaveIncremental);
    EXPECT_EQ(doc->GetSkipPrepareSave(), 1);
    CSG_Module* module = GetSignatureModule(program.Host());
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->GetEventHandler(), nullptr);
    // The collection is looked up once and read again after the pages are inserted and deleted, so
    // the later counts show that this same object follows the document.
    CSG_Signatures* signatures = module->GetEventHandler()->GetSigsMgr()->Find(doc);
    ASSERT_NE(signatures, nullptr);
    EXPECT_EQ(signatures->CountSigned(), 1);
    EXPECT_EQ(signatures->CountUnsigned(), 1);
    EXPECT_EQ(program.Host()->GetSignatureCheck()->IsSigned(doc->GetPDFDocument()), 1);

    // The forms module routes signature widgets to the module's field handler, which refuses to
    // delete the signed field; its field object is the collection's.
    IPDE_PEPage* page = doc->GetPage(0);
    ASSERT_NE(page, nullptr);
    CPE_CorePage* core = page->GetPDFPage();
    ASSERT_NE(core, nullptr);
    // Gives null both when the page has no annotation for that dictionary and when the annotation
    // is of another class, so the asserts below cover both cases.
    auto widget = [&](int number) {
        return dynamic_cast<CPDE_Annot*>(
            page->FindAnnotByDict(qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), number)));
    };
    CPDE_Annot* signedWidget = widget(4);
    CPDE_Annot* emptyWidget = widget(6);
    ASSERT_NE(signedWidget, nullptr);
    ASSERT_NE(emptyWidget, nullptr);
    auto* handlers = dynamic_cast<CPDE_AnnotHandlerMgr*>(program.Host()->GetAnnotHandlerMgr());
    ASSERT_NE(handlers, nullptr);
    IPDE_AnnotHandler* forms = handlers->GetHandlerForAnnot(signedWidget);
    ASSERT_NE(forms, nullptr);
    program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    EXPECT_EQ(forms->IsInteractive(signedWidget), 1);
    EXPECT_EQ(module->GetEventHandler()->GetAnnotHandler()->CanDelete(signedWidget), 0);
    EXPECT_EQ(module->GetEventHandler()->GetAnnotHandler()->CanDelete(emptyWidget), 1);
    EXPECT_EQ(module->FindSignature(signedWidget), signatures->GetSigned(0));

    // A modification drops the page bitmaps: the next request renders again.
    module->GetPageBitmap(core);
    // The count is taken after a first request has filled the cache. From a count of n, the
    // repeated request must leave n, and the one after SetModified must give n + 1.
    const int renders = module->GetPageRenderCount();
    module->GetPageBitmap(core);
    EXPECT_EQ(module->GetPageRenderCount(), renders) << "kept";
    doc->SetModified();
    module->GetPageBitmap(core);
    EXPECT_EQ(module->GetPageRenderCount(), renders + 1);

    // Inserted pages' signature widgets are filed; deleting the pages takes them out.
    EXPECT_EQ(doc->CheckPermission(0x400), 0u) << "assembling is refused";
    // Adds 0x400 and 0x8, two of the bits found cleared above, and leaves the others as they are.
    // The page deletion below runs with them set.
    doc->SetUserPermissions(doc->GetUserPermissions() | 0x408u);
    // (A page with two signature widgets, inserted in the core and announced as the page
    // organizer does.)
    Document& pdf = *doc->GetPDFDocument();
    qx::pdfcore::insertBlankPage(pdf, 1, {0, 0, 300, 400});
    Object annots = Object::newArray(pdf);
    for (const char* name : {"more", "last"}) {
        // Each widget is an indirect object, so the /Annots array refers to it by object number,
        // as the signature fields of the original page are referred to.
        Object widget = Object::addIndirect(pdf, Object::newDictionary(pdf));
        widget.set("Type", Object::name("Annot"));
        widget.set("Subtype", Object::name("Widget"));
        widget.set("FT", Object::name("Sig"));
        widget.set("T", Object::textString(QString::fromLatin1(name)));
        widget.set("P", qx::pdfcore::pageDictionary(pdf, 1));
        annots.append(widget);
    }
    qx::pdfcore::pageDictionary(pdf, 1).set("Annots", annots);
    // The widgets must already be in the page's /Annots when this event fires, because the counts
    // are read straight after it.
    qx::host::HostEvents(program.Host())->FirePagesInserted(doc, 1, 1);
    // The two fields of the form plus the two new ones make 4. The new widgets have no /V, so the
    // unsigned count goes from 1 to 3; deleting the page brings the total back to 2.
    EXPECT_EQ(signatures->CountFields(), 4);
    EXPECT_EQ(signatures->CountUnsigned(), 3);
    ASSERT_TRUE(doc->DeletePages(1, 1));
    EXPECT_EQ(signatures->CountFields(), 2);

    // A styled appearance generated twice: one /N, drawn over the former one (/Fm0).
    Object unsigned6 = qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), 6);
    // The field object and unsigned6 refer to the same dictionary, so what GenerateAppearance
    // writes can be read back through unsigned6.
    CSG_SignatureF styled(unsigned6, doc);
    std::unique_ptr<tagSG_SIGSTYLE> style = CSG_SigStyleData(module).CreateDefaultStyle();
    ASSERT_TRUE(style);
    styled.SetAppearanceStyle(*style);
    styled.GenerateAppearance(module);
    // The number of the first /N is kept because the second run replaces that entry. If the first
    // was object 20, the new /N must be another form whose /Fm0 resource is object 20.
    const int first = unsigned6.get("AP").get("N").objectNumber();
    styled.GenerateAppearance(module);
    const Object normal = unsigned6.get("AP").get("N");
    EXPECT_EQ(unsigned6.get("AP").size(), 1);
    EXPECT_EQ(normal.get("Resources").get("XObject").get("Fm0").objectNumber(), first);
    // A resource entry alone paints nothing; the content stream has to invoke it with the Do
    // operator for the former appearance to show.
    EXPECT_TRUE(normal.readDecoded().contains("/Fm0 Do"));

    // Closing forgets the collection.
    program.Stop();
}

class SignatureJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    // Built from program, so it must be declared after it: members are constructed in declaration
    // order and destroyed in reverse, which keeps program alive for as long as person exists.
    Journey person {program};
};

TEST_F(SignatureJourney, FillingACertifiedFormAppendsAPermittedUpdate)
{
    const Certificate cert = makeCertificate(journeyKey(), {});
    const QByteArray signedBytes = certifiedFormPdf(cert);
    const QString path = person.WriteFile(QStringLiteral("certified.pdf"), signedBytes);
    // A baseline taken before the program touches the file, so that a different result after
    // saving can be put down to the save.
    ASSERT_EQ(
        pdfsigValidation(path), QStringLiteral("- Signature Validation: Signature is Valid."));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.ClickPage(0, 150, 380));
    person.Type(QStringLiteral("Ann Lee"));
    // Clicks away from the text field, so that the typed text is entered as the field's value
    // before Ctrl+S.
    ASSERT_TRUE(person.ClickPage(0, 290, 330));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    // An appended update makes the file longer, so growth shows that the save has begun. The
    // Settle after it lets the program finish before the file is read.
    ASSERT_TRUE(person.WaitUntil([&] { return readFile(path).size() > signedBytes.size(); }));
    person.Settle();

    const QByteArray saved = readFile(path);
    // Compares the whole original file as a prefix, which is stricter than the signature's own
    // ranges: even a byte outside them may not change.
    EXPECT_TRUE(saved.startsWith(signedBytes)) << "the signed bytes are kept";
    EXPECT_TRUE(saved.contains("(Ann Lee)") || saved.contains("Ann Lee"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    EXPECT_EQ(
        pdfsigValidation(path), QStringLiteral("- Signature Validation: Signature is Valid."));
    CSG_Module* module = GetSignatureModule(program.Host());
    ASSERT_NE(module, nullptr);
    // pdfsig's line above speaks for the signed ranges; this state also takes in what was
    // appended, which is why it differs from plain valid.
    EXPECT_EQ(stateOf(saved, module), kSigStateValidChanged);

    // A changed page appended after it: not permitted at level 2.
    const QByteArray pageChanged = appendRevision(saved,
        {{3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R 7 0 R] "
             "/Contents 90 0 R >>"},
            {90, "<< /Length 10 >>\nstream\n0 0 m 9 9 l\nendstream"}});
    // The appended revision redefines page object 3 with new /Contents and leaves the earlier
    // bytes alone. The digest therefore still matches, and the invalid state comes from judging
    // the change itself.
    EXPECT_EQ(stateOf(pageChanged, module), kSigStateInvalid);
}

}  // namespace
