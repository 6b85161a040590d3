/*
 * Shows the security page of the document properties and lets the user change, replace or remove
 * the document's security method. Refresh is the centre: it reads the active document and sets the
 * method box, the button and the restrictions summary from it. The two user actions, a click on
 * the button and a new choice in the box, call into the security methods and in most cases end in
 * Refresh, so a refused or cancelled change falls back to what the document has. m_currentTitle
 * carries the current method's title between these steps. The handler at the end creates the page,
 * adds it to the property sheet and destroys it.
 */
#include "security/protect/protect_property_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/app.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "security/protect/protect_crypt.h"
#include "security/protect/protect_module.h"
#include "ui/ui_manager.h"

namespace {

constexpr std::uint32_t kAllPermissions = 0xFFFFFFFCu;  // -4

// Sets the control id as the object name, so that the widget can be found by its number, and
// returns the widget for use inside an expression.
template <class W> W* named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Methods are recognised by GetName(), while the method box works with GetTitle(). A null method
// matches no name.
bool isNamed(IReader_SecurityMethod* method, const char* name)
{
    return method && qstrcmp(method->GetName(), name) == 0;
}

// The summary rows: label id, value id, label text.
struct SummaryRow {
    int label, value;
    const char* text;
};
// The value id is the key under which row() and SummaryValue find a row, so it must be unique here
// and agree with the ids in FillRestrictionSummary.
constexpr SummaryRow kSummaryRows[] = {
    {1225, 1024, "Printing:"},
    {1233, 1234, "Changing the Document:"},
    {1231, 1232, "Document Assembly:"},
    {1237, 1238, "Content Copying:"},
    {1235, 1236, "Content Copying for Accessibility:"},
    {1241, 1242, "Page Extraction:"},
    {1229, 1230, "Commenting:"},
    {1227, 1228, "Filling of form fields:"},
    {1239, 1240, "Signing:"},
};

}  // namespace

// Builds the widgets only; the document is first read in OnInitDialog. Every widget has a Qt
// parent, which deletes it.
CPDE_ProtectorSecurityPropertyDlg::CPDE_ProtectorSecurityPropertyDlg(
    IPDE_App* app, int value, QWidget* parent)
    : QDialog(parent, Qt::Widget)
    , m_combo(named(new QComboBox(this), 1244))
    , m_app(app)
    , m_value(value)
    , m_parent(parent)
    , m_change(named(new QPushButton(QStringLiteral("&Change Settings..."), this), 1243))
    , m_summary(named(new QGroupBox(QStringLiteral("Document Restrictions Summary"), this), 1224))
{
    setObjectName(QStringLiteral("1223"));
    auto* top = new QVBoxLayout(this);
    auto* security = named(new QGroupBox(QStringLiteral("Document Security"), this), 1246);
    auto* sg = new QGridLayout(security);
    auto* note = new QLabel(QStringLiteral("The document's Security Method restricts what can be "
                                           "done to the document.To remove security "
                                           "restrictions,set the Security Method to None."),
        security);
    note->setWordWrap(true);
    sg->addWidget(note, 0, 0, 1, 3);
    sg->addWidget(named(new QLabel(QStringLiteral("Security &Method:"), security), 1245), 1, 0);
    sg->addWidget(m_combo, 1, 1);
    sg->addWidget(m_change, 1, 2);
    top->addWidget(security);
    auto* grid = new QGridLayout(m_summary);
    int r = 0;
    for (const SummaryRow& s : kSummaryRows) {
        Row row {named(new QLabel(QString::fromLatin1(s.text), m_summary), s.label),
            named(new QLabel(m_summary), s.value)};
        grid->addWidget(row.label, r, 0);
        grid->addWidget(row.value, r, 1);
        m_rows.emplace_back(s.value, row);
        ++r;
    }
    top->addWidget(m_summary);
    top->addStretch(1);
    connect(m_change, &QPushButton::clicked, this, [this] { OnChangeSettings(); });
    // activated fires for a choice made by the user and not for changes from code, so Refresh can
    // refill the box without starting OnMethodChanged.
    connect(m_combo, &QComboBox::activated, this, [this] { OnMethodChanged(); });
}

CPDE_ProtectorSecurityPropertyDlg::~CPDE_ProtectorSecurityPropertyDlg()
{
    // The methods destroy the windows they created, which has to happen before Qt deletes the
    // page's remaining children.
    DestroyMethodWindows();
}

// An unknown id gives the first row, the one for printing, so callers must pass a value id from
// kSummaryRows. The rows must exist, as front() needs a filled list.
CPDE_ProtectorSecurityPropertyDlg::Row& CPDE_ProtectorSecurityPropertyDlg::row(int valueId)
{
    for (auto& [id, r] : m_rows)
        if (id == valueId)
            return r;
    return m_rows.front().second;
}

QString CPDE_ProtectorSecurityPropertyDlg::SummaryValue(int id) const
{
    for (const auto& [valueId, r] : m_rows)
        if (valueId == id)
            return r.value->text();
    return {};
}

bool CPDE_ProtectorSecurityPropertyDlg::SummaryShown() const
{
    // isHidden() tells whether the box itself was hidden, not whether its parents are on screen,
    // so the answer holds while another page of the sheet is in front.
    return !m_summary->isHidden();
}

// Runs once however often the page is shown; going to another page and back does not read the
// document again.
void CPDE_ProtectorSecurityPropertyDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    Refresh();
}

void CPDE_ProtectorSecurityPropertyDlg::showEvent(QShowEvent* event)
{
    // Filled before the base class handles the event, so that the page first appears with its
    // values.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CPDE_ProtectorSecurityPropertyDlg::hideEvent(QHideEvent* event)
{
    // focusWidget() returns the child that last had the focus within this window, even if the
    // keyboard is elsewhere now, hence the second test.
    if (QWidget* focus = focusWidget(); focus && focus->hasFocus())
        focus->clearFocus();
    QDialog::hideEvent(event);
}

BOOL CPDE_ProtectorSecurityPropertyDlg::CanChangeSecurity(IPDE_PEDocument* document)
{
    if (!document)
        return 0;
    // Any security handler is enough, since its own checks follow when a change is tried. Without
    // one, the owner permissions must be at least 0xFFFFFFFC as an unsigned number, which means
    // every bit from 4 upwards is set: 0xFFFFFFFC passes, 0xFFFFFFF8 does not.
    return document->GetSecurityHandler() || document->GetOwnerPermissions() >= kAllPermissions ? 1
                                                                                                : 0;
}

// Sets the whole page from the active document. It does nothing without a module or a document,
// and can be called again at any time after construction.
void CPDE_ProtectorSecurityPropertyDlg::Refresh()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!module || !doc)
        return;
    const QString none = SecurityText(m_app, 4148);
    const QString passwordProtection = SecurityText(m_app, 4147);
    const BOOL canChange = CanChangeSecurity(doc);
    if (!canChange) {
        m_change->setEnabled(false);
        m_combo->setEnabled(false);
    }
    m_combo->clear();
    m_combo->insertItem(0, none);
    // Just "none" and the first registered method are offered; the title of another method in use
    // is added further down.
    if (IReader_SecurityMethod* first = module->MethodAt(0)) {
        const QString title = first->GetTitle();
        if (!title.isEmpty())
            m_combo->insertItem(1, title);
    }
    if (!doc->HasSecurityHandler()) {
        m_currentTitle = none;
        m_change->setEnabled(false);
        if (!canChange)
            m_combo->setEnabled(false);
    } else {
        IReader_SecurityMethod* method = doc->GetSecurityHandler();
        // Password security can be edited without asking IsAvailable(); any other method must
        // report itself available.
        const bool enable =
            isNamed(method, kPasswordMethodName) || (method && method->IsAvailable());
        m_change->setEnabled(enable);
        m_combo->setEnabled(enable);
        const QString title = method ? method->GetTitle() : QString();
        if (title.isEmpty())
            return;
        m_currentTitle = title;
        // Password protection hides the summary and removes the method windows. Any other method
        // gets the summary and its own window.
        if (title == passwordProtection)
            HideRestrictionSummary();
        else
            ShowMethodPage();
    }
    // The values are filled in even when the summary is hidden, so SummaryValue answers in that
    // case too.
    FillRestrictionSummary(doc->GetUserPermissions());
    // As a list box's select-string: the first item that starts with the text, in any case. A
    // method that is not listed (only the first registered one is) is shown all the same.
    int at = m_combo->findText(m_currentTitle, Qt::MatchStartsWith);
    if (at < 0) {
        m_combo->addItem(m_currentTitle);
        at = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(at);
    // Comes last so that it overrides the enabling above: the security of an embedded document
    // can't be changed here.
    if (doc->IsEmbedded()) {
        m_change->setEnabled(false);
        m_combo->setEnabled(false);
    }
}

// Several masks hold more than one bit, and any one of them allows the action. With p = 0x10,
// content copying (16) and copying for accessibility (0x210) are allowed and the other rows are
// not. With p = 0x400, document assembly (0x408) and page extraction (1024) are.
void CPDE_ProtectorSecurityPropertyDlg::FillRestrictionSummary(std::uint32_t p)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    const QString allowed = SecurityText(m_app, 6414);
    const QString notAllowed = SecurityText(m_app, 6418);
    const auto set = [&](int id, bool yes) { row(id).value->setText(yes ? allowed : notAllowed); };
    set(1024, p & 4);
    set(1228, p & 0x128);
    set(1230, p & 32);
    set(1232, p & 0x408);
    set(1234, p & 8);
    set(1236, p & 0x210);
    set(1238, p & 16);
    set(1242, p & 1024);
    // Signing starts from the same bits as form filling and is then withdrawn for a method other
    // than password or certificate, and for a rights-managed document that has no handler.
    bool signing = (p & 0x128) != 0;
    if (doc) {
        IReader_SecurityMethod* method = doc->GetSecurityHandler();
        if (method && !isNamed(method, kPasswordMethodName) &&
            !isNamed(method, kCertificateMethodName))
            signing = false;
        if (!method && IsRightsManagedDocument(doc))
            signing = false;
    }
    set(1240, signing);
    // Runs after the rows are set, because a nonzero author mode overrides the permission bits for
    // form filling and signing.
    if (doc && doc->GetAuthorMode() != 0) {
        set(1228, false);
        set(1240, false);
    }
}

// Shows the summary and the settings window of the method whose title is m_currentTitle, so that
// field must be set first. With no matching method just the summary appears.
void CPDE_ProtectorSecurityPropertyDlg::ShowMethodPage()
{
    m_summary->show();
    for (auto& [id, r] : m_rows) {
        r.label->show();
        r.value->show();
    }
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    for (int i = 0; module && i < module->MethodCount(); ++i) {
        IReader_SecurityMethod* method = module->MethodAt(i);
        if (method->GetTitle() != m_currentTitle)
            continue;
        QWidget* window = method->CreateSettingsWindow(m_app, this);
        m_methodWindows[method] = window;
        // A method may return no window, or this page itself, which can't be its own parent.
        // setParent() hides a widget, so show() has to follow it.
        if (window && window != this) {
            window->setParent(this);
            window->show();
        }
        break;
    }
}

void CPDE_ProtectorSecurityPropertyDlg::HideRestrictionSummary()
{
    DestroyMethodWindows();
    m_summary->hide();
    for (auto& [id, r] : m_rows) {
        r.label->hide();
        r.value->hide();
    }
}

void CPDE_ProtectorSecurityPropertyDlg::DestroyMethodWindows()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    // Walks the registered methods and looks each one up, so that a window goes back to the method
    // that made it. The map is emptied at the end, which makes a second call, such as the one from
    // the destructor, do nothing.
    for (int i = 0; module && i < module->MethodCount(); ++i) {
        IReader_SecurityMethod* method = module->MethodAt(i);
        const auto it = m_methodWindows.find(method);
        if (it != m_methodWindows.end() && it->second)
            method->DestroySettingsWindow(it->second);
    }
    m_methodWindows.clear();
}

void CPDE_ProtectorSecurityPropertyDlg::OnChangeSettings()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!module || !doc || !doc->GetPDFDocument() || !module->Tool())
        return;
    QWidget* main = m_app->GetMainWindowHandle();
    IReader_SecurityMethod* chosen = module->FindSecurityMethodByTitle(m_combo->currentText());
    // The chosen method does not let its settings be changed, so the box goes back to the current
    // title and nothing else happens.
    if (chosen && !chosen->CanChangeSettings()) {
        const int at = m_combo->findText(m_currentTitle, Qt::MatchStartsWith);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
        return;
    }
    m_currentTitle = m_combo->currentText();
    BOOL changed = 0;
    if (!doc->HasSecurityHandler()) {
        if (IReader_SecurityMethod* method = module->FindSecurityMethodByTitle(m_currentTitle))
            method->ChangeSettings(this, &changed);
    } else {
        IReader_SecurityMethod* method = doc->GetSecurityHandler();
        // The permission password must be accepted before any settings of a password-protected
        // document open. A failed check restores the page from the document.
        if (isNamed(method, kPasswordMethodName) &&
            !module->Tool()->CheckPermissionPassword(doc, main, 1)) {
            Refresh();
            return;
        }
        if (method->IsAvailable()) {
            // Editing the method already in use needs no confirmation; replacing it with another
            // one does.
            if (chosen && qstrcmp(chosen->GetName(), method->GetName()) == 0)
                method->ChangeSettings(this, &changed);
            else if (doc->ConfirmChangeSecurity() && chosen)
                chosen->ChangeSettings(this, &changed);
        }
    }
    if ((doc->HasSecurityHandler() || changed) && isNamed(chosen, kRmsMethodName))
        return;
    Refresh();
}

void CPDE_ProtectorSecurityPropertyDlg::OnMethodChanged()
{
    CPDE_ProtectorModule* module = SecurityModule(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!module || !doc || !module->Tool())
        return;
    const QString none = SecurityText(m_app, 4148);
    const QString text = m_combo->currentText();
    // Picking the current entry again changes nothing; its settings are reached through the
    // button.
    if (text == m_currentTitle)
        return;
    // Set before the change is certain. When it is refused or cancelled, Refresh reads the title
    // from the document again.
    m_currentTitle = text;
    BOOL changed = 0;
    if (!doc->HasSecurityHandler()) {
        if (IReader_SecurityMethod* method = module->FindSecurityMethodByTitle(m_currentTitle))
            method->ChangeSettings(this, &changed);
        Refresh();
        return;
    }
    IReader_SecurityMethod* method = doc->GetSecurityHandler();
    QWidget* main = m_app->GetMainWindowHandle();
    if (isNamed(method, kPasswordMethodName) &&
        !module->Tool()->CheckPermissionPassword(doc, main, 1)) {
        Refresh();
        return;
    }
    if (method->IsAvailable()) {
        if (m_currentTitle == none) {
            IReader_UIMgr* ui = m_app->GetUIMgr();
            const unsigned style = qx::platform::MB_OKCANCEL | qx::platform::MB_ICONQUESTION;
            // The order of the tests matters: RemoveSecurity() is called only after the user has
            // answered OK, and the permissions are widened only when it returns 1.
            if (ui &&
                ui->MessageBox(SecurityText(m_app, 4234), style, SecurityText(m_app, 6612), nullptr,
                    0, main) == qx::platform::IDOK &&
                method->RemoveSecurity() == 1) {
                doc->SetUserPermissions(kAllPermissions);
                doc->SetSecurityChanged(0);
            }
        } else if (IReader_SecurityMethod* chosen =
                       module->FindSecurityMethodByTitle(m_currentTitle);
                   chosen && qstrcmp(chosen->GetName(), method->GetName()) != 0) {
            if (doc->ConfirmChangeSecurity())
                chosen->ChangeSettings(this, &changed);
        }
    }
    Refresh();
}

// ---- The property handler ----

CPDE_ProtectorDocPropertyHandler::~CPDE_ProtectorDocPropertyHandler()
{
    delete m_page.data();
}

// Makes no page for a document of XFA type 1 or a portfolio. Without an active document the page
// is still created, and Refresh then leaves it unfilled.
void CPDE_ProtectorDocPropertyHandler::CreatePropertyPage(PDE_HWND sheet)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui || !sheet)
        return;
    if (doc && (doc->GetXFAType() == 1 || m_app->IsPortfolio(doc->GetPDFDocument())))
        return;
    // Removes a page left from an earlier sheet, so that at most one exists; deleting null does
    // nothing.
    delete m_page.data();
    m_page = new CPDE_ProtectorSecurityPropertyDlg(m_app, m_value, sheet);
    // If the sheet does not accept the page, nothing will show it, so it is deleted at once.
    if (!ui->AddDocPropertyPage(sheet, SecurityText(m_app, 4153), m_page, 200))
        delete m_page.data();
}

void CPDE_ProtectorDocPropertyHandler::DestroyPropertyPage()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc || doc->GetXFAType() == 1 || !m_page)
        return;
    // The method windows go now, while the page itself waits for the event loop, as it may still
    // be handling an event. Its destructor then finds the window map empty, and clearing m_page
    // keeps the handler from deleting the page a second time.
    m_page->DestroyMethodWindows();
    m_page->deleteLater();
    m_page = nullptr;
}
