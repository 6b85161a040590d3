/*
 * Builds and runs a small text-format panel: drop-down lists for font, size and spacing, a color
 * button, and icon buttons drawn by their own paint code. The host's format tools hold the state;
 * the panel copies list selections and the color from them, and the buttons ask them again at each
 * paint. A user choice goes the other way: a list value is written to the tools first, then a
 * command number is fired at the toolbar handler, which does the work. Format changes reach open
 * panels through one relay per host and enable the controls, while an idle check disables them
 * when no text-editing tool is current. List entries carry raw item pointers, which the panel's
 * destructor hands over for release.
 */
#include "contentedit/ce_format_dlg.h"

#include "contentedit/ce_utils.h"
#include "editing/dialog_controls.h"
#include "editing/format_toolbar.h"
#include "editing/format_tools.h"
#include "editing/format_tools_impl.h"
#include "host/app.h"
#include "host/tool.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/toolbar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

const QColor kOnFill(125, 125, 125);
const QColor kOnFrame(0, 255, 0);
// Serves both as the window's palette color and as the fill of a button at rest, so a resting
// button blends into the panel.
const QColor kBackground(250, 250, 250);
const QColor kSelectedEntry(238, 238, 238);

// Dialog units of the window's font to pixels.
struct DialogUnits {
    // Average character width and font height in pixels. A horizontal dialog unit is a quarter of
    // the first, a vertical one an eighth of the second.
    int baseX;
    int baseY;
    QRect map(int x, int y, int w, int h) const
    {
        // Multiplies before dividing so that small values survive integer division, which then
        // drops the fraction. With a base of 6 by 13, the bold button's 69, 16, 22, 18 becomes
        // 103, 26, 33, 29.
        return QRect(x * baseX / 4, y * baseY / 8, w * baseX / 4, h * baseY / 8);
    }
};

// Fixed rather than inherited from the parent, because every position and size in the panel is
// derived from this font's metrics.
QFont dialogFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    return font;
}

DialogUnits dialogUnits(const QFont& font)
{
    const QFontMetrics m(font);
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The sample has 52 letters, so dividing by 26 gives twice the average width; adding 1 and
    // halving rounds to the nearest pixel. A sample 312 pixels wide gives 12, then 13 / 2 = 6.
    const int x = (m.horizontalAdvance(sample) / 26 + 1) / 2;
    // At least 1 each, so that a font reporting no size cannot collapse the layout to nothing.
    return {std::max(1, x), std::max(1, m.height())};
}

// Null means either an index outside the list, such as the -1 of an empty selection, or the
// separator entry, which stores a null pointer. Callers have to test for it.
FormatListItem* itemOf(const QComboBox* list, int index)
{
    if (!list || index < 0 || index >= list->count())
        return nullptr;
    return reinterpret_cast<FormatListItem*>(list->itemData(index).value<quintptr>());
}

void addEntry(QComboBox* list, FormatListItem* item)
{
    // The item's address travels as an integer in the entry's user data, the same role that itemOf
    // and the delegate read back. The combo box does not own the item, so removing an entry or
    // clearing a list would not free it.
    list->addItem(item ? item->text : QStringLiteral("----------"),
        QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item)));
}

// The entries: the item's text (a line of dashes without item) on white, or the light grey of
// the selection.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const auto* item =
            reinterpret_cast<FormatListItem*>(index.data(Qt::UserRole).value<quintptr>());
        // The view shares one painter among its entries, so the pen set here must not leak into
        // the next one.
        painter->save();
        painter->fillRect(option.rect,
            (option.state & QStyle::State_Selected) ? kSelectedEntry : QColor(Qt::white));
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::TextSingleLine,
            item ? item->text : QStringLiteral("-----------------"));
        painter->restore();
    }
};

// The host's list of format-change receivers has no removal: the windows, which come and go with
// their pane, are told through one receiver per host that lives as long as the process.
class FormatWindowRelay final : public IPDE_TextFormatChangedNotify {
public:
    void OnTextFormatChanged() override
    {
        // Works on a copy because a window's handler may open or close panels, which changes
        // m_windows and would invalidate the loop's iterators. The QPointers in the copy still
        // turn null if a window is destroyed meanwhile.
        const std::vector<QPointer<CFormatDlg>> windows = m_windows;
        for (const QPointer<CFormatDlg>& w : windows)
            if (w)
                w->OnTextFormatChanged();
    }
    void Add(CFormatDlg* window) { m_windows.emplace_back(window); }
    void Remove(CFormatDlg* window)
    {
        // Also sweeps out entries whose window is already gone, so the list does not grow with
        // dead pointers.
        std::erase_if(m_windows,
            [window](const QPointer<CFormatDlg>& w) { return !w || w.data() == window; });
    }

private:
    std::vector<QPointer<CFormatDlg>> m_windows;
};

// Finds or creates the relay of a host and makes sure the host lists it. The list is searched on
// each call, so opening several panels registers the relay once.
FormatWindowRelay* relayOf(IPDE_App* app)
{
    static std::map<IPDE_App*, std::unique_ptr<FormatWindowRelay>> relays;
    // A reference into the map, so the assignment below stores the new relay there. The map owns
    // it, and the host gets a plain pointer.
    std::unique_ptr<FormatWindowRelay>& relay = relays[app];
    if (!relay)
        relay = std::make_unique<FormatWindowRelay>();
    bool listed = false;
    for (int i = 0; i < app->CountTextFormatChangedNotifies(); ++i)
        listed = listed || app->GetTextFormatChangedNotify(i) == relay.get();
    if (!listed)
        app->RegisterTextFormatChangedNotify(relay.get());
    return relay.get();
}

// The tip text as the control's own tooltip and accessible name, so that it is found by what it
// shows; the tip control still draws the tip.
void nameControl(QWidget* control, const QString& tip)
{
    control->setToolTip(tip);
    control->setAccessibleName(tip);
}

constexpr int kCmdFontName = 3338;
constexpr int kCmdFontSize = 3339;
constexpr int kCmdTextColor = 3340;

// Position and size are in dialog units. The tooltip is a string id for LoadString, the image an
// id for LoadCachedImage, and the command is the number Fire passes to the toolbar handler.
struct ButtonSpec {
    int id;
    int x, y, w, h;
    int tooltip;
    int image;
    int command;  // 0: an icon only
};

// Columns are 23 units apart, a 22-unit button plus a gap of 1; the rightmost ends at 115 + 22 =
// 137, inside the panel's 144. OnButton searches this table by id, so a button's command is
// defined here alone.
const ButtonSpec kButtons[] = {
    {kFormatDlgBold, 69, 16, 22, 18, 4102, 257, 3343},
    {kFormatDlgItalic, 92, 16, 22, 18, 4103, 261, 3344},
    {kFormatDlgUnderline, 115, 16, 22, 18, 33395, 246, 3351},
    {kFormatDlgAlignLeft, 0, 38, 22, 18, 4104, 254, 3345},
    {kFormatDlgCenter, 23, 38, 22, 18, 4105, 253, 3346},
    {kFormatDlgAlignRight, 46, 38, 22, 18, 4106, 255, 3347},
    {kFormatDlgStrikeOut, 69, 38, 22, 18, 33396, 245, 3352},
    {kFormatDlgSuperscript, 92, 38, 22, 18, 33397, 248, 3353},
    {kFormatDlgSubscript, 115, 38, 22, 18, 33398, 247, 3354},
    {kFormatDlgLineSpacingIcon, 0, 61, 22, 18, 33399, 277, 0},
    {kFormatDlgCharSpacingIcon, 68, 61, 22, 18, 33400, 259, 0},
    {kFormatDlgScaleIcon, 0, 82, 22, 18, 33401, 263, 0},
};

// The height is that of the opened list, not of the closed box; Build derives both from it.
struct ListSpec {
    int id;
    int x, y, w, h;
};

const ListSpec kLists[] = {
    {kFormatDlgFontName, 1, 0, 139, 53},
    {kFormatDlgFontSize, 1, 19, 43, 95},
    {kFormatDlgLineSpacing, 25, 63, 39, 123},
    {kFormatDlgCharSpacing, 97, 63, 39, 134},
    {kFormatDlgHorzScale, 25, 85, 39, 85},
};

}  // namespace

// ---- CPDE_FormatStateButton

CPDE_FormatStateButton::CPDE_FormatStateButton(
    QWidget* parent, int id, const QImage& image, bool iconOnly)
    : QPushButton(parent)
    , m_id(id)
    , m_image(image)
    , m_iconOnly(iconOnly)
{
    setFlat(true);
    // Without focus on click, the keyboard focus stays where it was, for example in the text being
    // edited.
    setFocusPolicy(Qt::NoFocus);
}

// Picks one of three looks: fill and frame when on or pressed, frame alone under the mouse, plain
// background otherwise. An invalid color means that part is not painted. The on state is tested
// before the enabled state, so a disabled button still shows that its format is active.
void CPDE_FormatStateButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A one-pixel outline drawn by drawRect extends one pixel past the rectangle's width and
    // height, so the right and bottom edges are pulled in to keep it visible.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    m_lastFill = QColor();
    m_lastFrame = QColor();
    // The callback may be unset, which counts as off; calling an empty one would throw.
    const bool on = isOn && isOn();
    if (on || (!m_iconOnly && isDown())) {
        m_lastFill = kOnFill;
        m_lastFrame = kOnFrame;
    } else if (underMouse() && isEnabled()) {
        m_lastFrame = kOnFrame;
    } else {
        m_lastFill = kBackground;
    }
    if (m_lastFill.isValid())
        p.fillRect(rect(), m_lastFill);
    if (m_lastFrame.isValid()) {
        p.setPen(m_lastFrame);
        p.drawRect(r);
    }
    if (!m_image.isNull()) {
        // Set after the fill and the frame are drawn, so only the icon is dimmed.
        if (!isEnabled())
            p.setOpacity(0.4);
        p.drawImage(QPoint(4, 4), m_image);
    }
}

// ---- CFormatDlg

QSize CFormatDlg::PixelSize(const QWidget* reference)
{
    (void)reference;
    // Depends on the dialog font alone, so the size can be asked for without a finished panel.
    // With a base of 6 by 13, 144 by 100 units give 216 by 162 pixels.
    return dialogUnits(dialogFont()).map(0, 0, 144, 100).size();
}

CFormatDlg::CFormatDlg(IPDE_App* app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    // Has to come before Build, which measures the window's font to place the controls.
    setFont(dialogFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    pal.setColor(QPalette::Button, kBackground);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);
    resize(PixelSize(this));
    // Build must precede FillLists, which finds the combo boxes through the control map that Build
    // fills.
    Build();
    FillLists();
    EnableFormatControls(false);
    if (m_app) {
        relayOf(m_app)->Add(this);
        m_registered = true;
    }
    // Created last, so its callback meets a panel whose controls exist.
    m_idle = std::make_unique<qx::editing::FormatToolbarUpdater>([this] { OnIdleUpdate(); });
}

CFormatDlg::~CFormatDlg()
{
    // Stops the idle callback before anything it uses is taken down; leaving the relay next ends
    // format notifications as well.
    m_idle.reset();
    if (m_registered && m_app)
        relayOf(m_app)->Remove(this);
    // The combo boxes are child widgets and are deleted after this body, so their entries can
    // still be read here. A new list that carries items has to be added to these ids.
    for (int id : {kFormatDlgFontName, kFormatDlgFontSize, kFormatDlgLineSpacing,
             kFormatDlgCharSpacing, kFormatDlgHorzScale})
        qx::contentedit::ReleaseFontListItems(List(id));
}

// Looked up afresh at each use instead of being kept, and the result may be null, so callers test
// it.
IPDE_FormatTools* CFormatDlg::Tools() const
{
    return GetFormatTools(m_app);
}

QWidget* CFormatDlg::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.data();
}

// Null for an unknown id and also for a control that is not a combo box.
QComboBox* CFormatDlg::List(int id) const
{
    return qobject_cast<QComboBox*>(Control(id));
}

void CFormatDlg::Build()
{
    const DialogUnits du = dialogUnits(font());
    auto text = [this](int id) {
        QString out;
        if (m_app)
            m_app->LoadString(out, nullptr, "QelPDF", id);
        return out;
    };
    auto image = [this](int id) {
        qx::pdfcore::Bitmap* bitmap = m_app ? m_app->LoadCachedImage(nullptr, id) : nullptr;
        // The deep copy gives the button its own pixels, independent of the bitmap held in the
        // host's cache.
        return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
    };
    m_toolTips = std::make_unique<CPDE_ToolTipCtrl>();
    m_toolTips->Create(this);

    for (const ListSpec& l : kLists) {
        auto* list = new QComboBox(this);
        list->setItemDelegate(new EntryDelegate(list));
        // The drop-down height in dialog units is the open list's; the box keeps one line.
        const QRect r = du.map(l.x, l.y, l.w, l.h);
        // Caps the box at 14 units. With a vertical base of 13, the font list's 53 units are 86
        // pixels, but the closed box gets 14 * 13 / 8 = 22.
        list->setGeometry(
            r.x(), r.y(), r.width(), std::min(r.height(), du.map(0, 0, 0, 14).height()));
        // Turns the opened height into a number of rows, never fewer than 3. At 86 pixels and 13
        // per row this gives 6.
        list->setMaxVisibleItems(
            std::max(3, r.height() / std::max(1, list->fontMetrics().height())));
        const int id = l.id;
        // The activated signal comes from a user's choice, not from setCurrentIndex, so selecting
        // entries to mirror the format state does not write back to the tools. It also comes when
        // the current entry is picked again.
        QObject::connect(
            list, &QComboBox::activated, this, [this, id](int index) { OnListChosen(id, index); });
        m_controls[id] = list;
    }
    // Handled apart from the button table, as it has its own class and shows a color instead of an
    // on state.
    m_colorButton = new CPDE_ColorButton(this);
    m_colorButton->setGeometry(du.map(46, 18, 18, 14));
    m_toolTips->AddTool(m_colorButton, text(4109));
    nameControl(m_colorButton, text(4109));
    QObject::connect(
        m_colorButton, &QPushButton::clicked, this, [this] { OnButton(kFormatDlgColor); });
    m_controls[kFormatDlgColor] = m_colorButton;

    for (const ButtonSpec& b : kButtons) {
        auto* button = new CPDE_FormatStateButton(this, b.id, image(b.image), b.command == 0);
        button->setGeometry(du.map(b.x, b.y, b.w, b.h));
        m_toolTips->AddTool(button, text(b.tooltip));
        nameControl(button, text(b.tooltip));
        const int id = b.id;
        // Evaluated inside paintEvent, so the button keeps no state of its own. A format change
        // becomes visible only once the button is repainted, which is why the handlers below call
        // update on the controls.
        button->isOn = [this, id] {
            IPDE_FormatTools* t = Tools();
            if (!t)
                return false;
            switch (id) {
            case kFormatDlgBold:
                return t->IsBold() != 0;
            case kFormatDlgItalic:
                return t->IsItalic() != 0;
            case kFormatDlgUnderline:
                return t->IsUnderline() != 0;
            case kFormatDlgStrikeOut:
                return t->IsStrikeOut() != 0;
            case kFormatDlgSuperscript:
                return t->IsSuperscript() != 0;
            case kFormatDlgSubscript:
                return t->IsSubscript() != 0;
            case kFormatDlgAlignLeft:
                // Alignment is a single number, 0 for left, 1 for center and 2 for right, so at
                // most one of the three buttons is lit.
                return t->GetAlignment() == 0;
            case kFormatDlgCenter:
                return t->GetAlignment() == 1;
            case kFormatDlgAlignRight:
                return t->GetAlignment() == 2;
            default:
                return false;
            }
        };
        if (b.command)
            QObject::connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
        m_controls[id] = button;
    }
}

void CFormatDlg::FillLists()
{
    QComboBox* fonts = List(kFormatDlgFontName);
    for (const char* name : {"Courier", "Helvetica", "Symbol", "TimesRoman", "ZapfDingBats"})
        addEntry(fonts, new FormatListItem {QString::fromLatin1(name)});
    // The null item makes a separator: the delegate draws it as dashes, and choosing it does
    // nothing.
    addEntry(fonts, nullptr);
    if (IPDE_FormatTools* t = Tools()) {
        for (int i = 0; i < t->GetFontNameCount(); ++i) {
            QString name;
            t->GetFontNameAt(name, i);
            // Skips a host font whose name equals or begins an entry already listed, ignoring
            // case. "Courier" is left out, while "Courier New" is added because no built-in name
            // starts with it.
            if (!name.isEmpty() && fonts->findText(name, Qt::MatchStartsWith) < 0)
                addEntry(fonts, new FormatListItem {name});
        }
    }
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) {
        auto* item = new FormatListItem {QString::asprintf("%d", size)};
        // Each list fills just the field it stands for; selection and choice later read that same
        // field, not the text.
        item->fontSize = float(size);
        addEntry(List(kFormatDlgFontSize), item);
    }
    for (float v : {1.0f, 1.2f, 1.4f, 1.5f, 2.0f, 2.5f, 3.0f}) {
        auto* item = new FormatListItem {QString::asprintf("%.1f", double(v))};
        item->lineSpacing = v;
        addEntry(List(kFormatDlgLineSpacing), item);
    }
    for (float v :
        {-1.0f, -0.75f, -0.5f, -0.25f, -0.1f, 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f}) {
        auto* item = new FormatListItem {QString::asprintf("%.2f", double(v))};
        item->charSpacing = v;
        addEntry(List(kFormatDlgCharSpacing), item);
    }
    for (int v : {80, 85, 90, 95, 100, 105, 110, 115, 120}) {
        auto* item = new FormatListItem {QString::asprintf("%d", v)};
        item->horzScale = v;
        addEntry(List(kFormatDlgHorzScale), item);
    }
    // The lists show the format state as it is; opening the window leaves it unchanged.
    SelectCurrentEntries();
}

// Acts only on a change of state, since the idle check calls it over and over and would otherwise
// repaint the panel each time. Ids below kFormatDlgBold and the underline button are passed over
// and keep their state.
void CFormatDlg::EnableFormatControls(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    for (const auto& [id, control] : m_controls) {
        if (id < kFormatDlgBold || id == kFormatDlgUnderline || !control)
            continue;
        control->setEnabled(enable);
    }
    update();
}

void CFormatDlg::OnIdleUpdate()
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    // Without a current tool the name stays empty, matches neither editing tool, and the controls
    // are disabled. This check never enables them; that is left to OnTextFormatChanged.
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    if (name != "ContentAddTextObj" && name != "EditTextAndImages")
        EnableFormatControls(false);
}

void CFormatDlg::OnTextFormatChanged()
{
    EnableFormatControls(true);
    SelectCurrentEntries();
    if (IPDE_FormatTools* t = Tools()) {
        COLORREF color = 0;
        // The button keeps its previous color when the tools report none.
        if (t->GetTextColor(&color))
            m_colorButton->SetColor(color);
    }
    update();
    // The buttons read their on state while painting, so each needs a repaint to show the new
    // format.
    for (const auto& [id, control] : m_controls)
        if (control)
            control->update();
}

namespace {

// Selects the first entry whose item matches; else adds `text` with a new item (unless an entry
// begins with that text) and selects it.
template <typename Match, typename Make>
void selectOrAdd(QComboBox* list, Match match, const QString& text, Make make)
{
    if (!list)
        return;
    // Compares stored values, not texts, so 12 matches the entry shown as "12" although the text
    // passed in is "12.00". Separators have no item and are skipped.
    for (int i = 0; i < list->count(); ++i) {
        const FormatListItem* item = itemOf(list, i);
        if (item && match(*item)) {
            list->setCurrentIndex(i);
            return;
        }
    }
    if (list->findText(text, Qt::MatchStartsWith) >= 0)
        return;
    // Reached only when an entry is really needed, so make allocates nothing that would be
    // dropped. The new item then belongs to the list like the initial ones and is released with
    // them.
    FormatListItem* item = make();
    item->text = text;
    addEntry(list, item);
    list->setCurrentIndex(list->count() - 1);
}

}  // namespace

// Mirrors the tools' values in the five lists, adding an entry where a value is not offered. A
// size of 10.5 matches no preset, so "10.50" is appended and selected; the next call finds it by
// value. Without tools the selections stay as they are.
void CFormatDlg::SelectCurrentEntries()
{
    IPDE_FormatTools* t = Tools();
    if (!t)
        return;
    QString name;
    t->GetFontName(name);
    if (!name.isEmpty()) {
        // Fonts are matched by the entry's text, ignoring case. The new item can start out blank
        // because selectOrAdd sets its text.
        selectOrAdd(
            List(kFormatDlgFontName),
            [&](const FormatListItem& i) { return i.text.compare(name, Qt::CaseInsensitive) == 0; },
            name, [] { return new FormatListItem; });
    }
    const float size = t->GetFontSize();
    selectOrAdd(
        List(kFormatDlgFontSize), [&](const FormatListItem& i) { return i.fontSize == size; },
        QString::asprintf("%.2f", double(size)),
        [&] {
            auto* item = new FormatListItem;
            item->fontSize = size;
            return item;
        });
    const float leading = t->GetLineLeading();
    selectOrAdd(
        List(kFormatDlgLineSpacing),
        [&](const FormatListItem& i) { return i.lineSpacing == leading; },
        QString::asprintf("%.2f", double(leading)),
        [&] {
            auto* item = new FormatListItem;
            item->lineSpacing = leading;
            return item;
        });
    const float spacing = t->GetCharSpacing();
    selectOrAdd(
        List(kFormatDlgCharSpacing),
        [&](const FormatListItem& i) { return i.charSpacing == spacing; },
        QString::asprintf("%.2f", double(spacing)),
        [&] {
            auto* item = new FormatListItem;
            item->charSpacing = spacing;
            return item;
        });
    const int scale = t->GetHorzScale();
    selectOrAdd(
        List(kFormatDlgHorzScale), [&](const FormatListItem& i) { return i.horzScale == scale; },
        QString::asprintf("%d", scale),
        [&] {
            auto* item = new FormatListItem;
            item->horzScale = scale;
            return item;
        });
}

void CFormatDlg::OnListChosen(int id, int index)
{
    const FormatListItem* item = itemOf(List(id), index);
    IPDE_FormatTools* t = Tools();
    // Tested before any setter runs, so the tools are not changed when there is no handler to
    // carry the change out.
    if (!item || !t || !t->GetFormatToolbarHandler())
        return;
    // In each case the value is stored before the command is fired, because the handler receives
    // just the command number. Reversing the two would make it act while the tools still hold the
    // previous value.
    switch (id) {
    case kFormatDlgFontName:
        t->SetFontName(item->text);
        Fire(kCmdFontName);
        break;
    case kFormatDlgFontSize:
        t->SetFontSize(item->fontSize);
        Fire(kCmdFontSize);
        break;
    case kFormatDlgCharSpacing:
        t->SetCharSpacing(item->charSpacing);
        Fire(kCmdFormatCharSpacing);
        break;
    case kFormatDlgHorzScale:
        t->SetHorzScale(item->horzScale);
        Fire(kCmdFormatHorzScale);
        break;
    case kFormatDlgLineSpacing:
        t->SetLineLeading(item->lineSpacing);
        Fire(kCmdFormatLineLeading);
        break;
    default:
        break;
    }
}

void CFormatDlg::OnButton(int id)
{
    IPDE_FormatTools* t = Tools();
    if (!t || !t->GetFormatToolbarHandler())
        return;
    if (id == kFormatDlgColor) {
        // Fired first, so that the color read back afterwards reflects what the handler did.
        Fire(kCmdTextColor);
        COLORREF color = 0;
        t->GetTextColor(&color);
        m_colorButton->SetColor(color);
        return;
    }
    for (const ButtonSpec& b : kButtons) {
        if (b.id != id || !b.command)
            continue;
        Fire(b.command);
        // Repaints all controls and not just the one clicked, since one click can change several:
        // choosing center also turns off left or right.
        switch (id) {
        case kFormatDlgBold:
        case kFormatDlgItalic:
        case kFormatDlgUnderline:
        case kFormatDlgAlignLeft:
        case kFormatDlgCenter:
        case kFormatDlgAlignRight:
            update();
            for (const auto& [cid, control] : m_controls)
                if (control)
                    control->update();
            break;
        default:
            break;
        }
        return;
    }
}

// Fetches the handler again at the moment of the call; if there is none, the command is dropped
// without notice.
void CFormatDlg::Fire(int command)
{
    IPDE_FormatTools* t = Tools();
    if (CReader_ToolbarHandler* handler = t ? t->GetFormatToolbarHandler() : nullptr)
        handler->OnButtonClick(command);
}
