// Password security in the running program: Encrypt with Password through the dialog, Save,
// the file checked by qpdf with its passwords, reopening asks for the open password and refuses
// a wrong one, the permission password guards Remove Security, and the saved file is plain.
#include "program_fixture.h"

#include "document/content_provider.h"
#include "editing/cmdlg_edits.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "platform/prompts.h"
#include "security/protect/protect_dialogs.h"
#include "security/protect/protect_module.h"
#include "security/protect/protect_policy.h"
#include "shell/main_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::platform::PromptKind;
using qx::test::ProgramFixture;

// Runs qpdf to its end, up to 60 s, and returns standard output alone; text on standard error is
// dropped, so callers can only match what qpdf prints on standard output. The exit code is written
// only when a pointer is given.
QString qpdf(const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Acts once on each modal dialog of type D that shows while it lives (0-ms watcher); a dialog
// still open after its action is cancelled, so no test hangs.
template <class D> class ModalWatcher {
public:
    // The action is stored before the timer starts, since the first tick may run it. The timer
    // ticks inside the nested event loop of a modal dialog too, which is why a watcher can work a
    // dialog while the call that opened it is still blocked.
    explicit ModalWatcher(std::function<void(D&)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(0);
        // The connection ends with m_timer, its sender, so the captured `this` is not used after
        // the watcher is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal widget is up or when it is of another type, such
            // as a message box; those are left alone for others to answer.
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d || d == m_last)
                return;
            // Marks the dialog as being worked before the action runs, so an event loop started by
            // the action cannot act on it a second time.
            m_last = d;
            ++shown;
            m_act(*d);
            // An action that accepted the dialog has hidden it already. Rejecting only a visible
            // one keeps the accepted result.
            if (d->isVisible())
                d->reject();
            // Forgets the address, because a later dialog may be created at the same one and must
            // count as a new showing.
            m_last = nullptr;
        });
        m_timer.start();
    }
    // How many times the action ran. Tests read it after the call that opened the dialog has
    // returned, to prove that the dialog really came up and how often.
    int shown = 0;

private:
    std::function<void(D&)> m_act;
    QTimer m_timer;
    D* m_last = nullptr;
};

// Finds a control by its numeric id, which the dialogs use as object name: id 1044 is looked up as
// "1044". The result is null when the id or the type W does not match, and the helpers below use
// it unchecked, so both must be right.
template <class W> W* child(QWidget& d, int id)
{
    return d.findChild<W*>(QString::number(id));
}

// Sends real key events, so the handlers the dialog has for user edits run as well. The text goes
// in at the cursor and nothing is cleared first, so the field is expected to be empty.
void type(QWidget& d, int id, const QString& text)
{
    auto* e = child<QLineEdit>(d, id);
    e->setFocus();
    QTest::keyClicks(e, text);
}

// Works for check boxes, radio buttons and push buttons alike. A click toggles a check box instead
// of setting it, and does nothing on a disabled button, so a control must be enabled by earlier
// steps.
void click(QWidget& d, int id)
{
    child<QAbstractButton>(d, id)->click();
}

// One file on disk goes through the whole cycle: plain, encrypted by Save, reopened in a restarted
// program, and made plain again. Each stage relies on the file the stage before it wrote, so the
// order is fixed.
TEST(ProgramSecurity, EncryptSaveReopenAndRemove)
{
    ProgramFixture program;
    const QString path = program.MakePdf(2);
    ASSERT_TRUE(program.Start({path}));
    IPDE_App* host = program.Host();
    CPDE_ProtectorModule* module = SecurityModule(host);
    ASSERT_NE(module, nullptr);
    // The registry refuses a second method of a taken name.
    const int methods = module->MethodCount();
    // The twin lives on this test's stack, so the module must not keep it. The answer 0 and the
    // unchanged count show that it was turned away.
    CPDE_ProtectorPasswordEncryptMethodImpl twin(host);
    EXPECT_EQ(host->CallSecurityHandler(&twin), 0);
    EXPECT_EQ(module->MethodCount(), methods);

    IPDE_PEDocument* doc = host->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->HasSecurityHandler());
    // The save hint after the apply is turned off here.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Security"), QStringLiteral("NoSaveWarning"), 1);
    {
        // The watcher must exist before the command below, which blocks until the dialog closes.
        // The braces end it there, so it cannot touch dialogs of later steps.
        ModalWatcher<CPDE_ProtectorPasswordEncryptDlg> fill(
            [](CPDE_ProtectorPasswordEncryptDlg& d) {
                // Each password is typed twice, as the dialog wants it repeated. The clicks on
                // 1042 and 2783 come before the typing that belongs to them.
                click(d, 1042);
                type(d, 1044, QStringLiteral("open pw"));
                type(d, 1046, QStringLiteral("open pw"));
                click(d, 2783);
                type(d, 1048, QStringLiteral("perm pw"));
                type(d, 1050, QStringLiteral("perm pw"));
                child<QComboBox>(d, 1064)->setCurrentIndex(1);
                auto* changes = child<QComboBox>(d, 1066);
                // Picks the entry by its data value 8 and not by its place in the list. findData
                // answers -1 when there is no such entry, which would leave the box without a
                // selection and change the permissions checked below.
                changes->setCurrentIndex(changes->findData(8));
                child<QCheckBox>(d, 1067)->setChecked(true);
                // 2806 selects AES-256, which qpdf confirms below as AESv3. The click on 1 comes
                // last, because it closes the dialog with everything set so far.
                click(d, 2806);
                click(d, 1);
            });
        module->OnSecurityCommand(kCmdAddPassword);
        EXPECT_EQ(fill.shown, 1);
    }
    EXPECT_TRUE(doc->HasSecurityHandler());
    // Applying the policy only changes the document in memory; the file stays plain until the save
    // command below.
    EXPECT_TRUE(doc->IsModified());
    QString open;
    // The open password can be asked for before the save, while the file on disk does not have it
    // yet.
    EXPECT_TRUE(GetDocumentOpenPassword(host, doc, open));
    EXPECT_EQ(open, QStringLiteral("open pw"));
    program.MainFrame()->OnCommand(kCmdFileSave);

    int code = -1;
    qpdf({QStringLiteral("--check"), QStringLiteral("--password=open pw"), path}, &code);
    // qpdf exits with 0 when it finds nothing and with 3 when it has warnings but no errors. Both
    // mean the file can be read with this password; 2 would be an error.
    EXPECT_TRUE(code == 0 || code == 3) << code;
    const QString shown =
        qpdf({QStringLiteral("--show-encryption"), QStringLiteral("--password=perm pw"), path});
    // Revision 6 is the standard security handler's AES-256 form.
    EXPECT_TRUE(shown.contains(QStringLiteral("R = 6"))) << shown.toStdString();
    // -3332 is 0xFFFFF2FC. Its low bits grant print 4, modify 8, copy 16 and annotate 32, and
    // leave out forms 256, assemble 1024 and high-quality print 2048. A change to the choices made
    // in the dialog changes this number.
    EXPECT_TRUE(shown.contains(QStringLiteral("P = -3332"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("AESv3"))) << shown.toStdString();

    // Reopened, the program asks for the open password and refuses a wrong one.
    program.Stop();
    // The wrong answer comes first, so that the open succeeds only if the program asks again after
    // refusing it.
    QStringList answers {QStringLiteral("wrong"), QStringLiteral("open pw")};
    int asked = 0;
    // Installed before Start, because the file is opened there. When the answers run out it
    // returns false, so a third question is still counted in `asked` but gets no password.
    qx::document::SetPasswordDialog([&](const QString&, QString* password) {
        ++asked;
        if (answers.isEmpty())
            return false;
        *password = answers.takeFirst();
        return true;
    });
    ASSERT_TRUE(program.Start({path}));
    EXPECT_EQ(asked, 2);
    // The host, module and document of the first run ended with Stop, so all three pointers are
    // fetched anew.
    host = program.Host();
    module = SecurityModule(host);
    doc = host->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->HasSecurityHandler());
    // The file was opened with the open password, yet the program can tell that a different
    // permission password exists.
    EXPECT_EQ(module->Tool()->HasPermissionPassword(doc), 1);
    EXPECT_EQ(module->CheckPermissionAccess(doc), 1);

    // Remove Security asks for the permission password (a wrong one first), then confirms.
    QStringList tries {QStringLiteral("bad"), QStringLiteral("perm pw")};
    // Each try is a separate showing of the prompt, which is why two are expected below. With no
    // tries left the action does nothing and the watcher cancels the prompt, so an extra question
    // shows up as a wrong count and not as a hang.
    ModalWatcher<CPDE_ProtectorPasswordDlg> prompt([&](CPDE_ProtectorPasswordDlg& d) {
        if (tries.isEmpty())
            return;
        type(d, 1003, tries.takeFirst());
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // Drops the prompts recorded so far, so that positions 0 and 1 below belong to RemoveSecurity
    // alone.
    program.Prompter().clear();
    EXPECT_EQ(module->RemoveSecurity(doc), 0);  // answers 0 whatever it did
    EXPECT_EQ(prompt.shown, 2);
    const QList<qx::platform::PromptRecord> boxes =
        program.Prompter().records(PromptKind::MessageBox);
    // Asserted and not just expected, since the next lines index the list. The first box answers
    // the wrong password, the second asks for the confirmation after the right one.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(
        boxes[0].text, QStringLiteral("Incorrect password! please input the permisson password."));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Are you sure to remove security of this document?"));
    // As with the apply, the handler is gone from the open document first, and the file follows
    // with the save.
    EXPECT_FALSE(doc->HasSecurityHandler());
    program.MainFrame()->OnCommand(kCmdFileSave);
    const QString plain = qpdf({QStringLiteral("--show-encryption"), path});
    EXPECT_TRUE(plain.contains(QStringLiteral("not encrypted"))) << plain.toStdString();
    qpdf({QStringLiteral("--check"), path}, &code);
    EXPECT_TRUE(code == 0 || code == 3) << code;
}

// Compares files with equal and with different passwords, under an old and a new cipher. With
// different ones the answer must be 1 even when the owner password opened the file, so the result
// cannot just mean "opened as user".
TEST(ProgramSecurity, EqualPasswordsHaveNoPermissionPasswordWhicheverOpened)
{
    ProgramFixture program;
    struct Row {
        qx::pdfcore::Encryption encryption;
        const char* user;
        const char* owner;
        const char* openWith;
        int expected;
    };
    // The two ciphers store passwords differently: in the AES-256 form each password is hashed
    // with its own salts, so equal passwords do not give equal entries and comparing the stored
    // entries would not reveal them.
    const Row rows[] = {
        {qx::pdfcore::Encryption::Rc4_128, "same", "same", "same", 0},
        {qx::pdfcore::Encryption::Rc4_128, "u", "o", "u", 1},
        {qx::pdfcore::Encryption::Rc4_128, "u", "o", "o", 1},
        {qx::pdfcore::Encryption::Aes256, "same", "same", "same", 0},
        {qx::pdfcore::Encryption::Aes256, "u", "o", "u", 1},
        {qx::pdfcore::Encryption::Aes256, "u", "o", "o", 1},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Traces the row's index before n++ below raises it, so a failure in row 3 names 3 and
        // concerns equal3.pdf.
        SCOPED_TRACE(n);
        const QString file = program.Folder() + QStringLiteral("/equal%1.pdf").arg(n++);
        {
            // The inner scope ends this document before the program opens the file written from
            // it.
            qx::pdfcore::OpenResult r =
                qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(1));
            ASSERT_TRUE(r.ok());
            qx::pdfcore::SaveOptions options;
            options.encryption = row.encryption;
            options.userPassword = QString::fromLatin1(row.user);
            options.ownerPassword = QString::fromLatin1(row.owner);
            qx::pdfcore::saveToFile(r.document, file, options);
        }
        const QString password = QString::fromLatin1(row.openWith);
        // Captures the password by value, because the installed callback outlasts this pass of the
        // loop and the local string does not.
        qx::document::SetPasswordDialog([password](const QString&, QString* out) {
            *out = password;
            return true;
        });
        ASSERT_TRUE(program.Start({file}));
        IPDE_PEDocument* opened = program.Host()->GetActiveDocument();
        ASSERT_NE(opened, nullptr);
        CPDE_ProtectorModule* module = SecurityModule(program.Host());
        EXPECT_EQ(module->Tool()->HasPermissionPassword(opened), row.expected);
        program.Stop();
    }
}

// Plain ASCII that is searched for byte by byte. It can be found only in metadata that is neither
// encrypted nor still compressed.
const QByteArray kXmpMarker = "qx-marker-of-the-metadata";

// A two-page file with an XMP packet; with object streams and a cross-reference stream when
// `packed`.
QString fileWithMetadata(const QString& path, bool packed)
{
    // An empty path tells the caller that no file was made; otherwise the given path comes back,
    // so the call can be used as an expression.
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!r.ok())
        return {};
    qx::pdfcore::setXmpMetadata(r.document,
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description>" +
            kXmpMarker +
            "</dc:description></rdf:Description></rdf:RDF></x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>");
    qx::pdfcore::SaveOptions options;
    options.objectStreams = packed;
    qx::pdfcore::saveToFile(r.document, path, options);
    return path;
}

// The metadata stream's bytes as the file holds them (inflated when Flate-encoded, not
// decrypted): the XMP packet when it is in the clear. Empty when the file has none.
QByteArray metadataAsStored(const QString& path, const QString& password)
{
    // The opened document serves only to learn which object holds the metadata. The bytes
    // themselves come from the raw file below, because reading them through the library would
    // decrypt them.
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::open(path, password);
    if (!r.ok())
        return {};
    const qx::pdfcore::Object metadata = qx::pdfcore::catalog(r.document).get("Metadata");
    if (!metadata.isIndirect())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QByteArray head = QByteArray::number(metadata.objectNumber()) + " 0 obj";
    qsizetype at = -1;
    // The line-break test keeps a longer number from matching: for object 7, "7 0 obj" is also
    // found inside "17 0 obj", where the byte before it is '1', so the search goes on one byte
    // later. A hit at offset 0 has no byte before it and ends the search.
    for (qsizetype from = 0; (at = bytes.indexOf(head, from)) > 0; from = at + 1)
        if (bytes.at(at - 1) == '\n' || bytes.at(at - 1) == '\r')
            break;
    if (at <= 0)
        return {};
    // The first "stream" after the object's head is the keyword that ends its dictionary;
    // "endstream" is searched from there, so it closes the same object.
    const qsizetype stream = bytes.indexOf("stream", at);
    const qsizetype end = bytes.indexOf("endstream", stream);
    if (stream < 0 || end < 0)
        return {};
    // Steps over the 6 letters of "stream" and then over CR LF or a single LF, so the data begins
    // at its first real byte. Any line break before "endstream" stays in the data and does not
    // disturb the search for the marker.
    qsizetype start = stream + 6;
    if (bytes.at(start) == '\r')
        ++start;
    if (bytes.at(start) == '\n')
        ++start;
    QByteArray data = bytes.mid(start, end - start);
    if (bytes.mid(at, stream - at).contains("/FlateDecode")) {
        // qUncompress wants the expected size first; a generous one is only a hint.
        const QByteArray sized = QByteArray("\x00\x10\x00\x00", 4) + data;
        // Encrypted bytes are not a valid zlib stream, so qUncompress returns an empty array for
        // them and the marker is not found, which is the result the callers expect of encrypted
        // metadata.
        data = qUncompress(sized);
    }
    return data;
}

// A document given only an open password, through the security dialog, is saved with the open
// password as its owner password too (never an empty one) by every save, so that the file opens
// with no right without the open password, and whoever knows it may still change the security;
// "Don't encrypt metadata" leaves the XMP packet in the clear and the default encrypts it, and
// both read back as they were applied.
TEST(ProgramSecurity, AnOpenPasswordAloneGetsAnOwnerPasswordAndTheMetadataAsChosen)
{
    struct Row {
        const char* name;
        int cipherButton;  // RC4, AES-128, AES-256
        bool metadataInTheClear;
        bool packed;  // the file has object streams
        bool saveAs;
    };
    // Each cipher appears with both metadata choices and with both Save and Save As; object
    // streams are combined with the two AES ciphers only.
    const Row rows[] = {
        {"RC4, everything, Save", 2804, false, false, false},
        {"RC4, all but metadata, Save As", 2804, true, false, true},
        {"AES-128, everything, Save As", 2805, false, false, true},
        {"AES-128, all but metadata, Save", 2805, true, false, false},
        {"AES-256, everything, Save", 2806, false, false, false},
        {"AES-256, all but metadata, Save", 2806, true, false, false},
        {"AES-256, all but metadata, packed, Save As", 2806, true, true, true},
        {"AES-128, everything, packed, Save", 2805, false, true, false},
        {"AES-256, everything, packed, Save As", 2806, false, true, true},
    };
    ProgramFixture program;
    const QString open = QStringLiteral("open-only");
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString source =
            fileWithMetadata(program.Folder() + QStringLiteral("/source%1.pdf").arg(n), row.packed);
        // Proves first that the marker can be found in the unencrypted source. Without this, a
        // later "not found" could come from a failed search and would not show encryption.
        ASSERT_FALSE(source.isEmpty());
        ASSERT_TRUE(metadataAsStored(source, {}).contains(kXmpMarker));
        // A plain Save overwrites the source, so both names are then the same file. The number n
        // is raised only after both names are built.
        const QString target =
            row.saveAs ? program.Folder() + QStringLiteral("/saved as %1.pdf").arg(n) : source;
        ++n;
        ASSERT_TRUE(program.Start({source}));
        IPDE_App* host = program.Host();
        CPDE_ProtectorModule* module = SecurityModule(host);
        ASSERT_NE(module, nullptr);
        host->GetRegistryManager()->WriteProfileInt(
            QStringLiteral("Security"), QStringLiteral("NoSaveWarning"), 1);
        {
            ModalWatcher<CPDE_ProtectorPasswordEncryptDlg> fill(
                [&](CPDE_ProtectorPasswordEncryptDlg& d) {
                    // Only the open password is set and the permission part of the dialog is left
                    // alone. 1033 is clicked just for the rows that leave the metadata in the
                    // clear, since the default encrypts it.
                    click(d, 1042);
                    type(d, 1044, open);
                    type(d, 1046, open);
                    click(d, row.cipherButton);
                    if (row.metadataInTheClear)
                        click(d, 1033);
                    click(d, 1);
                });
            module->OnSecurityCommand(kCmdAddPassword);
            ASSERT_EQ(fill.shown, 1);
        }
        if (row.saveAs) {
            // The answer is given in advance, because the command asks for the file name while it
            // runs.
            program.Prompter().answerSaveFile(target, 1);
            program.MainFrame()->OnCommand(kCmdFileSaveAs);
        } else {
            program.MainFrame()->OnCommand(kCmdFileSave);
        }
        ProgramFixture::ProcessEvents();
        // NeedsPassword appears only once the encrypted file is in place. A source that is still
        // plain would open without a password, so waiting for this status also covers saving over
        // it.
        ASSERT_TRUE(ProgramFixture::WaitFor([&] {
            return qx::pdfcore::Document::open(target).status == qx::pdfcore::Status::NeedsPassword;
        }));
        program.Stop();

        int code = -1;
        const QString without = qpdf({QStringLiteral("--show-encryption"), target}, &code);
        // qpdf reports a refused password here in its text, and that text is checked instead of
        // the exit code. The second condition rules out that giving no password is accepted as the
        // user or owner password.
        EXPECT_TRUE(without.contains(QStringLiteral("Incorrect password supplied")) &&
            !without.contains(QStringLiteral("Supplied password is")))
            << "no password opens it: " << without.toStdString();
        const QString withOpen = qpdf(
            {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + open, target},
            &code);
        EXPECT_EQ(code, 0) << withOpen.toStdString();
        // The single password the user typed must carry owner rights, not just open the file.
        EXPECT_TRUE(withOpen.contains(QStringLiteral("Supplied password is owner password")))
            << withOpen.toStdString();
        qpdf({QStringLiteral("--check"), QStringLiteral("--password=") + open, target}, &code);
        EXPECT_TRUE(code == 0 || code == 3) << code;

        // The metadata as stored, and the security as the program reads it back.
        EXPECT_EQ(metadataAsStored(target, open).contains(kXmpMarker), row.metadataInTheClear);
        qx::pdfcore::OpenResult back = qx::pdfcore::Document::open(target, open);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(qx::pdfcore::cryptInfo(back.document).encryptMetadata, !row.metadataInTheClear);
        EXPECT_TRUE(qx::pdfcore::isOwnerPassword(back.document, open));
        EXPECT_FALSE(qx::pdfcore::isOwnerPassword(back.document, QString()));
        // Released before the program opens the same file.
        back.document.close();
        qx::document::SetPasswordDialog([&](const QString&, QString* password) {
            *password = open;
            return true;
        });
        ASSERT_TRUE(program.Start({target}));
        IPDE_PEDocument* reopened = program.Host()->GetActiveDocument();
        ASSERT_NE(reopened, nullptr);
        module = SecurityModule(program.Host());
        // The cast fails for another kind of policy as well as for none, so the assertion covers
        // both before the fields are read.
        auto* policy =
            dynamic_cast<CPDE_ProtectorPasswordPolicy*>(module->DocPolicy()->Lookup(reopened));
        ASSERT_NE(policy, nullptr);
        // Scope 0 encrypts everything, 1 leaves the metadata out.
        EXPECT_EQ(policy->scope, row.metadataInTheClear ? 1 : 0);
        EXPECT_EQ(policy->GetOpenPassword(), open);
        // No permission password apart from the open one.
        EXPECT_EQ(module->Tool()->HasPermissionPassword(reopened), 0);
        program.Stop();
    }
}

}  // namespace

// The program's permission gates on files qpdf restricted, each restriction in turn: a revision-2
// file's bits 9-12 follow its bits 3-6, so forbidding changes forbids assembling pages too.
TEST(ProgramSecurity, PermissionGatesReadTheBitsByRevision)
{
    // One running program serves all the cases: it starts without a file and opens each restricted
    // file in turn.
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    struct Case {
        const char* name;
        QStringList args;  // after the passwords
        uint32_t denied;   // of print 4, modify 8, copy 16, annotate 32, forms 256,
                           // assemble 1024, high-quality print 2048
    };
    // In the revision-2 rows one restriction takes away two permissions, as modify denies 8 and
    // 1024. From revision 3 on each bit counts by itself: denying forms in R4 touches 256 alone,
    // and low-quality printing in R6 keeps 4 and loses only 2048.
    const Case cases[] = {
        {"R2 modify", {QStringLiteral("40"), QStringLiteral("--modify=n")}, 8u | 1024u},
        {"R2 annotate", {QStringLiteral("40"), QStringLiteral("--annotate=n")}, 32u | 256u},
        {"R2 print", {QStringLiteral("40"), QStringLiteral("--print=n")}, 4u | 2048u},
        {"R3 assemble",
            {QStringLiteral("128"), QStringLiteral("--use-aes=n"), QStringLiteral("--assemble=n")},
            1024u},
        {"R4 forms",
            {QStringLiteral("128"), QStringLiteral("--use-aes=y"), QStringLiteral("--form=n")},
            256u},
        {"R6 print low", {QStringLiteral("256"), QStringLiteral("--print=low")}, 2048u},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plain = program.MakePdf(1, QStringLiteral("plain%1.pdf").arg(n));
        const QString path = program.Folder() + QStringLiteral("/restricted%1.pdf").arg(n++);
        // The order of arguments is qpdf's: user password, owner password, key length,
        // restrictions, then "--" to end the encryption options before the two file names. Weak
        // crypto has to be allowed because the 40-bit and RC4 rows use it.
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                      QStringList {QStringLiteral("--allow-weak-crypto"),
                          QStringLiteral("--encrypt"), QString(), QStringLiteral("owner")}
                          << c.args << QStringLiteral("--") << plain << path),
            0);
        ASSERT_TRUE(program.Open(path));
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // Tests the granted bits too, so a gate that refuses everything fails. For "R2 modify" the
        // mask is 1032: bit 1024 is in it and must be refused, bit 16 is not and must be granted.
        for (uint32_t bit : {4u, 8u, 16u, 32u, 256u, 1024u, 2048u})
            EXPECT_EQ(doc->CheckPermission(bit) != 0, (c.denied & bit) == 0) << bit;
    }
}
