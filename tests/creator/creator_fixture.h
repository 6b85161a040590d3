// The creation library loaded from its built file by its exports, as the program loads it, and
// the tools the tests read its files with.
#pragma once

#include "cups_server.h"
#include "platform/settings_store.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace qx::creator::test {

// The library's exports.
struct Corbelle {
    void* handle = nullptr;
    void* (*createCreator)() = nullptr;
    void (*setFileInfo)(void*, const char16_t*, const char16_t*, int, int, int) = nullptr;
    void (*setPrinterName)(void*, const char16_t*) = nullptr;
    int (*create)(void*) = nullptr;
    void (*destroyCreator)(void*) = nullptr;

    bool load()
    {
        handle = dlopen(QX_CORBELLE, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        createCreator = reinterpret_cast<decltype(createCreator)>(dlsym(handle, "CreateCreator"));
        setFileInfo = reinterpret_cast<decltype(setFileInfo)>(dlsym(handle, "SetFileInfo"));
        setPrinterName =
            reinterpret_cast<decltype(setPrinterName)>(dlsym(handle, "SetPrinterName"));
        create = reinterpret_cast<decltype(create)>(dlsym(handle, "Create"));
        destroyCreator =
            reinterpret_cast<decltype(destroyCreator)>(dlsym(handle, "DestroyCreator"));
        return createCreator && setFileInfo && setPrinterName && create && destroyCreator;
    }
    ~Corbelle()
    {
        if (handle)
            dlclose(handle);
    }
    // One conversion as the program runs it: create, file info (1, 1, 1), printer, Create, destroy.
    int convert(const QString& source, const QString& output,
        const QString& printer = QStringLiteral("QuorixPDF Printer"))
    {
        void* creator = createCreator();
        if (!creator)
            return 1000;
        setFileInfo(creator, reinterpret_cast<const char16_t*>(source.utf16()),
            reinterpret_cast<const char16_t*>(output.utf16()), 1, 1, 1);
        setPrinterName(creator, reinterpret_cast<const char16_t*>(printer.utf16()));
        const int result = create(creator);
        destroyCreator(creator);
        return result;
    }
};

// A program's output (stdout and stderr), and its exit code in `code`.
inline QString runTool(const QString& program, const QStringList& arguments, int* code = nullptr,
    int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (code)
        *code = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private settings store for each test; the library loaded.
class CreatorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(library.load()) << dlerror();
        m_oldSettings = qgetenv("QX_SETTINGS_DIR");
        qputenv("QX_SETTINGS_DIR", settingsFolder().toUtf8());
        qx::platform::SettingsStore::resetInstance();
    }
    void TearDown() override
    {
        qputenv("QX_SETTINGS_DIR", m_oldSettings);
        qx::platform::SettingsStore::resetInstance();
    }
    // One folder for the whole program, the print server's: the library, once loaded, keeps the
    // settings store it opened first.
    QString settingsFolder() const { return qx::test::CupsServer::shared().settingsFolder(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    Corbelle library;
    QByteArray m_oldSettings;
};

}  // namespace qx::creator::test
