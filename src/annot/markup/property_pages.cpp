/*
 * Builds three pages of the property box for the selected comments: appearance, general data and
 * history. A page applies when the kinds of the selection pass its table; CreatePageWindow makes
 * its controls once, and Refresh then reads what the selected comments have in common. On the
 * appearance page the connected signals lead to CPDE_MarkupAnnotDataControl, single choices
 * through change(), which wraps them in an undo group and refreshes the page. Refresh sets those
 * same controls, so m_updating is raised meanwhile to keep their signals from writing back. Slider
 * moves are previewed directly and recorded when the slider loses the focus.
 */
#include "annot/markup/property_pages.h"

#include "annot/markup/line_style_combo.h"
#include "annot/markup/markup_utils.h"
#include "editing/dialog_controls.h"
#include "editing/global_wnd.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

using qx::platform::LParam;
using qx::platform::LResult;
using qx::platform::MessageId;
using qx::platform::WParam;

namespace {

constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 100;
// The common left edge of the fields: 10 + 100 + 6 = 116.
constexpr int kFieldLeft = kLabelLeft + kLabelWidth + 6;
constexpr int kRowHeight = 22;
constexpr int kGeneralRows = 6;  // the rows of the General page
// The unit text of the opacity stands this far below the number field.
constexpr int kUnitDrop = 8;

// The line-ending style that each list entry shows.
constexpr int kEntryStyles[10] = {0, 4, 5, 7, 8, 6, 3, 2, 1, 9};
// Parallel to kEntryStyles: the text at an index names the style at the same index, so both tables
// must be reordered together.
const char* const kEntryTexts[10] = {"None", "Open Arrow", "Closed Arrow", "Reverse Open Arrow",
    "Reverse Closed Arrow", "Butt", "Diamond", "Circle", "Square", "Slash"};

QLabel* makeLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->resize(kLabelWidth, kRowHeight);
    return label;
}

QComboBox* makeLineEndingList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    for (const char* text : kEntryTexts)
        list->addItem(QString::fromUtf8(text));
    // The placeholder is what shows at index -1, which selectLineEnding sets when the selected
    // comments have different styles.
    list->setPlaceholderText(QStringLiteral(" "));
    list->resize(160, kRowHeight);
    return list;
}

// Disables every visible child control of the page and the page itself.
void disablePage(QWidget* page)
{
    // Each child is disabled on its own, so enabling the page again does not bring them back; the
    // appearance and general Refresh therefore also enable each control they show. isVisibleTo
    // counts a control as visible even while the page itself is hidden.
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(page))
            child->setEnabled(false);
    page->setEnabled(false);
}

// The box gives a page its window: the page widget itself, moved into the box.
void createPageWindow(QWidget* page, bool& created, QWidget* parent)
{
    // The flag is set even without a parent. Until then Refresh returns at once, since the
    // controls it would fill do not exist.
    created = true;
    if (parent && page->parentWidget() != parent)
        page->setParent(parent);
}

IPDE_PEDocument* activeDocument(IPDE_App* app)
{
    return app ? app->GetActiveDocument() : nullptr;
}

// Up and Down in a field step its arrows' value by one.
class StepKeys : public QObject {
public:
    // The arrows are only referenced, not owned; the filter itself goes away with `parent`, the
    // field it is installed on.
    StepKeys(QAbstractSlider* arrows, QObject* parent)
        : QObject(parent)
        , m_arrows(arrows)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // The field is not written here: the new arrow value emits valueChanged, which
                // leads to OnThicknessMoved. At an end of the range the clamped value stays the
                // same and no signal follows.
                m_arrows->setValue(std::clamp(m_arrows->value() + (key == Qt::Key_Up ? 1 : -1),
                    m_arrows->minimum(), m_arrows->maximum()));
                // Reporting the key as handled keeps it from the line edit.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractSlider* m_arrows;
};

}  // namespace

// ---- Applicability and entry tables ----

const QStringList& CPDE_MarkupAnnotPages::AppearanceKinds()
{
    static const QStringList kinds = {QStringLiteral("Text"), QStringLiteral("FreeText TypeWriter"),
        QStringLiteral("FreeText CallOut"), QStringLiteral("FreeText TextBox"),
        QStringLiteral("Line"), QStringLiteral("Square"), QStringLiteral("Circle"),
        QStringLiteral("Polygon"), QStringLiteral("PolyLine"), QStringLiteral("Highlight"),
        QStringLiteral("Underline"), QStringLiteral("Squiggly"), QStringLiteral("StrikeOut"),
        QStringLiteral("Stamp"), QStringLiteral("Caret"), QStringLiteral("Ink"),
        QStringLiteral("FileAttachment")};
    return kinds;
}

const QStringList& CPDE_MarkupAnnotPages::GeneralKinds()
{
    // The general and history pages also take redactions; the appearance page does not.
    static const QStringList kinds = AppearanceKinds() + QStringList {QStringLiteral("Redact")};
    return kinds;
}

int CPDE_MarkupAnnotPages::AppliesTo(int type, IRP_PropertySource* source, const QStringList& kinds)
{
    // Only type 0 with a source can apply; the answer is 1 or 0.
    if (type != 0 || !source)
        return 0;
    QList<QByteArray> selected;
    source->GetKinds(selected);
    // A kind is the subtype, a blank and the kind name, which most annotations leave empty.
    for (const QByteArray& kind : selected)
        if (!kinds.contains(QString::fromLatin1(kind.trimmed())))
            return 0;
    return 1;
}

int CPDE_MarkupAnnotPages::LineEndingEntry(int style)
{
    // The inverse of LineEndingStyle: style 3 is found at entry 6, "Diamond". The search can start
    // at 1 because entry 0 is also the answer for style 0 and for an unknown style.
    for (int entry = 1; entry < 10; ++entry)
        if (kEntryStyles[entry] == style)
            return entry;
    return 0;
}

int CPDE_MarkupAnnotPages::LineEndingStyle(int entry)
{
    // An entry outside 0 to 9, such as the -1 of a list without a selection, gives style 0.
    return entry >= 0 && entry < 10 ? kEntryStyles[entry] : 0;
}

// ---- Slider ----

CPDE_MarkupAnnotSliderCtrl::CPDE_MarkupAnnotSliderCtrl(QWidget* parent)
    : CPDE_SliderCtrl(Qt::Horizontal, parent)
{}

void CPDE_MarkupAnnotSliderCtrl::focusInEvent(QFocusEvent* event)
{
    // The base class handles the focus first, then the page is told, so that it can note the
    // opacities before the slider moves.
    CPDE_SliderCtrl::focusInEvent(event);
    tellParent(kMsgFocusIn);
}

void CPDE_MarkupAnnotSliderCtrl::focusOutEvent(QFocusEvent* event)
{
    CPDE_SliderCtrl::focusOutEvent(event);
    tellParent(kMsgFocusOut);
}

void CPDE_MarkupAnnotSliderCtrl::tellParent(MessageId msg)
{
    // Without an active document no message goes out, so the page's handlers can rely on a
    // document in the message.
    IPDE_PEDocument* doc = activeDocument(m_app);
    if (!doc)
        return;
    // The document travels as the first message parameter, and onMessage of the appearance page
    // unpacks it as the same type. The slider must stay a direct child of the page, as the target
    // is its parent widget.
    qx::platform::sendMessage(dynamic_cast<qx::platform::MessageTarget*>(parentWidget()), msg,
        qx::platform::toWParam(doc));
}

// ---- Appearance ----

CPDE_MarkupAnnotPropertyAppearance::CPDE_MarkupAnnotPropertyAppearance(IPDE_App* app)
    : MessageWindowOf(0u, static_cast<QWidget*>(nullptr), app,
          static_cast<IPDE_ResourcePack*>(nullptr), QByteArray(), BOOL(1), BOOL(0), BOOL(1))
    , m_slider(this)
    , m_app(app)
{
    // Plain widget flags make the page something the box can embed as a child instead of a window
    // of its own.
    setWindowFlags(Qt::Widget);
    m_slider.SetApp(app);
    // Presets are numbered from 1 and stored from 0: preset 3 lies in m_presets[2].
    // selectLineStyle and OnLineStyleChosen use the same shift.
    for (int preset = 1; preset <= 6; ++preset)
        MakeDashPreset(m_presets[preset - 1], preset);

    // The range comes before the value: a new slider ends at 99 and would cut 100 down. No handler
    // is connected yet, so this start value reaches no comment.
    m_slider.setRange(0, 100);
    m_slider.setValue(100);
    m_slider.resize(120, kRowHeight);
}

// The controls are made when the box first shows the page.
void CPDE_MarkupAnnotPropertyAppearance::buildControls()
{
    // The width may be typed (Enter or leaving the box sets it) or stepped with Up and Down.
    m_thickness = new QLineEdit(this);
    m_thickness->setValidator(new QIntValidator(0, 12, m_thickness));
    m_thickness->resize(50, kRowHeight);
    m_thicknessSpin = new QScrollBar(Qt::Vertical, this);
    m_thicknessSpin->setRange(0, 12);
    m_thickness->installEventFilter(new StepKeys(m_thicknessSpin, m_thickness));
    m_thicknessSpin->setInvertedAppearance(true);
    m_thicknessSpin->resize(16, kRowHeight);
    // The order in which sections are added is their order down the page. The first control of a
    // section stands in the label column and the next one in the field column.
    m_sections.push_back(
        {kThickness, {makeLabel(this, "Thickness:"), m_thickness, m_thicknessSpin}});

    m_lineStyle = new CPDE_MarkupAnnotComboBox(this);
    m_lineStyle->resize(110, kRowHeight);
    m_sections.push_back({kLineStyle, {makeLabel(this, "Line Style:"), m_lineStyle}});

    // The colour buttons: a push button two edges and 20 pixels wide, two edges and 20 high.
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // With a frame width of 2 this gives 2 * 2 + 20 = 24 by 2 * (2 + 10) = 24, a square button.
    const QSize buttonSize(2 * edge + 20, 2 * (edge + 10));
    m_colorButton = new CPDE_ColorButton(this);
    m_colorButton->resize(buttonSize);
    m_sections.push_back({kColor, {makeLabel(this, "Color:"), m_colorButton}});
    m_fillButton = new CPDE_ColorButton(this);
    m_fillButton->resize(buttonSize);
    m_sections.push_back({kFillColor, {makeLabel(this, "Fill Color:"), m_fillButton}});

    m_lineStart = makeLineEndingList(this);
    m_sections.push_back({kLineStart, {makeLabel(this, "Line Start:"), m_lineStart}});
    m_lineEnd = makeLineEndingList(this);
    m_sections.push_back({kLineEnd, {makeLabel(this, "Line End:"), m_lineEnd}});

    // The percentage may be typed as well: Enter or leaving the box sets it.
    m_opacityField = new QLineEdit(this);
    m_opacityField->setValidator(new QIntValidator(0, 100, m_opacityField));
    m_opacityField->setAccessibleName(QStringLiteral("Opacity percent"));
    m_opacityField->resize(40, kRowHeight);
    m_opacityUnit = new QLabel(QStringLiteral("%"), this);
    m_opacityUnit->resize(16, kRowHeight - kUnitDrop);
    // The slider is a member of the page and appears here by address, unlike the other controls,
    // which are allocated as children and deleted by Qt with the page.
    m_sections.push_back(
        {kOpacity, {makeLabel(this, "Opacity:"), &m_slider, m_opacityField, m_opacityUnit}});

    m_caption = new QCheckBox(QStringLiteral("Show text in line"), this);
    m_caption->resize(200, kRowHeight);
    m_sections.push_back({kCaption, {m_caption}});

    // The controls without a text of their own are named after their labels.
    m_thickness->setAccessibleName(QStringLiteral("Thickness"));
    m_thicknessSpin->setAccessibleName(QStringLiteral("Thickness arrows"));
    m_lineStyle->setAccessibleName(QStringLiteral("Line Style"));
    m_colorButton->setAccessibleName(QStringLiteral("Color"));
    m_fillButton->setAccessibleName(QStringLiteral("Fill Color"));
    m_lineStart->setAccessibleName(QStringLiteral("Line Start"));
    m_lineEnd->setAccessibleName(QStringLiteral("Line End"));
    m_slider.setAccessibleName(QStringLiteral("Opacity"));
    // Everything starts hidden; Refresh shows the sections that the selection supports.
    for (const Section& section : m_sections)
        for (QWidget* w : section.controls)
            w->hide();
    QObject::connect(&m_slider, &QSlider::valueChanged, this, [this] { OnSliderMoved(); });
    QObject::connect(
        m_opacityField, &QLineEdit::editingFinished, this, [this] { OnOpacityTyped(); });
    QObject::connect(m_colorButton, &QPushButton::clicked, this, [this] { OnColorButton(); });
    QObject::connect(m_fillButton, &QPushButton::clicked, this, [this] { OnFillButton(); });
    // The arrows work as a spin button's: the upper one adds one.
    QObject::connect(m_thicknessSpin, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd ||
            action == QAbstractSlider::SliderSingleStepSub)
            m_thicknessSpin->setSliderPosition(
                std::clamp(2 * m_thicknessSpin->value() - m_thicknessSpin->sliderPosition(),
                    m_thicknessSpin->minimum(), m_thicknessSpin->maximum()));
    });
    QObject::connect(
        m_thicknessSpin, &QScrollBar::valueChanged, this, [this](int v) { OnThicknessMoved(v); });
    // Comes on Enter and when the field loses the focus. Text that is no number, such as the empty
    // field shown for differing widths, is ignored.
    QObject::connect(m_thickness, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int width = m_thickness->text().toInt(&ok);
        if (!ok || m_updating)
            return;
        // Setting an unchanged value emits no signal, so that case is applied directly. It matters
        // when the widths differ: Refresh parks the arrows at 12, and a typed 12 would otherwise
        // be lost.
        if (width == m_thicknessSpin->value())
            OnThicknessMoved(width);
        else
            m_thicknessSpin->setValue(width);
    });
    // The lists use activated, which reports choices of the user only, so clearing, refilling or
    // selecting in Refresh does not call these handlers.
    QObject::connect(m_lineStyle, qOverload<int>(&QComboBox::activated), this,
        [this](int entry) { OnLineStyleChosen(entry); });
    QObject::connect(m_lineStart, qOverload<int>(&QComboBox::activated), this,
        [this](int entry) { OnLineEndingChosen(true, entry); });
    QObject::connect(m_lineEnd, qOverload<int>(&QComboBox::activated), this,
        [this](int entry) { OnLineEndingChosen(false, entry); });
}

CPDE_MarkupAnnotPropertyAppearance::~CPDE_MarkupAnnotPropertyAppearance() = default;

int CPDE_MarkupAnnotPropertyAppearance::AppliesTo(int type, IRP_PropertySource* source)
{
    return CPDE_MarkupAnnotPages::AppliesTo(type, source, CPDE_MarkupAnnotPages::AppearanceKinds());
}

void CPDE_MarkupAnnotPropertyAppearance::CreatePageWindow(QWidget* parent)
{
    // The box may ask for the window again; the controls and their connections must be made only
    // once.
    if (m_sections.empty())
        buildControls();
    createPageWindow(this, m_created, parent);
}

int CPDE_MarkupAnnotPropertyAppearance::GetSize(int* width, int* height)
{
    // Either pointer may be null. The numbers are those measured by the last Refresh that laid out
    // the page.
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    return 1;
}

std::vector<QWidget*> CPDE_MarkupAnnotPropertyAppearance::SectionControls(int bit) const
{
    for (const Section& section : m_sections)
        if (section.bits == bit)
            return section.controls;
    return {};
}

void CPDE_MarkupAnnotPropertyAppearance::Refresh()
{
    IPDE_PEDocument* doc = activeDocument(m_app);
    if (!m_created || !doc)
        return;
    CPDE_MarkupAnnotDataControl control(doc);
    // An empty selection keeps the sections of the last one.
    if (control.CountAnnots() > 0)
        m_mask = ~control.GetMissingAppearanceBits() & kAll;
    // Leaving here keeps the old layout, size and values in place, only disabled; m_updating has
    // not been raised yet.
    if (m_mask == 0) {
        disablePage(this);
        return;
    }
    m_updating = 1;
    setEnabled(true);
    int y = kTop;
    int left = -1;
    int right = 0;
    for (const Section& section : m_sections) {
        const bool shown = (m_mask & section.bits) != 0;
        if (!shown) {
            for (QWidget* w : section.controls)
                w->hide();
            continue;
        }
        int x = kLabelLeft;
        int bottom = y;
        for (size_t i = 0; i < section.controls.size(); ++i) {
            QWidget* w = section.controls[i];
            // The unit text is shorter by the same 8 pixels it is lowered, so its bottom is y + 8
            // + 14 = y + 22, level with the row.
            const int top = w == m_opacityUnit ? y + kUnitDrop : y;
            w->move(x, top);
            w->setEnabled(true);
            w->show();
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x + w->width());
            bottom = std::max(bottom, top + w->height());
            // After a label the next control goes to the field column, later ones 4 pixels behind
            // their neighbour. For the opacity: label at 10, slider at 116, number at 116 + 120 +
            // 4 = 240, unit at 240 + 40 + 4 = 284. The lone check box of the caption stays at 10.
            x = i == 0 && section.controls.size() > 1 ? kFieldLeft : x + w->width() + 4;
        }
        y = bottom + kGap;
    }
    // The right margin equals the left one: with the opacity row shown, 284 + 16 = 300 is the
    // right edge and the width is 310. Without any control `left` is still -1 and counts as 0.
    m_width = right + std::max(left, 0);
    m_height = y;

    if (m_mask & kThickness) {
        int width = 0;
        if (control.GetCommonBorderWidth(&width)) {
            m_thickness->setText(QString::asprintf("%d", width));
            m_thicknessSpin->setValue(width);
        } else {
            // Differing widths show an empty field while the arrows rest at 12.
            m_thickness->clear();
            m_thicknessSpin->setValue(12);
        }
    }
    if (m_mask & kLineStyle) {
        m_lineStyle->clear();
        // Entry 0 is solid, 1 to 6 are the dash presets, 7 and 8 the two cloud strengths. A
        // selection with clouds gets all 9, one with dashes the first 7, any other an empty list.
        const int entries = (m_mask & kCloudy) ? 9 : (m_mask & kDashed) ? 7 : 0;
        for (int i = 0; i < entries; ++i)
            m_lineStyle->addItem(QString(), i);
        selectLineStyle(control);
    }
    if (m_mask & kColor) {
        m_hasColor = control.GetCommonColor(&m_color);
        // White is shown when the colours differ; m_hasColor remembers that it is not a real
        // value, so the colour dialog does not start from it.
        m_colorButton->SetColor(m_hasColor ? m_color : 0xFFFFFF);
        m_colorButton->update();
    }
    if (m_mask & kFillColor) {
        BOOL none = 0;
        // Differing fills and a shared "no fill" both leave m_hasFill at 0 and show white.
        m_hasFill = control.GetCommonFillColor(&m_fill, &none) && !none ? 1 : 0;
        m_fillButton->SetColor(m_hasFill ? m_fill : 0xFFFFFF);
        m_fillButton->update();
    }
    if (m_mask & kLineStart) {
        int style = 0;
        const BOOL common = control.GetCommonLineStart(&style);
        selectLineEnding(m_lineStart, common, style);
    }
    if (m_mask & kLineEnd) {
        int style = 0;
        const BOOL common = control.GetCommonLineEnd(&style);
        selectLineEnding(m_lineEnd, common, style);
    }
    if (m_mask & kOpacity) {
        int opacity = 100;
        const BOOL common = control.GetCommonOpacity(&opacity);
        m_writingText = 1;
        if (common)
            m_opacityField->setText(QString::asprintf("%d", opacity));
        else if (control.CountAnnots() < 2)
            m_opacityField->setText(QString::asprintf("%d", 100));
        else
            m_opacityField->clear();
        m_writingText = 0;
        m_slider.setValue(common ? opacity : 100);
        m_slider.update();
    }
    if (m_mask & kCaption) {
        BOOL caption = 0;
        m_caption->setChecked(control.GetCommonCaption(&caption) && caption == 1);
    }
    m_updating = 0;
    // From the first refresh on, a move of the slider previews the opacity.
    m_ready = 1;
}

void CPDE_MarkupAnnotPropertyAppearance::selectLineStyle(CPDE_MarkupAnnotDataControl& control)
{
    // -1 stands for "nothing to select" and survives each step at which the comments have no
    // common value.
    int entry = -1;
    int effect = 0;
    if (control.GetCommonBorderEffect(&effect)) {
        int intensity = 0;
        if (effect == 1) {
            if (control.GetCommonCloudIntensity(&intensity))
                entry = intensity == 1 ? 7 : 8;
        } else {
            int style = 0;
            if (control.GetCommonBorderStyle(&style)) {
                if (style == 1) {
                    entry = 0;
                } else if (style == 2) {
                    CPDE_MarkupAnnotDashPattern pattern;
                    if (control.GetCommonDashPattern(&pattern)) {
                        // A dashed border whose pattern equals none of the presets is shown as
                        // entry 1; a match overrides this with its own number, for example
                        // m_presets[3] with entry 4.
                        entry = 1;
                        for (int preset = 0; preset < 6; ++preset)
                            if (m_presets[preset] == pattern) {
                                entry = preset + 1;
                                break;
                            }
                    }
                }
            }
        }
    }
    // The list may be shorter than the entry found: a cloud at entry 7 in a list of 7 entries (0
    // to 6) selects nothing.
    m_lineStyle->setCurrentIndex(entry < m_lineStyle->count() ? entry : -1);
}

void CPDE_MarkupAnnotPropertyAppearance::selectLineEnding(QComboBox* list, BOOL common, int style)
{
    list->setCurrentIndex(common ? CPDE_MarkupAnnotPages::LineEndingEntry(style) : -1);
}

void CPDE_MarkupAnnotPropertyAppearance::OnSliderMoved()
{
    // The slider also moves when Refresh or OnOpacityTyped sets it; those moves must not be taken
    // for a preview.
    if (!m_ready || m_writingText || m_updating)
        return;
    IPDE_PEDocument* doc = activeDocument(m_app);
    if (!doc)
        return;
    const int position = m_slider.value();
    // Tells onFocusOut that there is something to record.
    m_moved = true;
    m_writingText = 1;
    m_opacityField->setText(QString::asprintf("%d", position));
    m_writingText = 0;
    CPDE_MarkupAnnotDataControl control(doc);
    int common = 0;
    if (control.GetCommonOpacity(&common) && common == position)
        return;
    // The preview opens no undo group and passes no originals. onFocusOut writes the final
    // position again, in a group and with the originals noted at focus in.
    control.SetOpacity(position, 0, nullptr);
    doc->SetModified();
}

void CPDE_MarkupAnnotPropertyAppearance::OnOpacityTyped()
{
    IPDE_PEDocument* doc = activeDocument(m_app);
    bool ok = false;
    const int typed = m_opacityField->text().toInt(&ok);
    if (!doc || m_updating || m_writingText || !ok || typed < 0 || typed > 100)
        return;
    // The guard keeps OnSliderMoved from previewing the typed value. Otherwise a typed 40 over 80
    // would already be in the comments, the comparison below would find 40 equal to 40, and no
    // undo group would be made.
    m_updating = 1;
    m_slider.setValue(typed);
    m_updating = 0;
    CPDE_MarkupAnnotDataControl control(doc);
    int common = 0;
    // The field also finishes editing when the focus merely passes through it, and an unchanged
    // value should leave no undo group.
    if (control.CountAnnots() == 0 || (control.GetCommonOpacity(&common) && common == typed))
        return;
    PDE_MarkupOriginals originals;
    // The originals must be gathered before SetOpacity, while the comments still hold the old
    // values.
    control.CollectOriginals(originals);
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Change Annotations Properties"), 1);
    control.SetOpacity(typed, 1, &originals);
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
    doc->SetModified();
}

void CPDE_MarkupAnnotPropertyAppearance::change(
    const std::function<void(CPDE_MarkupAnnotDataControl&)>& apply)
{
    IPDE_PEDocument* doc = activeDocument(m_app);
    // Calls that arise while the page is being filled stop here, so the Refresh at the end cannot
    // start another change.
    if (!doc || m_updating)
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Change Annotations Properties"), 1);
    {
        // The inner block ends the data control's life before the undo group is closed.
        CPDE_MarkupAnnotDataControl control(doc);
        if (control.CountAnnots() > 0)
            apply(control);
    }
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
    doc->SetModified();
    // Reads the comments again, so the controls show what they now hold.
    Refresh();
}

void CPDE_MarkupAnnotPropertyAppearance::OnColorButton()
{
    IGlobalWnd* dialogs = GetGlobalWndInterface(m_app);
    if (!dialogs || m_updating)
        return;
    const QRect anchor(m_colorButton->mapToGlobal(QPoint(0, 0)), m_colorButton->size());
    // The dialog starts from the shared colour, or from black when there is none, and writes its
    // choice into the same variable.
    COLORREF chosen = m_hasColor ? m_color : 0;
    // The lambda may capture locals by reference because change() runs it before returning.
    if (dialogs->PickColor(this, anchor, chosen, &chosen))
        change([&](CPDE_MarkupAnnotDataControl& control) { control.SetColor(chosen, 1); });
}

void CPDE_MarkupAnnotPropertyAppearance::OnFillButton()
{
    IGlobalWnd* dialogs = GetGlobalWndInterface(m_app);
    if (!dialogs || m_updating)
        return;
    const QRect anchor(m_fillButton->mapToGlobal(QPoint(0, 0)), m_fillButton->size());
    COLORREF chosen = m_hasFill ? m_fill : 0xFFFFFF;
    // The dialog receives the "none" state as its start and returns it through the same variable;
    // SetFillColor gets both, so choosing no fill is a change as well.
    int none = m_hasFill ? 0 : 1;
    if (dialogs->PickColorOrNone(this, anchor, none, chosen, &none, &chosen))
        change([&](CPDE_MarkupAnnotDataControl& control) { control.SetFillColor(chosen, none); });
}

void CPDE_MarkupAnnotPropertyAppearance::OnThicknessMoved(int width)
{
    if (m_updating)
        return;
    int common = -1;
    {
        // A width all comments already share is dropped, which avoids an empty undo group. This
        // data control is gone before change() creates its own.
        IPDE_PEDocument* doc = activeDocument(m_app);
        if (!doc)
            return;
        CPDE_MarkupAnnotDataControl control(doc);
        if (control.GetCommonBorderWidth(&common) && common == width)
            return;
    }
    change([&](CPDE_MarkupAnnotDataControl& control) { control.SetBorderWidth(width); });
}

void CPDE_MarkupAnnotPropertyAppearance::OnLineStyleChosen(int entry)
{
    if (entry < 0 || entry > 8)
        return;
    change([&](CPDE_MarkupAnnotDataControl& control) {
        // The inverse of selectLineStyle: entry 7 sets strength 1, entry 8 strength 2, and the
        // border style is left alone.
        if (entry >= 7) {
            control.SetBorderEffect(1, 0);
            control.SetCloudIntensity(entry == 7 ? 1 : 2);
            return;
        }
        // The cloud is switched off first, because selectLineStyle looks at the style only when
        // the effect is not 1. Entry 3 then sets style 2 with m_presets[2].
        control.SetBorderEffect(0, 0);
        if (entry == 0) {
            control.SetBorderStyle(1);
            return;
        }
        control.SetBorderStyle(2);
        control.SetDashPattern(m_presets[entry - 1]);
    });
}

void CPDE_MarkupAnnotPropertyAppearance::OnLineEndingChosen(bool start, int entry)
{
    if (entry < 0)
        return;
    // The list position is translated to a style: entry 6, "Diamond", becomes 3.
    const int style = CPDE_MarkupAnnotPages::LineEndingStyle(entry);
    change([&](CPDE_MarkupAnnotDataControl& control) {
        if (start)
            control.SetLineStart(style);
        else
            control.SetLineEnd(style);
    });
}

LResult CPDE_MarkupAnnotPropertyAppearance::onMessage(MessageId msg, WParam w, LParam l)
{
    auto* doc = qx::platform::fromWParam<IPDE_PEDocument>(w);
    // The two slider messages are answered here with 0 and do not reach the base class; all others
    // do.
    if (msg == CPDE_MarkupAnnotSliderCtrl::kMsgFocusIn) {
        if (doc)
            onFocusIn(doc);
        return 0;
    }
    if (msg == CPDE_MarkupAnnotSliderCtrl::kMsgFocusOut) {
        if (doc)
            onFocusOut(doc);
        return 0;
    }
    return MessageWindowOf::onMessage(msg, w, l);
}

void CPDE_MarkupAnnotPropertyAppearance::onFocusIn(IPDE_PEDocument* doc)
{
    // Starts a new slider session: the previous originals are dropped and the current opacities
    // noted before any preview changes them.
    m_originals.clear();
    m_moved = false;
    CPDE_MarkupAnnotDataControl control(doc);
    control.CollectOriginals(m_originals);
}

void CPDE_MarkupAnnotPropertyAppearance::onFocusOut(IPDE_PEDocument* doc)
{
    // A slider only passed through keeps the comments as they are: its position may be the 100
    // shown for differing opacities.
    if (!m_moved)
        return;
    m_moved = false;
    // The comments already show this value from the preview. With an opacity of 80 moved to 40,
    // m_originals still holds 80, while the comments themselves hold 40.
    const int position = m_slider.value();
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (undo)
        undo->BeginGroup(doc, QStringLiteral("Change Annotations Properties"), 1);
    {
        CPDE_MarkupAnnotDataControl control(doc);
        control.SetOpacity(position, 1, &m_originals);
    }
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
    doc->SetModified();
}

// ---- General ----

CPDE_MarkupAnnotPropertyGeneral::CPDE_MarkupAnnotPropertyGeneral(IPDE_App* app)
    : CPDE_PageDialog(0, nullptr, app, nullptr, QByteArray(), 1, 0, 1)
    , m_app(app)
{
    setWindowFlags(Qt::Widget);
    // Fits the columns: 116 + 220 + 10 = 346 wide, and a height of 6 rows of 32 below the top
    // margin.
    resize(kFieldLeft + 220 + kLabelLeft,
        CPDE_MarkupAnnotPropertyAppearance::kTop + kGeneralRows * (kRowHeight + 10));
}

// The rows are made when the box first shows the page.
void CPDE_MarkupAnnotPropertyGeneral::buildRows()
{
    const struct {
        int bit;
        const char* text;
    } rows[] = {{kAuthor, "Author:"}, {kSubject, "Subject:"}, {kThird, "Type:"},
        {kCreated, "Created:"}, {kFifth, "Status:"}, {kModified, "Modified:"}};
    // The constructor computes the height from kGeneralRows before any row exists; this keeps the
    // number and the table in step.
    static_assert(std::size(rows) == kGeneralRows);
    int y = CPDE_MarkupAnnotPropertyAppearance::kTop;
    for (const auto& row : rows) {
        QLabel* label = makeLabel(this, row.text);
        label->move(kLabelLeft, y);
        auto* field = new QLineEdit(this);
        // The author is the only row that accepts typing; Refresh may still disable it.
        field->setReadOnly(row.bit != kAuthor);
        field->setGeometry(kFieldLeft, y, 220, kRowHeight);
        label->setBuddy(field);
        m_rows.push_back({row.bit, label, field});
        y += kRowHeight + 10;
    }
}

int CPDE_MarkupAnnotPropertyGeneral::AppliesTo(int type, IRP_PropertySource* source)
{
    return CPDE_MarkupAnnotPages::AppliesTo(type, source, CPDE_MarkupAnnotPages::GeneralKinds());
}

void CPDE_MarkupAnnotPropertyGeneral::CreatePageWindow(QWidget* parent)
{
    if (m_rows.empty())
        buildRows();
    createPageWindow(this, m_created, parent);
}

const CPDE_MarkupAnnotPropertyGeneral::Row* CPDE_MarkupAnnotPropertyGeneral::rowOf(int bit) const
{
    // The pointer leads into m_rows, which is filled once by buildRows. Before that, or for an
    // unknown bit, the answer is null, which Label and Field pass on.
    for (const Row& row : m_rows)
        if (row.bit == bit)
            return &row;
    return nullptr;
}

QLabel* CPDE_MarkupAnnotPropertyGeneral::Label(int bit) const
{
    const Row* row = rowOf(bit);
    return row ? row->label : nullptr;
}

QLineEdit* CPDE_MarkupAnnotPropertyGeneral::Field(int bit) const
{
    const Row* row = rowOf(bit);
    return row ? row->field : nullptr;
}

void CPDE_MarkupAnnotPropertyGeneral::focusOutEvent(QFocusEvent* event)
{
    // Losing the focus changes nothing.
    CPDE_PageDialog::focusOutEvent(event);
}

void CPDE_MarkupAnnotPropertyGeneral::Refresh()
{
    IPDE_PEDocument* doc = activeDocument(m_app);
    if (!m_created || !doc)
        return;
    CPDE_MarkupAnnotDataControl control(doc);
    if (control.CountAnnots() > 0)
        m_mask = ~control.GetMissingGeneralBits() & kAll;
    if (m_mask == 0) {
        disablePage(this);
        return;
    }
    // Raised while the fields are set and lowered after the last one.
    m_updating = 1;
    setEnabled(true);
    const QString notIdentical = QStringLiteral("(not identical)");
    for (const Row& row : m_rows) {
        const bool shown = (m_mask & row.bit) != 0;
        row.label->setVisible(shown);
        row.field->setVisible(shown);
        if (!shown)
            continue;
        row.label->setEnabled(true);
        row.field->setEnabled(true);
        QString text;
        CPDE_DateTime date;
        switch (row.bit) {
        case kAuthor:
            m_hasAuthor = control.GetCommonAuthor(&text);
            break;
        case kSubject:
            m_hasSubject = control.GetCommonSubject(&text);
            break;
        case kCreated:
            // Dates are shown with time and offset. Comments with different dates get a fixed
            // text, while author and subject have no such text.
            text = control.GetCommonCreationDate(&date) ? FormatDateTime(m_app, date, 1, 0)
                                                        : notIdentical;
            break;
        case kModified:
            text = control.GetCommonModifiedDate(&date) ? FormatDateTime(m_app, date, 1, 0)
                                                        : notIdentical;
            break;
        default:
            break;
        }
        row.field->setText(text);
        // Shows the beginning of a text longer than its field.
        row.field->setCursorPosition(0);
    }
    // The author can be typed over only in author mode 0, whatever the sections.
    if (QLineEdit* author = Field(kAuthor))
        author->setEnabled(doc->GetAuthorMode() == 0);
    m_updating = 0;
}

// ---- History ----

CPDE_MarkupAnnotPropertyHistory::CPDE_MarkupAnnotPropertyHistory(IPDE_App* app)
    : CPDE_PageDialog(0, nullptr, app, nullptr, QByteArray(), 1, 0, 1)
    , m_app(app)
{
    setWindowFlags(Qt::Widget);
    resize(340 + 2 * kLabelLeft, 200 + 2 * kLabelLeft);
}

int CPDE_MarkupAnnotPropertyHistory::AppliesTo(int type, IRP_PropertySource* source)
{
    return CPDE_MarkupAnnotPages::AppliesTo(type, source, CPDE_MarkupAnnotPages::GeneralKinds());
}

void CPDE_MarkupAnnotPropertyHistory::CreatePageWindow(QWidget* parent)
{
    // The tree is made when the box first shows the page.
    if (!m_tree) {
        m_tree = new QTreeWidget(this);
        m_tree->setHeaderHidden(true);
        m_tree->setGeometry(kLabelLeft, kLabelLeft, 340, 200);
    }
    createPageWindow(this, m_created, parent);
}

void CPDE_MarkupAnnotPropertyHistory::Refresh()
{
    IPDE_PEDocument* doc = activeDocument(m_app);
    if (!m_created || !doc)
        return;
    CPDE_MarkupAnnotDataControl control(doc);
    if (control.GetMissingHistoryBit() == 1)
        return;
    // With a history item only its children are removed, as clearing the tree would delete the
    // items in it and could leave the pointer dangling. takeChildren merely detaches them, so they
    // are deleted here.
    if (m_historyItem)
        qDeleteAll(m_historyItem->takeChildren());
    else
        m_tree->clear();
    const unsigned count = control.CountAnnots();
    // Several comments have a history to show only when they form one group. The old entries are
    // gone by now, so an unsuitable selection does not keep showing those of the last one.
    if (count == 0 || (count > 1 && !control.IsOneGroup())) {
        m_tree->setEnabled(false);
        return;
    }
    setEnabled(true);
    m_tree->setEnabled(true);
    control.FillHistory(m_model, m_tree, m_historyItem);
    if (m_historyItem)
        m_historyItem->setExpanded(true);
    else
        m_tree->expandAll();
}
