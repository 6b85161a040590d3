// Security policies: the choices that protect one document, the map of each open document's
// policy, and the user's store of saved policies.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host/host_types.h"
#include "security/protect/protect_recipients.h"

class IPDE_App;
class IPDE_PEDocument;

class CPDE_ProtectorPolicy {
public:
    virtual ~CPDE_ProtectorPolicy() = default;
    virtual int GetType() const = 0;  // 0 password, 1 certificate
    virtual CPDE_ProtectorPolicy* Clone() const = 0;
    virtual void CopyFrom(const CPDE_ProtectorPolicy& other);
    virtual BOOL HasFullAccess(IPDE_PEDocument* document) const = 0;
    virtual BOOL HasContent() const = 0;

    void SetCreatedHere(BOOL value) { createdHere = value; }
    void StampModifyDate(IPDE_App* app);

    QString name;
    QString description;
    int scope = 0;  // 0 everything, 1 everything but the metadata, 2 embedded files only
    int attachmentsOnly = 0;
    int cipher = 2;  // 1 RC4, 2 AES
    int keyBytes = 16;
    QString modifyDate;
    int createdHere = 1;

    bool IsAes256() const { return cipher == 2 && keyBytes == 32; }
};

// Passwords are held only in their protected form (CPSL_Crypt::ProtectText).
class CPDE_ProtectorPasswordPolicy : public CPDE_ProtectorPolicy {
public:
    explicit CPDE_ProtectorPasswordPolicy(IPDE_App* app)
        : m_app(app)
    {}
    int GetType() const override { return 0; }
    CPDE_ProtectorPolicy* Clone() const override;
    void CopyFrom(const CPDE_ProtectorPolicy& other) override;
    BOOL HasFullAccess(IPDE_PEDocument* document) const override;
    BOOL HasContent() const override
    {
        return !m_openPassword.isEmpty() || !m_permissionPassword.isEmpty();
    }

    void SetOpenPassword(const QString& password);
    void SetPermissionPassword(const QString& password);
    QString GetOpenPassword() const;
    QString GetPermissionPassword() const;
    void SetFullAccess(BOOL value) { fullAccess = value; }
    // The protected forms, as the store writes them.
    const QString& ProtectedOpenPassword() const { return m_openPassword; }
    const QString& ProtectedPermissionPassword() const { return m_permissionPassword; }

    int32_t permissions = -4;
    int permissionPasswordRequired = -1;
    int openPasswordRequired = -1;
    int openPasswordChanged = 0;
    int permissionPasswordChanged = 0;
    int fullAccess = 0;

private:
    QString protect(const QString& password) const;
    QString unprotect(const QString& stored) const;

    QString m_openPassword;
    QString m_permissionPassword;
    IPDE_App* m_app;
};

// Certificate security as read from a document, with its recipients.
class CPDE_ProtectorCertPolicy : public CPDE_ProtectorPolicy {
public:
    explicit CPDE_ProtectorCertPolicy(IPDE_App* app)
        : m_app(app)
        , m_recipients(app)
    {}
    int GetType() const override { return 1; }
    CPDE_ProtectorPolicy* Clone() const override;
    void CopyFrom(const CPDE_ProtectorPolicy& other) override;
    BOOL HasFullAccess(IPDE_PEDocument* document) const override;
    BOOL HasContent() const override { return 0; }
    CPDE_ProtectorRecipients& GetRecipients() { return m_recipients; }

private:
    IPDE_App* m_app;
    CPDE_ProtectorRecipients m_recipients;
};

// Each open document's current policy; owns the policies.
class CPDE_ProtectorDocPolicy {
public:
    void SetAt(IPDE_PEDocument* document, CPDE_ProtectorPolicy* policy);
    CPDE_ProtectorPolicy* Lookup(IPDE_PEDocument* document) const;

private:
    std::map<IPDE_PEDocument*, std::unique_ptr<CPDE_ProtectorPolicy>> m_map;
};

class CPDE_ProtectorPolicyArray {
public:
    void Add(CPDE_ProtectorPolicy* policy) { m_items.emplace_back(policy); }
    CPDE_ProtectorPolicy* GetAt(int index) const
    {
        return index >= 0 && index < GetSize() ? m_items[static_cast<size_t>(index)].get()
                                               : nullptr;
    }
    int GetSize() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<CPDE_ProtectorPolicy>> m_items;
};

// The policy store "MervalonPDE_Policies.xml".
class CPDE_ProtectorPolicyFile {
public:
    CPDE_ProtectorPolicyFile(IPDE_App* app, QWidget* owner)
        : m_owner(owner)
        , m_app(app)
    {}
    // False when the store exists but could not be read; it has then been set aside.
    bool Load(CPDE_ProtectorPolicyArray& policies);
    bool Save(const CPDE_ProtectorPolicyArray& policies);
    QString FilePath();

private:
    QWidget* m_owner;
    IPDE_App* m_app;
};

// A recipient's permission as the store holds it: every one of the bits 0xF3C set reads as -4.
int32_t StoredCertificatePermission(int32_t value);

// Base followed by the smallest n = 1, 2, ... that no policy of the array is named.
QString MakeUniquePolicyName(const CPDE_ProtectorPolicyArray& policies, const QString& base);
