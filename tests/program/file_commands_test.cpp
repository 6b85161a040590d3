// The file commands of a document view in the running program: Save and its read-only route,
// Reload after a change on disk, and the mail copy of a changed document.
#include "program_fixture.h"

#include "document/content_provider.h"
#include "document/document.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/pdf_document.h"
#include "shell/shell_dialogs.h"
#include "shell/web_links.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#ifndef QX_PDFCORE_TEST_DATA
// A value set by the build wins. The fallback has to stand before the include below, or that
// header would not see it.
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace {

using qx::platform::PromptKind;
using qx::test::ProgramFixture;

// A file that cannot be opened reads as empty, just like a file with no content, so comparisons of
// two results cannot tell these cases apart.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks the bytes as they are on disk. The expectation inside puts the checker's output in the
// test log, so a caller that wraps the result in EXPECT_TRUE gets a second failure line for the
// same file.
bool isValidPdf(const QString& path)
{
    const auto result = qx::pdfcore::test::qpdfCheck(readAll(path));
    EXPECT_TRUE(result.ok) << result.output.toStdString();
    return result.ok;
}

// Counts the saves the document event handlers hear; optionally asks for another Save from
// inside one (as a message processed during the save's progress would).
class SaveListener : public IReader_DocEventHandler {
public:
    void OnDocumentSaved(IPDE_PEDocument*) override
    {
        // Counted before the nested command, so a second notification would show as a count of 2
        // even if it arrived from inside this call.
        ++saved;
        if (view)
            view->ExecuteCommand(qx::view::kCmdSave);
    }
    int saved = 0;
    // Null makes this a plain counter; set, each notification asks that view to save again.
    CPE_View* view = nullptr;
};

// A selection handler that allows what it is told and records what it was asked to do.
class RecordingHandler : public IPDE_SelectionHandler {
public:
    // The log is borrowed and shared by several handlers, so it shows the order of calls across
    // them. It has to outlive each handler that writes to it.
    RecordingHandler(QByteArray name, bool allow, QStringList* log)
        : m_name(std::move(name))
        , m_allow(allow)
        , m_log(log)
    {}
    // Tests pass this name to SetSelection, which is how a selection is tied to its handler.
    QByteArray GetName() override { return m_name; }
    BOOL CanDelete(IPDE_PEDocument*, void*) override { return m_allow; }
    void DoDelete(IPDE_PEDocument*, void*) override { note("delete"); }
    BOOL CanCopy(IPDE_PEDocument*, void*) override { return m_allow; }
    void DoCopy(IPDE_PEDocument*, void*) override { note("copy"); }
    BOOL CanCut(IPDE_PEDocument*, void*) override { return m_allow; }
    void DoCut(IPDE_PEDocument*, void*) override { note("cut"); }
    // The inverse of CanPaste, so one flag drives both answers and the two cannot contradict each
    // other.
    BOOL RefusePaste(IPDE_PEDocument*) override { return !m_allow; }
    BOOL CanPaste(IPDE_PEDocument*) override { return m_allow; }
    void DoPaste(IPDE_PEDocument*) override { note("paste"); }
    BOOL CanSelectAll(IPDE_PEDocument*, void*) override { return m_allow; }
    void DoSelectAll(IPDE_PEDocument*, void*) override { note("select all"); }
    BOOL CanDeselectAll(IPDE_PEDocument*, void*) override { return m_allow; }
    void DoDeselectAll(IPDE_PEDocument*, void*) override { note("deselect all"); }

private:
    // Builds entries such as "second copy": the handler's name, a space, then the action.
    void note(const char* what) { *m_log << QString::fromLatin1(m_name + ' ' + what); }
    QByteArray m_name;
    BOOL m_allow;
    QStringList* m_log;
};

// A clipboard handler of the host that accepts or not and records its pastes.
class RecordingClipboard : public IPDE_ClipboardHandler {
public:
    RecordingClipboard(QByteArray name, bool accepts, QStringList* log)
        : m_name(std::move(name))
        , m_accepts(accepts)
        , m_log(log)
    {}
    BOOL CanPaste(IPDE_PEDocument*) override { return m_accepts; }
    void DoPaste(IPDE_PEDocument*) override { *m_log << QString::fromLatin1(m_name + " paste"); }

private:
    QByteArray m_name;
    BOOL m_accepts;
    QStringList* m_log;
};

// Starts the program on a two-page PDF and keeps borrowed pointers to its view, document and
// facade. They belong to the open document, so a test that closes or reloads it should look at the
// program afterwards and not at these pointers.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to exist before Start, which receives it as the program's argument and
        // opens it.
        path = program.MakePdf(2);
        ASSERT_TRUE(program.Start({path}));
        view = program.ActiveView();
        ASSERT_NE(view, nullptr);
        doc = view->GetDocument()->GetModel();
        ASSERT_NE(doc, nullptr);
        facade = doc->GetFacade();
        ASSERT_NE(facade, nullptr);
    }
    bool enabled(int id)
    {
        // A fresh state object for each query, so no answer carries over from an earlier command.
        // The expectation also fails when the view does not handle the id, which would otherwise
        // look like a grey command.
        qx::view::PDE_CmdUI ui;
        EXPECT_TRUE(view->UpdateCommand(id, ui));
        return ui.enabled;
    }
    // Rewrites the file on disk with `pages` pages, stamped a minute later than now.
    void changeOnDisk(int pages)
    {
        QFile f(path);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ProgramFixture::PdfBytes(pages));
        f.close();
        // Opened again because the time has to be set after the written data is flushed by close,
        // or that write would replace the stamp. ReadWrite does not truncate, so the new content
        // stays. The minute ahead makes the time differ from the one at opening even on a file
        // system with coarse time stamps.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(
            QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }

    ProgramFixture program;
    QString path;
    CPE_View* view = nullptr;
    CPE_Document* doc = nullptr;
    CPE_DocumentImpl* facade = nullptr;
};

TEST_F(FileCommandsTest, ClipboardCommandsGoToTheSelectionsHandlerAndPasteToEveryAccepting)
{
    // Declared before the handlers, so it is destroyed after them.
    QStringList log;
    RecordingHandler first("first", true, &log);
    RecordingHandler refusing("refusing", false, &log);
    RecordingHandler second("second", true, &log);
    for (RecordingHandler* h : {&first, &refusing, &second})
        program.Host()->RegisterSelectionHandler(h);
    RecordingClipboard clipA("clip A", true, &log);
    RecordingClipboard clipB("clip B", false, &log);
    RecordingClipboard clipC("clip C", true, &log);
    for (RecordingClipboard* h : {&clipA, &clipB, &clipC})
        program.Host()->RegisterClipboardHandler(h);

    // No selection: Paste goes to every clipboard handler that accepts, in registration order.
    EXPECT_TRUE(enabled(qx::view::kCmdPaste));
    view->ExecuteCommand(qx::view::kCmdPaste);
    // Clip B is registered between the two and refuses, so its absence shows that a refusal skips
    // one handler without stopping the round.
    EXPECT_EQ(log, QStringList({"clip A paste", "clip C paste"}));

    struct Case {
        int id;
        const char* done;
    };
    const Case cases[] = {{qx::view::kCmdCopy, "copy"}, {qx::view::kCmdCut, "cut"},
        {qx::view::kCmdDelete, "delete"}, {qx::view::kCmdSelectAll, "select all"},
        {qx::view::kCmdDeselectAll, "deselect all"}, {qx::view::kCmdPaste, "paste"}};
    // The handler named first is registered but owns no selection here. An entry from it would
    // mean that commands go by registration order and not by the selection's name.
    for (RecordingHandler* owner : {&second, &refusing}) {
        // The handlers ignore the void pointer they are handed, so any address serves as the
        // selection's data.
        facade->SetSelection(owner->GetName(), &log);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            log.clear();
            const bool allowed = owner == &second;
            // Paste stays enabled even for the refusing owner, because clip A and clip C still
            // accept. For the other five commands the owner's answer decides.
            EXPECT_EQ(enabled(c.id), allowed || c.id == qx::view::kCmdPaste);
            // Executed even when the update said grey. This shows which commands ask the handler
            // again before acting: copy, cut and delete leave the log empty for the refusing
            // owner.
            view->ExecuteCommand(c.id);
            if (allowed)
                EXPECT_EQ(log, QStringList({"second " + QString::fromLatin1(c.done)}));
            else if (c.id == qx::view::kCmdPaste)
                EXPECT_EQ(log, QStringList({"clip A paste", "clip C paste"}));
            else if (c.id == qx::view::kCmdSelectAll || c.id == qx::view::kCmdDeselectAll)
                // Selecting all asks the handler nothing first; the update rule greys it.
                EXPECT_EQ(log, QStringList({"refusing " + QString::fromLatin1(c.done)}));
            else
                EXPECT_TRUE(log.isEmpty());
        }
    }
    // The main frame's Copy (Ctrl+C) is the view's: the selection's handler copies.
    facade->SetSelection(second.GetName(), &log);
    // Drops the entries of the last pass through the loop, so the comparison below sees the
    // frame's command alone.
    log.clear();
    EXPECT_TRUE(program.MainFrame()->IsCommandEnabled(qx::view::kCmdCopy));
    program.MainFrame()->OnCommand(qx::view::kCmdCopy);
    EXPECT_EQ(log, QStringList({"second copy"}));

    // Without an accepting clipboard handler, Paste with no selection is grey.
    facade->ClearSelection(1);
    // Clip B stays registered for the next check: a handler that is present but refuses must not
    // enable Paste.
    for (RecordingClipboard* h : {&clipA, &clipC})
        program.Host()->UnregisterClipboardHandler(h);
    EXPECT_FALSE(enabled(qx::view::kCmdPaste));
    // The handlers are locals and go away before the fixture's program does, so the host must let
    // go of each one here.
    program.Host()->UnregisterClipboardHandler(&clipB);
    for (RecordingHandler* h : {&first, &refusing, &second})
        program.Host()->UnregisterSelectionHandler(h);
}

TEST_F(FileCommandsTest, SaveIsGreyUntilAChangeAndASecondSaveDuringOneIsIgnored)
{
    // Both routes are checked, the view's own command and the main frame's separate id for Save,
    // since each has its own update.
    EXPECT_FALSE(enabled(qx::view::kCmdSave));
    EXPECT_FALSE(program.MainFrame()->IsCommandEnabled(kCmdFileSave));
    facade->SetModified();
    EXPECT_TRUE(enabled(qx::view::kCmdSave));
    EXPECT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdFileSave));

    SaveListener listener;
    listener.view = view;
    program.Host()->RegisterDocEventHandler(&listener);
    const QByteArray before = readAll(path);
    // The listener answers the save notification with another Save on the same view. If that one
    // ran, it would notify again and the count would pass 1.
    program.MainFrame()->OnCommand(kCmdFileSave);
    // Taken out at once: the listener is a local, and any later save would call it.
    program.Host()->UnregisterDocEventHandler(&listener);

    EXPECT_EQ(listener.saved, 1);
    // SetModified changed no page, yet the save still writes different bytes, which proves that
    // the file was really rewritten.
    EXPECT_NE(readAll(path), before);
    EXPECT_TRUE(isValidPdf(path));
    EXPECT_FALSE(enabled(qx::view::kCmdSave));
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 0);
}

TEST_F(FileCommandsTest, SaveOnAReadOnlyFileOffersSaveAsAfterTheMessage)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    // Permission bits do not bind every user; a superuser can write the file regardless, and then
    // the read-only route cannot be reached.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "the file stays writable for this user";
    facade->SetModified();
    const QByteArray before = readAll(path);

    // Cancel at the message: nothing is written, no dialog follows.
    program.Prompter().answerMessageBox(qx::platform::IDCANCEL);
    // The answer is queued before the command, because the message box is answered while
    // ExecuteCommand is still running.
    view->ExecuteCommand(qx::view::kCmdSave);
    ASSERT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    const auto box = program.Prompter().records(PromptKind::MessageBox).value(0);
    EXPECT_EQ(box.text, qx::document::ProgramText(5040));
    EXPECT_EQ(box.flags, 0x41u);
    EXPECT_EQ(program.Prompter().count(PromptKind::SaveFile), 0);
    EXPECT_EQ(readAll(path), before);

    // OK: the save-as dialog's file is written.
    const QString target = QDir(program.Folder()).filePath(QStringLiteral("elsewhere.pdf"));
    program.Prompter().answerMessageBox(qx::platform::IDOK);
    program.Prompter().answerSaveFile(target);
    view->ExecuteCommand(qx::view::kCmdSave);
    // Prompt counts add up over the whole test: this was 0 after the cancelled attempt, so 1 means
    // exactly one dialog for this one.
    EXPECT_EQ(program.Prompter().count(PromptKind::SaveFile), 1);
    EXPECT_TRUE(isValidPdf(target));
    // Saving elsewhere must leave the read-only original as it was.
    EXPECT_EQ(readAll(path), before);
}

TEST_F(FileCommandsTest, SaveAsShowsTheProgramsDialogWithItsSettingsButton)
{
    // With the real dialogs in place, Save As is the program's own dialog.
    qx::platform::ScopedPrompter real(nullptr);
    const QString target = QDir(program.Folder()).filePath(QStringLiteral("chosen"));
    bool seen = false;
    // The dialog runs its own event loop inside OnCommand, so the test can reach it just from a
    // callback. An interval of 0 fires on each turn of that loop.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the dialog is touched, so events handled while it is driven cannot enter
        // this callback again.
        watch.stop();
        auto* dialog = qobject_cast<CPDF_DlgFileSaveAs*>(modal);
        seen = dialog != nullptr;
        if (dialog && dialog->SettingsButton()) {
            EXPECT_FALSE(dialog->SettingsButton()->isEnabled());  // PDF: no settings
            EXPECT_EQ(qx::shell::LastSaveAsChoice().code, 0);
            EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral(".pdf")));
            // The name is given without a suffix on purpose; the file is later looked for as
            // "chosen.pdf".
            dialog->selectFile(target);
            // QFileDialog narrows accept() to protected. Through QDialog it is public, and the
            // virtual call still reaches the dialog's own override.
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            // Any other modal dialog, or a save dialog without the settings button, is dismissed.
            // Left open, it would keep OnCommand from returning and hang the test.
            other->reject();
        }
    });
    // Must run before the command, which blocks until the dialog closes.
    watch.start();
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(seen);
    // The chosen name gains ".pdf" and the file is written.
    EXPECT_TRUE(isValidPdf(target + QStringLiteral(".pdf")));
    EXPECT_EQ(program.Prompter().count(PromptKind::SaveFile), 0);
}

TEST_F(FileCommandsTest, ReloadAsksOnlyAfterAChangeOnDiskAndReopensWithoutTheSaveQuestion)
{
    // Unchanged on disk: nothing, not even after our own save.
    view->ExecuteCommand(qx::view::kCmdReload);
    // The program's own save also changes the file on disk, and Reload must not take that for a
    // change made by others.
    facade->SetModified();
    view->ExecuteCommand(qx::view::kCmdSave);
    view->ExecuteCommand(qx::view::kCmdReload);
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 0);

    // Three pages against the two that are open, so the page count alone tells which content is
    // shown.
    changeOnDisk(3);
    const QString shown = QDir::toNativeSeparators(path);
    QString product;
    program.Host()->GetProductDisplayName(product);
    // The expected text below replaces the first two characters by position, which holds just as
    // long as the message begins with its placeholder.
    ASSERT_TRUE(qx::document::ProgramText(5173).startsWith(QLatin1String("%s")));

    // Modified: the question names the file and the product; No keeps everything.
    facade->SetModified();
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    view->ExecuteCommand(qx::view::kCmdReload);
    ASSERT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    auto box = program.Prompter().records(PromptKind::MessageBox).value(0);
    EXPECT_EQ(box.flags, 0x24u);
    // The path goes in by position and the product in the second step. Replacing "%s" by the path
    // directly would fill every placeholder with it, as QString::replace changes all occurrences.
    EXPECT_EQ(box.text,
        qx::document::ProgramText(5173).replace(0, 2, shown).replace(QLatin1String("%s"), product));
    EXPECT_EQ(program.PageCount(), 2);

    // Yes: the frame closes without asking to save and the new content is shown.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    view->ExecuteCommand(qx::view::kCmdReload);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageCount() == 3; }));
    // One question from the earlier No and one from this Yes. A question about saving would have
    // made it 3.
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 2);
    EXPECT_EQ(program.Prompter().count(PromptKind::SaveFile), 0);
    // The discarded changes were not written over the new file on the way out.
    EXPECT_EQ(readAll(path), ProgramFixture::PdfBytes(3));
}

TEST_F(FileCommandsTest, ReloadOfAnUnmodifiedDocumentAsksWithThePathOnly)
{
    changeOnDisk(1);
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    view->ExecuteCommand(qx::view::kCmdReload);
    ASSERT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    // Without changes to lose, a different message is used, and the path is its one inserted
    // value.
    EXPECT_EQ(program.Prompter().records(PromptKind::MessageBox).value(0).text,
        qx::document::ProgramText(5543).replace(
            QLatin1String("%s"), QDir::toNativeSeparators(path)));
}

TEST_F(FileCommandsTest, MailCopyOfAChangedDocumentIsAPrivateFileAndTheDocumentStaysAsItWas)
{
    QString target;
    QString name;
    BOOL temporary = 0;
    BOOL saved = 0;
    // An unmodified document needs no copy: the call returns 0 and leaves the target empty.
    EXPECT_EQ(doc->SaveToTempFile(target, name, &temporary, &saved), 0);
    EXPECT_TRUE(target.isEmpty());

    facade->SetModified();
    const QString title = doc->GetTitle();
    const QByteArray before = readAll(path);
    // Its view stays null, so it counts the notifications without starting another save.
    SaveListener listener;
    program.Host()->RegisterDocEventHandler(&listener);
    // An empty name and a bare ".pdf" both count as no name and get one built from the product
    // name and a program text; "a.pdf" is kept as it is.
    for (const QString& proposed : {QString(), QStringLiteral(".pdf"), QStringLiteral("a.pdf")}) {
        SCOPED_TRACE(proposed.toStdString());
        target.clear();
        name = proposed;
        // Reset on each round, so the flags checked below come from this call.
        temporary = saved = 0;
        ASSERT_EQ(doc->SaveToTempFile(target, name, &temporary, &saved), 1);
        EXPECT_EQ(temporary, 1);
        EXPECT_EQ(saved, 1);
        const QFileInfo info(target);
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("rlx")));
        // Qt keeps the group's permission bits in 0x0070 and those of other users in 0x0007, so
        // the mask requires both sets to be empty.
        EXPECT_EQ(info.permissions() & 0x0077, 0) << "readable by others";
        EXPECT_TRUE(isValidPdf(target));
        // Each round creates a file in the system's temporary folder, outside the test's own, so
        // it is removed here.
        QFile::remove(target);
        QByteArray product;
        program.Host()->GetProductName(product);
        EXPECT_EQ(name,
            proposed == QLatin1String("a.pdf") ? proposed
                                               : QString::fromUtf8(product) + QLatin1Char(' ') +
                    qx::document::ProgramText(5037) + QStringLiteral(".pdf"));
    }
    program.Host()->UnregisterDocEventHandler(&listener);
    // Each copy is announced as a save, although the document itself stays modified and keeps its
    // path and title.
    EXPECT_EQ(listener.saved, 3);
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 0);
    EXPECT_EQ(doc->GetMfcPathName(), path);
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_TRUE(facade->IsModified());
    EXPECT_EQ(readAll(path), before);
}

TEST_F(FileCommandsTest, EmailTellsTheUserToAttachTheFileAndStartsTheMailProgram)
{
    QList<QUrl> opened;
    // While this object lives, URLs go to the lambda, so no real mail program starts. Returning
    // true reports the URL as opened.
    qx::shell::ScopedUrlOpener opener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    program.MainFrame()->OnCommand(qx::view::kCmdEmail);
    ASSERT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().records(PromptKind::MessageBox).value(0).text,
        qx::document::ProgramText(19714));
    ASSERT_EQ(opened.size(), 1);
    // The address carries neither recipient nor attachment, which is why the message asks the user
    // to attach the file.
    EXPECT_EQ(opened.value(0).toString(), QStringLiteral("mailto:"));
}

}  // namespace

namespace {

TEST_F(FileCommandsTest, PropertiesRunsTheInstalledDialogAndIsGreyWithoutOne)
{
    // The program installs its document properties dialog as it starts.
    EXPECT_TRUE(enabled(qx::view::kCmdProperties));
    // The dialog is a setting of the whole program and not of one view; an empty function removes
    // it.
    qx::view::SetDocumentPropertiesDialog({});
    EXPECT_FALSE(enabled(qx::view::kCmdProperties));
    EXPECT_FALSE(program.MainFrame()->IsCommandEnabled(qx::view::kCmdProperties));
    QList<CPE_View*> shown;
    qx::view::SetDocumentPropertiesDialog([&](CPE_View* v) { shown << v; });
    EXPECT_TRUE(enabled(qx::view::kCmdProperties));
    program.MainFrame()->OnCommand(qx::view::kCmdProperties);
    // The installed lambda refers to the local list, so it must be removed before the test
    // returns.
    qx::view::SetDocumentPropertiesDialog({});
    EXPECT_EQ(shown, QList<CPE_View*>({view}));
    EXPECT_FALSE(enabled(qx::view::kCmdProperties));
}

TEST_F(FileCommandsTest, TheNamedCommandFlagsAndTheFrameCommandsDecideTheirUpdates)
{
    struct Case {
        int id;
        bool enabled;
    };
    // These commands are enabled on a document just opened, with no change made and no flag set.
    const Case defaults[] = {{qx::view::kCmdSaveAs, true}, {qx::view::kCmdEmail, true},
        {qx::view::kCmdCloseAll, true}, {qx::view::kCmdExit, true}};
    for (const Case& c : defaults)
        EXPECT_EQ(enabled(c.id), c.enabled) << c.id;

    // A flag of 0 greys the command that goes by that name, in the view and under the main frame's
    // ids as well.
    facade->SetCommandFlag("SaveAs", 0);
    facade->SetCommandFlag("Email", 0);
    EXPECT_FALSE(enabled(qx::view::kCmdSaveAs));
    EXPECT_FALSE(enabled(qx::view::kCmdEmail));
    EXPECT_FALSE(program.MainFrame()->IsCommandEnabled(kCmdFileSaveAsAlt));
    EXPECT_FALSE(program.MainFrame()->IsCommandEnabled(qx::view::kCmdEmail));
    // Setting the flag back to 1 lifts the block, so it does not lock the command for good.
    facade->SetCommandFlag("SaveAs", 1);
    EXPECT_TRUE(enabled(qx::view::kCmdSaveAs));
}

TEST_F(FileCommandsTest, TheConverterCommandsReportTheMissingConverterOrDoNothing)
{
    // The three ids after kCmdOcr report themselves as handled but show nothing, while kCmdOcr
    // itself gives a message.
    for (int id : {qx::view::kCmdOcr + 1, qx::view::kCmdOcr + 2, qx::view::kCmdOcr + 3})
        EXPECT_TRUE(view->ExecuteCommand(id)) << id;
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 0);
    view->ExecuteCommand(qx::view::kCmdOcr);
    ASSERT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    EXPECT_EQ(program.Prompter().records(PromptKind::MessageBox).value(0).text,
        QStringLiteral("OCR is NULL"));
}

TEST_F(FileCommandsTest, CloseOfADocumentInSplitPanesClosesItsFrameOnce)
{
    CPE_ChildFrame* frame = program.ActiveFrame();
    ASSERT_NE(frame, nullptr);
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_GE(frame->GetPaneViews().size(), 2);
    facade->SetModified();
    // One queued answer, for the one question expected; declining to save lets the close go ahead.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    auto* pane = qx::shell::AsDocumentView(frame->GetPaneViews().value(1));
    ASSERT_NE(pane, nullptr);
    // Closed from the second pane, not the first, to show that any pane's Close takes down the
    // whole frame.
    pane->ExecuteCommand(qx::view::kCmdClose);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return CPE_ChildFrame::AllFrames().isEmpty(); }));
    // At least two panes show the modified document, yet the question about it comes once and not
    // once per pane.
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
}

}  // namespace
