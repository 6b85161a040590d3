// The digital-ID store (its certificate store and PDF index) and the pages, creator and driver of
// the "Add Digital ID" wizard.
#include "editing/cmdlg_edits.h"
#include "editing/digital_id_store.h"
#include "editing/digital_id_wizard.h"
#include "host/app.h"
#include "host/lang.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/cert_keys.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"
#include "viewer/platform_handler.h"

#include "qx_test_app.h"

#include <cstring>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <sys/stat.h>

using namespace qx::editing;
using qx::platform::Certificate;
using qx::platform::CertStore;
using qx::platform::PrivateKey;

namespace {

// Stands in for the message boxes: it keeps each text and style, and answers from the front of the
// queue. With an empty queue the answer is IDOK, so only a test that needs another button has to
// fill it.
class FakeUIMgr : public IReader_UIMgr {
public:
    int MessageBox(const QString& text, unsigned style, QString, void*, int, PDE_HWND) override
    {
        messages.append(text);
        styles.append(style);
        return answers.empty() ? qx::platform::IDOK : takeAnswer();
    }
    int takeAnswer()
    {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList messages;
    QList<unsigned> styles;
    std::deque<int> answers;
};

// The host given to the pages and the wizard. Message boxes end in ui, the preferences come from
// identity, and strings go through the host's own lookup, so the tests compare the text a user
// would read.
class FakeApp : public IPDE_App {
public:
    FakeApp()
        : m_system(CreateSysHandleModule(nullptr, this))
    {}
    // The fake created the module and handed it a pointer to itself, so it releases the module
    // here, while its own members still exist.
    ~FakeApp() override { m_system->Release(); }
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        // Just this one module is served; a request for another name gets null.
        return name == "SystemHandle" ? m_system : nullptr;
    }
    QString& LoadString(QString& out, IReader_ResourceProvider* provider, const QByteArray& section,
        int id) override
    {
        return LoadLangStringEx(out, provider, section, static_cast<unsigned>(id));
    }
    IReader_UIMgr* GetUIMgr() override { return &ui; }
    void GetIdentity(PDE_IdentityInfo& out) override { out = identity; }

    FakeUIMgr ui;
    PDE_IdentityInfo identity;

private:
    IPDE_Module* m_system;
};

// Searches the descendants of the given type at any depth and returns the first with this control
// id, or null. The type takes part in the search: a line edit's id asked for as a push button
// finds nothing.
template <typename T> T* byId(QWidget* parent, int id)
{
    for (T* child : parent->findChildren<T*>())
        if (qx::host::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Truncate drops older contents, and a short write counts as failure, so a test never goes on
    // with half a file.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

unsigned modeOf(const QString& path)
{
    struct stat st {};
    // The mask leaves at most 0777, so 0xFFFF cannot be mistaken for a real mode and a missing
    // file fails the comparison.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
}

const PrivateKey& sharedKey()
{
    // Generating an RSA key is the slow part of making a certificate, so the first caller makes
    // one and later callers share it. Certificates from makeCert therefore differ in their subject
    // and other fields but not in their key.
    static const PrivateKey key = PrivateKey::generateRsa(1024);
    return key;
}

Certificate makeCert(const QString& name)
{
    qx::platform::SelfSignedRequest r;
    r.subject = {{"CN", name}, {"E", "x@example.com"}};
    return qx::platform::createSelfSigned(sharedKey(), r);
}

// Packs certificates into the in-memory source store that AddIDs expects. The callers pass get()
// of the temporary, which lives until the end of the full expression and so through the call.
std::unique_ptr<CertStore> storeOf(std::initializer_list<Certificate> certs)
{
    auto store = std::make_unique<CertStore>();
    for (const Certificate& c : certs)
        store->add(c, qx::platform::AddMode::AddNew);
    return store;
}

// Answers the wizard's modal pages from a repeating zero-delay timer: each tick hands the page
// that is up to the next step; a page without a step is cancelled. Records the page ids.
class PageDriver : public QObject {
public:
    PageDriver()
    {
        // RunDigitalIDWizard does not return while a page is up, so a test cannot click from
        // outside. The page's modal event loop still delivers timer events, and that is how the
        // steps reach it.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    std::deque<std::function<void(CPDE_DigitalIDPage*)>> steps;
    QList<int> pages;
    QList<QWidget*> parents;

private:
    void tick()
    {
        // The cast gives null when no modal widget is up or when it is not a wizard page; the tick
        // then does nothing and the step waits for a later one.
        auto* page = qobject_cast<CPDE_DigitalIDPage*>(QApplication::activeModalWidget());
        if (!page || !page->isVisible())
            return;
        // An id is recorded when the page changes, not for each step. A page that stays up after a
        // refused entry takes two steps but appears once in pages.
        if (page != m_last) {
            m_last = page;
            pages.append(static_cast<int>(page->GetTemplateId()));
            parents.append(page->parentWidget());
        }
        if (steps.empty()) {
            page->done(2);
            return;
        }
        auto step = std::move(steps.front());
        // The step leaves the queue before it runs, because it may close the page or let other
        // events in; a nested tick then cannot start it a second time.
        steps.pop_front();
        step(page);
    }
    QTimer m_timer;
    // Becomes null when the page is destroyed. A new page that happens to get the same address is
    // therefore still seen as a change and recorded.
    QPointer<CPDE_DigitalIDPage> m_last;
};

void click(QWidget* page, int id)
{
    QPushButton* button = byId<QPushButton>(page, id);
    // A fatal assertion returns from this helper only, and the calling test goes on; the id in the
    // message says which control was not found. The same holds for setText.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void setText(QWidget* page, int id, const QString& text)
{
    QLineEdit* field = byId<QLineEdit>(page, id);
    ASSERT_NE(field, nullptr) << id;
    field->setText(text);
}

class DigitalIDTest : public ::testing::Test {
protected:
    // The fatal assertion below needs a function that returns void, so this work cannot sit in the
    // fixture's constructor. Each test gets its own data folder, which keeps the user's real
    // digital IDs out of reach and one test's files away from the next.
    void SetUp() override
    {
        qx::test::ensureApp();
        ASSERT_TRUE(dir.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    }
    // A variable that was unset comes back as an empty one, which the XDG base directory rules
    // treat as unset.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldData); }

    // A PKCS#12 file of a new certificate; the certificate.
    Certificate makePfx(const QString& name, const QString& password, QString* path)
    {
        // The file is named after the certificate's name, so two calls with one name in the same
        // test write the same path. The check below is not a fatal one because the function
        // returns a value.
        const Certificate cert = makeCert(name);
        *path = dir.filePath(name + QStringLiteral(".pfx"));
        EXPECT_TRUE(writeFile(*path, qx::platform::exportPkcs12(cert, sharedKey(), password)));
        return cert;
    }
    DigitalIDIndex index()
    {
        DigitalIDIndex out;
        // The result is dropped on purpose: with no readable index the list stays empty, and the
        // tests compare its size.
        store.LoadIndex(out);
        return out;
    }

    QTemporaryDir dir;
    FakeApp app;
    // Constructed before SetUp redirects XDG_DATA_HOME, so the store must work out its folder when
    // a method is called. A path cached in its constructor would point into the real data folder.
    DigitalIDStore store;

private:
    QByteArray m_oldData;
};

// ---- The store

TEST_F(DigitalIDTest, FolderAndFilesAreTheUsersOnly)
{
    const QString folder = store.GetStoreFolder();
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/Zazezuvuzi/QuorixPDF/Certs/"));
    // Only the owner may list or enter the folder; the two files below get 0600, without the
    // execute bit that a folder needs.
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_TRUE(QDir(dir.path() + QStringLiteral("/Zazezuvuzi")).removeRecursively());
    EXPECT_TRUE(QFileInfo(store.GetStoreFolder()).isDir());  // made again when asked

    QString pfx;
    const Certificate cert = makePfx(QStringLiteral("Ann"), QStringLiteral("secret1"), &pfx);
    ASSERT_TRUE(store.AddIDs(pfx, QStringLiteral("secret1"), storeOf({cert}).get()));
    EXPECT_EQ(modeOf(store.GetStoreFilePath()), 0600u);
    EXPECT_EQ(modeOf(store.GetIndexFilePath()), 0600u);

    // Nothing is added without a source, a path or a password.
    const auto source = storeOf({makeCert(QStringLiteral("Bob"))});
    EXPECT_FALSE(store.AddIDs(pfx, QStringLiteral("pw"), nullptr));
    EXPECT_FALSE(store.AddIDs(QString(), QStringLiteral("pw"), source.get()));
    EXPECT_FALSE(store.AddIDs(pfx, QString(), source.get()));
    // Opens the store from disk again: the one certificate of the successful add is there, so none
    // of the three refused calls left anything behind.
    EXPECT_EQ(store.OpenStoreFile()->count(), 1);
}

TEST_F(DigitalIDTest, SameCertificateTwiceKeepsOneCertificateAndTheNewerEntryLast)
{
    QString fileA;
    QString fileB;
    const Certificate a = makePfx(QStringLiteral("Ann"), QStringLiteral("first1"), &fileA);
    const Certificate b = makePfx(QStringLiteral("Bob"), QStringLiteral("second"), &fileB);
    const QString fileA2 = dir.filePath(QStringLiteral("copy.pfx"));
    ASSERT_TRUE(QFile::copy(fileA, fileA2));
    ASSERT_TRUE(store.AddIDs(fileA, QStringLiteral("first1"), storeOf({a}).get()));
    ASSERT_TRUE(store.AddIDs(fileB, QStringLiteral("second"), storeOf({b}).get()));
    // The password differs from the one that protects the copied file and the call still succeeds:
    // AddIDs records what it is given and does not try it on the file. Checking the password is
    // the import page's task.
    ASSERT_TRUE(store.AddIDs(fileA2, QStringLiteral("third3"), storeOf({a}).get()));

    const auto certs = store.OpenStoreFile();
    ASSERT_NE(certs, nullptr);
    EXPECT_EQ(certs->count(), 2);
    const DigitalIDIndex entries = index();
    // Three adds leave two entries. The third removed the older entry for the same certificate and
    // appended its own, so the order is the second file, then the copy.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FilePath, fileB);
    EXPECT_EQ(entries[1].FilePath, fileA2);
    EXPECT_EQ(entries[1].SerialNO, DigitalIDStore::SerialText(a));
    EXPECT_EQ(entries[1].Issuer, DigitalIDStore::IssuerText(a));
    EXPECT_TRUE(entries[1].SerialNO.startsWith(QStringLiteral("0210")));  // DER INTEGER, 16 bytes
    // The hexadecimal text must be in upper case, since an entry is matched to its certificate
    // through this text and the issuer's.
    EXPECT_EQ(entries[1].SerialNO, entries[1].SerialNO.toUpper());

    QString path;
    QString password;
    ASSERT_TRUE(store.FindIDFile(a, &path, &password));
    EXPECT_EQ(path, fileA2);
    EXPECT_EQ(password, QStringLiteral("third3"));
    // A certificate without an entry: outputs untouched.
    path = QStringLiteral("unchanged");
    EXPECT_FALSE(store.FindIDFile(makeCert(QStringLiteral("Cy")), &path, &password));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
}

TEST_F(DigitalIDTest, TwoEntriesForOneCertificateTheLookupTakesTheFirst)
{
    const Certificate a = makeCert(QStringLiteral("Ann"));
    DigitalIDEntry first {QStringLiteral("/one.pfx"), DigitalIDStore::ProtectPassword("pw-one"),
        DigitalIDStore::IssuerText(a), DigitalIDStore::SerialText(a)};
    // Same issuer and serial number, other file and password. The pair is written with WriteIndex
    // because AddIDs would have removed the first entry.
    DigitalIDEntry second = first;
    second.FilePath = QStringLiteral("/two.pfx");
    second.PassWord = DigitalIDStore::ProtectPassword("pw-two");
    ASSERT_TRUE(store.WriteIndex({first, second}));
    QString path;
    QString password;
    ASSERT_TRUE(store.FindIDFile(a, &path, &password));
    EXPECT_EQ(path, QStringLiteral("/one.pfx"));
    EXPECT_EQ(password, QStringLiteral("pw-one"));

    // A password sealed under another key (an index from another account) does not open.
    first.PassWord = QString::fromLatin1(QByteArray("QXDP\x01 not sealed here").toBase64());
    ASSERT_TRUE(store.WriteIndex({first, second}));
    // The second entry still matches and its password would open, yet the lookup fails: it stops
    // at the first match and does not fall back to a later one.
    EXPECT_FALSE(store.FindIDFile(a, &path, &password));
}

TEST_F(DigitalIDTest, PurgeDropsIDsWhoseFilesAreGone)
{
    QString fileA;
    QString fileB;
    const Certificate a = makePfx(QStringLiteral("Ann"), QStringLiteral("secret1"), &fileA);
    const Certificate b = makePfx(QStringLiteral("Bob"), QStringLiteral("secret2"), &fileB);
    const Certificate loose = makeCert(QStringLiteral("Cy"));
    ASSERT_TRUE(store.AddIDs(fileA, QStringLiteral("secret1"), storeOf({a}).get()));
    ASSERT_TRUE(store.AddIDs(fileB, QStringLiteral("secret2"), storeOf({b}).get()));
    {
        auto certs = store.OpenStoreFile();
        certs->add(loose, qx::platform::AddMode::AddNew);  // a certificate without an entry
        ASSERT_TRUE(store.SaveStoreFile(certs.get()));
    }
    ASSERT_TRUE(QFile::remove(fileB));
    // The first file still exists, so its entry and certificate stay. The second is gone, so both
    // its entry and its certificate go. The third certificate has no entry, hence no file to miss,
    // and is kept.
    ASSERT_TRUE(store.Purge());
    auto certs = store.OpenStoreFile();
    EXPECT_TRUE(certs->contains(a));
    EXPECT_FALSE(certs->contains(b));
    EXPECT_TRUE(certs->contains(loose));
    ASSERT_EQ(index().size(), 1u);
    EXPECT_EQ(index()[0].FilePath, fileA);

    // The last entry goes: no index file is left; the loose certificate stays.
    ASSERT_TRUE(QFile::remove(fileA));
    ASSERT_TRUE(store.Purge());
    EXPECT_FALSE(QFile::exists(store.GetIndexFilePath()));
    certs = store.OpenStoreFile();
    ASSERT_EQ(certs->count(), 1);
    EXPECT_EQ(certs->at(0), loose);
    QString path;
    // The certificate was purged with its entry, so the lookup fails; the caller may pass null for
    // the password when it wants only the path.
    EXPECT_FALSE(store.FindIDFile(a, &path, nullptr));
}

TEST_F(DigitalIDTest, IndexIsAValidPdfOfBarePagesWithSealedPasswords)
{
    QString file;
    const Certificate a = makePfx(QStringLiteral("Ann Lee"), QStringLiteral("secret1"), &file);
    ASSERT_TRUE(store.AddIDs(file, QStringLiteral("secret1"), storeOf({a}).get()));
    const QString indexPath = store.GetIndexFilePath();
    // Needs the qpdf program on the search path. Its exit code is 0 only when it finds neither
    // errors nor warnings, so an index that merely opens after repair would fail here.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), indexPath}), 0);

    const auto opened = qx::pdfcore::Document::open(indexPath);
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened.document.pageCount(), 1);
    const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(opened.document, 0);
    // An index page is only a carrier for one entry, so it has none of the keys that a page meant
    // for display would carry.
    for (const char* absent : {"MediaBox", "Resources", "Contents"})
        EXPECT_FALSE(page.contains(absent)) << absent;
    const qx::pdfcore::Object data = page.get(DigitalIDStore::kEntryKey);
    ASSERT_TRUE(data.isDictionary());
    // The entry sits in the page dictionary itself and is not an object of its own that the page
    // refers to.
    EXPECT_FALSE(data.isIndirect());
    EXPECT_EQ(data.get("FilePath").toText(), file);
    const QString sealed = data.get("PassWord").toText();
    // The three checks belong together: the stored text is not the password, does not contain it,
    // and still turns back into it.
    EXPECT_NE(sealed, QStringLiteral("secret1"));
    EXPECT_FALSE(sealed.contains(QStringLiteral("secret1")));
    EXPECT_EQ(
        DigitalIDStore::UnprotectPassword(sealed).value_or(QString()), QStringLiteral("secret1"));
    QFile indexFile(indexPath);
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the whole file, which also covers places outside the entry that
    // the checks above did not read.
    EXPECT_FALSE(indexFile.readAll().contains("secret1"));

    // Pages without entry data are skipped; a missing key reads as empty.
    const auto doc = qx::pdfcore::Document::createBlank();
    // Page 0 stays bare and page 1 gets an entry holding only FilePath. Reading must therefore
    // give one entry, from the second page, with an empty password.
    for (int i = 0; i < 2; ++i) {
        auto p = qx::pdfcore::Object::newDictionary(doc);
        p.set("Type", qx::pdfcore::Object::name("Page"));
        if (i == 1) {
            auto d = qx::pdfcore::Object::newDictionary(doc);
            d.set("FilePath", qx::pdfcore::Object::textString(QStringLiteral("/x.pfx")));
            p.set(DigitalIDStore::kEntryKey, d);
        }
        qx::pdfcore::insertPage(doc, i, qx::pdfcore::Object::addIndirect(doc, p));
    }
    qx::pdfcore::saveToFile(doc, indexPath);
    const DigitalIDIndex read = index();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].FilePath, QStringLiteral("/x.pfx"));
    EXPECT_TRUE(read[0].PassWord.isEmpty());

    // An index that does not parse counts as empty and is replaced by the next add.
    ASSERT_TRUE(writeFile(indexPath, "not a PDF at all"));
    DigitalIDIndex none;
    // The return value tells an unreadable index from a good one. The add that follows starts from
    // an empty list, so the entry read a moment ago does not return.
    EXPECT_FALSE(store.LoadIndex(none));
    ASSERT_TRUE(store.AddIDs(file, QStringLiteral("secret1"), storeOf({a}).get()));
    ASSERT_EQ(index().size(), 1u);
    EXPECT_EQ(index()[0].FilePath, file);
}

TEST_F(DigitalIDTest, FailedIndexWriteKeepsTheOldIndex)
{
    const Certificate a = makeCert(QStringLiteral("Ann"));
    const DigitalIDEntry entry {QStringLiteral("/a.pfx"), DigitalIDStore::ProtectPassword("pw"),
        DigitalIDStore::IssuerText(a), DigitalIDStore::SerialText(a)};
    // The index is a link to a file of a long name (which saves, shortened beside it); then the
    // disk fills while the new index is written.
    const QString real = store.GetStoreFolder() + QString(250, u'i');
    ASSERT_TRUE(store.WriteIndex({entry}));
    ASSERT_TRUE(QFile::rename(store.GetIndexFilePath(), real));
    ASSERT_TRUE(QFile::link(real, store.GetIndexFilePath()));
    // Writes through the link this time. The target's name has 250 characters, five below the
    // usual limit of 255 bytes, so a temporary file beside it cannot simply append a longer suffix
    // to that name.
    ASSERT_TRUE(store.WriteIndex({entry}));
    // Replacing the link with a plain file would also have succeeded, but would have left the real
    // file out of date.
    EXPECT_TRUE(QFileInfo(store.GetIndexFilePath()).isSymLink());
    DigitalIDEntry other = entry;
    other.FilePath = QStringLiteral("/b.pfx");
    // The trace is asked at each step of a write, and false makes the step fail. Only "fill" is
    // refused, so the write gets as far as putting the data out and breaks there.
    qx::platform::setFileWriterTraceForTests(
        [](const char* step, const QString&) { return std::strcmp(step, "fill") != 0; });
    const bool written = store.WriteIndex({entry, other});
    // Removed before the first check, because the trace applies to the whole process and would
    // make later writes fail as well.
    qx::platform::setFileWriterTraceForTests({});
    EXPECT_FALSE(written);
    const DigitalIDIndex kept = index();
    // One entry with the old path: the new contents never replaced the file, neither whole nor in
    // part.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].FilePath, QStringLiteral("/a.pfx"));
}

TEST_F(DigitalIDTest, DamagedStoreFileFailsEveryOperation)
{
    // The write succeeds in a fresh data folder only because asking for the path also creates the
    // store's folder; QFile does not create folders.
    ASSERT_TRUE(writeFile(store.GetStoreFilePath(), "damaged"));
    QString file;
    const Certificate a = makePfx(QStringLiteral("Ann"), QStringLiteral("secret1"), &file);
    EXPECT_EQ(store.OpenStoreFile(), nullptr);
    EXPECT_FALSE(store.AddIDs(file, QStringLiteral("secret1"), storeOf({a}).get()));
    EXPECT_FALSE(store.Purge());
    // AddIDs gave up before it touched the index, so no entry exists for a certificate that could
    // not be stored.
    EXPECT_FALSE(QFile::exists(store.GetIndexFilePath()));
}

// ---- The pages

TEST_F(DigitalIDTest, FilePageChecksPasswordsThenNameAndAsksBeforeReplacing)
{
    const QString target = dir.filePath(QStringLiteral("new.pfx"));
    // The rows fix the order of the checks. "abc" and "abd" are too short and differ, and the
    // mismatch is what gets reported; "abcdefgh" and "abcdefgx" differ with no file name, and
    // again the mismatch comes first. The missing name shows only once the passwords pass.
    const struct {
        const char* password;
        const char* confirm;
        QString file;
        const char* message;  // null: accepted
    } cases[] = {
        {"abcdef", "abcdef", target, nullptr},
        {"abcde", "abcde", target, "Password must be at least 6 characters long."},
        {"abc", "abd", target, "Passwords do not match!"},
        {"abcdefgh", "abcdefgx", QString(), "Passwords do not match!"},
        {"abcdef", "abcdef", QString(), "Non-empty file name required"},
    };
    for (const auto& c : cases) {
        DigitalIDWizardState state;
        state.name = QStringLiteral("Ann");
        CPDE_FinishCreateCertDlg page(&app, &state, nullptr);
        page.show();
        // The page proposes a file named after the name in the state, which the identity page has
        // filled in by then.
        EXPECT_TRUE(byId<QLineEdit>(&page, 20239)->text().endsWith(QStringLiteral("/Ann.pfx")));
        setText(&page, 20239, c.file);
        setText(&page, 1003, QString::fromLatin1(c.password));
        setText(&page, 1004, QString::fromLatin1(c.confirm));
        EXPECT_EQ(byId<QLineEdit>(&page, 1003)->echoMode(), QLineEdit::Password);
        app.ui.messages.clear();
        click(&page, 1);
        if (!c.message) {
            EXPECT_TRUE(app.ui.messages.isEmpty());
            EXPECT_EQ(page.result(), 1);
            EXPECT_EQ(state.newFilePath, target);
            EXPECT_EQ(state.newFilePassword, QStringLiteral("abcdef"));
            continue;
        }
        // Comparing the whole list also proves that one click brings one message, even where two
        // checks would fail.
        EXPECT_EQ(app.ui.messages, QStringList {QString::fromLatin1(c.message)}) << c.password;
        EXPECT_EQ(app.ui.styles.last(), qx::platform::MB_ICONERROR);
        EXPECT_TRUE(page.isVisible());
        // A refused click leaves the state as it was, so a path found there means the page was
        // accepted.
        EXPECT_TRUE(state.newFilePath.isEmpty());
    }

    // A folder that does not exist (a fresh home has no Desktop) is made, the user's own; one
    // that cannot be made is named.
    {
        const QString fresh = dir.filePath(QStringLiteral("Desktop/new.pfx"));
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("plain")), "a file"));
        // The second path needs a folder below "plain", which is an ordinary file, so creating it
        // must fail whatever rights the test runs with.
        for (const QString& file : {fresh, dir.filePath(QStringLiteral("plain/sub/new.pfx"))}) {
            DigitalIDWizardState state;
            CPDE_FinishCreateCertDlg page(&app, &state, nullptr);
            page.show();
            setText(&page, 20239, file);
            setText(&page, 1003, QStringLiteral("secret1"));
            setText(&page, 1004, QStringLiteral("secret1"));
            app.ui.messages.clear();
            click(&page, 1);
            if (file == fresh) {
                EXPECT_TRUE(app.ui.messages.isEmpty());
                EXPECT_EQ(state.newFilePath, fresh);
                struct stat st {};
                ASSERT_EQ(
                    ::stat(QFile::encodeName(dir.filePath(QStringLiteral("Desktop"))), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0700u);
            } else {
                ASSERT_EQ(app.ui.messages.size(), 1);
                EXPECT_TRUE(app.ui.messages[0].contains(QStringLiteral("cannot be created")));
                EXPECT_TRUE(page.isVisible());
            }
        }
    }

    // An existing file is replaced only after a Yes.
    ASSERT_TRUE(writeFile(target, "another digital ID"));
    for (const int answer : {qx::platform::IDNO, qx::platform::IDYES}) {
        DigitalIDWizardState state;
        CPDE_FinishCreateCertDlg page(&app, &state, nullptr);
        page.show();
        setText(&page, 20239, target);
        setText(&page, 1003, QStringLiteral("secret1"));
        setText(&page, 1004, QStringLiteral("secret1"));
        app.ui.messages.clear();
        // One answer is queued for the one question expected; another question would get the
        // default IDOK, and the count below would show it.
        app.ui.answers = {answer};
        click(&page, 1);
        ASSERT_EQ(app.ui.messages.size(), 1);
        EXPECT_TRUE(app.ui.messages[0].contains(QStringLiteral("already exists")));
        // After No the page stays open with the state unchanged, so another name can be typed;
        // after Yes it closes and the path is stored.
        EXPECT_EQ(page.isVisible(), answer == qx::platform::IDNO);
        EXPECT_EQ(state.newFilePath.isEmpty(), answer == qx::platform::IDNO);
    }

    // A path the save box chose (it asked already) is not asked about again.
    qx::platform::ScriptedPrompter prompter;
    // Sends the save box to the scripted answers until the end of the test, so no real file dialog
    // opens.
    qx::platform::ScopedPrompter scoped(&prompter);
    prompter.answerSaveFile(target);
    DigitalIDWizardState state;
    CPDE_FinishCreateCertDlg page(&app, &state, nullptr);
    page.show();
    click(&page, 2844);
    ASSERT_EQ(prompter.count(qx::platform::PromptKind::SaveFile), 1);
    EXPECT_EQ(prompter.last().filter, QStringLiteral("Digital ID Files (*.pfx)"));
    EXPECT_EQ(byId<QLineEdit>(&page, 20239)->text(), target);
    setText(&page, 1003, QStringLiteral("secret1"));
    setText(&page, 1004, QStringLiteral("secret1"));
    app.ui.messages.clear();
    // The target still exists from the loop above, so a typed path would bring the question. No
    // message appears here because the page remembers that this path came from the save box.
    click(&page, 1);
    EXPECT_TRUE(app.ui.messages.isEmpty());
    EXPECT_EQ(page.result(), 1);
}

TEST_F(DigitalIDTest, IdentityPageChecksEmailFirstAndSavesItsFields)
{
    app.identity.name = QStringLiteral("Pref Name");
    app.identity.organizationName = QStringLiteral("Pref Org");
    app.identity.emailAddress = QStringLiteral("pref@example.com");

    const QStringList& rows = DigitalIDCountryRows();
    ASSERT_EQ(rows.size(), 240);
    EXPECT_EQ(rows.first(), QStringLiteral("<none>"));
    EXPECT_EQ(rows.at(1), QStringLiteral("AD - ANDORRA"));
    EXPECT_EQ(rows.last(), QStringLiteral("ZW - ZIMBABWE"));
    EXPECT_TRUE(rows.contains(QStringLiteral("DE - GERMANY")));

    // Empty e-mail with an empty name: the e-mail message, not the name's.
    {
        // A new state for each block: what one page saves would otherwise be shown by the next in
        // place of the preferences.
        DigitalIDWizardState state;
        CPDE_CertIdentityDlg page(&app, &state, nullptr);
        page.show();
        // An empty state takes the identity preferences.
        EXPECT_EQ(byId<QLineEdit>(&page, 21055)->text(), QStringLiteral("Pref Name"));
        EXPECT_EQ(byId<QLineEdit>(&page, 20242)->text(), QStringLiteral("Pref Org"));
        EXPECT_EQ(byId<QComboBox>(&page, 2852)->currentIndex(), 0);
        EXPECT_EQ(byId<QComboBox>(&page, 2853)->count(), 2);
        EXPECT_EQ(byId<QComboBox>(&page, 2854)->currentText(),
            QStringLiteral("Digital Signatures and Data Encryption"));
        EXPECT_EQ(byId<QPushButton>(&page, kWizardNext)->text(), QStringLiteral("&Next >"));
        setText(&page, 21055, QString());
        setText(&page, 20243, QString());
        click(&page, kWizardNext);
        ASSERT_EQ(app.ui.messages.size(), 1);
        EXPECT_EQ(app.ui.messages[0], ProgramText(&app, kTextInvalidEmailAddress));
        // If the lookup failed, both sides of the comparison above would be empty and equal; this
        // line rules that out.
        EXPECT_FALSE(app.ui.messages[0].isEmpty());
        setText(&page, 20243, QStringLiteral("ann@example.com"));
        click(&page, kWizardNext);
        ASSERT_EQ(app.ui.messages.size(), 2);
        EXPECT_EQ(app.ui.messages[1],
            QStringLiteral("A name is required to create a self-signed digital ID."));
        EXPECT_TRUE(page.isVisible());
    }

    // The name loses / \ : * ? " < > | . only for a file.
    for (const int storage : {0, 1}) {
        DigitalIDWizardState state;
        state.storage = storage;
        state.country = "DE";
        state.unit = QStringLiteral("Unit");
        CPDE_CertIdentityDlg page(&app, &state, nullptr);
        page.show();
        EXPECT_EQ(byId<QComboBox>(&page, 2852)->currentText(), QStringLiteral("DE - GERMANY"));
        EXPECT_EQ(byId<QLineEdit>(&page, 20241)->text(), QStringLiteral("Unit"));
        // With storage 1 no file page follows, so this is the last page and its button reads
        // "Finish", although its id is still kWizardNext.
        EXPECT_EQ(byId<QPushButton>(&page, kWizardNext)->text(),
            storage == 1 ? QStringLiteral("Finish") : QStringLiteral("&Next >"));
        // Five characters are not allowed in a file name: the dot, the slash, the colon and both
        // quotes. Each becomes one underscore, so A.B/C:"x" turns into A_B_C__x_ with two
        // underscores where the colon and the first quote stood.
        setText(&page, 21055, QStringLiteral("A.B/C:\"x\""));
        byId<QComboBox>(&page, 2853)->setCurrentIndex(1);
        byId<QComboBox>(&page, 2854)->setCurrentIndex(0);
        click(&page, kWizardNext);
        EXPECT_EQ(page.result(), kWizardNext);
        EXPECT_EQ(
            state.name, storage == 0 ? QStringLiteral("A_B_C__x_") : QStringLiteral("A.B/C:\"x\""));
        EXPECT_EQ(state.country, QByteArray("DE"));
        EXPECT_EQ(state.keyAlgorithm, 1);
        EXPECT_EQ(state.use, 0);
        // The state had a country and a unit but no e-mail and no organisation. The preferences
        // filled just those gaps, so the fallback works field by field and not only for a wholly
        // empty state.
        EXPECT_EQ(state.email, QStringLiteral("pref@example.com"));
        EXPECT_EQ(state.organization, QStringLiteral("Pref Org"));
    }

    // Back saves without checks; "<none>" leaves no country.
    DigitalIDWizardState state;
    state.country = "DE";
    CPDE_CertIdentityDlg page(&app, &state, nullptr);
    page.show();
    byId<QComboBox>(&page, 2852)->setCurrentIndex(0);
    setText(&page, 20243, QString());
    setText(&page, 21055, QStringLiteral("A.B"));
    app.ui.messages.clear();
    click(&page, kWizardBack);
    EXPECT_TRUE(app.ui.messages.isEmpty());
    EXPECT_EQ(page.result(), kWizardBack);
    EXPECT_TRUE(state.country.isEmpty());
    // The dot stays in the name: Back keeps the text as typed, and the replacement of characters
    // belongs to Next.
    EXPECT_EQ(state.name, QStringLiteral("A.B"));
    EXPECT_TRUE(state.email.isEmpty());

    // The subject: CN, then C, OU, O when set, always E.
    using Subject = QList<QPair<QString, QString>>;
    // The country and the unit are empty and left out, while E stays with an empty value. The
    // parentheses around the expected list keep its commas from splitting the macro's arguments.
    EXPECT_EQ(
        CPDE_CertCreator::Subject(state), (Subject {{"CN", "A.B"}, {"O", "Pref Org"}, {"E", ""}}));
    state.country = "FR";
    state.unit = QStringLiteral("U");
    state.organization = QStringLiteral("O1");
    state.email = QStringLiteral("e@x.org");
    EXPECT_EQ(CPDE_CertCreator::Subject(state),
        (Subject {{"CN", "A.B"}, {"C", "FR"}, {"OU", "U"}, {"O", "O1"}, {"E", "e@x.org"}}));
}

TEST_F(DigitalIDTest, ImportPageVerifiesTheFileAndKeepsAWrongPasswordOnThePage)
{
    QString pfx;
    const Certificate cert = makePfx(QStringLiteral("Ann Lee"), QStringLiteral("secret1"), &pfx);
    const QString empty = dir.filePath(QStringLiteral("empty.pfx"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.pfx"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    QFile original(pfx);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Keeps the first 100 bytes, so the file begins like a PKCS#12 file and breaks off inside it.
    ASSERT_TRUE(writeFile(damaged, original.readAll().left(100)));

    const QString missing = QStringLiteral("File or folder does not exist.");
    const QString enter = QStringLiteral("Enter a password to open the digital ID file.");
    const QString notAnId = QStringLiteral("The file is not a digital ID file, or it is damaged.");
    // VerifyFile gives 1 for a file that opens, 0 for a wrong password and -1 for a file that
    // cannot be used. The page splits -1 into two messages, for a missing file and for a damaged
    // one. The 2 is the table's own mark and no result of VerifyFile.
    const struct {
        QString file;
        QString password;
        int verdict;  // VerifyFile; 2: refused before it runs
        QString message;
        int focus;  // the edit with the focus after the message
    } cases[] = {
        {pfx, QStringLiteral("secret1"), 1, QString(), 0},
        {pfx, QStringLiteral("wrong"), 0, enter, 1003},
        {dir.filePath(QStringLiteral("none.pfx")), QStringLiteral("secret1"), -1, missing, 20251},
        // A file that is there but truncated or empty is no missing one.
        {empty, QStringLiteral("secret1"), -1, notAnId, 20251},
        {damaged, QStringLiteral("secret1"), -1, notAnId, 20251},
        {QString(), QStringLiteral("secret1"), 2, missing, 20251},
        {pfx, QString(), 2, enter, 1003},
    };
    for (const auto& c : cases) {
        DigitalIDWizardState state;
        state.importPath = QStringLiteral("/previous.pfx");
        CPDE_CertImportDlg page(&app, &state, nullptr);
        page.show();
        EXPECT_EQ(byId<QLineEdit>(&page, 20251)->text(), QStringLiteral("/previous.pfx"));
        setText(&page, 20251, c.file);
        setText(&page, 1003, c.password);
        app.ui.messages.clear();
        click(&page, kWizardNext);
        // With an empty path or password the page refuses before it verifies, so there is no
        // verdict to compare.
        if (c.verdict != 2) {
            EXPECT_EQ(page.VerifyFile(), c.verdict) << c.file.toStdString();
        }
        if (c.message.isEmpty()) {
            EXPECT_EQ(page.result(), kWizardNext);
            EXPECT_EQ(state.importPassword, QStringLiteral("secret1"));
            continue;
        }
        EXPECT_EQ(app.ui.messages, QStringList {c.message}) << c.file.toStdString();
        EXPECT_TRUE(page.isVisible());
        // The focus goes to the field to correct: the password edit 1003 when the password is at
        // fault, the path edit 20251 when the file is.
        EXPECT_EQ(page.focusWidget(), byId<QLineEdit>(&page, c.focus));
    }

    // Back keeps the typed path, not the password.
    DigitalIDWizardState state;
    CPDE_CertImportDlg page(&app, &state, nullptr);
    page.show();
    setText(&page, 20251, pfx);
    setText(&page, 1003, QStringLiteral("secret1"));
    click(&page, kWizardBack);
    EXPECT_EQ(state.importPath, pfx);
    EXPECT_TRUE(state.importPassword.isEmpty());

    // The details page lists the file's certificates.
    state.importPassword = QStringLiteral("secret1");
    // The page is never shown. ListFile reads the path and the password from the state at each
    // call, so changing the state is enough for the two failing calls below.
    CPDE_CertDetailDlg details(&app, &state, nullptr);
    EXPECT_EQ(details.ListFile(), 1);
    ASSERT_EQ(details.List()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = details.List()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("Ann Lee"));
    // The second column shows the issuer, which equals the subject because the certificate is
    // self-signed.
    EXPECT_EQ(row->text(1), QStringLiteral("Ann Lee"));
    const QDateTime end = cert.notAfter();
    // The expected text joins plain numbers without leading zeros: 5 March 2030 at 07:04:09 reads
    // 2030-3-5 7:4:9.
    EXPECT_EQ(row->text(2),
        QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(end.date().year())
            .arg(end.date().month())
            .arg(end.date().day())
            .arg(end.time().hour())
            .arg(end.time().minute())
            .arg(end.time().second()));
    EXPECT_EQ(details.List()->columnWidth(1), 160);
    state.importPassword = QStringLiteral("wrong");
    // The same codes as VerifyFile: 0 for a password that does not open the file and, below, -1
    // for a file that is not there.
    EXPECT_EQ(details.ListFile(), 0);
    state.importPath = dir.filePath(QStringLiteral("none.pfx"));
    EXPECT_EQ(details.ListFile(), -1);
}

// The details page refuses, with the reason, an ID that the signing lists would not offer and
// that cannot encrypt either; what "openssl req -x509" makes (CA:TRUE, self-signed) is an ID.
TEST_F(DigitalIDTest, DetailsPageRefusesIDsTheListsWouldNotOffer)
{
    // Runs the openssl program and waits up to a minute. A program that is missing, takes too long
    // or exits with another code than 0 gives false.
    auto openssl = [](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    const QString root = dir.filePath(QStringLiteral("root"));
    // The root signs the "issued" cases. With -nodes its key is stored without a passphrase, so
    // the later calls do not stop to ask for one.
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Root",
        "-keyout", root + ".key", "-out", root + ".pem", "-days", "30"}));
    // A PKCS#12 file (password "secret1") of a new key and its certificate: self-signed with
    // `extensions`, or issued by the root with them.
    auto pfx = [&](const QString& name, const QStringList& extensions, bool issued) {
        const QString base = dir.filePath(name);
        QStringList req = {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name,
            "-keyout", base + ".key", "-out", base + ".pem", "-days", "30"};
        // Both branches put -x509 right after "req", so a certificate comes out and not a request.
        // With -CA and -CAkey the root signs it; without them it signs itself.
        if (issued) {
            req.insert(1, "-x509");
            req << "-CA" << root + ".pem"
                << "-CAkey" << root + ".key";
        } else {
            req.insert(1, "-x509");
        }
        for (const QString& e : extensions)
            req << "-addext" << e;
        EXPECT_TRUE(openssl(req)) << name.toStdString();
        EXPECT_TRUE(openssl({"pkcs12", "-export", "-inkey", base + ".key", "-in", base + ".pem",
            "-passout", "pass:secret1", "-out", base + ".pfx"}));
        return base + ".pfx";
    };
    // Builds the expected message from the program's own text, with the certificate's name in
    // place of %s.
    auto text = [&](int id, const QString& name) {
        QString t = ProgramText(&app, id);
        return t.replace(QStringLiteral("%s"), name);
    };
    // A certificate is refused when its usage allows neither signing nor encrypting, when its
    // extended usage is for something else, or when it is an authority issued by another.
    // "Encryption Only" cannot sign and is still added, because encrypting is enough.
    const struct {
        const char* name;
        QStringList extensions;
        bool issued;
        int refusal;  // 0: added
    } cases[] = {
        {"Self Made", {}, false, 0},
        {"Signing Usage", {"keyUsage=digitalSignature"}, false, 0},
        {"Encryption Only", {"keyUsage=keyEncipherment", "basicConstraints=CA:FALSE"}, false, 0},
        {"Cert Signer", {"keyUsage=keyCertSign,cRLSign"}, false, kTextIdKeyUsage},
        {"Web Server", {"extendedKeyUsage=serverAuth"}, false, kTextIdExtendedKeyUsage},
        {"Sub Authority", {"basicConstraints=critical,CA:TRUE"}, true, kTextIdAuthority},
        {"Issued Signer", {"basicConstraints=CA:FALSE"}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        DigitalIDWizardState state;
        state.importPath = pfx(name, c.extensions, c.issued);
        state.importPassword = QStringLiteral("secret1");
        CPDE_CertDetailDlg page(&app, &state, nullptr);
        page.show();
        // The refused certificates are listed as well: the file opens and shows its contents, and
        // the reason appears only on Finish.
        EXPECT_EQ(page.ListFile(), 1);
        app.ui.messages.clear();
        click(&page, kWizardFinish);
        if (c.refusal == 0) {
            EXPECT_TRUE(app.ui.messages.isEmpty()) << app.ui.messages.join(u' ').toStdString();
            EXPECT_EQ(page.result(), kWizardFinish);
        } else {
            EXPECT_EQ(app.ui.messages, QStringList {text(c.refusal, name)});
            // Guards the comparison above, which would also hold if the text were missing on both
            // sides.
            EXPECT_FALSE(text(c.refusal, name).isEmpty());
            EXPECT_TRUE(page.isVisible());
        }
    }
}

// ---- Creating and importing

TEST_F(DigitalIDTest, CreatorMakesRealIDsIntoAFileOrThePersonalStore)
{
    const QRegularExpression containerForm(QStringLiteral("^QelCerts[0-9a-f]{16}64$"));
    const QString n1 = CPDE_CertCreator::MakeContainerName();
    EXPECT_TRUE(containerForm.match(n1).hasMatch()) << n1.toStdString();
    // Two names made one after the other must differ, since each stands for a key container of its
    // own.
    EXPECT_NE(n1, CPDE_CertCreator::MakeContainerName());

    // The algorithm -1: as a new state preselects it. No key is below 2048 bits.
    const struct {
        int algorithm;
        int use;
        int bits;
        // The key usage bits of X.509: 0x80 allows digital signatures and 0x10 data encipherment.
        // The third choice allows both, and 0x80 | 0x10 is 0x90.
        int usage;
    } cases[] = {{-1, 0, 2048, 0x80}, {1, 1, 3072, 0x10}, {0, 2, 2048, 0x90}};
    for (const auto& c : cases) {
        DigitalIDWizardState state;
        state.name = QStringLiteral("Ann Lee");
        state.email = QStringLiteral("ann@example.com");
        // A negative value leaves the state's own default in place, and that must give 2048 bits
        // as well.
        if (c.algorithm >= 0)
            state.keyAlgorithm = c.algorithm;
        state.use = c.use;
        state.newFilePath = dir.filePath(QStringLiteral("ann%1.pfx").arg(c.use));
        state.newFilePassword = QStringLiteral("secret1");
        // Hides the fixture's member of the same name: inside this loop, store is the certificate
        // store that the creator returned.
        const auto store = CPDE_CertCreator(&state).CreateSelfSigned();
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->count(), 1);
        const Certificate& cert = store->at(0);
        EXPECT_EQ(cert.publicKeyBits(), c.bits);
        EXPECT_EQ(cert.keyUsageByte(), c.usage);
        EXPECT_EQ(cert.subjectEntries().last().first, QStringLiteral("E"));
        EXPECT_EQ(modeOf(state.newFilePath), 0600u);
        QFile file(state.newFilePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto contents = qx::platform::importPkcs12(file.readAll(), QStringLiteral("secret1"));
        ASSERT_TRUE(contents.has_value());
        EXPECT_EQ(contents->certificate, cert);
        // The certificate alone would not be enough for signing; the file must also carry the
        // private key that belongs to it.
        EXPECT_TRUE(contents->key.matches(cert));
        // Integer division absorbs the leap days: five years have 1826 or 1827 days, and both give
        // 5.
        EXPECT_EQ(cert.notBefore().daysTo(cert.notAfter()) / 365, 5);
        // Self-signed with SHA-256 and RSA.
        EXPECT_EQ(cert.signatureAlgorithm(), QStringLiteral("1.2.840.113549.1.1.11"));
    }

    // Into "My": nothing indexed, the state's paths cleared, the key kept sealed beside it.
    DigitalIDWizardState state;
    state.name = QStringLiteral("A.B/C");
    state.email = QStringLiteral("ann@example.com");
    state.storage = 1;
    // Old values are put in first, so the checks below show that the creator clears them and that
    // they were not simply empty.
    state.newFilePath = QStringLiteral("/stale.pfx");
    state.importPassword = QStringLiteral("stale");
    const auto store = CPDE_CertCreator(&state).CreateSelfSigned();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(state.newFilePath.isEmpty());
    EXPECT_TRUE(state.importPassword.isEmpty());
    const Certificate cert = store->at(0);
    // With no file to name, the punctuation stays in the certificate's name.
    EXPECT_EQ(cert.simpleName(), QStringLiteral("A.B/C"));
    // The certificate records where its key lies as a property holding the encoded path, so the
    // key can be found again from the certificate alone.
    const QString keyFile =
        QFile::decodeName(cert.property(QString::fromLatin1(qx::platform::kCertPropKeyFile)));
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_TRUE(qx::platform::userStoreKey(keyFile).matches(cert));
    EXPECT_TRUE(qx::platform::openUserStore(QStringLiteral("My"))->contains(cert));
    // A certificate that is there already is not stored again.
    EXPECT_EQ(CPDE_CertCreator::StoreInPersonalStore(
                  cert, qx::platform::userStoreKey(keyFile), CPDE_CertCreator::MakeContainerName()),
        nullptr);
    EXPECT_FALSE(store->count() == 0);

    // Import: the file's certificate, from the right password only.
    state = DigitalIDWizardState();
    QString pfx;
    const Certificate imported = makePfx(QStringLiteral("Bob"), QStringLiteral("secret2"), &pfx);
    state.importPath = pfx;
    state.importPassword = QStringLiteral("wrong");
    EXPECT_EQ(CPDE_CertCreator(&state).ImportFile(), nullptr);
    state.importPassword = QStringLiteral("secret2");
    const auto importedStore = CPDE_CertCreator(&state).ImportFile();
    ASSERT_NE(importedStore, nullptr);
    ASSERT_EQ(importedStore->count(), 1);
    EXPECT_EQ(importedStore->at(0), imported);
}

// ---- The whole wizard

TEST_F(DigitalIDTest, WizardCreatesImportsAndCancels)
{
    // The marker text shows that a cancelled run leaves the caller's variables alone.
    QString path = QStringLiteral("untouched");
    QString password;
    {
        // Cancel on the first page.
        PageDriver driver;
        EXPECT_EQ(RunDigitalIDWizard(&app, nullptr, &path, &password), nullptr);
        EXPECT_EQ(driver.pages, QList<int> {6717});
        EXPECT_EQ(path, QStringLiteral("untouched"));
    }

    const QString target = dir.filePath(QStringLiteral("Ann Lee.pfx"));
    {
        PageDriver driver;
        // Each function handles one tick, in the order in which the pages come up. Going back and
        // forward again takes a step for each page, so the first page appears twice.
        driver.steps = {
            [](CPDE_DigitalIDPage* p) {
                byId<QRadioButton>(p, 2841)->setChecked(true);
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) { click(p, kWizardBack); },  // back to the mode page
            [](CPDE_DigitalIDPage* p) {
                // The choice made before going back is still set: it is kept in the wizard's
                // state, which outlives the single page.
                EXPECT_TRUE(byId<QRadioButton>(p, 2841)->isChecked());
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) { click(p, kWizardNext); },  // a new file
            [](CPDE_DigitalIDPage* p) {
                setText(p, 21055, QStringLiteral("Ann Lee"));
                setText(p, 20243, QStringLiteral("ann.lee@example.com"));
                click(p, kWizardNext);
            },
            [target](CPDE_DigitalIDPage* p) {
                setText(p, 20239, target);
                setText(p, 1003, QStringLiteral("secret1"));
                setText(p, 1004, QStringLiteral("secret1"));
                click(p, 1);
            },
        };
        const auto store = RunDigitalIDWizard(&app, nullptr, &path, &password);
        // Mode 6717, storage 6720, back to 6717, forward to 6720, then identity 6721 and file
        // 6722: six pages for six steps.
        EXPECT_EQ(driver.pages, (QList<int> {6717, 6720, 6717, 6720, 6721, 6722}));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(path, target);
        EXPECT_EQ(password, QStringLiteral("secret1"));
        QString found;
        QString foundPassword;
        // A newly constructed store finds the entry, so the wizard has written the index to disk
        // and not just returned the path.
        ASSERT_TRUE(DigitalIDStore().FindIDFile(store->at(0), &found, &foundPassword));
        EXPECT_EQ(found, target);
        EXPECT_EQ(foundPassword, QStringLiteral("secret1"));
    }

    // Import: a wrong password first (the page stays), then the right one and Finish.
    {
        PageDriver driver;
        driver.steps = {
            [](CPDE_DigitalIDPage* p) { click(p, kWizardNext); },  // an existing file
            [target](CPDE_DigitalIDPage* p) {
                // This is the file the block above created, so the two blocks depend on their
                // order.
                setText(p, 20251, target);
                setText(p, 1003, QStringLiteral("wrong1"));
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) {
                setText(p, 1003, QStringLiteral("secret1"));
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) {
                EXPECT_EQ(qobject_cast<CPDE_CertDetailDlg*>(p)->List()->topLevelItemCount(), 1);
                click(p, kWizardFinish);
            },
        };
        const auto store = RunDigitalIDWizard(&app, nullptr, &path, &password);
        // Four steps but three ids: the wrong password left 6718 open, and the driver records a
        // page once while it stays up.
        EXPECT_EQ(driver.pages, (QList<int> {6717, 6718, 6719}));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->count(), 1);
        EXPECT_EQ(path, target);
        EXPECT_EQ(password, QStringLiteral("secret1"));
    }

    // Into "My": no path, no password, no entry.
    {
        PageDriver driver;
        driver.steps = {
            [](CPDE_DigitalIDPage* p) {
                byId<QRadioButton>(p, 2841)->setChecked(true);
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) {
                byId<QRadioButton>(p, 2850)->setChecked(true);
                click(p, kWizardNext);
            },
            [](CPDE_DigitalIDPage* p) {
                setText(p, 21055, QStringLiteral("Ann Lee"));
                setText(p, 20243, QStringLiteral("ann.lee@example.com"));
                click(p, kWizardNext);
            },
        };
        const auto store = RunDigitalIDWizard(&app, nullptr, &path, &password);
        // Choosing the personal store ends the wizard after the identity page, so 6722, which asks
        // for a file and its password, does not come up.
        EXPECT_EQ(driver.pages, (QList<int> {6717, 6720, 6721}));
        ASSERT_NE(store, nullptr);
        // Both variables still held the values of the import above, so a successful run has to
        // empty them; leaving them alone is right only after a cancel.
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(password.isEmpty());
        // The index links certificates to files, and this one has no file, so the lookup finds
        // nothing.
        EXPECT_FALSE(DigitalIDStore().FindIDFile(store->at(0), &path, &password));
    }
}

}  // namespace
