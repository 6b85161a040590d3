// The common dialogs of the running program: the open-password prompt of a protected file, and
// the dialogs of IGlobalWnd opened over the main frame and answered with real input.
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "document/content_provider.h"
#include "editing/cmdlg_color_panel.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_form_actions.h"
#include "editing/cmdlg_goto_page.h"
#include "editing/cmdlg_icon_browser.h"
#include "editing/cmdlg_js_dialog.h"
#include "editing/cmdlg_module.h"
#include "editing/global_wnd.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <deque>
#include <functional>

namespace {

using qx::test::ProgramFixture;

// Answers the modal dialogs the program shows, one step per dialog, once each dialog is up; a
// dialog without a step is cancelled. Records the main text of every dialog.
class DialogScript : public QObject {
public:
    // A filter on the application object sees the events of all objects in the GUI thread, so
    // dialogs created deep inside the program are caught without a pointer to them. The
    // application object has to exist before a script is made.
    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    // Taken from the front, one for each dialog shown. A step that has to answer the same dialog
    // twice must do so itself, because a dialog gets only one step.
    std::deque<std::function<void(QDialog*)>> steps;
    // Filled only for dialogs that carry one of the two message labels, so an index here need not
    // match the same index in parents.
    QStringList messages;
    // One entry for each dialog at its first show, null for a dialog without a parent.
    QList<QWidget*> parents;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other widgets and events are passed over. A dialog that is hidden and shown again counts
        // once, so it neither uses up a second step nor adds a second parent.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || m_seen.contains(dialog))
            return false;
        m_seen.append(dialog);
        parents.append(dialog->parentWidget());
        // The step is taken now and not in the timer, so steps follow the order in which the
        // dialogs are shown. It stays empty when the queue has run out, which leads to the reject
        // below.
        std::function<void(QDialog*)> step;
        if (!steps.empty()) {
            step = std::move(steps.front());
            steps.pop_front();
        }
        // The dialog may be gone by the time the timer fires, hence the guarded pointer.
        QPointer<QDialog> guarded = dialog;
        // The zero timer fires from the event loop, so the answer comes after the show event has
        // been handled and, for a modal dialog, inside that dialog's own loop. With the dialog as
        // context the call is dropped if the dialog dies first. The lambda uses this, so the
        // script must outlive the dialogs it answers.
        QTimer::singleShot(0, dialog, [this, guarded, step] {
            if (!guarded)
                return;
            // The message of the module's prompt (2293) or of the program's Password (1857).
            if (auto* label = findById<QLabel>(guarded, 2293))
                messages.append(label->text());
            else if (auto* message = findById<QLabel>(guarded, 1857))
                messages.append(message->text());
            // A step closes the dialog itself, usually through clickOk. Nothing here does it
            // afterwards, and a modal call under test returns only once its dialog is closed.
            if (step)
                step(guarded);
            else
                guarded->reject();
        });
        // The event is only observed; returning true would keep the dialog from getting its own
        // show event.
        return false;
    }

public:
    // Searches all descendants by control id, not by object name, and gives null when no child of
    // type T has that id. The type matters: a label and a button with the same id are told apart
    // by T.
    template <class T> static T* findById(QWidget* dialog, int id)
    {
        for (T* child : dialog->findChildren<T*>())
            if (qx::host::GetDlgCtrlID(child) == id)
                return child;
        return nullptr;
    }
    static void clickOk(QDialog* dialog)
    {
        // Control id 1 is the OK button. A real click is used instead of accept(), so the dialog's
        // own checks run and may keep it open.
        if (auto* ok = findById<QPushButton>(dialog, 1))
            QTest::mouseClick(ok, Qt::LeftButton);
    }
    // Types into the dialog's first line edit and presses OK.
    static std::function<void(QDialog*)> typeAndOk(const QString& text)
    {
        // The text is captured by value because the step runs later, when the caller's string may
        // be gone. The lambda returns void, which the fatal ASSERT macros require.
        return [text](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, text);
            clickOk(dialog);
        };
    }

private:
    // Guarded pointers turn null when a dialog is destroyed, so a later dialog that happens to get
    // the same address is not taken for one already seen.
    QList<QPointer<QDialog>> m_seen;
};

// Writes a three-page document encrypted with AES-256 to path. An empty result means the source
// PDF could not be opened; the callers check for that before they go on.
QString writeAes(const QString& path, const QString& userPassword)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(3));
    if (!opened)
        return {};
    qx::pdfcore::SaveOptions options;
    options.encryption = qx::pdfcore::Encryption::Aes256;
    options.userPassword = userPassword;
    // Differs from the user password, so the tests that type "user" open the file by the user
    // password alone.
    options.ownerPassword = QStringLiteral("owner-secret");
    qx::pdfcore::saveToFile(opened.document, path, options);
    return path;
}

class CommonDialogsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's own prompt, not the fixture's Cancel.
        qx::document::SetPasswordDialog({});
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use program
        // and dialogs without checking them again.
        ASSERT_TRUE(program.Start());
        dialogs = GetGlobalWndInterface(program.Host());
        ASSERT_NE(dialogs, nullptr);
    }
    QWidget* frame() const { return program.MainFrame(); }

    ProgramFixture program;
    // Borrowed from the running program and not deleted here.
    IGlobalWnd* dialogs = nullptr;
};

TEST_F(CommonDialogsProgram, OpeningAProtectedFileAsksUntilTheRightPassword)
{
    const QString path =
        writeAes(program.Folder() + QStringLiteral("/secret.pdf"), QStringLiteral("user"));
    ASSERT_FALSE(path.isEmpty());
    DialogScript script;
    // Two steps mean two separate dialogs: the wrong password closes the first prompt and a new
    // one is shown for the second try.
    script.steps.push_back(DialogScript::typeAndOk(QStringLiteral("wrong")));
    script.steps.push_back(DialogScript::typeAndOk(QStringLiteral("user")));
    // Taken as a baseline, so boxes shown while the program started do not count.
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    ASSERT_TRUE(program.Open(path));
    ASSERT_NE(program.ActiveView(), nullptr);
    EXPECT_EQ(program.PageCount(), 3);
    // The program's Password dialog asks, not the module's prompt.
    const QString prompt = QStringLiteral(
        "'secret.pdf' is password protected. Please enter a password to open this document.");
    // Comparing the whole list also proves that there were exactly two prompts and that the text
    // does not change after a wrong password.
    EXPECT_EQ(script.messages, (QStringList {prompt, prompt}));
    // The wrong password was reported between the two prompts.
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);
}

TEST_F(CommonDialogsProgram, CancellingThePasswordOpensNothing)
{
    const QString path =
        writeAes(program.Folder() + QStringLiteral("/secret.pdf"), QStringLiteral("user"));
    DialogScript script;  // no steps: the prompt is cancelled
    EXPECT_FALSE(program.Open(path));
    EXPECT_EQ(program.ActiveView(), nullptr);
    // A single prompt: cancelling ends the attempt, unlike a wrong password, which asks again.
    EXPECT_EQ(script.messages.size(), 1);
}

TEST_F(CommonDialogsProgram, AskPasswordHandsBackOnlyOnOk)
{
    DialogScript script;
    // A marker value: the queue is empty, so the first prompt is rejected and the string must come
    // back as it was.
    QString out = QStringLiteral("kept");
    EXPECT_EQ(dialogs->AskPassword(QStringLiteral("a.pdf"), 1, &out, QString()), 0);
    EXPECT_EQ(out, QStringLiteral("kept"));

    script.steps.push_back(DialogScript::typeAndOk(QStringLiteral("s3cret")));
    // The last argument replaces the standard text: "Mine." appears word for word, while the empty
    // string in the first call gave the text built for mode 1.
    EXPECT_EQ(dialogs->AskPassword(QStringLiteral("a.pdf"), 0, &out, QStringLiteral("Mine.")), 1);
    EXPECT_EQ(out, QStringLiteral("s3cret"));
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages[0].contains(QStringLiteral("Permission Password")));
    EXPECT_EQ(script.messages[1], QStringLiteral("Mine."));
    // AskPassword takes no parent argument, so the module itself has to put the dialog over the
    // main frame.
    EXPECT_EQ(script.parents.value(0), frame());
}

TEST_F(CommonDialogsProgram, UrlDialogKeepsAHistory)
{
    IReader_RegistryManager* registry = program.Host()->GetRegistryManager();
    ASSERT_NE(registry, nullptr);
    const QString section = QString::fromUtf16(qx::editing::kUrlHistorySection);
    // Reads the whole section as "name=value" strings. Sorting makes two snapshots comparable
    // whatever order the registry lists its values in.
    auto history = [&] {
        QStringList entries;
        for (int i = 0, n = registry->GetValueCount(section); i < n; ++i) {
            const QString name = registry->GetValueName(section, i);
            entries << name + u'=' + registry->GetProfileString(section, name, QString());
        }
        entries.sort();
        return entries;
    };
    // Builds a step that replaces the combo's text and presses OK. Clearing comes first because
    // the typed keys would otherwise be added to the address already there.
    auto enter = [](const QString& text) {
        return [text](QDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), text);
            DialogScript::clickOk(dialog);
        };
    };
    DialogScript script;
    // Blanks only keep the dialog open; then an address.
    script.steps.push_back([enter](QDialog* dialog) {
        // The step made by enter is called at once on the same dialog. It can run twice here
        // because OK with only blanks does not close the dialog.
        enter(QStringLiteral("   "))(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // The blanks around the address are typed on purpose; the result below comes back trimmed.
        enter(QStringLiteral("  http://example.com/page "))(dialog);
    });
    QString url = QStringLiteral("http://start");
    ASSERT_EQ(dialogs->EditURL(frame(), &url), 1);
    EXPECT_EQ(url, QStringLiteral("http://example.com/page"));

    // A prefix of a listed address adds no entry; another address goes first.
    script.steps.push_back(enter(QStringLiteral("http://EXAMPLE")));
    ASSERT_EQ(dialogs->EditURL(frame(), &url), 1);
    EXPECT_EQ(url, QStringLiteral("http://EXAMPLE"));
    script.steps.push_back(enter(QStringLiteral("https://other.org")));
    ASSERT_EQ(dialogs->EditURL(frame(), &url), 1);
    EXPECT_EQ(history().size(), 2);
    // L0 holds the newest address, and the older one has moved on to L1.
    EXPECT_EQ(registry->GetProfileString(section, QStringLiteral("L0"), QString()),
        QStringLiteral("https://other.org"));
    EXPECT_EQ(registry->GetProfileString(section, QStringLiteral("L1"), QString()),
        QStringLiteral("http://example.com/page"));

    // Cancel hands back nothing and leaves the history alone.
    const QStringList before = history();
    // No step is left in the script, so the next dialog is rejected.
    url = QStringLiteral("unchanged");
    EXPECT_EQ(dialogs->EditURL(frame(), &url), 0);
    EXPECT_EQ(url, QStringLiteral("unchanged"));
    EXPECT_EQ(history(), before);
}

TEST_F(CommonDialogsProgram, FileFormatChooserOffersTheGivenFormats)
{
    DialogScript script;
    QStringList offered;
    // The combo is read while the dialog is up, since it may be gone when ChooseFileFormat
    // returns. The list is captured by reference and must therefore outlive the step.
    script.steps.push_back([&offered](QDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        EXPECT_EQ(combo->currentText(), QStringLiteral("XML Files (*.xml)"));
        // Moves from the second entry to the first, from XML to XDP.
        QTest::keyClick(combo, Qt::Key_Up);
        DialogScript::clickOk(dialog);
    });
    int index = 1;
    // Index goes in and comes out as a format number, not as a position in the combo. From {4, 1,
    // 9} the chooser offers 4 (XDP) and 1 (XML), while 9 yields no entry. Index 1 preselects XML,
    // and one key up gives 4.
    ASSERT_EQ(dialogs->ChooseFileFormat(frame(), {4, 1, 9}, &index), 1);
    EXPECT_EQ(offered,
        (QStringList {QStringLiteral("XDP Files (*.xdp)"), QStringLiteral("XML Files (*.xml)")}));
    EXPECT_EQ(index, 4);
    // The result is 0 and index keeps the 4 of the previous call.
    EXPECT_EQ(dialogs->ChooseFileFormat(frame(), {0, 2}, &index), 0);
    EXPECT_EQ(index, 4);
}

TEST_F(CommonDialogsProgram, FileBoxesGoThroughThePromptLayer)
{
    qx::platform::ScriptedPrompter& prompter = program.Prompter();
    const QString chosen = program.MakePdf(1);
    QString path = QStringLiteral("untouched");
    // No answer has been queued for the prompter, so the box counts as cancelled and path is left
    // alone.
    EXPECT_EQ(dialogs->BrowseForFile(frame(), &path), 0);
    EXPECT_EQ(path, QStringLiteral("untouched"));
    prompter.answerOpenFile({chosen});
    EXPECT_EQ(dialogs->BrowseForFile(frame(), &path), 1);
    EXPECT_EQ(path, chosen);
    EXPECT_EQ(prompter.last().filter, QStringLiteral("All Files (*)"));

    // Form data: the save box starts with the FDF entry, the open box offers no CSV entry.
    const QString fdf = program.Folder() + QStringLiteral("/answers.fdf");
    prompter.answerSaveFile(fdf);
    // The path goes in as the suggestion for the save box. The box receives only its last part, as
    // the file name check below shows.
    path = fdf;
    // The second argument picks the box: 0 saves, 1 opens.
    EXPECT_EQ(dialogs->ChooseFormDataFile(frame(), 0, &path, 1), 1);
    EXPECT_EQ(prompter.last().kind, qx::platform::PromptKind::SaveFile);
    EXPECT_EQ(prompter.last().fileName, QStringLiteral("answers.fdf"));
    EXPECT_TRUE(prompter.last().filter.startsWith(QStringLiteral("FDF Files (*.fdf)")));
    // No open answer is queued this time, so the call returns 0 and path keeps the saved name.
    EXPECT_EQ(dialogs->ChooseFormDataFile(frame(), 1, &path, 1), 0);
    EXPECT_EQ(prompter.last().kind, qx::platform::PromptKind::OpenFile);
    EXPECT_FALSE(prompter.last().filter.contains(QStringLiteral("CSV")));
    EXPECT_EQ(path, fdf);
}

TEST_F(CommonDialogsProgram, ConfirmLargeFileAsksOnlyOverALimit)
{
    qx::platform::ScriptedPrompter& prompter = program.Prompter();
    const QString exact = program.Folder() + QStringLiteral("/exact.bin");
    const QString over = program.Folder() + QStringLiteral("/over.bin");
    // 1048576 bytes are exactly 1 MB (1024 * 1024) and still within the limit; one byte more is
    // over it.
    for (const auto& [file, size] : {std::pair {exact, 1048576}, std::pair {over, 1048577}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing gives the file its length without writing any content. Only the size matters,
        // as neither file is opened as a PDF.
        ASSERT_TRUE(f.resize(size));
    }
    const QString threePages = program.MakePdf(3, QStringLiteral("three.pdf"));
    qx::pdfcore::OpenResult doc = qx::pdfcore::Document::open(threePages);
    ASSERT_TRUE(doc);

    const int boxes = prompter.count(qx::platform::PromptKind::MessageBox);
    int answer = -1;
    int keep = -1;
    // The last two arguments are the limits, 10 pages and 1 MB. The result is 1 when the file
    // stays within both, and 0 when it exceeds one. Without a document only the size can count.
    EXPECT_EQ(dialogs->ConfirmLargeFile(nullptr, exact, 1, &answer, 1, &keep, 10, 1), 1);
    // Three pages against a limit of 3 are not over it, so both limits are inclusive.
    EXPECT_EQ(dialogs->ConfirmLargeFile(&doc.document, threePages, 1, &answer, 1, &keep, 3, 1), 1);
    EXPECT_EQ(keep, 0);
    // With 0 as the third argument a file over the limit is reported by the result alone: no box
    // appears and answer keeps its -1.
    EXPECT_EQ(dialogs->ConfirmLargeFile(nullptr, over, 0, &answer, 1, &keep, 10, 1), 0);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(prompter.count(qx::platform::PromptKind::MessageBox), boxes);

    // The second value is the state of the check box, which comes back through keep.
    prompter.answerMessageBox(qx::platform::IDYES, 1);
    EXPECT_EQ(dialogs->ConfirmLargeFile(nullptr, over, 1, &answer, 1, &keep, 10, 1), 0);
    EXPECT_EQ(answer, qx::platform::IDYES);
    EXPECT_EQ(keep, 1);
    // A copy, so the checks below keep looking at this box whatever the prompter records next.
    const qx::platform::PromptRecord box = prompter.last();
    // The mask leaves only the button set, so other flag bits do not disturb the comparison.
    EXPECT_EQ(box.flags & qx::platform::MB_TYPEMASK, qx::platform::MB_YESNO);
    EXPECT_TRUE(box.checkBox);
    EXPECT_EQ(box.checkText, QStringLiteral("Keep the same operation for the next files. "));
    EXPECT_TRUE(
        box.text.startsWith(QStringLiteral("The file size of \"over.bin\" is larger than 1 MB.")))
        << qPrintable(box.text);

    // Pages first; no check box without a keep-choice output.
    prompter.answerMessageBox(qx::platform::IDNO);
    // Both limits are exceeded here: the document has 3 pages against 2, and over.bin is larger
    // than 1 MB. The page count comes from the document and the quoted name from the path, which
    // need not belong together.
    EXPECT_EQ(dialogs->ConfirmLargeFile(&doc.document, over, 1, &answer, 0, nullptr, 2, 1), 0);
    EXPECT_EQ(answer, qx::platform::IDNO);
    EXPECT_FALSE(prompter.last().checkBox);
    EXPECT_TRUE(prompter.last().text.startsWith(
        QStringLiteral("The pages of \"over.bin\" are more than 2.")));
}

TEST_F(CommonDialogsProgram, ModelessDialogsCloseWithTheirOwner)
{
    // AddModelessDialog and CountModelessDialogs are called on the concrete module, so the
    // interface pointer has to be cast down first.
    auto* module = dynamic_cast<CPDE_CMDlg_Module*>(dialogs);
    ASSERT_NE(module, nullptr);
    // These owners are invented addresses that serve only as keys to compare. Any code reached
    // from this test must not dereference them.
    auto* ownerA = reinterpret_cast<IPDE_DocView*>(0x10);
    auto* ownerB = reinterpret_cast<IPDE_DocView*>(0x20);
    // The guarded pointers show whether a dialog has really been destroyed. The one for owner B is
    // registered between the two of owner A, so closing A's must also work when its entries are
    // not next to each other.
    QPointer<QWidget> a1 = new QWidget(frame(), Qt::Tool);
    QPointer<QWidget> b = new QWidget(frame(), Qt::Tool);
    QPointer<QWidget> a2 = new QWidget(frame(), Qt::Tool);
    module->AddModelessDialog(a1, ownerA);
    module->AddModelessDialog(b, ownerB);
    module->AddModelessDialog(a2, ownerA);
    dialogs->CloseModelessDialogs(ownerA);
    // No event loop runs between the close and this check, so the dialogs must be deleted within
    // the call; a deferred deletion would fail here.
    EXPECT_TRUE(a1.isNull());
    EXPECT_TRUE(a2.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(module->CountModelessDialogs(), 1);

    // The reserved operations answer 0 and change nothing.
    EXPECT_EQ(dialogs->ReservedE(QStringLiteral("x")), 0);
}

TEST_F(CommonDialogsProgram, ColorPanelsChooseByKeyClickAndColourDialog)
{
    // Packs a colour with red in the lowest byte: rgb(255, 128, 0) gives 0x0080FF.
    auto rgb = [](int r, int g, int b) { return COLORREF(r | g << 8 | b << 16); };
    // The anchor: a button-sized rectangle at the frame's top left, in screen coordinates.
    const QRect anchor(frame()->mapToGlobal(QPoint(20, 40)), QSize(60, 20));
    QList<QPoint> panelsAt;
    // Makes a step that notes where the panel stands and then sends the keys. The position is read
    // first because the last key may close the panel. The keys are copied, but panelsAt is held by
    // reference.
    auto key = [&](QList<int> keys) {
        return [&panelsAt, keys](QDialog* panel) {
            panelsAt.append(panel->pos());
            for (int k : keys)
                QTest::keyClick(panel, Qt::Key(k));
        };
    };
    DialogScript script;

    // Mode 0: red, one step right (the next hue of the same row), Enter.
    script.steps.push_back(key({Qt::Key_Right, Qt::Key_Return}));
    COLORREF color = 0;
    EXPECT_EQ(dialogs->PickColor(frame(), anchor, rgb(255, 0, 0), &color), 1);
    EXPECT_EQ(color, rgb(255, 128, 0));
    EXPECT_EQ(script.parents.value(0), frame());
    ASSERT_EQ(panelsAt.size(), 1);
    // The panel's top left corner sits on the row just below the anchor. The sum is used because
    // QRect::bottom() is one less than y plus height.
    EXPECT_EQ(panelsAt[0], QPoint(anchor.x(), anchor.y() + anchor.height()));

    // Escape hands back nothing.
    script.steps.push_back(key({Qt::Key_Escape}));
    // A marker no colour choice in this test produces, so a write after Escape would show.
    color = 7;
    EXPECT_EQ(dialogs->PickColor(frame(), anchor, rgb(255, 0, 0), &color), 0);
    EXPECT_EQ(color, 7u);

    // Mode 1: a click on "no color" gives the flag and white.
    script.steps.push_back([](QDialog* dialog) {
        // The cast is unchecked and relies on PickColorOrNone showing a CPDE_CMDlg_ColorPanel. It
        // is needed to ask for the rectangle of cell 0, the "no color" cell.
        auto* panel = static_cast<CPDE_CMDlg_ColorPanel*>(dialog);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->GetCellRect(0).center());
    });
    int none = 0;
    EXPECT_EQ(dialogs->PickColorOrNone(frame(), anchor, 0, rgb(0, 0, 255), &none, &color), 1);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(color, 0xFFFFFFu);

    // A colour off the grid makes "other colors" hot; Enter asks the colour dialog.
    int hot = -1;
    script.steps.push_back([&hot](QDialog* dialog) {
        // Read before Enter, because the panel may no longer exist after it.
        hot = static_cast<CPDE_CMDlg_ColorPanel*>(dialog)->GetHotCell();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    // The colour dialog is answered by the prompter and not by the script, so this must be queued
    // before the panel opens.
    program.Prompter().answerColor(QColor(10, 20, 30));
    EXPECT_EQ(dialogs->PickColorOrNone(frame(), anchor, 0, rgb(1, 2, 3), &none, &color), 1);
    EXPECT_EQ(hot, CPDE_CMDlg_ColorPanel::kOtherColorsCell);
    // Still 1 from the call before, so the 0 shows that picking a real colour resets the flag.
    EXPECT_EQ(none, 0);
    EXPECT_EQ(color, rgb(10, 20, 30));
}

TEST_F(CommonDialogsProgram, FormActionDialogsWorkOnTheOpenForm)
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 10 10] ";
    const QString path = program.Folder() + QStringLiteral("/form.pdf");
    {
        // The inner block closes the file, and so flushes it, before the program opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The strings become objects 1 to 6 in order, which is what references such as "4 0 R"
        // count on; inserting an object means renumbering them. The flag value 65536 makes "go" a
        // push button.
        f.write(qx::forms::test::makePdf({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R] >>",
            "<< " + w + "/FT /Tx /T (name) >>",
            "<< " + w + "/FT /Btn /Ff 65536 /T (go) >>",
            "<< " + w + "/FT /Tx /T (city) >>",
        }));
    }
    ASSERT_TRUE(program.Open(path));
    qx::pdfcore::Document* doc = program.ActiveView()->GetDocFacade()->GetPDFDocument();
    ASSERT_NE(doc, nullptr);
    PDE_FormFieldList fields;
    qx::editing::ListFormFieldsByName(doc, &fields);
    // The push button is listed here too; it is the reset dialog that leaves it out. In name order
    // the fields are city, go, name, so fields[2] is "name".
    ASSERT_EQ(fields.size(), 3);

    DialogScript script;
    // Reset: the push button is left out; one item unchecked by hand.
    QStringList resetItems;
    script.steps.push_back([&resetItems](QDialog* dialog) {
        auto* tree = dialog->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        // The tree shows city before name, although the file defines them the other way round.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            resetItems << tree->topLevelItem(i)->text(0);
        // Item 0 is "city", so "name" remains as the only chosen field and all turns from 1 to 0.
        tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        DialogScript::clickOk(dialog);
    });
    int all = 1;
    PDE_FormFieldList chosen;
    EXPECT_EQ(dialogs->EditResetForm(frame(), doc, &all, &chosen), 1);
    EXPECT_EQ(resetItems, (QStringList {"city", "name"}));
    EXPECT_EQ(all, 0);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(qx::editing::FormFieldName(chosen[0]), QStringLiteral("name"));

    // Submit by e-mail: a bad address is refused with a warning and the dialog stays.
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    bool stayed = false;
    script.steps.push_back([&](QDialog* dialog) {
        auto* edit = DialogScript::findById<QLineEdit>(dialog, 2229);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("nobody"));
        DialogScript::clickOk(dialog);
        // Taken right after the refused OK and before the second try, which closes the dialog.
        stayed = dialog->isVisible();
        // Without this the second address would be typed behind "nobody".
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Forms@Example.com"));
        DialogScript::clickOk(dialog);
    });
    int format = 0, method = 0, anonymous = 1;
    QString address, user, password;
    // The values all and chosen carry over from the reset dialog, and accepting without touching
    // the field choice hands the same selection back.
    EXPECT_EQ(dialogs->EditSubmitForm(frame(), doc, &format, &method, &address, &all, &chosen,
                  &anonymous, &user, &password),
        1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);
    EXPECT_EQ(
        program.Prompter().last().text, QStringLiteral("Please enter a valid email address!"));
    EXPECT_EQ(address, QStringLiteral("Forms@Example.com"));
    EXPECT_EQ(all, 0);
    EXPECT_EQ(chosen.size(), 1);

    // Show/hide keeps the caller's field selected; the menu tree can only be cancelled.
    QString selected;
    script.steps.push_back([&selected](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        // The current item must be the field passed in by the caller. The dialog is then accepted
        // unchanged, so field has to come back as fields[2].
        selected = list->currentItem()->text();
        DialogScript::clickOk(dialog);
    });
    int show = 0;
    PDE_FormField field = fields[2];
    EXPECT_EQ(dialogs->EditShowHideField(frame(), doc, &show, &field), 1);
    EXPECT_EQ(selected, QStringLiteral("name"));
    EXPECT_EQ(show, 0);
    EXPECT_EQ(field, fields[2]);
    QByteArray menuItem("kept");
    // The script is out of steps, so this dialog is rejected and the marker text stays.
    EXPECT_EQ(dialogs->SelectMenuCommand(frame(), &menuItem), 0);
    EXPECT_EQ(menuItem, QByteArray("kept"));
    // Covers every dialog of this test, including the cancelled menu tree.
    for (QWidget* parent : script.parents)
        EXPECT_EQ(parent, frame());
}

// Records what the picker reports. The calls are kept as a list, so a second notification would be
// noticed and not just overwrite the first. The sink must live until the picker has closed.
struct PickerSink : IGW_GotoPageView_Notify {
    void OnPageViewChosen(BOOL chosen, void* userData, IPDE_PEDocument* doc, IPDE_PageView*,
        const PDE_ViewDest& dest) override
    {
        calls << chosen;
        data = userData;
        document = doc;
        destination = dest;
    }
    QList<int> calls;
    void* data = nullptr;
    IPDE_PEDocument* document = nullptr;
    PDE_ViewDest destination;
};

// The clean-up callback handed to the picker together with its user data. It counts its runs in
// the int behind data, so a double clean-up shows as 2.
void countDestroyed(void* data)
{
    ++*static_cast<int*>(data);
}

TEST_F(CommonDialogsProgram, GoToPagePickerStaysOpenAndPutsTheFirstViewBack)
{
    ASSERT_TRUE(program.Open(program.MakePdf(6, QStringLiteral("first.pdf"))));
    IPDE_PEDocument* first = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pageView = first->GetCurrentDocView()->GetCurrentPageView();
    ASSERT_NE(pageView, nullptr);
    // The scroll position each round has to return to, since all rounds share the same first
    // document.
    const int startY = program.ScrollY();
    // Looks the dialog up afresh each time, because it deletes itself after a button and a stored
    // pointer would dangle.
    auto picker = [&] { return frame()->findChild<CPDE_CMDlg_GotoPageDlg*>(); };

    const struct {
        const char* name;
        int button;       // 1 Set here, 2 Cancel
        bool closeOther;  // the second document is closed before the button
    } cases[] = {{"cancel", 2, false}, {"set here", 1, false}, {"other closed", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickerSink sink;
        int destroyed = 0;
        // The picker is modeless: the call returns while it is still open, and the result arrives
        // later through the sink. The address of destroyed serves both as the counter for the
        // callback and as the value the sink must get back.
        dialogs->ShowGoToPageDialog(pageView, &destroyed, countDestroyed, &sink);
        ASSERT_NE(picker(), nullptr);
        EXPECT_TRUE(picker()->isVisible());
        EXPECT_TRUE(
            DialogScript::findById<QLabel>(picker(), 2180)->text().startsWith("Go to where"));
        // The user scrolls the first document, then works in a second one.
        program.Key(Qt::Key_PageDown);
        program.Key(Qt::Key_PageDown);
        // The keys may take effect only after further events. The wait also makes sure the view
        // has really moved, as otherwise the restore check below would prove nothing.
        ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.ScrollY() != startY; }));
        ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("second.pdf"))));
        IPDE_PEDocument* second = program.ActiveView()->GetDocFacade();
        ASSERT_NE(second, first);
        program.Key(Qt::Key_PageDown);
        ASSERT_NE(picker(), nullptr);
        EXPECT_TRUE(picker()->isVisible());
        // Removes the second document under the open picker, which must then still be able to
        // cancel and return to the first one.
        if (c.closeOther) {
            ASSERT_TRUE(program.ActiveFrame()->CloseFrame());
            ProgramFixture::ProcessEvents();
        }
        QTest::mouseClick(DialogScript::findById<QPushButton>(picker(), c.button), Qt::LeftButton);
        ProgramFixture::ProcessEvents();
        // Processing events does not reliably run deletions posted with deleteLater(), so they are
        // delivered explicitly before the picker is checked to be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(destroyed, 1);
        // One notification for each picker: 1 for the set button, 0 for cancel.
        ASSERT_EQ(sink.calls, QList<int> {c.button == 1 ? 1 : 0});
        EXPECT_EQ(sink.data, &destroyed);
        // Setting reports the document that was active at the click, not the one the picker was
        // opened from; cancelling reports null.
        EXPECT_EQ(sink.document, c.button == 1 ? second : nullptr);
        // The first document is in front again with its earlier view.
        EXPECT_EQ(program.ActiveView()->GetDocFacade(), first);
        // Back at the start, up to the gap the view keeps above the first page when it goes
        // to a destination at that page's top.
        EXPECT_TRUE(ProgramFixture::WaitFor([&] {
            return std::abs(program.ScrollY() - startY) <= 8;
        })) << program.ScrollY()
            << " " << startY;
        // The first document is in front by now, so the second is activated before the active
        // frame is closed. This leaves only the first open for the next round; in the last case
        // the second is closed already.
        if (!c.closeOther) {
            program.Host()->ActivateDocument(second);
            ProgramFixture::ProcessEvents();
            ASSERT_TRUE(program.ActiveFrame()->CloseFrame());
            ProgramFixture::ProcessEvents();
        }
    }
}

TEST_F(CommonDialogsProgram, JavaScriptEditorHandsBackTheEditedScript)
{
    DialogScript script;
    script.steps.push_back([](QDialog* dialog) {
        auto* edit = dialog->findChild<CPDE_CMDlg_LineNumberEdit*>();
        ASSERT_NE(edit, nullptr);
        // The new text has to go behind the existing script, wherever the editor first puts its
        // cursor. The Return key then becomes the "\n" in the expected result.
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("this.print();"));
        DialogScript::clickOk(dialog);
    });
    QString text = QStringLiteral("app.alert(1);");
    EXPECT_EQ(dialogs->EditJavaScript(frame(), &text), 1);
    EXPECT_EQ(text, QStringLiteral("app.alert(1);\nthis.print();"));
    EXPECT_EQ(script.parents.value(0), frame());
    // Cancel keeps the caller's text.
    EXPECT_EQ(dialogs->EditJavaScript(frame(), &text), 0);
    EXPECT_EQ(text, QStringLiteral("app.alert(1);\nthis.print();"));
}

TEST_F(CommonDialogsProgram, IconBrowserHandsBackTheChosenImage)
{
    const QString image = program.Folder() + QStringLiteral("/icon.png");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(image));
    DialogScript script;
    script.steps.push_back([](QDialog* dialog) {
        // This button opens the file box, which the prompter answers at once, so the chosen image
        // is in place when OK is clicked.
        QTest::mouseClick(DialogScript::findById<QPushButton>(dialog, 2171), Qt::LeftButton);
        DialogScript::clickOk(dialog);
    });
    // Queued in advance, because the button is pressed while BrowseIconImage is still running.
    program.Prompter().answerOpenFile({image});
    QString path = QStringLiteral("old");
    // The image comes back twice, as the result and through path, which replaces "old".
    EXPECT_EQ(dialogs->BrowseIconImage(path, frame()), image);
    EXPECT_EQ(path, image);
    EXPECT_EQ(script.parents.value(0), frame());
    // Cancelled: empty.
    EXPECT_TRUE(dialogs->BrowseIconImage(path, frame()).isEmpty());
}

}  // namespace
