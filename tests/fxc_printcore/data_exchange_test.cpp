// The settings store: the per-document settings file in the profile format, its creation and
// the paths a device mode may bring, the per-user values and the printer data.
#include "fxc_fixture.h"

#include "fxc_printcore/fxc_profile.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace qx::fxc::test {
namespace {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

// Tests the settings store from the bytes on disk up to the values read back. The DataExchange
// tests start with a fresh settings file made by `store`, and compare its raw content or change it
// behind the store's back to see how reading copes. Others check which paths a store accepts and
// which abandoned files the cleanup removes; for the latter, child processes make files and end or
// stay alive. The last tests use the plain fixture, since per-user values, paper defaults and
// printer data do not need a settings file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Gives the text as UTF-16 with the low byte first, so '[' becomes 5B 00. It adds neither the byte
// order mark nor a closing zero; callers put those in themselves.
QByteArray utf16(const QString& text)
{
    QByteArray data;
    for (QChar c : text) {
        data.append(char(c.unicode() & 0xFF));
        data.append(char(c.unicode() >> 8));
    }
    return data;
}

// Gives each test a store with a new file. The base SetUp runs first, and `file` keeps its own
// copy of the path, so a test can still look for the file after the store has deleted it.
class DataExchange : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        ASSERT_EQ(store.CreateSettingsFile(), 1);
        file = QString::fromUtf16(store.GetFilePath());
    }
    CFXC_DataExchange store;
    QString file;
};

TEST_F(DataExchange, ANewFileIsPrivateAndHoldsTheEmptyStringTable)
{
    const QFileInfo info(file);
    EXPECT_EQ(info.absolutePath(), SettingsFolder());
    EXPECT_TRUE(info.fileName().contains(
        QRegularExpression(QStringLiteral("^FXCPrivate_[0-9a-f]+\\.ini$"))))
        << info.fileName().toStdString();
    // The lengths are given explicitly because the data holds zero bytes, which would end a plain
    // C string. The 13 characters of the text and its zero make 14 units, or 28 bytes.
    const QByteArray expected =
        QByteArray("\xFF\xFE", 2) + utf16(QStringLiteral("[StringTable]")) + QByteArray("\0\0", 2);
    EXPECT_EQ(expected.size(), 2 + 28) << "the mark, then the text and its zero in 28 bytes";
    EXPECT_EQ(readAll(file), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask leaves the permission bits: the file is for its owner alone, and so are its folder
    // and the folder above that, checked next.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(SettingsFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(
        ::stat(QFile::encodeName(QFileInfo(SettingsFolder()).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(store.FileExists());

    CFXC_DataExchange second;
    ASSERT_EQ(second.CreateSettingsFile(), 1);
    EXPECT_NE(QString::fromUtf16(second.GetFilePath()), file) << "each load makes its own file";
    second.DeleteSettingsFile();
    EXPECT_FALSE(QFile::exists(QString::fromUtf16(second.GetFilePath())));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(DataExchange, ValuesAreWrittenAsTheProfileFunctionsReadThem)
{
    ASSERT_TRUE(store.WriteString(u"DocumentInfo", u"Title", u"Quarterly report"));
    ASSERT_TRUE(store.WriteInt(u"General", u"PDFVersion", 17));
    // Floats are stored as whole numbers with the fraction cut off, so 12.9 becomes 12 in the text
    // below.
    ASSERT_TRUE(store.WriteFloat(u"WaterMark", u"WatermarkScale", 12.9f));
    const unsigned char key[2] = {0xAB, 0x01};
    ASSERT_TRUE(store.WriteStruct(u"Security", u"PDFKey", key, 2));
    ASSERT_TRUE(store.WriteInt(u"General", u"PDFVersion", 15));  // replaced in place
    // Strings stand in brackets and numbers do not. A struct is written as hex digits followed by
    // a checksum byte: AB + 01 = AC gives AB01AC. The zero after the string table stays in the
    // file, and the first new section starts on the next line.
    const QString expected = QStringLiteral("[StringTable]") + QChar(0) +
        QStringLiteral("\r\n[DocumentInfo]\r\nTitle=[Quarterly report]\r\n"
                       "[General]\r\nPDFVersion=15\r\n[WaterMark]\r\nWatermarkScale=12\r\n"
                       "[Security]\r\nPDFKey=AB01AC\r\n");
    EXPECT_EQ(readAll(file), QByteArray("\xFF\xFE", 2) + utf16(expected));
    unsigned char back[2] = {};
    EXPECT_TRUE(store.ReadStruct(u"Security", u"PDFKey", back, 2));
    EXPECT_EQ(back[0], 0xAB);
    EXPECT_EQ(back[1], 0x01);
    // The stored value holds two bytes, so a read of three fails and must leave the buffer as it
    // was.
    unsigned char wide[3] = {7, 7, 7};
    EXPECT_FALSE(store.ReadStruct(u"Security", u"PDFKey", wide, 3)) << "another size";
    EXPECT_EQ(wide[0], 7);
    // WriteString puts brackets around the text, and AD is not the sum of AB and 01, so this value
    // does not have the form WriteStruct gives.
    ASSERT_TRUE(store.WriteString(u"Security", u"PDFKey", u"AB01AD"));
    EXPECT_FALSE(store.ReadStruct(u"Security", u"PDFKey", back, 2)) << "brackets and checksum";
    // C3 BC is one character in UTF-8. Both bytes must survive the way through the UTF-16 file.
    ASSERT_TRUE(store.WriteAnsiString(u"WaterMark", u"WatermarkText", "Entwurf \xC3\xBC"));
    char ansi[32] = {};
    store.ReadAnsiString(u"WaterMark", u"WatermarkText", ansi, "", sizeof(ansi));
    EXPECT_STREQ(ansi, "Entwurf \xC3\xBC");
}

TEST_F(DataExchange, StringsIntsAndFloatsReadBackByTheirRules)
{
    ASSERT_TRUE(store.WriteString(u"DocumentInfo", u"Author", u"abcdef"));  // n = 6
    // The size counts the two brackets and the closing zero, so at most size - 3 characters come
    // back. With 8, the seven characters "[abcdef" fit; dropping the first and the last leaves
    // "abcde". With 5, "[abc" becomes "ab". Full text needs 6 + 3 = 9.
    const struct {
        FX_DWORD size;
        const char16_t* expected;
    } strings[] = {{9, u"abcdef"}, {20, u"abcdef"}, {8, u"abcde"}, {5, u"ab"}, {3, u""}, {2, u""}};
    for (const auto& c : strings) {
        SCOPED_TRACE(c.size);
        char16_t out[32] = {u'x'};
        store.ReadString(u"DocumentInfo", u"Author", out, u"", c.size);
        EXPECT_EQ(QString::fromUtf16(out), QString::fromUtf16(c.expected));
    }
    char16_t missing[16] = {u'x'};
    EXPECT_EQ(store.ReadString(u"DocumentInfo", u"Subject", missing, u"", 16), 0u);
    EXPECT_EQ(missing[0], 0);
    // The default loses its first and last character like a stored value, so it has to be passed
    // in brackets.
    store.ReadString(u"DocumentInfo", u"Subject", missing, u"[fallback]", 16);
    EXPECT_EQ(QString::fromUtf16(missing), QStringLiteral("fallback"));

    // Written past the store, which would add brackets, to get an empty value and one with text
    // around a number.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Floats", u"Empty", u"", file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Floats", u"Text", u"  -42abc", file));
    // A missing key gives the default cut to a whole number (0.5 gives 0, 7.9 gives 7), while an
    // empty value gives the default unchanged. In "  -42abc" the leading spaces are skipped and
    // reading stops at the first letter.
    const struct {
        const char16_t* key;
        float def;
        float expected;
    } floats[] = {{u"Missing", 0.5f, 0.0f}, {u"Empty", 0.5f, 0.5f}, {u"Text", 3.0f, -42.0f},
        {u"Missing", 7.9f, 7.0f}};
    for (const auto& c : floats) {
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        float value = -1;
        store.ReadFloat(u"Floats", c.key, value, c.def);
        EXPECT_EQ(value, c.expected);
    }
    int value = -1;
    store.ReadInt(u"Floats", u"Empty", value, 9);
    EXPECT_EQ(value, 9);
    store.ReadInt(u"Floats", u"Text", value, 9);
    EXPECT_EQ(value, -42);
    store.ReadInt(u"Floats", u"Missing", value, 3);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(store.Reserved16(), 0);
    EXPECT_EQ(store.Reserved17(), 0);
}

// Broken content must act like a missing value. Two of the cases hold the text PDFVersion=13, once
// without the byte order mark and once outside a section, and the read must still give the default
// 17. The truncated case has 7 bytes, so its last UTF-16 unit is only half there.
TEST_F(DataExchange, ADamagedFileReadsAsDefaults)
{
    const struct {
        QByteArray content;
        const char* what;
    } cases[] = {
        {QByteArray("[General]\r\nPDFVersion=13\r\n"), "a file in 8-bit text"},
        {QByteArray("\xFF\xFE[\0G\0", 6) + QByteArray(1, '\xFF'), "a truncated UTF-16 file"},
        {QByteArray("\xFF\xFE", 2) + utf16(QStringLiteral("PDFVersion=13\r\n[General\r\n=\r\n")),
            "lines without a section"},
        {QByteArray(), "an empty file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        int value = 0;
        store.ReadInt(u"General", u"PDFVersion", value, 17);
        EXPECT_EQ(value, 17);
        char16_t text[16] = {u'x'};
        store.ReadString(u"General", u"Folder", text, u"", 16);
        EXPECT_EQ(text[0], 0);
    }
}

// A path is taken if it names an existing regular file in the settings folder, with a name of the
// expected form. The files made here break one of these conditions at a time.
TEST_F(DataExchange, OnlyTheUsersOwnSettingsFileIsTaken)
{
    const QString folder = SettingsFolder();
    const QString other = folder + QStringLiteral("/FXCPrivate_other.ini");
    QFile(file).copy(other);
    const QString outside = Folder() + QStringLiteral("/FXCPrivate_1.ini");
    QFile(file).copy(outside);
    const QString link = folder + QStringLiteral("/FXCPrivate_link.ini");
    // The link has a fitting name in the right folder but leads outside, so checking the path text
    // alone would accept it.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    const QString wrongName = folder + QStringLiteral("/settings.ini");
    QFile(file).copy(wrongName);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/FXCPrivate_dir.ini")));
    const struct {
        QString path;
        bool taken;
        const char* what;
    } cases[] = {
        {file, true, "the file made here"},
        {other, true, "another own settings file of the folder"},
        {outside, false, "a file outside the settings folder"},
        {folder + QStringLiteral("/../BrevikPDF Creator/FXCPrivate_other.ini"), true,
            "the folder by another spelling"},
        {folder + QStringLiteral("/../FXCPrivate_other.ini"), false, "a path leaving the folder"},
        {link, false, "a symbolic link"},
        {wrongName, false, "another name"},
        {folder + QStringLiteral("/FXCPrivate_dir.ini"), false, "a folder"},
        {folder + QStringLiteral("/FXCPrivate_gone.ini"), false, "a missing file"},
        {QStringLiteral("FXCPrivate_other.ini"), false, "a relative path"},
        {QString(), false, "no path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFXC_DataExchange reader;
        reader.SetFilePath(reinterpret_cast<const char16_t*>(c.path.utf16()));
        // An accepted path is kept as it was given, even in another spelling; a refused one leaves
        // the path empty, and writes then fail.
        EXPECT_EQ(QString::fromUtf16(reader.GetFilePath()), c.taken ? c.path : QString());
        EXPECT_EQ(reader.WriteInt(u"General", u"OpenFile", 0) != 0, c.taken);
    }
    // Both files began as copies of the same file, so a write through the link would show as a
    // difference.
    EXPECT_EQ(readAll(outside), readAll(wrongName)) << "no write reached a file that was refused";
    // There is no zero in these 300 characters, so SetFilePath has to limit its own search for the
    // end. The result is an empty path.
    char16_t unterminated[300];
    std::fill(std::begin(unterminated), std::end(unterminated), u'a');
    CFXC_DataExchange reader;
    reader.SetFilePath(unterminated);
    EXPECT_EQ(reader.GetFilePath()[0], 0);
}

// A process that makes a settings file (as a printing program's user-interface driver does)
// and sends its path; it then ends at once without deleting it, as when killed, or, `live`,
// lives until its pipe closes.
struct Holder {
    pid_t pid = -1;
    int hold = -1;  // closed: the live holder ends
    QString path;

    // The file is made in a forked child so that its holder is a process other than the test. If a
    // pipe cannot be made, `path` stays empty and pid stays -1.
    Holder(bool live)
    {
        // The child sends its path through `paths`; `holds` carries no data, and closing its write
        // end is the signal to stop. Each side closes the ends it does not use, since a leftover
        // copy of a write end would keep the reader waiting.
        int paths[2];
        int holds[2];
        if (::pipe(paths) != 0 || ::pipe(holds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(paths[0]);
            ::close(holds[1]);
            auto* store = new CFXC_DataExchange;  // never deleted: the file stays
            store->CreateSettingsFile();
            const QByteArray name = QFile::encodeName(QString::fromUtf16(store->GetFilePath()));
            if (::write(paths[1], name.constData(), size_t(name.size())) < 0)
                ::_exit(1);
            ::close(paths[1]);
            char c;
            // The read returns 0 once the parent closes its end. Leaving through _exit runs no
            // destructors, so the file stays behind as after a kill.
            if (live)
                while (::read(holds[0], &c, 1) > 0) {}
            ::_exit(0);
        }
        ::close(paths[1]);
        ::close(holds[0]);
        hold = holds[1];
        QByteArray name;
        char buffer[512];
        // A path may arrive in pieces, so this reads until the child closes its end.
        for (ssize_t n; (n = ::read(paths[0], buffer, sizeof buffer)) > 0;)
            name.append(buffer, n);
        ::close(paths[0]);
        path = QFile::decodeName(name);
        // Waits for the child here, so that its process is really gone before a test runs the
        // cleanup.
        if (!live)
            end();
    }
    // The pipe is closed before the wait, because a live child ends only then; the other way round
    // both would wait for each other. Resetting both members lets the destructor call this again
    // without effect.
    void end()
    {
        if (hold >= 0)
            ::close(hold);
        hold = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Holder() { end(); }
};

TEST_F(DataExchange, LeftSettingsFilesOfEndedHoldersAreRemovedAndHeldOnesKept)
{
    const QString folder = SettingsFolder();
    Holder dead(false);
    // A holder forked later inherits a copy of this one's pipe end. That does no harm here because
    // the next child has ended by the time its constructor returns; one that lived on would keep
    // this child alive after end().
    Holder live(true);
    Holder handedOver(false);  // its maker ended, a job's driver took it
    ASSERT_FALSE(dead.path.isEmpty());
    ASSERT_FALSE(live.path.isEmpty());
    ASSERT_TRUE(QFile::exists(dead.path)) << "a killed maker leaves its file";
    // Taking the path makes this store a holder of the file. It also writes to it before the
    // cleanup, so the test shows that the hold outlasts a write.
    CFXC_DataExchange driver;
    driver.SetFilePath(reinterpret_cast<const char16_t*>(handedOver.path.utf16()));
    ASSERT_EQ(QString::fromUtf16(driver.GetFilePath()), handedOver.path);
    ASSERT_EQ(driver.WriteString(u"Security", u"OpenPassword",
                  reinterpret_cast<const char16_t*>(SealSecret(QStringLiteral("pw")).utf16())),
        1);
    // Makes a file in the settings folder and, unless `age` is 0, sets its times back by that many
    // seconds. This comes after the close, as a later write would make the file new again.
    const auto make = [&](const QString& name, const QByteArray& content, std::time_t age) {
        const QString path = folder + u'/' + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        if (age) {
            const utimbuf times {std::time(nullptr) - age, std::time(nullptr) - age};
            ::utime(QFile::encodeName(path).constData(), &times);
        }
        return path;
    };
    const QString newEmpty = make(QStringLiteral("FXCPrivate_new.ini"), {}, 0);
    // Empty files are judged by age: one made just now stays, one an hour old goes.
    const QString oldEmpty = make(QStringLiteral("FXCPrivate_old.ini"), {}, 3600);
    const QString otherName = make(QStringLiteral("settings.ini"), "x", 3600);
    const QString outside = Folder() + QStringLiteral("/FXCPrivate_out.ini");
    QFile(file).copy(outside);
    const struct {
        QString path;
        bool kept;
        const char* what;
    } cases[] = {
        {dead.path, false, "the file of a maker that was killed"},
        {oldEmpty, false, "an empty file left long ago"},
        {live.path, true, "the file of a maker that runs"},
        {handedOver.path, true, "a file a job's driver holds"},
        {file, true, "this process's own file"},
        {newEmpty, true, "an empty file just made (its maker may not hold it yet)"},
        {otherName, true, "another name"},
        {outside, true, "a file outside the settings folder"},
    };
    // The two removed are the dead maker's file and the old empty one.
    EXPECT_EQ(RemoveLeftSettingsFiles(), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QFile::exists(c.path), c.kept);
    }
    EXPECT_EQ(RemoveLeftSettingsFiles(), 0) << "the second start finds nothing left";
    live.end();
    // A null path makes the driver let go of its file. The two removed next are that file and the
    // one of the live holder that has just ended.
    driver.SetFilePath(nullptr);
    EXPECT_EQ(RemoveLeftSettingsFiles(), 2) << "once their holders end, their files go";
    EXPECT_FALSE(QFile::exists(live.path));
    EXPECT_FALSE(QFile::exists(handedOver.path));
    EXPECT_TRUE(QFile::exists(file));
    // The cleanup spares a file this process still holds, so the store deletes its own.
    store.DeleteSettingsFile();
    EXPECT_FALSE(QFile::exists(file));
    QFile::remove(newEmpty);
    QFile::remove(otherName);
}

TEST_F(FxcFixture, PerUserValuesAreReadByExactNameAndType)
{
    SettingsStore& settings = SettingsStore::instance();
    const QString key = UserSettingsKey();
    EXPECT_TRUE(
        key.startsWith(QLatin1String("Software\\Zazezuvuzi\\BrevikPDF\\PDFCreator\\PrintData\\")));
    // Stored as a string on purpose: read as a number below, it must give the default 0 and not 1.
    ASSERT_EQ(
        settings.setString(HKEY_CURRENT_USER, key, QStringLiteral("PDFA1B"), QStringLiteral("1")),
        qx::platform::Status::Ok);
    ASSERT_TRUE(WriteUserDwordSetting(u"DPI", 600));
    ASSERT_TRUE(WriteUserDwordSetting(u"UOM", 5));
    ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", u"/home/out/"));
    // A value counts if both name and type fit. "dpi" does not find "DPI" and gives its default
    // 300, and the multi-string "Folder" gives its default 1.
    const struct {
        const char16_t* name;
        FX_DWORD def;
        FX_DWORD expected;
    } dwords[] = {{u"PDFA1B", 0, 0}, {u"DPI", 300, 600}, {u"dpi", 300, 300}, {u"Folder", 1, 1},
        {u"Missing", 17, 17}};
    for (const auto& c : dwords) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(ReadUserDwordSetting(c.name, c.def), c.expected);
    }
    // A stored 5 is not accepted as a unit and reads as 0, while the 2 written next comes back as
    // it is.
    EXPECT_EQ(ReadUserUnit(), 0) << "UOM 5";
    ASSERT_TRUE(WriteUserDwordSetting(u"UOM", 2));
    EXPECT_EQ(ReadUserUnit(), 2);
    // Six characters include the closing zero, so "/home/out/" is cut to "/home". The store itself
    // keeps the full text, as the direct read below shows.
    char16_t folder[6] = {};
    ReadUserMultiStringSetting(u"Folder", folder, 6, u"");
    EXPECT_EQ(QString::fromUtf16(folder), QStringLiteral("/home"));
    QStringList stored;
    settings.getMultiString(HKEY_CURRENT_USER, key, QStringLiteral("Folder"), &stored);
    EXPECT_EQ(stored, QStringList {QStringLiteral("/home/out/")});
    // DPI is stored as a number, so a text read gives the default.
    ReadUserMultiStringSetting(u"DPI", folder, 6, u"none");
    EXPECT_EQ(QString::fromUtf16(folder), QStringLiteral("none"));
}

TEST_F(FxcFixture, ThePaperDefaultsFollowTheLocale)
{
    // Sizes are in tenths of a millimetre: Letter is 215.9 by 279.4 mm. This test stores no unit,
    // so ReadUserUnit follows the locale as well.
    const struct {
        bool a4;
        int paper;
        const char16_t* form;
        int width;
        int length;
        int unit;
    } cases[] = {{false, 1, u"Letter", 2159, 2794, 0}, {true, 9, u"A4", 2100, 2970, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a4);
        SetA4CountryForTesting(c.a4);
        const PaperDefaults d = LocalePaperDefaults();
        EXPECT_EQ(d.paperSize, c.paper);
        EXPECT_EQ(QString::fromUtf16(d.formName), QString::fromUtf16(c.form));
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(ReadUserUnit(), c.unit);
    }
}

TEST_F(FxcFixture, FontFacesAreStoredPerQueueOnlyWithAllAccess)
{
    // The data starts with its total size as a four-byte number, low byte first, that counts
    // itself. An empty list is therefore just the number 4.
    EXPECT_EQ(EncodeFontFaces({}), QByteArray("\x04\0\0\0", 4));
    const QByteArray two =
        EncodeFontFaces({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    // Each name is stored as UTF-16 with a closing zero: (5 + 1) * 2 = 12 bytes for Arial and (11
    // + 1) * 2 = 24 for DejaVu Sans, 40 with the size.
    EXPECT_EQ(two.size(), 4 + 12 + 24);
    EXPECT_EQ(DecodeFontFaces(two),
        (QStringList {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")}));
    CFXC_Printer::SetFormsForTesting(std::vector<FXC_Form> {});
    auto reading = CFXC_Printer::Open(QStringLiteral("QueueA"));
    // The second argument asks for all access. The handle opened without it can read the data of
    // the queue but not set it.
    auto writing = CFXC_Printer::Open(QStringLiteral("QueueA"), true);
    auto other = CFXC_Printer::Open(QStringLiteral("QueueB"), true);
    EXPECT_FALSE(SetPrinterDriverData(reading.get(), u"FFaces", two));
    // The four extra bytes lie beyond the 40 that the size number gives, so they are accepted here
    // but do not come back.
    ASSERT_TRUE(SetPrinterDriverData(writing.get(), u"FFaces", two + QByteArray("tail")));
    QByteArray back;
    ASSERT_TRUE(GetPrinterDriverData(reading.get(), u"FFaces", back));
    EXPECT_EQ(back, two) << "the size its first number gives";
    EXPECT_FALSE(GetPrinterDriverData(other.get(), u"FFaces", back));
    // The size number says 64 while four bytes are given, so the data is refused.
    EXPECT_FALSE(SetPrinterDriverData(writing.get(), u"FFaces", QByteArray("\x40\0\0\0", 4)));
}

}  // namespace
}  // namespace qx::fxc::test
