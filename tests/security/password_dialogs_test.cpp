// The password-protection dialog, run modally and driven as the user drives it: the permission
// word it builds and reads back, when OK is allowed, what keeps it open, and the placeholder of
// an existing password.
#include "security/protect/protect_dialogs.h"

#include "editing/cmdlg_edits.h"
#include "host/app_impl.h"
#include "platform/prompts.h"
#include "program_fixture.h"
#include "qx_test_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Dlg = CPDE_ProtectorPasswordEncryptDlg;
using qx::test::ProgramFixture;

// Opens the real password dialog under a modal loop and works its controls with key events and
// clicks, then checks the fields the dialog leaves behind. Controls are found by their numeric id,
// and runModal runs a test's script from a timer, because exec does not return until the dialog
// closes. Inputs are therefore set on the dialog before runModal, and results are read after it or
// inside the script. Tests that expect a message box start a ProgramFixture and pass its host, so
// that its prompter records the question; the others pass null and need only the application
// object.
template <class W> W* child(Dlg& d, int id)
{
    // The object name is the id in decimal, so 1044 is looked up as "1044". A wrong id or widget
    // type gives null, and the callers use the pointer without testing it.
    return d.findChild<W*>(QString::number(id));
}

// Runs the dialog modally; `act` runs once it shows. A dialog still open afterwards is
// cancelled, so a test never hangs. The dialog's result.
int runModal(Dlg& d, const std::function<void(Dlg&)>& act)
{
    // Lets the script run once only, although the timer keeps firing.
    bool done = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The timer may fire before the dialog is shown, and again from an event loop nested
        // inside the script; both ticks must do nothing.
        if (!d.isVisible() || done)
            return;
        // Set before the call, not after, or a nested event loop in the script would start the
        // script a second time.
        done = true;
        act(d);
        // A script that got the dialog accepted has hidden it already, so the accepted result is
        // not overwritten here.
        if (d.isVisible())
            d.reject();
    });
    // Must start before exec, which blocks. The lambda's references stay valid because the timer
    // is destroyed when this function returns.
    watcher.start();
    return d.exec();
}

void type(Dlg& d, int id, const QString& text)
{
    // Real key events pass through the edit's own key handling and length limit, and add to the
    // text already there; setText would replace it.
    auto* e = child<CPDE_CMDlg_PasswordEdit>(d, id);
    e->setFocus();
    QTest::keyClicks(e, text);
}

// Key events with characters of any script (keyClicks knows Latin-1 keys only).
void typeAny(Dlg& d, int id, const QString& text)
{
    auto* e = child<CPDE_CMDlg_PasswordEdit>(d, id);
    e->setFocus();
    // Goes one UTF-16 unit at a time, which suits the characters used here; one beyond U+FFFF
    // would arrive as two separate halves.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void tick(Dlg& d, int id)
{
    // A click toggles a check box, so a second tick of the same id clears it, while on a radio
    // button it selects.
    child<QAbstractButton>(d, id)->click();
}

void ok(Dlg& d)
{
    // Clicking a disabled button does nothing, so if OK is not allowed the dialog stays open and
    // runModal returns the cancelled result.
    child<QPushButton>(d, 1)->click();
}

TEST(PasswordEncryptDialog, PermissionsFromTheChoicesAndBack)
{
    qx::test::ensureApp();
    struct Row {
        // Printing is chosen by position in its list, changes by the data value of the entry,
        // which findData turns into a position.
        int printing;  // list row
        int changes;   // item value
        bool copy, reader;
        int32_t permissions;
    };
    // The first word, -3332, is 0xFFFFF2FC: bits 4 (print), 8 (modify), 16 (copy), 32 (annotate)
    // and 512 (accessibility) are set, and 256, 1024 and 2048 are clear. Bit 512 is there although
    // reader is false, because copying brings it along. The second row has reader alone, and -3392
    // is 0xFFFFF2C0, with only 512 of those bits.
    const Row rows[] = {
        {1, 8, true, false, -3332},
        {0, 0, false, true, -3392},
        {2, 4, false, false, -828},
        {0, 32, true, true, -3088},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.permissions);
        Dlg d(nullptr, nullptr);
        ASSERT_EQ(runModal(d,
                      [&](Dlg& dlg) {
                          tick(dlg, 2783);
                          type(dlg, 1048, QStringLiteral("perm"));
                          type(dlg, 1050, QStringLiteral("perm"));
                          child<QComboBox>(dlg, 1064)->setCurrentIndex(row.printing);
                          auto* changes = child<QComboBox>(dlg, 1066);
                          changes->setCurrentIndex(changes->findData(row.changes));
                          // Both boxes start ticked: -4 allows everything.
                          child<QCheckBox>(dlg, 1067)->setChecked(row.copy);
                          child<QCheckBox>(dlg, 1068)->setChecked(row.reader);
                          ok(dlg);
                      }),
            QDialog::Accepted);
        EXPECT_EQ(d.permissions, row.permissions);
        EXPECT_EQ(d.GetPermissionPassword(), QStringLiteral("perm"));

        // Opened again on the same word, the dialog shows the same choices.
        Dlg again(nullptr, nullptr);
        // These are set after construction, so the dialog has to fill its controls from them when
        // it opens.
        again.permissionPasswordRequired = 1;
        again.permissions = row.permissions;
        // The script never presses OK; runModal cancels the dialog and the result is not needed.
        runModal(again, [&](Dlg& dlg) {
            EXPECT_EQ(child<QComboBox>(dlg, 1064)->currentIndex(), row.printing);
            EXPECT_EQ(child<QComboBox>(dlg, 1066)->currentData().toInt(), row.changes);
            EXPECT_EQ(child<QCheckBox>(dlg, 1067)->isChecked(), row.copy);
            // The word cannot tell copy with reader from copy alone. The first row went in with
            // reader unticked and comes back ticked.
            EXPECT_EQ(child<QCheckBox>(dlg, 1068)->isChecked(), row.copy || row.reader);
        });
    }
    // Every permission: the widest entries of both lists.
    Dlg all(nullptr, nullptr);
    // No field is set, so this shows the defaults.
    runModal(all, [](Dlg& dlg) {
        EXPECT_EQ(child<QComboBox>(dlg, 1064)->currentData().toInt(), 2);
        EXPECT_EQ(child<QComboBox>(dlg, 1066)->currentData().toInt(), 4);
    });
}

TEST(PasswordEncryptDialog, OkNeedsABoxAndBothEditsOfIt)
{
    qx::test::ensureApp();
    Dlg d(nullptr, nullptr);
    ASSERT_EQ(runModal(d,
                  [](Dlg& dlg) {
                      auto* okButton = child<QPushButton>(dlg, 1);
                      // Each step adds one condition: the box alone is not enough, nor is the box
                      // with its first edit; the confirmation completes it.
                      EXPECT_FALSE(okButton->isEnabled());
                      tick(dlg, 1042);
                      EXPECT_FALSE(okButton->isEnabled());
                      type(dlg, 1044, QStringLiteral("open"));
                      EXPECT_FALSE(okButton->isEnabled());
                      type(dlg, 1046, QStringLiteral("open"));
                      EXPECT_TRUE(okButton->isEnabled());
                      // A 33rd character is not taken.
                      type(dlg, 1044, QString(40, QLatin1Char('x')));
                      // The edit already held the 4 characters of "open", so 28 of the 40 typed
                      // ones fit.
                      EXPECT_EQ(child<QLineEdit>(dlg, 1044)->text().size(), 32);
                      // Puts back the text that matches the confirmation in 1046; otherwise OK
                      // would report a mismatch and keep the dialog open.
                      child<QLineEdit>(dlg, 1044)->setText(QStringLiteral("open"));
                      tick(dlg, 2806);
                      ok(dlg);
                  }),
        QDialog::Accepted);
    EXPECT_EQ(d.openPasswordRequired, 1);
    EXPECT_EQ(d.permissionPasswordRequired, 0);
    // With the permission box never ticked, the word stays at its full value.
    EXPECT_EQ(d.permissions, -4);
    EXPECT_EQ(d.cipher, 2);
    EXPECT_EQ(d.keyBytes, 32);
    EXPECT_EQ(d.GetOpenPassword(), QStringLiteral("open"));
    EXPECT_EQ(d.openPasswordChanged, 1);
}

TEST(PasswordEncryptDialog, MismatchesAndEqualPasswordsKeepItOpen)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    struct Row {
        const char* open;
        const char* openConfirm;
        const char* perm;
        const char* permConfirm;
        const char* message;
    };
    // Each row breaks a single rule. In the last one both pairs match their confirmations, so only
    // the comparison of the two passwords can stop it.
    const Row rows[] = {
        {"a", "b", "p", "p", "Document Open Password and confirm password do not match!"},
        {"a", "a", "p", "q", "Document Permission Password and confirm password do not match!"},
        {"same", "same", "same", "same",
            "The Document Open and Permission Passwords cannot be same, please enter a "
            "different password."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Drops the prompts of the row before, so that the count of 1 below belongs to this row.
        program.Prompter().clear();
        Dlg d(program.Host(), nullptr);
        bool stayed = false;
        runModal(d, [&](Dlg& dlg) {
            tick(dlg, 1042);
            type(dlg, 1044, QString::fromLatin1(row.open));
            type(dlg, 1046, QString::fromLatin1(row.openConfirm));
            tick(dlg, 2783);
            type(dlg, 1048, QString::fromLatin1(row.perm));
            type(dlg, 1050, QString::fromLatin1(row.permConfirm));
            ok(dlg);
            // Has to be read inside the script, since runModal closes a dialog that is still open
            // once the script ends.
            stayed = dlg.isVisible();
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 1);
        EXPECT_EQ(program.Prompter().last().text, QString::fromLatin1(row.message));
    }
}

// RC4 and AES 128-bit store PDFDocEncoding only: a password with other characters, open or
// permission, is refused with the reason and kept as typed, or the person takes AES 256-bit.
TEST(PasswordEncryptDialog, PasswordsTheMethodCannotStoreAreRefusedOrGetAes256)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString reason = QStringLiteral(
        "This password has characters that RC4 and AES 128-bit encryption cannot store, so it "
        "would not protect the document. Use AES 256-bit encryption, which stores every "
        "character?");
    const QString cyrillic = QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c");
    const QString owner = QStringLiteral("\u00d6wner\u5bc6\u7801");
    struct Row {
        int method;  // the radio button
        QString open, perm;
        int answer;
        bool accepted;
    };
    // In the first row only the open password cannot be stored, in the second only the permission
    // password, in the third neither can. The fourth passes without a question because the euro
    // sign is part of PDFDocEncoding, and the fifth because AES-256 takes any character. An answer
    // of 0 means that no question is expected.
    const Row rows[] = {
        {2804, cyrillic, QStringLiteral("boss"), qx::platform::IDNO, false},
        {2805, QStringLiteral("\u00d6pen"), owner, qx::platform::IDNO, false},
        {2804, cyrillic, owner, qx::platform::IDYES, true},
        {2805, QStringLiteral("\u00d6pen\u20ac"), QStringLiteral("boss"), 0, true},
        {2806, cyrillic, owner, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.open.toStdString() + " " + row.perm.toStdString());
        program.Prompter().clear();
        if (row.answer)
            program.Prompter().answerMessageBox(row.answer);
        Dlg d(program.Host(), nullptr);
        const int result = runModal(d, [&](Dlg& dlg) {
            tick(dlg, 1042);
            typeAny(dlg, 1044, row.open);
            typeAny(dlg, 1046, row.open);
            tick(dlg, 2783);
            typeAny(dlg, 1048, row.perm);
            typeAny(dlg, 1050, row.perm);
            // The method is picked after typing, and the accepted rows still expect the typed
            // passwords: a change of method drops kept passwords, not new ones.
            tick(dlg, row.method);
            ok(dlg);
        });
        EXPECT_EQ(result == QDialog::Accepted, row.accepted);
        // One question covers both passwords, as the third row shows, where neither can be stored.
        EXPECT_EQ(
            program.Prompter().count(qx::platform::PromptKind::MessageBox), row.answer ? 1 : 0);
        if (row.answer)
            EXPECT_EQ(program.Prompter().last().text, reason);
        if (!row.accepted)
            continue;
        // Nothing is dropped: the passwords are the typed ones, and the method holds them.
        EXPECT_EQ(d.GetOpenPassword(), row.open);
        EXPECT_EQ(d.GetPermissionPassword(), row.perm);
        // After a yes the result is AES-256 even though the 128-bit or RC4 button was the one
        // clicked.
        if (row.answer == qx::platform::IDYES || row.method == 2806) {
            EXPECT_EQ(d.cipher, 2);
            EXPECT_EQ(d.keyBytes, 32);
        }
    }
}

TEST(PasswordEncryptDialog, AnotherAlgorithmDropsTheKeptPasswords)
{
    qx::test::ensureApp();
    // An AES-256 document opened with its open password only.
    Dlg d(nullptr, nullptr);
    d.cipher = 2;
    d.keyBytes = 32;
    d.openPasswordRequired = 1;
    d.permissionPasswordRequired = 1;
    // Only the open password is known here; the permission password exists but is shown as a
    // placeholder.
    d.SetOpenPasswordPlaceholder(QStringLiteral("old"));
    runModal(d, [](Dlg& dlg) {
        EXPECT_TRUE(child<QRadioButton>(dlg, 2806)->isChecked());
        EXPECT_EQ(child<QLineEdit>(dlg, 1048)->text(), dlg.Placeholder());
        EXPECT_TRUE(child<QPushButton>(dlg, 1)->isEnabled());
        tick(dlg, 2805);
        EXPECT_TRUE(child<QLineEdit>(dlg, 1048)->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(dlg, 1044)->text().isEmpty());
        // The tooltip is attached to the first method button, 2804, not to the clicked 2805.
        EXPECT_EQ(dlg.LastTooltipAt(), child<QWidget>(dlg, 2804));
        // Both boxes are still ticked but their edits are now empty, so OK is refused until new
        // passwords are typed.
        EXPECT_FALSE(child<QPushButton>(dlg, 1)->isEnabled());
    });
    // Emptying the edits through the algorithm does not count as a change by itself, unlike
    // clearing the permission box in the last test.
    EXPECT_EQ(d.openPasswordChanged, 0);
    EXPECT_EQ(d.permissionPasswordChanged, 0);

    // Left in place, the placeholder reads as "keep the existing password".
    Dlg keep(nullptr, nullptr);
    keep.cipher = 2;
    keep.keyBytes = 32;
    keep.openPasswordRequired = 1;
    keep.permissionPasswordRequired = 1;
    ASSERT_EQ(runModal(keep, [](Dlg& dlg) { ok(dlg); }), QDialog::Accepted);
    // An accepted dialog with empty passwords means they were left alone, so a caller must not
    // take empty for a new password.
    EXPECT_TRUE(keep.GetOpenPassword().isEmpty());
    EXPECT_TRUE(keep.GetPermissionPassword().isEmpty());
}

TEST(PasswordEncryptDialog, ClearingThePermissionBoxAsksForTheOpenPasswordAgain)
{
    qx::test::ensureApp();
    Dlg d(nullptr, nullptr);
    d.cipher = 2;
    d.keyBytes = 32;
    d.openPasswordRequired = 1;
    d.permissionPasswordRequired = 1;
    runModal(d, [](Dlg& dlg) {
        EXPECT_EQ(child<QLineEdit>(dlg, 1044)->text(), dlg.Placeholder());
        // The box starts ticked because permissionPasswordRequired is 1, so this click clears it.
        tick(dlg, 2783);
        EXPECT_TRUE(child<QLineEdit>(dlg, 1044)->text().isEmpty());
        EXPECT_EQ(dlg.LastTooltipAt(), child<QWidget>(dlg, 2783));
    });
    // Both flags are set by the click itself and remain although runModal then cancels the dialog.
    EXPECT_EQ(d.openPasswordChanged, 1);
    EXPECT_EQ(d.permissionPasswordChanged, 1);
}

}  // namespace
