// The settings-file reader: any file is read (whole, up to its damage, or not at all) without
// harm, and what the store then writes reads back the same, without a report of damage.
#include "fuzz_common.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qx::platform;

namespace {

QTemporaryDir* g_dir = nullptr;

// Every key below `key` with its values, as text, in enumeration order.
void dump(SettingsStore& s, const QString& key, int depth, QStringList* out)
{
    for (const QString& name : s.valueNames(Root::CurrentUser, key)) {
        SettingValue v;
        s.getValue(Root::CurrentUser, key, name, &v);
        *out << key + u'|' + name + u'|' + QString::number(int(v.type)) + u'|' + v.string +
                v.strings.join(u'\x1f') + QString::number(v.dword) +
                QString::fromLatin1(v.binary.toHex());
    }
    if (depth > 32)
        return;
    for (const QString& sub : s.subKeys(Root::CurrentUser, key)) {
        const QString path = key.isEmpty() ? sub : key + u'\\' + sub;
        *out << path;
        dump(s, path, depth + 1, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString user = g_dir->path() + QStringLiteral("/user");
    QDir(user).removeRecursively();
    QDir().mkpath(user);
    {
        QFile f(user + QStringLiteral("/HKEY_CURRENT_USER.qxreg"));
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(qx::fuzz::bytesOf(data, size));
    }
    SettingsStore::Locations where;
    where.userFolder = user;
    where.machineFolder = g_dir->path() + QStringLiteral("/machine");
    QStringList first;
    {
        SettingsStore s(where);
        dump(s, QString(), 0, &first);
        // A write makes the store put what it read into a sound file.
        if (s.setDword(Root::CurrentUser, QStringLiteral("Fuzz"), QStringLiteral("Mark"), 1) !=
            Status::Ok)
            return 0;
        first.clear();
        dump(s, QString(), 0, &first);
    }
    SettingsStore again(where);
    QStringList second;
    dump(again, QString(), 0, &second);
    if (second != first || !again.damageReports().isEmpty())
        __builtin_trap();
    return 0;
}
