// The end-of-job post-processing on a written file: the plug-ins in order, the permission bits,
// password and certificate encryption from the job's settings, the secrets erased, the proxy
// program started with the path as one argument; a protected file that cannot be written is
// removed, never left readable.
#include "fxc_fixture.h"
#include "interop.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_post_process.h"
#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "pdfcore/security.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qx::fxc::test {
namespace {

namespace pdf = qx::pdfcore;

// Changes nothing by itself: each call appends one line to the test's log and then hands the open
// document to the test's callback. Several plug-ins share one log, so its lines also show the
// order in which they were called.
class RecordingPlugin : public IFXC_PluginModule {
public:
    RecordingPlugin(QStringList& log, QString name, bool enabled)
        : m_log(log)
        , m_name(std::move(name))
        , m_enabled(enabled)
    {}
    void Release() override {}       // owned by the test
    void LoadDefaults() override {}  // no settings of its own
    void SaveDefaults() override {}  // no settings of its own
    BOOL IsEnabled() override { return m_enabled ? 1 : 0; }
    BOOL ProcessDocument(void* document, int flag, BOOL suppress) override
    {
        // The line holds name, flag and suppress, so "head-foot 1 0" is a call with flag 1 and
        // suppress 0. It is logged before the callback runs, so a callback that damages the
        // document still leaves its trace.
        m_log << QStringLiteral("%1 %2 %3").arg(m_name).arg(flag).arg(suppress);
        if (onProcess)
            onProcess(*static_cast<pdf::Document*>(document));
        return 1;
    }
    BOOL CreatePages(void*) override { return 0; }
    // Optional, and set after registration through the reference that plugin() returns.
    // ProcessDocument tests it first because calling an empty std::function throws.
    std::function<void(pdf::Document&)> onProcess;

private:
    // A reference to the fixture's list, not a copy, so the list must exist for as long as calls
    // can reach the plug-in.
    QStringList& m_log;
    QString m_name;
    bool m_enabled;
};

// Fills a red rectangle, 300 by 200 points with its corner at 72, 72. The same bytes serve as a
// marker: they must not appear in the raw bytes of a certificate-protected file, and must come
// back unchanged when the page is decoded.
const QByteArray kContent = "0.8 0.1 0.1 rg 72 72 300 200 re f";

// Gives each test a core with a settings store, a one-page PDF at the output path and a shell
// script as the proxy program. A test writes the job's settings, calls RunPostProcessing, then
// judges the output file, the plug-in log, the proxy log and what is left in the settings.
class PostProcessing : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        core = new CFXC_CoreModule;
        core->Initialize(nullptr, Folder());
        ASSERT_TRUE(core->GetDataExchange(0)->CreateSettingsFile());
        store = core->GetDataExchange(0);
        // Both the folder and the file name contain a space, so a path split on its way to the
        // proxy would raise the argument count and break the comparison with proxyCall().
        QDir().mkpath(Folder() + QStringLiteral("/out folder"));
        output = Folder() + QStringLiteral("/out folder/job one.pdf");
        writeSource(output);
        proxy = Folder() + QStringLiteral("/QelPrinter_Proxy");
        QFile script(proxy);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its argument count and then one argument per line to proxy.log in its
        // own folder. The single > replaces the previous log, so the file describes the latest
        // start and not a sum of starts.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/proxy.log\"\n");
        script.close();
        // Without the execute bit the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        // The core goes first, while the plug-ins it was given as raw pointers still exist; the
        // fixture's members are destroyed after TearDown.
        core->Release();
        // The certificate test installs an opener that captures its local variables by reference.
        // A failed ASSERT there returns before the test clears it, so clearing it here keeps a
        // dangling callback from reaching later tests.
        pdf::setEnvelopeOpener({});
        FxcFixture::TearDown();
    }
    // Puts one known stream (the page contents) and one known string (the title) in the file, so
    // that the tests can check both kinds of data after encryption.
    static void writeSource(const QString& path)
    {
        pdf::Document doc = pdf::Document::createBlank();
        pdf::insertBlankPage(doc, 0, {0, 0, 612, 792});
        pdf::pageDictionary(doc, 0).set("Contents", pdf::Object::newStream(doc, kContent));
        pdf::setInfoText(doc, "Title", QStringLiteral("Quarterly figures"));
        pdf::saveToFile(doc, path);
    }
    // The vector owns the plug-in through a unique_ptr, so its address, which the core is given,
    // stays the same when the vector grows. Registration order is the order expected in the log.
    RecordingPlugin& plugin(const QString& name, bool enabled)
    {
        plugins.push_back(std::make_unique<RecordingPlugin>(log, name, enabled));
        core->RegisterPlugin(plugins.back().get());
        return *plugins.back();
    }
    // An empty list means that there is no log to read, which the tests take as proof that the
    // proxy did not start. Skipping empty parts drops the piece after the last newline.
    QStringList proxyLog() const
    {
        QFile file(Folder() + QStringLiteral("/proxy.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What proxy.log must hold: the count 4 first, then the four arguments, the path being the
    // last one and whole.
    QStringList proxyCall() const
    {
        return {QStringLiteral("4"), QStringLiteral("-o"), QStringLiteral("1"),
            QStringLiteral("-c"), output};
    }
    // The default -99 keeps an absent entry apart from a stored 0, which matters where 0 is the
    // expected value.
    int security(const char16_t* key)
    {
        int value = -99;
        store->ReadInt(u"Security", key, value, -99);
        return value;
    }
    // The default text keeps an absent entry apart from one stored as an empty string. The buffer
    // has room for 256 characters and the terminator.
    QString securityText(const char16_t* key)
    {
        char16_t buffer[257] = {};
        store->ReadString(u"Security", key, buffer, u"missing", 257);
        return QString::fromUtf16(buffer);
    }
    // Returns qpdf's own exit code, where 0 means that the file was read without errors or
    // warnings. A crash gives -1, so it cannot pass for a clean result.
    static int qpdfCheck(const QStringList& extra, const QString& path)
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), extra + QStringList {QStringLiteral("--check"), path});
        qpdf.waitForFinished(30000);
        return qpdf.exitStatus() == QProcess::NormalExit ? qpdf.exitCode() : -1;
    }
    // The settings as a finished job must leave them: no encryption type, both passwords stored as
    // empty text, and a key entry cut down to two zero bytes.
    void expectSecretsErased()
    {
        EXPECT_EQ(security(u"EncryptType"), 0);
        EXPECT_EQ(securityText(u"UserPassword"), QString());
        EXPECT_EQ(securityText(u"OwnerPassword"), QString());
        // Preset to ones, so a read that reports success without filling the buffer still fails
        // the zero check below.
        unsigned char zero[2] = {1, 1};
        EXPECT_TRUE(store->ReadStruct(u"Security", u"PDFKey", zero, 2));
        EXPECT_EQ(zero[0] | zero[1], 0);
        unsigned char whole[256];
        // A read of the full 256 bytes has to fail, which shows that the long key entry was
        // replaced and not just zeroed at its start.
        EXPECT_FALSE(store->ReadStruct(u"Security", u"PDFKey", whole, 256));
    }

    CFXC_CoreModule* core = nullptr;
    IFXC_DataExchange* store = nullptr;
    std::vector<std::unique_ptr<RecordingPlugin>> plugins;
    QStringList log;
    QString output;
    QString proxy;
};

TEST(PermissionBits, EachSettingSetsAndClearsItsBits)
{
    struct Case {
        int print, change, text, copy;
        std::int32_t p;
    };
    // Read as sums: row 1 has 0xF3C, and with ChangeAllow 5 in row 2 the bits 0x400, 0x100, 0x20
    // and 0x8 go while 0x2 stays, giving 0xA16. The last row shows that values outside the known
    // choices grant nothing.
    const Case cases[] = {
        {2, 4, 1, 1, 0xF3C},
        {2, 5, 1, 1, 0xA16},  // the starting 2, ChangeAllow 5 leaves its bits
        {1, 0, 0, 0, 0x4},
        {0, 1, 0, 1, 0x110},  // copying sets 0x200, no text access clears it again
        {0, 2, 1, 0, 0x320},
        {0, 3, 0, 0, 0x400},
        {9, 9, 9, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionBits(c.print, c.change, c.text, c.copy), c.p)
            << c.print << c.change << c.text << c.copy;
}

TEST_F(PostProcessing, WithoutAnEnabledPluginTheFileStaysAndTheProxyRuns)
{
    plugin(QStringLiteral("head-foot"), false);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept to compare byte for byte: with no enabled plug-in and no security asked for, the file
    // must not be rewritten at all.
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
    QFile again(output);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written);
    EXPECT_TRUE(log.isEmpty());  // not reparsed
    EXPECT_EQ(proxyLog(), proxyCall());

    // A job asking for a password is protected even when no plug-in claims it.
    store->WriteInt(u"Security", u"EncryptType", 1);
    store->WriteString(u"Security", u"UserPassword", u"u1");
    EXPECT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
    // The disabled plug-in is now called as well, since the document is opened for encryption. One
    // line in the log proves that the first run above did not call it.
    EXPECT_EQ(log, QStringList {QStringLiteral("head-foot 1 0")});
    EXPECT_EQ(qpdfCheck({QStringLiteral("--password=u1")}, output), 0);
    EXPECT_NE(qpdfCheck({}, output), 0);
}

TEST_F(PostProcessing, PasswordSecurityFollowsTheJobsSettings)
{
    struct Case {
        const char16_t* user;
        const char16_t* owner;
        int cipher, print, change, text, copy;
        std::int32_t permissions;  // the bits 0xF3C of /P
        pdf::Cipher written;
    };
    // The third row adds up from the permission table: PrintAllow 2 gives 0x804, ChangeAllow 2
    // with TextAccess gives 0x320, together 0xB24. In the first row there is no owner password, so
    // its permission column is not what gets compared.
    const Case cases[] = {
        {u"u1", u"", 0, 2, 4, 1, 1, 0xF3C, pdf::Cipher::Rc4},  // user only: every permission
        {u"", u"o1", 1, 1, 0, 0, 0, 0x4, pdf::Cipher::Aes},    // printing only
        {u"u2", u"o2", 1, 2, 2, 1, 0, 0xB24, pdf::Cipher::Aes},
    };
    for (const Case& c : cases) {
        const QString user = QString::fromUtf16(c.user);
        const QString owner = QString::fromUtf16(c.owner);
        SCOPED_TRACE(user.toStdString() + "/" + owner.toStdString());
        writeSource(output);
        log.clear();
        // Registered once, in the first round, because the core keeps its plug-ins from case to
        // case; registering again would double the lines in the log. The callback checks that the
        // plug-ins receive the parsed document with its one page.
        if (plugins.empty()) {
            plugin(QStringLiteral("head-foot"), false);
            plugin(QStringLiteral("security"), true).onProcess = [](pdf::Document& doc) {
                EXPECT_EQ(doc.pageCount(), 1);
            };
        }
        // Written again for every case, because the run before has reset the type and erased the
        // passwords.
        store->WriteInt(u"Security", u"EncryptType", 1);
        store->WriteInt(u"Security", u"Cipher", c.cipher);
        store->WriteInt(u"Security", u"PrintAllow", c.print);
        store->WriteInt(u"Security", u"ChangeAllow", c.change);
        store->WriteInt(u"Security", u"TextAccess", c.text);
        store->WriteInt(u"Security", u"CopyContext", c.copy);
        store->WriteString(u"Security", u"UserPassword", c.user);
        store->WriteString(u"Security", u"OwnerPassword", c.owner);
        ASSERT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
        // Every plug-in in order, enabled or not.
        EXPECT_EQ(
            log, (QStringList {QStringLiteral("head-foot 1 0"), QStringLiteral("security 1 0")}));
        expectSecretsErased();
        EXPECT_EQ(proxyLog(), proxyCall());

        // The second case has no user password, so the owner password is the one to open it with.
        const QString password = user.isEmpty() ? owner : user;
        EXPECT_EQ(qpdfCheck({QStringLiteral("--password=") + password}, output), 0);
        if (!user.isEmpty())
            EXPECT_NE(qpdfCheck({QStringLiteral("--password=wrong")}, output), 0);
        pdf::OpenResult opened = pdf::Document::open(output, password);
        ASSERT_TRUE(opened.ok());
        const pdf::CryptInfo info = pdf::cryptInfo(opened.document);
        EXPECT_TRUE(info.encrypted);
        EXPECT_EQ(info.cipher, c.written);
        EXPECT_EQ(info.keyBytes, 16);
        // With a user password alone /P must be exactly -4, that is 0xFFFFFFFC, every bit but the
        // lowest two. Otherwise just the bits in 0xF3C are compared, so the other bits of /P do
        // not matter.
        EXPECT_EQ(
            owner.isEmpty() ? info.p : (info.p & 0xF3C), owner.isEmpty() ? -4 : c.permissions);
        EXPECT_EQ(pdf::pageDictionary(opened.document, 0).get("Contents").readDecoded(), kContent);
        EXPECT_EQ(pdf::infoText(opened.document, "Title"), QStringLiteral("Quarterly figures"));
        // The comparison is given no password, so it is limited to the file whose user password is
        // empty and which therefore opens without one.
        if (user.isEmpty())
            for (const qx::test::InteropResult& r :
                qx::test::compareWithOtherRenderers(output, 0)) {
                EXPECT_TRUE(r.ran) << r.tool.toStdString();
                EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
            }
    }
    // Two empty passwords: no encryption, the stamped file written plain.
    writeSource(output);
    // No password is written here: the last case's run has erased both, and this check depends on
    // that.
    store->WriteInt(u"Security", u"EncryptType", 1);
    ASSERT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
    EXPECT_EQ(qpdfCheck({}, output), 0);
    EXPECT_FALSE(pdf::cryptInfo(pdf::Document::open(output).document).encrypted);
}

TEST_F(PostProcessing, CertificateSecurityWritesTheRecipientsAndTheJobKey)
{
    plugin(QStringLiteral("security"), true);
    // The second envelope is longer than 255 bytes, so its length needs more than the first byte
    // of its size entry.
    const QList<QByteArray> envelopes = {
        QByteArray("first recipient's envelope"), QByteArray(300, '\x02')};
    // The key as a reader of the recipients derives it: SHA-1 of the seed and the envelopes;
    // a seed whose key begins with a zero byte, which still encrypts.
    QByteArray seed = QByteArray(20, '\x5a');
    QByteArray key;
    // Tries seeds until the SHA-1 begins with zero, about one in 256. The last four digits of n go
    // in bytes 0 to 3 and n >> 12 in byte 4: n = 12345 gives "2345" and 3. Numbers with equal last
    // digits differ by at least 10000, so byte 4 keeps their seeds distinct.
    for (int n = 0; n < 100000; ++n) {
        seed.replace(0, 4, QByteArray::number(n).rightJustified(4, '0').right(4));
        seed[4] = char(n >> 12);
        key =
            QCryptographicHash::hash(seed + envelopes[0] + envelopes[1], QCryptographicHash::Sha1);
        if (key[0] == 0)
            break;
    }
    ASSERT_EQ(key[0], 0);
    // The hash has 20 bytes, and 236 filler bytes bring it to the 256 that the settings entry
    // holds. The filler must not affect the result, since the opener further down supplies the
    // seed alone and the file still has to decrypt.
    key.append(QByteArray(256 - key.size(), '\x07'));
    for (const int cipher : {1, 0}) {
        SCOPED_TRACE(cipher);
        writeSource(output);
        const QByteArray fileKey = key.left(16);
        QByteArray sizes;
        for (const QByteArray& e : envelopes) {
            const std::uint32_t size = std::uint32_t(e.size());
            // Each length is stored as four raw bytes in the machine's order: 26 and 300 make the
            // eight bytes written to EnvolopesSize, and the envelopes follow each other without a
            // gap, 326 bytes in all.
            sizes.append(reinterpret_cast<const char*>(&size), 4);
        }
        store->WriteInt(u"Security", u"EncryptType", 2);
        store->WriteInt(u"Security", u"Cipher", cipher);
        // The whole key goes in anew each round, as the previous run has cut the entry down.
        store->WriteStruct(u"Security", u"PDFKey", key.constData(), 256);
        store->WriteInt(u"Security", u"EnvolopCount", 2);
        store->WriteStruct(u"Security", u"EnvolopesSize", sizes.constData(), 8);
        store->WriteStruct(u"Security", u"Envolopes", (envelopes[0] + envelopes[1]).constData(),
            FX_DWORD(envelopes[0].size() + envelopes[1].size()));
        ASSERT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
        expectSecretsErased();
        EXPECT_EQ(proxyLog(), proxyCall());

        // Without a certificate it does not open; the dictionary is the one asked for.
        EXPECT_EQ(pdf::Document::open(output).status, pdf::Status::UnsupportedSecurity);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(kContent));
        EXPECT_FALSE(bytes.contains("Quarterly figures"));
        // The encryption dictionary itself stays readable in the raw bytes, unlike the content and
        // title above. Searching with the slash keeps the two methods apart: "/V2" does not occur
        // inside "/AESV2".
        EXPECT_TRUE(bytes.contains("/Adobe.PubSec"));
        EXPECT_TRUE(bytes.contains("/adbe.pkcs7.s5"));
        EXPECT_TRUE(bytes.contains("131102"));
        EXPECT_TRUE(bytes.contains(cipher ? "/AESV2" : "/V2"));
        // A recipient's key opens it: every stream and string decrypts with the job key.
        QList<QByteArray> asked;
        // Returns what a recipient would find in the envelope: the 20-byte seed and four
        // permission bytes. The reader derives the key from it by itself, so a successful open
        // confirms the key that was written from the settings.
        pdf::setEnvelopeOpener([&](const QByteArray& envelope) -> std::optional<QByteArray> {
            asked << envelope;
            return seed + QByteArray("\xff\xff\xff\xfc", 4);
        });
        pdf::OpenResult opened = pdf::Document::open(output);
        ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
        // The first envelope was enough; the second one is not tried once a seed has been
        // returned.
        EXPECT_EQ(asked, QList<QByteArray> {envelopes[0]});
        const pdf::Object encrypt = pdf::encryptDictionary(opened.document);
        EXPECT_EQ(encrypt.get("V").toInt(), 4);
        EXPECT_EQ(encrypt.get("R").toInt(), 131102);
        EXPECT_TRUE(encrypt.get("StmF").isName("DefaultCryptFilter"));
        const pdf::Object filter = encrypt.getPath("CF/DefaultCryptFilter");
        EXPECT_TRUE(filter.get("CFM").isName(cipher ? "AESV2" : "V2"));
        ASSERT_EQ(filter.get("Recipients").size(), 2);
        EXPECT_EQ(filter.get("Recipients").at(1).toBytes(), envelopes[1]);
        // The default false makes an absent entry fail, so the entry has to be written out as
        // true.
        EXPECT_TRUE(encrypt.get("EncryptMetadata").toBool(false));
        EXPECT_EQ(pdf::pageDictionary(opened.document, 0).get("Contents").readDecoded(), kContent);
        EXPECT_EQ(pdf::infoText(opened.document, "Title"), QStringLiteral("Quarterly figures"));
        EXPECT_EQ(fileKey.size(), 16);
        pdf::setEnvelopeOpener({});
    }
}

// Type 2 is asked for, but the key has two bytes in place of 256 and one envelope is announced
// with neither size nor data. The job still ends as Done, with a plain file.
TEST_F(PostProcessing, CertificateSettingsWithoutAWholeKeyOrEnvelopesEncryptNothing)
{
    plugin(QStringLiteral("security"), true);
    store->WriteInt(u"Security", u"EncryptType", 2);
    store->WriteInt(u"Security", u"EnvolopCount", 1);
    const char shortKey[2] = {0, 0};
    store->WriteStruct(u"Security", u"PDFKey", shortKey, 2);
    ASSERT_EQ(RunPostProcessing(core, output, proxy), PostProcessResult::Done);
    EXPECT_FALSE(pdf::cryptInfo(pdf::Document::open(output).document).encrypted);
    EXPECT_EQ(qpdfCheck({}, output), 0);
}

// The calling thread without root's right to pass over file modes, so that a folder's mode
// holds for it as for any user; the right comes back at the end. Nothing changes for a user
// without that right.
class WithoutModeOverride {
public:
    WithoutModeOverride()
    {
        // Reads the calling thread's capabilities, pid 0 in the header meaning the caller. If this
        // fails, m_ok stays false and neither constructor nor destructor changes anything.
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_ok)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        // Version 3 spreads the capabilities over two 32-bit words, so cap / 32 picks the word and
        // cap % 32 the bit. Clearing just the effective set leaves the permitted set whole, which
        // is what lets the destructor raise them again.
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        ::syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutModeOverride()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutModeOverride(const WithoutModeOverride&) = delete;
    WithoutModeOverride& operator=(const WithoutModeOverride&) = delete;

private:
    __user_cap_header_struct m_header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] {};
    bool m_ok = false;
};

// A rewrite that cannot be written: a stamp leaves the file as the driver wrote it, byte for
// byte, and no temporary beside it; a file that was to be protected leaves nothing readable
// (removed, or emptied and made unreadable where its folder keeps it).
TEST_F(PostProcessing, ARewriteThatCannotBeWrittenKeepsTheOldFileOrNothingReadable)
{
    enum Cause { SaveFails, FullDisk, UnwritableFolder };
    // The plug-in is registered once and captures this variable by reference, so each case changes
    // the callback's behaviour by assigning here; an empty one leaves the document alone.
    std::function<void(pdf::Document&)> stamp;
    plugin(QStringLiteral("watermark"), true).onProcess = [&](pdf::Document& doc) {
        if (stamp)
            stamp(doc);
    };
    const QString folder = Folder() + QStringLiteral("/out folder");
    const struct {
        const char* name;
        Cause cause;
        bool protect;
    } cases[] = {
        {"protected, the save fails", SaveFails, true},
        {"protected, a full disk", FullDisk, true},
        {"protected, an unwritable folder", UnwritableFolder, true},
        {"stamped, the save fails", SaveFails, false},
        {"stamped, a full disk", FullDisk, false},
        {"stamped, an unwritable folder", UnwritableFolder, false},
    };
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it turns into a failed write that the code under test can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSource(output);
        const QByteArray written = readFile(output);
        ASSERT_FALSE(written.isEmpty());
        // A log from an earlier case would otherwise look like a proxy start in this one.
        QFile::remove(Folder() + QStringLiteral("/proxy.log"));
        store->WriteInt(u"Security", u"EncryptType", c.protect ? 1 : 0);
        store->WriteString(u"Security", u"UserPassword", c.protect ? u"u1" : u"");
        // The stamp damages the document so that no save can write it.
        stamp = c.cause == SaveFails ? [](pdf::Document& doc) { pdf::trailer(doc).remove("Root"); }
                                     : std::function<void(pdf::Document&)>();
        PostProcessResult result;
        if (c.cause == FullDisk) {
            rlimit old {};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            // Files can grow to 64 bytes, far less than the PDF needs. Just the soft limit is
            // lowered, so the old value can be set again. It applies to the whole process, hence
            // the narrow span around the call.
            small.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &small);
            result = RunPostProcessing(core, output, proxy);
            ::setrlimit(RLIMIT_FSIZE, &old);
        } else if (c.cause == UnwritableFolder) {
            // Mode 0500 lets the folder be listed and entered, but nothing in it can be created,
            // renamed or removed. The file's own mode is untouched, so it can still be emptied in
            // place.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
            {
                WithoutModeOverride asAnyUser;
                result = RunPostProcessing(core, output, proxy);
            }
            // Restored before the checks, and needed for removing the file and writing the next
            // case's source.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        } else {
            result = RunPostProcessing(core, output, proxy);
        }
        EXPECT_TRUE(proxyLog().isEmpty());
        if (c.cause == FullDisk) {  // the settings file, rewritten in place, is lost as well
            EXPECT_NE(securityText(u"UserPassword"), QStringLiteral("u1"));
        } else {
            expectSecretsErased();
        }
        // Hidden files are listed too, so a temporary whose name starts with a dot would be
        // noticed.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (c.protect) {
            EXPECT_EQ(result, PostProcessResult::OutputFailed);
            EXPECT_TRUE(left.isEmpty() || left == QStringList {QStringLiteral("job one.pdf")})
                << left.join(u' ').toStdString();
            if (QFile::exists(output)) {
                EXPECT_EQ(c.cause, UnwritableFolder) << "removed where the folder allows";
                EXPECT_EQ(readFile(output), QByteArray());
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &st), 0);
                // 0444 covers the read bits of owner, group and others; all three must be gone.
                EXPECT_EQ(st.st_mode & 0444, 0u);
            }
        } else {
            EXPECT_EQ(result, PostProcessResult::Skipped);
            EXPECT_EQ(left, QStringList {QStringLiteral("job one.pdf")}) << "no temporary";
            EXPECT_EQ(readFile(output), written);
            EXPECT_EQ(qpdfCheck({}, output), 0);
        }
        // The next case starts with an empty folder, so its listing shows what that case left
        // behind.
        QFile::remove(output);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
}  // namespace qx::fxc::test

namespace qx::fxc::test {
namespace {

// A file the driver wrote apart (in the private folder, while the output held an empty file):
// the result replaces the output with the output's mode, a file left as written is moved there
// byte for byte, a protected file that fails leaves the output as it was, and the written file
// never stays.
TEST_F(PostProcessing, AFileWrittenApartEndsAtTheOutput)
{
    const QString written = qx::platform::privateResultName(QStringLiteral(".pdf"));
    ASSERT_FALSE(written.isEmpty());
    // lstat reports on the path itself and does not follow a link. The mask removes the file type
    // bits, so a regular file with mode 0100640 gives 0640; -1 stands for a path that cannot be
    // examined.
    auto modeOf = [](const QString& path) -> int {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    };
    // The driver's state before the end: the plain file apart, an empty output.
    auto prepare = [&] {
        writeSource(written);
        // Differs from the output's 0640 on purpose of the check: the mode found at the end tells
        // whether the output's mode was kept or the private file's came along.
        ASSERT_EQ(::chmod(QFile::encodeName(written).constData(), 0600), 0);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(output).constData(), 0640), 0);
        QFile::remove(Folder() + QStringLiteral("/proxy.log"));
    };
    // Nothing to rewrite: moved as it is.
    prepare();
    QByteArray plain = readFile(written);
    // Runs before any plug-in is registered and with no security set, which is the case where the
    // written file is moved and not rewritten.
    EXPECT_EQ(RunPostProcessing(core, output, proxy, written), PostProcessResult::Done);
    EXPECT_EQ(readFile(output), plain);
    EXPECT_EQ(modeOf(output), 0640);
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(proxyLog(), proxyCall());

    bool damage = false;
    plugin(QStringLiteral("watermark"), true).onProcess = [&](pdf::Document& doc) {
        if (damage)
            pdf::trailer(doc).remove("Root");
        else
            pdf::setInfoText(doc, "Subject", QStringLiteral("stamped"));
    };
    const struct {
        const char* name;
        bool protect;
        bool damage;
        PostProcessResult result;
    } cases[] = {
        {"protected", true, false, PostProcessResult::Done},
        {"stamped", false, false, PostProcessResult::Done},
        {"stamped, the save fails", false, true, PostProcessResult::Skipped},
        {"protected, the save fails", true, true, PostProcessResult::OutputFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        // Taken before the run, since the written file is gone afterwards in every case.
        plain = readFile(written);
        damage = c.damage;
        store->WriteInt(u"Security", u"EncryptType", c.protect ? 1 : 0);
        store->WriteString(u"Security", u"UserPassword", c.protect ? u"u1" : u"");
        EXPECT_EQ(RunPostProcessing(core, output, proxy, written), c.result);
        EXPECT_FALSE(QFile::exists(written));
        const QStringList left =
            QDir(Folder() + QStringLiteral("/out folder")).entryList(QDir::Files | QDir::Hidden);
        // The output is still the empty file made by prepare(). It holds nothing of the job, so
        // here it stays, where a protected file written directly to the output is removed or
        // emptied.
        if (c.result == PostProcessResult::OutputFailed) {
            EXPECT_EQ(left, QStringList {QStringLiteral("job one.pdf")}) << "no temporary";
            EXPECT_EQ(readFile(output), QByteArray()) << "the output as it was";
            EXPECT_TRUE(proxyLog().isEmpty());
            continue;
        }
        EXPECT_EQ(left, QStringList {QStringLiteral("job one.pdf")}) << "no temporary";
        EXPECT_EQ(modeOf(output), 0640);
        // A stamp that cannot be saved still delivers the job: the output receives the driver's
        // bytes without the stamp.
        if (c.damage) {
            EXPECT_EQ(readFile(output), plain);
            continue;
        }
        EXPECT_EQ(proxyLog(), proxyCall());
        const QString password = c.protect ? QStringLiteral("u1") : QString();
        EXPECT_EQ(qpdfCheck({QStringLiteral("--password=") + password}, output), 0);
        // Opening without a password must succeed for the stamped file and fail for the protected
        // one, so both directions are checked by one comparison.
        EXPECT_EQ(qpdfCheck({}, output) == 0, !c.protect);
        pdf::OpenResult opened = pdf::Document::open(output, password);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(pdf::cryptInfo(opened.document).encrypted, c.protect);
        // Present in the protected file as well, which shows that the plug-in's change and the
        // encryption go into the same saved document.
        EXPECT_EQ(pdf::infoText(opened.document, "Subject"), QStringLiteral("stamped"));
    }
}

}  // namespace
}  // namespace qx::fxc::test
