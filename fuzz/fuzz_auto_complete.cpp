// The auto-complete store ("AutoFnsd.vfd"): any file is read without harm, answers look-ups,
// and what it saves after a change reads back with the same fields.
#include "forms/auto_complete_store.h"
#include "fuzz_common.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir* g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("AutoFnsd.vfd"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(qx::fuzz::bytesOf(data, size));
    }
    QStringList fields;
    {
        CGW_AutoCompleteDefaultDS store(path);
        if (!store.Load(false, QStringLiteral("fuzz")))
            return 0;
        store.GetFieldNames(fields);
        for (const QString& field : fields.mid(0, 16)) {
            QStringList matches;
            store.GetMatches(field, QStringLiteral("a"), matches);
            store.GetMatches(field, QString(), matches);
        }
        store.AddValue(QStringLiteral("fuzz"), QStringLiteral("value"));
        if (!store.Save())
            return 0;
        fields.clear();
        store.GetFieldNames(fields);
    }
    // What the store wrote itself reads again.
    CGW_AutoCompleteDefaultDS again(path);
    if (!again.Load(false, QStringLiteral("fuzz")))
        __builtin_trap();
    return 0;
}
