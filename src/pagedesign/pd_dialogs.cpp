/*
 * Builds the small page-design dialogs and one embeddable position panel, and runs the password
 * prompt that opens a protected document. Constructors create the controls with fixed ids and
 * English texts; OnInitDialog then fills in loaded strings and current values and localizes the
 * dialog. User changes run through private handlers that limit the value, store it in a field and,
 * in the page-range and position classes, report it to the parent widget if that is a
 * MessageTarget. Modal dialogs end with IDOK or IDCANCEL, and the owner reads the result from
 * their fields. The page-range notification flag is shared by the whole process, so one owner's
 * answer affects later notifications.
 */
#include "pagedesign/pd_dialogs.h"

#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "host/lang.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/document.h"
#include "platform/messages.h"
#include "platform/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using qx::host::SetDlgCtrlID;
using qx::platform::IDCANCEL;
using qx::platform::IDOK;

namespace {

constexpr const char kSection[] = "QelPDF";

// A page-design text, or the English one while no string is loaded.
QString pdText(CPDE_PageDesignModule* module, int id, const char* fallback)
{
    // A null module and an empty loaded string both lead to the fallback. Code that later
    // recognises a choice by its text must call this with the same id and fallback that filled the
    // control.
    const QString loaded = module ? CPDE_PDStringLoader(module).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

IPDE_App* appOf(CPDE_PageDesignModule* module)
{
    return module ? module->GetApp() : nullptr;
}

void localize(CPDE_PageDesignModule* module, QWidget* dialog, int id)
{
    // Without a module or an application the dialog simply keeps the English texts set by its
    // constructor.
    if (IPDE_App* app = appOf(module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), dialog, id);
}

// Returns 0 and shows nothing when there is no module or no UI manager, so callers must not depend
// on the user having seen the text.
int message(CPDE_PageDesignModule* module, const QString& text, unsigned icon, QWidget* owner)
{
    CPDE_PD_UIMgr* ui = module ? module->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(text, qx::platform::MB_OK | icon, QString(), nullptr, 0, owner) : 0;
}

// The OK and Cancel row (ids 1 and 2).
QHBoxLayout* okCancel(QDialog* dialog, QPushButton** okOut = nullptr)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    SetDlgCtrlID(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    SetDlgCtrlID(cancel, IDCANCEL);
    // Connected through QDialog's virtual slots, so the accept and reject overrides of each dialog
    // below run and decide whether it closes.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    // Lets a dialog keep the OK button to enable and disable it later, as the preset-name dialog
    // does.
    if (okOut)
        *okOut = ok;
    return row;
}

// Gives null for a null widget and for a parent that does not also implement MessageTarget; both
// notify methods then send nothing.
qx::platform::MessageTarget* targetOf(QWidget* widget)
{
    return dynamic_cast<qx::platform::MessageTarget*>(widget);
}

// Nonzero while page-range changes may be sent. It is cleared during a send, set again from the
// owner's answer, and reset to 1 whenever a page-range dialog initialises.
int g_pageRangeNotify = 1;

constexpr int kTextAllInRange = 4411;
constexpr int kTextEvenOnly = 4417;
constexpr int kTextOddOnly = 4418;
constexpr int kTextInvalidRange = 6181;

// One entry of the unit lists. The row's position is the combo box index, while code is the value
// stored and sent to the owner, and the two differ.
struct UnitRow {
    int textId;
    const char* text;
    int code;
};
// The order here is the order shown to the user. Centimeters, for example, sits at index 2 but has
// code 3, so an index must never be stored as a unit.
constexpr UnitRow kUnits[] = {
    {4398, "Inches", 1},
    {4419, "Percent", 10},
    {4420, "Centimeters", 3},
    {4421, "Millimeters", 2},
    {5267, "pc", 4},
    {4416, "Points", 0},
};

// Applies in both directions and to both axes, whatever unit is selected.
constexpr double kDistanceLimit = 100000;

}  // namespace

namespace qx::pagedesign {

int PageRangeNotifyFlag()
{
    return g_pageRangeNotify;
}

// A value set before a dialog initialises does not last, because OnInitDialog writes 1.
void SetPageRangeNotifyFlag(int flag)
{
    g_pageRangeNotify = flag;
}

// Compares with the same loaded texts that fill the unit combos, exactly and case-sensitively.
// With the English texts "Millimeters" gives 2; a text that matches no row gives -1.
int UnitCodeOfText(CPDE_PageDesignModule* module, const QString& text)
{
    for (const UnitRow& row : kUnits)
        if (pdText(module, row.textId, row.text) == text)
            return row.code;
    return -1;
}

}  // namespace qx::pagedesign

// ---- spin buttons ----

CPDE_PDSpinButtons::CPDE_PDSpinButtons(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // The buttons take no focus, so a click leaves the focus in the edit and does not set off
        // its focus-loss handling in the middle of a step.
        b->setFocusPolicy(Qt::NoFocus);
        // While a button is held down, Qt repeats its clicked signal, and each repeat emits
        // another step of 1 or -1.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_down->setAccessibleName(QStringLiteral("Down"));
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
}

// ---- page range ----

CPDE_PDPageRangeDlg::CPDE_PDPageRangeDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2416, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_all(new QRadioButton(QStringLiteral("&All Pages"), this))
    , m_from(new QRadioButton(QStringLiteral("&Pages From"), this))
    , m_fromEdit(new CPDE_CMDlg_CustomEdit(this))
    , m_toEdit(new CPDE_CMDlg_CustomEdit(this))
    , m_fromSpin(new CPDE_PDSpinButtons(this))
    , m_toSpin(new CPDE_PDSpinButtons(this))
    , m_subset(new QComboBox(this))
    , m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Page Range Options"));
    SetDlgCtrlID(m_all, 2419);
    SetDlgCtrlID(m_from, 2420);
    SetDlgCtrlID(m_fromEdit, 2421);
    SetDlgCtrlID(m_fromSpin, 2422);
    SetDlgCtrlID(m_toEdit, 2424);
    SetDlgCtrlID(m_toSpin, 2425);
    SetDlgCtrlID(m_subset, 2427);
    SetDlgCtrlID(m_count, 2429);
    for (CPDE_CMDlg_CustomEdit* edit : {m_fromEdit, m_toEdit}) {
        edit->SetApp(appOf(module));
        // Typed text is limited to whole numbers from 0 to 999999; the tighter limits against the
        // other edit and the page count are applied in the handlers. The edit owns its validator.
        edit->setValidator(new QIntValidator(0, 999999, edit));
        edit->setMaximumWidth(60);
    }
    m_fromEdit->setAccessibleName(QStringLiteral("Pages From"));
    auto* toLabel = new QLabel(QStringLiteral("&To"), this);
    toLabel->setBuddy(m_toEdit);
    m_toEdit->setAccessibleName(QStringLiteral("To"));
    auto* subsetLabel = new QLabel(QStringLiteral("&Subset:"), this);
    subsetLabel->setBuddy(m_subset);
    auto* ofLabel = new QLabel(QStringLiteral("of"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(m_all, 0, 0, 1, 6);
    grid->addWidget(m_from, 1, 0);
    grid->addWidget(m_fromEdit, 1, 1);
    grid->addWidget(m_fromSpin, 1, 2);
    grid->addWidget(toLabel, 1, 3);
    grid->addWidget(m_toEdit, 1, 4);
    grid->addWidget(m_toSpin, 1, 5);
    grid->addWidget(ofLabel, 1, 6);
    grid->addWidget(m_count, 1, 7);
    grid->addWidget(subsetLabel, 2, 0);
    grid->addWidget(m_subset, 2, 1, 1, 7);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancel(this));

    // These signals come from user action only: setChecked, setText and setCurrentIndex do not
    // emit clicked, textEdited or activated. The handlers can therefore correct their controls
    // without being called again.
    connect(m_all, &QRadioButton::clicked, this, [this] { onAllPages(false); });
    connect(m_from, &QRadioButton::clicked, this, [this] { onAllPages(true); });
    connect(m_fromEdit, &QLineEdit::textEdited, this, [this] { onFromChanged(); });
    connect(m_fromEdit, &QLineEdit::editingFinished, this, [this] { onFromKillFocus(); });
    connect(m_toEdit, &QLineEdit::editingFinished, this, [this] { onToKillFocus(); });
    connect(m_fromSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) { onSpin(true, d); });
    connect(m_toSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) { onSpin(false, d); });
    connect(m_subset, &QComboBox::activated, this, [this] { onSubsetChanged(); });
}

QString CPDE_PDPageRangeDlg::text(int id, const char* fallback) const
{
    return pdText(m_module, id, fallback);
}

// Takes zero-based page indexes and stores one-based page numbers. pageCount must be set first,
// since the limits depend on it. With 10 pages, start 2 and end 14 become pages 3 to 10, because
// the end is cut to index 9.
void CPDE_PDPageRangeDlg::SetRange(int start, int end, int even, int odd)
{
    if (pageCount < start + 1)
        start = 0;
    if (pageCount < end + 1)
        end = pageCount - 1;
    // Both flags together mean no filter (0), even alone is 1 and odd alone is 2. With neither
    // flag set, subset keeps its earlier value.
    if (even)
        subset = odd ? 0 : 1;
    else if (odd)
        subset = 2;
    // A negative index at either end selects all pages. This also covers a document with no pages,
    // where the end was just cut to -1.
    if (start < 0 || end < 0) {
        allPages = 1;
        fromPage = 1;
        toPage = pageCount;
    } else {
        allPages = 0;
        fromPage = start + 1;
        toPage = end + 1;
    }
    // These copies are what reject puts back, so Cancel returns to the state of the last SetRange
    // call.
    m_savedAll = allPages;
    m_savedFrom = fromPage;
    m_savedTo = toPage;
    m_savedSubset = subset;
    // Before the dialog is visible the fields are enough, because OnInitDialog shows them.
    if (isVisible())
        showValues();
}

BOOL CPDE_PDPageRangeDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // A new dialog tells its owner again, whatever an earlier owner answered.
    g_pageRangeNotify = 1;
    // Cleared first so that a repeated initialisation does not double the entries. The order
    // matters: the index of each entry equals its subset value 0, 1 or 2.
    m_subset->clear();
    m_subset->addItem(text(kTextAllInRange, "All pages in range"));
    m_subset->addItem(text(kTextEvenOnly, "Even pages only"));
    m_subset->addItem(text(kTextOddOnly, "Odd pages only"));
    const QFontMetrics metrics(m_subset->font());
    int widest = 0;
    for (int i = 0; i < m_subset->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(m_subset->itemText(i)));
    // Widens the popup list to its longest entry plus a scroll bar and one digit's width, so that
    // translated texts are not cut off even where the combo itself is narrow.
    m_subset->view()->setMinimumWidth(widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
        metrics.horizontalAdvance(QStringLiteral("0")));
    showValues();
    m_count->setText(QString::number(pageCount));
    localize(m_module, this, 2416);
    return 1;
}

void CPDE_PDPageRangeDlg::showValues()
{
    m_filling = true;
    // A range that starts below 1 or ends before it starts is not written, and the edits keep
    // their text.
    if (fromPage > 0 && toPage >= fromPage) {
        m_fromEdit->setText(QString::number(fromPage));
        m_toEdit->setText(QString::number(toPage));
    }
    // A subset value other than 1 or 2 is shown as all pages in the range.
    const int index = subset == 1 ? 1 : subset == 2 ? 2 : 0;
    m_subset->setCurrentIndex(index);
    // Must be cleared before the next call, because onSubsetChanged returns at once while it is
    // set.
    m_filling = false;
    onSubsetChanged();
    m_all->setChecked(allPages != 0);
    m_from->setChecked(allPages == 0);
    updateEnabling();
}

// Follows the allPages field, not the radio buttons, so callers have to update the field first.
void CPDE_PDPageRangeDlg::updateEnabling()
{
    const bool from = allPages == 0;
    for (QWidget* w : std::initializer_list<QWidget*> {m_fromEdit, m_toEdit, m_fromSpin, m_toSpin})
        w->setEnabled(from);
}

int CPDE_PDPageRangeDlg::editValue(QLineEdit* edit) const
{
    // Empty text gives 0, which the callers treat as a number below the first page.
    return edit->text().toInt();
}

// Tells whether the chosen subset leaves at least one page. It reads the radio button and the
// edits, not the stored range, so a new value has to be in its edit before this is called; subset
// itself comes from the field.
bool CPDE_PDPageRangeDlg::IsSelectionValid()
{
    if (subset == 0)
        return true;
    // Page 1 is odd, so the odd filter always finds a page here, while the even filter needs a
    // second page.
    if (m_all->isChecked())
        return pageCount > 1 || subset == 2;
    const int from = editValue(m_fromEdit), to = editValue(m_toEdit);
    // Two neighbouring pages already include an even and an odd one, so a longer range satisfies
    // either filter.
    if (to - from > 0)
        return true;
    // For a single page its parity decides: 4 to 4 passes with even pages only and fails with odd
    // pages only.
    return (subset == 1 && to % 2 == 0) || (subset == 2 && to > 0 && to % 2 == 1);
}

void CPDE_PDPageRangeDlg::notify()
{
    qx::platform::MessageTarget* parent = targetOf(parentWidget());
    if (!parent || !g_pageRangeNotify)
        return;
    // Cleared before sending, so changes that the owner causes while it handles the message are
    // not sent to it again.
    g_pageRangeNotify = 0;
    qx::pagedesign::PDE_PD_PAGERANGE record;
    // The record is a local variable, so its address is valid only until this method returns and
    // the owner must not keep it.
    const auto result = qx::platform::sendMessage(
        parent, qx::pagedesign::kMsgPageRangeChanged, 0, qx::platform::toLParam(&record));
    // The owner's answer decides about later messages: nonzero keeps them coming, zero stops them
    // until SetPageRangeNotifyFlag or the next dialog sets the flag again.
    g_pageRangeNotify = result != 0 ? 1 : 0;
}

// Falls back to all pages in the range, which IsSelectionValid always accepts. The field has to be
// set by hand because setCurrentIndex does not emit activated. The dialog stays open.
void CPDE_PDPageRangeDlg::refuse()
{
    m_subset->setCurrentIndex(0);
    subset = 0;
    message(m_module,
        text(kTextInvalidRange,
            "The page selection is not valid. Please select a valid page range."),
        qx::platform::MB_ICONINFORMATION, this);
}

// The argument is true for the "Pages From" button, the opposite sense of the allPages field.
void CPDE_PDPageRangeDlg::onAllPages(bool pagesFrom)
{
    allPages = pagesFrom ? 0 : 1;
    updateEnabling();
    notify();
}

// Corrects the number while it is being typed. Clearing the edit gives 0 and so turns into 1, and
// with 8 in the To edit a typed 12 becomes 8.
void CPDE_PDPageRangeDlg::onFromChanged()
{
    if (!m_from->isChecked())
        return;
    int value = editValue(m_fromEdit);
    const int to = editValue(m_toEdit);
    if (value <= 0)
        value = 1;
    else if (value > to)
        value = to;
    // Rewritten only if the text differs, since setText moves the cursor to the end. A text such
    // as 05 differs from 5 and is normalised here.
    if (QString::number(value) != m_fromEdit->text())
        m_fromEdit->setText(QString::number(value));
    if (value != fromPage) {
        fromPage = value;
        notify();
    }
}

void CPDE_PDPageRangeDlg::onFromKillFocus()
{
    fromPage = editValue(m_fromEdit);
    notify();
}

// This edit is corrected only when editing finishes. With From at 5, a check on every key would
// turn the first digit of a typed 12 into 5. On finishing, with From at 3 and 10 pages, 2 becomes
// 3 and 25 becomes 10.
void CPDE_PDPageRangeDlg::onToKillFocus()
{
    if (!m_from->isChecked())
        return;
    int value = editValue(m_toEdit);
    const int from = editValue(m_fromEdit);
    if (value < from)
        value = from;
    else if (value > pageCount)
        value = pageCount;
    if (QString::number(value) != m_toEdit->text())
        m_toEdit->setText(QString::number(value));
    if (value != toPage) {
        toPage = value;
        notify();
    }
}

void CPDE_PDPageRangeDlg::onSpin(bool from, int direction)
{
    const int fromValue = editValue(m_fromEdit), toValue = editValue(m_toEdit);
    int& stored = from ? fromPage : toPage;
    QLineEdit* edit = from ? m_fromEdit : m_toEdit;
    // From moves between 1 and To, and To between From and the last page. The inner max and min
    // keep the lower bound from exceeding the upper one, which std::clamp requires.
    const int value = from
        ? std::clamp(fromValue + direction, 1, std::max(1, toValue))
        : std::clamp(toValue + direction, std::min(fromValue, pageCount), pageCount);
    if (value == stored)
        return;
    // Written on trial, because IsSelectionValid reads the edits. With even pages only and the
    // range 4 to 5, stepping From up would leave just page 5; the check fails and the edit goes
    // back to 4, with nothing sent.
    edit->setText(QString::number(value));
    if (IsSelectionValid()) {
        stored = value;
        notify();
    } else {
        edit->setText(QString::number(stored));
    }
}

void CPDE_PDPageRangeDlg::onSubsetChanged()
{
    if (m_filling)
        return;
    // The choice is recognised by its text, which works because OnInitDialog loaded the entries
    // with the same ids and fallbacks. A text that matches neither filter means all pages.
    const QString chosen = m_subset->currentText();
    subset = chosen == text(kTextOddOnly, "Odd pages only") ? 2
        : chosen == text(kTextEvenOnly, "Even pages only")  ? 1
                                                            : 0;
    if (!IsSelectionValid())
        refuse();
    // Runs after refuse as well, so the owner also learns of the fall back to all pages.
    notify();
}

void CPDE_PDPageRangeDlg::accept()
{
    // The controls are read once more, so the result does not depend on an earlier handler having
    // run.
    allPages = m_all->isChecked() ? 1 : 0;
    fromPage = editValue(m_fromEdit);
    toPage = editValue(m_toEdit);
    if (IsSelectionValid()) {
        done(IDOK);
        return;
    }
    // Leaves the dialog open with the subset reset to all pages, so pressing OK again succeeds.
    refuse();
}

// Undoes what the handlers wrote into the fields while the dialog was open; messages already sent
// to the owner are not taken back.
void CPDE_PDPageRangeDlg::reject()
{
    allPages = m_savedAll;
    fromPage = m_savedFrom;
    toPage = m_savedTo;
    subset = m_savedSubset;
    done(IDCANCEL);
}

// ---- password ----

CPDE_PDPasswordDlg::CPDE_PDPasswordDlg(
    CPDE_PageDesignModule* module, QWidget* parent, const QString& fileName)
    : CPDE_DialogEx(2434, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_fileName(fileName)
    , m_message(new QLabel(QStringLiteral("This file is password protected. Please enter a "
                                          "password to open this Document."),
          this))
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Password"));
    SetDlgCtrlID(m_message, 2435);
    m_message->setWordWrap(true);
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    m_message->setTextFormat(Qt::PlainText);
    SetDlgCtrlID(m_edit, 2437);
    m_edit->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    label->setBuddy(m_edit);
    m_edit->setAccessibleName(QStringLiteral("Enter Password:"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(okCancel(this));
}

BOOL CPDE_PDPasswordDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // Localized before the message is composed, so that the text with the file name is the one
    // that remains.
    localize(m_module, this, 2434);
    if (!m_fileName.isEmpty()) {
        QString name = m_fileName;
        // A name of up to 25 characters is shown whole. A longer one is cut to its first 20 plus
        // three dots, so 30 characters become 23.
        if (name.size() > 25)
            name = name.left(20) + QStringLiteral("...");
        QString text =
            pdText(m_module, 4426, "'%s' is protected. A password is needed to open this file.");
        // A plain replacement, not printf-style formatting, so percent signs in the file name have
        // no special effect.
        text.replace(QLatin1String("%s"), name);
        m_message->setText(text);
    }
    m_edit->setFocus();
    return 1;
}

void CPDE_PDPasswordDlg::reject()
{
    done(IDCANCEL);
}

QString CPDE_PDPasswordDlg::GetMessageText() const
{
    return m_message->text();
}

// The password is taken over only on OK; reject leaves m_password as it was.
void CPDE_PDPasswordDlg::accept()
{
    m_password = m_edit->text();
    done(IDOK);
}

// Asks up to three times and returns 1 once the document is open. It returns 0 for a null parser,
// after Cancel, after three wrong passwords, or when opening fails for another reason. passwordOut
// may be null and is written only on success.
int PromptPasswordAndOpen(qx::pdfcore::Document* parser, CPDE_PageDesignModule* module,
    QWidget* parent, const QString& path, QByteArray* passwordOut)
{
    if (!parser)
        return 0;
    // Used for display only; the file is opened with the full path.
    const QString shown = qx::pagedesign::GetFoundFileName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new dialog for each attempt, so the edit starts empty after a wrong password.
        CPDE_PDPasswordDlg dialog(module, parent, shown);
        if (dialog.DoModal() != IDOK)
            return 0;
        const QString password = QString::fromLocal8Bit(dialog.GetPassword());
        bool wrong = false;
        // A document that is already open and waiting for its password is unlocked in place.
        // Otherwise the file is opened again from path with the password, and the result replaces
        // *parser only if that succeeds.
        if (parser->isOpen() && parser->needsPassword()) {
            wrong = parser->authenticate(password) == qx::pdfcore::PasswordKind::None;
        } else {
            qx::pdfcore::OpenResult result = qx::pdfcore::Document::open(path, password);
            if (result.ok()) {
                *parser = result.document;
                if (passwordOut)
                    *passwordOut = dialog.GetPassword();
                return 1;
            }
            // For a status that is not about the password, asking again would not help, so the
            // loop ends without the invalid-password message.
            if (result.status != qx::pdfcore::Status::NeedsPassword &&
                result.status != qx::pdfcore::Status::WrongPassword)
                return 0;
            wrong = true;
        }
        if (!wrong) {
            if (passwordOut)
                *passwordOut = dialog.GetPassword();
            return 1;
        }
        message(module, pdText(module, 4460, "Invalid password. Please input again."),
            qx::platform::MB_ICONERROR, parent);
    }
    return 0;
}

// ---- position panel ----

CPDE_PDPositionAndRangeDlg::CPDE_PDPositionAndRangeDlg(
    CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2492, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_verticalEdit(new CPDE_PDNumberEdit(module, this))
    , m_horizontalEdit(new CPDE_PDNumberEdit(module, this))
    , m_verticalSpin(new CPDE_PDSpinButtons(this))
    , m_horizontalSpin(new CPDE_PDSpinButtons(this))
    , m_verticalUnit(new QComboBox(this))
    , m_horizontalUnit(new QComboBox(this))
    , m_verticalFromCombo(new QComboBox(this))
    , m_horizontalFromCombo(new QComboBox(this))
{
    SetDlgCtrlID(m_verticalEdit, 2495);
    SetDlgCtrlID(m_verticalSpin, 2496);
    SetDlgCtrlID(m_verticalUnit, 2497);
    SetDlgCtrlID(m_verticalFromCombo, 2499);
    SetDlgCtrlID(m_horizontalEdit, 2501);
    SetDlgCtrlID(m_horizontalSpin, 2502);
    SetDlgCtrlID(m_horizontalUnit, 2503);
    SetDlgCtrlID(m_horizontalFromCombo, 2505);
    auto* group = new QGroupBox(QStringLiteral("Position"), this);
    auto* vLabel = new QLabel(QStringLiteral("&Vertical Distance:"), group);
    vLabel->setBuddy(m_verticalEdit);
    m_verticalEdit->setAccessibleName(QStringLiteral("Vertical Distance:"));
    auto* vFrom = new QLabel(QStringLiteral("f&rom"), group);
    vFrom->setBuddy(m_verticalFromCombo);
    auto* hLabel = new QLabel(QStringLiteral("Hori&zontal Distance:"), group);
    hLabel->setBuddy(m_horizontalEdit);
    m_horizontalEdit->setAccessibleName(QStringLiteral("Horizontal Distance:"));
    auto* hFrom = new QLabel(QStringLiteral("fro&m"), group);
    hFrom->setBuddy(m_horizontalFromCombo);
    auto* grid = new QGridLayout(group);
    grid->addWidget(vLabel, 0, 0);
    grid->addWidget(m_verticalEdit, 0, 1);
    grid->addWidget(m_verticalSpin, 0, 2);
    grid->addWidget(m_verticalUnit, 0, 3);
    grid->addWidget(vFrom, 0, 4);
    grid->addWidget(m_verticalFromCombo, 0, 5);
    grid->addWidget(hLabel, 1, 0);
    grid->addWidget(m_horizontalEdit, 1, 1);
    grid->addWidget(m_horizontalSpin, 1, 2);
    grid->addWidget(m_horizontalUnit, 1, 3);
    grid->addWidget(hFrom, 1, 4);
    grid->addWidget(m_horizontalFromCombo, 1, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);

    // Both axes share the same handlers. The lambdas have to capture vertical by value, because
    // the loop variable is gone when the signals arrive.
    for (bool vertical : {true, false}) {
        CPDE_PDNumberEdit* edit = vertical ? m_verticalEdit : m_horizontalEdit;
        connect(edit, &CPDE_PDNumberEdit::numberChanged, this,
            [this, vertical] { onDistanceChanged(vertical, true); });
        // No limiting is asked for here, since the edit has already run its own validation by the
        // time it emits focusLeft.
        connect(edit, &CPDE_PDNumberEdit::focusLeft, this,
            [this, vertical] { onDistanceChanged(vertical, false); });
        connect(vertical ? m_verticalSpin : m_horizontalSpin, &CPDE_PDSpinButtons::stepped, this,
            [this, vertical](int d) { onSpin(vertical, d); });
        connect(vertical ? m_verticalFromCombo : m_horizontalFromCombo, &QComboBox::activated, this,
            [this, vertical] { onFromChanged(vertical); });
        connect(vertical ? m_verticalUnit : m_horizontalUnit, &QComboBox::activated, this,
            [this, vertical] { onUnitChanged(vertical); });
    }
}

bool CPDE_PDPositionAndRangeDlg::CreatePanel(QWidget* parent, const QRect& rect)
{
    if (!parent)
        return false;
    // Turns the dialog into a plain child widget. Setting a new parent hides a widget in Qt, so
    // show has to come afterwards. From then on this parent is also the one that notify looks at.
    setParent(parent, Qt::Widget);
    setGeometry(rect);
    show();
    return true;
}

BOOL CPDE_PDPositionAndRangeDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_filling = true;
    for (QComboBox* combo : {m_verticalUnit, m_horizontalUnit}) {
        combo->clear();
        // Filled in table order, because showValues uses the row number as the combo index.
        for (const UnitRow& row : kUnits)
            combo->addItem(pdText(m_module, row.textId, row.text));
    }
    m_verticalFromCombo->clear();
    // The index in these lists is itself the stored alignment value: 0 for top or left, 1 for
    // center, 2 for bottom or right. Reordering the entries would change what the owner receives.
    m_verticalFromCombo->addItems({pdText(m_module, 4401, "Top"), pdText(m_module, 4402, "Center"),
        pdText(m_module, 4403, "Bottom")});
    m_horizontalFromCombo->clear();
    m_horizontalFromCombo->addItems({pdText(m_module, 4414, "Left"),
        pdText(m_module, 4402, "Center"), pdText(m_module, 4415, "Right")});
    // Mode, decimals and range are set before showValues writes the first numbers into the edits.
    for (CPDE_PDNumberEdit* edit : {m_verticalEdit, m_horizontalEdit}) {
        edit->SetMode(CPDE_PDNumberEdit::kDecimal);
        edit->SetDecimals(2);
        edit->SetRange(-kDistanceLimit, kDistanceLimit);
    }
    m_filling = false;
    showValues();
    localize(m_module, this, 2492);
    return 1;
}

void CPDE_PDPositionAndRangeDlg::showValues()
{
    // While this is set onDistanceChanged returns at once, so values put in by the program are not
    // reported as changes by the user.
    m_filling = true;
    m_verticalEdit->SetDecimalValue(m_vertical);
    m_horizontalEdit->SetDecimalValue(m_horizontal);
    // Looks up the row for the unit code, so code 3 selects index 2 in both combos. An unknown
    // code leaves the selection as it is.
    for (int i = 0; i < int(std::size(kUnits)); ++i)
        if (kUnits[i].code == m_unit) {
            m_verticalUnit->setCurrentIndex(i);
            m_horizontalUnit->setCurrentIndex(i);
        }
    m_verticalFromCombo->setCurrentIndex(m_verticalFrom);
    m_horizontalFromCombo->setCurrentIndex(m_horizontalFrom);
    m_filling = false;
}

// The numbers are taken as already being in the given unit; nothing is converted.
void CPDE_PDPositionAndRangeDlg::SetPosition(float horizontal, float vertical, int unit)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    m_unit = unit;
    // Empty combos mean OnInitDialog has not run yet. The values then wait in the fields and are
    // shown by it.
    if (m_verticalUnit->count())
        showValues();
}

void CPDE_PDPositionAndRangeDlg::SetAlignment(int horizontalFrom, int verticalFrom)
{
    m_horizontalFrom = horizontalFrom;
    m_verticalFrom = verticalFrom;
    if (m_verticalUnit->count())
        showValues();
}

// Returns the last accepted values, which the handlers keep up to date as the user types or steps.
void CPDE_PDPositionAndRangeDlg::GetDistances(float& horizontal, float& vertical) const
{
    horizontal = m_horizontal;
    vertical = m_vertical;
}

void CPDE_PDPositionAndRangeDlg::FocusVerticalDistance()
{
    m_verticalEdit->setFocus(Qt::TabFocusReason);
    m_verticalEdit->selectAll();
}

// The meaning of value depends on what: the address of a float for the two distances, a list index
// for the two "from" choices, and a unit code for the unit.
void CPDE_PDPositionAndRangeDlg::notify(int what, std::int64_t value)
{
    if (qx::platform::MessageTarget* parent = targetOf(parentWidget()))
        qx::platform::sendMessage(
            parent, qx::pagedesign::kMsgPositionChanged, qx::platform::WParam(what), value);
}

// Turns the text into a number, stores it and reports it. The limit argument is true while the
// user types and false after the focus has left.
void CPDE_PDPositionAndRangeDlg::onDistanceChanged(bool vertical, bool limit)
{
    if (m_filling)
        return;
    CPDE_PDNumberEdit* edit = vertical ? m_verticalEdit : m_horizontalEdit;
    QString text = edit->text();
    IPDE_App* app = appOf(m_module);
    // ParseDecimal accepts only a point as the separator, so in a decimal-comma language the text
    // goes through the application first. Without this step a 2,5 would be read as 2.
    if (app && qx::editing::IsDecimalCommaLanguage(app))
        app->LocalizeDecimalSeparator(&text, 1);
    // Rounded half away from zero, so -0.125 becomes -0.13.
    double value = qx::pagedesign::RoundTo(qx::pagedesign::ParseDecimal(text), 2);
    if (limit && (value > kDistanceLimit || value < -kDistanceLimit)) {
        value = std::clamp(value, -kDistanceLimit, kDistanceLimit);
        // Writing the corrected number changes the text again; the flag keeps that from entering
        // this method a second time.
        m_filling = true;
        edit->SetDecimalValue(value);
        m_filling = false;
    }
    float& stored = vertical ? m_vertical : m_horizontal;
    // The field is a float and the value a double, so 0.1 does not compare equal to its stored
    // copy. The tolerance hides that difference and is far below the smallest step of 0.01.
    if (std::fabs(value - stored) <= 0.0001)
        return;
    // Stored before sending, because the message carries the address of this field and the owner
    // reads the new value through it.
    stored = float(value);
    notify(vertical ? qx::pagedesign::kPosVerticalDistance : qx::pagedesign::kPosHorizontalDistance,
        qx::platform::toLParam(&stored));
}

void CPDE_PDPositionAndRangeDlg::onSpin(bool vertical, int direction)
{
    CPDE_PDNumberEdit* edit = vertical ? m_verticalEdit : m_horizontalEdit;
    float& stored = vertical ? m_vertical : m_horizontal;
    // Steps by 0.1 from the number in the edit. Rounding removes the binary remainder, as in 0.1 +
    // 0.2, which is slightly above 0.3. At the limit 99999.95 steps to 100000, not 100000.05.
    const double value =
        std::clamp(qx::pagedesign::RoundTo(edit->GetDecimalValue() + direction * 0.1, 2),
            -kDistanceLimit, kDistanceLimit);
    // At the limit a further step gives the same value, so nothing is rewritten or sent.
    if (std::fabs(value - stored) <= 0.0001)
        return;
    m_filling = true;
    edit->SetDecimalValue(value);
    m_filling = false;
    stored = float(value);
    notify(vertical ? qx::pagedesign::kPosVerticalDistance : qx::pagedesign::kPosHorizontalDistance,
        qx::platform::toLParam(&stored));
}

void CPDE_PDPositionAndRangeDlg::onFromChanged(bool vertical)
{
    QComboBox* combo = vertical ? m_verticalFromCombo : m_horizontalFromCombo;
    int& stored = vertical ? m_verticalFrom : m_horizontalFrom;
    // Picking the entry that is already selected also emits activated, and must not send a
    // message.
    if (combo->currentIndex() == stored)
        return;
    stored = combo->currentIndex();
    notify(
        vertical ? qx::pagedesign::kPosVerticalFrom : qx::pagedesign::kPosHorizontalFrom, stored);
}

void CPDE_PDPositionAndRangeDlg::onUnitChanged(bool vertical)
{
    QComboBox* combo = vertical ? m_verticalUnit : m_horizontalUnit;
    QComboBox* other = vertical ? m_horizontalUnit : m_verticalUnit;
    // Both axes use one unit, so the other combo follows. setCurrentIndex does not emit activated,
    // so the two do not call each other in turn.
    other->setCurrentIndex(combo->currentIndex());
    const int code = qx::pagedesign::UnitCodeOfText(m_module, combo->currentText());
    if (code == m_unit)
        return;
    m_unit = code;
    // Only the new code is sent; the distances stay as numbers and are not converted here.
    notify(qx::pagedesign::kPosUnit, code);
}

void CPDE_PDPositionAndRangeDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // As part of another dialog the panel must not handle these keys itself: QDialog treats Esc as
    // a rejection, which would close just the panel and leave its owner open.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The owner dialog takes Esc and Enter as if pressed in its own controls.
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (owner && owner != this) {
            // A new event with the same key, modifiers and text is delivered directly to the
            // owner's window. sendEvent returns after delivery, so a local object is sufficient.
            QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
            QApplication::sendEvent(owner, &copy);
        }
        // Accepted even if no owner was found, so the key goes no further from here.
        event->accept();
        return;
    }
    CPDE_DialogEx::keyPressEvent(event);
}

// ---- existing element ----

CPDE_PDExistElementDlg::CPDE_PDExistElementDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2448, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_question(new QLabel(this))
    , m_note(new QLabel(this))
{
    setWindowTitle(QStringLiteral("QuorixPDF"));
    auto* icon = new QLabel(this);
    SetDlgCtrlID(icon, 2451);
    SetDlgCtrlID(m_question, 2452);
    SetDlgCtrlID(m_note, 2453);
    for (QLabel* label : {m_question, m_note}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        // A word-wrapped label has no natural width; this minimum gives the layout one from which
        // to work out the height.
        label->setMinimumWidth(360);
    }
    auto* update = new QPushButton(QStringLiteral("Update Existing"), this);
    SetDlgCtrlID(update, IDOK);
    update->setDefault(true);
    auto* add = new QPushButton(QStringLiteral("Add New"), this);
    // Here IDCANCEL is the answer "add new", not an abort. The caller must read the result that
    // way, and also gets it when the dialog is rejected by other means.
    SetDlgCtrlID(add, IDCANCEL);
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(add, &QPushButton::clicked, this, &QDialog::reject);
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_question);
    texts->addWidget(m_note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(add);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void CPDE_PDExistElementDlg::SetKindName(const QString& name)
{
    m_kindName = name;
    // Shown at once, so that the dialog takes the size of its texts.
    showTexts();
}

BOOL CPDE_PDExistElementDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(m_module, this, 2448);
    showTexts();
    // The size is adjusted after the texts are set, because their wrapped height determines it.
    adjustSize();
    return 1;
}

void CPDE_PDExistElementDlg::showTexts()
{
    QString question;
    // The kind name must equal the loaded text, including the doubled ampersand of the header and
    // footer name. Another name leaves the question empty, while the note is still built with it.
    if (m_kindName == pdText(m_module, 4466, "Background"))
        question = pdText(m_module, 4548,
            "This file already contains a Background. Would you like to update the existing "
            "Background with the one you are adding?");
    else if (m_kindName == pdText(m_module, 6175, "Header&&Footer"))
        question = pdText(m_module, 4549,
            "This file already contains a Header/Footer. Would you like to update the existing "
            "Header/Footer with the one you are adding?");
    else if (m_kindName == pdText(m_module, 4467, "Watermark"))
        question = pdText(m_module, 4546,
            "This file already contains a Watermark. Would you like to update the existing "
            "Watermark with the one you are adding?");
    m_question->setText(question);
    QString note = pdText(m_module, 4537,
        "Note: If you choose to add another %s, it might overlap the existing one.");
    note.replace(QLatin1String("%s"), m_kindName);
    m_note->setText(note);
}

void CPDE_PDExistElementDlg::accept()
{
    done(IDOK);
}

void CPDE_PDExistElementDlg::reject()
{
    done(IDCANCEL);
}

QString CPDE_PDExistElementDlg::GetQuestion() const
{
    return m_question->text();
}

QString CPDE_PDExistElementDlg::GetNote() const
{
    return m_note->text();
}

// ---- preset name ----

CPDE_PDGetNameOfSetDlg::CPDE_PDGetNameOfSetDlg(QWidget* parent, CPDE_PageDesignModule* module)
    : CPDE_DialogEx(2720, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Save Settings"));
    auto* label = new QLabel(QStringLiteral("Save current setting as:"), this);
    label->setBuddy(m_edit);
    SetDlgCtrlID(m_edit, 2724);
    m_edit->setAccessibleName(QStringLiteral("Save current setting as:"));
    // The filter lets the dialog see the edit lose the focus without a separate edit class.
    m_edit->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(okCancel(this, &m_ok));
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(kTipMilliseconds);
    connect(&m_tipTimer, &QTimer::timeout, this, [this] { hideTip(); });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { onEdited(); });
}

BOOL CPDE_PDGetNameOfSetDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    localize(m_module, this, 2720);
    m_edit->setText(name);
    // Stays disabled until the user edits the name, since setText does not emit textEdited and
    // onEdited is what enables the button.
    m_ok->setEnabled(false);
    return 1;
}

void CPDE_PDGetNameOfSetDlg::onEdited()
{
    // Kept so that an edit which makes the name too long can be undone as a whole.
    const QString previous = name;
    name = m_edit->text();
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString tip;
    // Exactly 100 characters are still allowed. A longer text is not shortened: the previous name
    // comes back, so a long paste has no effect.
    if (name.size() > 100) {
        tip = pdText(m_module, 4435, "Too long name");
        name = previous;
        m_tooLongTip = true;
    } else if (name.contains(forbidden)) {
        tip = pdText(m_module, 4433,
            "File names can't contain the following characters:\n\\ / : * ? \" < > |");
        // Only the forbidden characters are dropped, so a pasted a:b becomes ab.
        name.remove(forbidden);
        m_tooLongTip = false;
    }
    if (!tip.isEmpty()) {
        // setText does not emit textEdited, so the correction does not call this method again.
        m_edit->setText(name);
        m_edit->setCursorPosition(int(name.size()));
        showTip(tip);
        // Starting a running timer restarts it, so repeated mistakes keep the tip up for the full
        // time.
        m_tipTimer.start();
    } else if (!m_tooLongTip || !m_tipTimer.isActive()) {
        hideTip();
    }
    // Checked after the correction: a name made up only of forbidden characters is empty by now
    // and cannot be confirmed.
    m_ok->setEnabled(!name.isEmpty());
}

void CPDE_PDGetNameOfSetDlg::showTip(const QString& text)
{
    m_tipText = text;
    const QPoint corner = m_edit->mapToGlobal(m_edit->rect().bottomLeft());
    QToolTip::showText(corner, text, m_edit, QRect(), kTipMilliseconds);
}

void CPDE_PDGetNameOfSetDlg::hideTip()
{
    m_tipText.clear();
    // Reset together with the text, so the next valid edit does not treat an old tip as still
    // showing.
    m_tooLongTip = false;
    QToolTip::hideText();
}

bool CPDE_PDGetNameOfSetDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        hideTip();
    // The event is passed on, so the edit still handles its loss of focus normally.
    return CPDE_DialogEx::eventFilter(watched, event);
}

void CPDE_PDGetNameOfSetDlg::moveEvent(QMoveEvent* event)
{
    CPDE_DialogEx::moveEvent(event);
    // The tip is placed in screen coordinates and would stay behind when the dialog moves.
    hideTip();
}

void CPDE_PDGetNameOfSetDlg::accept()
{
    name = m_edit->text();
    done(IDOK);
}

// The name field already holds the edited text and is not restored, so the owner should use it
// only after IDOK.
void CPDE_PDGetNameOfSetDlg::reject()
{
    hideTip();
    done(IDCANCEL);
}
