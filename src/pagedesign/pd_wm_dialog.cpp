/*
 * Runs the watermark settings dialog and its small appearance options dialog, and turns the user's
 * choices into an added or updated watermark. RunWatermarkDialog searches the document first,
 * settles whether the run adds or updates, and then opens the dialog. The element owns one
 * settings object; the control handlers write into it and then refresh the preview, which draws
 * through a view that points at the same object. Two flags keep the handlers apart from program
 * changes: m_filling is set while code fills controls, and m_initialised is set once start-up is
 * done. OnOK checks the settings, closes the dialog and hands the work to the element. Presets are
 * XML files that are read back into both the settings and the controls.
 */
#include "pagedesign/pd_wm_dialog.h"

#include "annot/annot_services.h"
#include "document/core_annot.h"
#include "editing/dialog_controls.h"
#include "editing/format_tools.h"
#include "editing/global_wnd.h"
#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_preview_page.h"
#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using qx::host::SetDlgCtrlID;
using qx::platform::IDCANCEL;
using qx::platform::IDOK;
using qx::platform::IDYES;
using namespace qx::pagedesign;

namespace {

constexpr const char kSection[] = "QelPDF";
constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Width in pixels taken off the dialog when the preview is hidden and added again when it is
// shown; see collapsePreview.
constexpr int kPreviewShift = 460;

IPDE_App* appOf(CPDE_PageDesignModule* module)
{
    return module ? module->GetApp() : nullptr;
}

// Looks up a text by id and uses the built-in English one when there is no module or the lookup
// gives an empty string, so a missing translation never shows as a blank.
QString pdText(CPDE_PageDesignModule* module, int id, const char* fallback)
{
    const QString loaded = module ? CPDE_PDStringLoader(module).LoadText(id) : QString();
    return loaded.isEmpty() ? QString::fromUtf8(fallback) : loaded;
}

// While the user types, an edit emptied for a new value is left alone.
bool typedNothing(const QLineEdit* edit)
{
    // The unit suffix is not input: "%" or a lone degree sign counts as empty, and so does "-"
    // with or without a suffix, because a negative number starts that way.
    QString t = edit->text();
    t.remove(u'%').remove(QChar(0xB0));
    return t.trimmed().isEmpty() || t == QLatin1String("-");
}

// This source name stands for an image that is not looked up on disk, so OnOK exempts it from the
// check that the file exists. Case does not matter.
bool isCurrentImage(const QString& path)
{
    return path.compare(QLatin1String(kCurrentImage), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- appearance options ----

CPDE_PDWatermarkAppOptDlg::CPDE_PDWatermarkAppOptDlg(CPDE_PageDesignModule* module, QWidget* parent)
    : CPDE_DialogEx(2442, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_module(module)
    , m_print(new QCheckBox(QStringLiteral("Show when pr&inting"), this))
    , m_screen(new QCheckBox(QStringLiteral("Show when &displaying on screen"), this))
    , m_fixed(new QCheckBox(QStringLiteral("&Keep position and size of watermark text constant "
                                           "when printing on different page sizes"),
          this))
{
    setWindowTitle(QStringLiteral("Appearance Options"));
    SetDlgCtrlID(m_print, 2445);
    SetDlgCtrlID(m_screen, 2446);
    SetDlgCtrlID(m_fixed, 2447);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(ok, IDOK);
    SetDlgCtrlID(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CPDE_PDWatermarkAppOptDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPDE_PDWatermarkAppOptDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_print);
    layout->addWidget(m_screen);
    layout->addWidget(m_fixed);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

// Copies the three public flags into the check boxes. The caller must therefore set them after
// construction and before DoModal, as OnAppearanceOptions does.
BOOL CPDE_PDWatermarkAppOptDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    if (IPDE_App* app = appOf(m_module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, 2442);
    m_print->setChecked(onPrint != 0);
    m_screen->setChecked(onScreen != 0);
    m_fixed->setChecked(fixedPrint != 0);
    return 1;
}

// The flags are written back here and not in reject, so after a cancel they still hold what the
// caller put in. The caller tells the two apart by the IDOK or IDCANCEL given to done.
void CPDE_PDWatermarkAppOptDlg::accept()
{
    onPrint = m_print->isChecked() ? 1 : 0;
    onScreen = m_screen->isChecked() ? 1 : 0;
    fixedPrint = m_fixed->isChecked() ? 1 : 0;
    done(IDOK);
}

void CPDE_PDWatermarkAppOptDlg::reject()
{
    done(IDCANCEL);
}

// ---- settings dialog ----

CPDE_PDWatermarkSettingsDlg::CPDE_PDWatermarkSettingsDlg(
    IPDE_PEDocument* document, CPDE_PageDesignModule* module, int updateMode, QWidget* parent)
    : MessageWindowOf<CPDE_DialogEx>(
          2565u, parent, appOf(module), nullptr, QByteArray(kSection), 1, 0, 0)
    , m_opacitySlider(new CPDE_SliderCtrl(Qt::Horizontal, this))
    , m_colorButton(new CPDE_ColorButton(this))
    , m_fontList(new CPDE_ComboBox(this))
    , m_textEdit(new CPDE_PDWatermarkTextEdit(this))
    , m_updateMode(updateMode ? 1 : 0)
    , m_pageCount(document ? document->GetPageCount() : 0)
    , m_relativeEdit(new CPDE_PDNumberEdit(module, this))
    , m_opacityEdit(new CPDE_PDNumberEdit(module, this))
    , m_rotationEdit(new CPDE_PDNumberEdit(module, this))
    , m_absoluteEdit(new CPDE_PDNumberEdit(module, this))
    , m_appearanceLink(new CPDE_PD_HpperLinkCtrl(QStringLiteral("Appearance Options..."), this))
    , m_rangeLink(new CPDE_PD_HpperLinkCtrl(QStringLiteral("Page Range Options..."), this))
    , m_module(module)
    , m_document(document)
{
    // The element has to exist before the view, because the view is given the address of the
    // element's settings. That address must stay valid, so later code assigns to the settings in
    // place and does not replace the object.
    m_element =
        std::make_unique<CPDE_PDWatermarkElement>(document, module ? module->GetUIMgr() : nullptr);
    m_view = std::make_unique<CPDE_PDWatermarkView>(&m_element->Settings(), module);
    setWindowTitle(QStringLiteral("Add Watermark"));

    auto label = [this](const char* t, int id) {
        auto* l = new QLabel(QString::fromUtf8(t), this);
        SetDlgCtrlID(l, id);
        return l;
    };
    auto button = [this](const char* t, int id) {
        auto* b = new QPushButton(QString::fromUtf8(t), this);
        SetDlgCtrlID(b, id);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press whichever of them has the focus instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    auto radio = [this](const char* t, int id) {
        auto* r = new QRadioButton(QString::fromUtf8(t), this);
        SetDlgCtrlID(r, id);
        // The rotation and location radios end up under the same group box, where Qt's automatic
        // exclusion would treat them as one group: choosing a location would clear the rotation
        // mark. With exclusion off, the handlers must set and clear the marks themselves.
        r->setAutoExclusive(false);
        return r;
    };
    auto spin = [this](int id) {
        auto* s = new CPDE_PDSpinButtons(this);
        SetDlgCtrlID(s, id);
        return s;
    };

    // Presets.
    m_presets = new QComboBox(this);
    SetDlgCtrlID(m_presets, 2611);
    m_presets->setAccessibleName(QStringLiteral("Saved Settings"));
    m_deletePreset = button("Delete", 2612);
    m_savePreset = button("Save Settings...", 2613);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(label("Saved Settings:", 2614));
    presetRow->addWidget(m_presets, 1);
    presetRow->addWidget(m_deletePreset);
    presetRow->addWidget(m_savePreset);

    // Source.
    auto* source = new QGroupBox(QStringLiteral("Source"), this);
    SetDlgCtrlID(source, 2566);
    auto* sourceGrid = new QGridLayout(source);
    m_textRadio = radio("Te&xt:", 2567);
    SetDlgCtrlID(m_textEdit, 2568);
    m_textEdit->setAccessibleName(QStringLiteral("Text"));
    // Tab moves on to the next control instead of inserting a tab character in the watermark text.
    m_textEdit->setTabChangesFocus(true);
    m_textEdit->setFixedHeight(60);
    SetDlgCtrlID(m_fontList, 2570);
    m_fontList->setAccessibleName(QStringLiteral("Font"));
    m_sizeList = new QComboBox(this);
    m_sizeList->setEditable(true);
    SetDlgCtrlID(m_sizeList, 2572);
    m_sizeList->setAccessibleName(QStringLiteral("Size"));
    SetDlgCtrlID(m_colorButton, 2573);
    m_colorButton->setText(QStringLiteral("C"));
    m_colorButton->setAccessibleName(QStringLiteral("Color"));
    m_colorButton->setAutoDefault(false);
    m_underline = new QToolButton(this);
    m_underline->setText(QStringLiteral("&U"));
    m_underline->setCheckable(true);
    m_underline->setAccessibleName(QStringLiteral("Underline"));
    SetDlgCtrlID(m_underline, 2574);
    m_fileRadio = radio("&File:", 2575);
    m_fileName = new QLineEdit(this);
    m_fileName->setReadOnly(true);
    SetDlgCtrlID(m_fileName, 2576);
    m_browse = button("Brows&e...", 2577);
    m_pageNumber = new QLineEdit(this);
    SetDlgCtrlID(m_pageNumber, 2579);
    m_pageSpin = spin(2580);
    SetDlgCtrlID(m_absoluteEdit, 2582);
    m_absoluteEdit->setAccessibleName(QStringLiteral("Absolute Scale"));
    m_absoluteSpin = spin(2583);
    sourceGrid->addWidget(m_textRadio, 0, 0);
    sourceGrid->addWidget(m_textEdit, 0, 1, 1, 6);
    sourceGrid->addWidget(label("Fo&nt:", 2569), 1, 1);
    sourceGrid->addWidget(m_fontList, 1, 2);
    sourceGrid->addWidget(label("S&ize:", 2571), 1, 3);
    sourceGrid->addWidget(m_sizeList, 1, 4);
    sourceGrid->addWidget(m_colorButton, 1, 5);
    sourceGrid->addWidget(m_underline, 1, 6);
    sourceGrid->addWidget(m_fileRadio, 2, 0);
    sourceGrid->addWidget(m_fileName, 2, 1, 1, 5);
    sourceGrid->addWidget(m_browse, 2, 6);
    sourceGrid->addWidget(label("Page N&umber:", 2578), 3, 1);
    sourceGrid->addWidget(m_pageNumber, 3, 2);
    sourceGrid->addWidget(m_pageSpin, 3, 3);
    sourceGrid->addWidget(label("A&bsolute Scale:", 2581), 3, 4);
    auto* absoluteRow = new QHBoxLayout;
    absoluteRow->addWidget(m_absoluteEdit);
    absoluteRow->addWidget(m_absoluteSpin);
    sourceGrid->addLayout(absoluteRow, 3, 5, 1, 2);

    // Appearance.
    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), this);
    SetDlgCtrlID(appearance, 2584);
    auto* appearanceGrid = new QGridLayout(appearance);
    appearanceGrid->addWidget(label("Rotation:", 2585), 0, 0);
    // The order is fixed: index 0 is -45, 1 is none, 2 is 45 and 3 is custom. checkRotationRadio,
    // kRadioDegrees and the degree signs added in OnInitDialog rely on it, and the control ids run
    // from 2586 to 2589.
    static const char* const kRotationTexts[4] = {"&-45", "N&one", "&45", "&Custom"};
    auto* rotationRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_rotationRadios[i] = radio(kRotationTexts[i], 2586 + i);
        rotationRow->addWidget(m_rotationRadios[i]);
    }
    SetDlgCtrlID(m_rotationEdit, 2590);
    m_rotationEdit->setAccessibleName(QStringLiteral("Rotation"));
    m_rotationSpin = spin(2591);
    rotationRow->addWidget(m_rotationEdit);
    rotationRow->addWidget(m_rotationSpin);
    appearanceGrid->addLayout(rotationRow, 0, 1, 1, 3);
    appearanceGrid->addWidget(label("Opacit&y:", 2592), 1, 0);
    SetDlgCtrlID(m_opacitySlider, 2593);
    m_opacitySlider->setAccessibleName(QStringLiteral("Opacity"));
    SetDlgCtrlID(m_opacityEdit, 2594);
    m_opacityEdit->setAccessibleName(QStringLiteral("Opacity percent"));
    m_opacitySpin = spin(2541);
    appearanceGrid->addWidget(m_opacitySlider, 1, 1);
    appearanceGrid->addWidget(m_opacityEdit, 1, 2);
    appearanceGrid->addWidget(m_opacitySpin, 1, 3);
    m_relative = new QCheckBox(QStringLiteral("Scale re&lative to target page"), this);
    SetDlgCtrlID(m_relative, 2596);
    SetDlgCtrlID(m_relativeEdit, 2597);
    m_relativeEdit->setAccessibleName(QStringLiteral("Relative Scale"));
    m_relativeSpin = spin(2598);
    appearanceGrid->addWidget(m_relative, 2, 0, 1, 2);
    appearanceGrid->addWidget(m_relativeEdit, 2, 2);
    appearanceGrid->addWidget(m_relativeSpin, 2, 3);
    appearanceGrid->addWidget(label("Location:", 2599), 3, 0);
    m_behind = radio("Appear be&hind page", 2600);
    m_onTop = radio("Appear on top of pa&ge", 2601);
    appearanceGrid->addWidget(m_behind, 3, 1);
    appearanceGrid->addWidget(m_onTop, 3, 2, 1, 2);
    SetDlgCtrlID(m_appearanceLink, 2609);
    appearanceGrid->addWidget(m_appearanceLink, 4, 0, 1, 4, Qt::AlignRight);

    // The position panel takes the place of the hidden group 2616.
    m_positionPlace = new QGroupBox(QStringLiteral("Static"), this);
    SetDlgCtrlID(m_positionPlace, 2616);
    m_positionPlace->hide();
    m_positionPanel = new CPDE_PDPositionAndRangeDlg(module, this);
    m_positionPanel->CreatePanel(this, QRect());
    SetDlgCtrlID(m_rangeLink, 2615);

    // Preview.
    m_previewGroup = new QGroupBox(QStringLiteral("Preview"), this);
    SetDlgCtrlID(m_previewGroup, 2602);
    auto* previewLayout = new QVBoxLayout(m_previewGroup);
    auto* previewRow = new QHBoxLayout;
    auto* previewLabel = new QLabel(QStringLiteral("Preview Pa&ge:"), m_previewGroup);
    SetDlgCtrlID(previewLabel, 2603);
    m_previewPage = new QLineEdit(m_previewGroup);
    SetDlgCtrlID(m_previewPage, 2604);
    m_previewPage->setAccessibleName(QStringLiteral("Preview Page"));
    m_previewSpin = new CPDE_PDSpinButtons(m_previewGroup);
    SetDlgCtrlID(m_previewSpin, 2605);
    previewRow->addWidget(previewLabel);
    previewRow->addWidget(m_previewPage);
    previewRow->addWidget(m_previewSpin);
    previewRow->addStretch();
    previewLayout->addLayout(previewRow);
    // The preview is created only when there is a document, so code that uses m_preview has to
    // test it first.
    if (document) {
        m_preview = new CPDE_PD_DynamicPreview(document, module, m_previewGroup);
        SetDlgCtrlID(m_preview, 2606);
        m_preview->setAccessibleName(QStringLiteral("Dynamic Preview"));
        m_preview->setMinimumSize(400, 420);
        previewLayout->addWidget(m_preview, 1);
    }

    m_showPreview = new QCheckBox(QStringLiteral("Show Previe&w"), this);
    SetDlgCtrlID(m_showPreview, 2610);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(m_ok, IDOK);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgCtrlID(m_cancel, IDCANCEL);
    m_cancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addLayout(presetRow);
    left->addWidget(source);
    left->addWidget(appearance);
    left->addWidget(m_positionPanel);
    left->addWidget(m_rangeLink, 0, Qt::AlignRight);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(m_previewGroup, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showPreview);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    // Commands.
    connect(m_ok, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::reject);
    connect(m_textRadio, &QRadioButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnSourceText);
    connect(m_fileRadio, &QRadioButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnSourceFile);
    // This signal also fires when code sets the text, which is why OnTextChanged tests m_filling.
    connect(m_textEdit, &QPlainTextEdit::textChanged, this,
        &CPDE_PDWatermarkSettingsDlg::OnTextChanged);
    // The activated signal comes from user choices only. Setting the index in selectFont or
    // loadPresets does not reach these handlers.
    connect(m_fontList, &QComboBox::activated, this, &CPDE_PDWatermarkSettingsDlg::OnFontChanged);
    connect(m_sizeList, &QComboBox::activated, this, &CPDE_PDWatermarkSettingsDlg::OnSizeChosen);
    // The signal also fires when code sets the text. QLineEdit clears its modified flag on such
    // changes, so a set flag means that the user has typed.
    connect(m_sizeList, &QComboBox::editTextChanged, this, [this] {
        if (!m_filling && m_sizeList->lineEdit() && m_sizeList->lineEdit()->isModified())
            OnSizeEdited();
    });
    // Focus may arrive at the combo box or at its inner line edit, so both are watched;
    // eventFilter turns the events into calls of OnSizeFocus.
    m_sizeList->installEventFilter(this);
    if (m_sizeList->lineEdit())
        m_sizeList->lineEdit()->installEventFilter(this);
    connect(m_colorButton, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnColor);
    connect(m_underline, &QToolButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnUnderline);
    connect(m_browse, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnBrowse);
    connect(m_relative, &QCheckBox::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnRelative);
    // The number boxes report twice: false means that the user is still typing, so an emptied box
    // is left alone, and true means that the focus has left and the value must be final.
    connect(
        m_relativeEdit, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnRelativeEdit(false); });
    connect(m_relativeEdit, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnRelativeEdit(true); });
    connect(
        m_absoluteEdit, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnAbsoluteEdit(false); });
    connect(m_absoluteEdit, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnAbsoluteEdit(true); });
    connect(
        m_rotationEdit, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnRotationEdit(false); });
    connect(m_rotationEdit, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnRotationEdit(true); });
    connect(
        m_opacityEdit, &CPDE_PDNumberEdit::numberChanged, this, [this] { OnOpacityEdit(false); });
    connect(m_opacityEdit, &CPDE_PDNumberEdit::focusLeft, this, [this] { OnOpacityEdit(true); });
    connect(m_opacitySlider, &QSlider::valueChanged, this, [this] {
        if (!m_filling)
            OnSlider();
    });
    static const float kRadioDegrees[3] = {-45, 0, 45};
    for (int i = 0; i < 3; ++i)
        connect(m_rotationRadios[i], &QRadioButton::clicked, this,
            [this, i] { OnRotationRadio(kRadioDegrees[i]); });
    // Custom moves the mark but leaves the angle as it is. With 45 still in the box, the next run
    // of OnRotationEdit puts the mark back on the 45 button.
    connect(m_rotationRadios[3], &QRadioButton::clicked, this, [this] {
        for (int i = 0; i < 4; ++i)
            m_rotationRadios[i]->setChecked(i == 3);
    });
    // Steps a number box and keeps it within its limits: opacity 100 plus 1 stays 100.
    // setEditValue silences the change signal, so each caller runs the matching edit handler
    // afterwards to store the value. A disabled box is not stepped.
    auto stepEdit = [this](CPDE_PDNumberEdit* edit, int direction, double low, double high) {
        if (!edit->isEnabled())
            return;
        setEditValue(edit, std::clamp(editValue(edit) + direction, low, high));
    };
    connect(m_relativeSpin, &CPDE_PDSpinButtons::stepped, this, [this, stepEdit](int d) {
        stepEdit(m_relativeEdit, d, 1, 100);
        OnRelativeEdit(true);
    });
    connect(m_absoluteSpin, &CPDE_PDSpinButtons::stepped, this, [this, stepEdit](int d) {
        stepEdit(m_absoluteEdit, d, 0, 100);
        OnAbsoluteEdit(true);
    });
    connect(m_rotationSpin, &CPDE_PDSpinButtons::stepped, this, [this, stepEdit](int d) {
        stepEdit(m_rotationEdit, d, -100000, 100000);
        OnRotationEdit(true);
    });
    connect(m_opacitySpin, &CPDE_PDSpinButtons::stepped, this, [this, stepEdit](int d) {
        stepEdit(m_opacityEdit, d, 0, 100);
        OnOpacityEdit(true);
    });
    // Setting the text from code does not emit textEdited, so the handler is called directly. The
    // upper limit is at least 1, because std::clamp needs low not above high even when the page
    // count is 0.
    connect(m_previewSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        const int value =
            std::clamp(m_previewPage->text().toInt() + d, 1, std::max(m_pageCount, 1));
        m_previewPage->setText(QString::number(value));
        OnPreviewPage();
    });
    connect(
        m_previewPage, &QLineEdit::textEdited, this, &CPDE_PDWatermarkSettingsDlg::OnPreviewPage);
    connect(m_pageNumber, &QLineEdit::textEdited, this, [this] { OnSourcePage(false); });
    connect(m_pageNumber, &QLineEdit::editingFinished, this, [this] { OnSourcePage(true); });
    // There is no limit here: OnSourcePage clamps. Stepping down from 1 writes 0, which it turns
    // back into 1.
    connect(m_pageSpin, &CPDE_PDSpinButtons::stepped, this, [this](int d) {
        if (!m_pageNumber->isEnabled())
            return;
        m_pageNumber->setText(QString::number(m_pageNumber->text().toInt() + d));
        OnSourcePage(true);
    });
    connect(m_behind, &QRadioButton::clicked, this, [this] { OnLocation(0); });
    connect(m_onTop, &QRadioButton::clicked, this, [this] { OnLocation(1); });
    m_behind->installEventFilter(this);
    m_onTop->installEventFilter(this);
    connect(m_appearanceLink, &QPushButton::clicked, this,
        &CPDE_PDWatermarkSettingsDlg::OnAppearanceOptions);
    connect(m_rangeLink, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnPageRange);
    connect(m_showPreview, &QCheckBox::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnShowPreview);
    connect(m_savePreset, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnSavePreset);
    connect(
        m_deletePreset, &QPushButton::clicked, this, &CPDE_PDWatermarkSettingsDlg::OnDeletePreset);
    connect(m_presets, &QComboBox::activated, this, &CPDE_PDWatermarkSettingsDlg::OnPresetChosen);

    // The position panel reports through this message: w says what changed and l carries the
    // value, as decoded in onPosition.
    setMessageHandler(kMsgPositionChanged,
        [this](qx::platform::MessageId, qx::platform::WParam w, qx::platform::LParam l) {
            return onPosition(w, l);
        });
    // A page range message is answered with 1 and changes nothing here; OnPageRange reads the
    // range from its dialog instead.
    setMessageHandler(kMsgPageRangeChanged,
        [](qx::platform::MessageId, qx::platform::WParam, qx::platform::LParam) {
            return qx::platform::LResult(1);
        });
}

// Deleting a child widget takes it out of its parent's list, so the base class does not delete it
// a second time. The view is a smart pointer member and is destroyed after this body has run.
CPDE_PDWatermarkSettingsDlg::~CPDE_PDWatermarkSettingsDlg()
{
    // The preview draws through the view: it goes first.
    delete m_preview;
    m_preview = nullptr;
}

// Returns the element's own object, not a copy. A write through it is at once what the view draws
// from, so handlers need only refresh the preview.
PDE_WARTEMARK_SETTINS& CPDE_PDWatermarkSettingsDlg::Settings()
{
    return m_element->Settings();
}

QString CPDE_PDWatermarkSettingsDlg::text(int id, const char* fallback) const
{
    return pdText(m_module, id, fallback);
}

// Without a UI manager the answer is 0, which is neither IDYES nor IDNO. Callers that wait for
// IDYES then do nothing, while OnOK, which tests for IDNO, closes the dialog as cancelled.
int CPDE_PDWatermarkSettingsDlg::ask(int id, const char* fallback, unsigned style)
{
    CPDE_PD_UIMgr* ui = m_module ? m_module->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(text(id, fallback), style, QString(), nullptr, 0, this) : 0;
}

// ---- run ----

int CPDE_PDWatermarkSettingsDlg::RunWatermarkDialog()
{
    // Returns 2 when the search is cancelled, 8 when the active document has gone, 0 when the user
    // declines, and otherwise the result of DoModal.
    IPDE_App* app = appOf(m_module);
    const int found =
        m_element->FindInDocument(static_cast<IPDE_PDFoundNotify*>(m_view.get()), false);
    if (found == kFindCancelled)
        return 2;
    if (found == kFindFound && !m_updateMode) {
        // Recorded before the question, because the active document can go away while the modal
        // dialog is open. Only a change from present to absent ends the run with 8; having had
        // none from the start does not.
        const bool hadDocument = app && app->GetActiveDocument();
        CPDE_PDExistElementDlg exist(m_module, parentWidget());
        exist.SetKindName(text(4467, "Watermark"));
        const int answer = exist.DoModal();
        if (hadDocument && app && !app->GetActiveDocument())
            return 8;
        // Three outcomes: IDOK switches to updating the watermark that was found, and IDCANCEL
        // ends the search session but goes on to DoModal to add another one. Other answers stop
        // the run.
        if (answer == IDOK) {
            m_updateMode = 1;
        } else if (answer == IDCANCEL) {
            m_element->EndSession();
        } else {
            return answer == 8 ? 8 : 0;
        }
    } else if (found == kFindNone && m_updateMode) {
        // An update was asked for but nothing was found. Yes turns the run into an add; any other
        // answer, including 0 when the question cannot be shown, ends it.
        const int answer =
            ask(4450, "There is no watermark in this file. Would you like to add a new one? ",
                qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION);
        if (answer != IDYES)
            return 0;
        m_updateMode = 0;
    }
    // The mode must be settled by now, because OnInitDialog picks the window title from it and
    // OnOK picks between Update and Apply.
    return DoModal();
}

// The preview's filter for annotations. In update mode it returns false for the watermark already
// in the document, so that the old one is not shown next to the edited one. In add mode, or when a
// pointer is missing, it returns true.
bool CPDE_PDWatermarkSettingsDlg::ShowAnnot(CPE_CoreAnnot* annot)
{
    if (m_updateMode != 1 || !annot || !m_document || !m_preview)
        return true;
    IPDE_PEPage* page = m_document->GetPage(m_preview->GetPageIndex());
    // A page the view has not shown yet reads its annotations first.
    if (page)
        page->GetPDFPage();
    // The preview hands over a core annotation while the element recognises the reader's own kind,
    // so the match is made through the annotation dictionary on the previewed page.
    CReader_Annot* own = page ? page->FindAnnotByDict(annot->dictionary()) : nullptr;
    return !(own && m_element->IsOwnAnnot(own));
}

// The same filter for watermarks that are stored as page content instead of annotations.
bool CPDE_PDWatermarkSettingsDlg::ShowPageObject(const qx::pdfcore::PageObject* object)
{
    return !(m_updateMode == 1 && m_element->IsOwnPageObject(object));
}

// ---- start-up ----

BOOL CPDE_PDWatermarkSettingsDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    // The language file's texts first: the values shown below are the settings'.
    if (IPDE_App* app = appOf(m_module))
        app->LocalizeDialog(nullptr, QByteArray(kSection), this, 2565);
    // From here until the flag is cleared, signals caused by filling the controls must not be
    // taken for user input and written into the settings.
    m_filling = true;
    setWindowTitle(m_updateMode ? text(4454, "Update Watermark") : text(4453, "Add Watermark"));
    // Fonts: the standard ones, a separator, then the system's faces.
    m_fontList->clear();
    for (const char* name : {"Courier", "Helvetica", "Symbol", "Times Roman", "ZapfDingbats"})
        m_fontList->AddItem(QString::fromLatin1(name));
    // The separator is an empty row marked with kHeadingData. selectFont and OnFontChanged test
    // for the mark so that it can never become the font name.
    m_fontList->SetItemData(m_fontList->AddItem(QString()), CPDE_ComboBox::kHeadingData);
    if (IPDE_SysFont* fonts = m_module ? m_module->GetSysFonts() : nullptr) {
        // Skips a face equal to the one before it, so A, A, B gives A, B. Only neighbours are
        // compared, so the result relies on equal faces standing next to each other.
        QString previous;
        for (int i = 0; i < fonts->GetCount(); ++i) {
            QString face;
            QString english;
            fonts->GetAt(i, face, english);
            if (face.isEmpty() || face == previous)
                continue;
            m_fontList->AddItem(face);
            previous = face;
        }
    }
    m_sizeList->clear();
    for (int size : kFontSizes)
        m_sizeList->addItem(QString::number(size));
    if (m_preview) {
        // As filter, this dialog decides through ShowAnnot and ShowPageObject what the preview
        // leaves out. The view is hooked in both before and after the page drawing, and the
        // settings' onTop tells the two positions apart.
        m_preview->filter = this;
        m_preview->SetPage(0);
        m_preview->AddPreDrawHook(m_view.get());
        m_preview->AddPostDrawHook(m_view.get());
    }
    m_previewPage->setText(QStringLiteral("1"));

    m_rotationEdit->SetMode(CPDE_PDNumberEdit::kDecimal);
    m_rotationEdit->SetSuffix(QChar(0xB0));
    for (CPDE_PDNumberEdit* edit : {m_opacityEdit, m_relativeEdit, m_absoluteEdit}) {
        edit->SetMode(CPDE_PDNumberEdit::kDecimal);
        edit->SetSuffix(u'%');
    }
    m_opacitySlider->setRange(0, 100);
    // Gives every number box a usable value first. fillFromSettings sets only one of relative
    // scale, font size and absolute scale, and the others would otherwise be empty when the user
    // switches mode.
    setEditValue(m_rotationEdit, 0);
    setEditValue(m_opacityEdit, 100);
    setEditValue(m_relativeEdit, 50);
    setEditValue(m_absoluteEdit, 100);
    m_relative->setChecked(true);
    int language = 0;
    if (IPDE_App* app = appOf(m_module))
        app->QueryLanguageId(language);
    // Adds the degree sign to the -45 and 45 buttons, except for this one language id. It has to
    // follow LocalizeDialog, which sets the button texts, and it must run once, since it appends
    // to what is there.
    if (language != 49033) {
        m_rotationRadios[0]->setText(m_rotationRadios[0]->text() + QChar(0xB0));
        m_rotationRadios[2]->setText(m_rotationRadios[2]->text() + QChar(0xB0));
    }
    m_pageNumber->setEnabled(false);
    m_pageSpin->setEnabled(false);
    const bool hidden = m_module && m_module->GetWatermarkPreviewHidden();
    m_showPreview->setChecked(!hidden);
    m_filling = false;
    fillFromSettings();
    // Done after the controls are filled. The check box was set from the same value, so the box
    // and the window agree.
    if (hidden)
        collapsePreview(true);
    loadPresets();
    // Set last: handlers that test this flag ignore everything that happened during start-up. The
    // source and scale functions do not test it, because fillFromSettings needs them to run.
    m_initialised = 1;
    return 1;
}

// Shows the stored settings in the controls. Whether the source is a file is judged by a non-empty
// path, which is why OnOK clears the path of a text watermark.
void CPDE_PDWatermarkSettingsDlg::fillFromSettings()
{
    PDE_WARTEMARK_SETTINS& s = Settings();
    m_filling = true;
    m_pageNumber->setText(QStringLiteral("1"));
    m_behind->setChecked(!s.onTop);
    m_onTop->setChecked(s.onTop != 0);
    const bool file = !s.source.path.isEmpty();
    // The sign of scale carries the mode. A negative value is relative to the page, so -0.5 shows
    // as 50 percent. Otherwise text shows its font size, and a file shows an absolute percentage,
    // 0.75 as 75.
    m_relative->setChecked(s.scale < 0);
    if (s.scale < 0)
        setEditValue(m_relativeEdit, -s.scale * 100);
    else if (!file)
        m_sizeList->setEditText(QString::number(int(std::lround(s.fontSize))));
    else
        setEditValue(m_absoluteEdit, s.scale * 100);
    m_opacitySlider->setValue(int(std::lround(s.opacity * 100)));
    setEditValue(m_opacityEdit, s.opacity * 100);
    setEditValue(m_rotationEdit, s.rotation);
    checkRotationRadio();
    m_textEdit->setPlainText(s.text);
    selectFont(s.fontName);
    m_colorButton->SetColor(s.color);
    const PDE_PD_ALIGNMENT& a = s.alignment;
    const float unit = previewUserUnit();
    // Distances are stored in points but shown in the unit the user picked, and the conversion
    // also takes the user unit of the previewed page.
    m_positionPanel->SetPosition(
        PointsToUnit(a.horizvalue, unit, a.unit), PointsToUnit(a.vertvalue, unit, a.unit), a.unit);
    m_positionPanel->SetAlignment(a.horizalign, a.vertalign);
    showUnderline();
    // A watermark with fixed print size has its location locked; OnAppearanceOptions applies the
    // same rule.
    m_behind->setEnabled(!s.fixedPrint);
    m_onTop->setEnabled(!s.fixedPrint);
    m_filling = false;
    if (file)
        m_fileName->setText(QFileInfo(s.source.path).fileName());
    // Comes last because for text it reaches applyScaleMode, which reads the scale back from the
    // boxes. They must already show the stored values: -0.5 became 50 above and becomes -0.5
    // again.
    showSource(file);
}

// Selects the first row that starts with the name, ignoring case, so "Times" finds "Times Roman".
// The standard fonts stand first and win over system faces. An empty or unknown name clears the
// selection to -1, which applyPreset uses to notice a font that is not in the list.
void CPDE_PDWatermarkSettingsDlg::selectFont(const QString& name)
{
    int found = -1;
    for (int i = 0; i < m_fontList->count() && !name.isEmpty(); ++i)
        if (m_fontList->GetItemData(i) != CPDE_ComboBox::kHeadingData &&
            m_fontList->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    m_fontList->setCurrentIndex(found);
}

void CPDE_PDWatermarkSettingsDlg::showUnderline()
{
    m_underline->setChecked(Settings().underline != 0);
}

// The user unit is the PDF page entry that scales a page's default unit of 1/72 inch. Without a
// document or preview, or when the page dictionary cannot be read, 1 is returned, which is the PDF
// default.
float CPDE_PDWatermarkSettingsDlg::previewUserUnit() const
{
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    const int index = m_preview ? m_preview->GetPageIndex() : -1;
    if (!pdf || index < 0)
        return 1;
    try {
        const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(*pdf, index);
        return GetUserUnit(&page);
    } catch (...) {
        return 1;
    }
}

// Writes a number without triggering its edit handler. The old flag value is put back instead of
// false, because this is also called in the middle of longer fills, and clearing the flag there
// would let the remaining changes through.
void CPDE_PDWatermarkSettingsDlg::setEditValue(CPDE_PDNumberEdit* edit, double value)
{
    const bool filling = m_filling;
    m_filling = true;
    edit->SetDecimalValue(value);
    m_filling = filling;
}

// Reads a number box. In languages with a decimal comma the separator is converted in a copy, so
// the visible text stays as typed. The result is rounded to two decimals: 33.333 is read as 33.33.
double CPDE_PDWatermarkSettingsDlg::editValue(CPDE_PDNumberEdit* edit) const
{
    QString t = edit->text();
    if (IPDE_App* app = appOf(m_module))
        if (qx::editing::IsDecimalCommaLanguage(app))
            app->LocalizeDecimalSeparator(&t, 1);
    return RoundTo(ParseDecimal(t), 2);
}

void CPDE_PDWatermarkSettingsDlg::RefreshPreview()
{
    if (m_preview)
        m_preview->Refresh(true);
}

// ---- source ----

void CPDE_PDWatermarkSettingsDlg::showSource(bool file)
{
    // setChecked does not emit clicked, so the handler for the chosen source is called by hand to
    // set the enabled states and the source type.
    m_textRadio->setChecked(!file);
    m_fileRadio->setChecked(file);
    if (file)
        OnSourceFile();
    else
        OnSourceText();
}

// The radio marks must be set before applyScaleMode runs, because it looks at the File radio to
// tell text from file.
void CPDE_PDWatermarkSettingsDlg::OnSourceText()
{
    m_textRadio->setChecked(true);
    m_fileRadio->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_textEdit, m_fontList, m_sizeList, m_colorButton, m_underline})
        w->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_browse, m_pageNumber, m_pageSpin, m_absoluteEdit, m_absoluteSpin})
        w->setEnabled(false);
    Settings().sourceType = kWatermarkText;
    applyScaleMode();
    RefreshPreview();
}

// The text controls are switched off, but their contents stay for a switch back. The page number
// controls are not touched here: OnBrowse and applyPreset decide whether the chosen file has pages
// to pick from.
void CPDE_PDWatermarkSettingsDlg::OnSourceFile()
{
    m_textRadio->setChecked(false);
    m_fileRadio->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_textEdit, m_fontList, m_sizeList, m_colorButton, m_underline})
        w->setEnabled(false);
    m_browse->setEnabled(true);
    Settings().sourceType = kWatermarkFile;
    const bool relative = m_relative->isChecked();
    m_relativeEdit->setEnabled(relative);
    m_relativeSpin->setEnabled(relative);
    m_absoluteEdit->setEnabled(!relative);
    m_absoluteSpin->setEnabled(!relative);
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnTextChanged()
{
    if (m_filling)
        return;
    Settings().text = m_textEdit->toPlainText();
    RefreshPreview();
}

// The separator row can be picked in the list but names no font, so the setting keeps its earlier
// value.
void CPDE_PDWatermarkSettingsDlg::OnFontChanged()
{
    if (m_fontList->currentIndex() < 0 ||
        m_fontList->GetItemData(m_fontList->currentIndex()) == CPDE_ComboBox::kHeadingData)
        return;
    Settings().fontName = m_fontList->currentText();
    RefreshPreview();
}

// Picking a size ends relative scaling. applyScaleMode first writes the old size into the box, so
// the chosen one is set again afterwards: with 24 stored and 36 picked, the box shows 24 for a
// moment and then 36. The text is read by index for that reason.
void CPDE_PDWatermarkSettingsDlg::OnSizeChosen(int index)
{
    if (!m_initialised || index < 0)
        return;
    if (m_relative->isChecked()) {
        m_relative->setChecked(false);
        applyScaleMode();
    }
    Settings().fontSize = float(m_sizeList->itemText(index).toInt());
    m_filling = true;
    m_sizeList->setEditText(m_sizeList->itemText(index));
    m_filling = false;
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnSizeEdited()
{
    if (!m_initialised)
        return;
    int value = m_sizeList->currentText().toInt();
    // Empty text or text that is not a number gives 0 and becomes 8. The 8 is selected, so the
    // next digit typed replaces it instead of following it. m_filling keeps the correction from
    // calling this handler again.
    if (value < 1) {
        value = 8;
        m_filling = true;
        m_sizeList->setEditText(QString::number(value));
        if (m_sizeList->lineEdit())
            m_sizeList->lineEdit()->selectAll();
        m_filling = false;
    }
    if (std::fabs(Settings().fontSize - float(value)) > 0.0001f) {
        Settings().fontSize = float(value);
        RefreshPreview();
    }
}

// Entering the size box is enough to leave relative scaling, and applyScaleMode then shows the
// stored size there. Leaving it empty changes nothing.
void CPDE_PDWatermarkSettingsDlg::OnSizeFocus(bool entering)
{
    if (!m_initialised || m_filling)
        return;
    const QString t = m_sizeList->currentText();
    if (!entering && t.isEmpty())
        return;
    if (m_relative->isChecked()) {
        m_relative->setChecked(false);
        applyScaleMode();
    }
    if (!entering && !t.isEmpty()) {
        // On leaving, a value below 1 is stored as 8, the same replacement OnSizeEdited uses.
        const float size = float(ParseDecimal(t));
        Settings().fontSize = size >= 1 ? size : 8;
        RefreshPreview();
    }
}

void CPDE_PDWatermarkSettingsDlg::OnColor()
{
    IPDE_App* app = appOf(m_module);
    IPDE_Annot* annot = app ? GetBaseAnnotInterface(app) : nullptr;
    IGlobalWnd* common = annot ? annot->GetCommonControls() : nullptr;
    if (!common)
        return;
    // Starts out as the current colour, so a picker that returns without setting it counts as no
    // change.
    COLORREF chosen = Settings().color;
    // The picker gets the button's rectangle in screen coordinates so that it can open beside it.
    const QRect anchor(m_colorButton->mapToGlobal(QPoint(0, 0)), m_colorButton->size());
    if (common->PickColor(this, anchor, Settings().color, &chosen) && chosen != Settings().color) {
        Settings().color = chosen;
        m_colorButton->SetColor(chosen);
        m_colorButton->update();
        RefreshPreview();
    }
}

// The setting decides, not the button. The click has already toggled the button, and showUnderline
// then makes it match the setting.
void CPDE_PDWatermarkSettingsDlg::OnUnderline()
{
    Settings().underline = Settings().underline ? 0 : 1;
    showUnderline();
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnBrowse()
{
    const QString filter = text(4413,
        "All Supported Formats(*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;*.png;*.tif;*.tiff;*.pdf)|"
        "*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.gif;*.png;*.tif;*.tiff;*.pdf|PDF (*.pdf)|*.pdf||");
    qx::platform::FileDialogRequest request;
    // The text is in the Windows form, with descriptions and patterns separated by bars, and has
    // to be converted for Qt's file dialog.
    request.filter = qx::platform::qtFilterFromWindows(filter);
    const QString path = qx::platform::prompter().openFile(request, this).file();
    if (path.isEmpty())
        return;
    IPDE_App* app = appOf(m_module);
    IPDE_Annot* annot = app ? GetBaseAnnotInterface(app) : nullptr;
    if (IGlobalWnd* common = annot ? annot->GetCommonControls() : nullptr) {
        int answer = 0;
        int keep = 0;
        // Over the limits it asks: only Yes takes the file.
        if (!common->ConfirmLargeFile(nullptr, path, 1, &answer, 1, &keep, 250, 30) &&
            answer != qx::platform::IDYES)
            return;
    }
    if (ClassifyByExtension(path) == 2 && app) {
        // A PDF is opened just to see whether it is a portfolio, which is refused. One that fails
        // to open is not refused at this point: the exception is dropped, and LoadSource below
        // decides.
        try {
            qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
            if (!opened.document.isNull() && app->IsPortfolio(&opened.document)) {
                if (IReader_UIMgr* ui = app->GetUIMgr())
                    ui->MessageBox(
                        text(4446, "This file is a Portfolio file, please select a single PDF! "),
                        qx::platform::MB_ICONEXCLAMATION, QString(), nullptr, 0, this);
                return;
            }
        } catch (...) {}
    }
    PDE_WARTEMARK_SETTINS& s = Settings();
    // LoadSource is given no path, because the view reads it from the shared settings. The new
    // path therefore goes in first, and the old path and name are put back when loading fails.
    const QString previous = s.source.path;
    s.source.path = path;
    m_fileName->setText(QFileInfo(path).fileName());
    if (!m_view->LoadSource(m_module, this)) {
        s.source.path = previous;
        m_fileName->setText(previous.isEmpty() ? QString() : QFileInfo(previous).fileName());
        return;
    }
    s.source.pageIndex = 0;
    // The page controls make sense only for a PDF with more than one page. The stored index counts
    // from 0 and the box from 1, so index 0 shows as 1.
    const bool pages = s.source.kind == 2 && m_view->GetSourcePageCount() > 1;
    m_pageNumber->setEnabled(pages);
    m_pageSpin->setEnabled(pages);
    m_pageNumber->setText(QStringLiteral("1"));
    RefreshPreview();
}

// Corrects the page number at once, even while typing: with 5 pages, 9 becomes 5 and 0 becomes 1.
// Only an empty box is left alone until the focus leaves. Sources other than a loaded PDF have
// just page 1.
void CPDE_PDWatermarkSettingsDlg::OnSourcePage(bool leaving)
{
    if (!m_initialised || m_filling)
        return;
    if (!leaving && m_pageNumber->text().trimmed().isEmpty())
        return;
    PDE_WARTEMARK_SETTINS& s = Settings();
    const bool pdf = s.source.kind == 2 && m_view->GetSourceLoader();
    const int count = pdf ? std::max(m_view->GetSourcePageCount(), 1) : 1;
    const int raw = m_pageNumber->text().toInt();
    const int value = std::clamp(raw, 1, count);
    // Also rewrites text that has the right value in another form, such as 03 for 3. Setting the
    // text from code does not emit textEdited, so this does not run again.
    if (value != raw || m_pageNumber->text() != QString::number(value))
        m_pageNumber->setText(QString::number(value));
    if (pdf && value - 1 != s.source.pageIndex) {
        m_view->SetSourcePage(value - 1);
        RefreshPreview();
    }
}

// ---- scale ----

void CPDE_PDWatermarkSettingsDlg::applyScaleMode()
{
    // Stores the scale mode in one number. Relative scaling gives a negative fraction, 50 percent
    // being -0.5, and an absolute file scale a positive one, 75 percent being 0.75. Text of fixed
    // size gets 1, since its font size alone decides.
    PDE_WARTEMARK_SETTINS& s = Settings();
    const bool relative = m_relative->isChecked();
    const bool text = !m_fileRadio->isChecked();
    m_relativeEdit->setEnabled(relative);
    m_relativeSpin->setEnabled(relative);
    m_absoluteEdit->setEnabled(!relative && !text);
    m_absoluteSpin->setEnabled(!relative && !text);
    m_filling = true;
    if (relative) {
        // The font size has no effect in relative mode, so the box is emptied. The stored fontSize
        // stays and is shown again when relative scaling is switched off.
        if (text)
            m_sizeList->setEditText(QString());
        s.scale = float(-editValue(m_relativeEdit) / 100);
    } else if (!text) {
        s.scale = float(editValue(m_absoluteEdit) / 100);
    } else {
        m_sizeList->setEditText(QString::number(int(std::lround(s.fontSize))));
        s.scale = 1;
    }
    m_filling = false;
}

void CPDE_PDWatermarkSettingsDlg::OnRelative()
{
    applyScaleMode();
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnRelativeEdit(bool leaving)
{
    if (!m_initialised || m_filling || !m_relative->isChecked())
        return;
    if (!leaving && typedNothing(m_relativeEdit))
        return;
    const double raw = editValue(m_relativeEdit);
    // The lower limit is 1 and not 0, because a scale of 0 is not negative and would be read as an
    // absolute scale.
    const double value = std::clamp(raw, 1.0, 100.0);
    if (value != raw)
        setEditValue(m_relativeEdit, value);
    const float scale = float(-value / 100);
    // The sign is negative because the scale is relative. A change has to be larger on leaving,
    // 0.001, than while typing, 0.0001; one step of 1 percent is 0.01 and passes both.
    if (std::fabs(scale - Settings().scale) > (leaving ? 0.001f : 0.0001f)) {
        Settings().scale = scale;
        RefreshPreview();
    }
}

void CPDE_PDWatermarkSettingsDlg::OnAbsoluteEdit(bool leaving)
{
    // The absolute scale belongs to file sources without relative scaling. In the other modes
    // scale means something else and must not be overwritten from here.
    if (!m_initialised || m_filling || m_relative->isChecked() || !m_fileRadio->isChecked())
        return;
    if (!leaving && typedNothing(m_absoluteEdit))
        return;
    const double raw = editValue(m_absoluteEdit);
    // Unlike the relative scale, 0 is allowed: it is not negative and so still counts as absolute.
    const double value = std::clamp(raw, 0.0, 100.0);
    if (value != raw)
        setEditValue(m_absoluteEdit, value);
    const float scale = float(value / 100);
    if (std::fabs(scale - Settings().scale) > (leaving ? 0.001f : 0.0001f)) {
        Settings().scale = scale;
        RefreshPreview();
    }
}

// ---- appearance ----

void CPDE_PDWatermarkSettingsDlg::checkRotationRadio()
{
    // Compares with a small tolerance, since the angle is a float. Angles are not reduced to one
    // turn: 405 is marked as custom, not as 45.
    const float r = Settings().rotation;
    int index = 3;
    if (std::fabs(r + 45) <= 0.0001f)
        index = 0;
    else if (std::fabs(r) <= 0.0001f)
        index = 1;
    else if (std::fabs(r - 45) <= 0.0001f)
        index = 2;
    for (int i = 0; i < 4; ++i)
        m_rotationRadios[i]->setChecked(i == index);
}

void CPDE_PDWatermarkSettingsDlg::OnRotationEdit(bool leaving)
{
    if (!m_initialised || m_filling)
        return;
    if (!leaving && typedNothing(m_rotationEdit))
        return;
    const double raw = editValue(m_rotationEdit);
    // The angle is limited but not wrapped, so 400 stays 400 in the box and in the settings.
    const double value = std::clamp(raw, -100000.0, 100000.0);
    if (value != raw)
        setEditValue(m_rotationEdit, value);
    if (std::fabs(float(value) - Settings().rotation) > (leaving ? 0.001f : 0.0001f)) {
        Settings().rotation = float(value);
        RefreshPreview();
    }
    // Runs even when the angle has not changed, so that a mark left on Custom goes back to the
    // button that matches the value.
    checkRotationRadio();
}

void CPDE_PDWatermarkSettingsDlg::OnRotationRadio(float degrees)
{
    if (std::fabs(Settings().rotation - degrees) > 0.0001f) {
        Settings().rotation = degrees;
        setEditValue(m_rotationEdit, degrees);
        RefreshPreview();
    }
    // Needed even when the angle stays the same: without automatic exclusion, clicking a marked
    // radio button clears it, and this sets the mark again.
    checkRotationRadio();
}

void CPDE_PDWatermarkSettingsDlg::OnOpacityEdit(bool leaving)
{
    if (!m_initialised || m_filling)
        return;
    if (!leaving && typedNothing(m_opacityEdit))
        return;
    const double raw = editValue(m_opacityEdit);
    const double value = std::clamp(raw, 0.0, 100.0);
    if (value != raw)
        setEditValue(m_opacityEdit, value);
    if (std::fabs(value / 100 - Settings().opacity) > 0.0001) {
        // The slider holds whole numbers. For 33.5 it moves to 34, and without the guard OnSlider
        // would write 34 into the box over what the user typed.
        m_filling = true;
        m_opacitySlider->setValue(int(std::lround(value)));
        m_filling = false;
        Settings().opacity = float(value / 100);
        RefreshPreview();
    }
}

void CPDE_PDWatermarkSettingsDlg::OnSlider()
{
    const int position = m_opacitySlider->value();
    // Skips positions that already match the stored opacity. The slider runs from 0 to 100 and the
    // setting from 0 to 1, so 40 is stored as 0.4.
    if (std::fabs(position / 100.0 - Settings().opacity) <= 0.001)
        return;
    setEditValue(m_opacityEdit, position);
    Settings().opacity = float(position / 100.0);
    RefreshPreview();
}

// Sets both radio marks, because nothing else clears the other one and clicking a marked button
// would unmark it.
void CPDE_PDWatermarkSettingsDlg::OnLocation(int onTop)
{
    Settings().onTop = onTop;
    m_behind->setChecked(!onTop);
    m_onTop->setChecked(onTop != 0);
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnAppearanceOptions()
{
    // The options dialog works on copies of the three flags, so leaving it with anything but OK
    // changes nothing here.
    PDE_WARTEMARK_SETTINS& s = Settings();
    CPDE_PDWatermarkAppOptDlg options(m_module, this);
    options.onPrint = s.onPrint;
    options.onScreen = s.onScreen;
    options.fixedPrint = s.fixedPrint;
    if (options.DoModal() != IDOK)
        return;
    // Fixed print size forces the watermark on top of the page and locks both location buttons.
    // Switching it off unlocks them but keeps the current location.
    if (options.fixedPrint) {
        m_behind->setEnabled(false);
        m_onTop->setEnabled(false);
        OnLocation(1);
    } else {
        m_behind->setEnabled(true);
        m_onTop->setEnabled(true);
    }
    s.fixedPrint = options.fixedPrint;
    s.onPrint = options.onPrint;
    s.onScreen = options.onScreen;
    RefreshPreview();
}

// ---- position and pages ----

qx::platform::LResult CPDE_PDWatermarkSettingsDlg::onPosition(
    qx::platform::WParam w, qx::platform::LParam l)
{
    // The meaning of l depends on w: a plain number for the unit and the two alignments, a pointer
    // to a float for the two distances. Distances are stored in points, so changing the unit does
    // not alter what the stored values mean.
    PDE_PD_ALIGNMENT& a = Settings().alignment;
    if (int(w) == kPosUnit) {
        // The new unit is stored before the distances are read again and converted, since the
        // conversion to points uses it.
        a.unit = int(l);
        float h = 0;
        float v = 0;
        m_positionPanel->GetDistances(h, v);
        // Without a previewed page there is no user unit to convert with, so the message is
        // answered with 0. A new unit has been stored by then, but the distances have not changed.
        if (!m_preview || !m_preview->GetPreviewPage())
            return 0;
        a.horizvalue = UnitToPoints(h, previewUserUnit(), a.unit);
        a.vertvalue = UnitToPoints(v, previewUserUnit(), a.unit);
    } else if (int(w) == kPosVerticalFrom) {
        a.vertalign = int(l);
    } else if (int(w) == kPosHorizontalFrom) {
        a.horizalign = int(l);
    } else if (int(w) == kPosVerticalDistance || int(w) == kPosHorizontalDistance) {
        const float* value = qx::platform::fromLParam<float>(l);
        if (!value || !m_preview || !m_preview->GetPreviewPage())
            return 0;
        const float points = UnitToPoints(*value, previewUserUnit(), a.unit);
        (int(w) == kPosVerticalDistance ? a.vertvalue : a.horizvalue) = points;
    }
    RefreshPreview();
    return 1;
}

void CPDE_PDWatermarkSettingsDlg::OnPageRange()
{
    PDE_WARTEMARK_SETTINS& s = Settings();
    CPDE_PDPageRangeDlg range(m_module, this);
    range.pageCount = m_pageCount;
    range.SetRange(s.start, s.end, s.even, s.odd);
    range.DoModal();
    if (range.allPages) {
        // All pages is stored as -1 in both ends. Otherwise the page numbers, which count from 1,
        // become indexes from 0: pages 3 to 5 are stored as 2 and 4.
        s.start = s.end = -1;
    } else {
        s.start = range.fromPage - 1;
        s.end = range.toPage - 1;
    }
    // Subset 2 drops the even pages and subset 1 the odd ones; any other value keeps both.
    s.even = range.subset == 2 ? 0 : 1;
    s.odd = range.subset == 1 ? 0 : 1;
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::OnPreviewPage()
{
    if (!m_initialised)
        return;
    // An emptied or unreadable box counts as 0 and is turned into 1 at once, and a number past the
    // last page becomes the last page.
    const int value = std::clamp(m_previewPage->text().toInt(), 1, std::max(m_pageCount, 1));
    if (QString::number(value) != m_previewPage->text())
        m_previewPage->setText(QString::number(value));
    if (m_preview && m_preview->GetPageIndex() != value - 1)
        m_preview->SetPage(value - 1);
    RefreshPreview();
}

void CPDE_PDWatermarkSettingsDlg::collapsePreview(bool hidden)
{
    // The width changes by a fixed amount each time, so a second call with the same state would
    // shrink or widen the window again.
    if (hidden == m_collapsed)
        return;
    m_collapsed = hidden;
    const int w = width();
    m_previewGroup->setVisible(!hidden);
    if (hidden) {
        // The layout must take in the hidden group before the minimum width is asked for;
        // otherwise the old minimum could stop the window from shrinking. A width of 1000 becomes
        // 540, or the minimum if that is larger.
        layout()->activate();
        resize(std::max(minimumSizeHint().width(), w - kPreviewShift), height());
    } else {
        resize(w + kPreviewShift, height());
    }
    m_showPreview->setText(text(4485, "Show Previe&w"));
}

// The choice is kept in the module, where OnInitDialog reads it the next time the dialog opens.
void CPDE_PDWatermarkSettingsDlg::OnShowPreview()
{
    const bool hidden = !m_showPreview->isChecked();
    collapsePreview(hidden);
    if (m_module)
        m_module->SetWatermarkPreviewHidden(hidden);
}

// ---- presets ----

void CPDE_PDWatermarkSettingsDlg::loadPresets()
{
    m_presets->clear();
    // Row 0 stands for no preset and carries no path. Rows for files keep their full path as item
    // data, so other handlers test for an index of 0 or below before they use a path.
    m_presets->addItem(text(4542, "[None specified]"));
    QStringList files;
    ListFiles(PresetFolder(QStringLiteral("Watermark")), QStringLiteral("*.xml;"), files);
    for (const QString& path : files)
        m_presets->addItem(QFileInfo(path).completeBaseName(), path);
    m_presets->setCurrentIndex(0);
    m_deletePreset->setEnabled(false);
}

void CPDE_PDWatermarkSettingsDlg::OnSavePreset()
{
    CPDE_PDGetNameOfSetDlg dialog(this, m_module);
    if (dialog.DoModal() != IDOK || dialog.name.isEmpty())
        return;
    const QString name = dialog.name;
    int index = m_presets->findText(name);
    if (index < 0) {
        m_presets->addItem(name);
        index = m_presets->count() - 1;
    } else if (ask(4543,
                   "This settings name already exists. Do you want to replace the exist setting?",
                   qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION) != IDYES) {
        return;
    }
    m_presets->setCurrentIndex(index);
    m_deletePreset->setEnabled(true);
    const QString folder = PresetFolder(QStringLiteral("Watermark"));
    if (!QDir(folder).exists())
        return;
    const QString path = folder + u'/' + name + QStringLiteral(".xml");
    // The preset takes the numbers as shown in the controls, in percent and degrees, next to the
    // settings, which hold fractions: 40 percent is written as 40 here but is 0.4 in the settings.
    // applyPreset converts back.
    PDE_WM_PRESET_FIELDS fields;
    fields.absoluteScale = float(editValue(m_absoluteEdit));
    fields.rotation = float(editValue(m_rotationEdit));
    fields.opacity = float(editValue(m_opacityEdit));
    fields.relativeScale = float(editValue(m_relativeEdit));
    fields.relative = m_relative->isChecked() ? 1 : 0;
    Settings().text = m_textEdit->toPlainText();
    if (!qx::platform::replaceFileAtomically(path, WriteWatermarkPreset(Settings(), fields)))
        return;
    // The path is attached once the file has been written. OnPresetChosen and OnDeletePreset find
    // the file through it.
    m_presets->setItemData(index, path);
}

// Goes back to the module's defaults and shows them as a text watermark with relative scaling.
void CPDE_PDWatermarkSettingsDlg::resetControls()
{
    PDE_WARTEMARK_SETTINS& s = Settings();
    s.Reset(m_module);
    m_filling = true;
    m_textEdit->clear();
    selectFont(s.fontName);
    m_sizeList->setEditText(QString());
    m_fileName->clear();
    m_pageNumber->setText(QStringLiteral("1"));
    setEditValue(m_absoluteEdit, 50);
    setEditValue(m_relativeEdit, 50);
    setEditValue(m_rotationEdit, 0);
    setEditValue(m_opacityEdit, s.opacity * 100);
    m_opacitySlider->setValue(int(std::lround(s.opacity * 100)));
    m_relative->setChecked(true);
    m_behind->setChecked(!s.onTop);
    m_onTop->setChecked(s.onTop != 0);
    m_filling = false;
    checkRotationRadio();
    const PDE_PD_ALIGNMENT& a = s.alignment;
    m_positionPanel->SetPosition(a.horizvalue, a.vertvalue, a.unit);
    m_positionPanel->SetAlignment(a.horizalign, a.vertalign);
    m_deletePreset->setEnabled(false);
    // Called after m_filling is cleared and the boxes are set: through applyScaleMode it takes the
    // scale from the relative box, so 50 is stored as -0.5.
    showSource(false);
}

void CPDE_PDWatermarkSettingsDlg::OnPresetChosen(int index)
{
    if (index <= 0) {
        resetControls();
        RefreshPreview();
        return;
    }
    m_deletePreset->setEnabled(true);
    const QString path = m_presets->itemData(index).toString();
    // A preset that fails the check or is larger than 1024 bytes is not applied, and the controls
    // return to the defaults.
    if (!CheckPresetFile(appOf(m_module), m_presets, index, path, {QStringLiteral("WaterMark")}) ||
        QFileInfo(path).size() > 1024) {
        resetControls();
        RefreshPreview();
        return;
    }
    applyPreset(path);
}

void CPDE_PDWatermarkSettingsDlg::applyPreset(const QString& path)
{
    QFile file(path);
    PDE_WARTEMARK_SETTINS& s = Settings();
    // Reads into a copy, so a file that fails halfway does not leave half of its values behind.
    // The copy starts from the current settings, so values that the reader does not set stay as
    // they are.
    PDE_WARTEMARK_SETTINS read = s;
    PDE_WM_PRESET_FIELDS fields;
    if (!file.open(QIODevice::ReadOnly) || !ReadWatermarkPreset(file.readAll(), read, fields)) {
        resetControls();
        RefreshPreview();
        return;
    }
    // Copies into the existing object, because the view keeps a pointer to it.
    s = read;
    m_filling = true;
    if (s.sourceType != kWatermarkText) {
        setEditValue(m_absoluteEdit, fields.absoluteScale);
        // When the source file cannot be read, its path is dropped and the user is told, but the
        // rest of the preset still applies.
        if (!QFileInfo(s.source.path).isReadable()) {
            s.source.path.clear();
            m_fileName->clear();
            if (IReader_UIMgr* ui = appOf(m_module) ? appOf(m_module)->GetUIMgr() : nullptr)
                ui->MessageBox(text(4003,
                                   "The source file you specified is no exist. Please try "
                                   "again."),
                    qx::platform::MB_ICONINFORMATION, QString(), nullptr, 0, this);
        } else {
            m_fileName->setText(QFileInfo(s.source.path).fileName());
            m_view->LoadSource(m_module, this);
            const bool pdf = s.source.kind == 2;
            // A source opens at its first page, so the page is set only when the preset asks for a
            // later one.
            if (pdf && s.source.pageIndex > 0)
                m_view->SetSourcePage(s.source.pageIndex);
            m_pageNumber->setEnabled(pdf);
            m_pageSpin->setEnabled(pdf);
            m_pageNumber->setText(QString::number(pdf ? s.source.pageIndex + 1 : 1));
        }
    } else {
        m_textEdit->setPlainText(s.text);
        selectFont(s.fontName);
        // The preset's font may not be in this machine's list. The default font then replaces it
        // in the settings as well, so the list and the preview agree.
        if (m_fontList->currentIndex() < 0) {
            PDE_WARTEMARK_SETTINS defaults(m_module);
            s.fontName = defaults.fontName;
            selectFont(s.fontName);
        }
        m_sizeList->setEditText(QString::number(int(std::lround(s.fontSize))));
        m_colorButton->SetColor(s.color);
        showUnderline();
        m_pageNumber->setText(QStringLiteral("1"));
        m_pageNumber->setEnabled(false);
    }
    setEditValue(m_rotationEdit, fields.rotation);
    // Rotation and opacity are taken from the separate fields, over whatever the settings had.
    // Opacity is a percentage there: 40 becomes 0.4.
    s.rotation = fields.rotation;
    setEditValue(m_opacityEdit, fields.opacity);
    m_opacitySlider->setValue(int(std::lround(fields.opacity)));
    s.opacity = fields.opacity / 100;
    setEditValue(m_relativeEdit, fields.relativeScale);
    // Setting the box from code does not run OnRelative. For text, showSource at the end computes
    // the scale from this box and the relative value.
    m_relative->setChecked(fields.relative != 0);
    m_behind->setChecked(!s.onTop);
    m_onTop->setChecked(s.onTop != 0);
    m_behind->setEnabled(!s.fixedPrint);
    m_onTop->setEnabled(!s.fixedPrint);
    const PDE_PD_ALIGNMENT& a = s.alignment;
    const float unit = previewUserUnit();
    m_positionPanel->SetPosition(
        PointsToUnit(a.horizvalue, unit, a.unit), PointsToUnit(a.vertvalue, unit, a.unit), a.unit);
    m_positionPanel->SetAlignment(a.horizalign, a.vertalign);
    m_filling = false;
    checkRotationRadio();
    // Must come last, after m_filling is cleared and the boxes hold the preset's values, as it
    // sets the enabled states and, for text, the scale.
    showSource(s.sourceType != kWatermarkText);
}

void CPDE_PDWatermarkSettingsDlg::OnDeletePreset()
{
    const int index = m_presets->currentIndex();
    if (index <= 0)
        return;
    QString question = text(4545, "Are you sure you want to delete the setting %s?");
    question.replace(QStringLiteral("%s"), m_presets->currentText());
    CPDE_PD_UIMgr* ui = m_module ? m_module->GetUIMgr() : nullptr;
    // Without a UI manager nothing can be confirmed, so nothing is deleted.
    if (!ui ||
        ui->MessageBox(question, qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION, QString(),
            nullptr, 0, this) != IDYES)
        return;
    QFile::remove(m_presets->itemData(index).toString());
    m_presets->removeItem(index);
    // This does not emit activated, so the controls keep the values of the deleted preset instead
    // of being reset.
    m_presets->setCurrentIndex(0);
    m_deletePreset->setEnabled(false);
}

// ---- OK, Cancel and keys ----

void CPDE_PDWatermarkSettingsDlg::OnOK()
{
    // Each check runs before done, so that a failed one can leave the dialog open. For empty
    // content and for a missing source file, No returns to the dialog and other answers close it
    // as cancelled; a bad page range always returns to it.
    PDE_WARTEMARK_SETTINS& s = Settings();
    s.text = m_textEdit->toPlainText();
    const unsigned question = qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION;
    if (s.IsEmpty()) {
        if (ask(4528, "The watermark content is empty.", question) == qx::platform::IDNO)
            return;
        done(IDCANCEL);
        return;
    }
    if (s.sourceType == kWatermarkFile && !isCurrentImage(s.source.path) &&
        !FileExists(s.source.path)) {
        if (ask(4003, "The source file you specified is no exist. Please try again.", question) ==
            qx::platform::IDNO)
            return;
        done(IDCANCEL);
        return;
    }
    if (!s.PageRangeSelectsAny(m_pageCount)) {
        ask(6181, "The page selection is not valid. Please select a valid page range.",
            qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
        return;
    }
    // Text of fixed size is sized by its font size alone, so a scale left from another mode must
    // not multiply it.
    if (!m_relative->isChecked() && s.sourceType == kWatermarkText)
        s.scale = 1.0f;
    // Ends the modal state, but DoModal returns only after this handler is finished. The settings
    // belong to the dialog's element and are still valid for the work below.
    done(IDOK);
    // Clears what belongs to the source that was not chosen. The path matters most, because
    // fillFromSettings takes any non-empty path for a file watermark.
    if (s.sourceType == kWatermarkFile) {
        s.text.clear();
        s.color = 0;
    } else {
        s.source.path.clear();
    }
    const int result = m_updateMode ? m_element->Update() : m_element->Apply(true);
    // The views are redrawn after a cancelled run as well as after a finished one; other results
    // leave them alone.
    if (result == kResultDone || result == kResultCancelled)
        RefreshDocumentViews(m_document, true);
}

// Ends with IDCANCEL instead of QDialog's own rejected value. Handlers may have changed the
// settings by then, but the document has not been touched.
void CPDE_PDWatermarkSettingsDlg::reject()
{
    done(IDCANCEL);
}

bool CPDE_PDWatermarkSettingsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Tab on a location button goes straight to the vertical distance in the position panel;
    // returning true stops Qt from moving the focus on from there. Shift+Tab arrives as another
    // key and keeps its normal effect.
    if ((watched == m_behind || watched == m_onTop) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        m_positionPanel->FocusVerticalDistance();
        return true;
    }
    if (watched == m_sizeList || (m_sizeList && watched == m_sizeList->lineEdit())) {
        // Focus may come in through the combo box or its line edit, and a second call is harmless
        // because relative scaling is already off. Leaving counts only for the line edit, which
        // holds the typed text.
        if (event->type() == QEvent::FocusIn)
            OnSizeFocus(true);
        else if (event->type() == QEvent::FocusOut && watched == m_sizeList->lineEdit())
            OnSizeFocus(false);
    }
    return MessageWindowOf<CPDE_DialogEx>::eventFilter(watched, event);
}

void CPDE_PDWatermarkSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // Enter belongs to the text while it has the focus and must not close the dialog. On the
        // colour and underline buttons it works as a click, and elsewhere it is the same as OK.
        if (focus == m_textEdit)
            return;
        if (focus == m_colorButton || focus == m_underline) {
            static_cast<QAbstractButton*>(focus)->click();
            return;
        }
        event->accept();
        OnOK();
        return;
    }
    MessageWindowOf<CPDE_DialogEx>::keyPressEvent(event);
}

void CPDE_PDWatermarkSettingsDlg::closeEvent(QCloseEvent* event)
{
    // Once the paths are removed, no row can be loaded or deleted as a preset any more, so this
    // belongs only at the point where the dialog is closing.
    for (int i = m_presets->count() - 1; i >= 0; --i)
        m_presets->setItemData(i, QVariant());
    MessageWindowOf<CPDE_DialogEx>::closeEvent(event);
}
