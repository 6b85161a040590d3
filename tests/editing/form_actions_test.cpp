// The form-action dialogs over a small form: the fields they list, the field trees they fill and
// what they hand back.
#include "editing/cmdlg_form_actions.h"

#include "../forms/pdf_objects.h"
#include "host/lang.h"
#include "pdfcore/document.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using qx::pdfcore::Document;

// Fields, in file order: zeta (text), alpha.b (a text kid under alpha), push (push button),
// noexp (text marked NoExport), chk (check box).
Document formDocument()
{
    // The part shared by every widget. It ends in a space so that more entries can be appended
    // directly.
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 10 10] ";
    // The objects are numbered by their place in this list, starting at 1, and the references rely
    // on it: zeta is 4, alpha 5, b 6, push 7, noexp 8, chk 9. Inserting an object shifts all later
    // numbers. `/Fields` names the parent alpha, while `/Annots` names its kid, since only the kid
    // is a widget on the page.
    qx::pdfcore::OpenResult opened = Document::openMemory(qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 7 0 R 8 0 R 9 0 R] "
        ">> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R 7 0 R 8 0 "
        "R 9 0 R] >>",
        "<< " + w + "/FT /Tx /T (zeta) >>",
        "<< /FT /Tx /T (alpha) /Kids [6 0 R] >>",
        "<< " + w + "/Parent 5 0 R /T (b) >>",
        "<< " + w + "/FT /Btn /Ff 65536 /T (push) >>",
        "<< " + w + "/FT /Tx /Ff 4 /T (noexp) >>",
        "<< " + w + "/FT /Btn /T (chk) >>",
    }));
    return opened.document;
}

// A valid page without an `/AcroForm` entry, so there are no fields to list.
Document emptyDocument()
{
    return Document::openMemory(qx::forms::test::makePdf({
                                    "<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
                                }))
        .document;
}

QStringList names(const PDE_FormFieldList& fields)
{
    QStringList out;
    for (const PDE_FormField& f : fields)
        out << qx::editing::FormFieldName(f);
    return out;
}

// Reads the top level only, which is enough because the dialogs show a nested field as one row
// with its full name, such as "alpha.b".
QStringList treeItems(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Finds a control by its numeric dialog id among the children of type `T`. It returns null when
// none matches, and most callers use the result unchecked, so a wrong id or type crashes the test
// instead of failing it.
template <class T> T* byId(QWidget* dialog, int id)
{
    for (T* child : dialog->findChildren<T*>())
        if (qx::host::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// Setting the state on the item makes the tree emit `itemChanged`, as a user's click on the check
// box would.
void check(QTreeWidget* tree, int row, bool on)
{
    tree->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

class FormActions : public ::testing::Test {
protected:
    // The application object must exist before a test builds a dialog. A failed assertion here
    // makes the framework skip the test body.
    void SetUp() override
    {
        qx::test::ensureApp();
        doc = formDocument();
        ASSERT_FALSE(doc.isNull());
        // The tests pick fields by their index in this sorted list: 0 alpha.b, 1 chk, 2 noexp, 3
        // push, 4 zeta.
        qx::editing::ListFormFieldsByName(&doc, &fields);
    }
    Document doc;
    PDE_FormFieldList fields;
};

TEST_F(FormActions, FieldsAreListedByFullName)
{
    // The order is by name, not the file order, in which zeta comes first. The parent alpha gets
    // no entry of its own; its name becomes the prefix of its kid's.
    EXPECT_EQ(names(fields), (QStringList {"alpha.b", "chk", "noexp", "push", "zeta"}));
    // The flags are the `/Ff` values of the form, and 0 where the entry is absent. `chk` is a
    // `/Btn` field like `push`, but without the 65536 bit it doesn't count as a push button.
    const struct {
        int index;
        bool push;
        int flags;
    } cases[] = {{0, false, 0}, {1, false, 0}, {2, false, 4}, {3, true, 65536}, {4, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(qx::editing::IsPushButtonField(fields.at(c.index)), c.push) << c.index;
        EXPECT_EQ(qx::editing::FormFieldFlags(fields.at(c.index)), c.flags) << c.index;
    }
}

TEST_F(FormActions, WithoutFieldsOkStaysDisabled)
{
    // Declared before the dialogs, which are given its address, so it outlives them.
    Document empty = emptyDocument();
    CGW_ShowHideField showHide(nullptr, nullptr, &empty, 1, PDE_FormField());
    CGW_ResetForm reset(nullptr, nullptr, &empty, 1, {});
    CGW_SubmitForm submit(
        nullptr, nullptr, &empty, 0, 2, QStringLiteral("http://x"), 1, {}, 1, QString(), QString());
    CGW_SelectMenuTree menu(nullptr, nullptr, QByteArrayLiteral("Open"));
    // The list type is written out because the four pointers have different types, from which it
    // could not be deduced.
    for (QDialog* dialog : std::initializer_list<QDialog*> {&showHide, &reset, &submit, &menu}) {
        dialog->show();
        // Id 1 is the OK button in each of these dialogs.
        EXPECT_FALSE(byId<QPushButton>(dialog, 1)->isEnabled())
            << dialog->windowTitle().toStdString();
    }
}

TEST_F(FormActions, ShowHideListsEveryFieldAndHandsBackTheChoice)
{
    // Opened with 0, for hiding, and with noexp as the current field. Both must show in the
    // controls before anything is clicked.
    CGW_ShowHideField dialog(nullptr, nullptr, &doc, 0, fields.at(2));
    dialog.show();
    auto* list = byId<QListWidget>(&dialog, 2212);
    // All five fields appear here, push buttons and NoExport fields included, unlike in the reset
    // and submit trees.
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("noexp"));
    EXPECT_TRUE(byId<QRadioButton>(&dialog, 2214)->isChecked());
    // Row 4 is zeta, because the list keeps the order of `fields`.
    list->setCurrentRow(4);
    byId<QRadioButton>(&dialog, 2213)->setChecked(true);
    QTest::mouseClick(byId<QPushButton>(&dialog, 1), Qt::LeftButton);
    // The dialog was opened with `show()`, which returns at once, so the test itself can click OK
    // and then read the result.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_show, 1);
    EXPECT_EQ(qx::editing::FormFieldName(dialog.m_field), QStringLiteral("zeta"));
}

TEST_F(FormActions, ResetTreeAndResult)
{
    const PDE_FormFieldList zeta {fields.at(4)};
    // The toggled rows count in the tree, where push is missing: 0 alpha.b, 1 chk, 2 noexp, 3
    // zeta. In "by hand" zeta starts checked and the other three are added, which makes it all
    // fields. In "one less" all start checked and only chk is cleared.
    const struct {
        const char* name;
        int allFields;
        PDE_FormFieldList given;
        QList<int> toggle;  // rows whose check changes
        int outAll;
        QStringList out;
    } cases[] = {
        // Every item checked by hand: all fields, empty list.
        {"by hand", 0, zeta, {0, 1, 2}, 1, {}},
        {"one less", 1, {}, {1}, 0, {"alpha.b", "noexp", "zeta"}},
        {"kept", 0, zeta, {}, 0, {"zeta"}},
    };
    for (const auto& c : cases) {
        CGW_ResetForm dialog(nullptr, nullptr, &doc, c.allFields, c.given);
        dialog.show();
        auto* tree = byId<QTreeWidget>(&dialog, 2200);
        // Push buttons never appear.
        EXPECT_EQ(treeItems(tree), (QStringList {"alpha.b", "chk", "noexp", "zeta"})) << c.name;
        // Flips the current state, so the same row list can check or clear, depending on how the
        // case started.
        for (int row : c.toggle)
            check(tree, row, tree->topLevelItem(row)->checkState(0) != Qt::Checked);
        // Button 2201 is enabled only while some row is still unchecked. 2202 needs at least one
        // checked row, which each case has.
        EXPECT_EQ(byId<QPushButton>(&dialog, 2201)->isEnabled(), c.outAll == 0) << c.name;
        EXPECT_TRUE(byId<QPushButton>(&dialog, 2202)->isEnabled()) << c.name;
        QTest::mouseClick(byId<QPushButton>(&dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.m_allFields, c.outAll) << c.name;
        EXPECT_EQ(names(dialog.m_fields), c.out) << c.name;
    }
    // Deselect All leaves nothing to reset.
    CGW_ResetForm dialog(nullptr, nullptr, &doc, 1, {});
    dialog.show();
    QTest::mouseClick(byId<QPushButton>(&dialog, 2202), Qt::LeftButton);
    EXPECT_FALSE(byId<QPushButton>(&dialog, 1)->isEnabled());
    // With every row cleared, the button also disables itself, since there is nothing left to
    // clear.
    EXPECT_FALSE(byId<QPushButton>(&dialog, 2202)->isEnabled());
}

TEST_F(FormActions, SubmitTreeFormatsAndAddresses)
{
    CGW_SubmitForm dialog(nullptr, nullptr, &doc, 0, qx::editing::kSubmitEmail,
        QStringLiteral("me@example.com"), 0, {fields.at(0)}, 1, QString(), QString());
    dialog.show();
    auto* tree = byId<QTreeWidget>(&dialog, 2240);
    // Neither push buttons nor NoExport fields.
    EXPECT_EQ(treeItems(tree), (QStringList {"alpha.b", "chk", "zeta"}));
    // Only the field handed in starts checked.
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
    auto* methods = byId<QComboBox>(&dialog, 2227);
    auto* address = byId<QLineEdit>(&dialog, 2229);
    auto* browse = byId<QPushButton>(&dialog, 2230);
    // `isVisibleTo` asks about the control's own state inside the dialog, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_FALSE(browse->isVisibleTo(&dialog));

    // Each method brings back its own address.
    methods->setCurrentIndex(qx::editing::kSubmitLocalFile);
    // The local file had no address yet, so the field is empty. The e-mail address isn't lost; it
    // comes back further down.
    EXPECT_EQ(address->text(), QString());
    EXPECT_TRUE(browse->isVisibleTo(&dialog));
    EXPECT_FALSE(byId<QPushButton>(&dialog, 1)->isEnabled());
    // An empty address stays empty whatever the format.
    byId<QRadioButton>(&dialog, 2223)->setChecked(true);
    EXPECT_EQ(address->text(), QString());
    // Typed without an extension while format 2223 is already chosen. Typing doesn't add one, so
    // the text is still "out" after the trip through the other methods.
    QTest::keyClicks(address, QStringLiteral("out"));
    methods->setCurrentIndex(qx::editing::kSubmitEmail);
    EXPECT_EQ(address->text(), QStringLiteral("me@example.com"));
    methods->setCurrentIndex(qx::editing::kSubmitFtp);
    EXPECT_TRUE(byId<QRadioButton>(&dialog, 2231)->isVisibleTo(&dialog));
    // The dialog was opened with 1 for anonymous, and this login field can't be edited.
    EXPECT_FALSE(byId<QLineEdit>(&dialog, 2234)->isEnabled());
    methods->setCurrentIndex(qx::editing::kSubmitLocalFile);
    EXPECT_FALSE(byId<QRadioButton>(&dialog, 2231)->isVisibleTo(&dialog));
    EXPECT_EQ(address->text(), QStringLiteral("out"));

    // The format's extension: added, then replaced.
    const struct {
        int radio;
        const char* address;
    } formats[] = {{2221, "out.fdf"}, {2223, "out.xfdf"}, {2222, "out.tmp"}, {2224, "out.pdf"}};
    // The first format must differ from the checked 2223, because checking a checked radio button
    // changes nothing. From then on the old extension is replaced: "out.fdf" becomes "out.xfdf",
    // not "out.fdf.xfdf".
    for (const auto& f : formats) {
        byId<QRadioButton>(&dialog, f.radio)->setChecked(true);
        EXPECT_EQ(address->text(), QLatin1String(f.address));
    }
    // PDF: no field selection, all fields.
    EXPECT_FALSE(byId<QRadioButton>(&dialog, 2238)->isEnabled());
    EXPECT_FALSE(tree->isEnabled());
    QTest::mouseClick(byId<QPushButton>(&dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_format, qx::editing::kSubmitPdf);
    EXPECT_EQ(dialog.m_method, qx::editing::kSubmitLocalFile);
    EXPECT_EQ(dialog.m_address, QStringLiteral("out.pdf"));
    // The dialog was opened with 0 and alpha.b alone. Choosing PDF overrides that selection in the
    // result.
    EXPECT_EQ(dialog.m_allFields, 1);
    EXPECT_TRUE(dialog.m_fields.isEmpty());
}

TEST_F(FormActions, SubmitRefusesABadEmailAndHandsBackTheSelection)
{
    // Format 3 comes back below as `kSubmitXfdf`. The address isn't empty but is no e-mail
    // address, and the fields are given in reverse of the tree order.
    CGW_SubmitForm dialog(nullptr, nullptr, &doc, 3, qx::editing::kSubmitEmail, QStringLiteral("x"),
        0, {fields.at(4), fields.at(0)}, 0, QStringLiteral("u"), QStringLiteral("p"));
    dialog.show();
    QTest::mouseClick(byId<QPushButton>(&dialog, 1), Qt::LeftButton);
    // The click is refused and the dialog stays open. The bad address is selected, so typing
    // replaces it.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(byId<QLineEdit>(&dialog, 2229)->selectedText(), QStringLiteral("x"));
    byId<QLineEdit>(&dialog, 2229)->setText(QStringLiteral("ab@example.com"));
    QTest::mouseClick(byId<QPushButton>(&dialog, 1), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_format, qx::editing::kSubmitXfdf);
    EXPECT_EQ(dialog.m_allFields, 0);
    // Tree order, not the caller's order.
    EXPECT_EQ(names(dialog.m_fields), (QStringList {"alpha.b", "zeta"}));
    // The login values come back unchanged although the method is e-mail.
    EXPECT_EQ(dialog.m_anonymous, 0);
    EXPECT_EQ(dialog.m_userName, QStringLiteral("u"));
    EXPECT_EQ(dialog.m_password, QStringLiteral("p"));
}

TEST_F(FormActions, CalculationOrderMovesRowsAndTracksTheChange)
{
    // Deliberately not in name order: the dialog has to show the order it was given, because that
    // order is the data being edited.
    const PDE_FormFieldList given {fields.at(4), fields.at(0), fields.at(1)};
    CPDE_CMDlg_FormCtrlOrderDlg dialog(nullptr, nullptr, given);
    dialog.show();
    auto* list = byId<QListWidget>(&dialog, 2212);
    auto* up = byId<QPushButton>(&dialog, 2251);
    auto* down = byId<QPushButton>(&dialog, 2252);
    auto* ok = byId<QPushButton>(&dialog, 1);
    // Reads the widget anew on each call, so it shows the rows after the latest click.
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    const QStringList start {"zeta", "alpha.b", "chk"};
    EXPECT_EQ(rows(), start);
    EXPECT_EQ(list->currentRow(), 0);
    // The first row is current on opening, so it can't go up. OK waits for a change.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    // Down and back up: the same order, OK disabled again.
    const struct {
        // The steps build on each other and must run in this order. OK depends on comparing the
        // rows with the starting order, not on whether a button was clicked: the second step
        // restores the start and disables it again. The current row follows the moved field, so
        // two downs carry zeta from row 0 to row 2, where down is disabled.
        QPushButton* button;
        QStringList rows;
        int current;
        bool ok, up, down;
    } steps[] = {
        {down, {"alpha.b", "zeta", "chk"}, 1, true, true, true},
        {up, start, 0, false, false, true},
        {down, {"alpha.b", "zeta", "chk"}, 1, true, true, true},
        {down, {"alpha.b", "chk", "zeta"}, 2, true, true, false},
    };
    for (const auto& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(rows(), s.rows);
        EXPECT_EQ(list->currentRow(), s.current);
        EXPECT_EQ(ok->isEnabled(), s.ok);
        EXPECT_EQ(up->isEnabled(), s.up);
        EXPECT_EQ(down->isEnabled(), s.down);
    }
    QTest::mouseClick(ok, Qt::LeftButton);
    PDE_FormFieldList order;
    // Fills the caller's list with the fields themselves, in the order of the rows.
    dialog.GetOrder(&order);
    EXPECT_EQ(names(order), (QStringList {"alpha.b", "chk", "zeta"}));
}

}  // namespace
