// The policy store in the running program: names of saved policies, the XML it reads and
// writes, passwords kept only protected, and an unreadable store kept aside.
#include "security/protect/protect_policy.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"
#include "program_fixture.h"
#include "security/protect/protect_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qx::test::ProgramFixture;

// Saves, loads and hand-writes the policy store inside a started program and compares the policies
// and the raw XML. SetUp starts the program, points its policy folder setting at a folder of the
// test and fetches the security module, in that order, because each step needs the one before.
// Tests save through the module's tool and read back either the file's bytes or, through load, the
// parsed policies. The last test needs no program and checks a plain function on permission words.
class PolicyStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start());
        folder = program.Folder() + QStringLiteral("/policies");
        // The folder has to exist before writeStore or a link can put anything into it.
        QDir().mkpath(folder);
        // Must be set before the first load or save, so that the store is the file storePath
        // names.
        program.Host()->GetRegistryManager()->WriteProfileString(
            QStringLiteral("Security"), QStringLiteral("PolicyFilePath"), &folder);
        module = SecurityModule(program.Host());
        ASSERT_NE(module, nullptr);
    }
    QString storePath() const { return folder + QStringLiteral("/MervalonPDE_Policies.xml"); }
    void writeStore(const QByteArray& xml)
    {
        QFile f(storePath());
        // WriteOnly truncates, so the given XML replaces whatever the store held.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    QByteArray readStore() const
    {
        QFile f(storePath());
        // A store that is absent or cannot be opened reads as empty, which fails the content
        // checks of the tests.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void load(CPDE_ProtectorPolicyArray& out)
    {
        CPDE_ProtectorPolicyFile(program.Host(), nullptr).Load(out);
    }

    ProgramFixture program;
    QString folder;
    // Borrowed from the running program; the fixture does not delete it.
    CPDE_ProtectorModule* module = nullptr;
};

TEST_F(PolicyStore, SavedPoliciesAreNumberedAndKeepPasswordsProtected)
{
    CPDE_ProtectorPasswordPolicy policy(program.Host());
    // Both passwords share the word "hidden", so one search of the XML covers the two.
    policy.SetOpenPassword(QStringLiteral("hidden-open"));
    policy.SetPermissionPassword(QStringLiteral("hidden-perm"));
    policy.permissions = -3332;
    policy.cipher = 2;
    policy.keyBytes = 32;
    policy.scope = 1;
    // The same unnamed policy is saved three times; each save adds an entry with the next free
    // number instead of replacing the last.
    for (int i = 0; i < 3; ++i)
        module->Tool()->SaveAsPolicy(&policy, nullptr);

    const QByteArray xml = readStore();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PolicyLib>"));
    EXPECT_FALSE(xml.contains("hidden"));
    CPDE_ProtectorPolicyArray back;
    load(back);
    ASSERT_EQ(back.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* p = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(back.GetAt(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, QStringLiteral("Untitled Policy%1").arg(i + 1));
        EXPECT_EQ(p->GetOpenPassword(), QStringLiteral("hidden-open"));
        EXPECT_EQ(p->GetPermissionPassword(), QStringLiteral("hidden-perm"));
        // The test never sets the two required flags itself; compare ElementsReadBack, where empty
        // password elements give -1.
        EXPECT_EQ(p->openPasswordRequired, 1);
        EXPECT_EQ(p->permissionPasswordRequired, 1);
        EXPECT_EQ(p->permissions, -3332);
        EXPECT_EQ(p->scope, 1);
        EXPECT_EQ(p->keyBytes, 32);
        EXPECT_FALSE(p->modifyDate.isEmpty());
    }
}

// The store and the key that protects its passwords are the user's alone, and a link put at the
// store's name is replaced, not written through.
TEST_F(PolicyStore, TheStoreAndItsKeyArePrivateAndALinkAtTheStoreIsNotFollowed)
{
    // Stands for a file of someone else that the link at the store's name leads to.
    const QString victim = program.Folder() + QStringLiteral("/victim.xml");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    // The link must be there before the first save, which then finds the name already taken.
    ASSERT_TRUE(QFile::link(victim, storePath()));
    CPDE_ProtectorPasswordPolicy policy(program.Host());
    policy.SetOpenPassword(QStringLiteral("hidden-open"));
    module->Tool()->SaveAsPolicy(&policy, nullptr);
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("theirs"));
    // The store must now be a regular file of its own; the unchanged victim alone would also fit a
    // save that failed.
    EXPECT_FALSE(QFileInfo(storePath()).isSymLink());
    EXPECT_TRUE(readStore().contains("<PolicyLib>"));
    QString appData;
    program.Host()->GetAppDataFolder(appData);
    // The key lies in the application data folder, apart from the policy folder.
    for (const QString& path : {storePath(), appData + QStringLiteral("/protect.key")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // The mask drops the file type and keeps the permission and special bits, so 0600 means
        // read and write for the owner and nothing else.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path.toStdString();
    }
}

TEST_F(PolicyStore, UniqueNamesFillTheFirstGap)
{
    CPDE_ProtectorPolicyArray policies;
    auto* taken = new CPDE_ProtectorPasswordPolicy(program.Host());
    // Only number 2 is taken, so the first call gives 1; once that is added, 1 and 2 are both
    // taken and the next is 3.
    taken->name = QStringLiteral("Untitled Policy2");
    policies.Add(taken);
    const QString base = QStringLiteral("Untitled Policy");
    EXPECT_EQ(MakeUniquePolicyName(policies, base), QStringLiteral("Untitled Policy1"));
    auto* first = new CPDE_ProtectorPasswordPolicy(program.Host());
    first->name = MakeUniquePolicyName(policies, base);
    policies.Add(first);
    EXPECT_EQ(MakeUniquePolicyName(policies, base), QStringLiteral("Untitled Policy3"));
    // Names compare with case.
    EXPECT_EQ(MakeUniquePolicyName(policies, QStringLiteral("untitled Policy")),
        QStringLiteral("untitled Policy1"));
}

TEST_F(PolicyStore, ElementsReadBack)
{
    // The three policies differ in which elements they have and in their order: the second has no
    // Type, and the third puts Type before PolicyName. The first has both password elements, but
    // empty.
    writeStore("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PolicyLib>"
               "<Policy><PolicyName>m0</PolicyName><Type>0</Type><Metadata>0</Metadata>"
               "<Cipher>1</Cipher><KeyBytes>5</KeyBytes><UserPwd></UserPwd><OwnerPwd></OwnerPwd>"
               "<Permission>-4</Permission><ModifyDate>10.03.24 at noon</ModifyDate></Policy>"
               "<Policy><PolicyName>both</PolicyName><Metadata>1</Metadata>"
               "<AttachmentOnly>1</AttachmentOnly></Policy>"
               "<Policy><Type>1</Type><PolicyName>cert</PolicyName></Policy>"
               // Comments and text between the policies are no policies.
               "<!-- edited by hand -->stray text<![CDATA[more]]>"
               "</PolicyLib>");
    CPDE_ProtectorPolicyArray back;
    load(back);
    ASSERT_EQ(back.GetSize(), 3);
    auto* m0 = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(back.GetAt(0));
    ASSERT_NE(m0, nullptr);
    // Scope is derived from two elements: Metadata 0 gives 1, and AttachmentOnly 1 gives 2 even
    // with Metadata 1.
    EXPECT_EQ(m0->scope, 1);
    EXPECT_EQ(m0->cipher, 1);
    EXPECT_EQ(m0->keyBytes, 5);
    // Empty password elements read as -1, neither 0 nor 1.
    EXPECT_EQ(m0->openPasswordRequired, -1);
    EXPECT_EQ(m0->permissionPasswordRequired, -1);
    EXPECT_EQ(m0->modifyDate, QStringLiteral("10.03.24 at noon"));  // kept as stored
    EXPECT_EQ(back.GetAt(1)->scope, 2);
    EXPECT_EQ(back.GetAt(2)->GetType(), 1);

    // Written again, a password policy without passwords has empty password elements.
    CPDE_ProtectorPolicyFile(program.Host(), nullptr).Save(back);
    const QByteArray xml = readStore();
    // Both spellings are the same empty element in XML, so either is accepted.
    EXPECT_TRUE(xml.contains("<UserPwd></UserPwd>") || xml.contains("<UserPwd />"));
    // The scopes turn back into their elements: 2 into AttachmentOnly 1, and 1 into Metadata 0.
    EXPECT_TRUE(xml.contains("<AttachmentOnly>1</AttachmentOnly>"));
    EXPECT_TRUE(xml.contains("<Metadata>0</Metadata>"));
}

TEST_F(PolicyStore, AnUnreadableStoreIsKeptAside)
{
    // Cut off in the middle of a name with no closing tags, so it cannot be parsed as XML.
    writeStore("<PolicyLib><Policy><PolicyName>half");
    CPDE_ProtectorPasswordPolicy policy(program.Host());
    module->Tool()->SaveAsPolicy(&policy, nullptr);
    CPDE_ProtectorPolicyArray back;
    load(back);
    // The new store starts empty: nothing of the broken entry is counted, and the numbering begins
    // at 1.
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back.GetAt(0)->name, QStringLiteral("Untitled Policy1"));
    // The end of the name is left open by the pattern; exactly one such file may exist.
    const QStringList aside =
        QDir(folder).entryList({QStringLiteral("MervalonPDE_Policies.xml.bad-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + QLatin1Char('/') + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("<PolicyLib><Policy><PolicyName>half"));
}

TEST(PolicyPermissions, EveryPermissionBitReadsAsAll)
{
    // 3900 is 0xF3C, the sum of 4, 8, 16, 32, 256, 512, 1024 and 2048. With all of these set the
    // word reads as -4, and an extra bit such as 0x1000 does not matter. 3896 lacks bit 4, so it
    // comes back unchanged, as does -3904, which has none of them.
    const std::pair<int32_t, int32_t> rows[] = {
        {3900, -4}, {-4, -4}, {3896, 3896}, {-3904, -3904}, {0xF3C | 0x1000, -4}};
    for (const auto& [stored, read] : rows)
        EXPECT_EQ(StoredCertificatePermission(stored), read) << stored;
}

}  // namespace
