/*
 * Tests a registry-like settings store from outside: through its calls, through the bytes of its
 * files, and through further store objects, threads and processes on the same files. The fixture
 * points QX_SETTINGS_DIR at a temporary folder and only then resets the shared instance, so the
 * instance a test obtains works in that folder. Tests of persistence or damage reset the instance
 * or build separate stores, so that what they read comes from disk. A global object, constructed
 * before main(), turns the program into a plain writer when an environment variable is set; the
 * multi-process test starts its children that way.
 */
#include "platform/files/native_names.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_app.h"

using namespace qx::platform;
using qx::platform::test::ScopedEnv;

namespace {

// Three nested keys, since each doubled backslash is one separator. Creating the last one creates
// its parents as well, which is why the damage tests can look for "Software" alone.
const QString kApp = QStringLiteral("Software\\QuorixSoft\\QuorixPDF");

// A file that can't be opened and an empty file give the same empty result, so tests that go on to
// use the bytes first assert that they are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Truncates and rewrites the file that is there instead of putting a new one in its place, so the
// path keeps its inode. The "written in place" case depends on that; replacement is done
// separately with rename().
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// ---------------------------------------------------------------------------------------------
// The child side of the two-process test. A child is this test program started again with
// QX_TEST_SETTINGS_CHILD=<index>:<count>:<go fd>; it runs before main() and never reaches gtest.
//   - waits until the parent closes the "go" pipe (all children start writing together);
//   - writes <count> values of its own (alternating single writes and batches of 5) into a key
//     shared by all children and into a key of its own;
//   - increments a shared counter <count> times, each inside a batch (read-modify-write),
//     interleaved with the writes.
int runSettingsChild(const QByteArray& spec)
{
    const QList<QByteArray> parts = spec.split(':');
    // The exit code tells the parent what went wrong: 2 is a malformed spec, 1 at least one failed
    // store call, 0 success. A 3 comes from the parent's fork branch, when execl() returned.
    if (parts.size() != 3)
        return 2;
    const int index = parts[0].toInt(), count = parts[1].toInt(), goFd = parts[2].toInt();
    char c;
    // Nothing is ever sent through the pipe. read() blocks while any process still has the write
    // end open and returns 0 once the last copy is closed, which releases all the children
    // together.
    while (::read(goFd, &c, 1) > 0) {}
    ::close(goFd);
    // Given no locations, the store takes its folders from QX_SETTINGS_DIR, which the parent's
    // fixture has set and which is inherited through fork and exec.
    SettingsStore store;
    int failures = 0, increments = 0;
    const QString own = QStringLiteral("Software\\Race\\Child%1").arg(index);
    // The header has no increment because both branches advance i themselves. With count 60, i = 0
    // to 4 go into a batch, 5 to 9 are single writes, 10 to 14 are a batch again, and so on: six
    // batches of five and thirty single writes. The extra test on i in the inner loop stops a
    // batch at count when count is not a multiple of five.
    for (int i = 0; i < count;) {
        if (i % 10 == 0) {
            SettingsBatch batch(Root::CurrentUser, store);
            for (int k = 0; k < 5 && i < count; ++k, ++i) {
                // Name and number both encode the writer: child 2 at i = 37 stores 200037 under
                // "c2_37". The parent computes the same number again, so a value that was lost, or
                // that ended up under another child's name, is noticed.
                if (store.setDword(Root::CurrentUser, QStringLiteral("Software\\Race"),
                        QStringLiteral("c%1_%2").arg(index).arg(i),
                        static_cast<std::uint32_t>(index * 100000 + i)) != Status::Ok)
                    ++failures;
                if (store.setString(Root::CurrentUser, own, QStringLiteral("v%1").arg(i),
                        QStringLiteral("text %1").arg(i)) != Status::Ok)
                    ++failures;
            }
            // Committed by hand although the end of the scope would do it too, because a
            // destructor cannot return a status and a failed write has to be counted.
            if (batch.commit() != Status::Ok)
                ++failures;
        } else {
            if (store.setDword(Root::CurrentUser, QStringLiteral("Software\\Race"),
                    QStringLiteral("c%1_%2").arg(index).arg(i),
                    static_cast<std::uint32_t>(index * 100000 + i)) != Status::Ok)
                ++failures;
            if (store.setString(Root::CurrentUser, own, QStringLiteral("v%1").arg(i),
                    QStringLiteral("text %1").arg(i)) != Status::Ok)
                ++failures;
            ++i;
        }
        // Catches up with i: five increments follow a batch and one follows a single write. When
        // the outer loop ends, increments equals count, so each child adds exactly count to the
        // shared counter.
        while (increments < i) {  // one increment per value written so far
            // The batch has to be open before the counter is read, so that read and write are one
            // step towards the other children. With the read outside it, two children could both
            // read 7 and both write 8, and one increment would be gone.
            SettingsBatch increment(Root::CurrentUser, store);
            // The very first increment finds no "Counter" value and has to start from 0; otherwise
            // the total that the parent checks would not come out.
            const std::uint32_t n = store.readDword(
                Root::CurrentUser, QStringLiteral("Software\\Race"), QStringLiteral("Counter"));
            if (store.setDword(Root::CurrentUser, QStringLiteral("Software\\Race"),
                    QStringLiteral("Counter"), n + 1) != Status::Ok)
                ++failures;
            ++increments;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Its work is done in the constructor, which runs during static initialisation because a global of
// this type is defined. With the variable unset or empty, construction does nothing and the tests
// run as usual. Otherwise the process ends inside the constructor, with the result of
// runSettingsChild() as its exit code.
struct ChildRunner {
    ChildRunner()
    {
        const QByteArray spec = qgetenv("QX_TEST_SETTINGS_CHILD");
        if (!spec.isEmpty()) {
            // _exit() neither writes out stdio buffers nor runs static destructors and exit
            // handlers, so whatever is buffered up to this point is flushed first.
            std::fflush(nullptr);
            ::_exit(runSettingsChild(spec));
        }
    }
} g_childRunner;

// ---------------------------------------------------------------------------------------------

class SettingsStoreTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs without a valid
    // temporary folder. The variable is set before the reset: an instance created earlier may have
    // been built for other folders and must not be carried into this test.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        env = std::make_unique<ScopedEnv>("QX_SETTINGS_DIR", tmp.path());
        SettingsStore::resetInstance();
    }
    void TearDown() override
    {
        // Handlers installed by the tests capture locals of the test body by reference, and those
        // no longer exist at this point. The handler is therefore removed before anything else is
        // torn down.
        SettingsStore::setDamageHandler({});
        SettingsStore::resetInstance();
        // Ended after the instance is dropped, so that the instance does not outlive the
        // environment it was created under.
        env.reset();
    }
    // Looks the instance up at every call instead of keeping a reference, so that a test which
    // calls resetInstance() halfway reaches the new instance afterwards.
    SettingsStore& store() { return SettingsStore::instance(); }
    // Spelled out here instead of asking the store, so that the tests have an independent
    // expectation; EnvironmentMovesBothRoots compares it with filePath().
    QString userFile() const
    {
        return tmp.path() + QStringLiteral("/user/HKEY_CURRENT_USER.qxreg");
    }
    QString machineFile() const
    {
        return tmp.path() + QStringLiteral("/machine/HKEY_LOCAL_MACHINE.qxreg");
    }

    // gtest builds a new fixture object for each test, so each test has a folder of its own,
    // deleted with its contents when the object goes. Declared before env and so destroyed after
    // it.
    QTemporaryDir tmp;
    // Held by pointer so that SetUp() can create it once tmp is known to be valid and TearDown()
    // can end it at a chosen point. Tests of the standard folders clear the variable through it.
    std::unique_ptr<ScopedEnv> env;
};

}  // namespace

TEST_F(SettingsStoreTest, EnvironmentMovesBothRoots)
{
    const auto where = SettingsStore::defaultLocations();
    EXPECT_EQ(where.userFolder, tmp.path() + QStringLiteral("/user"));
    EXPECT_EQ(where.machineFolder, tmp.path() + QStringLiteral("/machine"));
    EXPECT_TRUE(where.machineWritable);
    EXPECT_EQ(store().filePath(Root::CurrentUser), userFile());
    EXPECT_EQ(store().filePath(Root::LocalMachine), machineFile());
    // The test has made neither folder, so the first write to each root has to create the folder
    // as well as the file.
    EXPECT_EQ(store().setString(Root::CurrentUser, kApp, QStringLiteral("A"), QStringLiteral("1")),
        Status::Ok);
    EXPECT_EQ(store().setString(Root::LocalMachine, kApp, QStringLiteral("B"), QStringLiteral("2")),
        Status::Ok);
    EXPECT_TRUE(QFileInfo::exists(userFile()));
    EXPECT_TRUE(QFileInfo::exists(machineFile()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(userFile()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions:
    // read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the user's settings are private
    // The roots are separate.
    EXPECT_FALSE(store().valueExists(Root::CurrentUser, kApp, QStringLiteral("B")));
    EXPECT_FALSE(store().valueExists(Root::LocalMachine, kApp, QStringLiteral("A")));
}

TEST_F(SettingsStoreTest, KeysAreCaseInsensitiveAndKeepTheirCase)
{
    ASSERT_EQ(store().createKey(Root::CurrentUser,
                  QStringLiteral("Software\\QuorixSoft\\QuorixPDF\\Recent File List")),
        Status::Ok);
    EXPECT_TRUE(store().keyExists(
        Root::CurrentUser, QStringLiteral("SOFTWARE\\quorixsoft\\QUORIXPDF\\recent file list")));
    // Asked for in one spelling, answered in another: the list gives the names as they were first
    // created, not as the caller wrote the path.
    EXPECT_EQ(store().subKeys(Root::CurrentUser, QStringLiteral("software\\QUORIXSOFT")),
        QStringList {QStringLiteral("QuorixPDF")});
    // Creating with another case finds the existing key and keeps the first spelling.
    RegKey key;
    // Starts as true so that the check for false below proves that create() wrote to it.
    bool created = true;
    ASSERT_EQ(key.create(Root::CurrentUser, QStringLiteral("software\\quorixsoft\\quorixpdf"),
                  store(), &created),
        Status::Ok);
    EXPECT_FALSE(created);
    EXPECT_EQ(store().subKeys(Root::CurrentUser, QStringLiteral("Software\\QuorixSoft")),
        QStringList {QStringLiteral("QuorixPDF")});
    // Value names too.
    ASSERT_EQ(key.setString(QStringLiteral("LastFolder"), QStringLiteral("/home")), Status::Ok);
    EXPECT_EQ(key.readString(QStringLiteral("LASTFOLDER")), QStringLiteral("/home"));
    // Overwrites the value set above instead of adding a second one that differs only in case. The
    // name list therefore still has one entry, in its first spelling, while the data is the new
    // one.
    ASSERT_EQ(key.setString(QStringLiteral("lastfolder"), QStringLiteral("/tmp")), Status::Ok);
    EXPECT_EQ(key.valueNames(), QStringList {QStringLiteral("LastFolder")});
    EXPECT_EQ(key.readString(QStringLiteral("LastFolder")), QStringLiteral("/tmp"));
    // Non-ASCII case folding.
    ASSERT_EQ(store().createKey(Root::CurrentUser, QStringLiteral("\u00C4rger")), Status::Ok);
    // The first letter differs in case outside ASCII, so a comparison that folds only A to Z would
    // not find the key.
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, QStringLiteral("\u00E4RGER")));
}

TEST_F(SettingsStoreTest, KeyPathRules)
{
    // One separator at the start and one at the end are dropped, so this creates A with B below
    // it. A doubled separator in the middle is different: it would mean a key with an empty name
    // and is refused, both when creating a key and when writing a value.
    ASSERT_EQ(store().createKey(Root::CurrentUser, QStringLiteral("\\A\\B\\")), Status::Ok);
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, QStringLiteral("A\\B")));
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, QString()));  // the root key
    EXPECT_EQ(
        store().createKey(Root::CurrentUser, QStringLiteral("A\\\\B")), Status::InvalidArgument);
    EXPECT_EQ(store().setString(Root::CurrentUser, QStringLiteral("A\\\\B"), QStringLiteral("x"),
                  QStringLiteral("y")),
        Status::InvalidArgument);
    // An empty path names the root itself, which can be read but not deleted. A lone separator
    // comes down to the same empty path and is refused in the same way.
    EXPECT_EQ(store().deleteKey(Root::CurrentUser, QString()), Status::InvalidArgument);
    EXPECT_EQ(store().deleteTree(Root::CurrentUser, QStringLiteral("\\")), Status::InvalidArgument);
    // "/" is an ordinary character in a key name, as in the registry.
    ASSERT_EQ(store().createKey(Root::CurrentUser, QStringLiteral("A\\x/y")), Status::Ok);
    // The parentheses around the list are needed: the preprocessor does not treat braces as
    // grouping, so the comma between the items would split the macro's arguments. Lists with a
    // single item do without them.
    EXPECT_EQ(store().subKeys(Root::CurrentUser, QStringLiteral("A")),
        (QStringList {QStringLiteral("B"), QStringLiteral("x/y")}));
}

TEST_F(SettingsStoreTest, TypedValuesAndTypeMismatch)
{
    RegKey key;
    ASSERT_EQ(key.create(Root::CurrentUser, kApp), Status::Ok);
    // The length is given because the data begins with a zero byte, at which a constructor that
    // measures the string would stop. Five counts the final zero byte of the data but not the
    // literal's own terminator.
    const QByteArray blob("\x00\x01\xFF\x7F\x00", 5);
    ASSERT_EQ(key.setString(QStringLiteral("Name"), QStringLiteral("QuorixPDF")), Status::Ok);
    // The largest 32-bit number, which would come back changed if it passed through a signed or
    // narrower type on the way.
    ASSERT_EQ(key.setDword(QStringLiteral("Count"), 0xFFFFFFFFu), Status::Ok);
    ASSERT_EQ(key.setBinary(QStringLiteral("Placement"), blob), Status::Ok);
    ASSERT_EQ(key.setExpandString(QStringLiteral("Path"), QStringLiteral("%HOME%/x")), Status::Ok);
    ASSERT_EQ(key.setMultiString(QStringLiteral("Folder"), QStringList {QStringLiteral("/out")}),
        Status::Ok);
    // The empty name is a value like any other, the key's default value, and has a type of its
    // own.
    ASSERT_EQ(key.setString(QString(), QStringLiteral("default value")), Status::Ok);

    EXPECT_EQ(key.valueType(QStringLiteral("Name")), ValueType::String);
    EXPECT_EQ(key.valueType(QStringLiteral("Count")), ValueType::Dword);
    EXPECT_EQ(key.valueType(QStringLiteral("Placement")), ValueType::Binary);
    EXPECT_EQ(key.valueType(QStringLiteral("Path")), ValueType::ExpandString);
    EXPECT_EQ(key.valueType(QStringLiteral("Folder")), ValueType::MultiString);
    EXPECT_EQ(key.valueType(QString()), ValueType::String);
    EXPECT_EQ(key.valueType(QStringLiteral("Missing")), ValueType::None);
    EXPECT_EQ(static_cast<int>(ValueType::Dword), 4);  // the registry's numbers
    EXPECT_EQ(static_cast<int>(ValueType::MultiString), 7);

    QString s;
    std::uint32_t n = 0;
    QByteArray b;
    QStringList l;
    EXPECT_EQ(key.getString(QStringLiteral("Name"), &s), Status::Ok);
    EXPECT_EQ(s, QStringLiteral("QuorixPDF"));
    EXPECT_EQ(key.getDword(QStringLiteral("Count"), &n), Status::Ok);
    EXPECT_EQ(n, 0xFFFFFFFFu);
    EXPECT_EQ(key.getBinary(QStringLiteral("Placement"), &b), Status::Ok);
    EXPECT_EQ(b, blob);
    EXPECT_EQ(
        key.getString(QStringLiteral("Path"), &s), Status::Ok);  // expand strings read as strings
    // The text comes back as it was stored; reading an expand string does not replace the variable
    // in it.
    EXPECT_EQ(s, QStringLiteral("%HOME%/x"));
    EXPECT_EQ(key.getMultiString(QStringLiteral("Folder"), &l), Status::Ok);
    EXPECT_EQ(l, QStringList {QStringLiteral("/out")});

    // Each getter refuses the other types.
    EXPECT_EQ(key.getDword(QStringLiteral("Name"), &n), Status::TypeMismatch);
    EXPECT_EQ(key.getBinary(QStringLiteral("Name"), &b), Status::TypeMismatch);
    EXPECT_EQ(key.getString(QStringLiteral("Count"), &s), Status::TypeMismatch);
    EXPECT_EQ(key.getString(QStringLiteral("Placement"), &s), Status::TypeMismatch);
    EXPECT_EQ(key.getString(QStringLiteral("Folder"), &s), Status::TypeMismatch);
    EXPECT_EQ(key.getMultiString(QStringLiteral("Name"), &l), Status::TypeMismatch);
    EXPECT_EQ(key.getDword(QStringLiteral("Missing"), &n), Status::NotFound);
    // The read functions turn both a wrong type and a missing value into the caller's fallback.
    // Code that has to tell the two apart needs the get functions, which return TypeMismatch or
    // NotFound.
    EXPECT_EQ(key.readDword(QStringLiteral("Name"), 42), 42u);
    EXPECT_EQ(
        key.readString(QStringLiteral("Count"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(key.readBinary(QStringLiteral("Missing"), "dflt"), QByteArray("dflt"));
    // A missing key gives the same status as a missing value in an existing key, so a caller need
    // not check for the key first.
    EXPECT_EQ(store().getString(
                  Root::CurrentUser, QStringLiteral("No\\Such\\Key"), QStringLiteral("x"), &s),
        Status::NotFound);

    // Writing another type replaces the value and its type.
    ASSERT_EQ(key.setDword(QStringLiteral("Name"), 7), Status::Ok);
    EXPECT_EQ(key.valueType(QStringLiteral("Name")), ValueType::Dword);
    EXPECT_EQ(key.readDword(QStringLiteral("Name")), 7u);
    EXPECT_EQ(key.valueNames().first(), QStringLiteral("Name"));  // keeps its place

    SettingValue v;
    EXPECT_EQ(key.getValue(QStringLiteral("Placement"), &v), Status::Ok);
    EXPECT_EQ(v, SettingValue::fromBinary(blob));
    // A default-constructed SettingValue carries no type that could be stored, so setting it is an
    // error and not a way to delete or clear a value.
    EXPECT_EQ(key.setValue(QStringLiteral("Bad"), SettingValue()), Status::InvalidArgument);
}

TEST_F(SettingsStoreTest, ValuesSurviveReopenExactly)
{
    // Holds the characters most likely to clash with a line-based text file: line breaks, quotes,
    // percent, brackets, backslash, equals sign and comma. The space at the end would be lost to
    // trimming, and the last character needs two UTF-16 units.
    QString tricky =
        QString::fromUcs4(U"line1\nline2\r\t\"quoted\" 100% [x] a\\b =, \u00E9 \U0001F600 ");
    // Appended separately because fromUcs4() without a length stops at the first zero. The text
    // after it shows whether the zero cuts the string short when it is stored.
    tricky.append(QChar(0));
    tricky.append(QStringLiteral("after zero"));
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // The empty item stands in the middle, where a format that ends a list at the first empty
    // string would lose the item after it.
    const QStringList list {QStringLiteral("one"), QString(), QStringLiteral("t,h\"r%ee")};
    const QString oddKey = QString::fromUcs4(U"Key [1] = \"x\" %20 \U0001F600");
    // A file name that is not UTF-8, held with its bytes escaped.
    const QString latin1Name = qx::platform::pathFromNative("/tmp/caf\xe9 \xc3\xa9%.pdf");
    {
        SettingsStore s;
        // The same text serves as value name and as data, so names have to be escaped as
        // thoroughly as the data.
        ASSERT_EQ(
            s.setString(Root::CurrentUser, kApp + u'\\' + oddKey, tricky, tricky), Status::Ok);
        ASSERT_EQ(
            s.setBinary(Root::CurrentUser, kApp, QStringLiteral("All"), allBytes), Status::Ok);
        ASSERT_EQ(s.setBinary(Root::CurrentUser, kApp, QStringLiteral("Empty"), QByteArray()),
            Status::Ok);
        ASSERT_EQ(
            s.setMultiString(Root::CurrentUser, kApp, QStringLiteral("List"), list), Status::Ok);
        ASSERT_EQ(
            s.setMultiString(Root::CurrentUser, kApp, QStringLiteral("NoItems"), QStringList()),
            Status::Ok);
        ASSERT_EQ(s.setDword(Root::CurrentUser, kApp, QStringLiteral("Zero"), 0), Status::Ok);
        ASSERT_EQ(s.setString(Root::CurrentUser, kApp, QString(), QString()), Status::Ok);
        ASSERT_EQ(s.setString(Root::CurrentUser, kApp, QStringLiteral("Latin1Name"), latin1Name),
            Status::Ok);
        ASSERT_EQ(
            s.createKey(Root::CurrentUser, kApp + QStringLiteral("\\Empty\\Leaf")), Status::Ok);
    }
    // A second store, made after the first is gone, so everything checked from here on has been
    // through the file. The fallbacks passed below differ from what was stored, or have a type
    // check beside them, so a missing value cannot pass as a correct one.
    SettingsStore s;
    EXPECT_EQ(s.readString(Root::CurrentUser, kApp + u'\\' + oddKey, tricky), tricky);
    // Sub-keys come sorted by name, and "Empty", the only other one, sorts before "Key".
    EXPECT_EQ(s.subKeys(Root::CurrentUser, kApp).last(), oddKey);
    EXPECT_EQ(s.readBinary(Root::CurrentUser, kApp, QStringLiteral("All")), allBytes);
    EXPECT_EQ(s.valueType(Root::CurrentUser, kApp, QStringLiteral("Empty")), ValueType::Binary);
    EXPECT_TRUE(s.readBinary(Root::CurrentUser, kApp, QStringLiteral("Empty"), "x").isEmpty());
    QStringList l;
    EXPECT_EQ(s.getMultiString(Root::CurrentUser, kApp, QStringLiteral("List"), &l), Status::Ok);
    EXPECT_EQ(l, list);
    EXPECT_EQ(s.getMultiString(Root::CurrentUser, kApp, QStringLiteral("NoItems"), &l), Status::Ok);
    // The list still held three items from the read before, so an empty result shows that the
    // getter replaces the contents of its output and does not append to them.
    EXPECT_TRUE(l.isEmpty());
    EXPECT_EQ(s.valueType(Root::CurrentUser, kApp, QStringLiteral("Zero")), ValueType::Dword);
    EXPECT_EQ(s.valueType(Root::CurrentUser, kApp, QString()), ValueType::String);
    EXPECT_TRUE(s.keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Empty\\Leaf")));
    EXPECT_EQ(s.readString(Root::CurrentUser, kApp, QStringLiteral("Latin1Name")), latin1Name);
    // The file stays UTF-8: the byte that is not is written as "%E9".
    QFile file(s.filePath(Root::CurrentUser));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // fromUtf8() puts a replacement character where bytes are invalid, so the round trip gives
    // back the same bytes only if the whole file is valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text);
    // Of the original name, the lone byte E9 becomes "%E9", the valid two-byte letter stays as it
    // is, and the literal percent sign becomes "%25", so that it can't be taken for the start of
    // an escape.
    EXPECT_TRUE(text.contains("caf%E9 \xc3\xa9%25.pdf")) << text.constData();
}

TEST_F(SettingsStoreTest, StableEnumeration)
{
    RegKey key;
    ASSERT_EQ(key.create(Root::CurrentUser, kApp), Status::Ok);
    // Created out of order and in mixed case on purpose. Sub-keys are expected sorted without
    // regard to case, so "alpha2" comes before "beta" and "DELTA" between "beta" and "gamma",
    // while values further down keep the order in which they were added.
    for (const char* name : {"beta", "Alpha", "gamma", "DELTA", "alpha2"}) {
        RegKey child;
        ASSERT_EQ(child.create(key, QString::fromLatin1(name)), Status::Ok);
    }
    const QStringList expectedKeys {QStringLiteral("Alpha"), QStringLiteral("alpha2"),
        QStringLiteral("beta"), QStringLiteral("DELTA"), QStringLiteral("gamma")};
    EXPECT_EQ(key.subKeys(), expectedKeys);
    for (const char* name : {"z", "M", "a", "Q"})
        ASSERT_EQ(key.setDword(QString::fromLatin1(name), 1), Status::Ok);
    const QStringList expectedValues {
        QStringLiteral("z"), QStringLiteral("M"), QStringLiteral("a"), QStringLiteral("Q")};
    EXPECT_EQ(key.valueNames(), expectedValues);
    // Rewriting keeps the place; deleting and re-adding goes to the end.
    ASSERT_EQ(key.setString(QStringLiteral("M"), QStringLiteral("again")), Status::Ok);
    EXPECT_EQ(key.valueNames(), expectedValues);
    ASSERT_EQ(key.deleteValue(QStringLiteral("z")), Status::Ok);
    ASSERT_EQ(key.setDword(QStringLiteral("z"), 2), Status::Ok);
    const QStringList afterReadd {
        QStringLiteral("M"), QStringLiteral("a"), QStringLiteral("Q"), QStringLiteral("z")};
    EXPECT_EQ(key.valueNames(), afterReadd);
    EXPECT_EQ(key.deleteValue(QStringLiteral("nothing")), Status::NotFound);

    // Registry-style index enumeration.
    QStringList viaIndex;
    QString name;
    int i = 0;
    // Runs until the index is one past the last key. With five keys it stops at i = 5, and that
    // same index is asked for again below to check the exact status.
    for (; key.enumSubKey(i, &name) == Status::Ok; ++i)
        viaIndex << name;
    EXPECT_EQ(key.enumSubKey(i, &name), Status::NoMoreItems);
    EXPECT_EQ(viaIndex, expectedKeys);
    SettingValue v;
    // After "z" was deleted and added again the order is M, a, Q, z, so index 3 is "z" with its
    // new number 2 and index 4 is past the end.
    ASSERT_EQ(key.enumValue(3, &name, &v), Status::Ok);
    EXPECT_EQ(name, QStringLiteral("z"));
    EXPECT_EQ(v, SettingValue::fromDword(2));
    EXPECT_EQ(key.enumValue(4, &name), Status::NoMoreItems);
    // A missing key is NotFound and not NoMoreItems, so a loop over indexes can tell an absent key
    // from one that has no entries left.
    EXPECT_EQ(store().enumValue(Root::CurrentUser, QStringLiteral("Missing"), 0, &name),
        Status::NotFound);
    EXPECT_EQ(store().enumSubKey(Root::CurrentUser, QStringLiteral("Missing"), 0, &name),
        Status::NotFound);

    // The same order after reopening.
    SettingsStore other;
    EXPECT_EQ(other.subKeys(Root::CurrentUser, kApp), expectedKeys);
    EXPECT_EQ(other.valueNames(Root::CurrentUser, kApp), afterReadd);
}

TEST_F(SettingsStoreTest, DeleteKeyAndSubtree)
{
    // Writing a value creates every missing key on its path, so these three calls build the whole
    // tree that is deleted below.
    ASSERT_EQ(store().setString(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\A\\Deep"),
                  QStringLiteral("x"), QStringLiteral("1")),
        Status::Ok);
    ASSERT_EQ(store().setString(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\B"),
                  QStringLiteral("y"), QStringLiteral("2")),
        Status::Ok);
    ASSERT_EQ(store().setString(Root::CurrentUser, kApp + QStringLiteral("\\Other"),
                  QStringLiteral("z"), QStringLiteral("3")),
        Status::Ok);

    // A key with sub-keys is not deleted by deleteKey.
    EXPECT_EQ(
        store().deleteKey(Root::CurrentUser, kApp + QStringLiteral("\\Tools")), Status::HasSubKeys);
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\A\\Deep")));
    EXPECT_EQ(
        store().deleteKey(Root::CurrentUser, kApp + QStringLiteral("\\tools\\b")), Status::Ok);
    EXPECT_FALSE(store().keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\B")));
    EXPECT_EQ(store().deleteKey(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\B")),
        Status::NotFound);

    // Removes the named key with everything below it, found here under another spelling. The
    // sibling "Other" has to stay.
    EXPECT_EQ(store().deleteTree(Root::CurrentUser, kApp + QStringLiteral("\\TOOLS")), Status::Ok);
    EXPECT_FALSE(store().keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Tools")));
    EXPECT_FALSE(store().keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Tools\\A\\Deep")));
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Other")));
    EXPECT_EQ(
        store().deleteTree(Root::CurrentUser, kApp + QStringLiteral("\\Tools")), Status::NotFound);

    // Emptying a key keeps it.
    RegKey key;
    ASSERT_EQ(key.open(Root::CurrentUser, kApp), Status::Ok);
    ASSERT_EQ(key.setDword(QStringLiteral("v"), 1), Status::Ok);
    // Without a path, deleteTree() on a handle clears the sub-keys and values but leaves the key,
    // unlike the store's deleteTree(), which removes the key it is given.
    EXPECT_EQ(key.deleteTree(), Status::Ok);
    EXPECT_TRUE(key.subKeys().isEmpty());
    EXPECT_TRUE(key.valueNames().isEmpty());
    EXPECT_TRUE(store().keyExists(Root::CurrentUser, kApp));

    // Persisted.
    SettingsStore other;
    EXPECT_FALSE(other.keyExists(Root::CurrentUser, kApp + QStringLiteral("\\Other")));
    EXPECT_TRUE(other.keyExists(Root::CurrentUser, kApp));
}

TEST_F(SettingsStoreTest, KeyHandles)
{
    RegKey key;
    EXPECT_FALSE(key.isOpen());
    // A handle that was never opened reports AccessDenied for a write, and a failed open() leaves
    // it in that same closed state.
    EXPECT_EQ(key.setDword(QStringLiteral("x"), 1), Status::AccessDenied);
    EXPECT_EQ(key.open(Root::CurrentUser, kApp), Status::NotFound);
    EXPECT_FALSE(key.isOpen());
    bool created = false;
    ASSERT_EQ(key.create(Root::CurrentUser, QStringLiteral("\\") + kApp + QStringLiteral("\\"),
                  store(), &created),
        Status::Ok);
    EXPECT_TRUE(created);
    // The handle holds the cleaned path, without the separators that were put around it in the
    // call.
    EXPECT_EQ(key.path(), kApp);
    RegKey child;
    ASSERT_EQ(child.create(key, QStringLiteral("Settings"), &created), Status::Ok);
    EXPECT_TRUE(created);
    EXPECT_EQ(child.path(), kApp + QStringLiteral("\\Settings"));
    ASSERT_EQ(child.setDword(QStringLiteral("Zoom"), 100), Status::Ok);
    RegKey again;
    ASSERT_EQ(again.open(key, QStringLiteral("SETTINGS")), Status::Ok);
    EXPECT_EQ(again.readDword(QStringLiteral("zoom")), 100u);
    EXPECT_TRUE(key.subKeyExists(QStringLiteral("settings")));
    // After the key is deleted, reads fail and writes create it again.
    ASSERT_EQ(key.deleteSubKey(QStringLiteral("Settings")), Status::Ok);
    EXPECT_EQ(again.getDword(QStringLiteral("Zoom"), nullptr), Status::NotFound);
    // The handle refers to the key by its path and not to one particular key object. After the key
    // is deleted through another handle, a read reports NotFound, while a write simply makes the
    // key again at that path.
    ASSERT_EQ(again.setDword(QStringLiteral("Zoom"), 5), Status::Ok);
    EXPECT_TRUE(key.subKeyExists(QStringLiteral("Settings")));
    EXPECT_EQ(key.deleteSubKey(QString()), Status::InvalidArgument);
}

TEST_F(SettingsStoreTest, PersistsAcrossReopenAndSeesOtherWriters)
{
    // Both stores stay alive throughout, so each has to notice what the other has written; neither
    // gets a fresh start that would hide stale data.
    SettingsStore a, b;
    ASSERT_EQ(a.setString(Root::CurrentUser, kApp, QStringLiteral("From"), QStringLiteral("a")),
        Status::Ok);
    EXPECT_EQ(b.readString(Root::CurrentUser, kApp, QStringLiteral("From")), QStringLiteral("a"));
    ASSERT_EQ(b.setString(Root::CurrentUser, kApp, QStringLiteral("From"), QStringLiteral("b")),
        Status::Ok);
    ASSERT_EQ(b.setDword(Root::CurrentUser, kApp, QStringLiteral("OnlyB"), 2), Status::Ok);
    // a re-reads the changed file: sees b's values, and its own next write keeps them.
    EXPECT_EQ(a.readString(Root::CurrentUser, kApp, QStringLiteral("From")), QStringLiteral("b"));
    // A write has to start from the file's present content. If a wrote out what it had in memory
    // from its own first write, "OnlyB" would vanish and "From" would go back to "a".
    ASSERT_EQ(a.setDword(Root::CurrentUser, kApp, QStringLiteral("OnlyA"), 1), Status::Ok);
    SettingsStore c;
    EXPECT_EQ(c.readDword(Root::CurrentUser, kApp, QStringLiteral("OnlyA")), 1u);
    EXPECT_EQ(c.readDword(Root::CurrentUser, kApp, QStringLiteral("OnlyB")), 2u);
    EXPECT_EQ(c.readString(Root::CurrentUser, kApp, QStringLiteral("From")), QStringLiteral("b"));
    // No temporary files are left beside the store.
    const QStringList files =
        QDir(tmp.path() + QStringLiteral("/user")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files,
        (QStringList {QStringLiteral("HKEY_CURRENT_USER.qxreg"),
            QStringLiteral("HKEY_CURRENT_USER.qxreg.lock")}));
}

// A store that has read the file sees, at its next read, every change made to the file by other
// means: written in place, replaced, removed, its folder made again, or, once the file is a link,
// the link's target written.
TEST_F(SettingsStoreTest, ChangesMadeToTheFileOtherwiseAreSeenAtTheNextRead)
{
    const QString folder = tmp.path() + QStringLiteral("/user");
    const QString outside = tmp.path() + QStringLiteral("/outside.qxreg");
    // Lets a real store write the value and returns the resulting bytes, so the cases below can
    // put complete files in place that read without a damage report.
    auto version = [&](const char* value) {
        SettingsStore writer;
        EXPECT_EQ(writer.setString(
                      Root::CurrentUser, kApp, QStringLiteral("V"), QString::fromLatin1(value)),
            Status::Ok);
        return readAll(userFile());
    };
    // Both values have three letters and the checksum has a fixed length, so the two files are
    // equal in size. A reader that only compared sizes would miss the change.
    const QByteArray one = version("one"), two = version("two");
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    // One change to the file and the value the reader must see right after it. An empty string
    // stands for "no value", as readString() falls back to an empty string.
    struct Step {
        std::function<bool()> change;
        const char* expected;
    };
    const std::pair<const char*, std::vector<Step>> cases[] = {
        {"written in place", {{[&] { return writeFile(userFile(), two); }, "two"}}},
        {"replaced",
            {{[&] {
                  const QString next = folder + QStringLiteral("/next");
                  // rename() swaps the finished file in under the old name, so the path now leads
                  // to a different inode while the one read before is gone.
                  return writeFile(next, two) &&
                      ::rename(QFile::encodeName(next).constData(),
                          QFile::encodeName(userFile()).constData()) == 0;
              },
                "two"}}},
        {"removed", {{[&] { return QFile::remove(userFile()); }, ""}}},
        {"folder made again",
            {{[&] {
                  // Removing the folder takes the lock file with it, and the new folder is another
                  // directory under the same path. Whatever the reader keeps about the old folder
                  // no longer applies.
                  return QDir(folder).removeRecursively() && QDir().mkpath(folder) &&
                      writeFile(userFile(), two);
              },
                "two"}}},
        {"a link, then its target written",
            {{[&] {
                  // Takes two steps. The first turns the store file into a link, which still reads
                  // "one"; the second writes only the target outside, so nothing changes in the
                  // store's own folder.
                  return writeFile(outside, one) && QFile::remove(userFile()) &&
                      QFile::link(outside, userFile());
              },
                 "one"},
                {[&] { return writeFile(outside, two); }, "two"}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a new ordinary file, whatever the one before left behind. The
        // result is ignored because after the "removed" case there may be nothing to delete.
        QFile::remove(userFile());
        ASSERT_TRUE(writeFile(userFile(), one));
        SettingsStore reader;
        // Repeated reads bring the reader to the point where it has found the file unchanged,
        // which is when an old result could wrongly be used again after the change.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(reader.readString(Root::CurrentUser, kApp, QStringLiteral("V")),
                QStringLiteral("one"));
        for (const Step& step : steps) {
            ASSERT_TRUE(step.change());
            EXPECT_EQ(reader.readString(Root::CurrentUser, kApp, QStringLiteral("V")),
                QString::fromLatin1(step.expected));
        }
    }
}

// A child forked from a process that reads the settings reads them as well without taking from
// the parent what tells it of a change.
TEST_F(SettingsStoreTest, AForkedChildsReadsLeaveTheParentToSeeChanges)
{
    SettingsStore parent, other;
    ASSERT_EQ(other.setString(Root::CurrentUser, kApp, QStringLiteral("V"), QStringLiteral("one")),
        Status::Ok);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            parent.readString(Root::CurrentUser, kApp, QStringLiteral("V")), QStringLiteral("one"));
    ASSERT_EQ(other.setString(Root::CurrentUser, kApp, QStringLiteral("V"), QStringLiteral("two")),
        Status::Ok);
    // Forked after "two" was written but before the parent has read it, so the change is still
    // pending in the parent and the child has a copy of that state.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Leaves through _exit() so that the child neither carries on with the test nor runs
    // destructors, one of which would delete the temporary folder the parent still needs.
    if (child == 0)
        ::_exit(
            parent.readString(Root::CurrentUser, kApp, QStringLiteral("V")) == QStringLiteral("two")
                ? 0
                : 1);
    int status = -1;
    // Waiting first makes sure that the child's read came before the parent's. In the other order
    // the last check would say nothing about the child's influence.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child read the change";
    EXPECT_EQ(
        parent.readString(Root::CurrentUser, kApp, QStringLiteral("V")), QStringLiteral("two"));
}

TEST_F(SettingsStoreTest, MachineRootReadOnlyUnlessMoved)
{
    env->set(QString());  // QX_SETTINGS_DIR unset
    const QString system = tmp.path() + QStringLiteral("/etc-xdg");
    // The variable is a list separated by colons; the machine folder is expected under its first
    // entry.
    ScopedEnv dirs("XDG_CONFIG_DIRS", system + QStringLiteral(":/etc/xdg"));
    ScopedEnv home("XDG_CONFIG_HOME", tmp.path() + QStringLiteral("/config"));
    const auto where = SettingsStore::defaultLocations();
    EXPECT_EQ(
        where.userFolder, tmp.path() + QStringLiteral("/config/QuorixSoft/QuorixPDF/registry"));
    EXPECT_EQ(where.machineFolder, system + QStringLiteral("/QuorixSoft/QuorixPDF/registry"));
    EXPECT_FALSE(where.machineWritable);

    // An installer (here: a store allowed to write there) presets the machine root.
    SettingsStore::Locations installer = where;
    installer.machineWritable = true;
    {
        SettingsStore setup(installer);
        ASSERT_EQ(setup.setString(Root::LocalMachine, kApp, QStringLiteral("InstallDir"),
                      QStringLiteral("/opt/qx")),
            Status::Ok);
    }
    const QString file = where.machineFolder + QStringLiteral("/HKEY_LOCAL_MACHINE.qxreg");
    const QByteArray before = readAll(file);
    ASSERT_FALSE(before.isEmpty());

    // The instance has to be made again after the environment was changed and the machine file
    // written, so that it picks up the standard folders and the read-only machine root.
    SettingsStore::resetInstance();
    SettingsStore& s = SettingsStore::instance();
    EXPECT_FALSE(s.isWritable(Root::LocalMachine));
    EXPECT_TRUE(s.isWritable(Root::CurrentUser));
    EXPECT_EQ(s.readString(Root::LocalMachine, kApp, QStringLiteral("InstallDir")),
        QStringLiteral("/opt/qx"));
    EXPECT_EQ(
        s.setString(Root::LocalMachine, kApp, QStringLiteral("InstallDir"), QStringLiteral("/x")),
        Status::AccessDenied);
    EXPECT_EQ(
        s.createKey(Root::LocalMachine, QStringLiteral("Software\\New")), Status::AccessDenied);
    EXPECT_EQ(s.deleteValue(Root::LocalMachine, kApp, QStringLiteral("InstallDir")),
        Status::AccessDenied);
    EXPECT_EQ(s.deleteTree(Root::LocalMachine, QStringLiteral("Software")), Status::AccessDenied);
    SettingsBatch batch(Root::LocalMachine, s);
    // status() tells of the refusal as soon as the batch is made, and each write inside it fails
    // too, yet commit() returns Ok. Code that looks only at commit() would not learn that its
    // writes were refused.
    EXPECT_EQ(batch.status(), Status::AccessDenied);
    EXPECT_EQ(s.setDword(Root::LocalMachine, kApp, QStringLiteral("x"), 1), Status::AccessDenied);
    EXPECT_EQ(batch.commit(), Status::Ok);
    EXPECT_EQ(readAll(file), before);
    // The user root works and lives under the user's config folder.
    EXPECT_EQ(
        s.setString(Root::CurrentUser, kApp, QStringLiteral("x"), QStringLiteral("y")), Status::Ok);
    EXPECT_TRUE(QFileInfo::exists(where.userFolder + QStringLiteral("/HKEY_CURRENT_USER.qxreg")));
}

TEST_F(SettingsStoreTest, ClassesRootMergesUserAndMachine)
{
    SettingsStore& s = store();
    ASSERT_EQ(s.setString(Root::LocalMachine, QStringLiteral("Software\\Classes\\.pdf"), QString(),
                  QStringLiteral("MachineProg")),
        Status::Ok);
    ASSERT_EQ(
        s.createKey(Root::LocalMachine, QStringLiteral("Software\\Classes\\MachineProg\\shell")),
        Status::Ok);
    // Classes are a view of "Software\Classes" in both roots. With nothing on the user's side yet,
    // the machine's value shows through.
    EXPECT_EQ(s.readString(Root::ClassesRoot, QStringLiteral(".pdf"), QString()),
        QStringLiteral("MachineProg"));
    // Writes go to the user's classes and then shadow the machine's key.
    ASSERT_EQ(s.setString(
                  Root::ClassesRoot, QStringLiteral(".PDF"), QString(), QStringLiteral("UserProg")),
        Status::Ok);
    EXPECT_EQ(s.readString(Root::CurrentUser, QStringLiteral("Software\\Classes\\.pdf"), QString()),
        QStringLiteral("UserProg"));
    EXPECT_EQ(
        s.readString(Root::LocalMachine, QStringLiteral("Software\\Classes\\.pdf"), QString()),
        QStringLiteral("MachineProg"));
    EXPECT_EQ(s.readString(Root::ClassesRoot, QStringLiteral(".pdf"), QString()),
        QStringLiteral("UserProg"));
    ASSERT_EQ(s.createKey(Root::ClassesRoot, QStringLiteral("UserProg")), Status::Ok);
    // The extension key now exists in both roots but is listed once, in the user's spelling, and
    // merged with the names that only one of the roots has.
    EXPECT_EQ(s.subKeys(Root::ClassesRoot, QString()),
        (QStringList {
            QStringLiteral(".PDF"), QStringLiteral("MachineProg"), QStringLiteral("UserProg")}));
    EXPECT_TRUE(s.keyExists(Root::ClassesRoot, QStringLiteral("MachineProg\\shell")));
    // Deleting the user's key uncovers the machine's.
    ASSERT_EQ(s.deleteKey(Root::ClassesRoot, QStringLiteral(".pdf")), Status::Ok);
    EXPECT_EQ(s.readString(Root::ClassesRoot, QStringLiteral(".pdf"), QString()),
        QStringLiteral("MachineProg"));
}

TEST_F(SettingsStoreTest, BatchWritesOnceAtTheEnd)
{
    SettingsStore& s = store();
    {
        SettingsBatch batch(Root::CurrentUser, s);
        ASSERT_EQ(batch.status(), Status::Ok);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(s.setDword(Root::CurrentUser, kApp + QStringLiteral("\\Prefs"),
                          QStringLiteral("Value%1").arg(i), i),
                Status::Ok);
        // Not written yet, but visible to reads through this store.
        EXPECT_FALSE(QFileInfo::exists(userFile()));
        EXPECT_EQ(s.readDword(Root::CurrentUser, kApp + QStringLiteral("\\Prefs"),
                      QStringLiteral("Value499")),
            499u);
        {
            // A batch inside another on the same root and store is allowed. Its end writes
            // nothing; its change goes out together with the outer one's.
            SettingsBatch nested(Root::CurrentUser, s);
            ASSERT_EQ(s.setString(
                          Root::CurrentUser, kApp, QStringLiteral("Nested"), QStringLiteral("yes")),
                Status::Ok);
        }
        EXPECT_FALSE(QFileInfo::exists(userFile()));  // the outer batch writes
    }
    // No commit() was called, so it was the outer batch's destructor that wrote the file.
    EXPECT_TRUE(QFileInfo::exists(userFile()));
    SettingsStore other;
    EXPECT_EQ(other.valueNames(Root::CurrentUser, kApp + QStringLiteral("\\Prefs")).size(), 500);
    EXPECT_EQ(
        other.readString(Root::CurrentUser, kApp, QStringLiteral("Nested")), QStringLiteral("yes"));

    // Single writes are each durable on their own.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s.setDword(Root::CurrentUser, kApp + QStringLiteral("\\Single"),
                      QStringLiteral("Value%1").arg(i), i),
            Status::Ok);
        // The other store has already read this file, so a growing count shows that each single
        // write reached the disk at once and that the reader noticed it.
        EXPECT_EQ(
            other.valueNames(Root::CurrentUser, kApp + QStringLiteral("\\Single")).size(), i + 1);
    }
    // A batch without changes does not write.
    const QByteArray before = readAll(userFile());
    {
        SettingsBatch batch(Root::CurrentUser, s);
        EXPECT_EQ(s.readDword(Root::CurrentUser, kApp + QStringLiteral("\\Single"),
                      QStringLiteral("Value1")),
            1u);
        // "Value1" already holds 1 from the loop above, so this call goes through the write path
        // but leaves the content as it was.
        ASSERT_EQ(s.setDword(Root::CurrentUser, kApp + QStringLiteral("\\Single"),
                      QStringLiteral("Value1"), 1),
            Status::Ok);
    }
    EXPECT_EQ(readAll(userFile()), before);
}

// Each thread has its own store, so exclusion has to hold between store objects within one
// process, not just between processes. A write based on an outdated copy of the file would drop
// names, leaving fewer than 4 * 40 = 160.
TEST_F(SettingsStoreTest, ThreadsWithSeparateStoresLoseNothing)
{
    const int kThreads = 4, kValues = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures {0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest can be captured by reference, since all threads are joined before those locals go.
        threads.emplace_back([&, t] {
            SettingsStore s;
            for (int i = 0; i < kValues; ++i)
                if (s.setDword(Root::CurrentUser, QStringLiteral("Software\\Threads"),
                        QStringLiteral("t%1_%2").arg(t).arg(i), i) != Status::Ok)
                    ++failures;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    SettingsStore s;
    EXPECT_EQ(s.valueNames(Root::CurrentUser, QStringLiteral("Software\\Threads")).size(),
        kThreads * kValues);
}

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const int kChildren = 4, kCount = 60;
    // The pipe serves only as a starting signal. Its descriptors stay open across exec, so a child
    // can be told the number of the read end in its spec.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    const QByteArray exe =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    for (int c = 0; c < kChildren; ++c) {
        // Child index, count and read descriptor; with descriptor 5, for instance, child 2 gets
        // "2:60:5".
        const QByteArray spec = QByteArray::number(c) + ':' + QByteArray::number(kCount) + ':' +
            QByteArray::number(go[0]);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child first closes its own copy of the write end, or its wait for the end of the
        // pipe would never finish. execl() returns only if it failed, and then 3 is the exit code.
        if (pid == 0) {
            ::close(go[1]);
            ::setenv("QX_TEST_SETTINGS_CHILD", spec.constData(), 1);
            ::execl(exe.constData(), exe.constData(), static_cast<char*>(nullptr));
            ::_exit(3);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);  // all children start now
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Checked before the exit code is looked at, because the code means something only if the
        // child ended by itself and was not killed by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    SettingsStore s;
    EXPECT_TRUE(s.damageReports().isEmpty());
    const QString shared = QStringLiteral("Software\\Race");
    // 4 * 60 = 240 values plus the counter make 241. The children's own keys lie below this one
    // and are not counted among its values.
    EXPECT_EQ(s.valueNames(Root::CurrentUser, shared).size(), kChildren * kCount + 1);
    int missing = 0;
    for (int c = 0; c < kChildren; ++c) {
        for (int i = 0; i < kCount; ++i) {
            std::uint32_t v = 0;
            if (s.getDword(Root::CurrentUser, shared, QStringLiteral("c%1_%2").arg(c).arg(i), &v) !=
                    Status::Ok ||
                v != static_cast<std::uint32_t>(c * 100000 + i))
                ++missing;
            if (s.readString(Root::CurrentUser, shared + QStringLiteral("\\Child%1").arg(c),
                    QStringLiteral("v%1").arg(i)) != QStringLiteral("text %1").arg(i))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    // Every read-modify-write in a batch counted.
    EXPECT_EQ(s.readDword(Root::CurrentUser, shared, QStringLiteral("Counter")),
        static_cast<std::uint32_t>(kChildren * kCount));
}

TEST_F(SettingsStoreTest, DamagedFileReportedAndKeptAside)
{
    ASSERT_EQ(
        store().setString(Root::CurrentUser, kApp, QStringLiteral("Keep"), QStringLiteral("me")),
        Status::Ok);
    // Drops the instance so that the next one meets the file for the first time in its damaged
    // state.
    SettingsStore::resetInstance();
    // Damage it: truncate in the middle.
    QByteArray good = readAll(userFile());
    ASSERT_FALSE(good.isEmpty());
    // The cut falls before the "Keep" value but after at least the first key, which the checks
    // below on the fallback and on "Software" rely on.
    const QByteArray damaged = good.left(good.size() / 2);
    ASSERT_TRUE(writeFile(userFile(), damaged));

    QList<DamageReport> handled;
    bool lockFree = false;
    SettingsStore::setDamageHandler([&](const DamageReport& r) {
        handled << r;
        // Runs with the store unlocked: it may use the store, and other processes are not held up.
        const int fd =
            ::open(QFile::encodeName(userFile() + QStringLiteral(".lock")).constData(), O_RDWR);
        // A flock() lock belongs to the open file description, so this fresh descriptor would be
        // refused even if the lock were held by this same process. LOCK_NB makes that a failure
        // instead of a hang, and closing the descriptor lets the lock go.
        lockFree = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        // Calls back into the instance that is reporting. If the report were made with an internal
        // lock held, this call could block for ever.
        SettingsStore::instance().valueExists(Root::CurrentUser, kApp, QStringLiteral("Keep"));
    });
    SettingsStore& s = store();
    // The first read finds the damage, moves the file aside and calls the handler, all before it
    // returns the fallback for the lost value.
    EXPECT_EQ(s.readString(Root::CurrentUser, kApp, QStringLiteral("Keep"), QStringLiteral("gone")),
        QStringLiteral("gone"));
    ASSERT_EQ(s.damageReports().size(), 1);
    const DamageReport r = s.damageReports().first();
    EXPECT_EQ(r.root, Root::CurrentUser);
    EXPECT_EQ(r.file, userFile());
    EXPECT_TRUE(r.keptAs.startsWith(userFile() + QStringLiteral(".damaged-")))
        << r.keptAs.toStdString();
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(readAll(r.keptAs), damaged);  // kept as it was
    {
        // In its place a sound file with the keys read before the cut.
        SettingsStore fresh;
        EXPECT_TRUE(fresh.keyExists(Root::CurrentUser, QStringLiteral("Software")));
        EXPECT_TRUE(fresh.damageReports().isEmpty());
    }
    // Still one call, although the handler itself read the store and a second store has opened the
    // file since.
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled.first().keptAs, r.keptAs);
    EXPECT_TRUE(lockFree);

    // Reported once; the store works again and writes a fresh file.
    ASSERT_EQ(s.setString(Root::CurrentUser, kApp, QStringLiteral("New"), QStringLiteral("value")),
        Status::Ok);
    // Hands over the collected reports and empties the list, whereas damageReports() only looks at
    // them.
    EXPECT_EQ(s.takeDamageReports().size(), 1);
    EXPECT_TRUE(s.damageReports().isEmpty());
    SettingsStore other;
    EXPECT_EQ(
        other.readString(Root::CurrentUser, kApp, QStringLiteral("New")), QStringLiteral("value"));
    EXPECT_TRUE(other.damageReports().isEmpty());
}

TEST_F(SettingsStoreTest, EveryKindOfDamageIsDetected)
{
    ASSERT_EQ(
        store().setString(Root::CurrentUser, kApp, QStringLiteral("Name"), QStringLiteral("value")),
        Status::Ok);
    ASSERT_EQ(store().setDword(Root::CurrentUser, kApp, QStringLiteral("Number"), 12), Status::Ok);
    SettingsStore::resetInstance();
    const QByteArray good = readAll(userFile());
    QByteArray noTrailer = good.left(good.indexOf("#end"));
    // Each damage, and whether the application key (before the bad line) is kept.
    const struct {
        // The last case adds 9 to the position of "dword:": six characters for the prefix and
        // three of the number, so the value's line is begun but incomplete. The key before it must
        // survive, the number must not.
        QByteArray bytes;
        bool keepsKey, keepsNumber;
    } damages[] = {
        {QByteArray(), false, false}, {QByteArray("garbage\n"), false, false},
        {noTrailer, true, true},
        {QByteArray("QXREG 1\n[x]\nnot a line\n#end sha1=00\n"), false, false},
        {good + "extra", true, true},
        {good.left(good.indexOf("dword:") + 9), true, false},  // cut inside the last value
    };
    int n = 0;
    for (const auto& bad : damages) {
        ASSERT_TRUE(writeFile(userFile(), bad.bytes));
        SettingsStore s;
        // Looking up the key is what makes the store read the file, so it has to come before the
        // check of the reports.
        EXPECT_EQ(s.keyExists(Root::CurrentUser, kApp), bad.keepsKey) << "damage " << n;
        EXPECT_EQ(s.valueExists(Root::CurrentUser, kApp, QStringLiteral("Number")), bad.keepsNumber)
            << "damage " << n;
        ASSERT_EQ(s.damageReports().size(), 1) << "damage " << n;
        EXPECT_EQ(readAll(s.damageReports().first().keptAs), bad.bytes) << "damage " << n;
        ++n;
    }
    // The undamaged file still reads.
    ASSERT_TRUE(writeFile(userFile(), good));
    SettingsStore s;
    EXPECT_EQ(s.readDword(Root::CurrentUser, kApp, QStringLiteral("Number")), 12u);
    EXPECT_TRUE(s.damageReports().isEmpty());
    const QStringList aside = QDir(tmp.path() + QStringLiteral("/user"))
                                  .entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    // One file per damage, even though they are made in quick succession, so no later copy has
    // replaced an earlier one.
    EXPECT_EQ(aside.size(), std::size(damages));
}

TEST_F(SettingsStoreTest, HandEditedValueIsReadAndTheChecksumRenewed)
{
    ASSERT_EQ(store().setString(Root::CurrentUser, kApp + QStringLiteral("\\Settings"),
                  QStringLiteral("Zoom"), QStringLiteral("100")),
        Status::Ok);
    SettingsStore::resetInstance();
    QByteArray edited = readAll(userFile());
    // Makes sure that the replacement below has something to replace; otherwise the file would go
    // back unchanged and the test would prove nothing.
    ASSERT_TRUE(edited.contains("\"Zoom\"=sz:\"100\""));
    edited.replace("\"Zoom\"=sz:\"100\"", "\"Zoom\"=sz:\"150\"");
    ASSERT_TRUE(writeFile(userFile(), edited));

    // Every line is well formed and only the checksum does not match. That counts as an edit by
    // hand, not as damage: the new value is accepted and nothing is moved aside.
    SettingsStore s;
    EXPECT_EQ(s.readString(
                  Root::CurrentUser, kApp + QStringLiteral("\\Settings"), QStringLiteral("Zoom")),
        QStringLiteral("150"));
    EXPECT_TRUE(s.damageReports().isEmpty());
    const QStringList aside = QDir(tmp.path() + QStringLiteral("/user"))
                                  .entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    EXPECT_TRUE(aside.isEmpty());
    // Rewritten with a checksum that matches the edited body.
    const QByteArray now = readAll(userFile());
    const qsizetype trailer = now.lastIndexOf("#end sha1=");
    ASSERT_GT(trailer, 0);
    // "#end sha1=" is 10 characters long, so the digest starts at trailer + 10; trimming removes
    // the line end after it. The hash covers every byte before the trailer, including the last
    // line break.
    EXPECT_EQ(now.mid(trailer + 10).trimmed(),
        QCryptographicHash::hash(now.left(trailer), QCryptographicHash::Sha1).toHex());
    EXPECT_TRUE(now.contains("\"Zoom\"=sz:\"150\""));
}

TEST_F(SettingsStoreTest, DamageAtALineKeepsEveryLineBeforeIt)
{
    {
        SettingsBatch batch(Root::CurrentUser, store());
        for (int i = 1; i <= 12; ++i)
            ASSERT_EQ(store().setDword(Root::CurrentUser, kApp, QStringLiteral("V%1").arg(i),
                          static_cast<std::uint32_t>(i)),
                Status::Ok);
    }
    SettingsStore::resetInstance();
    QList<QByteArray> lines = readAll(userFile()).split('\n');
    // Line 1 is the header, then the keys down to the application key and its values.
    ASSERT_GT(lines.size(), 12);
    QStringList before;
    for (int i = 1; i < 9; ++i)
        if (lines[i].startsWith("\"V"))
            before << QString::fromLatin1(lines[i].mid(1, lines[i].indexOf('"', 1) - 1));
    ASSERT_FALSE(before.isEmpty());
    lines[9] = "\"broken";
    QByteArray damaged = lines.join('\n');
    ASSERT_TRUE(writeFile(userFile(), damaged));

    std::vector<DamageReport> handled;
    SettingsStore::setDamageHandler([&](const DamageReport& r) { handled.push_back(r); });
    SettingsStore& s = store();
    EXPECT_EQ(s.valueNames(Root::CurrentUser, kApp), before);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_TRUE(handled.front().reason.contains(QStringLiteral("line 10")))
        << handled.front().reason.toStdString();
    EXPECT_EQ(readAll(handled.front().keptAs), damaged);
    // The kept values are in a sound file again, read without a report.
    SettingsStore other;
    EXPECT_EQ(other.valueNames(Root::CurrentUser, kApp), before);
    EXPECT_TRUE(other.damageReports().isEmpty());
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(SettingsStoreTest, DamagedReadOnlyMachineFileLeftInPlace)
{
    env->set(QString());
    const QString system = tmp.path() + QStringLiteral("/etc-xdg");
    ScopedEnv dirs("XDG_CONFIG_DIRS", system);
    ScopedEnv home("XDG_CONFIG_HOME", tmp.path() + QStringLiteral("/config"));
    const auto where = SettingsStore::defaultLocations();
    ASSERT_TRUE(QDir().mkpath(where.machineFolder));
    const QString file = where.machineFolder + QStringLiteral("/HKEY_LOCAL_MACHINE.qxreg");
    // A header and one key but no trailer, so the file is damaged only at its end and the key can
    // still be read.
    ASSERT_TRUE(writeFile(file, "QXREG 1\n[Software]\n"));
    SettingsStore s(where);
    // Read up to the damage (here: the missing trailer), never rewritten.
    EXPECT_TRUE(s.keyExists(Root::LocalMachine, QStringLiteral("Software")));
    ASSERT_EQ(s.damageReports().size(), 1);
    // An empty keptAs means that the file was not moved aside; in a root that can't be written it
    // has to stay where it is, byte for byte.
    EXPECT_TRUE(s.damageReports().first().keptAs.isEmpty());
    EXPECT_EQ(readAll(file), QByteArray("QXREG 1\n[Software]\n"));
    // Reported once, not on every read.
    EXPECT_TRUE(s.keyExists(Root::LocalMachine, QStringLiteral("Software")));
    EXPECT_EQ(s.damageReports().size(), 1);
}

TEST_F(SettingsStoreTest, UnreadableOrUnmovableFileIsNeverOverwritten)
{
    ASSERT_EQ(store().setString(Root::CurrentUser, kApp, QStringLiteral("x"), QStringLiteral("y")),
        Status::Ok);
    SettingsStore::resetInstance();
    // A store file that cannot be read (here: a folder in its place) is neither read nor replaced.
    ASSERT_TRUE(QFile::remove(userFile()));
    // A folder under the store file's name, with a sub-folder in it that later shows whether
    // anything was cleared away.
    ASSERT_TRUE(QDir().mkpath(userFile() + QStringLiteral("/inside")));
    {
        SettingsStore s;
        EXPECT_FALSE(s.keyExists(Root::CurrentUser, kApp));
        // The read above only reports the key as absent, but a write must fail. Taking the
        // unreadable file for an empty store would replace settings that may still be intact.
        EXPECT_EQ(s.setString(Root::CurrentUser, kApp, QStringLiteral("x"), QStringLiteral("z")),
            Status::IoError);
        SettingsBatch batch(Root::CurrentUser, s);
        EXPECT_EQ(batch.status(), Status::IoError);
        EXPECT_EQ(s.setDword(Root::CurrentUser, kApp, QStringLiteral("n"), 1), Status::IoError);
    }
    EXPECT_TRUE(QFileInfo(userFile() + QStringLiteral("/inside")).isDir());
    ASSERT_TRUE(QDir(userFile()).removeRecursively());

    // A damaged file that cannot be moved aside (folder not writable; root ignores that).
    if (::geteuid() == 0)
        return;
    ASSERT_TRUE(writeFile(userFile(), "broken"));
    const QString folder = tmp.path() + QStringLiteral("/user");
    // Without write permission on the folder no file in it can be renamed, created or removed, yet
    // the damaged file itself could still be written. The store must not use that way out, as the
    // bytes checked below show. The permission is given back afterwards so that the temporary
    // folder can be deleted.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    SettingsStore s;
    EXPECT_EQ(s.setString(Root::CurrentUser, kApp, QStringLiteral("x"), QStringLiteral("z")),
        Status::IoError);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(readAll(userFile()), QByteArray("broken"));
    // The damage is reported even though the file could not be kept aside; the empty keptAs tells
    // the caller that there is no copy.
    ASSERT_FALSE(s.damageReports().isEmpty());
    EXPECT_TRUE(s.damageReports().first().keptAs.isEmpty());
}

TEST_F(SettingsStoreTest, StatusNames)
{
    // The names are compared as C strings, by their text and not by their address.
    EXPECT_STREQ(statusName(Status::Ok), "Ok");
    EXPECT_STREQ(statusName(Status::TypeMismatch), "TypeMismatch");
    EXPECT_STREQ(statusName(Status::HasSubKeys), "HasSubKeys");
}
