// The dialog templates of the Security page (1300), its password dialog (1200) and its
// certificate dialog (1100).
#include "fxc_printcore/fxc_security_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::fxc {

namespace {

// The id is what the dialog code uses to tell controls apart, so it has to be set on each one.
// Returning the pointer with its concrete type lets a call sit inside addRow or addWidget and
// still allows QLineEdit or QTreeWidget calls on the result.
template <class W> W* withId(int id, W* widget)
{
    SetDlgCtrlID(widget, id);
    return widget;
}

// The accessible name is separate from the visible label because two rows both read "Confirm
// Password:". A screen reader hears "Confirm Open Password" for 1206 and "Confirm Permissions
// Password" for 1212.
QLineEdit* passwordEdit(QWidget* d, int id, const QString& name)
{
    auto* edit = withId(id, new QLineEdit(d));
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(name);
    return edit;
}

// The box is returned without entries; the templates only place it.
QComboBox* namedCombo(QWidget* d, int id, const QString& name)
{
    auto* box = withId(id, new QComboBox(d));
    box->setAccessibleName(name);
    return box;
}

void buildSecurityPage(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Encryption:"), d));
    // Stretch 1 gives the combo box all spare width, while the label keeps its natural size.
    row->addWidget(namedCombo(d, 1302, QStringLiteral("Encryption")), 1);
    layout->addLayout(row);
}

void buildPasswords(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    // This dialog is embedded in the page, so margins of its own would indent its content a second
    // time.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* open = new QGroupBox(QStringLiteral("Document Open Password"), d);
    auto* openForm = new QFormLayout(open);
    // This is an ordinary check box, not a checkable QGroupBox, so Qt does not gray the edits
    // below by itself; that dependency is left to the dialog class.
    openForm->addRow(withId(
        1202, new QCheckBox(QStringLiteral("Require the password to open the document"), open)));
    // The edit is created with d as parent, but addRow moves it into the group box that owns the
    // form. It therefore ends up a grandchild of the dialog, and a search of direct children would
    // miss it.
    openForm->addRow(QStringLiteral("Document Open Password:"),
        passwordEdit(d, 1204, QStringLiteral("Document Open Password")));
    openForm->addRow(QStringLiteral("Confirm Password:"),
        passwordEdit(d, 1206, QStringLiteral("Confirm Open Password")));
    layout->addWidget(open);
    auto* perms = new QGroupBox(QStringLiteral("Permissions"), d);
    auto* permForm = new QFormLayout(perms);
    permForm->addRow(
        withId(1208, new QCheckBox(QStringLiteral("Require to add document restriction"), perms)));
    permForm->addRow(QStringLiteral("Permissions Password:"),
        passwordEdit(d, 1210, QStringLiteral("Permissions Password")));
    permForm->addRow(QStringLiteral("Confirm Password:"),
        passwordEdit(d, 1212, QStringLiteral("Confirm Permissions Password")));
    permForm->addRow(QStringLiteral("Printing Allowed:"),
        namedCombo(d, 1214, QStringLiteral("Printing Allowed:")));
    permForm->addRow(QStringLiteral("Changes Allowed:"),
        namedCombo(d, 1216, QStringLiteral("Changes Allowed:")));
    permForm->addRow(withId(1217,
        new QCheckBox(QStringLiteral("Enable copying of text, image and other context"), perms)));
    permForm->addRow(withId(1218,
        new QCheckBox(
            QStringLiteral("Enable text access for screen reader device for the visually impaired"),
            perms)));
    layout->addWidget(perms);
    auto* cipher = new QHBoxLayout;
    // Qt makes radio buttons exclusive among siblings, so 1221 and 1222 must keep the same parent.
    // Neither is checked here.
    cipher->addWidget(withId(1221, new QRadioButton(QStringLiteral("128-bit AES"), d)));
    cipher->addWidget(withId(1222, new QRadioButton(QStringLiteral("128-bit ARC-FOUR"), d)));
    cipher->addWidget(withId(1223, new QCheckBox(QStringLiteral("Don't encrypt metadata"), d)));
    cipher->addStretch();
    layout->addLayout(cipher);
}

void buildCertificates(QWidget* d)
{
    auto* layout = new QVBoxLayout(d);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Recipient List:"), d));
    auto* list = withId(1107, new QTreeWidget(d));
    list->setRootIsDecorated(false);
    // Several rows can be selected at once, so code acting on the selection must expect more than
    // one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAccessibleName(QStringLiteral("Recipient List:"));
    list->setMinimumHeight(120);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    // Each id is paired with its caption, so {1110, "Remove"} gives a button with id 1110; the
    // order here is the order from left to right.
    for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>> {
             {1108, "Import..."}, {1109, "Browse..."}, {1110, "Remove"}, {1111, "Details..."}})
        buttons->addWidget(withId(id, new QPushButton(QString::fromUtf8(text), d)));
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Printing Allowed:"),
        namedCombo(d, 1112, QStringLiteral("Printing Allowed:")));
    form->addRow(QStringLiteral("Changes Allowed:"),
        namedCombo(d, 1113, QStringLiteral("Changes Allowed:")));
    // The labels addRow made have no parent until this call, which passes them to d together with
    // the layout.
    layout->addLayout(form);
    layout->addWidget(withId(
        1114, new QCheckBox(QStringLiteral("Enable copying of text ,image and other context"), d)));
    layout->addWidget(withId(1115,
        new QCheckBox(
            QStringLiteral(
                "Enable text access for screen reader device for the visually impaired  "),
            d)));
    auto* cipher = new QHBoxLayout;
    cipher->addWidget(withId(1116, new QRadioButton(QStringLiteral("128-bit AES"), d)));
    cipher->addWidget(withId(1117, new QRadioButton(QStringLiteral("128-bit ARC-FOUR "), d)));
    cipher->addWidget(withId(1118, new QCheckBox(QStringLiteral("Don't encrypt metadata"), d)));
    cipher->addStretch();
    layout->addLayout(cipher);
}

}  // namespace

// Each builder installs a top-level layout, so it must receive a widget that has none yet. The
// widgets and layouts it creates are then owned through d.
void AddSecurityTemplates(CFXC_Resources& resources)
{
    resources.AddTemplate(1300, buildSecurityPage);
    resources.AddTemplate(1200, buildPasswords);
    resources.AddTemplate(1100, buildCertificates);
}

}  // namespace qx::fxc
