// Actions a document runs by itself as a person opens it and turns its pages: the program asks
// before such an action starts the browser, and the browser (a recording stand-in on PATH) is
// started only when the person says Yes.
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kOpenAddress = QStringLiteral("https://beacon.example/opened");
const QString kPageAddress = QStringLiteral("https://beacon.example/page-two");

Object uriAction(const Document& doc, const QString& address)
{
    Object action = Object::newDictionary(doc);
    action.set("S", Object::name("URI"));
    action.set("URI", Object::string(address.toUtf8().constData()));
    return action;
}

class DocumentActionsJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stand-ins for the desktop's opener and the browser names: each notes its address.
        const QString bin = program.Folder() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        record = program.Folder() + QStringLiteral("/browser.log");
        for (const char* name : {"xdg-open", "x-www-browser", "sensible-browser"}) {
            QFile script(bin + u'/' + QLatin1String(name));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(
                "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
            script.close();
            script.setPermissions(
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        oldPath = qgetenv("PATH");
        hadBrowser = qEnvironmentVariableIsSet("BROWSER");
        oldBrowser = qgetenv("BROWSER");
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        qunsetenv("BROWSER");
    }

    void TearDown() override
    {
        qputenv("PATH", oldPath);
        if (hadBrowser)
            qputenv("BROWSER", oldBrowser);
    }

    // Three pages; the document's open action and page 2's open action go to web addresses.
    QString beaconFile()
    {
        qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(3));
        if (!opened)
            return {};
        Document& doc = opened.document;
        qx::pdfcore::catalog(doc).set("OpenAction", uriAction(doc, kOpenAddress));
        Object aa = Object::newDictionary(doc);
        aa.set("O", uriAction(doc, kPageAddress));
        qx::pdfcore::pageDictionary(doc, 1).set("AA", aa);
        const QString path = program.Folder() + QStringLiteral("/beacon.pdf");
        qx::pdfcore::saveToFile(doc, path, {});
        return path;
    }

    QList<qx::platform::PromptRecord> warnings() const
    {
        QList<qx::platform::PromptRecord> out;
        for (const auto& box : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            if (box.caption == QStringLiteral("Security Warning"))
                out << box;
        return out;
    }

    QByteArray browserRecord() const
    {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ProgramFixture program;
    Journey person {program};
    QString record;
    QByteArray oldPath, oldBrowser;
    bool hadBrowser = false;
};

TEST_F(DocumentActionsJourney, OpeningAndTurningPagesAskBeforeTheBrowserStarts)
{
    const QString path = beaconFile();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);

    // The person opens the file and answers No to the question its open action brings.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.WaitUntil([&] { return warnings().size() == 1; }));
    const qx::platform::PromptRecord first = warnings().at(0);
    EXPECT_EQ(first.text,
        QStringLiteral("The document is trying to connect to the site:\n\n") + kOpenAddress +
            QStringLiteral("\n\nIf you trust the site, click \"Yes\", otherwise click \"No\". \n"));
    EXPECT_EQ(first.flags & 0xFu, qx::platform::MB_YESNO);
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));

    // Page 2 asks as it opens; this time the person says Yes.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    person.Key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return person.PageBox() == QStringLiteral("2 / 3"); }));
    ASSERT_TRUE(person.WaitUntil([&] { return warnings().size() == 2; }));
    EXPECT_TRUE(warnings().at(1).text.contains(kPageAddress))
        << warnings().at(1).text.toStdString();
    // The browser runs on its own; its record is waited for.
    ASSERT_TRUE(person.WaitUntil([&] { return browserRecord().contains("page-two"); }));
    EXPECT_EQ(browserRecord(), kPageAddress.toUtf8() + '\n') << "the refused address stays out";
}

}  // namespace
