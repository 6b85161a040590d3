// File associations on desktop entries and mimeapps.list: the default check, registration and
// the record of the association that was replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/file_association.h"

namespace {

using namespace qx::host;
using qx::platform::HKEY_CLASSES_ROOT;
using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

const QString kProgram = QStringLiteral("/opt/Quorix PDF/bin/QuorixPDF");

class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const char* vars[][2] = {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
            {"XDG_DATA_DIRS", "sysdata"}, {"XDG_CONFIG_DIRS", "sysconfig"},
            {"QX_SETTINGS_DIR", "settings"}};
        for (const auto& v : vars)
            qputenv(v[0], m_dir.filePath(QString::fromLatin1(v[1])).toLocal8Bit());
        qunsetenv("XDG_CURRENT_DESKTOP");
        SettingsStore::resetInstance();
    }
    void TearDown() override
    {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                 "XDG_CONFIG_DIRS", "QX_SETTINGS_DIR"})
            qunsetenv(v);
        SettingsStore::resetInstance();
    }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    void write(const QString& relative, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(file(relative)).absolutePath());
        QFile f(file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString& relative) const
    {
        QFile f(file(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // An installed entry that opens `exec`, made the default for PDF.
    void installDefault(const char* id, const QByteArray& exec)
    {
        write(QStringLiteral("data/applications/%1").arg(QLatin1String(id)),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec + "\n");
        write(QStringLiteral("config/mimeapps.list"),
            QByteArray("[Default Applications]\ntext/plain=editor.desktop;\napplication/pdf=") +
                id + ";\n");
    }

    QTemporaryDir m_dir;
};

TEST_F(FileAssociation, CheckReadsTheDefaultEntry)
{
    const struct {
        const char* id;
        const char* exec;
        int own;
        int answer;
    } cases[] = {
        {"QuorixPDF.Document.desktop", "\"/usr/bin/other\" %f", 1, 0},
        {"quorixpdf.document.desktop", "\"/OPT/quorix pdf/BIN/quorixpdf\" %f", 1, 1},
        {"evince.desktop", "\"/opt/Quorix PDF/bin/QuorixPDF\" --viewer %U", 0, 1},
        {"evince.desktop", "evince %U", 0, 0},
    };
    for (const auto& c : cases) {
        installDefault(c.id, c.exec);
        CFileAssociation association;
        int own = -1;
        EXPECT_EQ(association.CheckDefault(QStringLiteral(".pdf"), kProgram, &own), c.answer)
            << c.exec;
        EXPECT_EQ(own, c.own) << c.exec;
        EXPECT_EQ(association.GetResult(), c.answer);
        EXPECT_EQ(association.previous() + QLatin1String(".desktop"), QLatin1String(c.id));
        QFile::remove(file(QStringLiteral("data/applications/%1").arg(QLatin1String(c.id))));
    }
    // A default whose entry is not installed is no default.
    CFileAssociation none;
    int own = -1;
    EXPECT_EQ(none.CheckDefault(QStringLiteral(".pdf"), kProgram, &own), 0);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(none.previous(), QString());
    EXPECT_EQ(none.CheckDefault(QString(), kProgram, &own), 0);
}

TEST_F(FileAssociation, RegisterWritesEntryDefaultAndRecords)
{
    installDefault("evince.desktop", "evince %U");
    CFileAssociation pdf(QStringLiteral(".pdf"), kProgram);
    EXPECT_EQ(pdf.GetResult(), 0);
    ASSERT_EQ(pdf.Register(QStringLiteral("QuorixPDF.Document"),
                  QStringLiteral("QuorixPDF PDF Document"), 1),
        1);
    const QString entry = file(QStringLiteral("data/applications/QuorixPDF.Document.desktop"));
    EXPECT_EQ(desktopEntryExec(entry), u'"' + kProgram + QLatin1String("\" %f"));
    EXPECT_TRUE(read(QStringLiteral("data/applications/QuorixPDF.Document.desktop"))
                    .contains("MimeType=application/pdf;"));
    const QByteArray list = read(QStringLiteral("config/mimeapps.list"));
    EXPECT_TRUE(list.contains("application/pdf=QuorixPDF.Document.desktop;\n")) << list.data();
    EXPECT_TRUE(list.contains("text/plain=editor.desktop;")) << list.data();
    EXPECT_EQ(defaultDesktopId(QStringLiteral("application/pdf")),
        QStringLiteral("QuorixPDF.Document.desktop"));

    SettingsStore& store = SettingsStore::instance();
    EXPECT_EQ(store.readString(HKEY_CLASSES_ROOT, ".pdf", {}), "QuorixPDF.Document");
    EXPECT_EQ(store.readString(HKEY_CLASSES_ROOT, "QuorixPDF.Document\\shell\\open\\command", {}),
        u'"' + kProgram + QLatin1String("\" \"%1\""));
    EXPECT_EQ(store.readString(HKEY_CLASSES_ROOT, "QuorixPDF.Document\\DefaultIcon", {}),
        kProgram + QLatin1String(",1"));

    // The replaced viewer is recorded once; a check after the registration finds our own entry.
    const QString key = QString::fromUtf16(kFileAssociationKey);
    EXPECT_EQ(pdf.RecordPrevious(key), 1);
    EXPECT_EQ(store.readString(HKEY_CURRENT_USER, key, "Prev_.pdf"), "evince");
    int own = 0;
    CFileAssociation again(QStringLiteral(".pdf"), kProgram);
    EXPECT_EQ(again.CheckDefault(QStringLiteral(".pdf"), kProgram, &own), 1);
    EXPECT_EQ(own, 1);
    ASSERT_EQ(again.Register(QStringLiteral("QuorixPDF.Document"), QStringLiteral("d"), 1), 1);
    store.deleteValue(HKEY_CURRENT_USER, key, "Prev_.pdf");
    EXPECT_EQ(again.RecordPrevious(key), 0);
    EXPECT_FALSE(store.valueExists(HKEY_CURRENT_USER, key, "Prev_.pdf"));
}

TEST_F(FileAssociation, ClearUserChoiceRemovesTheDefault)
{
    installDefault("QuorixPDF.Document.desktop", "\"/opt/Quorix PDF/bin/QuorixPDF\" %f");
    CFileAssociation pdf(QStringLiteral(".pdf"), kProgram);
    EXPECT_EQ(pdf.GetResult(), 1);
    EXPECT_EQ(pdf.ClearUserChoice(), 1);
    EXPECT_EQ(defaultDesktopId(QStringLiteral("application/pdf")), QString());
    EXPECT_TRUE(
        read(QStringLiteral("config/mimeapps.list")).contains("text/plain=editor.desktop;"));
    EXPECT_EQ(CFileAssociation().ClearUserChoice(), 0);
}

TEST_F(FileAssociation, ExecArgumentsAreQuoted)
{
    EXPECT_EQ(quoteExecArgument(QStringLiteral("/a b/$x\"y`z\\w%1")),
        QStringLiteral("\"/a b/\\$x\\\"y\\`z\\\\w%%1\""));
    write(QStringLiteral("e.desktop"),
        "[Other]\nExec=no\n[Desktop Entry]\nExec=\"/a\\\\\\\\b\\\\$c\" %f\n");
    EXPECT_EQ(
        desktopEntryExec(file(QStringLiteral("e.desktop"))), QStringLiteral("\"/a\\b$c\" %f"));
}

}  // namespace
