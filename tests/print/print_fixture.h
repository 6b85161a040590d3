// What the printing tests share: a real settings store behind a minimal application, a
// scripted prompter that records the message boxes, and hand-made PDF files.
#pragma once

#include "cups_server.h"
#include "host/app.h"
#include "host/registry_manager.h"
#include "host/shell_routines.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "print/print_host.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace qx::test {

// The facade parts printing uses: the settings store.
class PrintTestApp : public IPDE_App {
public:
    explicit PrintTestApp(IReader_RegistryManager* reg)
        : m_reg(reg)
    {}
    IReader_RegistryManager* GetRegistryManager() override { return m_reg; }

private:
    // Borrowed: the manager belongs to PrintFixture, which destroys the app before it.
    IReader_RegistryManager* m_reg;
};

// The description of one hand-made file.
struct PdfSpec {
    int pages = 1;
    float width = 612;
    float height = 792;
    // Written to the pages as /UserUnit when above zero; 2.0 makes one unit of the page's boxes
    // 2/72 inch.
    double userUnit = 0;  // 0: none
    int rotate = 0;
    QString userPassword;  // encrypted with it when not empty
    std::uint32_t permissions = 0xFFFFFFFFu;
};

class PrintFixture : public ::testing::Test {
protected:
    // The order follows the raw pointers: the manager is given the store's, the app the manager's
    // and SetPrintApp() the app's, so each object exists before the next one refers to it.
    // setPrompter() hands back the prompter it replaces, which TearDown() needs.
    void SetUp() override
    {
        qx::test::ensureApp();
        qx::platform::SettingsStore::Locations where;
        where.userFolder = m_dir.filePath(QStringLiteral("user"));
        where.machineFolder = m_dir.filePath(QStringLiteral("machine"));
        where.machineWritable = true;
        QDir().mkpath(where.userFolder);
        QDir().mkpath(where.machineFolder);
        m_store = std::make_unique<qx::platform::SettingsStore>(where);
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        m_reg = std::make_unique<CReader_RegistryManager>(m_store.get());
        m_app = std::make_unique<PrintTestApp>(m_reg.get());
        qx::print::SetPrintApp(m_app.get());
        m_previousPrompter = qx::platform::setPrompter(&m_prompter);
    }
    // Undoes SetUp() from the outside in. The prompter and the print app are reached through
    // globals, so they are unhooked before the objects behind them go. The store is left for the
    // destructor, by which time the manager that points to it is gone.
    void TearDown() override
    {
        qx::platform::setPrompter(m_previousPrompter);
        qx::print::SetPrintApp(nullptr);
        m_app.reset();
        m_reg.reset();
        qx::host::SetAppRegistryNames({}, {});
    }
    void write(const char* name, const QString& value)
    {
        m_reg->WriteProfileString(QStringLiteral("printer"), QString::fromLatin1(name), &value);
    }
    QString read(const char* name)
    {
        return m_reg->GetProfileString(
            QStringLiteral("printer"), QString::fromLatin1(name), QStringLiteral("<none>"));
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& record : m_prompter.records(qx::platform::PromptKind::MessageBox))
            texts << record.text;
        return texts;
    }
    QString makePdf(const QString& name, const PdfSpec& spec)
    {
        qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
        for (int i = 0; i < spec.pages; ++i) {
            qx::pdfcore::insertBlankPage(doc, i, {0, 0, spec.width, spec.height});
            qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, i);
            if (spec.userUnit > 0)
                page.set("UserUnit", qx::pdfcore::Object::real(spec.userUnit));
            if (spec.rotate)
                page.set("Rotate", qx::pdfcore::Object::integer(spec.rotate));
        }
        qx::pdfcore::SaveOptions options;
        // Permission bits live in a PDF's encryption dictionary, so restricting them means
        // encrypting even when no user password is wanted. Such a file has an empty user password:
        // it opens without asking, but with the restricted rights.
        if (!spec.userPassword.isEmpty() || spec.permissions != 0xFFFFFFFFu) {
            options.encryption = qx::pdfcore::Encryption::Aes128;
            options.userPassword = spec.userPassword;
            options.ownerPassword = QStringLiteral("owner-secret");
            options.permissions = spec.permissions;
        }
        const QString path = m_dir.filePath(name);
        qx::pdfcore::saveToFile(doc, path, options);
        return path;
    }
    // Opening with WriteOnly empties an existing file, so a name can be used again within a test;
    // the earlier content is then gone.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Declared first and therefore destroyed last: the folder is removed after the settings store
    // that keeps its files there.
    QTemporaryDir m_dir;
    std::unique_ptr<qx::platform::SettingsStore> m_store;
    std::unique_ptr<CReader_RegistryManager> m_reg;
    std::unique_ptr<PrintTestApp> m_app;
    qx::platform::ScriptedPrompter m_prompter;
    qx::platform::Prompter* m_previousPrompter = nullptr;
};

// The fixture on the tests' private CUPS server, with no queue at the start.
class CupsPrintFixture : public PrintFixture {
protected:
    // The server is shared by the tests, so queues left by an earlier one are removed here. A
    // failed ASSERT in SetUp() keeps the test body from running.
    void SetUp() override
    {
        PrintFixture::SetUp();
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        ASSERT_TRUE(server().removeAllQueues()) << server().error().toStdString();
    }
    static CupsServer& server() { return CupsServer::shared(); }
};

}  // namespace qx::test
