// The edit fields, the e-mail check, the file-type rule and the file gathering of the common
// dialogs.
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "editing/cmdlg_module.h"
#include "editing/cmdlg_spin_edit.h"
#include "host/app.h"
#include "host/lang.h"
#include "platform/prompts.h"
#include "viewer/platform_handler.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class FakeApp : public IPDE_App {
public:
    FakeApp()
        : m_system(CreateSysHandleModule(nullptr, this))
    {}
    ~FakeApp() override { m_system->Release(); }
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        return name == "SystemHandle" ? m_system : nullptr;
    }
    QString& LoadString(QString& out, IReader_ResourceProvider* provider, const QByteArray& section,
        int id) override
    {
        return LoadLangStringEx(out, provider, section, static_cast<unsigned>(id));
    }
    int& QueryLanguageId(int& out) override
    {
        out = languageId;
        return out;
    }
    int languageId = 0;

private:
    IPDE_Module* m_system;
};

class CommonDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        QGuiApplication::clipboard()->clear();
    }
    void type(QWidget* w, const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(w, c.toLatin1());
    }
    FakeApp app;
};

// ---- E-mail addresses

TEST_F(CommonDialogsTest, EmailListCheck)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"MAILTO:Ann.Lee@Example.com", true},
        {"a@example.com", false},       // one-character local part
        {"ab@ex--ample.com", false},    // "--" in a label
        {"ab@example", false},          // no "." in the domain
        {"ab@cd.ef;gh@ij.kl", true},    // ";" alone between addresses
        {"ab@cd.ef; gh@ij.kl", false},  // the second part begins with a blank
        {"", false},                    // no address
        {"ab..c@example.com", false},   // two marks in a row
        {"ab@cd.ef;;gh@ij.kl", true},   // empty parts are skipped
        {"ab@-cd.ef", false},           // a label begins with "-"
        {"a_b@c.d.ef", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmailList(QString::fromUtf8(c.text)) != 0, c.valid) << c.text;
}

// ---- Edit control

TEST_F(CommonDialogsTest, EditControlCopiesUnlessPasswordStyle)
{
    for (const bool password : {false, true}) {
        CPDE_CMDlg_EditCtrl edit;
        edit.SetApp(&app);
        if (password)
            edit.setEchoMode(QLineEdit::Password);
        edit.setText(QStringLiteral("hello"));
        edit.setSelection(1, 3);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
            password ? QStringLiteral("before") : QStringLiteral("ell"));
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(edit.selectedText(), QStringLiteral("hello"));

        std::unique_ptr<QMenu> menu(edit.CreateContextMenu(nullptr));
        QList<unsigned> commands;
        QList<bool> enabled;
        for (QAction* a : menu->actions()) {
            commands << qx::host::GetMenuCommandId(a);
            enabled << a->isEnabled();
        }
        EXPECT_EQ(commands, (QList<unsigned> {769, 768, 771, 770}));
        EXPECT_EQ(enabled, (QList<bool> {!password, !password, !password, true})) << password;
        edit.OnMenuCommand(qx::editing::kCmdEditPaste);
        EXPECT_EQ(edit.text(), password ? QStringLiteral("before") : QStringLiteral("ell"));
    }
}

// ---- Number edit

struct NumberCase {
    const char* name;
    std::function<void(CPDE_CMDlg_NumberEdit&)> setup;
    const char* typed;
    const char* text;
    int caret;  // -1: not checked
};

TEST_F(CommonDialogsTest, NumberEditTyping)
{
    const NumberCase cases[] = {
        {"below the integer minimum",
            [](CPDE_CMDlg_NumberEdit& e) {
                e.m_intMin = 10;
                e.m_intMax = 100;
            },
            "5", "10", 2},
        {"leading zero goes", [](CPDE_CMDlg_NumberEdit& e) { e.m_intMax = 100; }, "07", "7", -1},
        {"above the decimal maximum",
            [](CPDE_CMDlg_NumberEdit& e) {
                e.m_decimal = 1;
                e.m_decMax = 5.5;
            },
            "9", "5.50", 4},
        {"one point only", [](CPDE_CMDlg_NumberEdit& e) { e.m_decimal = 1; }, "1.2.3", "1.23", -1},
        {"no point in integer mode", [](CPDE_CMDlg_NumberEdit&) {}, "1.5", "15", -1},
        {"minus only first and allowed", [](CPDE_CMDlg_NumberEdit& e) { e.m_allowNegative = 1; },
            "-1-2", "-12", -1},
        {"minus refused", [](CPDE_CMDlg_NumberEdit&) {}, "-3", "3", -1},
        {"letters dropped", [](CPDE_CMDlg_NumberEdit&) {}, "4x2", "42", -1},
    };
    for (const NumberCase& c : cases) {
        CPDE_CMDlg_NumberEdit edit;
        edit.SetApp(&app);
        c.setup(edit);
        type(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.name;
        if (c.caret >= 0) {
            EXPECT_EQ(edit.cursorPosition(), c.caret) << c.name;
        }
    }
}

TEST_F(CommonDialogsTest, NumberEditDecimalCommaLanguage)
{
    app.languageId = 49014;
    CPDE_CMDlg_NumberEdit edit;
    edit.SetApp(&app);
    edit.m_decimal = 1;
    type(&edit, QStringLiteral("1.2,5,6"));
    EXPECT_EQ(edit.text(), QStringLiteral("12,56"));
    EXPECT_DOUBLE_EQ(edit.GetValue(), 12.56);
}

TEST_F(CommonDialogsTest, NumberEditPercentSuffix)
{
    CPDE_CMDlg_NumberEdit edit;
    edit.SetApp(&app);
    edit.m_suffix = u'%';
    edit.setText(QStringLiteral("50%"));
    edit.setCursorPosition(2);
    type(&edit, QStringLiteral("5"));
    EXPECT_EQ(edit.text(), QStringLiteral("100%"));
    EXPECT_EQ(edit.cursorPosition(), 3);

    // Typing at the end goes before the sign.
    edit.setText(QStringLiteral("4%"));
    edit.end(false);
    type(&edit, QStringLiteral("2"));
    EXPECT_EQ(edit.text(), QStringLiteral("42%"));
}

TEST_F(CommonDialogsTest, NumberEditPasteAndSelection)
{
    CPDE_CMDlg_NumberEdit edit;
    edit.SetApp(&app);
    QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123"));

    // A letter over a selection deletes it and inserts nothing.
    edit.setSelection(1, 1);
    type(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("13"));

    // Copy goes through the platform handler; the menu greys what does not apply.
    edit.setSelection(0, 1);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    edit.setReadOnly(true);
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu(nullptr));
    QStringList enabled;
    for (QAction* a : menu->actions())
        if (a->isEnabled())
            enabled << a->text();
    EXPECT_EQ(enabled, QStringList {QStringLiteral("Copy    Ctrl + C")});
}

// ---- Spin edit

class SpinOwner : public qx::platform::MessageWindowOf<QWidget> {
public:
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam) override
    {
        if (msg == CPDE_CMDlg_NumberSpinEdit::kMsgValueChanged)
            notices.append(qx::platform::fromWParam<CPDE_CMDlg_NumberSpinEdit>(w));
        return 0;
    }
    QList<CPDE_CMDlg_NumberSpinEdit*> notices;
};

TEST_F(CommonDialogsTest, SpinEditArrows)
{
    const struct {
        const char* text;
        int delta;  // <= 0 up
        const char* after;
    } cases[] = {
        {"0.25", -1, "0.30"},
        {"0.25", 1, "0.20"},
        {"1", -1, "1"},
        {"0", 1, "0"},
        {"0.3", -1, "0.4"},
    };
    for (const auto& c : cases) {
        SpinOwner owner;
        CPDE_CMDlg_NumberSpinEdit spin(&app, &owner);
        spin.Create(0, 0, nullptr, 0.0, 1.0, 0.5, 1);
        spin.SetPrecision(2, 0.1);
        spin.GetEdit()->setText(QString::fromLatin1(c.text));
        owner.notices.clear();
        spin.OnDeltaPos(c.delta);
        EXPECT_EQ(spin.GetEdit()->text(), QString::fromLatin1(c.after)) << c.text << c.delta;
        EXPECT_FALSE(owner.notices.isEmpty()) << c.text;
    }
}

TEST_F(CommonDialogsTest, SpinEditTypingAndFocus)
{
    SpinOwner owner;
    QLineEdit other(&owner);
    owner.show();
    CPDE_CMDlg_NumberSpinEdit spin(&app, &owner);
    spin.Create(0, 30, &other, 0.0, 10.0, 2.0, 1);
    EXPECT_EQ(spin.GetEdit()->text(), QStringLiteral("2"));
    spin.SetPrecision(2, 0.1);
    CPDE_CMDlg_NumberEdit* edit = spin.GetEdit();

    edit->clear();
    type(edit, QStringLiteral("1.239"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.23"));

    // A text ending in "." waits for the focus to leave.
    edit->setFocus();
    edit->clear();
    owner.notices.clear();
    type(edit, QStringLiteral("3."));
    EXPECT_EQ(edit->text(), QStringLiteral("3."));
    const qsizetype noticesBefore = owner.notices.size();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), QStringLiteral("3.00"));
    EXPECT_EQ(owner.notices.size(), noticesBefore);

    // Left empty: the minimum, and the owner hears of it.
    edit->clear();
    owner.notices.clear();
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(spin.GetValue(), 0.0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    ASSERT_FALSE(owner.notices.isEmpty());
    EXPECT_EQ(owner.notices.last(), &spin);
}

TEST_F(CommonDialogsTest, SpinEditIntegerMode)
{
    SpinOwner owner;
    CPDE_CMDlg_NumberSpinEdit spin(&app, &owner);
    spin.Create(0, 0, nullptr, 1.0, 3.0, 3.0, 0);
    spin.OnDeltaPos(-1);
    EXPECT_EQ(spin.GetIntValue(), 3);
    spin.OnDeltaPos(1);
    EXPECT_EQ(spin.GetEdit()->text(), QStringLiteral("2"));
    spin.SetRange(0.0, 50.0);
    spin.GetEdit()->clear();
    EXPECT_EQ(spin.GetIntValue(), 0);
}

// ---- Filter edit

TEST_F(CommonDialogsTest, FilterEditRefusesItsCharacters)
{
    CPDE_CMDlg_FilterEdit edit;
    edit.SetApp(&app);
    edit.m_refused = QStringLiteral("\\/:");
    edit.setText(QStringLiteral("name"));
    edit.setSelection(1, 2);
    type(&edit, QStringLiteral(":"));
    EXPECT_EQ(edit.text(), QStringLiteral("ne"));
    type(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("nxe"));

    QGuiApplication::clipboard()->setText(QStringLiteral("a:b"));
    edit.setCursorPosition(0);
    edit.OnMenuCommand(qx::editing::kCmdEditPaste);
    EXPECT_EQ(edit.text(), QStringLiteral("nxeab"));
    EXPECT_EQ(edit.cursorPosition(), 5);
}

// ---- File dialog and form-data filters

TEST_F(CommonDialogsTest, FileDialogTypeChangeRenames)
{
    CPDE_CMDlg_FileDlg dialog(0, QString(), QStringLiteral("/data/forms/answers.fdf"), 0,
        QStringLiteral("FDF Files (*.fdf)|*.fdf|XML Files (*.xml)|*.xml|All Files "
                       "(*.*)|*.*|Both|*.fdf;*.xml||"),
        nullptr);
    EXPECT_EQ(dialog.OnTypeChange(1), QStringLiteral("answers.xml"));
    EXPECT_EQ(dialog.GetFileName(), QStringLiteral("/data/forms/answers.xml"));
    EXPECT_EQ(dialog.OnTypeChange(2), QString());
    EXPECT_EQ(dialog.OnTypeChange(3), QString());
    EXPECT_EQ(dialog.GetFileName(), QStringLiteral("/data/forms/answers.xml"));
}

TEST_F(CommonDialogsTest, FormDataFiltersAreCutForOpenAndSave)
{
    using qx::editing::FormDataFilter;
    EXPECT_EQ(FormDataFilter(&app, 0, true),
        QStringLiteral("PDF Form Data Files (*.fdf)|*.FDF|All Files (*.*)|*.*||"));
    EXPECT_EQ(FormDataFilter(&app, 0, false), FormDataFilter(&app, 0, true));
    const QString save = FormDataFilter(&app, 1, false);
    EXPECT_TRUE(save.startsWith(QStringLiteral("FDF Files (*.fdf)|"))) << qPrintable(save);
    const QString open = FormDataFilter(&app, 1, true);
    EXPECT_FALSE(open.contains(QStringLiteral("CSV Files"))) << qPrintable(open);
    EXPECT_TRUE(open.endsWith(QStringLiteral("*.txt||"))) << qPrintable(open);
    EXPECT_TRUE(FormDataFilter(&app, 2, true).endsWith(QStringLiteral("*.xdp||")));
    EXPECT_EQ(FormDataFilter(&app, 7, true), QString());
}

TEST_F(CommonDialogsTest, FileDialogTypeChangeInTheLiveDialog)
{
    // The real Qt file dialog: picking the XML type renames the file.
    qx::platform::ScopedPrompter qtDialogs(nullptr);
    QTemporaryDir dir;
    CPDE_CMDlg_FileDlg dialog(0, QString(), dir.filePath(QStringLiteral("answers.fdf")), 0,
        QStringLiteral("FDF Files (*.fdf)|*.fdf|XML Files (*.xml)|*.xml||"), nullptr);
    QString shownName;
    QTimer::singleShot(0, [&shownName] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* types = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(types && name);
        QTest::keyClick(types, Qt::Key_Down);
        shownName = name->text();
        box->reject();
    });
    EXPECT_EQ(dialog.DoModal(), qx::editing::kIdCancel);
    EXPECT_EQ(shownName, QStringLiteral("answers.xml"));
}

TEST_F(CommonDialogsTest, FileFormatChooserWithoutUsableFormats)
{
    const struct {
        QList<int> formats;
        int current;
        int items;
        bool ok;
        int format;
    } cases[] = {
        {{}, -1, 0, false, -1},
        {{9}, 3, 0, true, 3},
        {{2, 0}, 4, 2, true, 2},
    };
    for (const auto& c : cases) {
        CPDE_CMDlg_FileFormatDlg dialog(&app, nullptr, c.formats, c.current);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.Formats()->count(), c.items);
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.ok);
        EXPECT_EQ(dialog.GetFormat(), c.format);
    }
}

// ---- Gathering files

TEST_F(CommonDialogsTest, FindFilesByExtension)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub/deeper"));
    for (const char* name : {"a.pdf", "b.PDF", "c.png", "d.txt", "sub/e.pdf", "sub/deeper/f.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto count = [&](const QString& extensions) {
        QStringList out;
        FindFilesWithExtensions(dir.path(), extensions, out);
        out.sort();
        return out;
    };
    EXPECT_EQ(count(QStringLiteral("*.pdf;*.png")).size(), 5);
    const QStringList twice = count(QStringLiteral("pdf pdf"));
    EXPECT_EQ(twice.size(), 6);
    EXPECT_EQ(twice.count(dir.filePath(QStringLiteral("sub/e.pdf"))), 2);
    EXPECT_EQ(count(QString()).size(), 6);
    EXPECT_TRUE(count(QStringLiteral("doc")).isEmpty());
}

// ---- Masked password edit

TEST_F(CommonDialogsTest, PasswordEditClipboard)
{
    CPDE_CMDlg_PasswordEdit edit;
    edit.SetApp(&app);
    edit.setText(QStringLiteral("secret"));
    edit.selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(edit.text(), QStringLiteral("secret"));

    const struct {
        const char* clip;
        const char* after;
    } pastes[] = {{"abc", "abc"}, {"caf\xc3\xa9", ""}};
    for (const auto& p : pastes) {
        edit.clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(p.clip));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text(), QString::fromUtf8(p.after)) << p.clip;
    }
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Delete"));
}

TEST_F(CommonDialogsTest, PasswordEditKeepsTheStoredPasswordUntilEdited)
{
    QWidget window;
    QLineEdit other(&window);
    CPDE_CMDlg_PasswordEdit edit(&window);
    edit.SetApp(&app);
    edit.SetPassword(QStringLiteral("stored"));
    EXPECT_EQ(edit.text(), QString(6, QChar(0xFF)));
    QString out;
    EXPECT_EQ(edit.GetPassword(out), QStringLiteral("stored"));

    // Tabbing through the field changes nothing.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&edit, &in);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.GetPassword(out), QStringLiteral("stored"));
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_EQ(edit.GetPassword(out), QStringLiteral("stored"));

    // Typing replaces it; an edit that leaves the field empty means empty.
    QApplication::sendEvent(&edit, &in);
    type(&edit, QStringLiteral("new"));
    EXPECT_EQ(edit.GetPassword(out), QStringLiteral("new"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetPassword(out), QString());
}

// ---- Password prompt

TEST_F(CommonDialogsTest, PasswordPromptNamesTheFile)
{
    const QString longName =
        QStringLiteral("an extremely long file name that goes on and on and on and on.pdf.bak");
    const struct {
        QString file;
        int kind;
        QString message;
        QString expectedStart;
        bool shortened;
    } cases[] = {
        {QStringLiteral("tiny.txt"), 0, {},
            QStringLiteral("The file \"tiny.txt\" is protected. "
                           "Please enter the Document Open"),
            false},
        {QStringLiteral("0123456789"), 1, {},
            QStringLiteral("The file \"0123456789\" is protected. Please enter the Permission"),
            false},
        {longName, 0, {}, QStringLiteral("The file \"an extremely"), true},
        {longName, 0, QStringLiteral("Type it."), QStringLiteral("Type it."), false},
        {QString(), 0, {}, QStringLiteral("This file is protected."), false},
    };
    for (const auto& c : cases) {
        CGW_PassWord dialog(&app, c.file, c.kind, c.message);
        dialog.OnInitDialog();
        const QString text = dialog.MessageLabel()->text();
        EXPECT_TRUE(text.startsWith(c.expectedStart)) << qPrintable(text);
        EXPECT_EQ(text.contains(QStringLiteral("... .pdf\"")), c.shortened) << qPrintable(text);
    }
}

}  // namespace
