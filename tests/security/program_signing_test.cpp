// The signing command and the Sign Document dialog in the running program: what each dialog
// mode shows, and the refusals (an expired certificate, a target that cannot be written, no
// certificate) that leave the document's files as they were.
#include "program_fixture.h"
#include "signed_pdf.h"

#include "editing/digital_id_store.h"
#include "forms/base_form.h"
#include "host/app_impl.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/ui_manager.h"
#include "host/ui_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/cert_keys.h"
#include "platform/prompts.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_pref_page.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_style.h"
#include "security/signature/sig_tool.h"
#include "security/signature/sig_ui_mgr.h"
#include "view/view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace qx::security::test;
using qx::test::ProgramFixture;

// One key for the whole process, shared by the certificates and by the PKCS#12 files that carry
// them. A certificate made with another key would not match the key stored beside it.
const PrivateKey& idKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// A PKCS#12 ID without password in "My".
void addId(const Certificate& cert)
{
    // The file name is fixed and opening with WriteOnly truncates, so a second call replaces the
    // ID and does not add one. Tests can therefore count on a single entry from here.
    QFile file(qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qx::platform::exportPkcs12(cert, idKey(), QString()));
}

// A missing file and a folder both give an empty array, so equal results do not prove that a file
// exists. Tests that depend on this also ask QFileInfo.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the program afresh for each test with a one-page document open. The dialog runner is
// static and outlives the fixture, while the rest of the state is held in members.
class ProgramSigning : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        module = GetSignatureModule(program.Host());
        ASSERT_NE(module, nullptr);
        path = program.MakePdf(1, QStringLiteral("report.pdf"));
        ASSERT_TRUE(program.Open(path));
        // A snapshot of the active document. A test that opens another file has to set it again,
        // because collection() looks up the signatures of this pointer.
        document = program.Host()->GetActiveDocument();
        ASSERT_NE(document, nullptr);
    }
    // Some tests install a lambda that refers to their local variables. Resetting the runner keeps
    // a later test from calling it after those are gone.
    void TearDown() override { CSG_SignatureC::SetDialogRunner({}); }

    // Answers the dialog with Sign once it is set up.
    static void SignInDialog()
    {
        // Takes the place of running the dialog modally. The click is handled before it returns,
        // so result() is already final on the next line; a refusal leaves it unaccepted and the
        // signing is called off.
        CSG_SignatureC::SetDialogRunner([](CSG_SignDocDlg& dialog) {
            dialog.show();
            dialog.GetSignButton()->click();
            return dialog.result() == QDialog::Accepted;
        });
    }
    // Counts message boxes with exactly this text among the prompter's records. The count covers
    // what has happened since the last clear(), so loops clear the records when they expect one
    // message per pass.
    int messagesWith(const QString& text) const
    {
        int count = 0;
        for (const qx::platform::PromptRecord& r : program.Prompter().records())
            count += r.kind == qx::platform::PromptKind::MessageBox && r.text == text ? 1 : 0;
        return count;
    }
    QString programText(int id) const
    {
        // Loads the text from the program's own resources, so the tests name a message by its ID
        // and don't repeat its wording.
        QString out;
        program.Host()->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
        return out;
    }
    CSG_Signatures* collection() const
    {
        return module->GetEventHandler()->GetSigsMgr()->Find(document);
    }
    ProgramFixture program;
    CSG_Module* module = nullptr;
    QString path;
    IPDE_PEDocument* document = nullptr;
};

TEST_F(ProgramSigning, TheSignPageButtonsCarryTheirTextsAndImages)
{
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    ASSERT_NE(ui, nullptr);
    const struct {
        const char* name;
        // In a Qt label "&&" stands for a plain ampersand; a single one would mark a shortcut key.
        const char* label;
    } rows[] = {
        {"Place Signature", "Place Signature"}, {"CertifywithCertificate", "Sign && Certify"}};
    for (const auto& row : rows) {
        PDE_ToolPaneButtonInfo* button = ui->FindTaskPanelButton("Sign", "Sign", row.name);
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_EQ(button->label, QString::fromLatin1(row.label));
        EXPECT_EQ(button->image.size(), QSize(32, 32)) << row.name;
        EXPECT_EQ(button->image2.size(), QSize(32, 32)) << row.name;
    }
}

TEST_F(ProgramSigning, EachModeShowsItsControls)
{
    addId(makeCertificate(idKey(), CertRequest().name(QStringLiteral("Ann Lee"))));
    struct Case {
        int mode;
        bool preview, actions, lock;
        QString title;
    };
    // The invisible certifying mode has neither a preview nor a lock box, and both certify modes
    // offer the permitted actions in place of the lock.
    const Case cases[] = {
        {kSignDocModeSign, true, false, true, QStringLiteral("Sign Document")},
        {kSignDocModeCertifyVisible, true, true, false, QStringLiteral("Certify Document")},
        {kSignDocModeCertifyInvisible, false, true, false, QStringLiteral("Certify Document")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Declared before the dialog, which writes its choices through this pointer and so must
        // not outlive it.
        tagSG_SIGNDOCINFO settings;
        CSG_SignDocDlg dialog(&settings, c.mode, module, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), c.title);
        // isHidden tells whether the control itself was hidden, whatever its parents do; isVisible
        // would also depend on them.
        EXPECT_EQ(!dialog.findChild<QGroupBox*>(QStringLiteral("20204"))->isHidden(), c.preview);
        EXPECT_EQ(!dialog.GetActionsBox()->isHidden(), c.actions);
        EXPECT_EQ(!dialog.GetLockBox()->isHidden(), c.lock);
        EXPECT_EQ(dialog.GetSignAsBox()->itemText(0), QStringLiteral("Ann Lee"));
        // The two command entries follow the IDs, so with one ID in the store the list has 1 + 2 =
        // 3 entries and the ID is at index 0.
        EXPECT_EQ(dialog.GetSignAsBox()->count(), 3) << "the ID, Refresh ID List, New ID...";
        EXPECT_EQ(dialog.GetReasonBox()->count(), 6);
        if (c.actions) {
            EXPECT_EQ(dialog.GetActionsBox()->count(), 3);
        }
        // Accepting copies the choices into settings, so the checks below read what a signing
        // would be given.
        dialog.GetSignButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(settings.certificate.isNull());
        EXPECT_FALSE(settings.key.isNull()) << "the ID's key is opened for signing";
        EXPECT_EQ(settings.style != nullptr, c.preview) << "mode 2 has no style";
        // Level 0 means a plain signature; both certify modes give 1 with the first action left
        // selected.
        EXPECT_EQ(settings.nLevel, c.mode == kSignDocModeSign ? 0 : 1);
        if (!c.preview) {
            EXPECT_EQ(settings.reason, nullptr);
            EXPECT_EQ(settings.location, nullptr);
        }
    }
}

TEST_F(ProgramSigning, WithoutCertificateSignIsDisabledAndRefused)
{
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, kSignDocModeSign, module, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.GetSignAsBox()->itemText(0), QString());
    // The store has no ID here, so the first entry is blank and the dialog keeps its button off.
    EXPECT_FALSE(dialog.GetSignButton()->isEnabled());
    // Sign without a certificate: message 20271 and the dialog stays.
    dialog.GetSignButton()->setEnabled(true);
    // Qt ignores a click on a disabled button. Switching it on by hand brings the dialog's own
    // check into play, which has to refuse without relying on the button's state.
    dialog.GetSignButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messagesWith(programText(20271)), 1);
}

TEST_F(ProgramSigning, NewIdCancelledAndAWrongIdPasswordAreRefusedAtSign)
{
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, kSignDocModeSign, module, nullptr);
    dialog.show();
    // "New ID...": the wizard's first page is cancelled; Sign then says 20271.
    QComboBox* signAs = dialog.GetSignAsBox();
    // Queued before the entry is chosen, because the wizard runs a modal loop of its own and
    // control does not come back until it closes. The timer fires inside that loop and rejects the
    // wizard's page.
    QTimer::singleShot(0, [] {
        if (auto* page = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            page->reject();
    });
    signAs->setCurrentIndex(signAs->count() - 1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit signAs->activated(signAs->count() - 1);
    dialog.GetSignButton()->setEnabled(true);
    dialog.GetSignButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messagesWith(programText(20271)), 1);

    // A digital ID file of the program's store: no password 20102, a wrong one 20308.
    const qx::platform::Certificate cert = makeCertificate(idKey(), {});
    const QString idFile = program.Folder() + QStringLiteral("/mine.pfx");
    {
        QFile file(idFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qx::platform::exportPkcs12(cert, idKey(), QStringLiteral("right")));
    }
    {
        qx::platform::CertStore ids;
        ids.add(cert, qx::platform::AddMode::AddNew);
        // Registers the file for this certificate. The dialog below is made afterwards, so its
        // list of IDs is built with the entry in place.
        ASSERT_TRUE(DigitalIDStore().AddIDs(idFile, QStringLiteral("right"), &ids));
    }
    tagSG_SIGNDOCINFO second;
    CSG_SignDocDlg withId(&second, kSignDocModeSign, module, nullptr);
    withId.show();
    // The password field appears for an ID that comes from such a file; the IDs without a password
    // in the other tests don't use it.
    ASSERT_TRUE(withId.GetPasswordEdit()->isVisible());
    // The records are not cleared between the two attempts. Each count is still 1 because the two
    // refusals have different texts, and a repeated message would raise it to 2.
    for (const auto& [typed, text] :
        {std::pair {QString(), 20102}, {QStringLiteral("wrong"), 20308}}) {
        withId.GetPasswordEdit()->setText(typed);
        withId.GetSignButton()->click();
        EXPECT_NE(withId.result(), QDialog::Accepted);
        EXPECT_EQ(messagesWith(programText(text)), 1) << text;
    }
    // The same dialog is used on after two refusals, which shows that a failed attempt leaves it
    // able to sign.
    withId.GetPasswordEdit()->setText(QStringLiteral("right"));
    withId.GetSignButton()->click();
    EXPECT_EQ(withId.result(), QDialog::Accepted);
    EXPECT_FALSE(second.key.isNull());
}

TEST_F(ProgramSigning, RefusedSigningsLeaveTheFilesAsTheyWere)
{
    // Taken before the first attempt, so each case is compared with the untouched document and not
    // with what an earlier case left behind.
    const QByteArray original = readFile(path);
    struct Case {
        const char* name;
        long notAfter;  // seconds from now
        bool cannotWrite;
        int message;
    };
    const Case cases[] = {
        {"expired certificate", -60, false, 20278},
        {"target that cannot be written", 3600, true, 20264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(
            qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
        // The certificate began to be valid two hours ago. It ended a minute ago in the first case
        // (-60) and has an hour left in the second (3600), so there the target alone can cause the
        // refusal.
        addId(makeCertificate(idKey(), CertRequest().validity(-7200, c.notAfter)));
        // A target that cannot be opened for writing, even by root: a folder of that name.
        const QString target = program.Folder() + QStringLiteral("/target.pdf");
        // An earlier pass may have left either a file or a folder at this path. The first call
        // removes a folder, the second a file, and the one that does not apply changes nothing.
        QDir(target).removeRecursively();
        QFile::remove(target);
        if (c.cannotWrite)
            ASSERT_TRUE(QDir().mkpath(target));
        else
            QFile(target).open(QIODevice::WriteOnly);
        // Empty in both cases: the file has just been created and a folder cannot be read as a
        // file. The isDir check at the end tells the two apart.
        const QByteArray before = readFile(target);
        program.Prompter().clear();
        program.Prompter().answerSaveFile(target);
        // The folder case also gets a cancel for the save prompt, so that a prompt coming up again
        // after the refusal has an answer that ends it.
        if (c.cannotWrite)
            program.Prompter().answerCancel(qx::platform::PromptKind::SaveFile);
        SignInDialog();
        CSG_SignatureC signing(module, 0);
        const int fields = collection()->CountFields();
        SG_PLACEMENT placement;
        // Left, bottom, right and top on the page: a box 200 wide and 60 high.
        placement.rect = {40, 200, 240, 260};
        IPDE_PageView* pageView =
            document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
        ASSERT_NE(pageView, nullptr);
        // Placing comes before signing, so a refusal has to undo the placed field as well. The
        // field count taken above is compared again below.
        EXPECT_FALSE(signing.PlaceField(document, pageView, placement, 0, nullptr, 0));
        EXPECT_EQ(messagesWith(programText(c.message)), 1);
        EXPECT_EQ(collection()->CountFields(), fields) << "no field is left";
        EXPECT_EQ(readFile(target), before);
        EXPECT_EQ(readFile(path), original);
        EXPECT_EQ(QFileInfo(target).isDir(), c.cannotWrite);
    }
}

TEST_F(ProgramSigning, PlacingWithoutInstantSigningLeavesAPreparedFieldAndNotesItUntilTicked)
{
    addId(makeCertificate(idKey(), {}));
    module->SetInstantlySign(0);
    // Switches the note on to begin with, so that the steps below control when it goes away.
    module->SetShowPESPDialog(1);
    SignInDialog();
    IPDE_PageView* pageView =
        document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
    ASSERT_NE(pageView, nullptr);
    const QByteArray original = readFile(path);
    // The note each time until it is closed with its box ticked; then no more.
    struct Step {
        int checkState;
        int notes;
        BOOL showAfter;
    };
    // Unticked, the note shows and stays on. Ticked, it shows one last time and the setting drops
    // to 0. In the third step the setting is already 0, so there is no note and the unticked
    // answer goes unused.
    const Step steps[] = {{0, 1, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const Step& step : steps) {
        program.Prompter().clear();
        program.Prompter().answerMessageBox(qx::platform::IDOK, step.checkState);
        SG_PLACEMENT placement;
        placement.rect = {40, 200, 240, 260};
        // The new field is appended to the unsigned ones, so the count before placing is also its
        // index afterwards.
        const int before = collection()->CountUnsigned();
        CSG_SignatureC signing(module, 0);
        EXPECT_TRUE(signing.PlaceField(document, pageView, placement, 0, nullptr, 0));
        EXPECT_EQ(messagesWith(programText(20263)), step.notes);
        EXPECT_EQ(module->IsShowPESPDialog(), step.showAfter);
        // An ASSERT, because the next line uses the entry at that index.
        ASSERT_EQ(collection()->CountUnsigned(), before + 1);
        EXPECT_TRUE(collection()->GetUnsigned(before)->IsPreparedForSigning());
        EXPECT_TRUE(signing.GetOutputPath().isEmpty()) << "nothing is written";
    }
    EXPECT_EQ(readFile(path), original);
}

// A new field takes the stored widget defaults: border and fill colours, the text's colour and
// size, flags and border.
TEST_F(ProgramSigning, ANewFieldTakesTheStoredWidgetDefaults)
{
    IReader_RegistryManager* registry = program.Host()->GetRegistryManager();
    ASSERT_NE(registry, nullptr);
    const QString section = QStringLiteral("Annotation\\Widget\\Signature");
    // Colours are stored with red in the lowest byte: 0x0000FF is red, 0xFF0000 blue and 0x00FF00
    // green. The checks below expect the border as 1 0 0 and the fill as 0 0 1.
    const std::pair<const char*, int> values[] = {{"HasBorderColor", 1}, {"BorderColor", 0x0000FF},
        {"HasFillColor", 1}, {"FillColor", 0xFF0000}, {"FontColor", 0x00FF00}, {"FontSize", 12},
        {"LineThickness", 2}, {"LineStyle", 1}, {"Flag", 6}};
    for (const auto& [name, value] : values)
        registry->WriteProfileInt(section, QString::fromLatin1(name), value);
    IPDE_PageView* pageView =
        document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
    ASSERT_NE(pageView, nullptr);
    SG_PLACEMENT placement;
    placement.rect = {40, 200, 240, 260};
    const int before = collection()->CountUnsigned();
    // Kind 1 together with the 1 passed to PlaceField creates the field without asking for a
    // signer, so no ID and no dialog runner are set up here.
    CSG_SignatureC signing(module, 1);
    ASSERT_TRUE(signing.PlaceField(document, pageView, placement, 1, nullptr, 0)) << "a field only";
    ASSERT_EQ(collection()->CountUnsigned(), before + 1);
    const qx::pdfcore::Object widget = collection()->GetUnsigned(before)->GetWidgetDict();
    const qx::pdfcore::Object mk = widget.get("MK");
    // Three numbers mean RGB in a PDF colour array. The size is asserted first because the entries
    // are then read by index.
    ASSERT_EQ(mk.get("BC").size(), 3);
    EXPECT_DOUBLE_EQ(mk.get("BC").at(0).toReal(), 1.0) << "red";
    EXPECT_DOUBLE_EQ(mk.get("BC").at(2).toReal(), 0.0);
    ASSERT_EQ(mk.get("BG").size(), 3);
    EXPECT_DOUBLE_EQ(mk.get("BG").at(2).toReal(), 1.0) << "blue";
    // The font size 12 and the green text colour end up together in one string, where "0 1 0 rg"
    // sets the fill colour that text is drawn with.
    EXPECT_EQ(widget.get("DA").toBytes(), QByteArrayLiteral("/Helv 12 Tf 0 1 0 rg"));
    // 6 is hidden (2) plus print (4) in the annotation flags, taken over as stored.
    EXPECT_EQ(widget.get("F").toInt(), 6);
    EXPECT_EQ(widget.get("BS").get("W").toInt(), 2);
    // Line style 1 becomes /D, a dashed border.
    EXPECT_TRUE(widget.get("BS").get("S").isName("D"));
    // The appearance is drawn in those colours.
    const QByteArray look = widget.getPath("AP/N").readDecoded();
    EXPECT_TRUE(look.contains("0 0 1 rg")) << look.toStdString();
    EXPECT_TRUE(look.contains("1 0 0 RG")) << look.toStdString();
    // Removes the stored values again, so that they don't act as defaults for fields placed
    // afterwards.
    for (const auto& [name, value] : values)
        registry->DeleteValue(section, QString::fromLatin1(name));
}

TEST_F(ProgramSigning, CertifyingInvisiblyWritesDocMdpAndThenCertifyingIsOff)
{
    addId(makeCertificate(idKey(), {}));
    SG_UIMGR* ui = module->GetUIMgr();
    ASSERT_NE(ui, nullptr);
    // Checked before signing too, so that the later refusal is known to come from the
    // certification.
    EXPECT_TRUE(ui->CanCertify());
    SignInDialog();
    const QString target = program.Folder() + QStringLiteral("/certified.pdf");
    // The save prompt comes up within CertifyInvisible, so its answer has to be in place
    // beforehand.
    program.Prompter().answerSaveFile(target);
    CSG_SignatureC signing(module, 2);
    ASSERT_TRUE(signing.CertifyInvisible(0));
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(target);
    ASSERT_TRUE(opened.ok());
    // /Perms /DocMDP in the catalog is what marks a file as certified; a plain signature has no
    // such entry.
    EXPECT_TRUE(qx::pdfcore::catalog(opened.document).getPath("Perms/DocMDP").isDictionary());
    // Needs qpdf on the search path, as the check below needs pdfsig. A program that cannot be
    // started gives a negative result and fails here as well.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), target}), 0);
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {target});
    ASSERT_TRUE(pdfsig.waitForFinished(20000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid."))) << out.toStdString();

    // The certified file takes the document's place; both certify entries are off.
    CSG_SignatureC::ReopenSigned(module, document, target);
    // Reopening may finish later, so the active document is polled and may be null meanwhile.
    // Comparing QFileInfo objects accepts the same file under another spelling of its path.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        IPDE_PEDocument* active = program.Host()->GetActiveDocument();
        return active && QFileInfo(active->GetFilePath(1, 1)) == QFileInfo(target);
    }));
    EXPECT_FALSE(ui->CanCertify());
    const std::unique_ptr<QMenu> menu = ui->CreateMenu(true);
    // Counted first, because the loop below would pass on a menu without entries.
    ASSERT_EQ(menu->actions().size(), 2);
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(ProgramSigning, StoredTextsComeBackAndAnEmptiedLocationKeepsTheStoredOne)
{
    addId(makeCertificate(idKey(), {}));
    IReader_RegistryManager* registry = program.Host()->GetRegistryManager();
    const QString section = QStringLiteral("Signature");
    const QString stored = QStringLiteral("i HAVE reviewed");
    registry->WriteProfileString(section, QStringLiteral("Reason"), &stored);
    // With the index at -1 the stored text has to choose the entry. "i HAVE reviewed" finds entry
    // 1 although its case differs and it may be just the start of that entry.
    registry->WriteProfileInt(section, QStringLiteral("ReasonIndex"), -1);
    const QString here = QStringLiteral("Berlin");
    registry->WriteProfileString(section, QStringLiteral("Location"), &here);
    {
        tagSG_SIGNDOCINFO settings;
        CSG_SignDocDlg dialog(&settings, kSignDocModeSign, module, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.GetReasonBox()->currentIndex(), 1) << "a stored prefix picks the entry";
        EXPECT_EQ(dialog.GetLocationEdit()->text(), here);
        // The two fields differ when left changed at Sign: a typed reason is stored for next time,
        // while an emptied location does not overwrite the stored one.
        dialog.GetLocationEdit()->clear();
        dialog.GetReasonBox()->setEditText(QStringLiteral("Typed reason"));
        dialog.GetSignButton()->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(registry->GetProfileString(section, QStringLiteral("Location"), QString()), here);
    // A second dialog with fresh settings, made after the first is destroyed, can know the typed
    // reason just from the registry.
    tagSG_SIGNDOCINFO settings;
    CSG_SignDocDlg dialog(&settings, kSignDocModeSign, module, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.GetReasonBox()->currentText(), QStringLiteral("Typed reason"));
}

TEST_F(ProgramSigning, SignDocumentAsksOnceForTwoSignableFieldsAndNoSignsNone)
{
    addId(makeCertificate(idKey(), {}));
    // Without instant signing, both fields placed below stay prepared but unsigned, which gives
    // the command two to choose from. The note is off so that it adds no message box.
    module->SetInstantlySign(0);
    module->SetShowPESPDialog(0);
    SignInDialog();
    IPDE_PageView* pageView =
        document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
    ASSERT_NE(pageView, nullptr);
    // The boxes run from 200 to 260 and from 100 to 160, so they do not overlap.
    for (float bottom : {200.0f, 100.0f}) {
        SG_PLACEMENT placement;
        placement.rect = {40, bottom, 240, bottom + 60};
        CSG_SignatureC signing(module, 0);
        ASSERT_TRUE(signing.PlaceField(document, pageView, placement, 0, nullptr, 0));
    }
    SG_UIMGR* ui = module->GetUIMgr();
    ASSERT_TRUE(ui->CanSignDocument());
    const QString target = program.Folder() + QStringLiteral("/first.pdf");
    struct Case {
        int answer;
        bool signs;
    };
    // No comes first because it must leave both fields and the target path untouched for the Yes
    // that follows. In the other order the target would already exist.
    for (const Case& c : {Case {qx::platform::IDNO, false}, Case {qx::platform::IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        program.Prompter().clear();
        program.Prompter().answerMessageBox(c.answer);
        program.Prompter().answerSaveFile(target);
        // The sign prompt is confirmed as it opens.
        QTimer::singleShot(0, [] {
            // Runs once the prompt's modal loop has started. If no dialog is open at that moment,
            // the cast gives null and nothing happens.
            if (auto* prompt = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                prompt->accept();
        });
        ui->SignDocument();
        // One question in total, not one per field, whichever way it is answered.
        EXPECT_EQ(messagesWith(programText(20091)), 1);
        EXPECT_EQ(QFileInfo::exists(target), c.signs);
    }
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {target});
    ASSERT_TRUE(pdfsig.waitForFinished(20000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    // Two fields were signable, yet the written file holds a single valid signature: one run signs
    // one field.
    EXPECT_EQ(out.count(QStringLiteral("Signature is Valid.")), 1) << out.toStdString();
}

TEST_F(ProgramSigning, CertifyingAFieldAsksInTheModeItsWidgetNeeds)
{
    addId(makeCertificate(idKey(), {}));
    IPDE_PageView* pageView =
        document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
    ASSERT_NE(pageView, nullptr);
    int mode = -1;
    // Notes the mode and declines, so SignField stops at the dialog and nothing is written. mode
    // is captured by reference, which lets the loop read it after each call.
    CSG_SignatureC::SetDialogRunner([&mode](CSG_SignDocDlg& dialog) {
        mode = dialog.GetMode();
        return false;
    });
    struct Case {
        const char* name;
        int flags;  // the widget's /F
        BOOL certify;
        int expected;
    };
    const Case cases[] = {
        {"sign", 4, 0, kSignDocModeSign},
        {"certify a shown widget", 4, 1, kSignDocModeCertifyVisible},
        {"certify a hidden widget", 2, 1, kSignDocModeCertifyInvisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SG_PLACEMENT placement;
        placement.rect = {40, 200, 240, 260};
        CSG_SignatureC placing(module, 1);
        ASSERT_TRUE(placing.PlaceField(document, pageView, placement, 1, nullptr, 0));
        // Declined signings leave their field in place, so the list grows with each case. The
        // newest field is the last one, not the one at index 0.
        CSG_SignatureF* field = collection()->GetUnsigned(collection()->CountUnsigned() - 1);
        // Set after placing, so it overrides the flags the new field took from the defaults. 4
        // prints and is shown, 2 is hidden.
        field->GetWidgetDict().set("F", qx::pdfcore::Object::integer(c.flags));
        // Back to a value that no mode has, so a call that opens no dialog cannot pass with the
        // mode of the case before.
        mode = -1;
        CSG_SignatureC signing(module, c.certify ? 2 : 0);
        // False because the runner declined, not because the field was unfit; the mode recorded on
        // the next line shows that the dialog was reached.
        EXPECT_FALSE(signing.SignField(field, c.certify, 0));
        EXPECT_EQ(mode, c.expected);
    }
}

TEST_F(ProgramSigning, AStillClickWithTheToolCreatesNothing)
{
    addId(makeCertificate(idKey(), {}));
    // Without the designer assist, which could find a box in the text under the pointer.
    ASSERT_NE(GetBaseFormInterface(program.Host()), nullptr);
    GetBaseFormInterface(program.Host())->SetDesignerAssist(false);
    int dialogs = 0;
    CSG_SignatureC::SetDialogRunner([&dialogs](CSG_SignDocDlg&) {
        ++dialogs;
        return false;
    });
    CSG_ToolHandler* tool = module->GetUIMgr()->GetTool();
    // The mode is set before activation. The tool has to be the current one, or the mouse input
    // below would go to another tool and zero dialogs would prove nothing.
    tool->SetMode(0);
    tool->Activate();
    ASSERT_TRUE(tool->IsCurrent());
    program.Click(program.ClientPoint(0, 100, 300));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(dialogs, 0) << "no box, no field";
    // Opposite corners of a box 160 wide and 50 high. It follows the click in the same session, so
    // the zero above is not due to a tool that ignores the mouse.
    program.Drag(program.ClientPoint(0, 40, 320), program.ClientPoint(0, 200, 370));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(dialogs, 1) << "a dragged box asks for the signer";
    EXPECT_EQ(collection()->CountFields(), 0) << "cancelled: no field is left";
}

TEST_F(ProgramSigning, CreateNewStyleCancelledSelectsTheFirstEntryAndWritesNothing)
{
    addId(makeCertificate(idKey(), {}));
    tagSG_SIGNDOCINFO settings;
    // Held by pointer so that it can be destroyed before the last check; a style file written as
    // late as the destructor would still be noticed.
    auto dialog = std::make_unique<CSG_SignDocDlg>(&settings, kSignDocModeSign, module, nullptr);
    dialog->show();
    QComboBox* styles = dialog->GetStyleBox();
    // With no style stored, the list has just the standard entry and the command that creates a
    // new one.
    ASSERT_EQ(styles->count(), 2);
    EXPECT_EQ(styles->itemText(0), QStringLiteral("Standard Style"));
    EXPECT_EQ(styles->itemText(1), QStringLiteral("Create New Style"));
    bool styleDialogShown = false;
    QTimer::singleShot(0, [&] {
        auto* style = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The active modal widget has to be a dialog other than the signing dialog, which proves
        // that the command opened its own.
        styleDialogShown = style && style != dialog.get();
        if (style)
            style->reject();
    });
    styles->setCurrentIndex(1);
    // As with the list of IDs, the index change alone does not count as the user's choice, so
    // activated is emitted as well. The call returns after the timer has closed the style dialog.
    emit styles->activated(1);
    EXPECT_TRUE(styleDialogShown);
    EXPECT_EQ(styles->count(), 2);
    // The command entry must not stay selected, as it names no style to sign with.
    EXPECT_EQ(styles->currentIndex(), 0);
    QString folder;
    const QString file =
        module->GetSignatureFolder(folder) + QString::fromLatin1(kSigStyleFileName);
    dialog.reset();
    EXPECT_FALSE(QFileInfo::exists(file)) << "no style was kept, so none is saved";
}

TEST_F(ProgramSigning, AFailedSigningRestoresTheTargetAndSaysSo)
{
    addId(makeCertificate(idKey(), {}));
    // Signed with a key that is not the certificate's: no signature can be made.
    const PrivateKey wrong = PrivateKey::generateRsa(2048);
    CSG_SignatureC::SetDialogRunner([&wrong](CSG_SignDocDlg& dialog) {
        dialog.show();
        dialog.GetSignButton()->click();
        // Set after the click, because accepting fills in the ID's own key. The dialog has then
        // passed its checks and the failure comes later, when the signature is made.
        dialog.GetSettings()->key = wrong;
        return dialog.result() == QDialog::Accepted;
    });
    IPDE_PageView* pageView =
        document->GetCurrentDocView() ? document->GetCurrentDocView()->GetPageView(0) : nullptr;
    ASSERT_NE(pageView, nullptr);
    struct Case {
        const char* name;
        bool existed;
    };
    // Restoring means two things: a file that was not there must be gone again, and one that was
    // there must have its old bytes back.
    for (const Case& c : {Case {"new file", false}, Case {"file there before", true}}) {
        SCOPED_TRACE(c.name);
        const QString target = program.Folder() + QStringLiteral("/failed.pdf");
        // Clears what the previous pass left, so that existed alone decides whether a file is
        // there.
        QFile::remove(target);
        if (c.existed) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("before");
        }
        program.Prompter().clear();
        // The same path is answered in both cases; for the second one this names a file that
        // already has content to be kept.
        program.Prompter().answerSaveFile(target);
        SG_PLACEMENT placement;
        placement.rect = {40, 200, 240, 260};
        CSG_SignatureC signing(module, 0);
        EXPECT_FALSE(signing.PlaceField(document, pageView, placement, 0, nullptr, 0));
        EXPECT_EQ(messagesWith(programText(20309)), 1) << "the failure is reported";
        EXPECT_EQ(QFileInfo::exists(target), c.existed);
        if (c.existed)
            EXPECT_EQ(readFile(target), QByteArray("before"));
        EXPECT_EQ(collection()->CountFields(), 0) << "the placed field goes again";
        // The path is emptied once the copy has served to put the target back.
        EXPECT_TRUE(signing.GetTempPath().isEmpty()) << "the kept copy is removed";
    }
}

}  // namespace

TEST_F(ProgramSigning, AnEncryptedDocumentIsSignedAndStaysEncrypted)
{
    addId(makeCertificate(idKey(), {}));
    // The key length goes to qpdf when encrypting, and the method is the name qpdf must report for
    // the signed file.
    const struct {
        const char* bits;
        const char* method;
    } cases[] = {{"128", "AESv2"}, {"256", "AESv3"}};
    for (const auto& c : cases) {
        const QString bits = QString::fromLatin1(c.bits);
        const QString locked = program.Folder() + QStringLiteral("/locked%1.pdf").arg(bits);
        // The empty string is the user password, so the file opens without asking; "owner" is the
        // owner password.
        QStringList encrypt = {
            QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), bits};
        // qpdf uses AES at 128 bits just when told to, while 256 bits implies it.
        if (bits == QLatin1String("128"))
            encrypt << QStringLiteral("--use-aes=y");
        // "--" ends the encryption options; the input and output files follow.
        encrypt << QStringLiteral("--") << path << locked;
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), encrypt), 0);
        ASSERT_TRUE(program.Open(locked));
        // The fixture's pointer still names the document opened in SetUp, so it is moved to the
        // encrypted one before signing.
        document = program.Host()->GetActiveDocument();
        ASSERT_NE(document, nullptr);
        SignInDialog();
        const QString target = program.Folder() + QStringLiteral("/signed%1.pdf").arg(bits);
        program.Prompter().answerSaveFile(target);
        CSG_SignatureC signing(module, 2);
        ASSERT_TRUE(signing.CertifyInvisible(0)) << c.bits;
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), target}), 0);
        QProcess encryption;
        // Asks the written file itself for its encryption, so a signing that dropped or changed
        // the method would be caught although the file passes the check above.
        encryption.start(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), target});
        ASSERT_TRUE(encryption.waitForFinished(20000));
        const QString shown = QString::fromUtf8(encryption.readAllStandardOutput());
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.method))) << shown.toStdString();
        // The signature's value is written in the clear, so readers verify it.
        QProcess pdfsig;
        pdfsig.start(QStringLiteral("pdfsig"), {target});
        ASSERT_TRUE(pdfsig.waitForFinished(20000));
        const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Signature is Valid.")))
            << c.bits << out.toStdString();
        // The signed ranges have to reach the end of the file. A signature can be valid over part
        // of a file, which the check before this one would accept.
        EXPECT_TRUE(out.contains(QStringLiteral("Total document signed"))) << out.toStdString();
    }
}

TEST_F(ProgramSigning, ThePreferencePageShowsTheOptionsAndTheStoredStyles)
{
    {
        // Lives in a block of its own, so the page below can learn of the style just from what
        // Save wrote.
        CSG_SigStyleData styles(module);
        styles.Load();
        styles.AddNewStyle()->sTitle = QStringLiteral("Initials");
        ASSERT_TRUE(styles.Save());
    }
    CSG_BasePreDlg* page = module->GetUIMgr()->GetPreferencePage();
    ASSERT_NE(page, nullptr);
    // Puts the option in a known state before the page reads it. LoadSettings takes the boxes from
    // the module, so a later change there would not show.
    module->SetOpenWithCheck(0);
    page->LoadSettings();
    QStringList titles;
    for (int i = 0; i < page->StyleList()->count(); ++i)
        titles << page->StyleList()->item(i)->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Initials"))) << titles.join(u',').toStdString();
    // Compared with the module's current value and not with a fixed one; the conversion turns its
    // integer BOOL into the bool that isChecked gives.
    EXPECT_EQ(page->OptionBox(0)->isChecked(), bool(module->IsInstantlySign()));
    EXPECT_FALSE(page->OptionBox(2)->isChecked());
    page->OptionBox(2)->setChecked(true);
    // Ticking the box changes the control; the module gets the new value when the settings are
    // applied.
    EXPECT_TRUE(page->ApplySettings());
    EXPECT_TRUE(module->IsOpenWithCheck());
    // Switches the option off again, so that it does not stay set after this test.
    module->SetOpenWithCheck(0);
}
