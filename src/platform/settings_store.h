// The settings store: our stand-in for the Windows registry.
//
// Roots: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE (plus HKEY_CLASSES_ROOT as a view, see Root).
// Key paths use backslashes ("Software\QuorixSoft\QuorixPDF\Settings"); leading and trailing
// backslashes are ignored, an empty path is the root key itself, an empty component ("a\\b") is
// invalid. Key names and value names are compared case-insensitively (Unicode case folding) and
// keep the case they were created with. The empty value name is the key's default value.
//
// Values: String (REG_SZ), ExpandString (REG_EXPAND_SZ), MultiString (REG_MULTI_SZ, a list of
// strings), Dword (REG_DWORD, 32-bit) and Binary (REG_BINARY, raw bytes). Each value keeps its
// type and is read back with it; reading with another type's getter gives TypeMismatch (the
// string getters accept String and ExpandString).
//
// Enumeration order is stable: sub-keys in case-insensitive alphabetical order (as the registry
// enumerates them), values in the order they were first created (as the registry does); both
// survive reopening.
//
// Storage: one file per root.
//   HKEY_CURRENT_USER:  $XDG_CONFIG_HOME/QuorixSoft/QuorixPDF/registry/HKEY_CURRENT_USER.qxreg
//   HKEY_LOCAL_MACHINE: <first of $XDG_CONFIG_DIRS, default /etc/xdg>/QuorixSoft/QuorixPDF/registry/
//                       HKEY_LOCAL_MACHINE.qxreg, read-only to the program (writes give
//                       AccessDenied whatever the file permissions are).
//   With QX_SETTINGS_DIR set: $QX_SETTINGS_DIR/user/HKEY_CURRENT_USER.qxreg and
//   $QX_SETTINGS_DIR/machine/HKEY_LOCAL_MACHINE.qxreg, both writable (tests preset HKLM).
// The user's file is created with mode 0600, the machine's with 0644.
// File format: our own UTF-8 text format (.reg-like, see settings_store.cpp), not QSettings:
// QSettings INI cannot give case-insensitive keys that keep their case, creation-ordered values,
// typed DWORD/binary/multi-string values, nor detect a damaged file. Each file ends with a
// trailer carrying a SHA-1 of its body; a file that does not parse or whose trailer is missing or
// wrong is damaged.
//
// Durability and concurrency: every change is written at once (whole file to a temporary file in
// the same folder, fsync, rename over the old file), under an exclusive lock (flock on
// "<file>.lock"); before applying a change under the lock the store re-reads the file if another
// process (or another store instance) replaced it since, so two processes writing at once lose
// nothing. Reads take no lock; they re-read the file when it changed (stat: inode, size, mtime
// and ctime; the file last read stays open, so its inode cannot be reused by a newer file).
// To write many values quickly, group them in a SettingsBatch: the lock is held and the file is
// written once when the batch ends.
//
// Damage: a damaged file is renamed aside to "<file>.damaged-<yyyyMMdd-hhmmss-zzz>", reported
// (qWarning, the damage handler, damageReports()), and the root starts empty. When it cannot be
// moved aside the root is read as empty and every write to it fails with IoError, so the damaged
// file is never overwritten.
//
// Thread safety: a store may be used from several threads (internal recursive mutex).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace qx::platform {

enum class Root {
    CurrentUser,   // HKEY_CURRENT_USER
    LocalMachine,  // HKEY_LOCAL_MACHINE
    // HKEY_CLASSES_ROOT, a merged view as on Windows: a key is read from
    // HKEY_CURRENT_USER\Software\Classes when it exists there, else from
    // HKEY_LOCAL_MACHINE\Software\Classes; sub-key enumeration is the union of both; writes and
    // creates go to HKEY_CURRENT_USER\Software\Classes; deletes go where reads would (the user's
    // key when it exists, else the machine's, AccessDenied when that root is read-only).
    ClassesRoot,
};

inline constexpr Root HKEY_CURRENT_USER = Root::CurrentUser;
inline constexpr Root HKEY_LOCAL_MACHINE = Root::LocalMachine;
inline constexpr Root HKEY_CLASSES_ROOT = Root::ClassesRoot;

// The numbers are the registry's type codes.
enum class ValueType : std::uint32_t {
    None = 0,          // no such value
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ (stored and returned as written; no expansion)
    Binary = 3,        // REG_BINARY
    Dword = 4,         // REG_DWORD
    MultiString = 7,   // REG_MULTI_SZ
};

enum class Status {
    Ok,
    NotFound,         // key or value missing
    TypeMismatch,     // value exists with another type
    AccessDenied,     // HKEY_LOCAL_MACHINE not writable; or key handle not open
    HasSubKeys,       // deleteKey on a key with sub-keys (use deleteTree)
    InvalidArgument,  // bad key path (empty component), deleting the root key
    NoMoreItems,      // enumeration index past the end
    IoError,  // the file could not be written/locked, or a damaged file could not be moved aside
};

const char* statusName(Status s);

// One value with its type.
struct SettingValue {
    ValueType type = ValueType::None;
    QString string;       // String, ExpandString
    QStringList strings;  // MultiString
    std::uint32_t dword = 0;
    QByteArray binary;  // Binary

    static SettingValue fromString(const QString& s, ValueType t = ValueType::String);
    static SettingValue fromMultiString(const QStringList& l);
    static SettingValue fromDword(std::uint32_t v);
    static SettingValue fromBinary(const QByteArray& b);
    bool operator==(const SettingValue& o) const;
};

struct DamageReport {
    Root root = Root::CurrentUser;
    QString file;    // the store file that was damaged
    QString keptAs;  // where it was moved ("" when it could not be moved)
    QString reason;  // what was wrong
    QDateTime when;
};

class SettingsBatch;

class SettingsStore {
public:
    // Where the two root files live.
    struct Locations {
        QString userFolder;     // holds HKEY_CURRENT_USER.qxreg
        QString machineFolder;  // holds HKEY_LOCAL_MACHINE.qxreg
        bool machineWritable = false;
    };
    // The locations from the environment (QX_SETTINGS_DIR, XDG variables), as described above.
    static Locations defaultLocations();

    // The process-wide store, created at first use from defaultLocations().
    static SettingsStore& instance();
    // Drops the process-wide store; the next instance() reads the environment again (tests).
    static void resetInstance();

    SettingsStore();  // defaultLocations()
    explicit SettingsStore(const Locations& where);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const Locations& locations() const;
    QString filePath(Root root) const;  // ClassesRoot gives the HKEY_CURRENT_USER file
    bool isWritable(Root root) const;

    // Keys.
    bool keyExists(Root root, const QString& key);
    Status createKey(
        Root root, const QString& key);  // creates missing keys on the way; Ok if it exists
    Status deleteKey(Root root, const QString& key);   // HasSubKeys when it has sub-keys
    Status deleteTree(Root root, const QString& key);  // the key, its values and all sub-keys
    // Removes every value and sub-key of the key but keeps the key (RegDeleteTree with a null sub-key).
    Status clearKey(Root root, const QString& key);

    // Values. Setters create the key when it is missing (like opening it with RegCreateKeyEx first).
    Status setValue(Root root, const QString& key, const QString& name, const SettingValue& v);
    Status setString(Root root, const QString& key, const QString& name, const QString& v);
    Status setExpandString(Root root, const QString& key, const QString& name, const QString& v);
    Status setMultiString(Root root, const QString& key, const QString& name, const QStringList& v);
    Status setDword(Root root, const QString& key, const QString& name, std::uint32_t v);
    Status setBinary(Root root, const QString& key, const QString& name, const QByteArray& v);

    Status getValue(Root root, const QString& key, const QString& name, SettingValue* out);
    Status getString(Root root, const QString& key, const QString& name,
        QString* out);  // String or ExpandString
    Status getMultiString(Root root, const QString& key, const QString& name, QStringList* out);
    Status getDword(Root root, const QString& key, const QString& name, std::uint32_t* out);
    Status getBinary(Root root, const QString& key, const QString& name, QByteArray* out);

    // Convenience reads: the default when the value is missing or of another type.
    QString readString(Root root, const QString& key, const QString& name, const QString& def = {});
    std::uint32_t readDword(
        Root root, const QString& key, const QString& name, std::uint32_t def = 0);
    QByteArray readBinary(
        Root root, const QString& key, const QString& name, const QByteArray& def = {});

    ValueType valueType(Root root, const QString& key, const QString& name);  // None when missing
    bool valueExists(Root root, const QString& key, const QString& name);
    Status deleteValue(Root root, const QString& key, const QString& name);

    // Enumeration (stable order, see above). Empty when the key is missing.
    QStringList subKeys(Root root, const QString& key);
    QStringList valueNames(Root root, const QString& key);
    // Registry-style: NoMoreItems past the end, NotFound when the key is missing.
    Status enumSubKey(Root root, const QString& key, int index, QString* name);
    Status enumValue(
        Root root, const QString& key, int index, QString* name, SettingValue* value = nullptr);

    // Damage reports collected so far (oldest first); takeDamageReports also clears them.
    QList<DamageReport> damageReports() const;
    QList<DamageReport> takeDamageReports();
    // Called for each damaged file any store finds, in the thread that found it, after the store
    // is unlocked again (after the batch, when found inside one). An empty function removes it.
    static void setDamageHandler(std::function<void(const DamageReport&)> handler);

    // A number that changes whenever the root's values may have (by this store or another, read
    // as a read brings them up to date): what was read while it stays the same still holds.
    std::uint64_t changeCount(Root root);

    // Drops the in-memory copies; the next access reads the files again.
    void invalidate();

    struct Impl;

private:
    friend class SettingsBatch;
    std::unique_ptr<Impl> d;
};

// Groups changes to one root: the root's lock is held from construction to commit()/destruction,
// the file is re-read once at the start, and written once at the end (only when something
// changed). Batches nest (the file is written when the outermost one ends). Other processes wait
// for the lock meanwhile, so keep batches short. Reads inside the batch see its changes.
class SettingsBatch {
public:
    explicit SettingsBatch(Root root, SettingsStore& store = SettingsStore::instance());
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // Writes now and ends the batch; the status of the write (Ok when nothing changed).
    Status commit();
    // The status of taking the lock at the start (IoError when it failed; changes then fail too).
    Status status() const;

private:
    SettingsStore* store_;
    Root root_;
    bool active_;
    Status status_;
};

// A key handle in the style of HKEY: opened or created on a root (or below another handle), then
// used for its values and sub-keys. A handle keeps the key's path, not a pointer into the store:
// when the key is deleted meanwhile, reads give NotFound and writes create it again.
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = default;
    RegKey& operator=(const RegKey&) = default;

    // Opens an existing key (NotFound when missing; the handle stays closed).
    Status open(Root root, const QString& key, SettingsStore& store = SettingsStore::instance());
    Status open(const RegKey& parent, const QString& subKey);
    // Creates the key (and the keys on the way) when missing, then opens it. `created` tells
    // whether it was created (REG_CREATED_NEW_KEY) or existed (REG_OPENED_EXISTING_KEY).
    Status create(Root root, const QString& key, SettingsStore& store = SettingsStore::instance(),
        bool* created = nullptr);
    Status create(const RegKey& parent, const QString& subKey, bool* created = nullptr);
    void close();

    bool isOpen() const { return store_ != nullptr; }
    Root root() const { return root_; }
    QString path() const { return path_; }  // normalised: no leading/trailing backslash
    SettingsStore* store() const { return store_; }

    // Values of this key (AccessDenied when the handle is not open).
    Status setValue(const QString& name, const SettingValue& v);
    Status setString(const QString& name, const QString& v);
    Status setExpandString(const QString& name, const QString& v);
    Status setMultiString(const QString& name, const QStringList& v);
    Status setDword(const QString& name, std::uint32_t v);
    Status setBinary(const QString& name, const QByteArray& v);
    Status getValue(const QString& name, SettingValue* out) const;
    Status getString(const QString& name, QString* out) const;
    Status getMultiString(const QString& name, QStringList* out) const;
    Status getDword(const QString& name, std::uint32_t* out) const;
    Status getBinary(const QString& name, QByteArray* out) const;
    QString readString(const QString& name, const QString& def = {}) const;
    std::uint32_t readDword(const QString& name, std::uint32_t def = 0) const;
    QByteArray readBinary(const QString& name, const QByteArray& def = {}) const;
    ValueType valueType(const QString& name) const;
    bool valueExists(const QString& name) const;
    Status deleteValue(const QString& name);

    // Sub-keys of this key (paths relative to it).
    bool subKeyExists(const QString& subKey) const;
    Status deleteSubKey(const QString& subKey);  // HasSubKeys when it has sub-keys
    Status deleteTree(
        const QString& subKey = {});  // empty: every value and sub-key of this key (kept)
    QStringList subKeys() const;
    QStringList valueNames() const;
    Status enumSubKey(int index, QString* name) const;
    Status enumValue(int index, QString* name, SettingValue* value = nullptr) const;

private:
    QString sub(const QString& subKey) const;
    SettingsStore* store_ = nullptr;
    Root root_ = Root::CurrentUser;
    QString path_;
};

// Normalises a key path: trims leading/trailing backslashes; false when a component is empty.
bool normaliseKeyPath(const QString& key, QString* out);

}  // namespace qx::platform
