/*
 * Copies, names, loads and saves the policies that protect a document. Passwords pass through the
 * crypt engine on their way into a password policy and back out, so its fields, and the XML store
 * written from them, hold the protected form. SaveAsPolicy shows the whole path: load the store
 * into an array, pick a name that is free there, add a clone and write the array back in full. The
 * array and the document map own the raw pointers they are given, so callers must hand over a heap
 * object or a Clone().
 */
#include "security/protect/protect_policy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <pugixml.hpp>

#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "platform/paths.h"
#include "security/protect/protect_crypt.h"
#include "security/protect/protect_module.h"

namespace {

const char* const kStoreName = "MervalonPDE_Policies.xml";
constexpr int32_t kAllPermissionBits = 0xF3C;

// Null when there is no module or the module has no crypt object; callers test for that before
// they touch passwords or the store.
CPSL_Crypt* engine(IPDE_App* app)
{
    CPDE_ProtectorModule* module = SecurityModule(app);
    return module ? module->Crypt() : nullptr;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// A missing child and an empty one both give an empty string, as pugixml returns "" for either.
// Load tests node.child() itself where the difference matters.
QString text(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.child(name).text().get());
}

// "2024-03-05 14:07:09" or "2024/3/5 14:07:09" in the user's date format; other texts as they
// are, so that writing the store again keeps them.
QString displayDate(IPDE_App* app, const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    // A dash anywhere selects the dash as separator, otherwise the slash is assumed. "3/5/2024
    // 2:07:09 PM" then has the first part "3", which is not four characters long, and is returned
    // unchanged.
    const QChar sep = stored.contains(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('/');
    const QStringList words = stored.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString lastWord = words.isEmpty() ? QString() : words.last().toLower();
    if (stored.section(sep, 0, 0).size() != 4 || lastWord == QLatin1String("am") ||
        lastWord == QLatin1String("pm") || words.size() != 2)
        return stored;
    const QStringList date = words[0].split(sep);
    const QStringList time = words[1].split(QLatin1Char(':'));
    if (date.size() != 3 || time.size() != 3)
        return stored;
    // toInt() gives 0 for text that is no number, so a bad month or day makes the date invalid and
    // the stored text is returned.
    const QDateTime t(QDate(date[0].toInt(), date[1].toInt(), date[2].toInt()),
        QTime(time[0].toInt(), time[1].toInt(), time[2].toInt()));
    if (!t.isValid() || !app)
        return stored;
    QString out;
    app->FormatDateTime(out, t);
    return out.isEmpty() ? stored : out;
}

}  // namespace

void CPDE_ProtectorPolicy::CopyFrom(const CPDE_ProtectorPolicy& o)
{
    name = o.name;
    description = o.description;
    scope = o.scope;
    attachmentsOnly = o.attachmentsOnly;
    cipher = o.cipher;
    keyBytes = o.keyBytes;
    modifyDate = o.modifyDate;
    createdHere = o.createdHere;
}

void CPDE_ProtectorPolicy::StampModifyDate(IPDE_App* app)
{
    modifyDate.clear();
    if (app)
        app->FormatDateTime(modifyDate, QDateTime::currentDateTime());
}

// The caller owns the copy. It keeps this policy's m_app, which it needs to protect and unprotect
// its passwords.
CPDE_ProtectorPolicy* CPDE_ProtectorPasswordPolicy::Clone() const
{
    auto* copy = new CPDE_ProtectorPasswordPolicy(m_app);
    copy->CopyFrom(*this);
    return copy;
}

void CPDE_ProtectorPasswordPolicy::CopyFrom(const CPDE_ProtectorPolicy& other)
{
    CPDE_ProtectorPolicy::CopyFrom(other);
    // Given a policy of another type, the copy stops after the shared fields and leaves this
    // policy's passwords and permissions as they were.
    const auto* o = dynamic_cast<const CPDE_ProtectorPasswordPolicy*>(&other);
    if (!o)
        return;
    permissions = o->permissions;
    // The protected text is copied as it is, so copying needs no engine and never brings the plain
    // password into memory.
    m_openPassword = o->m_openPassword;
    m_permissionPassword = o->m_permissionPassword;
    permissionPasswordRequired = o->permissionPasswordRequired;
    openPasswordRequired = o->openPasswordRequired;
    fullAccess = o->fullAccess;
}

// createdHere starts at 1, so fullAccess counts only after SetCreatedHere(0).
BOOL CPDE_ProtectorPasswordPolicy::HasFullAccess(IPDE_PEDocument* document) const
{
    (void)document;
    return createdHere ? 1 : fullAccess;
}

// Without an engine this returns an empty string, so the setters then store nothing instead of
// plain text.
QString CPDE_ProtectorPasswordPolicy::protect(const QString& password) const
{
    CPSL_Crypt* crypt = engine(m_app);
    return crypt ? crypt->ProtectText(password.toUtf8()) : QString();
}

QString CPDE_ProtectorPasswordPolicy::unprotect(const QString& stored) const
{
    CPSL_Crypt* crypt = engine(m_app);
    return crypt ? QString::fromUtf8(crypt->UnprotectText(stored)) : QString();
}

void CPDE_ProtectorPasswordPolicy::SetOpenPassword(const QString& password)
{
    m_openPassword = protect(password);
}

void CPDE_ProtectorPasswordPolicy::SetPermissionPassword(const QString& password)
{
    m_permissionPassword = protect(password);
}

QString CPDE_ProtectorPasswordPolicy::GetOpenPassword() const
{
    return unprotect(m_openPassword);
}

QString CPDE_ProtectorPasswordPolicy::GetPermissionPassword() const
{
    return unprotect(m_permissionPassword);
}

CPDE_ProtectorPolicy* CPDE_ProtectorCertPolicy::Clone() const
{
    auto* copy = new CPDE_ProtectorCertPolicy(m_app);
    copy->CopyFrom(*this);
    return copy;
}

void CPDE_ProtectorCertPolicy::CopyFrom(const CPDE_ProtectorPolicy& other)
{
    CPDE_ProtectorPolicy::CopyFrom(other);
    if (const auto* cert = dynamic_cast<const CPDE_ProtectorCertPolicy*>(&other))
        m_recipients.CopyFrom(cert->m_recipients);
}

BOOL CPDE_ProtectorCertPolicy::HasFullAccess(IPDE_PEDocument* document) const
{
    if (createdHere)
        return 1;
    // For a policy not created here the document's own permission bits decide. The value 2 is the
    // PDF flag for public-key security that lets a recipient change the encryption: bits of 6 give
    // full access, bits of 4 do not. No document or no parser means no access.
    const qx::pdfcore::Document* parser = document ? document->GetParser() : nullptr;
    return parser && (parser->permissionBits() & 2u) ? 1 : 0;
}

// Takes ownership of the policy and deletes the one it replaces, so a pointer from an earlier
// Lookup for this document is dead afterwards. A null policy removes the entry.
void CPDE_ProtectorDocPolicy::SetAt(IPDE_PEDocument* document, CPDE_ProtectorPolicy* policy)
{
    auto it = m_map.find(document);
    // Needed because reset() with the pointer already held would delete the policy and keep the
    // dead pointer.
    if (it != m_map.end() && it->second.get() == policy)
        return;
    if (!policy) {
        if (it != m_map.end())
            m_map.erase(it);
        return;
    }
    m_map[document].reset(policy);
}

CPDE_ProtectorPolicy* CPDE_ProtectorDocPolicy::Lookup(IPDE_PEDocument* document) const
{
    auto it = m_map.find(document);
    return it == m_map.end() ? nullptr : it->second.get();
}

// With "Policy1" and "Policy3" in the array and the base "Policy", n = 1 is taken and n = 2 is
// free, so the result is "Policy2". Names are compared with regard to case, and the number follows
// the base without a space.
QString MakeUniquePolicyName(const CPDE_ProtectorPolicyArray& policies, const QString& base)
{
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        bool taken = false;
        for (int i = 0; i < policies.GetSize() && !taken; ++i)
            taken = policies.GetAt(i)->name == name;
        if (!taken)
            return name;
    }
}

QString CPDE_ProtectorPolicyFile::FilePath()
{
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    QString folder = settings ? settings->GetProfileString(QStringLiteral("Security"),
                                    QStringLiteral("PolicyFilePath"), QString())
                              : QString();
    // The folder is asked for when the settings hold none, and a given answer is saved for later
    // calls. If none is given, nothing is saved, and the next call, such as Save after Load, asks
    // again.
    if (folder.isEmpty()) {
        CPDE_ProtectorModule* module = SecurityModule(m_app);
        folder = module ? module->BrowseForPolicyFolder(m_owner) : QString();
        if (!folder.isEmpty() && settings)
            settings->WriteProfileString(
                QStringLiteral("Security"), QStringLiteral("PolicyFilePath"), &folder);
    }
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromLatin1(kStoreName));
}

bool CPDE_ProtectorPolicyFile::Load(CPDE_ProtectorPolicyArray& policies)
{
    CPSL_Crypt* crypt = engine(m_app);
    // True with nothing added also covers a missing engine, path or file, so callers can't tell
    // these from an empty store. Save refuses to write without an engine, which keeps an existing
    // store from being replaced by an empty one.
    if (!crypt)
        return true;
    const QString path = FilePath();
    if (path.isEmpty() || !QFile::exists(path))
        return true;
    QFile file(path);
    QByteArray data;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        data = file.readAll();
        // A short read counts as a failure; otherwise a truncated buffer could be parsed and later
        // saved as the whole store.
        read = data.size() == file.size();
        file.close();
    }
    pugi::xml_document xml;
    if (!read || !xml.load_buffer(data.constData(), static_cast<size_t>(data.size()))) {
        // A store that does not read is kept aside instead of being written over.
        const QString aside = path + QStringLiteral(".bad-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(path, aside);
        return false;
    }
    for (pugi::xml_node node : xml.document_element().children()) {
        if (node.type() != pugi::node_element)
            continue;
        CPDE_ProtectorPolicy* policy = nullptr;
        // A missing or unknown Type makes a password policy; just the value 1 gives a certificate
        // policy.
        if (node.child("Type").text().as_int(0) == 1) {
            policy = new CPDE_ProtectorCertPolicy(m_app);
        } else {
            auto* p = new CPDE_ProtectorPasswordPolicy(m_app);
            const QString user = text(node, "UserPwd");
            if (!user.isEmpty()) {
                // The text is unprotected and then protected again by the setter, so the field
                // holds a form made by the current engine. An empty UserPwd, which Save writes
                // when there is no password, leaves openPasswordRequired at -1.
                p->SetOpenPassword(QString::fromUtf8(crypt->UnprotectText(user)));
                p->openPasswordRequired = 1;
            }
            const QString owner = text(node, "OwnerPwd");
            if (!owner.isEmpty()) {
                p->SetPermissionPassword(QString::fromUtf8(crypt->UnprotectText(owner)));
                p->permissionPasswordRequired = 1;
            }
            if (node.child("Permission"))
                p->permissions = node.child("Permission").text().as_int(-4);
            policy = p;
        }
        policy->name = text(node, "PolicyName");
        policy->description = text(node, "PolicyDesc");
        // Metadata is the inverse of scope: 1 gives scope 0, with the metadata included, and 0
        // gives scope 1.
        if (node.child("Metadata"))
            policy->scope = node.child("Metadata").text().as_int(1) == 0 ? 1 : 0;
        // Read after Metadata so that it wins when a store has both. Save writes one or the other,
        // depending on the scope.
        if (node.child("AttachmentOnly") && node.child("AttachmentOnly").text().as_int() == 1) {
            policy->scope = 2;
            policy->attachmentsOnly = 1;
        }
        if (node.child("Cipher"))
            policy->cipher = node.child("Cipher").text().as_int(2);
        if (node.child("KeyBytes"))
            policy->keyBytes = node.child("KeyBytes").text().as_int(16);
        policy->modifyDate = displayDate(m_app, text(node, "ModifyDate"));
        // The array owns the policy from here on.
        policies.Add(policy);
    }
    return true;
}

bool CPDE_ProtectorPolicyFile::Save(const CPDE_ProtectorPolicyArray& policies)
{
    if (!engine(m_app))
        return false;
    pugi::xml_document xml;
    // pugixml writes a declaration of its own, without this encoding, when the document has none.
    pugi::xml_node decl = xml.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = xml.append_child("PolicyLib");
    for (int i = 0; i < policies.GetSize(); ++i) {
        const CPDE_ProtectorPolicy* p = policies.GetAt(i);
        pugi::xml_node node = root.append_child("Policy");
        const auto add = [&node](const char* name, const QString& value) {
            node.append_child(name).text().set(utf8(value).c_str());
        };
        add("PolicyName", p->name);
        add("PolicyDesc", p->description);
        add("Type", QString::number(p->GetType()));
        if (p->scope == 2)
            add("AttachmentOnly", QStringLiteral("1"));
        else
            add("Metadata", p->scope == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        add("Cipher", QString::number(p->cipher));
        add("KeyBytes", QString::number(p->keyBytes));
        add("ModifyDate", p->modifyDate);
        // Passwords go out in their protected form, with no detour through plain text. Recipients
        // of a certificate policy are not written; it gets an empty MultPermission element.
        if (const auto* pw = dynamic_cast<const CPDE_ProtectorPasswordPolicy*>(p)) {
            add("UserPwd", pw->ProtectedOpenPassword());
            add("OwnerPwd", pw->ProtectedPermissionPassword());
            add("Permission", QString::number(pw->permissions));
        } else {
            node.append_child("MultPermission");
        }
    }
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    // pugixml may hand over the output in several pieces, so write() must append.
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override
        {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    xml.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    // Written whole to a new file that replaces the store (an existing one keeps its mode).
    return qx::platform::replaceFileAtomically(
        path, writer.bytes, qx::platform::FileWriteOptions {.newMode = 0600, .followLink = false});
}

// Gives the caller's policy its new name and date, then stores a clone, so the caller still owns
// the original.
void CPDE_ProtectorSecrityToolHandler::SaveAsPolicy(CPDE_ProtectorPolicy* policy, QWidget* parent)
{
    if (!policy || !engine(m_app))
        return;
    CPDE_ProtectorPolicyFile store(m_app, parent);
    CPDE_ProtectorPolicyArray policies;
    // Load comes first because Save replaces the whole file, and because the new name must differ
    // from the stored ones.
    store.Load(policies);  // an unreadable store has been set aside, not lost
    QString base = SecurityText(m_app, 6613);
    if (base.isEmpty())
        base = QStringLiteral("Untitled Policy");
    policy->name = MakeUniquePolicyName(policies, base);
    policy->StampModifyDate(m_app);
    policies.Add(policy->Clone());
    store.Save(policies);
}

// Reads a certificate permission as stored: all the permission bits set means every permission.
int32_t StoredCertificatePermission(int32_t value)
{
    // Both 0xF3C and -4 contain all the bits and read as -4. 0xF38 lacks the bit 4 and is returned
    // unchanged.
    return (value & kAllPermissionBits) == kAllPermissionBits ? -4 : value;
}
