// The application shell's document windows: opening through the one open road, closing with
// the save prompt, the recent files and the command line's document paths.
#include "host/preferences.h"
#include "host/registry_manager.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/doc_template.h"
#include "shell/main_frame.h"
#include "shell/open_routines.h"
#include "shell/recent_file_list.h"
#include "shell/shell_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// The settings live in a folder of their own for the whole test program.
const bool kSettingsDir = [] {
    // The lambda runs during static initialisation, before main, so the variable is in place
    // before a test touches the settings. The static folder is removed when the program exits.
    static QTemporaryDir dir;
    qputenv("QX_SETTINGS_DIR", dir.path().toUtf8());
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    return true;
}();

// Owned by the fixture and written by its documents through a pointer, so what a document did can
// still be read after its window has closed. Entries stand in the order of the calls.
struct Journal {
    QStringList opened;
    QStringList asked;  // paths whose save prompt ran
    QStringList closed;
};

// Its behaviour follows from words in the path: "locked" fails like a cancelled password, "mod"
// counts as modified, "cancel" answers the save prompt with cancel and "secured" marks it as
// protected. A test picks its case by naming the file, and words combine, as in 3-mod-cancel.pdf.
class FakeDocument : public IPE_ShellDocument {
public:
    explicit FakeDocument(Journal* journal)
        : m_journal(journal)
    {}
    BOOL OnOpenDocument(const QString& path) override
    {
        // Noted before the outcome is known, so refused opens are listed too. Activating a tab
        // that is already open adds nothing here.
        m_journal->opened.append(path);
        if (path.contains(QLatin1String("locked"))) {
            m_cancelled = 1;
            return 0;
        }
        // A missing file fails here without m_cancelled being set; the recent files test depends
        // on that difference.
        return QFileInfo(path).isFile() ? 1 : 0;
    }
    BOOL WasPasswordCancelled() override { return m_cancelled; }
    BOOL IsModified() override { return modified(); }
    // Returns 1 to go on with the close and 2 to cancel it. An unmodified document returns before
    // the journal entry, so "asked" lists only documents that had something to save.
    int SaveModifiedEx(int, int) override
    {
        if (!modified())
            return 1;
        m_journal->asked.append(GetPathName());
        return GetPathName().contains(QLatin1String("cancel")) ? 2 : 1;
    }
    void OnCloseDocument() override { m_journal->closed.append(GetPathName()); }
    QWidget* CreateView(QWidget* parent) override
    {
        return new QLabel(QStringLiteral("view"), parent);
    }
    BOOL IsSecured() override { return GetPathName().contains(QLatin1String("secured")); }
    bool forceModified = false;

private:
    // forceModified serves the blank document, whose name "cancel-blank" has no "mod" in it.
    bool modified() const { return forceModified || GetPathName().contains(QLatin1String("mod")); }
    Journal* m_journal;
    BOOL m_cancelled = 0;
};

// Gives each test a new application, main frame and set of templates, with fake documents and with
// a scripted prompter in place of real dialogs.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything can be opened. The lambda captures this fixture, so TearDown has to
        // put the previous factory back before the fixture is gone.
        previous = qx::shell::SetShellDocumentFactory(
            [this] { return std::make_unique<FakeDocument>(&journal); });
        app = std::make_unique<CPE_App>();
        frame = new CMainFrame(nullptr);
        app->SetMainFrame(frame);
        app->CreateDocTemplates();
        // Each test starts without recent files, whatever ran before it.
        CReader_RegistryManager().DeleteSection(QStringLiteral("Recent File List"));
        // Read only after the section has been deleted, otherwise entries of an earlier test would
        // be loaded.
        app->LoadRecentFileList(4);
    }
    void TearDown() override
    {
        // The application goes first, while the journal still exists, because each open
        // FakeDocument holds a pointer to it.
        app.reset();
        // Closed document windows are deleted later: now, before the next test counts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::shell::SetShellDocumentFactory(previous);
    }
    // Writes a file into the test's own folder and returns its full path. The QFile closes at the
    // return, so the bytes are on disk before the caller opens the path.
    QString file(const QString& name, const QByteArray& bytes = "%PDF-1.4\n")
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // File names without the folder, in tab order; the temporary folder has another name on each
    // run.
    QStringList tabPaths() const
    {
        QStringList out;
        for (int i = 0; i < frame->CountTabs(); ++i)
            out.append(QFileInfo(frame->TabFrame(i)->GetDocument()->GetPathName()).fileName());
        return out;
    }

    QTemporaryDir dir;
    Journal journal;
    qx::platform::ScriptedPrompter prompts;
    // Declared after the prompter whose address it takes, so it is destroyed before it.
    qx::platform::ScopedPrompter scoped {&prompts};
    qx::shell::ShellDocumentFactory previous;
    std::unique_ptr<CPE_App> app;
    CMainFrame* frame = nullptr;
};

// A .pdf ending is enough, in capitals too and whatever the content. Any other name needs "%PDF"
// near the start: offset 2 in scan.dat is accepted, offset 20 in late.dat is not.
TEST_F(ShellTest, OpenPathDecidesByNameOrFirstBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int result;
    } cases[] = {
        {"REPORT.PDF", "garbage", kOpenDone},
        {"scan.dat", "xx%PDF-1.7 garbage", kOpenDone},
        {"late.dat", QByteArray(20, ' ') + "%PDF-1.7", kOpenFailed},
        {"notes.txt", "hello", kOpenFailed},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of 1 below belongs to this file alone.
        prompts.clear();
        const QString path = file(QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(frame->OpenPath(path, nullptr, 0, 1, 0, 1), c.result) << c.name;
        if (c.result == kOpenFailed) {
            ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1) << c.name;
            EXPECT_EQ(prompts.last().text,
                QStringLiteral("Cannot open file:\"") + path + QStringLiteral("\"."));
        }
    }
    // Failed opens leave no tab behind: two of the four cases remain.
    EXPECT_EQ(tabPaths(), (QStringList {"REPORT.PDF", "scan.dat"}));
    // Quiet (the Open dialog, a drop): only that the file is not a PDF.
    prompts.clear();
    // notes.txt was written by the loop above. The third argument, now 1, changes the message but
    // not the result.
    EXPECT_EQ(frame->OpenPath(dir.filePath(QStringLiteral("notes.txt")), nullptr, 1, 1, 0, 1),
        kOpenFailed);
    ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_EQ(prompts.last().text, QStringLiteral("Format Error: Not a PDF or corrupted."));
}

// The link has no .pdf ending and its tab is named b.pdf, so the target is worked out before the
// document is opened.
TEST_F(ShellTest, AlreadyOpenActivatesAndShortcutOpensItsTarget)
{
    const QString a = file(QStringLiteral("a.pdf"));
    const QString b = file(QStringLiteral("b.pdf"));
    const QString link = dir.filePath(QStringLiteral("shortcut"));
    ASSERT_TRUE(QFile::link(b, link));
    EXPECT_EQ(frame->OpenPath(a, nullptr, 0, 1, 0, 1), kOpenDone);
    EXPECT_EQ(frame->OpenPath(link, nullptr, 0, 1, 0, 1), kOpenDone);
    EXPECT_EQ(tabPaths(), (QStringList {"a.pdf", "b.pdf"}));
    // The file already has a tab, so the result is kOpenActivated and that tab, number 0, comes to
    // the front.
    EXPECT_EQ(frame->OpenPath(a, nullptr, 0, 1, 0, 1), kOpenActivated);
    EXPECT_EQ(frame->ActiveChildFrame(), frame->TabFrame(0));
    // Three calls succeeded but only two reached OnOpenDocument; activating a tab does not load
    // the file again.
    EXPECT_EQ(journal.opened.size(), 2);
}

// The FDF names its target without a folder, so it is looked for in the folder of the FDF.
TEST_F(ShellTest, FdfTargetIsResolvedBesideTheFdf)
{
    const QString pdf = file(QStringLiteral("form.pdf"));
    const QString fdf = file(QStringLiteral("data.fdf"),
        "%FDF-1.2\n1 0 obj\n<< /FDF << /F (form.pdf) /Fields [] >> >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    bool readable = false;
    EXPECT_EQ(qx::shell::ReadFdfTarget(fdf, &readable), QStringLiteral("form.pdf"));
    EXPECT_TRUE(readable);
    EXPECT_EQ(frame->OpenPath(fdf, nullptr, 0, 1, 0, 1), kOpenDone);
    // Only the target reaches a document; the FDF itself is never passed to OnOpenDocument.
    EXPECT_EQ(journal.opened, QStringList {pdf});
    // The target missing: the locate dialog proposes its name; cancelled, nothing opens.
    QFile::remove(pdf);
    // Closing takes away the tab of form.pdf, so the next call cannot end by activating it.
    frame->CloseAllFrames();
    prompts.clear();
    // No answer was scripted for the locate dialog, and that counts as cancelled.
    EXPECT_EQ(frame->OpenPath(fdf, nullptr, 0, 1, 0, 1), kOpenFailed);
    ASSERT_EQ(prompts.count(qx::platform::PromptKind::OpenFile), 1);
    EXPECT_EQ(prompts.last().fileName, QStringLiteral("form.pdf"));
}

TEST_F(ShellTest, CloseAllFramesGoesLastToFirstAndStopsAtCancel)
{
    for (const char* name : {"1.pdf", "2.pdf", "3-mod-cancel.pdf", "4-mod.pdf", "5.pdf"})
        frame->OpenPath(file(QString::fromUtf8(name)), nullptr, 0, 1, 0, 1);
    ASSERT_EQ(frame->CountTabs(), 5);
    IReader_RegistryManager* registry = CPE_AppImpl::Get()->GetRegistryManager();
    const QString keep = QStringLiteral("kept");
    // A probe value: it survives a refused close and disappears when a complete one clears the
    // settings.
    registry->WriteProfileString(QStringLiteral("Settings\\Probe"), QStringLiteral("Value"), &keep);

    EXPECT_FALSE(frame->CloseAllFrames());
    EXPECT_EQ(tabPaths(), (QStringList {"1.pdf", "2.pdf", "3-mod-cancel.pdf"}));
    EXPECT_EQ(journal.closed.size(), 2);
    EXPECT_EQ(QFileInfo(journal.closed.at(0)).fileName(), QStringLiteral("5.pdf"));
    EXPECT_EQ(QFileInfo(journal.closed.at(1)).fileName(), QStringLiteral("4-mod.pdf"));
    // A refused close leaves the settings as they were.
    EXPECT_EQ(
        registry->GetProfileString(QStringLiteral("Settings\\Probe"), QStringLiteral("Value"), {}),
        keep);
    // A session end is refused too.
    EXPECT_FALSE(frame->QueryEndSession());

    // Without the cancel everything closes and the preferences are written anew.
    frame->TabFrame(2)->GetDocument()->SetPathName(dir.filePath(QStringLiteral("3.pdf")));
    // Differs from the 4 set at the end, so a stored "7" must come from this close.
    thePreferences().recListSize = 7;
    EXPECT_TRUE(frame->CloseAllFrames());
    EXPECT_EQ(frame->CountTabs(), 0);
    // The frame itself was never shown, so isVisible would be false here; isVisibleTo asks whether
    // the page would show along with the frame.
    EXPECT_TRUE(frame->StartPage()->isVisibleTo(frame));
    // The settings are cleared before the preferences are written, so a value that is not a
    // preference does not come back.
    EXPECT_TRUE(
        registry->GetProfileString(QStringLiteral("Settings\\Probe"), QStringLiteral("Value"), {})
            .isEmpty());
    EXPECT_EQ(registry->GetProfileString(
                  QStringLiteral("Settings\\History\\Options"), QStringLiteral("RecListSize"), {}),
        QStringLiteral("7"));
    // The fixture does not reset the preferences, so the test replaces its 7 itself.
    thePreferences().recListSize = 4;
}

// A document without a file must still go through the save prompt once it has been changed.
TEST_F(ShellTest, ModifiedBlankDocumentAsksBeforeClosing)
{
    // The empty path asks for a new blank document instead of loading one.
    IPE_ShellDocument* blank = app->GetPdfTemplate()->OpenDocumentFile(QString(), 1);
    ASSERT_NE(blank, nullptr);
    // The cast holds because the fixture's factory makes nothing but FakeDocument objects.
    static_cast<FakeDocument*>(blank)->forceModified = true;
    blank->SetPathName(QStringLiteral("cancel-blank"));
    // "cancel" in the name makes SaveModifiedEx return 2, so CloseFrame reports false and the tab
    // stays for the message below.
    EXPECT_FALSE(frame->TabFrame(0)->CloseFrame());
    EXPECT_EQ(journal.asked, QStringList {QStringLiteral("cancel-blank")});
    // Message 1055 with wParam 0 closes without asking.
    EXPECT_EQ(frame->TabFrame(0)->sendMessage(kMsgCloseChildFrame, 0, 1), 1);
    EXPECT_EQ(frame->CountTabs(), 0);
    // Still the one entry from the refused close: the message did not ask a second time.
    EXPECT_EQ(journal.asked.size(), 1);
}

// The text is the file name without its folder, then " (SECURED)" for a protected document and "
// *" for a modified one, in that order.
TEST_F(ShellTest, TabText)
{
    frame->OpenPath(file(QStringLiteral("plain.pdf")), nullptr, 0, 1, 0, 1);
    frame->OpenPath(file(QStringLiteral("secured-mod.pdf")), nullptr, 0, 1, 0, 1);
    EXPECT_EQ(frame->TabFrame(0)->GetFrameText(), QStringLiteral("plain.pdf"));
    EXPECT_EQ(frame->TabFrame(1)->GetFrameText(), QStringLiteral("secured-mod.pdf (SECURED) *"));
}

TEST_F(ShellTest, FailedRecentOpenRemovesItsEntryUnlessThePasswordWasCancelled)
{
    CPE_RecentFileList* list = app->GetRecentFileList();
    const QString gone = dir.filePath(QStringLiteral("gone.pdf"));
    const QString locked = file(QStringLiteral("locked.pdf"));
    const QString good = file(QStringLiteral("good.pdf"));
    list->Add(gone);
    list->Add(locked);
    list->Add(good);
    // Add puts the newest entry first, so the indexes run against the order of adding: good is 0,
    // locked 1 and gone 2.
    ASSERT_EQ(list->Paths(), (QStringList {good, locked, gone}));
    // A command is the first command plus the index. The calls go from the highest index down, so
    // removing entry 2 leaves 1 and 0 where they were.
    app->OnOpenRecentFile(kRecentFileFirstCommand + 2);  // gone: removed
    app->OnOpenRecentFile(kRecentFileFirstCommand + 1);  // locked: cancelled prompt, kept
    app->OnOpenRecentFile(kRecentFileFirstCommand + 0);  // good: opens
    // Both gone and locked failed to open, but only locked reported a cancelled password.
    EXPECT_EQ(list->Paths(), (QStringList {good, locked}));
    EXPECT_EQ(frame->CountTabs(), 1);
}

TEST_F(ShellTest, CommandLinePathsAndTheSplitPathRepair)
{
    const QString spaced = file(QStringLiteral("my report.pdf"));
    const QString folder = dir.path();
    // "arguments" is the line as split at its blanks, "raw" the same line in one piece. In
    // SplitRepaired neither part is a file, but the raw line names one, so that opens without a
    // message. In SplitWithoutWholeFile the raw line names no file either, so both parts are tried
    // and each gives one message. After -pwd the next word is the password, not a path.
    struct Case {
        const char* name;
        QStringList arguments;
        QString raw;
        QStringList opened;
        int messages;
    } cases[] = {
        {"Quoted", {"QuorixPDF", spaced}, spaced, {"my report.pdf"}, 0},
        {"SplitRepaired", {"QuorixPDF", folder + "/my", "report.pdf"}, spaced, {"my report.pdf"},
            0},
        {"SplitWithoutWholeFile", {"QuorixPDF", folder + "/my", "report.pdf"},
            folder + "/my report2.pdf", {}, 2},
        {"PwdThenTheDocument", {"QuorixPDF", "-pwd", "pass", spaced}, QString(), {"my report.pdf"},
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal = {};
        prompts.clear();
        // The tabs are compared as a whole, so those of the case before must be gone.
        frame->CloseAllFrames();
        // Both forms of the command line have to be set before ProcessCommandLine, which can then
        // repair a split path.
        app->GetCommandLine()->Parse(c.arguments);
        app->SetRawCommandLine(c.raw);
        CPE_CommandLineInfo info;
        app->ProcessCommandLine(info);
        EXPECT_EQ(tabPaths(), c.opened);
        EXPECT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), c.messages);
    }
}

// The list holds three entries, newest first. After a, b and a again it is a, b; c and d then push
// b out, since adding a again had made b the oldest.
TEST(RecentFileList, Rules)
{
    CPE_RecentFileList list(0, QStringLiteral("Recent File List"), QStringLiteral("File%d"), 3);
    list.Add(QStringLiteral("/a.pdf"));
    list.Add(QStringLiteral("/b.pdf"));
    list.Add(QStringLiteral("/a.pdf"));  // moves up, no duplicate
    EXPECT_EQ(list.Paths(), (QStringList {"/a.pdf", "/b.pdf"}));
    list.Add(QStringLiteral("/c.pdf"));
    list.Add(QStringLiteral("/d.pdf"));  // the oldest falls off
    EXPECT_EQ(list.Paths(), (QStringList {"/d.pdf", "/c.pdf", "/a.pdf"}));
    // The index counts from zero, so 1 takes out /c.pdf. GetSize remains 3, as it gives the
    // capacity and not the number of entries.
    list.Remove(1);
    EXPECT_EQ(list.Paths(), (QStringList {"/d.pdf", "/a.pdf"}));
    EXPECT_EQ(list.GetSize(), 3);

    CReader_RegistryManager registry;
    list.WriteList(&registry);
    // The stored names count from 1: entry 0 is written as File1.
    EXPECT_EQ(
        registry.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), {}),
        QStringLiteral("/d.pdf"));
    // An empty slot gets no value, so a list of size 3 with two entries leaves two values.
    EXPECT_EQ(registry.GetValueCount(QStringLiteral("Recent File List")), 2);
    CPE_RecentFileList read(0, QStringLiteral("Recent File List"), QStringLiteral("File%d"), 2);
    read.ReadList(&registry);
    EXPECT_EQ(read.Paths(), (QStringList {"/d.pdf", "/a.pdf"}));

    QMenu menu;
    list.UpdateMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    // Each action carries its command number, the same numbering that OnOpenRecentFile takes.
    EXPECT_EQ(menu.actions().at(0)->data().toInt(), kRecentFileFirstCommand);
    CPE_RecentFileList empty(0, QStringLiteral("x"), QStringLiteral("File%d"), 2);
    // The same menu is filled again: its two old entries go, and an empty list leaves one disabled
    // line in their place.
    empty.UpdateMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("No Recent Items"));
    EXPECT_FALSE(menu.actions().at(0)->isEnabled());
}

// A path of up to 30 characters stays whole. The second has 39, so its middle folders become
// "...", which gives 20. In the third the file name alone has 37: the folder is dropped and the
// name cut to 27 characters plus three dots, exactly 30.
TEST(RecentFileList, DisplayNamesFitThirtyCharacters)
{
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/a/b.pdf", "/home/a/b.pdf"},
        {"/home/someone/documents/2024/report.pdf", "/home/.../report.pdf"},
        {"/a/a-very-long-file-name-of-a-report.pdf", "a-very-long-file-name-of-a-..."},
    };
    for (const Case& c : cases) {
        const QString shown = qx::shell::AbbreviatePath(QString::fromUtf8(c.path), 30);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.path;
        EXPECT_LE(shown.size(), 30);
    }
}

TEST(OpenRoutines, FormDataKindsAndFileSpecs)
{
    QTemporaryDir dir;
    // Returns the path of the written file; the file is closed by the time the caller's check
    // reads it.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QString kind;
    // The root element decides and is reported through kind: xfdf and xdp count as form data,
    // another root does not. An xfdf tag behind "%PDF" does not count either.
    EXPECT_TRUE(qx::shell::IsXmlFormDataFile(
        write("a.xml", "<?xml version='1.0'?><xfdf><f href='x.pdf'/></xfdf>"), &kind));
    EXPECT_EQ(kind, QStringLiteral("xfdf"));
    EXPECT_TRUE(qx::shell::IsXmlFormDataFile(write("b.xml", "<xdp/>"), &kind));
    EXPECT_EQ(kind, QStringLiteral("xdp"));
    EXPECT_FALSE(qx::shell::IsXmlFormDataFile(write("c.xml", "<other/>"), &kind));
    EXPECT_FALSE(qx::shell::IsXmlFormDataFile(write("d.pdf", "%PDF<xfdf/>"), &kind));
    bool readable = false;
    // Reads a.xml from above, whose f element holds the target in its href.
    EXPECT_EQ(qx::shell::ReadXfdfTarget(dir.filePath("a.xml"), &readable), QStringLiteral("x.pdf"));
    // Backslashes in the file name become slashes, and a relative target is joined to the folder
    // of the form data file.
    EXPECT_EQ(
        qx::shell::ResolveFormDataTarget(QStringLiteral("sub\\form.pdf"), dir.filePath("a.xml")),
        dir.filePath("sub/form.pdf"));
    // An absolute target is kept as it is; the form data file's folder plays no part.
    EXPECT_EQ(
        qx::shell::ResolveFormDataTarget(QStringLiteral("/abs/form.pdf"), dir.filePath("a.xml")),
        QStringLiteral("/abs/form.pdf"));
    EXPECT_TRUE(qx::shell::IsUrl(QStringLiteral("https://example.com/form.pdf")));
    // A drive letter with its colon looks like a scheme but must not be taken for one.
    EXPECT_FALSE(qx::shell::IsUrl(QStringLiteral("c:/forms/a.pdf")));
}

}  // namespace
