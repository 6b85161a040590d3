/*
 * Runs the dialog that adds or updates a page background, made from a color or from a page of a
 * file, with a live preview, and the small dialog for its screen and print visibility. DoModal
 * searches the document first and settles whether to add or update; OnInitDialog then fills the
 * controls from the settings held by m_element. Each control handler writes its value into those
 * settings and redraws the preview, which reads the same settings through m_view. m_filling marks
 * changes made by the code itself, and handlers that could be set off by them return early while
 * it is set. OnOK checks the settings, closes the dialog and then changes the document. Presets
 * are XML files, listed in the combo box with their paths as item data.
 */
#include "pagedesign/pd_bg_dialog.h"

#include "editing/dialog_controls.h"
#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_settings.h"
#include "pdfcore/page.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using qx::host::SetDlgCtrlID;
using qx::platform::IDCANCEL;
using qx::platform::IDNO;
using qx::platform::IDOK;
using qx::platform::IDYES;

namespace {

constexpr char kSection[] = "QelPDF";
// Width in pixels that the dialog loses when the preview is hidden and gains when it is shown
// again.
constexpr int kCollapse = 400;
// Used when string 4413 cannot be loaded. It has the Windows form, pairs of label and patterns
// parted by "|" and closed by "||", which OnBrowse converts for Qt.
constexpr char kFilter[] =
    "All Supported Formats(*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;*.png;*.tif;*.tiff;*.pdf)|*.bmp;"
    "*.dib;*.jpg;*.jpeg;*.jpe;*.gif;*.png;*.tif;*.tiff;*.pdf|BMP (*.bmp;*.dib)|*.bmp;*.dib|JPEG "
    "(*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|GIF (*.gif)|*.gif|PNG (*.png)|*.png|TIFF "
    "(*.tif;*.tiff)|*.tif;*.tiff|PDF (*.pdf)|*.pdf||";

IPDE_App* appOf(CPDE_PageDesignModule* module)
{
    return module ? module->GetApp() : nullptr;
}

// The fallback, read as UTF-8, is used without a module and also when the loaded string is empty,
// so a gap in the language data does not leave a blank label.
QString pdText(CPDE_PageDesignModule* module, int id, const char* fallback)
{
    const QString loaded = module ? CPDE_PDStringLoader(module).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

void writeLog(CPDE_PageDesignModule* module, const char* text)
{
    if (IPDE_App* app = appOf(module))
        app->WriteLog(QString::fromLatin1(text));
}

// Makes a decimal edit with two places. A null suffix means none is set. The page number edit is
// switched to integers by its caller afterwards.
CPDE_PDNumberEdit* numberEdit(CPDE_PageDesignModule* module, QWidget* parent, int id, double min,
    double max, QChar suffix, const QString& name)
{
    auto* edit = new CPDE_PDNumberEdit(module, parent);
    SetDlgCtrlID(edit, id);
    edit->SetMode(CPDE_PDNumberEdit::kDecimal);
    edit->SetDecimals(2);
    edit->SetRange(min, max);
    if (!suffix.isNull())
        edit->SetSuffix(suffix);
    edit->setAccessibleName(name);
    return edit;
}

CPDE_PDSpinButtons* spin(QWidget* parent, int id)
{
    auto* s = new CPDE_PDSpinButtons(parent);
    SetDlgCtrlID(s, id);
    return s;
}

}  // namespace

// ---- appearance options ----

CPDE_BackGroundAppOptDlg::CPDE_BackGroundAppOptDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2508, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_print(new QCheckBox(QStringLiteral("Show when pr&inting"), this))
    , m_screen(new QCheckBox(QStringLiteral("&Show when displaying on screen"), this))
{
    setWindowTitle(QStringLiteral("Appearance Options"));
    SetDlgCtrlID(m_print, 2511);
    SetDlgCtrlID(m_screen, 2512);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(ok, IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(cancel, IDCANCEL);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_print);
    layout->addWidget(m_screen);
    layout->addLayout(buttons);
}

BOOL CPDE_BackGroundAppOptDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    if (IPDE_App* app = appOf(m_module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, 2508);
    // The fields are the dialog's input and must be set before this runs. Only accept writes them
    // back, so after Cancel they still hold the caller's values.
    m_screen->setChecked(onScreen != 0);
    m_print->setChecked(onPrint != 0);
    return 1;
}

void CPDE_BackGroundAppOptDlg::accept()
{
    onScreen = m_screen->isChecked() ? 1 : 0;
    onPrint = m_print->isChecked() ? 1 : 0;
    done(IDOK);
}

// ---- the settings dialog ----

CPDE_PDBackgroundSettingsDlg::CPDE_PDBackgroundSettingsDlg(
    IPDE_PEDocument* document, int updateMode, CPDE_PageDesignModule* module, QWidget* parent)
    : MessageWindowOf<CPDE_DialogEx>(
          2518u, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_document(document)
    , m_module(module)
    , m_updateMode(updateMode)
    , m_element(document, module ? module->GetUIMgr() : nullptr)
{
    // Without a document the count is 0, which is why later page limits use at least 1.
    m_pageCount = document ? document->GetPageCount() : 0;
    if (document && document->GetPDFDocument())
        m_previewDocument = *document->GetPDFDocument();
    // m_view gets pointers to members of this dialog, so a change to the settings reaches the
    // preview without being copied.
    m_view.settings = &m_element.Settings();
    m_view.document = &m_previewDocument;
    setWindowTitle(text(4451, "Add Background"));

    // Presets.
    auto* presetLabel = new QLabel(QStringLiteral("Saved Settings:"), this);
    SetDlgCtrlID(presetLabel, 2556);
    m_presets = new QComboBox(this);
    SetDlgCtrlID(m_presets, 2553);
    presetLabel->setBuddy(m_presets);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    SetDlgCtrlID(m_delete, 2554);
    m_save = new QPushButton(QStringLiteral("Save Settings..."), this);
    SetDlgCtrlID(m_save, 2555);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_delete);
    presetRow->addWidget(m_save);

    // Source.
    auto* source = new QGroupBox(QStringLiteral("Source"), this);
    SetDlgCtrlID(source, 2522);
    m_fromColor = new QRadioButton(QStringLiteral("&From color"), source);
    SetDlgCtrlID(m_fromColor, 2523);
    m_color = new CPDE_ColorButton(source);
    SetDlgCtrlID(m_color, 2524);
    m_color->setAccessibleName(QStringLiteral("Color"));
    m_color->setToolTip(QStringLiteral("Color"));
    m_fromFile = new QRadioButton(QStringLiteral("F&ile"), source);
    SetDlgCtrlID(m_fromFile, 2525);
    m_fileName = new QLineEdit(source);
    SetDlgCtrlID(m_fileName, 2526);
    m_fileName->setReadOnly(true);
    m_fileName->setAccessibleName(QStringLiteral("File name"));
    m_browse = new QPushButton(QStringLiteral("Brows&e..."), source);
    SetDlgCtrlID(m_browse, 2527);
    m_pageLabel = new QLabel(QStringLiteral("Page N&umber:"), source);
    SetDlgCtrlID(m_pageLabel, 2528);
    // The range stays at the single page 1 until a source file is loaded and ChooseFile or
    // OnPresetChosen sets it to the page count.
    m_pageNumber = numberEdit(module, source, 2529, 1, 1, QChar(), QStringLiteral("Page Number"));
    m_pageNumber->SetMode(CPDE_PDNumberEdit::kInteger);
    m_pageLabel->setBuddy(m_pageNumber);
    m_pageSpin = spin(source, 2530);
    m_absoluteLabel = new QLabel(QStringLiteral("A&bsolute Scale:"), source);
    SetDlgCtrlID(m_absoluteLabel, 2531);
    m_absolute = numberEdit(module, source, 2532, 0, 100, u'%', QStringLiteral("Absolute Scale"));
    m_absoluteLabel->setBuddy(m_absolute);
    m_absoluteSpin = spin(source, 2533);
    auto* sourceGrid = new QGridLayout(source);
    sourceGrid->addWidget(m_fromColor, 0, 0);
    sourceGrid->addWidget(m_color, 0, 1);
    sourceGrid->addWidget(m_fromFile, 1, 0);
    sourceGrid->addWidget(m_fileName, 1, 1, 1, 3);
    sourceGrid->addWidget(m_browse, 1, 4);
    sourceGrid->addWidget(m_pageLabel, 2, 0);
    sourceGrid->addWidget(m_pageNumber, 2, 1);
    sourceGrid->addWidget(m_pageSpin, 2, 2);
    sourceGrid->addWidget(m_absoluteLabel, 2, 3);
    auto* absoluteRow = new QHBoxLayout;
    absoluteRow->addWidget(m_absolute);
    absoluteRow->addWidget(m_absoluteSpin);
    sourceGrid->addLayout(absoluteRow, 2, 4);

    // Appearance.
    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), this);
    SetDlgCtrlID(appearance, 2534);
    auto* rotationLabel = new QLabel(QStringLiteral("R&otation:"), appearance);
    SetDlgCtrlID(rotationLabel, 2535);
    m_rotation = numberEdit(
        module, appearance, 2536, -100000, 100000, QChar(0x00B0), QStringLiteral("Rotation"));
    rotationLabel->setBuddy(m_rotation);
    m_rotationSpin = spin(appearance, 2537);
    auto* opacityLabel = new QLabel(QStringLiteral("Opacit&y:"), appearance);
    SetDlgCtrlID(opacityLabel, 2538);
    m_slider = new CPDE_SliderCtrl(Qt::Horizontal, appearance);
    SetDlgCtrlID(m_slider, 2539);
    m_slider->setRange(0, 100);
    m_slider->setAccessibleName(QStringLiteral("Opacity slider"));
    m_opacity = numberEdit(module, appearance, 2540, 0, 100, u'%', QStringLiteral("Opacity"));
    opacityLabel->setBuddy(m_opacity);
    m_opacitySpin = spin(appearance, 2541);
    m_relative = new QCheckBox(QStringLiteral("Scale re&lative to target page"), appearance);
    SetDlgCtrlID(m_relative, 2549);
    // The lower limit is 1, not 0, because a relative scale is stored as a negative number. A 0
    // would not be below zero and showSettings would take it for an absolute scale.
    m_relativeEdit =
        numberEdit(module, appearance, 2542, 1, 100, u'%', QStringLiteral("Relative Scale"));
    m_relativeSpin = spin(appearance, 2543);
    m_appearanceLink = new CPDE_PD_HpperLinkCtrl(QStringLiteral("Appearance Options..."), this);
    SetDlgCtrlID(m_appearanceLink, 2551);
    auto* appearanceGrid = new QGridLayout(appearance);
    appearanceGrid->addWidget(rotationLabel, 0, 0);
    appearanceGrid->addWidget(m_rotation, 0, 1);
    appearanceGrid->addWidget(m_rotationSpin, 0, 2);
    appearanceGrid->addWidget(opacityLabel, 1, 0);
    appearanceGrid->addWidget(m_slider, 1, 1);
    appearanceGrid->addWidget(m_opacity, 1, 2);
    appearanceGrid->addWidget(m_opacitySpin, 1, 3);
    appearanceGrid->addWidget(m_relative, 2, 0, 1, 2);
    appearanceGrid->addWidget(m_relativeEdit, 2, 2);
    appearanceGrid->addWidget(m_relativeSpin, 2, 3);
    appearanceGrid->addWidget(m_appearanceLink, 3, 0, 1, 4, Qt::AlignRight);

    // Position panel and page range.
    m_panel = new CPDE_PDPositionAndRangeDlg(module, this);
    // An empty widget that reserves room in the layout. The position panel is not in the layout
    // itself; placePanel and resizeEvent lay it over this slot's rectangle.
    m_panelSlot = new QWidget(this);
    SetDlgCtrlID(m_panelSlot, 2558);
    m_panelSlot->setMinimumSize(m_panel->sizeHint().expandedTo(QSize(360, 110)));
    m_rangeLink = new CPDE_PD_HpperLinkCtrl(QStringLiteral("Page Range Options..."), this);
    SetDlgCtrlID(m_rangeLink, 2557);

    // Preview.
    m_previewGroup = new QGroupBox(QStringLiteral("Preview"), this);
    SetDlgCtrlID(m_previewGroup, 2544);
    auto* previewLabel = new QLabel(QStringLiteral("Preview Pa&ge:"), m_previewGroup);
    SetDlgCtrlID(previewLabel, 2545);
    m_previewPage = new QLineEdit(m_previewGroup);
    SetDlgCtrlID(m_previewPage, 2546);
    m_previewPage->setValidator(new QIntValidator(1, std::max(1, m_pageCount), m_previewPage));
    m_previewPage->setAccessibleName(QStringLiteral("Preview Page"));
    previewLabel->setBuddy(m_previewPage);
    m_previewSpin = spin(m_previewGroup, 2547);
    m_preview = new CPDE_PD_DynamicPreview(document, module, m_previewGroup);
    SetDlgCtrlID(m_preview, 2548);
    m_preview->setAccessibleName(QStringLiteral("Dynamic Preview"));
    m_preview->setMinimumSize(300, 340);
    // Makes the dialog the preview's filter, so ShowPageObject can keep the old background out of
    // the picture during an update.
    m_preview->filter = this;
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(previewLabel);
    previewRow->addWidget(m_previewPage);
    previewRow->addWidget(m_previewSpin);
    previewRow->addStretch();
    auto* previewLayout = new QVBoxLayout(m_previewGroup);
    previewLayout->addLayout(previewRow);
    previewLayout->addWidget(m_preview, 1);

    m_showPreview = new QCheckBox(QStringLiteral("Show Previe&w"), this);
    SetDlgCtrlID(m_showPreview, 2552);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(m_ok, IDOK);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(m_cancel, IDCANCEL);

    auto* left = new QVBoxLayout;
    left->addWidget(source);
    left->addWidget(appearance);
    left->addWidget(m_panelSlot);
    left->addWidget(m_rangeLink, 0, Qt::AlignRight);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(m_previewGroup, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showPreview);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(presetRow);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // clicked comes from the user and not from setChecked, so code that ticks a button has to do
    // the follow-up work itself, as OnSourceColor does with the scale mode.
    connect(m_fromColor, &QRadioButton::clicked, this, [this] { OnSourceColor(); });
    connect(m_fromFile, &QRadioButton::clicked, this, [this] { OnSourceFile(); });
    connect(m_color, &QPushButton::clicked, this, [this] { OnColorButton(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // An edit reports twice: numberChanged while its value changes and focusLeft when the user
    // leaves it. The flag tells the handler which one it is.
    connect(m_pageNumber, &CPDE_PDNumberEdit::numberChanged, this,
        [this] { OnPageNumberChanged(false); });
    connect(
        m_pageNumber, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnPageNumberChanged(true); });
    connect(m_pageSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        // The upper limit is worked out at each step, since the source can have changed since the
        // last one. stepEdit only sets the edit; the handler called after it updates settings and
        // preview.
        stepEdit(m_pageNumber, d, 1,
            std::max(1, m_view.GetSource() ? m_view.GetSource()->GetPageCount() : 1));
        OnPageNumberChanged(true);
    });
    connect(m_relative, &QCheckBox::clicked, this, [this] { OnRelativeToggled(); });
    connect(m_relativeEdit, &CPDE_PDNumberEdit::numberChanged, this,
        [this] { OnRelativeChanged(false); });
    connect(
        m_relativeEdit, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnRelativeChanged(true); });
    connect(m_relativeSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        stepEdit(m_relativeEdit, d, 1, 100);
        OnRelativeChanged(true);
    });
    connect(
        m_absolute, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnAbsoluteChanged(false); });
    connect(m_absolute, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnAbsoluteChanged(true); });
    connect(m_absoluteSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        stepEdit(m_absolute, d, 0, 100);
        OnAbsoluteChanged(true);
    });
    connect(m_rotation, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnRotationChanged(); });
    connect(m_rotation, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnRotationChanged(); });
    connect(m_rotationSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        stepEdit(m_rotation, d, -100000, 100000);
        OnRotationChanged();
    });
    connect(m_opacity, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnOpacityChanged(); });
    connect(m_opacity, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnOpacityChanged(); });
    connect(m_opacitySpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        stepEdit(m_opacity, d, 0, 100);
        OnOpacityChanged();
    });
    // QSlider sends valueChanged for changes made by code too, so whoever moves the slider must
    // set m_filling first.
    connect(m_slider, &QSlider::valueChanged, this, [this] { OnSliderMoved(); });
    connect(m_appearanceLink, &QPushButton::clicked, this, [this] { OnAppearanceOptions(); });
    connect(m_rangeLink, &QPushButton::clicked, this, [this] { OnPageRangeOptions(); });
    // textEdited is not sent for setText, so OnPreviewPageChanged can correct the text without
    // calling itself. For the same reason the spin buttons below call the handler directly.
    connect(m_previewPage, &QLineEdit::textEdited, this, [this] { OnPreviewPageChanged(); });
    connect(m_previewSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        const int page = std::clamp(m_previewPage->text().toInt() + d, 1, std::max(1, m_pageCount));
        m_previewPage->setText(QString::number(page));
        OnPreviewPageChanged();
    });
    connect(m_showPreview, &QCheckBox::clicked, this, [this] { OnShowPreview(); });
    // The button is wired to OnOK and not to accept, which is empty in this class.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveSettings(); });
    // activated comes from a choice by the user. Setting the current index in code, as saving and
    // deleting do, therefore does not load a preset.
    connect(m_presets, &QComboBox::activated, this, [this] { OnPresetChosen(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeletePreset(); });
    // These two controls need their own Tab handling, done in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(m_relativeEdit), static_cast<QWidget*>(m_relative)})
        w->installEventFilter(this);
}

CPDE_PDBackgroundSettingsDlg::~CPDE_PDBackgroundSettingsDlg() = default;

QString CPDE_PDBackgroundSettingsDlg::text(int id, const char* fallback) const
{
    return pdText(m_module, id, fallback);
}

// Gives 0 without a UI manager. That is neither Yes nor No, so callers that test for IDYES do not
// go ahead, and those that test for IDNO keep the dialog open.
int CPDE_PDBackgroundSettingsDlg::ask(int id, const char* fallback, unsigned style)
{
    CPDE_PD_UIMgr* ui = m_module ? m_module->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(text(id, fallback), style, QString(), nullptr, 0, this) : 0;
}

int CPDE_PDBackgroundSettingsDlg::DoModal()
{
    // The search comes before the dialog is shown because its result decides the mode, and with it
    // the window title and whether OnOK applies or updates.
    const int found = m_element.FindInDocument(static_cast<IPDE_PDFoundNotify*>(&m_view), false);
    if (found == qx::pagedesign::kFindCancelled)
        return IDCANCEL;
    if (found == qx::pagedesign::kFindFound && m_updateMode == 0) {
        CPDE_PDExistElementDlg exists(m_module, parentWidget());
        exists.SetKindName(text(4466, "Background"));
        const int answer = exists.DoModal();
        // IDOK turns the add into an update of the background that was found. IDCANCEL ends that
        // session and still opens the dialog in add mode. Any other answer gives up with 0.
        if (answer == IDOK) {
            m_updateMode = 1;
        } else if (answer == IDCANCEL) {
            m_element.EndSession();
        } else {
            return 0;
        }
    } else if (found == qx::pagedesign::kFindNone && m_updateMode == 1) {
        // An update was asked for but there is nothing to update. Yes goes on as an add; any other
        // answer leaves without showing the dialog.
        const int answer = ask(4409,
            "There is no background  in this file. Would you like to repace it with a new one? ",
            qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION);
        if (answer != IDYES)
            return IDCANCEL;
        m_updateMode = 0;
    }
    return CPDE_DialogEx::DoModal();
}

BOOL CPDE_PDBackgroundSettingsDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // Stays set until all controls have their first values. Otherwise handlers could write the
    // neutral values below into the settings before showSettings has shown them.
    m_filling = true;
    setWindowTitle(m_updateMode ? text(4452, "Update Background") : text(4451, "Add Background"));
    m_preview->SetPage(0);
    m_previewPage->setText(QStringLiteral("1"));
    m_rotation->SetDecimalValue(0);
    m_relativeEdit->SetDecimalValue(100);
    m_absolute->SetDecimalValue(100);
    m_opacity->SetDecimalValue(100);
    m_pageNumber->setEnabled(false);
    m_pageSpin->setEnabled(false);
    m_pageLabel->setEnabled(false);
    m_preview->AddPreDrawHook(&m_view);
    const bool hidden = m_module && m_module->GetBackgroundPreviewHidden();
    m_showPreview->setChecked(!hidden);
    showSettings();
    fillPresets();
    if (IPDE_App* app = appOf(m_module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, 2518);
    m_filling = false;
    // From here on handlers and refresh do their work. It must be set before the refresh at the
    // end, which would otherwise do nothing.
    m_initialised = 1;
    if (hidden)
        collapsePreview(true);
    placePanel();
    refresh();
    return 1;
}

// The UserUnit factor of the previewed page, needed to convert distances between points and the
// panel's unit. It falls back to 1 when no document is open or the page dictionary cannot be read,
// and page index -1 is treated as the first page.
float CPDE_PDBackgroundSettingsDlg::userUnit() const
{
    if (!m_previewDocument.isOpen())
        return 1;
    try {
        const int index = std::max(0, m_preview->GetPageIndex());
        const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(m_previewDocument, index);
        return qx::pagedesign::GetUserUnit(&page);
    } catch (...) {
        return 1;
    }
}

void CPDE_PDBackgroundSettingsDlg::showSettings()
{
    _tagPDE_PD_BGSETTINGS& s = Settings();
    // Remembers the flag instead of clearing it at the end, because OnInitDialog and
    // OnPresetChosen call this while they are still filling controls themselves.
    const bool wasFilling = m_filling;
    m_filling = true;
    m_pageNumber->SetIntValue(s.source.pageIndex + 1);
    // A path is what marks a file source here. With one, the type is forced to 3; without one, the
    // color button is ticked and the stored type is left alone.
    const bool file = !s.source.path.isEmpty();
    if (file)
        s.sourceType = 3;
    m_fromFile->setChecked(file);
    m_fromColor->setChecked(!file);
    // kCurrentImage is a marker and not a real path, so it is shown as it is; a real path is
    // shortened to its file name.
    m_fileName->setText(file ? (s.source.path == QLatin1String(qx::pagedesign::kCurrentImage)
                                       ? s.source.path
                                       : QFileInfo(s.source.path).fileName())
                             : QString());
    m_color->SetColor(s.color);
    // The sign of the scale carries the mode: -0.5 means 50 percent relative to the target page,
    // 0.5 means 50 percent absolute. The edit of the mode not in use shows 100.
    const bool relative = s.scale < 0;
    m_relative->setChecked(relative);
    if (relative) {
        m_absolute->SetDecimalValue(100);
        m_relativeEdit->SetDecimalValue(std::clamp(-s.scale * 100.0, 1.0, 100.0));
    } else {
        m_relativeEdit->SetDecimalValue(100);
        m_absolute->SetDecimalValue(std::clamp(s.scale * 100.0, 0.0, 100.0));
    }
    m_rotation->SetDecimalValue(s.rotation);
    // Opacity is stored from 0 to 1 and the slider holds whole percents: 0.354 puts the slider at
    // 35 and the edit at 35.4.
    m_slider->setValue(int(std::lround(s.opacity * 100)));
    m_opacity->SetDecimalValue(s.opacity * 100.0);
    const float unit = userUnit();
    // Distances are stored in points whatever unit is chosen, so they are converted for display
    // here and back again in onMessage.
    m_panel->SetPosition(
        qx::pagedesign::PointsToUnit(s.alignment.horizvalue, unit, s.alignment.unit),
        qx::pagedesign::PointsToUnit(s.alignment.vertvalue, unit, s.alignment.unit),
        s.alignment.unit);
    m_panel->SetAlignment(s.alignment.horizalign, s.alignment.vertalign);
    updateSourceControls();
    m_filling = wasFilling;
}

// Brings the enabled states in line with the two radio buttons, the relative box and the loaded
// source. Call it after changing one of them in code.
void CPDE_PDBackgroundSettingsDlg::updateSourceControls()
{
    const bool file = m_fromFile->isChecked();
    m_color->setEnabled(!file);
    m_fileName->setEnabled(file);
    m_browse->setEnabled(file);
    const CPDE_PDSourceFile* source = m_view.GetSource();
    // A page can be picked only from a PDF (type 2) with more than one page.
    const bool pages = file && source && source->GetType() == 2 && source->GetPageCount() > 1;
    m_pageLabel->setEnabled(pages);
    m_pageNumber->setEnabled(pages);
    m_pageSpin->setEnabled(pages);
    const bool relative = m_relative->isChecked();
    // The absolute scale needs a file source; the relative one is open to both kinds of source.
    m_absoluteLabel->setEnabled(file && !relative);
    m_absolute->setEnabled(file && !relative);
    m_absoluteSpin->setEnabled(file && !relative);
    m_relativeEdit->setEnabled(relative);
    m_relativeSpin->setEnabled(relative);
}

// Does nothing until OnInitDialog has finished filling the controls, so handlers may call it at
// any time.
void CPDE_PDBackgroundSettingsDlg::refresh()
{
    if (m_initialised)
        m_preview->Refresh(true);
}

void CPDE_PDBackgroundSettingsDlg::placePanel()
{
    if (m_panelSlot && m_panel)
        m_panel->CreatePanel(this, m_panelSlot->geometry());
}

void CPDE_PDBackgroundSettingsDlg::resizeEvent(QResizeEvent* event)
{
    // The base class goes first; then the panel is moved by hand to the slot's rectangle, as no
    // layout does it.
    MessageWindowOf<CPDE_DialogEx>::resizeEvent(event);
    if (m_panel && m_panel->parentWidget() == this)
        m_panel->setGeometry(m_panelSlot->geometry());
}

bool CPDE_PDBackgroundSettingsDlg::ShowAnnot(CPE_CoreAnnot* annot)
{
    (void)annot;
    return true;
}

// In update mode the objects of the existing background are left out, so that the preview does not
// show the old background together with the new one.
bool CPDE_PDBackgroundSettingsDlg::ShowPageObject(const qx::pdfcore::PageObject* object)
{
    return !(m_updateMode == 1 && m_element.IsOwnPageObject(object));
}

// ---- source ----

void CPDE_PDBackgroundSettingsDlg::OnSourceColor()
{
    m_fromColor->setChecked(true);
    Settings().sourceType = 0;
    // The absolute scale is disabled for a color, so a switch to color also switches to relative
    // scale. setScaleMode runs only on a real change of mode, as it expects the old scale to be
    // still in place.
    if (!m_relative->isChecked()) {
        m_relative->setChecked(true);
        setScaleMode(true);
    }
    updateSourceControls();
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnSourceFile()
{
    m_fromFile->setChecked(true);
    Settings().sourceType = 3;
    updateSourceControls();
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnColorButton()
{
    IGlobalWnd* dialogs = GetGlobalWndInterface(appOf(m_module));
    if (!dialogs)
        return;
    // The button's rectangle in screen coordinates, given to the color picker as its anchor.
    const QRect anchor(m_color->mapToGlobal(QPoint(0, 0)), m_color->size());
    COLORREF chosen = Settings().color;
    // An unchanged color, like a cancelled choice, causes no redraw.
    if (dialogs->PickColor(this, anchor, Settings().color, &chosen) && chosen != Settings().color) {
        Settings().color = chosen;
        m_color->SetColor(chosen);
        m_color->update();
        refresh();
    }
    m_color->setFocus();
}

void CPDE_PDBackgroundSettingsDlg::OnBrowse()
{
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(text(4413, kFilter));
    const qx::platform::FileDialogResult result = qx::platform::openFileDialog(request, this);
    if (!result.accepted || result.file().isEmpty())
        return;
    ChooseFile(result.file());
}

// Takes a new source file after three hurdles: the size question, the portfolio test for PDFs, and
// the loading itself. Failing one of them leaves the previous source in the settings.
void CPDE_PDBackgroundSettingsDlg::ChooseFile(const QString& path)
{
    IPDE_App* app = appOf(m_module);
    if (IGlobalWnd* dialogs = GetGlobalWndInterface(app)) {
        int answer = 0;
        int keep = 0;
        // Over the limits it asks: only Yes takes the file.
        if (!dialogs->ConfirmLargeFile(nullptr, path, 1, &answer, 1, &keep, 250, 30) &&
            answer != qx::platform::IDYES)
            return;
    }
    if (qx::pagedesign::ClassifyByExtension(path) == 2 && app) {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        // A PDF that does not open or needs a password is not tested for being a portfolio;
        // LoadSource below decides about it.
        if (opened.document.isOpen() && !opened.document.needsPassword() &&
            app->IsPortfolio(&opened.document)) {
            if (IReader_UIMgr* ui = app->GetUIMgr())
                ui->MessageBox(
                    text(4446, "This file is a Portfolio file, please select a single PDF! "),
                    qx::platform::MB_OK | qx::platform::MB_ICONEXCLAMATION, QString(), nullptr, 0,
                    this);
            return;
        }
    }
    _tagPDE_PD_BGSETTINGS& s = Settings();
    const PDE_PD_SOURCEFILE previous = s.source;
    // LoadSource takes no path: m_view reads it from the shared settings, so it has to be stored
    // before the call. The saved copy puts the whole source back if loading fails.
    s.source.path = path;
    m_fileName->setText(QFileInfo(path).fileName());
    if (!m_view.LoadSource(m_module, this)) {
        s.source = previous;
        m_fileName->setText(
            previous.path.isEmpty() ? QString() : QFileInfo(previous.path).fileName());
        return;
    }
    const CPDE_PDSourceFile* source = m_view.GetSource();
    const bool pages = source && source->GetType() == 2 && source->GetPageCount() > 1;
    // Setting range and value could set off OnPageNumberChanged, which the flag holds back.
    m_filling = true;
    m_pageNumber->SetIntRange(1, std::max(1, source ? source->GetPageCount() : 1));
    m_pageNumber->SetIntValue(1);
    m_filling = false;
    m_pageNumber->setEnabled(pages);
    updateSourceControls();
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnPageNumberChanged(bool killFocus)
{
    if (!m_initialised || m_filling || !m_fromFile->isChecked())
        return;
    const CPDE_PDSourceFile* source = m_view.GetSource();
    // A source that is not a PDF counts as one page.
    const int count = source && source->GetType() == 2 ? std::max(1, source->GetPageCount()) : 1;
    int value = m_pageNumber->text().toInt();
    const int limited = std::clamp(value, 1, count);
    // With 12 pages a typed 15 becomes 12, and empty text reads as 0 and becomes 1. On focus loss
    // the number is written again even when it is in range, which tidies the way it was typed.
    if (limited != value || killFocus) {
        m_filling = true;
        m_pageNumber->SetIntValue(limited);
        m_filling = false;
    }
    value = limited;
    // The edit counts pages from 1 and the settings from 0. The page is loaded only if it differs
    // from the current one.
    if (value != Settings().source.pageIndex + 1 && source && source->GetType() == 2) {
        m_view.SetSourcePage(value - 1);
        refresh();
    }
}

// ---- scale ----

void CPDE_PDBackgroundSettingsDlg::setScaleMode(bool relative)
{
    _tagPDE_PD_BGSETTINGS& s = Settings();
    m_filling = true;
    if (relative) {
        m_absolute->SetDecimalValue(std::clamp(s.scale * 100.0, 0.0, 100.0));
        s.scale = float(-m_relativeEdit->GetDecimalValue() / 100);
    } else if (m_fromFile->isChecked()) {
        if (-s.scale * 100 >= 1 && -s.scale * 100 <= 100)
            m_relativeEdit->SetDecimalValue(-s.scale * 100.0);
        s.scale = float(m_absolute->GetDecimalValue() / 100);
    }
    m_filling = false;
    updateSourceControls();
}

void CPDE_PDBackgroundSettingsDlg::OnRelativeToggled()
{
    setScaleMode(m_relative->isChecked());
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnRelativeChanged(bool killFocus)
{
    // Leaving the edit while the relative scale is off must not overwrite an absolute scale with a
    // negative one.
    if (!m_initialised || m_filling || (killFocus && !m_relative->isChecked()))
        return;
    const double value = m_relativeEdit->GetDecimalValue();
    const double limited = std::clamp(value, 1.0, 100.0);
    if (limited != value) {
        m_filling = true;
        m_relativeEdit->SetDecimalValue(limited);
        m_filling = false;
    }
    const float scale = float(-limited / 100);
    // Redraws only for a real change: 0.0001 of scale is a hundredth of a percent.
    if (std::fabs(scale - Settings().scale) > 0.0001f) {
        Settings().scale = scale;
        refresh();
    }
}

void CPDE_PDBackgroundSettingsDlg::OnAbsoluteChanged(bool killFocus)
{
    if (!m_initialised || m_filling || m_relative->isChecked())
        return;
    const double value = m_absolute->GetDecimalValue();
    const double limited = std::clamp(value, 0.0, 100.0);
    if (limited != value) {
        m_filling = true;
        m_absolute->SetDecimalValue(limited);
        m_filling = false;
    }
    const float scale = float(limited / 100);
    // Leaving the edit needs a larger difference, a tenth of a percent, before the stored scale is
    // replaced and the preview redrawn.
    if (std::fabs(scale - Settings().scale) > (killFocus ? 0.001f : 0.0001f)) {
        Settings().scale = scale;
        refresh();
    }
}

// ---- appearance ----

void CPDE_PDBackgroundSettingsDlg::OnRotationChanged()
{
    if (!m_initialised || m_filling)
        return;
    // The angle is limited but not wrapped, so 370 is stored as 370 and not as 10.
    const double value = std::clamp(m_rotation->GetDecimalValue(), -100000.0, 100000.0);
    if (std::fabs(value - Settings().rotation) > 0.0001) {
        Settings().rotation = float(value);
        refresh();
    }
}

void CPDE_PDBackgroundSettingsDlg::OnOpacityChanged()
{
    if (!m_initialised || m_filling)
        return;
    const double value = std::clamp(m_opacity->GetDecimalValue(), 0.0, 100.0);
    if (std::fabs(value / 100 - Settings().opacity) > 0.0001) {
        // Moving the slider sends its own signal. Without the flag a typed 35.4 would set the
        // slider to 35, and OnSliderMoved would then write 35 back into the edit.
        m_filling = true;
        m_slider->setValue(int(std::lround(value)));
        m_filling = false;
        Settings().opacity = float(value / 100);
        refresh();
    }
}

void CPDE_PDBackgroundSettingsDlg::OnSliderMoved()
{
    if (!m_initialised || m_filling)
        return;
    const int position = m_slider->value();
    if (std::fabs(position / 100.0 - Settings().opacity) > 0.0001) {
        m_filling = true;
        // The opacity is stored only if the edit took the value, so the number shown and the
        // setting do not drift apart.
        const bool shown = m_opacity->SetDecimalValue(position);
        m_filling = false;
        if (shown) {
            Settings().opacity = float(position / 100.0);
            refresh();
        }
    }
}

void CPDE_PDBackgroundSettingsDlg::stepEdit(
    CPDE_PDNumberEdit* edit, int direction, double min, double max)
{
    // Only the sign of the direction counts, each step being 1. A step up from 99.5 with a maximum
    // of 100 ends at 100.
    const double value = std::clamp(edit->GetDecimalValue() + (direction > 0 ? 1 : -1), min, max);
    edit->SetDecimalValue(value);
}

void CPDE_PDBackgroundSettingsDlg::OnAppearanceOptions()
{
    CPDE_BackGroundAppOptDlg options(m_module, this);
    options.onScreen = Settings().onScreen;
    options.onPrint = Settings().onPrint;
    // Works on copies: the settings change only when the options dialog is closed with OK.
    if (options.DoModal() == IDOK) {
        Settings().onScreen = options.onScreen;
        Settings().onPrint = options.onPrint;
        refresh();
    }
}

// ---- position and pages ----

qx::platform::LResult CPDE_PDBackgroundSettingsDlg::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    if (msg == qx::pagedesign::kMsgPageRangeChanged)
        return 1;
    if (msg != qx::pagedesign::kMsgPositionChanged)
        return 0;
    PDE_PD_ALIGNMENT& a = Settings().alignment;
    const bool page = m_preview && m_preview->GetPreviewPage();
    const float unit = userUnit();
    switch (int(w)) {
    case qx::pagedesign::kPosVerticalDistance:
    case qx::pagedesign::kPosHorizontalDistance: {
        // Without a preview page the distance is not stored, as its user unit is not known.
        if (!page)
            return 0;
        const float value = *qx::platform::fromLParam<float>(l);
        const float points = qx::pagedesign::UnitToPoints(value, unit, a.unit);
        if (int(w) == qx::pagedesign::kPosVerticalDistance)
            a.vertvalue = points;
        else
            a.horizvalue = points;
        break;
    }
    case qx::pagedesign::kPosVerticalFrom:
        a.vertalign = int(l);
        break;
    case qx::pagedesign::kPosHorizontalFrom:
        a.horizalign = int(l);
        break;
    case qx::pagedesign::kPosUnit: {
        // The panel keeps its numbers when the unit changes, so the same numbers mean other
        // lengths. Both distances are therefore read again and converted with the new unit, which
        // has to be stored first.
        a.unit = int(l);
        if (!page)
            return 0;
        float h = 0;
        float v = 0;
        m_panel->GetDistances(h, v);
        a.horizvalue = qx::pagedesign::UnitToPoints(h, unit, a.unit);
        a.vertvalue = qx::pagedesign::UnitToPoints(v, unit, a.unit);
        break;
    }
    default:
        break;
    }
    if (!page)
        return 0;
    refresh();
    return 1;
}

void CPDE_PDBackgroundSettingsDlg::OnPageRangeOptions()
{
    CPDE_PDPageRangeDlg range(m_module, this);
    _tagPDE_PD_BGSETTINGS& s = Settings();
    range.pageCount = m_pageCount;
    range.SetRange(s.start, s.end, s.even, s.odd);
    // The two choices remembered from the last visit are set after SetRange, so they win over what
    // it derived from the settings.
    range.allPages = m_rangeAllPages;
    range.subset = m_rangeSubset;
    if (range.DoModal() != IDOK)
        return;
    // The range dialog counts pages from 1 and the settings from 0: pages 3 to 5 are stored as 2
    // and 4. All pages are stored as -1 and -1.
    if (range.allPages) {
        s.start = -1;
        s.end = -1;
    } else {
        s.start = range.fromPage - 1;
        s.end = range.toPage - 1;
    }
    // Subset 0 takes both kinds of page, 1 only the even ones and 2 only the odd ones.
    s.even = range.subset == 1 || range.subset == 0 ? 1 : 0;
    s.odd = range.subset == 2 || range.subset == 0 ? 1 : 0;
    m_rangeAllPages = range.allPages;
    m_rangeSubset = range.subset;
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnPreviewPageChanged()
{
    const int page = std::clamp(m_previewPage->text().toInt(), 1, std::max(1, m_pageCount));
    // The text is rewritten only when it had to be corrected, since setText would move the cursor
    // to the end while the user types. Empty text reads as 0 and becomes 1.
    if (m_previewPage->text().toInt() != page)
        m_previewPage->setText(QString::number(page));
    m_preview->SetPage(page - 1);
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::collapsePreview(bool collapse)
{
    // A repeated call with the same state must not change the width a second time.
    if (collapse == m_collapsed)
        return;
    m_collapsed = collapse;
    m_previewGroup->setVisible(!collapse);
    const int width = this->width() + (collapse ? -kCollapse : kCollapse);
    // Applies the changed visibility to the layout at once, so that the minimum size asked for in
    // the next line already fits the new content.
    layout()->activate();
    resize(std::max(width, minimumSizeHint().width()), height());
    m_showPreview->setText(text(4485, "Show Previe&w"));
}

void CPDE_PDBackgroundSettingsDlg::OnShowPreview()
{
    const bool hide = !m_showPreview->isChecked();
    collapsePreview(hide);
    // The module remembers the choice, and OnInitDialog reads it when the dialog is opened again.
    if (m_module)
        m_module->SetBackgroundPreviewHidden(hide);
    refresh();
}

// ---- keys and closing ----

bool CPDE_PDBackgroundSettingsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const bool relative = m_relative->isChecked();
        // Plain Tab leads from the scale controls into the panel, which is not in the dialog's
        // layout. It leaves from the relative edit, or from the check box when that edit is
        // disabled; from a ticked box Tab goes on to the edit as usual.
        if ((watched == m_relativeEdit && relative) || (watched == m_relative && !relative)) {
            m_panel->FocusVerticalDistance();
            return true;
        }
    }
    return MessageWindowOf<CPDE_DialogEx>::eventFilter(watched, event);
}

void CPDE_PDBackgroundSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // On these three controls Enter is left to the base class. Otherwise it counts as OK.
        if (focus == m_color || focus == m_browse || focus == m_appearanceLink) {
            MessageWindowOf<CPDE_DialogEx>::keyPressEvent(event);
            return;
        }
        OnOK();
        return;
    }
    MessageWindowOf<CPDE_DialogEx>::keyPressEvent(event);
}

// Kept empty so that the base class cannot close the dialog with success before OnOK has checked
// and applied the settings.
void CPDE_PDBackgroundSettingsDlg::accept()
{
    // OK is the command of button 1.
}

void CPDE_PDBackgroundSettingsDlg::closeEvent(QCloseEvent* event)
{
    MessageWindowOf<CPDE_DialogEx>::closeEvent(event);
}

void CPDE_PDBackgroundSettingsDlg::OnOK()
{
    writeLog(m_module, "PageDesigner:BackgroundDlg:OnOK");
    _tagPDE_PD_BGSETTINGS& s = Settings();
    // In this question and the one about the missing file, No closes the dialog as cancelled and
    // Yes goes back to it for another try.
    if (s.IsEmpty()) {
        if (ask(4516, "The background content is empty!",
                qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) == IDNO) {
            writeLog(m_module, "PageDesigner:BackgroundDlg:OnOK [IDNO]");
            done(IDCANCEL);
        }
        return;
    }
    // The page count is needed to judge the range, as even or odd pages alone can select nothing
    // in a short document.
    if (!s.PageRangeSelectsAny(m_pageCount)) {
        ask(6181, "The page selection is not valid. Please select a valid page range.",
            qx::platform::MB_OK | qx::platform::MB_ICONSTOP);
        return;
    }
    // The marker kCurrentImage names no file on disk, so it is exempt from this test.
    if (s.sourceType == 3 && s.source.path != QLatin1String(qx::pagedesign::kCurrentImage) &&
        !qx::pagedesign::FileExists(s.source.path)) {
        if (ask(4003, "The source file you specified is no exist. Please try again.",
                qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) == IDNO) {
            writeLog(m_module, "PageDesigner:BackgroundDlg:OnOK [IDNO]");
            done(IDCANCEL);
        }
        return;
    }
    // Closes the dialog before the document is changed. The object and its settings still exist,
    // so the lines below can go on using them.
    done(IDOK);
    // Removes what the unused kind of source left behind. The path matters most: showSettings
    // takes settings with a path for a file source, so a color background must not keep one.
    if (s.sourceType == 3)
        s.color = 0xFFFFFF;
    else
        s.source.path.clear();
    const int result = m_updateMode ? m_element.Update() : m_element.Apply(true);
    // A cancelled run also redraws the views.
    if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
        qx::pagedesign::RefreshDocumentViews(m_document, true);
    writeLog(m_module, "PageDesigner:BackgroundDlg:OnOK [Exit]");
}

// ---- presets ----

QString CPDE_PDBackgroundSettingsDlg::presetFolder() const
{
    return qx::pagedesign::PresetFolder(QStringLiteral("Background"));
}

void CPDE_PDBackgroundSettingsDlg::fillPresets()
{
    m_presets->clear();
    // Entry 0 stands for no preset and has no file. The other methods rely on this and treat only
    // indexes above 0 as presets.
    m_presets->addItem(text(4542, "[None specified]"));
    QStringList files;
    qx::pagedesign::ListFiles(presetFolder(), QStringLiteral("*.xml;"), files);
    for (const QString& file : files)
        m_presets->addItem(QFileInfo(file).completeBaseName(), file);
    m_presets->setCurrentIndex(0);
    m_delete->setEnabled(false);
}

// Returns settings and controls to their defaults. It does not redraw the preview, which is left
// to the caller.
void CPDE_PDBackgroundSettingsDlg::resetToDefaults()
{
    Settings().Reset(m_module);
    m_view.settings = &Settings();
    m_filling = true;
    m_absolute->SetDecimalValue(100);
    m_relativeEdit->SetDecimalValue(100);
    m_rotation->SetDecimalValue(0);
    m_opacity->SetDecimalValue(100);
    m_relative->setChecked(true);
    m_pageNumber->SetIntValue(1);
    m_fromColor->setChecked(true);
    m_filling = false;
    showSettings();
}

void CPDE_PDBackgroundSettingsDlg::OnSaveSettings()
{
    CPDE_PDGetNameOfSetDlg ask(this, m_module);
    if (ask.DoModal() != IDOK || ask.name.isEmpty())
        return;
    const QString name = ask.name;
    int index = m_presets->findText(name);
    if (index < 0) {
        m_presets->addItem(name);
        // The local dialog named ask hides the method of the same name, hence this->ask. An
        // existing name is replaced only after a Yes.
        index = m_presets->count() - 1;
    } else if (this->ask(4543,
                   "This settings name already exists. Do you want to replace the exist setting?",
                   qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) != IDYES) {
        return;
    }
    m_presets->setCurrentIndex(index);
    m_delete->setEnabled(true);
    const QString folder = presetFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".xml"));
    // The settings hold only the scale of the mode in use. Both edits and the mode are saved
    // beside them, so that loading the preset can restore the other value as well.
    PDE_PD_BGPRESETVIEW view;
    view.absoluteScale = float(m_absolute->GetDecimalValue());
    view.relativeScale = float(m_relativeEdit->GetDecimalValue());
    view.relative = m_relative->isChecked() ? 1 : 0;
    qx::platform::replaceFileAtomically(
        path, qx::pagedesign::WriteBackgroundPreset(Settings(), view));
    // OnPresetChosen and OnDeletePreset find the file through this path, so a newly added entry
    // needs it too.
    m_presets->setItemData(index, path);
}

// Loads the chosen preset in two stages: first the plain settings, then the source file, because
// that has to be loaded and can be missing.
void CPDE_PDBackgroundSettingsDlg::OnPresetChosen()
{
    const int index = m_presets->currentIndex();
    if (index <= 0) {
        resetToDefaults();
        m_delete->setEnabled(false);
        refresh();
        return;
    }
    m_delete->setEnabled(true);
    const QString path = m_presets->itemData(index).toString();
    QByteArray xml;
    bool ok = qx::pagedesign::CheckPresetFile(
        appOf(m_module), m_presets, index, path, qx::pagedesign::BackgroundPresetKeywords());
    if (ok) {
        QFile file(path);
        ok = file.open(QIODevice::ReadOnly);
        xml = file.readAll();
    }
    // The file is read into a separate object, so a preset that cannot be read does not leave the
    // current settings half changed; they go back to the defaults instead.
    _tagPDE_PD_BGSETTINGS read(m_module);
    PDE_PD_BGPRESETVIEW view;
    bool missing = false;
    if (!ok || !qx::pagedesign::ReadBackgroundPreset(xml, read, view, &missing)) {
        resetToDefaults();
        // The index is asked for again, because CheckPresetFile was given the combo box and the
        // selection may have changed.
        m_delete->setEnabled(m_presets->currentIndex() > 0);
        refresh();
        return;
    }
    _tagPDE_PD_BGSETTINGS& s = Settings();
    // The source is held back, so showSettings first shows the settings without a file. It goes in
    // further down, just before it is loaded.
    const PDE_PD_SOURCEFILE source = read.source;
    read.source = PDE_PD_SOURCEFILE();
    s = read;
    m_filling = true;
    m_relative->setChecked(view.relative != 0);
    showSettings();
    // showSettings puts 100 into the edit of the unused mode, so the saved values must be set
    // after it.
    m_relativeEdit->SetDecimalValue(std::clamp(double(view.relativeScale), 1.0, 100.0));
    m_absolute->SetDecimalValue(std::clamp(double(view.absoluteScale), 0.0, 100.0));
    m_filling = false;
    if (read.sourceType == 3) {
        m_fromFile->setChecked(true);
        m_fromColor->setChecked(false);
        if (!source.path.isEmpty()) {
            s.source = source;
            m_fileName->setText(QFileInfo(source.path).fileName());
            // For a PDF the saved page is selected, counting from 0. The edit gets its new range
            // before the number, which could lie outside the range of the previous source.
            if (m_view.LoadSource(m_module, this) && source.kind == 2) {
                m_view.SetSourcePage(source.pageIndex);
                m_filling = true;
                m_pageNumber->SetIntRange(1, std::max(1, m_view.GetSource()->GetPageCount()));
                m_pageNumber->SetIntValue(source.pageIndex + 1);
                m_filling = false;
            }
        }
    }
    if (missing)
        if (IReader_UIMgr* ui = appOf(m_module) ? appOf(m_module)->GetUIMgr() : nullptr)
            ui->MessageBox(
                text(4003, "The source file you specified is no exist. Please try again."),
                qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION, QString(), nullptr, 0,
                this);
    // Needed again, since the radio buttons and the loaded source can have changed after
    // showSettings made its call.
    updateSourceControls();
    refresh();
}

void CPDE_PDBackgroundSettingsDlg::OnDeletePreset()
{
    const int index = m_presets->currentIndex();
    if (index <= 0)
        return;
    const QString name = m_presets->itemText(index);
    const QString question = text(4545, "Are you sure you want to delete the setting %s?")
                                 .replace(QStringLiteral("%s"), name);
    CPDE_PD_UIMgr* ui = m_module ? m_module->GetUIMgr() : nullptr;
    // Without a UI manager nobody can confirm, so nothing is deleted.
    if (!ui ||
        ui->MessageBox(question, qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION, QString(),
            nullptr, 0, this) != IDYES)
        return;
    // The file goes first, as its path is stored in the entry removed next. Going back to entry 0
    // here does not reset the settings: the dialog keeps the values it shows.
    QFile::remove(m_presets->itemData(index).toString());
    m_presets->removeItem(index);
    m_presets->setCurrentIndex(0);
    m_delete->setEnabled(false);
}
