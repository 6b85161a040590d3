/*
 * Runs the dialogs of a new link. CPDE_LinkAnnotDlgCreate works on an existing annotation:
 * OnInitDialog loads the stored look and writes it to the link, and from then on each look control
 * changes the link and repaints it through refreshLink, so there is no apply step at the end.
 * OnNext reads the radio buttons, lets a helper attach an action and closes with the matching
 * CreateLinkResult; a helper that answers 0 leaves the dialog open. Next and Cancel both close
 * through done, which stores the settings. m_link turns null once Cancel has deleted the
 * annotation.
 */
#include "annot/link/link_create_dlg.h"

#include "annot/annot_module.h"
#include "annot/link/action_chain.h"
#include "annot/link/link_annot.h"
#include "editing/global_wnd.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/string_table.h"
#include "pdfcore/document.h"
#include "pdfcore/file_spec.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using qx::pdfcore::Object;
using namespace qx::annot::link;

namespace {

// Upper limit of the border width; typed values are clamped to it, and the arrow buttons wrap
// between it and 0.
constexpr int kMaxThickness = 12;
constexpr int kMaxListText = 59;
constexpr int kMaxChosenName = 259;
constexpr int kSwatchSize = 19;
constexpr int kStrError = 33414;
constexpr int kStrNoNamedPosition = 33415;
// Indexed by the row of the border style list, so it must keep the order of kBorderStyleTexts: row
// 2, "Underline", gives 4.
constexpr int kBorderStyleValues[] = {0, 1, 4};  // solid, dashed, underline

// The list texts: ids 33388 to 33394 are taken by other texts of the program's table, so the
// built-in English words stay here.
const char* const kBorderStyleTexts[] = {"Solid", "Dashed", "Underline"};
// The row number goes to SetHighlightMode as it is, so the order must match HighlightMode: "Inset"
// is row 3, kHighlightPush. The settings store the text itself, so a changed word would no longer
// match a stored choice.
const char* const kHighlightTexts[] = {"None", "Invert", "Outline", "Inset"};

QString settingsSection()
{
    return QString::fromUtf16(kLinkSettingsSection);
}

// Asks the application first and falls back to the built-in resource when there is no application
// or the text comes back empty.
QString programText(IPDE_App* app, int id)
{
    QString text;
    if (app)
        app->LoadString(text, nullptr, qx::host::kProgramSection, id);
    return text.isEmpty() ? qx::host::LoadResourceString(unsigned(id)) : text;
}

// Hands the widget back, so an id can be given inside an initialiser list or an addWidget call.
template <class T> T* withId(T* widget, int id)
{
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

}  // namespace

// ---- Named position ----

CPDE_LinkAnnotDlgNamedPosition::CPDE_LinkAnnotDlgNamedPosition(IPDE_App* app, QWidget* parent)
    : CPDE_DialogEx(
          kNamedPositionDialogId, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_list(withId(new QListWidget(this), 6711))
    , m_ok(withId(new QPushButton(QStringLiteral("&OK"), this), 1))
{
    setWindowTitle(QStringLiteral("Go to a Named Position"));
    // Rows are ordered by text, not as in m_names, so a row number is no index into the caller's
    // list; the choice is passed on as text.
    m_list->setSortingEnabled(true);
    auto* cancel = withId(new QPushButton(QStringLiteral("&Cancel"), this), 2);
    m_ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        withId(new QLabel(QStringLiteral("Select a named position from below:"), this), 6710));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Fills the list from m_names, which must be set by now. Without names OK is disabled; otherwise
// the first row is selected, so OK has an entry to take straight away.
BOOL CPDE_LinkAnnotDlgNamedPosition::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_chosen.clear();
    m_list->clear();
    for (const QString& name : m_names)
        m_list->addItem(name);
    if (m_list->count() == 0)
        m_ok->setEnabled(false);
    else
        m_list->setCurrentRow(0);
    return 1;
}

// Reached from OK and from a double click. The dialog closes as accepted even when no name was
// taken, so the caller must also test GetChosenName for an empty text.
void CPDE_LinkAnnotDlgNamedPosition::accept()
{
    // A longer name is no destination of the list: it is left unchosen.
    if (QListWidgetItem* item = m_list->currentItem();
        item && item->text().size() <= kMaxChosenName)
        m_chosen = item->text();
    CPDE_DialogEx::accept();
}

// ---- Create Link ----

CPDE_LinkAnnotDlgCreate::CPDE_LinkAnnotDlgCreate(IPDE_App* app, CPDE_Annot* link, QWidget* parent)
    : CPDE_DialogEx(kCreateLinkDialogId, parent, app, nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_app(app)
    , m_link(link)
    , m_thickness(withId(new QLineEdit(this), 6692))
    , m_highlight(withId(new QComboBox(this), 6695))
    , m_borderStyle(withId(new QComboBox(this), 6697))
    , m_colorButton(withId(new QPushButton(this), 6699))
    , m_next(withId(new QPushButton(QStringLiteral("&Next ..."), this), 6706))
    , m_cancel(withId(new QPushButton(QStringLiteral("Cancel"), this), 6707))
{
    setWindowTitle(QStringLiteral("Create Link"));
    // Without a page m_doc stays null, and the helpers for named position, file and web link then
    // answer 0.
    if (m_link && m_link->GetPage())
        m_doc = m_link->GetPage()->GetDocument();

    auto* look = withId(new QGroupBox(QStringLiteral("Appearance"), this), 6708);
    auto* grid = new QGridLayout(look);
    grid->addWidget(withId(new QLabel(QStringLiteral("&Thickness:"), look), 6691), 0, 0);
    auto* thicknessRow = new QHBoxLayout;
    // The validator lets two digits through, more than the allowed width; OnThicknessChanged
    // brings 47 down to 12.
    m_thickness->setValidator(new QIntValidator(0, 99, m_thickness));
    thicknessRow->addWidget(m_thickness);
    auto* upDown = withId(new QWidget(look), 6693);
    auto* upDownLayout = new QVBoxLayout(upDown);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    auto* up = new QToolButton(upDown);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("up"));
    auto* down = new QToolButton(upDown);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("down"));
    upDownLayout->addWidget(up);
    upDownLayout->addWidget(down);
    thicknessRow->addWidget(upDown);
    grid->addLayout(thicknessRow, 0, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("&Highlight:"), look), 6694), 0, 2);
    grid->addWidget(m_highlight, 0, 3);
    grid->addWidget(withId(new QLabel(QStringLiteral("&Border Style:"), look), 6696), 1, 0);
    grid->addWidget(m_borderStyle, 1, 1);
    grid->addWidget(withId(new QLabel(QStringLiteral("&Color:"), look), 6698), 1, 2);
    grid->addWidget(m_colorButton, 1, 3);

    auto* destination = withId(new QGroupBox(QStringLiteral("Destination"), this), 6700);
    auto* radios = new QVBoxLayout(destination);
    const char* const radioTexts[] = {"Go to a page &view", "Go to a named &position",
        "Open / &execute a file", "Open a &web link ", "&Others (use action property page)"};
    // The group is exclusive: checking one button clears the others, so LoadDefaults only has to
    // check the stored one.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        // The ids run from 6701 to 6705. The index is also the number stored under "Action" and
        // the value of the matching CreateLinkResult, so the order of the texts is fixed.
        m_radios[i] =
            withId(new QRadioButton(QString::fromLatin1(radioTexts[i]), destination), 6701 + i);
        group->addButton(m_radios[i]);
        radios->addWidget(m_radios[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(look);
    layout->addWidget(destination);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_next->setDefault(true);

    // textChanged also fires when code sets the text, hence m_initialised and the signal blockers.
    // activated fires for the user's choice only, so LoadDefaults can set the lists without
    // running their handlers.
    connect(m_thickness, &QLineEdit::textChanged, this, [this] { OnThicknessChanged(); });
    connect(up, &QToolButton::clicked, this, [this] { OnDeltaPos(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnDeltaPos(-1); });
    connect(m_borderStyle, &QComboBox::activated, this, [this] { OnBorderStyleChanged(); });
    connect(m_highlight, &QComboBox::activated, this, [this] { OnHighlightChanged(); });
    connect(m_colorButton, &QPushButton::clicked, this, [this] { OnColorButton(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancelLink(); });
}

// Null for an annotation of another type as well as for none. Border and colour go through m_link
// itself; only what is special to links needs this cast.
CPDE_LinkAnnot* CPDE_LinkAnnotDlgCreate::link() const
{
    return dynamic_cast<CPDE_LinkAnnot*>(m_link);
}

// The order matters: the lists are filled before LoadDefaults looks up stored texts in them, and
// applyLook then writes the result to the link. m_initialised is set only after that, so the "1"
// put into the field here does not reach the link through OnThicknessChanged.
BOOL CPDE_LinkAnnotDlgCreate::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_thickness->setMaxLength(2);
    m_position = 1;
    m_thickness->setText(QStringLiteral("1"));
    if (!m_link)
        return 1;
    m_borderStyle->clear();
    for (const char* text : kBorderStyleTexts)
        m_borderStyle->addItem(QString::fromLatin1(text));
    m_highlight->clear();
    // A link with a single quadrilateral is not offered "Inset". A stored "Inset" is then not
    // found by LoadDefaults, and the first row stays selected.
    const bool quad = link() && link()->HasSingleQuad();
    for (int i = 0; i < (quad ? 3 : 4); ++i)
        m_highlight->addItem(QString::fromLatin1(kHighlightTexts[i]));
    m_borderStyle->setCurrentIndex(0);
    m_highlight->setCurrentIndex(0);
    m_colorButton->setFixedSize(20 + 2 * 2, 20 + 2 * 2);
    m_radios[0]->setChecked(true);
    m_radios[4]->setEnabled(false);
    LoadDefaults();
    applyLook();
    m_initialised = 1;
    m_radios[2]->setEnabled(false);
    return 1;
}

// Reads the settings into the controls and members only; applyLook passes them to the link. A
// missing or unknown style, highlight or action leaves the choice made by OnInitDialog.
void CPDE_LinkAnnotDlgCreate::LoadDefaults()
{
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!store)
        return;
    const QString section = settingsSection();
    const QString position = store->GetProfileString(section, QStringLiteral("Position"), {});
    if (!position.isEmpty()) {
        // "120,80" moves the dialog to 120, 80; "120" alone gives y = 0.
        const QStringList parts = position.split(u',');
        const int x = qx::host::LeadingDecimal(parts.value(0));
        const int y = parts.size() > 1 ? qx::host::LeadingDecimal(parts.value(1)) : 0;
        move(x, y);
    }
    int thickness = store->GetProfileInt(section, QStringLiteral("Thickness"), 1);
    // A stored 40 becomes 12, while a stored -3 becomes 1, not 0.
    if (thickness < 0)
        thickness = 1;
    if (thickness > kMaxThickness)
        thickness = kMaxThickness;
    m_position = thickness;
    const QSignalBlocker block(m_thickness);
    m_thickness->setText(QString::number(thickness));
    const QString style = store->GetProfileString(section, QStringLiteral("BStyle"), {});
    if (!style.isEmpty())
        if (const int i = m_borderStyle->findText(style, Qt::MatchExactly); i >= 0)
            m_borderStyle->setCurrentIndex(i);
    const QString highlight = store->GetProfileString(section, QStringLiteral("Highlight"), {});
    if (!highlight.isEmpty())
        if (const int i = m_highlight->findText(highlight, Qt::MatchExactly); i >= 0)
            m_highlight->setCurrentIndex(i);
    // The lowest byte is red, so the default 255 is pure red.
    m_color = COLORREF(store->GetProfileInt(section, QStringLiteral("BColor"), 255));
    repaintSwatch();
    const int action = store->GetProfileInt(section, QStringLiteral("Action"), 0);
    // 0 needs no case, since OnInitDialog has already checked the first button.
    if (action >= 1 && action <= 4)
        m_radios[action]->setChecked(true);
}

// Takes its values from the window, the controls and m_color, never from the link, so it also
// works after Cancel has deleted the link.
void CPDE_LinkAnnotDlgCreate::SaveDefaults()
{
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    if (!store)
        return;
    const QString section = settingsSection();
    const QString position = QStringLiteral("%1,%2").arg(x()).arg(y());
    store->WriteProfileString(section, QStringLiteral("Position"), &position);
    const QString thickness = m_thickness->text();
    store->WriteProfileInt(section, QStringLiteral("Thickness"),
        thickness.isEmpty() ? 0 : qx::host::LeadingDecimal(thickness));
    const QString style = m_borderStyle->currentText().left(kMaxListText);
    store->WriteProfileString(section, QStringLiteral("BStyle"), &style);
    const QString highlight = m_highlight->currentText().left(kMaxListText);
    store->WriteProfileString(section, QStringLiteral("Highlight"), &highlight);
    store->WriteProfileInt(section, QStringLiteral("BColor"), int(m_color));
    store->WriteProfileInt(section, QStringLiteral("Action"), checkedAction());
}

// 4 stands for the last button and also for none checked.
int CPDE_LinkAnnotDlgCreate::checkedAction() const
{
    for (int i = 0; i < 4; ++i)
        if (m_radios[i]->isChecked())
            return i;
    return 4;
}

// accept and reject both lead here through OnNext and OnCancelLink, so position, look and last
// choice are stored on Cancel too.
void CPDE_LinkAnnotDlgCreate::done(int result)
{
    SaveDefaults();
    CPDE_DialogEx::done(result);
}

// Writes all properties first and rebuilds the appearance once at the end. m_position holds the
// thickness.
void CPDE_LinkAnnotDlgCreate::applyLook()
{
    if (!m_link)
        return;
    m_link->SetBorderWidth(m_position);
    const int style = m_borderStyle->currentIndex();
    m_link->SetBorderStyle(style >= 0 && style < 3 ? kBorderStyleValues[style] : 0);
    // currentIndex is -1 with no row selected; the highlight then falls back to 1,
    // kHighlightInvert.
    const int highlight = m_highlight->currentIndex();
    if (CPDE_LinkAnnot* l = link())
        l->SetHighlightMode(highlight >= 0 && highlight <= 3 ? highlight : 1);
    m_link->SetColor(m_color);
    refreshLink();
}

// Has to follow each change of the link's properties, since the appearance is built from them and
// would keep the old look. It is rebuilt before the views are told to repaint, so they find the
// new one.
void CPDE_LinkAnnotDlgCreate::refreshLink()
{
    if (CPDE_LinkAnnot* l = link())
        l->ResetAppearance();
    IPDE_PEPage* page = m_link ? m_link->GetPage() : nullptr;
    if (!page)
        return;
    page->InvalidateAnnotInOtherViews(nullptr, m_link);
    const std::vector<qx::pdfcore::Rect> rects {m_link->GetRect()};
    page->InvalidateRectsInOtherViews(nullptr, rects);
}

void CPDE_LinkAnnotDlgCreate::repaintSwatch()
{
    QPixmap swatch(kSwatchSize, kSwatchSize);
    swatch.fill(
        QColor(int(m_color & 0xFF), int((m_color >> 8) & 0xFF), int((m_color >> 16) & 0xFF)));
    m_colorButton->setIcon(QIcon(swatch));
    m_colorButton->setIconSize(swatch.size());
}

void CPDE_LinkAnnotDlgCreate::OnThicknessChanged()
{
    if (!m_initialised || !m_link)
        return;
    // Nine digits fit an int, so the conversion cannot overflow.
    const int value = qx::host::LeadingDecimal(m_thickness->text().left(9));
    if (value == m_lastThickness)
        return;
    const int clamped = std::clamp(value, 0, kMaxThickness);
    m_lastThickness = clamped;
    m_position = clamped;
    // The field is rewritten only if it shows something else than the clamped value, with the
    // signal blocked so that this method does not call itself.
    if (m_thickness->text() != QString::number(clamped)) {
        const QSignalBlocker block(m_thickness);
        m_thickness->setText(QString::number(clamped));
    }
    m_link->SetBorderWidth(clamped);
    refreshLink();
}

// Sets the field with its signal blocked, so OnThicknessChanged does not run and the width has to
// be written to the link here. 12 + 1 = 13 becomes 0, and 0 - 1 becomes 12.
void CPDE_LinkAnnotDlgCreate::OnDeltaPos(int delta)
{
    if (!m_link)
        return;
    int value = m_position + delta;
    if (value < 0)
        value = kMaxThickness;
    else if (value > kMaxThickness)
        value = 0;
    m_position = value;
    {
        const QSignalBlocker block(m_thickness);
        m_thickness->setText(QString::number(value));
    }
    m_link->SetBorderWidth(value);
    refreshLink();
}

void CPDE_LinkAnnotDlgCreate::OnBorderStyleChanged()
{
    if (!m_link)
        return;
    const int style = m_borderStyle->currentIndex();
    m_link->SetBorderStyle(style >= 0 && style < 3 ? kBorderStyleValues[style] : 0);
    refreshLink();
}

void CPDE_LinkAnnotDlgCreate::OnHighlightChanged()
{
    CPDE_LinkAnnot* l = link();
    if (!l)
        return;
    const int highlight = m_highlight->currentIndex();
    l->SetHighlightMode(highlight >= 0 && highlight <= 3 ? highlight : 1);
    refreshLink();
}

void CPDE_LinkAnnotDlgCreate::OnColorButton()
{
    if (!m_link)
        return;
    // The colour goes through a local variable: m_color, link and swatch change only when
    // PickColor reports a choice.
    if (IGlobalWnd* dialogs = GetGlobalWndInterface(m_app)) {
        const QRect anchor(m_colorButton->mapToGlobal(QPoint(0, 0)), m_colorButton->size());
        COLORREF chosen = m_color;
        if (dialogs->PickColor(this, anchor, m_color, &chosen)) {
            m_color = chosen;
            m_link->SetColor(m_color);
            repaintSwatch();
            refreshLink();
        }
    }
    m_colorButton->setFocus();
}

// Does nothing unless both pointers are set. The raw keys are collected with the texts because
// runNamedPosition writes them into the action.
void CPDE_LinkAnnotDlgCreate::FillNamedPositions(const PDE_NamedPositionBundle& bundle)
{
    if (bundle.document && bundle.names)
        CPDE_LinkAnnot::CollectNamedDestKeys(bundle.document, "Dests", *bundle.names);
}

// Answers 1 only when an action was attached. A cancelled list, an empty choice or a document
// without named destinations gives 0, which keeps the Create Link dialog open.
BOOL CPDE_LinkAnnotDlgCreate::runNamedPosition()
{
    qx::pdfcore::Document* pdf = m_doc ? m_doc->GetPDFDocument() : nullptr;
    CPDE_LinkAnnot* l = link();
    if (!pdf || !l)
        return 0;
    CPDE_LinkAnnotDlgNamedPosition dialog(m_app, this);
    std::vector<std::pair<QString, QByteArray>> keys;
    FillNamedPositions({pdf, &keys});
    for (const auto& key : keys)
        dialog.m_names.push_back(key.first);
    if (keys.empty()) {
        const QString text = programText(m_app, kStrNoNamedPosition);
        const QString caption = programText(m_app, kStrError);
        if (IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr)
            ui->MessageBox(text, qx::platform::MB_ICONERROR, caption, nullptr, 0, this);
        else
            qx::platform::messageBox(text, caption, qx::platform::MB_ICONERROR);
        return 0;
    }
    if (dialog.DoModal() != QDialog::Accepted || dialog.GetChosenName().isEmpty())
        return 0;
    // The name is written with the bytes of its key, so keys stored as UTF-16 are found again.
    QByteArray raw;
    // The list gives back only a text, so the key is searched by it; if two keys decode to the
    // same text, the first in tree order is taken.
    for (const auto& key : keys)
        if (key.first == dialog.GetChosenName()) {
            raw = key.second;
            break;
        }
    Object action = NewActionDict(*pdf, "GoTo");
    // The action holds the name, not a page and position, so the link follows the name when its
    // destination changes.
    action.set("D", Object::string(raw));
    l->SetActionDict(action);
    m_doc->SetModified();
    return 1;
}

BOOL CPDE_LinkAnnotDlgCreate::runFile()
{
    qx::pdfcore::Document* pdf = m_doc ? m_doc->GetPDFDocument() : nullptr;
    IGlobalWnd* dialogs = GetGlobalWndInterface(m_app);
    CPDE_LinkAnnot* l = link();
    QString path;
    // Tested from left to right, so the file dialog opens only when there are a document and a
    // link to take the result.
    if (!pdf || !dialogs || !l || !dialogs->BrowseForFile(this, &path) || path.isEmpty())
        return 0;
    Object action = NewActionDict(*pdf, "Launch");
    action.set("F", qx::pdfcore::newFileSpec(*pdf, path));
    action.set("NewWindow", Object::boolean(true));
    l->SetActionDict(action);
    m_doc->SetModified();
    return 1;
}

BOOL CPDE_LinkAnnotDlgCreate::runWebLink()
{
    qx::pdfcore::Document* pdf = m_doc ? m_doc->GetPDFDocument() : nullptr;
    IGlobalWnd* dialogs = GetGlobalWndInterface(m_app);
    CPDE_LinkAnnot* l = link();
    QString url;
    if (!pdf || !dialogs || !l || !dialogs->EditURL(this, &url) || url.isEmpty())
        return 0;
    Object action = NewActionDict(*pdf, "URI");
    // The address is stored as the UTF-8 bytes of the entered text; an empty one has already
    // counted as cancelled.
    action.set("URI", Object::string(url.toUtf8()));
    l->SetActionDict(action);
    m_doc->SetModified();
    return 1;
}

// Attaches no action itself. The link is selected and focused first, so it is the current
// annotation by the time the property box appears; the "Actions" page is activated if it is found.
void CPDE_LinkAnnotDlgCreate::runOthers()
{
    if (m_doc && m_link) {
        m_doc->AddSelectedAnnot(m_link);
        m_doc->SetFocusAnnot(m_link, 0);
    }
    if (IPropertyBox* box = GetPropertyBox(m_app)) {
        box->ShowForType(0);
        if (IRP_PropertyPage* page = box->FindPage(QStringLiteral("Actions")))
            box->ActivatePage(page);
    }
}

// A page view closes at once with no action attached, leaving the rest to the caller. Named
// position, file and web link close only after their helper has succeeded, so cancelling a
// sub-dialog leads back here.
void CPDE_LinkAnnotDlgCreate::OnNext()
{
    if (m_radios[0]->isChecked()) {
        done(kCreatePageView);
    } else if (m_radios[1]->isChecked()) {
        if (runNamedPosition())
            done(kCreateNamedPosition);
    } else if (m_radios[2]->isChecked()) {
        if (runFile())
            done(kCreateFile);
    } else if (m_radios[3]->isChecked()) {
        if (runWebLink())
            done(kCreateWebLink);
    } else {
        runOthers();
        done(kCreateOthers);
    }
}

void CPDE_LinkAnnotDlgCreate::OnCancelLink()
{
    IPDE_PEPage* page = m_link ? m_link->GetPage() : nullptr;
    if (page) {
        // Read before DeleteAnnot, after which m_link is no longer used, and grown by 5 so that
        // drawing just outside the edges is repainted too: 10, 10, 50, 30 becomes 5, 5, 55, 35.
        qx::pdfcore::Rect rect = m_link->GetRect();
        rect = {rect.x0 - 5, rect.y0 - 5, rect.x1 + 5, rect.y1 + 5};
        IPDE_PEDocument* doc = page->GetDocument();
        page->DeleteAnnot(m_link);
        m_link = nullptr;
        page->InvalidateRectsInOtherViews(nullptr, {rect});
        if (doc)
            doc->SetModified();
    }
    done(kCreateCancelled);
}
