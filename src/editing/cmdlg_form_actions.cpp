/*
 * Runs the dialogs that choose form fields to show, hide, reset or submit and that set the
 * calculation order, on top of helpers that list a document's fields and read their type and
 * flags. In the field dialogs the constructor takes the starting values and builds the controls,
 * OnInitDialog fills them from the document, and accept stores the user's choice before it closes
 * the dialog. Lists and trees hold only names, so each is paired with a field list in which index
 * i belongs to row i; the two must be filled, filtered and reordered together. Signals of the
 * controls recompute which buttons are enabled, and the checks behind OK are what accept relies
 * on.
 */
#include "editing/cmdlg_form_actions.h"

#include "document/page_organizer_forms.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "host/lang.h"
#include "pdfcore/form.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace qx::editing;

namespace qx::editing {

// Appends to whatever `fields` already holds, so the callers here pass a new or just cleared list.
// A null or empty document, or a null list, changes nothing.
void ListFormFieldsByName(const qx::pdfcore::Document* doc, PDE_FormFieldList* fields)
{
    if (!doc || doc->isNull() || !fields)
        return;
    std::vector<qx::document::forms::Field> all = qx::document::forms::terminalFields(*doc);
    // The sort is stable: fields with the same full name stay in the order terminalFields gave
    // them, so rebuilding the list from the same document gives the same rows.
    std::stable_sort(all.begin(), all.end(),
        [](const auto& a, const auto& b) { return a.fullName.compare(b.fullName) < 0; });
    for (const auto& field : all)
        fields->append(field.dictionary);
}

QString FormFieldName(const PDE_FormField& field)
{
    return qx::document::forms::fullName(field);
}

// The lookup goes through the parents because a PDF field may leave /Ff to an ancestor; reading
// only the field's own dictionary would miss such flags.
int FormFieldFlags(const PDE_FormField& field)
{
    return static_cast<int>(qx::pdfcore::inheritedFieldAttribute(field, "Ff").toInt());
}

// Both tests are needed: in PDF the type Btn also covers check boxes and radio buttons, and only
// bit 16 of the flags (65536) tells a push button from them. The same bit means something else for
// other field types.
bool IsPushButtonField(const PDE_FormField& field)
{
    return qx::pdfcore::inheritedFieldAttribute(field, "FT").toName() == "Btn" &&
        (FormFieldFlags(field) & kFieldFlagPushButton);
}

// For XFDF "form.fdf" becomes "form.xfdf", and "form", which has no dot, becomes "form.xfdf" too.
// An empty address stays empty, so no bare extension turns up as an address.
QString SubmitAddressForFormat(const QString& address, int format)
{
    if (address.isEmpty())
        return address;
    // A format that is none of the three named ones counts as FDF, the same fallback that
    // CGW_SubmitForm::OnInitDialog uses.
    const char* ext = format == kSubmitXfdf ? ".xfdf"
        : format == kSubmitHtml             ? ".tmp"
        : format == kSubmitPdf              ? ".pdf"
                                            : ".fdf";
    const qsizetype dot = address.lastIndexOf(u'.');
    return (dot < 0 ? address : address.left(dot)) + QLatin1String(ext);
}

}  // namespace qx::editing

namespace {

// Hands the OK button back through `ok` because the dialogs enable and disable it later. Call it
// before connecting signals whose handlers use that button.
QDialogButtonBox* okCancel(QDialog* dialog, QPushButton** ok)
{
    auto* buttons = new QDialogButtonBox(dialog);
    *ok = qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::AcceptRole, kIdOk, QStringLiteral("OK"));
    (*ok)->setDefault(true);
    qx::editing::AddDialogButton(
        buttons, QDialogButtonBox::RejectRole, kIdCancel, QStringLiteral("Cancel"));
    // accept is virtual, so although QDialog::accept is named here, the dialog's own override runs
    // and can store the results or refuse to close.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Returns the widget with its own type, so a control can be created, numbered and stored in a
// typed member within one initializer.
template <class W> W* withId(W* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

// Check-box trees of fields: one root item per field.
void addFieldItem(QTreeWidget* tree, const PDE_FormField& field, bool checked)
{
    auto* item = new QTreeWidgetItem(tree, QStringList {FormFieldName(field)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The item is already in the tree, so setting its state emits itemChanged. Handlers therefore
    // run while a tree is still being filled; CGW_SubmitForm holds them off with m_filling.
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Looks at root items only, which is enough because addFieldItem never nests items. The comparison
// adds 1 for a checked item and 0 otherwise.
int checkedCount(const QTreeWidget* tree)
{
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += tree->topLevelItem(i)->checkState(0) == Qt::Checked;
    return n;
}

// Each item whose state really changes emits itemChanged, and that is how the dialogs' buttons
// follow; if nothing changes, no handler runs.
void checkAll(QTreeWidget* tree, bool checked)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The fields of the checked items in tree order; `shown` holds the field of every item.
PDE_FormFieldList checkedFields(const QTreeWidget* tree, const PDE_FormFieldList& shown)
{
    PDE_FormFieldList out;
    // Item i is looked up as shown.at(i), so `shown` must be the list fillFieldTree returned for
    // this tree, and the tree must not be sorted or changed in between.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.append(shown.at(i));
    return out;
}

// Fills the tree with the listed fields `keep` admits; the fields shown, in item order.
template <class Keep>
PDE_FormFieldList fillFieldTree(QTreeWidget* tree, qx::pdfcore::Document* doc, bool all,
    const PDE_FormFieldList& chosen, Keep keep)
{
    // `listed` is every field of the document, `shown` the ones that get an item. With fields A,
    // B, C and B refused by `keep`, the tree has two rows and shown is A, C, so row 1 is C.
    PDE_FormFieldList listed, shown;
    ListFormFieldsByName(doc, &listed);
    tree->clear();
    for (const PDE_FormField& field : listed) {
        if (!keep(field))
            continue;
        shown.append(field);
        // `all` overrides `chosen`. A chosen field that `keep` refuses or that the document no
        // longer lists gets no item, so it drops out of the result when the dialog is accepted.
        addFieldItem(tree, field, all || chosen.contains(field));
    }
    return shown;
}

QTreeWidget* newFieldTree(QWidget* parent, int id)
{
    auto* tree = withId(new QTreeWidget(parent), id);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    return tree;
}

}  // namespace

// ---- CGW_ShowHideField

CGW_ShowHideField::CGW_ShowHideField(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc,
    int show, const PDE_FormField& field)
    : CPDE_DialogEx(2210, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_show(show)
    , m_field(field)
    , m_app(app)
    , m_doc(doc)
    , m_list(withId(new QListWidget(this), 2212))
    , m_showRadio(withId(new QRadioButton(QStringLiteral("&Show"), this), 2213))
    , m_hideRadio(withId(new QRadioButton(QStringLiteral("&Hide"), this), 2214))
{
    setWindowTitle(QStringLiteral("Show/Hide a field"));
    auto* buttons = okCancel(this, &m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_showRadio);
    radios->addWidget(m_hideRadio);
    layout->addLayout(radios);
    layout->addWidget(buttons);
    // Connected after okCancel, which sets m_ok.
    connect(m_list, &QListWidget::currentRowChanged, this,
        [this](int row) { m_ok->setEnabled(row >= 0); });
}

BOOL CGW_ShowHideField::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // Cleared first because ListFormFieldsByName appends; leftovers from an earlier run would
    // shift the fields against the list rows.
    m_fields.clear();
    ListFormFieldsByName(m_doc, &m_fields);
    m_list->clear();
    for (const PDE_FormField& field : m_fields)
        m_list->addItem(FormFieldName(field));
    // Selects the field passed in; if the document does not list it, the first row is taken, and
    // with no fields at all the row is -1.
    const qsizetype at = m_fields.indexOf(m_field);
    m_list->setCurrentRow(at >= 0 ? static_cast<int>(at) : (m_fields.isEmpty() ? -1 : 0));
    (m_show ? m_showRadio : m_hideRadio)->setChecked(true);
    // Set directly as well as by the signal: in an empty list the row stays -1, currentRowChanged
    // does not fire, and OK would otherwise stay enabled.
    m_ok->setEnabled(m_list->currentRow() >= 0);
    m_list->setFocus();
    return 1;
}

// m_field and m_show change only here, so after Cancel they still hold the values passed in.
// Without a valid row the dialog stays open.
void CGW_ShowHideField::accept()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_fields.size())
        return;
    m_field = m_fields.at(row);
    m_show = m_showRadio->isChecked() ? 1 : 0;
    CPDE_DialogEx::accept();
}

// ---- CGW_ResetForm

CGW_ResetForm::CGW_ResetForm(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc,
    int allFields, const PDE_FormFieldList& fields)
    : CPDE_DialogEx(2198, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_allFields(allFields)
    , m_fields(allFields ? PDE_FormFieldList() : fields)
    , m_app(app)
    , m_doc(doc)
    , m_tree(newFieldTree(this, 2200))
    , m_selectAll(withId(new QPushButton(QStringLiteral("&Select All"), this), 2201))
    , m_deselectAll(withId(new QPushButton(QStringLiteral("&Deselect All"), this), 2202))
{
    setWindowTitle(QStringLiteral("Reset a Form"));
    auto* buttons = okCancel(this, &m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    row->addWidget(m_selectAll);
    row->addWidget(m_deselectAll);
    layout->addLayout(row);
    layout->addWidget(buttons);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { checkAll(m_tree, true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { checkAll(m_tree, false); });
}

BOOL CGW_ResetForm::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // Push buttons are left out since they hold no value to reset. m_shown keeps the field of each
    // remaining row for accept.
    m_shown = fillFieldTree(m_tree, m_doc, m_allFields != 0, m_fields,
        [](const PDE_FormField& f) { return !IsPushButtonField(f); });
    // Needed for a document without suitable fields, where no item is added and so no itemChanged
    // sets the buttons.
    UpdateButtons();
    return 1;
}

// With 5 fields and 2 checked, all three buttons are enabled; with 5 checked Select All is off;
// with none checked Deselect All and OK are off.
void CGW_ResetForm::UpdateButtons()
{
    const int checked = checkedCount(m_tree), total = m_tree->topLevelItemCount();
    m_selectAll->setEnabled(checked < total);
    m_deselectAll->setEnabled(checked > 0);
    m_ok->setEnabled(checked > 0);
}

void CGW_ResetForm::accept()
{
    // A full selection is stored as "all fields" with an empty list instead of naming each field.
    // An empty tree would match too (0 == 0), but UpdateButtons keeps OK disabled then.
    if (checkedCount(m_tree) == m_tree->topLevelItemCount()) {
        m_allFields = 1;
        m_fields.clear();
    } else {
        m_allFields = 0;
        m_fields = checkedFields(m_tree, m_shown);
    }
    CPDE_DialogEx::accept();
}

// ---- CGW_SubmitForm

CGW_SubmitForm::CGW_SubmitForm(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc,
    int format, int method, const QString& address, int allFields, const PDE_FormFieldList& fields,
    int anonymous, const QString& userName, const QString& password)
    : CPDE_DialogEx(2219, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_format(format)
    , m_method(std::clamp(method, 0, 3))
    , m_address(address)
    , m_allFields(allFields)
    , m_fields(fields)
    , m_anonymous(anonymous)
    , m_userName(userName)
    , m_password(password)
    , m_app(app)
    , m_doc(doc)
    , m_methods(withId(new QComboBox(this), 2227))
    , m_addressLabel(withId(new QLabel(this), 2228))
    , m_addressEdit(withId(new CPDE_CMDlg_EditCtrl(this), 2229))
    , m_browse(withId(new QPushButton(QStringLiteral("..."), this), 2230))
    , m_anonymousRadio(withId(new QRadioButton(QStringLiteral("Use an&onymous"), this), 2231))
    , m_namedRadio(
          withId(new QRadioButton(QStringLiteral("Need user name and &password"), this), 2232))
    , m_userLabel(withId(new QLabel(QStringLiteral("User name:"), this), 2233))
    , m_passwordLabel(withId(new QLabel(QStringLiteral("Password:"), this), 2235))
    , m_userEdit(withId(new CPDE_CMDlg_EditCtrl(this), 2234))
    , m_passwordEdit(withId(new CPDE_CMDlg_EditCtrl(this), 2236))
    , m_allRadio(withId(new QRadioButton(QStringLiteral("&All fields"), this), 2238))
    , m_selectedRadio(withId(new QRadioButton(QStringLiteral("Selected &fields"), this), 2239))
    , m_tree(newFieldTree(this, 2240))
    , m_selectAll(withId(new QPushButton(QStringLiteral("Selec&t All"), this), 2241))
    , m_deselectAll(withId(new QPushButton(QStringLiteral("&Deselect All"), this), 2242))
{
    setWindowTitle(QStringLiteral("Submit a form"));
    // This order fixes the radio indexes and the ids 2221 to 2224. It differs from the order of
    // the format codes, so OnInitDialog and OnFormatChange each map between the two and must
    // change along with it.
    const char* formats[] = {"FDF", "HTML", "XFDF", "PDF(whole file)"};
    auto* formatBox = new QGroupBox(this);
    auto* formatRow = new QHBoxLayout(formatBox);
    for (int i = 0; i < 4; ++i) {
        m_formatRadios[i] =
            withId(new QRadioButton(QLatin1String(formats[i]), formatBox), 2221 + i);
        formatRow->addWidget(m_formatRadios[i]);
        // A change of format toggles two radios, one off and one on; reacting only to the one
        // switched on runs OnFormatChange once.
        connect(m_formatRadios[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                OnFormatChange();
        });
    }
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto* buttons = okCancel(this, &m_ok);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Submit to:"), this), 0, 0);
    grid->addWidget(m_methods, 0, 1, 1, 2);
    grid->addWidget(m_addressLabel, 1, 0);
    grid->addWidget(m_addressEdit, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(m_anonymousRadio, 2, 0, 1, 3);
    grid->addWidget(m_namedRadio, 3, 0, 1, 3);
    grid->addWidget(m_userLabel, 4, 0);
    grid->addWidget(m_userEdit, 4, 1, 1, 2);
    grid->addWidget(m_passwordLabel, 5, 0);
    grid->addWidget(m_passwordEdit, 5, 1, 1, 2);
    auto* fieldBox = new QGroupBox(this);
    auto* fieldLayout = new QGridLayout(fieldBox);
    // Two groups of radios: the field mode apart from the formats.
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(m_allRadio);
    modeGroup->addButton(m_selectedRadio);
    auto* authGroup = new QButtonGroup(this);
    authGroup->addButton(m_anonymousRadio);
    authGroup->addButton(m_namedRadio);
    fieldLayout->addWidget(m_allRadio, 0, 0);
    fieldLayout->addWidget(m_selectedRadio, 0, 1);
    fieldLayout->addWidget(m_tree, 1, 0, 1, 2);
    fieldLayout->addWidget(m_selectAll, 2, 0);
    fieldLayout->addWidget(m_deselectAll, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(formatBox);
    layout->addLayout(grid);
    layout->addWidget(fieldBox);
    layout->addWidget(buttons);

    // Adding the first item to the empty combo box selects index 0 and emits this signal. Without
    // the m_filling check that would overwrite the method passed in before OnInitDialog can select
    // it.
    connect(m_methods, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        m_method = index;
        OnMethodChange();
    });
    // Keeps one address per method, so switching from e-mail to FTP and back brings the typed
    // e-mail address back.
    connect(m_addressEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_method >= 0 && m_method < 4)
            m_addresses[m_method] = text;
        UpdateStates();
    });
    // One connection covers both login radios: they exclude each other, so switching either of
    // them toggles this one.
    connect(m_namedRadio, &QRadioButton::toggled, this, [this] { UpdateStates(); });
    // Uses clicked, not toggled: setChecked in OnInitDialog does not emit clicked, so the check
    // marks restored from m_fields are not replaced by all or none.
    connect(m_allRadio, &QRadioButton::clicked, this, [this] { OnFieldModeChange(true); });
    connect(m_selectedRadio, &QRadioButton::clicked, this, [this] { OnFieldModeChange(false); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this] { UpdateStates(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { checkAll(m_tree, true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { checkAll(m_tree, false); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

BOOL CGW_SubmitForm::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // While this is set, the handlers for method, format and button states return at once, so they
    // do not act on half-filled controls.
    m_filling = true;
    // The edits reach the clipboard through the host, so without it their copy and paste do
    // nothing.
    for (CPDE_CMDlg_EditCtrl* edit : {m_addressEdit, m_userEdit, m_passwordEdit})
        edit->SetApp(m_app);
    m_methods->clear();
    for (int i = 0; i < 4; ++i)
        m_methods->addItem(ProgramText(m_app, kTextSubmitMethods + i));
    m_methods->setCurrentIndex(m_method);
    // Maps the format code to its radio index, for example kSubmitXfdf (3) to radio 2. Unknown
    // codes select FDF.
    const int radio = m_format == kSubmitXfdf ? 2
        : m_format == kSubmitHtml             ? 1
        : m_format == kSubmitPdf              ? 3
                                              : 0;
    // The address passed in belongs to the starting method only. The constructor clamps that
    // method to 0 to 3, so it is a valid index here and in the combo box.
    m_addresses[m_method] = m_address;
    m_userEdit->setText(m_userName);
    m_passwordEdit->setText(m_password);
    (m_anonymous ? m_anonymousRadio : m_namedRadio)->setChecked(true);
    (m_allFields ? m_allRadio : m_selectedRadio)->setChecked(true);
    // Fields flagged NoExport are left out along with push buttons, so they can be neither checked
    // nor returned in m_fields.
    m_shown = fillFieldTree(m_tree, m_doc, m_allFields != 0, m_fields, [](const PDE_FormField& f) {
        return !IsPushButtonField(f) && !(FormFieldFlags(f) & kFieldFlagNoExport);
    });
    // Checked while m_filling is still set, so OnFormatChange returns early and the extension of
    // the given address is not rewritten just by opening the dialog.
    m_formatRadios[radio]->setChecked(true);
    m_filling = false;
    // OnFormatChange was held off above, so an unknown code is turned into FDF here to agree with
    // the checked radio.
    m_format = m_format == kSubmitXfdf || m_format == kSubmitHtml || m_format == kSubmitPdf
        ? m_format
        : kSubmitFdf;
    // Must come after m_filling is cleared: it ends in UpdateStates, which would otherwise return
    // without setting any button.
    OnMethodChange();
    return 1;
}

// Expects m_method to be the new method already, since the label, the address and the visible
// controls are all taken from it.
void CGW_SubmitForm::OnMethodChange()
{
    m_addressLabel->setText(m_methods->itemText(m_method) + u':');
    {
        // Blocks textChanged, so loading the stored address neither writes it back nor runs
        // UpdateStates before the controls below are switched; the call at the end does that once.
        const QSignalBlocker block(m_addressEdit);
        m_addressEdit->setText(m_addresses[m_method]);
    }
    const bool ftp = m_method == kSubmitFtp;
    // Hiding the login controls does not clear them; their contents are back when FTP is chosen
    // again.
    for (QWidget* w : std::initializer_list<QWidget*> {m_anonymousRadio, m_namedRadio, m_userLabel,
             m_passwordLabel, m_userEdit, m_passwordEdit})
        w->setVisible(ftp);
    m_browse->setVisible(m_method == kSubmitLocalFile);
    m_addressEdit->setFocus();
    UpdateStates();
}

void CGW_SubmitForm::OnFormatChange()
{
    if (m_filling)
        return;
    // Listed in the order of the radios, so that codes[i] belongs to m_formatRadios[i].
    const int codes[] = {kSubmitFdf, kSubmitHtml, kSubmitXfdf, kSubmitPdf};
    m_format = kSubmitFdf;
    for (int i = 0; i < 4; ++i)
        if (m_formatRadios[i]->isChecked())
            m_format = codes[i];
    // Only a local file's name depends on the format: "form.fdf" becomes "form.pdf" when PDF is
    // chosen, while the addresses of other methods stay as typed. setText emits textChanged, which
    // also updates the stored address.
    if (m_method == kSubmitLocalFile && !m_addressEdit->text().isEmpty())
        m_addressEdit->setText(SubmitAddressForFormat(m_addressEdit->text(), m_format));
    UpdateStates();
}

// "All fields" checks every item; "Selected fields" starts from none, so OK stays disabled until
// the user checks one.
void CGW_SubmitForm::OnFieldModeChange(bool all)
{
    checkAll(m_tree, all);
    // Called explicitly because checkAll emits nothing if every item already has the wanted state,
    // yet the tree and its buttons still depend on the new mode.
    UpdateStates();
}

void CGW_SubmitForm::UpdateStates()
{
    if (m_filling)
        return;
    // PDF submits the whole file, so there is no choice of fields to make and the mode radios and
    // the tree are disabled.
    const bool pdf = m_format == kSubmitPdf;
    const bool selected = m_selectedRadio->isChecked();
    m_allRadio->setEnabled(!pdf);
    m_selectedRadio->setEnabled(!pdf);
    m_tree->setEnabled(!pdf && selected);
    const int checked = checkedCount(m_tree), total = m_tree->topLevelItemCount();
    m_selectAll->setEnabled(selected && checked < total);
    m_deselectAll->setEnabled(selected && checked > 0);
    const bool named = m_namedRadio->isChecked();
    for (QWidget* w :
        std::initializer_list<QWidget*> {m_userLabel, m_passwordLabel, m_userEdit, m_passwordEdit})
        w->setEnabled(named);
    // OK needs both an address and at least one checked field. The address itself is examined only
    // in accept, and only for e-mail.
    m_ok->setEnabled(!m_addressEdit->text().isEmpty() && checked > 0);
}

void CGW_SubmitForm::OnBrowse()
{
    const QString address = m_addressEdit->text();
    QString name, ext;
    // The starting value is the filter text for FDF, the one case that does not set it below.
    int filter = 6560;
    switch (m_format) {
    case kSubmitXfdf:
        name = QStringLiteral("*.xfdf"), ext = QStringLiteral("xfdf"), filter = 6556;
        break;
    case kSubmitHtml:
        name = QStringLiteral("*.tmp"), ext = QStringLiteral("tmp"), filter = 4473;
        break;
    case kSubmitPdf:
        name = QStringLiteral("*.pdf"), ext = QStringLiteral("pdf"), filter = 6559;
        break;
    default:
        name = QStringLiteral("*.fdf"), ext = QStringLiteral("fdf");
    }
    // An address that names an existing file is offered as it is, with no default extension or
    // filter. Otherwise, also for a folder, the dialog starts with the pattern of the format, such
    // as "*.xfdf".
    const bool exists = !address.isEmpty() && QFileInfo(address).isFile();
    CPDE_CMDlg_FileDlg dialog(0, exists ? QString() : ext, exists ? address : name,
        OFN_HIDEREADONLY, exists ? QString() : ProgramText(m_app, filter), this);
    // Setting the text emits textChanged, which stores the path for the current method and
    // refreshes OK.
    if (dialog.DoModal() == kIdOk)
        m_addressEdit->setText(dialog.GetPathName());
}

void CGW_SubmitForm::accept()
{
    // Checked before any result is stored, so a refused address leaves the members below untouched
    // and the dialog open. Without a UI manager there is no message, but the address is still
    // selected for correction.
    if (m_method == kSubmitEmail && !IsValidEmailList(m_addressEdit)) {
        IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
        if (ui)
            ui->MessageBox(ProgramText(m_app, kTextInvalidEmail), qx::platform::MB_ICONWARNING,
                QString(), nullptr, 0, this);
        m_addressEdit->selectAll();
        m_addressEdit->setFocus();
        return;
    }
    // m_format and m_method are not stored here because they follow the controls as the user
    // changes them, before OK; the other results are written only from this point on.
    m_address = m_addressEdit->text();
    m_allFields = m_format == kSubmitPdf ? 1 : (m_allRadio->isChecked() ? 1 : 0);
    // The list is filled only in "Selected fields" mode. Unlike CGW_ResetForm, checking every item
    // there still returns the fields one by one, with m_allFields at 0.
    m_fields = m_allFields ? PDE_FormFieldList() : checkedFields(m_tree, m_shown);
    m_anonymous = m_anonymousRadio->isChecked() ? 1 : 0;
    // An anonymous login drops a name and password that were typed earlier, so they do not reach
    // the caller.
    m_userName = m_anonymous ? QString() : m_userEdit->text();
    m_password = m_anonymous ? QString() : m_passwordEdit->text();
    CPDE_DialogEx::accept();
}

// ---- CGW_SelectMenuTree

CGW_SelectMenuTree::CGW_SelectMenuTree(IPDE_App* app, PDE_HWND parent, const QByteArray& name)
    : CPDE_DialogEx(2139, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_name(name)
    , m_tree(withId(new QTreeWidget(this), 2140))
{
    setWindowTitle(QStringLiteral("Menu Item Selection"));
    m_tree->setHeaderHidden(true);
    auto* buttons = okCancel(this, &m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);
}

BOOL CGW_SelectMenuTree::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // The UI manager offers no menu bar to walk: the tree stays empty and only Cancel is left.
    m_ok->setEnabled(false);
    return 1;
}

// ---- CPDE_CMDlg_FormCtrlOrderDlg

CPDE_CMDlg_FormCtrlOrderDlg::CPDE_CMDlg_FormCtrlOrderDlg(
    IPDE_App* app, PDE_HWND parent, const PDE_FormFieldList& fields)
    : CPDE_DialogEx(2249, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_given(fields)
    , m_order(fields)
    , m_list(withId(new QListWidget(this), 2212))
    , m_up(withId(new QPushButton(QStringLiteral("&Up"), this), 2251))
    , m_down(withId(new QPushButton(QStringLiteral("&Down"), this), 2252))
{
    setWindowTitle(QStringLiteral("Calculation Order"));
    auto* buttons = okCancel(this, &m_ok);
    auto* layout = new QGridLayout(this);
    layout->addWidget(withId(new QLabel(QStringLiteral("Fields:"), this), 2255), 0, 0);
    layout->addWidget(m_list, 1, 0, 3, 1);
    layout->addWidget(m_up, 1, 1);
    layout->addWidget(m_down, 2, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { Move(1); });
}

BOOL CPDE_CMDlg_FormCtrlOrderDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // The user reorders this copy; m_order changes only in accept, so Cancel leaves the order as
    // it was.
    m_rows = m_order;
    m_list->clear();
    for (const PDE_FormField& field : m_rows)
        m_list->addItem(FormFieldName(field));
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Nothing has moved yet, so there is nothing to confirm; Move enables OK once the order
    // differs.
    m_ok->setEnabled(false);
    UpdateButtons();
    return 1;
}

// With three rows, row 0 allows only Down, row 2 only Up and row 1 both; a single row allows
// neither, being first and last at once.
void CPDE_CMDlg_FormCtrlOrderDlg::UpdateButtons()
{
    const int row = m_list->currentRow(), count = m_list->count();
    m_up->setEnabled(count > 0 && row != 0);
    m_down->setEnabled(count > 0 && row != count - 1);
}

// Compares position by position with the order passed in, not by counting moves: A, B, C turned
// into B, A, C is a change, and moving B back down makes it none, which disables OK again. The
// size check keeps at(i) within both lists.
bool CPDE_CMDlg_FormCtrlOrderDlg::IsOrderChanged() const
{
    if (m_rows.isEmpty() || m_rows.size() != m_given.size())
        return false;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!(m_rows.at(i) == m_given.at(i)))
            return true;
    return false;
}

void CPDE_CMDlg_FormCtrlOrderDlg::Move(int by)
{
    const int row = m_list->currentRow(), to = row + by;
    // Repeats the bounds check of the buttons, as a move without a current row or past either end
    // would index outside m_rows.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // takeItem removes the item without deleting it, and insertItem gives it back to the list.
    // `to` counts after the removal: moving A down in A, B, C leaves B, C, and inserting at 1
    // gives B, A, C. m_rows.move does the same to the fields.
    QListWidgetItem* item = m_list->takeItem(row);
    m_rows.move(row, to);
    m_list->insertItem(to, item);
    m_list->setCurrentRow(to);
    m_ok->setEnabled(IsOrderChanged());
    // Signals sent during the move may have set the buttons while the list was one item short, so
    // they are set again from the final row and count.
    UpdateButtons();
}

// Gives the order passed to the constructor until the dialog is accepted, and the user's order
// afterwards. A null pointer is ignored.
void CPDE_CMDlg_FormCtrlOrderDlg::GetOrder(PDE_FormFieldList* fields) const
{
    if (fields)
        *fields = m_order;
}

void CPDE_CMDlg_FormCtrlOrderDlg::accept()
{
    m_order = m_rows;
    CPDE_DialogEx::accept();
}
