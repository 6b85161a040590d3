// The host's web addresses, web-access rules, form submission hand-off and mail requests, on
// the real facade with a recording URL opener and scripted prompts.
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/preferences.h"
#include "platform/prompts.h"
#include "platform/web_address.h"

#include "host_settings_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace qx::host;
using qx::platform::PromptKind;

namespace {

// A document as the host sees it: a file path and, for a downloaded one, its address.
class AddressedDocument : public IPDE_PEDocument {
public:
    QString path;
    QString source;
    QString GetFilePath(BOOL, BOOL) override { return path; }
    QString GetSourceFilePath() override { return source; }
};

}  // namespace

class WebAccessTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ResetLanguageState();
        LanguageServices services;
        services.registry = m_reg.get();
        services.programFolder = [this] { return m_dir.filePath(QStringLiteral("program")); };
        SetLanguageServices(std::move(services));
        CPE_Preferences& prefs = thePreferences();
        prefs.webAccessMode = 3;
        prefs.webAccessSites.clear();
        prefs.documentActionRestriction = 1;
        prefs.documentActionException = 0;
    }
    void TearDown() override
    {
        m_app.SetActiveDocumentQuietly(nullptr);
        ResetLanguageState();
        SetLanguageServices({});
        SettingsFixture::TearDown();
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList opened() const
    {
        QStringList out;
        for (const QUrl& url : m_opened)
            out << url.toString();
        return out;
    }

    CPE_AppImpl m_app;
    qx::platform::ScriptedPrompter m_prompts;
    qx::platform::ScopedPrompter m_scopedPrompts {&m_prompts};
    QList<QUrl> m_opened;
    qx::platform::ScopedUrlOpener m_opener {[this](const QUrl& url) {
        m_opened << url;
        return true;
    }};
};

TEST_F(WebAccessTest, OpenUrlCompletesAndResolvesAddresses)
{
    EXPECT_EQ(m_app.OpenURL(QStringLiteral("www.x.org")), 1);
    EXPECT_EQ(opened(), QStringList {QStringLiteral("http://www.x.org")});

    // A downloaded document: the link joins its address after the last "/".
    AddressedDocument web;
    web.source = QStringLiteral("http://example.com/docs/a.pdf");
    m_app.SetActiveDocumentQuietly(&web);
    m_opened.clear();
    EXPECT_EQ(m_app.OpenURL(QStringLiteral("/b.pdf")), 1);
    EXPECT_EQ(m_app.OpenURL(QStringLiteral("sub/c.html")), 1);
    EXPECT_EQ(opened(),
        (QStringList {QStringLiteral("http://example.com/docs/b.pdf"),
            QStringLiteral("http://example.com/docs/sub/c.html")}));
    EXPECT_EQ(m_prompts.count(), 0);
}

TEST_F(WebAccessTest, RelativeLinksOfALocalDocumentOpenOnlyPdfFilesInTheProgram)
{
    AddressedDocument local;
    local.path = file(QStringLiteral("main.pdf"), "%PDF-1.4\n");
    file(QStringLiteral("other.pdf"), "%PDF-1.4\n");
    file(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n");
    file(QStringLiteral("fake.pdf"), "#!/bin/sh\n");
    QFile::setPermissions(m_dir.filePath(QStringLiteral("run.sh")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_app.SetActiveDocumentQuietly(&local);
    QStringList opens;
    DocumentOpenServices services;
    services.openDocument = [&opens](const QString& path, std::intptr_t, std::intptr_t) {
        opens << path;
        return nullptr;
    };
    m_app.SetDocumentOpenServices(std::move(services));

    m_app.OpenURL(QStringLiteral("other.pdf"));
    EXPECT_EQ(opens,
        QStringList {QFileInfo(m_dir.filePath(QStringLiteral("other.pdf"))).absoluteFilePath()});
    EXPECT_EQ(m_prompts.count(), 0);
    for (const char* link : {"run.sh", "/run.sh", "fake.pdf", "missing.pdf", "."}) {
        SCOPED_TRACE(link);
        m_prompts.clear();
        EXPECT_EQ(m_app.OpenURL(QString::fromUtf8(link)), 0);
        ASSERT_EQ(m_prompts.count(PromptKind::MessageBox), 1);
        EXPECT_TRUE(m_prompts.last().text.contains(QStringLiteral("was not opened")));
    }
    EXPECT_EQ(opens.size(), 1);
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(WebAccessTest, SitesOfHostNames)
{
    const std::pair<const char*, const char*> cases[] = {{"a.b.co.kr", "b.co.kr"},
        {"www.x.com", "x.com"}, {"x.com", "x.com"}, {"localhost", "localhost"},
        {"deep.www.x.org", "x.org"}, {"a.b.example", "a.b.example"}, {"w.x.de", "x.de"}};
    for (const auto& [host, site] : cases)
        EXPECT_EQ(SiteOfHost(QString::fromUtf8(host)), QString::fromUtf8(site)) << host;
}

TEST_F(WebAccessTest, WebAccessModesAndTheSiteList)
{
    CPE_Preferences& prefs = thePreferences();
    // The start settings allow a first site and remember it.
    EXPECT_EQ(m_app.IsWebAccessAllowed(QStringLiteral("  HTTP://www.Example.com/a ")), 1);
    EXPECT_EQ(prefs.webAccessSites, QStringLiteral("example.com|Always Allow,"));
    EXPECT_EQ(m_app.IsWebAccessAllowed(QStringLiteral("www.example.com")), 1);
    EXPECT_EQ(prefs.webAccessSites, QStringLiteral("example.com|Always Allow,"));
    EXPECT_EQ(m_prompts.count(), 0);

    struct Case {
        int mode;
        const char* list;
        const char* address;
        int allowed;
        const char* listAfter;
    };
    const Case cases[] = {
        {0, "x.com|No,", "http://x.com", 1, "x.com|No,"},
        {1, "", "http://a.b.co.kr/x", 0, ""},
        {1, "b.co.kr|Yes,", "http://a.b.co.kr/x", 0, "b.co.kr|Yes,"},
        {2, "", "http://x.com", 1, "x.com|Always Allow,"},
        {3, "bigsite.com|No,", "http://site.com", 1, "bigsite.com|No,site.com|Always Allow,"},
        {3, "a.org|Yes, site.com|No,", "http://site.com", 0, "a.org|Yes, site.com|No,"},
        {3, "site.com|Always Block,", "http://www.site.com", 0, "site.com|Always Block,"},
        {5, "site.com|Always Allow,", "http://site.com", 1, "site.com|Always Allow,"},
        {5, "", "http://site.com", 0, ""},
        {4, "", "http://site.com", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SCOPED_TRACE(c.mode);
        prefs.webAccessMode = c.mode;
        prefs.webAccessSites = QString::fromUtf8(c.list);
        m_prompts.clear();
        EXPECT_EQ(m_app.IsWebAccessAllowed(QString::fromUtf8(c.address)), c.allowed);
        EXPECT_EQ(prefs.webAccessSites, QString::fromUtf8(c.listAfter));
        EXPECT_EQ(m_prompts.count(PromptKind::MessageBox), c.allowed ? 0 : 1);
    }

    // The blocked message names the site, an ftp address without its password.
    prefs.webAccessMode = 1;
    m_prompts.clear();
    EXPECT_EQ(m_app.OpenURL(QStringLiteral("http://a.b.co.kr/x")), 0);
    ASSERT_EQ(m_prompts.count(), 1);
    EXPECT_EQ(
        m_prompts.last().text, QStringLiteral("QuorixPDF does not allow connection to: \nb.co.kr"));
    EXPECT_EQ(m_prompts.last().caption, QStringLiteral("Security Block"));
    EXPECT_EQ(m_prompts.last().flags & qx::platform::MB_ICONMASK, qx::platform::MB_ICONEXCLAMATION);
    m_app.ShowWebAccessBlocked(QStringLiteral("ftp://user:secret@files.x.org/in"));
    EXPECT_FALSE(m_prompts.last().text.contains(QStringLiteral("secret")));
    EXPECT_TRUE(m_prompts.last().text.endsWith(QStringLiteral("ftp://user@files.x.org/in")));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(WebAccessTest, MailtoAddressesAreParsed)
{
    QString to, cc, bcc, subject, body;
    ASSERT_EQ(m_app.ParseMailto(QStringLiteral(" mailto:a@x.org,b@y.org?subject=Hi&body=x "), to,
                  cc, bcc, subject, body),
        1);
    EXPECT_EQ(to, QStringLiteral("a@x.org;b@y.org"));
    EXPECT_EQ(subject, QStringLiteral("Hi"));
    EXPECT_EQ(body, QStringLiteral("x"));

    ASSERT_EQ(m_app.ParseMailto(QStringLiteral("MAILTO:a@x.org?CC=c@x.org,d@x.org& bcc=e@x.org"),
                  to, cc, bcc, subject, body),
        1);
    EXPECT_EQ(to, QStringLiteral("a@x.org"));
    EXPECT_EQ(cc, QStringLiteral("c@x.org;d@x.org"));
    EXPECT_EQ(bcc, QStringLiteral("e@x.org"));
    EXPECT_TRUE(subject.isEmpty());
    QString formBody;
    m_app.LoadString(formBody, nullptr, kProgramSection, 5220);
    EXPECT_FALSE(formBody.isEmpty());
    EXPECT_EQ(body, formBody);

    for (const char* bad : {"http://a@x.org", "mailto:nobody", "a@x.org"})
        EXPECT_EQ(m_app.ParseMailto(QString::fromUtf8(bad), to, cc, bcc, subject, body), 0) << bad;
}

TEST_F(WebAccessTest, MailRequestsOfDocumentsAreGuarded)
{
    int result = 7;
    // Restricted (the start setting): the warning, never the confirmation.
    EXPECT_EQ(m_app.IsDocumentActionRestricted(), 1);
    EXPECT_EQ(m_app.MailFromDocument(
                  {}, QStringLiteral("mailto:a@x.org"), {}, {}, {}, {}, &result, 0, nullptr, 0, 0),
        0);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(m_prompts.count(), 1);
    EXPECT_EQ(m_prompts.last().text,
        QStringLiteral("This document is not allowed to send an email to:\n\nmailto:a@x.org"));
    EXPECT_EQ(m_prompts.last().caption, QStringLiteral("Security Warning"));
    EXPECT_EQ(m_prompts.last().flags & qx::platform::MB_TYPEMASK, qx::platform::MB_OK);

    // Allowed: the confirmation; even Yes sends nothing here.
    thePreferences().documentActionRestriction = 0;
    EXPECT_EQ(m_app.IsDocumentActionRestricted(), 0);
    for (int answer : {qx::platform::IDNO, qx::platform::IDYES}) {
        m_prompts.clear();
        m_prompts.answerMessageBox(answer);
        EXPECT_EQ(m_app.MailFromDocument({}, QStringLiteral("mailto:a@x.org"), {}, {}, {}, {},
                      &result, 0, nullptr, 1, 1),
            0);
        ASSERT_EQ(m_prompts.count(), 1);
        EXPECT_EQ(m_prompts.last().flags & qx::platform::MB_TYPEMASK, qx::platform::MB_YESNO);
        EXPECT_TRUE(m_prompts.last().text.startsWith(
            QStringLiteral("This document is trying to send an email to:\n\nmailto:a@x.org")));
    }
    EXPECT_EQ(m_app.SendMail(QStringLiteral("a@x.org"), QStringLiteral("Hi"), 0), 0);
}

TEST_F(WebAccessTest, SubmissionsReachTheInstalledTransport)
{
    struct Call {
        QString address;
        QString payload;
    };
    QList<Call> calls;
    int nextService = 3;
    m_app.SetFormSubmitRoutine(
        [&](const QString& address, const QString& payload, int, int* service) {
            calls.append({address, payload});
            *service = nextService;
            return 1;
        });
    QByteArray service;
    EXPECT_EQ(
        m_app.SubmitToURL(QStringLiteral("http://forms.x.org/in"), "/tmp/data.fdf", service, 0), 1);
    EXPECT_EQ(service, QByteArray("HTTP"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].address, QStringLiteral("http://forms.x.org/in"));
    EXPECT_EQ(calls[0].payload, QStringLiteral("/tmp/data.fdf"));
    nextService = 4107;
    EXPECT_EQ(m_app.SubmitToURL(QStringLiteral("https://forms.x.org/in"), "/tmp/d", service, 0), 1);
    EXPECT_EQ(service, QByteArray("HTTPS"));

    // Mail while restricted: the warning, answer 1, nothing handed on.
    m_prompts.clear();
    EXPECT_EQ(m_app.SubmitToURL(QStringLiteral("mailto:a@x.org"), "/tmp/d", service, 0), 1);
    EXPECT_EQ(service, QByteArray("Mailto"));
    EXPECT_EQ(m_prompts.count(), 1);
    EXPECT_TRUE(m_prompts.last().text.endsWith(QStringLiteral("\n\na@x.org")));
    EXPECT_EQ(calls.size(), 2);

    // A refused site never reaches the transport.
    thePreferences().webAccessMode = 1;
    EXPECT_EQ(m_app.SubmitToURL(QStringLiteral("http://forms.x.org/in"), "/tmp/d", service, 0), 0);
    EXPECT_TRUE(service.isEmpty());
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(WebAccessTest, FormDataOfAnFdfFileAsText)
{
    const QString fdf = file(QStringLiteral("data.fdf"),
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ << /T (name) /V (Ann) >> << /T (age) /V (7) >> "
        "<< /T (ok) /V /Yes >> ] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
    const QString out = m_dir.filePath(QStringLiteral("data.txt"));
    file(QStringLiteral("data.txt"), "old content that is longer");
    ASSERT_EQ(m_app.WriteFormDataAsText(fdf, out), 1);
    QFile text(out);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("name=Ann&age=7&ok=Yes"));
    EXPECT_EQ(m_app.WriteFormDataAsText(fdf, m_dir.filePath(QStringLiteral("no/such/dir.txt"))), 0);
}

TEST_F(WebAccessTest, BrowsersComeFromTheEnvironmentFirst)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(browser.isEmpty());
    const QByteArray saved = qgetenv("BROWSER");
    qputenv("BROWSER", browser.toUtf8() + ":/no/such/browser");
    const QStringList candidates = BrowserCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.first(), browser);
    EXPECT_FALSE(candidates.contains(QStringLiteral("/no/such/browser")));
    EXPECT_EQ(m_app.OpenInDefaultBrowser(QStringLiteral("http://x.org")), 1);
    // Never a local file or a program.
    EXPECT_EQ(m_app.OpenInDefaultBrowser(QStringLiteral("file:///etc/passwd")), 0);
    if (saved.isNull())
        qunsetenv("BROWSER");
    else
        qputenv("BROWSER", saved);
}
