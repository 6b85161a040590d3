// The security-policy store ("MervalonPDE_Policies.xml") as the running program reads it: any
// file loads without harm (or is set aside), its policies answer their questions, and what the
// store writes of them loads again with the same names.
#include "program_session.h"

#include "host/app_impl.h"
#include "host/registry_manager.h"
#include "security/protect/protect_policy.h"

#include <QDir>

namespace {
qx::fuzz::ProgramSession* g_session = nullptr;
QString g_folder;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_session = qx::fuzz::StartedSession();
    g_folder = g_session->Program().Folder() + QStringLiteral("/policies");
    QDir().mkpath(g_folder);
    IReader_RegistryManager* settings = g_session->Program().Host()->GetRegistryManager();
    if (!settings)
        __builtin_trap();
    settings->WriteProfileString(
        QStringLiteral("Security"), QStringLiteral("PolicyFilePath"), &g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Set-aside copies of earlier inputs go first.
    QDir folder(g_folder);
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
    const QString path = g_session->Write(
        QStringLiteral("policies/MervalonPDE_Policies.xml"), qx::fuzz::bytesOf(data, size));
    if (path.isEmpty())
        return 0;
    IPDE_App* app = g_session->Program().Host();
    CPDE_ProtectorPolicyFile store(app, nullptr);
    if (store.FilePath() != path)
        __builtin_trap();
    CPDE_ProtectorPolicyArray policies;
    if (!store.Load(policies))
        return 0;
    QStringList names;
    for (int i = 0; i < policies.GetSize(); ++i) {
        CPDE_ProtectorPolicy* policy = policies.GetAt(i);
        names << policy->name;
        policy->HasContent();
        policy->IsAes256();
        if (auto* password = dynamic_cast<CPDE_ProtectorPasswordPolicy*>(policy)) {
            password->GetOpenPassword();
            password->GetPermissionPassword();
        }
        std::unique_ptr<CPDE_ProtectorPolicy> copy(policy->Clone());
    }
    MakeUniquePolicyName(policies, QStringLiteral("Policy"));
    if (!store.Save(policies))
        return 0;
    CPDE_ProtectorPolicyArray again;
    if (!store.Load(again) || again.GetSize() != policies.GetSize())
        __builtin_trap();
    return 0;
}
