/*
 * Lets the user edit one signature style (title, graphic, shown texts, text direction, opacity)
 * while a preview follows each change. The constructor builds and connects the controls,
 * OnInitDialog sets their ranges, and ShowStyle copies the style into them and into the preview.
 * After that the handlers change just the controls and the preview, and the style itself is
 * written only in accept, so leaving by Cancel keeps it as it was. The opacity edit is the shared
 * source of the opacity: the preview and accept read it, and the slider and the arrow buttons
 * write to it. A browsed picture belongs to the dialog until accept hands it to the style.
 */
#include "security/signature/sig_cfg_style_dlg.h"

#include "editing/cmdlg_edits.h"
#include "host/app.h"
#include "host/lang.h"
#include "platform/prompts.h"
#include "security/signature/sig_ctrl.h"
#include "security/signature/sig_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>

using qx::pdfcore::Bitmap;

namespace {

constexpr int kPreviewWidth = 300;
constexpr int kPreviewHeight = 110;

// Gives the widget its dialog id twice, as the Qt object name in decimal and through SetDlgCtrlID,
// and returns it with its own type, so that it can wrap a "new" inside the constructor's
// initializer list.
template <class W> W* withId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

// Hands the edit's focus-out to the dialog after the edit has handled it.
class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> onLeave)
        : QObject(parent)
        , m_onLeave(std::move(onLeave))
    {}
    // Qt asks a filter before the watched object gets the event, so the callback runs ahead of the
    // edit's own focus handling. The base class returns false, which lets the event go on to the
    // edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onLeave();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLeave;
};

}  // namespace

CSG_OpacityUpDown::CSG_OpacityUpDown(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    withId(this, 20326);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // With auto-repeat a held button emits clicked again and again, so the opacity keeps moving
    // until the button is released.
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    m_up->setAccessibleName(QStringLiteral("Opacity up"));
    m_down->setAccessibleName(QStringLiteral("Opacity down"));
    // The buttons take no focus, so a click on them does not pull it out of the opacity edit and
    // does not set off the dialog's focus-out handler.
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down->setFocusPolicy(Qt::NoFocus);
    m_up->setFixedSize(16, 11);
    m_down->setFixedSize(16, 11);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    // The sign runs against the direction: up sends -1 and down sends 1. OnOpacityDeltaPos
    // subtracts the delta, so at 50 the up button gives 50 - (-1) = 51.
    connect(m_up, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit deltaPos(1); });
}

// The module may be null; the dialog then has no application object, and the message boxes are
// left out. The signals are connected here, before OnInitDialog fills the controls, which is why
// the filling code has to block some of them.
CSG_CfgStyleDlg::CSG_CfgStyleDlg(CSG_SigStyleData* styles, CSG_Module* module, QWidget* parent)
    : CPDE_DialogEx(kCfgStyleDlgId, parent, module ? module->GetApp() : nullptr, nullptr,
          qx::host::kProgramSection, 1, 0, 0)
    , m_styles(styles)
    , m_module(module)
    , m_title(withId(new QLineEdit(this), 20208))
    , m_preview(new CSG_SignatureCtrl(module, QStringLiteral("Helvetica"), this))
    , m_noGraphic(withId(new QRadioButton(QStringLiteral("No &graphic"), this), 20209))
    , m_imported(withId(new QRadioButton(QStringLiteral("Im&ported graphic"), this), 20210))
    , m_name(withId(new QRadioButton(QStringLiteral("Nam&e"), this), 20211))
    , m_browse(withId(new QPushButton(QStringLiteral("Bro&wse..."), this), 20212))
    , m_opacitySlider(withId(new QSlider(Qt::Horizontal, this), 20259))
    , m_opacityEdit(withId(new CPDE_CMDlg_NumberEdit(this), 20325))
    , m_upDown(new CSG_OpacityUpDown(this))
    , m_showName(withId(new QCheckBox(QStringLiteral("&Name"), this), 20214))
    , m_showLocation(withId(new QCheckBox(QStringLiteral("&Location"), this), 20215))
    , m_showDN(withId(new QCheckBox(QStringLiteral("&Distinguished name"), this), 20216))
    , m_showLogo(withId(new QCheckBox(QStringLiteral("L&ogo"), this), 20217))
    , m_showDate(withId(new QCheckBox(QStringLiteral("D&ate"), this), 20218))
    , m_showReason(withId(new QCheckBox(QStringLiteral("&Reason"), this), 20219))
    , m_showLabels(withId(new QCheckBox(QStringLiteral("La&bels"), this), 20220))
    , m_direction(withId(new QComboBox(this), 20221))
{
    setObjectName(QString::number(kCfgStyleDlgId));
    setWindowTitle(QStringLiteral("Configure Signature Style"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);

    // The radios are kept exclusive by the dialog itself.
    for (QRadioButton* radio : {m_noGraphic, m_imported, m_name})
        radio->setAutoExclusive(false);
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_opacitySlider->setAccessibleName(QStringLiteral("Opacity"));
    m_opacityEdit->setAccessibleName(QStringLiteral("Opacity"));
    m_opacityEdit->setFixedWidth(48);

    auto* titleLabel = withId(new QLabel(QStringLiteral("&Title:"), this), 20207);
    titleLabel->setBuddy(m_title);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(m_title, 1);

    auto* previewGroup = withId(new QGroupBox(QStringLiteral("Preview"), this), 20224);
    auto* previewLayout = new QVBoxLayout(previewGroup);
    previewLayout->addWidget(m_preview, 0, Qt::AlignCenter);

    auto* graphicGroup = withId(new QGroupBox(QStringLiteral("Configure Graphic"), this), 20225);
    auto* graphic = new QGridLayout(graphicGroup);
    auto* opacityLabel = withId(new QLabel(QStringLiteral("Opacit&y:"), this), 20327);
    opacityLabel->setBuddy(m_opacityEdit);
    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(opacityLabel);
    opacityRow->addWidget(m_opacitySlider, 1);
    opacityRow->addWidget(m_opacityEdit);
    opacityRow->addWidget(m_upDown);
    graphic->addWidget(m_noGraphic, 0, 0);
    graphic->addWidget(m_imported, 1, 0);
    graphic->addWidget(m_browse, 1, 1);
    graphic->addLayout(opacityRow, 2, 0, 1, 2);
    graphic->addWidget(m_name, 3, 0);

    auto* textGroup = withId(new QGroupBox(QStringLiteral("Configure Text"), this), 20226);
    auto* textGrid = new QGridLayout(textGroup);
    textGrid->addWidget(m_showName, 0, 0);
    textGrid->addWidget(m_showLocation, 0, 1);
    textGrid->addWidget(m_showDN, 1, 0);
    textGrid->addWidget(m_showLogo, 1, 1);
    textGrid->addWidget(m_showDate, 2, 0);
    textGrid->addWidget(m_showReason, 2, 1);
    textGrid->addWidget(m_showLabels, 3, 0);

    auto* propertyGroup = withId(new QGroupBox(QStringLiteral("Text Property"), this), 20227);
    auto* propertyRow = new QHBoxLayout(propertyGroup);
    auto* directionLabel = withId(new QLabel(QStringLiteral("Te&xt Direction:"), this), 20229);
    directionLabel->setBuddy(m_direction);
    propertyRow->addWidget(directionLabel);
    propertyRow->addWidget(m_direction, 1);

    auto* ok = withId(new QPushButton(QStringLiteral("OK"), this), 1);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSG_CfgStyleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSG_CfgStyleDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(graphicGroup);
    right->addWidget(textGroup);
    right->addWidget(propertyGroup);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(previewGroup, 1, Qt::AlignTop);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Pairs each check box with the preview method it drives, so that one handler serves them all.
    // A new text option needs a row here as well as its lines in ShowStyle and accept.
    const std::pair<QCheckBox*, void (CSG_SignaturePreview::*)(bool, bool)> boxes[] = {
        {m_showDate, &CSG_SignaturePreview::ShowDate},
        {m_showDN, &CSG_SignaturePreview::ShowDN},
        {m_showLabels, &CSG_SignaturePreview::ShowLabels},
        {m_showLocation, &CSG_SignaturePreview::ShowLocation},
        {m_showLogo, &CSG_SignaturePreview::ShowLogo},
        {m_showName, &CSG_SignaturePreview::ShowName},
        {m_showReason, &CSG_SignaturePreview::ShowReason},
    };
    for (const auto& [box, show] : boxes) {
        // The clicked signal comes from the user and not from setChecked, so ShowStyle can set the
        // boxes without touching the preview.
        connect(box, &QCheckBox::clicked, this, [this, box = box, show = show] {
            (m_preview->GetPreview()->*show)(box->isChecked(), true);
            m_preview->update();
        });
    }
    // The activated signal is likewise sent for a user's choice only, not for setCurrentIndex.
    connect(m_direction, &QComboBox::activated, this, [this](int index) {
        m_preview->GetPreview()->SetTextDirection(index, true);
        m_preview->update();
    });
    const std::pair<QRadioButton*, int> radios[] = {{m_noGraphic, kSigIconTypeNone},
        {m_imported, kSigIconTypeImage}, {m_name, kSigIconTypeName}};
    for (const auto& [radio, kind] : radios) {
        // Unlike clicked, toggled is also emitted when code calls setChecked, so code that sets
        // these radios must block their signals or it will run onGraphicToggled.
        connect(
            radio, &QRadioButton::toggled, this, [this, radio = radio, kind = kind](bool checked) {
                onGraphicToggled(radio, kind, checked);
            });
    }
    connect(m_browse, &QPushButton::clicked, this, &CSG_CfgStyleDlg::OnBrowse);
    connect(m_upDown, &CSG_OpacityUpDown::deltaPos, this, &CSG_CfgStyleDlg::OnOpacityDeltaPos);
    connect(m_opacitySlider, &QSlider::valueChanged, this, &CSG_CfgStyleDlg::onSliderMoved);
    // The filter is kept in a member because the destructor must delete it before the edit goes.
    m_editFilter = new FocusOutFilter(this, [this] { onOpacityEditLeft(); });
    m_opacityEdit->installEventFilter(m_editFilter);
}

// Both deletions must be explicit. Left to Qt, the child widgets would go in the QWidget
// destructor, which runs after the members of this class, the browsed image among them, are
// already destroyed.
CSG_CfgStyleDlg::~CSG_CfgStyleDlg()
{
    // The edit loses its focus while it is destroyed; the dialog no longer listens then.
    delete m_editFilter;
    // The preview may point at the browsed image; it goes first.
    delete m_preview;
    m_preview = nullptr;
}

// Loads a text by its id; without an application object the result is an empty string.
QString CSG_CfgStyleDlg::text(int id) const
{
    QString out;
    if (IPDE_App* app = GetApp())
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

// The order matters: the directions must be in the combo box before ShowStyle, which checks the
// style's direction against their count, and the slider needs its range before it is given the
// style's opacity.
BOOL CSG_CfgStyleDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_direction->clear();
    // One resource string holds all directions, separated by slashes: "A/B/C" gives the indexes 0,
    // 1 and 2. That index is what the style stores, so the order of the parts must stay fixed.
    const QStringList directions = text(20055).split(u'/');
    for (const QString& direction : directions)
        m_direction->addItem(direction);
    if (m_direction->count() > 0)
        m_direction->setCurrentIndex(0);

    m_opacityEdit->SetApp(GetApp());
    m_opacityEdit->m_decimal = 1;
    m_opacityEdit->SetMaxValue(100);
    m_opacityEdit->SetMinValue(0);
    m_opacityEdit->m_suffix = u'%';
    m_opacityEdit->setText(QStringLiteral("100%"));

    {
        // Unblocked, the step to 100 would run onSliderMoved and send an opacity to the preview
        // before the style is shown.
        const QSignalBlocker quiet(m_opacitySlider);
        m_opacitySlider->setRange(0, 100);
        m_opacitySlider->setValue(100);
    }
    ShowStyle();
    localizeTexts();
    return 1;
}

void CSG_CfgStyleDlg::enableImageControls(bool enable)
{
    m_browse->setEnabled(enable);
    m_opacitySlider->setEnabled(enable);
    m_opacityEdit->setEnabled(enable);
    m_upDown->setEnabled(enable);
}

void CSG_CfgStyleDlg::setPercentText(int value)
{
    m_opacityEdit->setText(QString::asprintf("%d%%", value));
}

// Fills the controls from the style. Without a style they keep the values OnInitDialog gave them.
void CSG_CfgStyleDlg::ShowStyle()
{
    if (!m_style)
        return;
    m_title->setText(m_style->sTitle);
    const int kind = m_style->nIconType;
    {
        // Setting the radios unblocked would run onGraphicToggled for the checked one and change
        // the preview ahead of ApplyStyle.
        const QSignalBlocker a(m_noGraphic), b(m_imported), c(m_name);
        m_noGraphic->setChecked(kind == kSigIconTypeNone);
        m_imported->setChecked(kind == kSigIconTypeImage);
        m_name->setChecked(kind == kSigIconTypeName);
    }
    enableImageControls(kind == kSigIconTypeImage);
    m_showName->setChecked(m_style->bShowName != 0);
    m_showLocation->setChecked(m_style->bShowLocation != 0);
    m_showDN->setChecked(m_style->bShowDN != 0);
    m_showLogo->setChecked(m_style->bShowLogo != 0);
    m_showDate->setChecked(m_style->bShowDate != 0);
    m_showReason->setChecked(m_style->bShowReason != 0);
    m_showLabels->setChecked(m_style->bShowLabels != 0);
    setPercentText(m_style->nOpacity);
    {
        const QSignalBlocker quiet(m_opacitySlider);
        m_opacitySlider->setValue(m_style->nOpacity);
    }
    // The setters above do not reach the preview, so it gets the whole style in this one call.
    m_preview->ApplyStyle(*m_style);
    // A direction outside the list leaves the combo box on its present entry.
    if (m_style->nTextDirection >= 0 && m_style->nTextDirection < m_direction->count())
        m_direction->setCurrentIndex(m_style->nTextDirection);
}

// Makes the radio that was switched on the only one. The others are cleared with their signals
// blocked, and a radio going off is ignored, so one choice changes the preview once.
void CSG_CfgStyleDlg::onGraphicToggled(QRadioButton* radio, int kind, bool checked)
{
    if (!checked)
        return;
    m_preview->GetPreview()->SetIconType(kind, true);
    for (QRadioButton* other : {m_noGraphic, m_imported, m_name}) {
        if (other != radio) {
            const QSignalBlocker quiet(other);
            other->setChecked(false);
        }
    }
    enableImageControls(kind == kSigIconTypeImage);
    m_preview->update();
}

// Reads the opacity from the edit, so a caller must write the new percentage there first. The null
// image means that the picture stays and only its opacity changes.
void CSG_CfgStyleDlg::updatePreviewOpacity()
{
    m_preview->GetPreview()->SetImage(nullptr, m_opacityEdit->GetIntValue(), true);
    m_preview->update();
}

void CSG_CfgStyleDlg::OnOpacityDeltaPos(int delta)
{
    // Stops at both ends: at 100 another up step computes 101 and stays at 100, and at 0 a down
    // step computes -1 and stays at 0.
    const int value = std::clamp(m_opacityEdit->GetIntValue() - delta, 0, 100);
    setPercentText(value);
    {
        // Otherwise the slider would call onSliderMoved, which writes the same text and updates
        // the preview a second time.
        const QSignalBlocker quiet(m_opacitySlider);
        m_opacitySlider->setValue(value);
    }
    updatePreviewOpacity();
}

void CSG_CfgStyleDlg::onSliderMoved(int value)
{
    setPercentText(value);
    updatePreviewOpacity();
}

// Typed digits reach the slider and the preview only here, when the edit loses the focus. Accept
// reads the edit itself and does not depend on this having run.
void CSG_CfgStyleDlg::onOpacityEditLeft()
{
    const int value = std::clamp(m_opacityEdit->GetIntValue(), 0, 100);
    {
        const QSignalBlocker quiet(m_opacitySlider);
        m_opacitySlider->setValue(value);
    }
    updatePreviewOpacity();
}

// Decodes the file into a new bitmap that the caller owns. Null means that the file could not be
// read as an image or that the bitmap could not be made.
std::unique_ptr<Bitmap> CSG_CfgStyleDlg::LoadImageFile(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return nullptr;
    // One fixed format lets the loop treat every pixel as a 32-bit value with alpha in the top
    // byte. The colours are multiplied by alpha: pure red at alpha 0x80 becomes 0x80800000.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto bitmap = std::make_unique<Bitmap>(image.width(), image.height());
    if (bitmap->isNull())
        return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint8_t* out = bitmap->scanLine(y);
        for (int x = 0; x < image.width(); ++x, out += 4) {
            const std::uint32_t v = in[x];
            // Writes blue, green, red, alpha by shifting, whatever the byte order of the machine:
            // 0xFF102030 is stored as 30 20 10 FF.
            out[0] = std::uint8_t(v);
            out[1] = std::uint8_t(v >> 8);
            out[2] = std::uint8_t(v >> 16);
            out[3] = std::uint8_t(v >> 24);
        }
    }
    return bitmap;
}

void CSG_CfgStyleDlg::OnBrowse()
{
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(text(kCfgStyleFilterId));
    request.confirmOverwrite = true;
    const qx::platform::FileDialogResult result = qx::platform::openFileDialog(request, this);
    // A cancelled file dialog leaves the picture, the preview and the style alone.
    if (!result.accepted || result.file().isEmpty())
        return;
    std::unique_ptr<Bitmap> loaded = LoadImageFile(result.file());
    if (!loaded) {
        // The preview keeps its previous image; only the opacity is given again.
        m_preview->GetPreview()->SetImage(nullptr, m_opacityEdit->GetIntValue(), true);
        m_preview->update();
        if (m_module)
            m_module->MessageBox(
                text(kCfgStyleUnreadableId), kSigMessageInformation, QString(), nullptr, 0, this);
        return;
    }
    // The preview is given the new image before the old one goes.
    m_preview->GetPreview()->SetImage(loaded.get(), m_opacityEdit->GetIntValue(), true);
    // Moving the pointer does not move the bitmap, so the address given to the preview stays
    // valid. A picture browsed earlier is deleted here, and the style keeps its own until accept.
    m_browsed = std::move(loaded);
    m_preview->update();
}

// Both checks that can refuse, the title already in use and the missing picture, come before the
// first write to the style. A refusal therefore leaves the style unchanged and the dialog open.
// Keep new checks above that point too.
void CSG_CfgStyleDlg::accept()
{
    if (!m_style) {
        CPDE_DialogEx::accept();
        return;
    }
    QString title = m_title->text();
    if (!title.isEmpty()) {
        if (m_styles && m_styles->IsTitleUsed(title, m_style)) {
            if (m_module)
                m_module->MessageBox(
                    text(kCfgStyleTitleTakenId).replace(QStringLiteral("%s"), title),
                    kSigMessageInformation, QString(), nullptr, 0, this);
            return;
        }
    } else {
        QString when;
        if (IPDE_App* app = GetApp())
            app->FormatDateTime(when, QDateTime::currentDateTime());
        // An empty title is replaced by a fixed text and the current date and time. Both markers
        // are filled in one pass, so a "%2" inside the first text would not be replaced.
        title = QStringLiteral("%1 %2").arg(text(kCfgStyleCreatedId), when);
    }

    // The former kind stands when no radio is checked. That can happen, because without
    // auto-exclusion a click on the checked radio switches it off.
    int kind = m_style->nIconType;
    if (m_noGraphic->isChecked()) {
        kind = kSigIconTypeNone;
    } else if (m_imported->isChecked()) {
        // A picture the style already has is enough, so an image style can be accepted again
        // without browsing.
        if (!m_browsed && !m_style->pImage) {
            if (m_module)
                m_module->MessageBox(text(kCfgStyleNoPictureId), kSigMessageInformation, QString(),
                    nullptr, 0, this);
            return;
        }
        kind = kSigIconTypeImage;
    } else if (m_name->isChecked()) {
        kind = kSigIconTypeName;
    }
    // Choosing no graphic or the name gives up the stored picture for good; going back to an
    // imported graphic later needs a new one.
    if (m_noGraphic->isChecked() || m_name->isChecked()) {
        // The preview may still show these pictures until the dialog closes.
        m_preview->GetPreview()->SetImage(nullptr, -1, false);
        m_style->pImage.reset();
        m_browsed.reset();
    }
    m_style->nIconType = kind;
    m_style->bShowName = m_showName->isChecked() ? 1 : 0;
    m_style->bShowLocation = m_showLocation->isChecked() ? 1 : 0;
    m_style->bShowDN = m_showDN->isChecked() ? 1 : 0;
    m_style->bShowLogo = m_showLogo->isChecked() ? 1 : 0;
    m_style->bShowDate = m_showDate->isChecked() ? 1 : 0;
    m_style->bShowReason = m_showReason->isChecked() ? 1 : 0;
    m_style->bShowLabels = m_showLabels->isChecked() ? 1 : 0;
    m_style->nOpacity = std::clamp(m_opacityEdit->GetIntValue(), 0, 100);
    m_style->sTitle = title;
    // An empty combo box reports -1, which is stored as 0.
    m_style->nTextDirection = std::max(0, m_direction->currentIndex());
    // Ownership of the browsed picture passes to the style and replaces its former one. When
    // nothing was browsed, the style keeps the picture it has.
    if (kind == kSigIconTypeImage && m_browsed)
        m_style->pImage = std::move(m_browsed);
    CPDE_DialogEx::accept();
}
