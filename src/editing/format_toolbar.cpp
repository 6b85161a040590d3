/*
 * Carries the Format toolbar's commands between the buttons, the format tools and the receiver
 * that GetNotify returns. Click reads or changes the state in the tools and passes the result to
 * the receiver, if there is one; Update goes the other way and turns that state into enabled and
 * checked marks and box texts. The control table feeds the toolbar resource and, in the module,
 * the button images and labels. FormatToolbarUpdater supplies the rhythm by calling its function
 * before the event loop sleeps.
 */
#include "editing/format_toolbar.h"

#include "editing/format_tool_color_panel.h"
#include "editing/format_tool_module.h"
#include "editing/format_tool_sysfont.h"
#include "editing/format_tools_impl.h"
#include "host/app.h"
#include "platform/prompts.h"
#include "ui/toolbar_impl.h"
#include "view/view_commands.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QtEndian>

#include <cmath>

namespace qx::editing {

// Row order matters, because the resource and the image list are both written from it. The second
// number is the feature that Update tests, for example 2 for the font name and 6 for bold, and the
// last is the image. The two between are string ids; where they are 0, LoadToolbarUI sets neither
// label nor tooltip.
const FormatControl kFormatControls[kFormatControlCount] = {
    {kCmdFormatFontName, 2, 4100, 4157, 252},
    {kCmdFormatFontSize, 3, 4101, 4158, 252},
    {kCmdFormatTextColor, 1, 0, 0, 252},
    {kCmdFormatBold, 6, 0, 0, 257},
    {kCmdFormatItalic, 7, 0, 0, 261},
    {kCmdFormatFillColor, 5, 0, 0, 256},
    {kCmdFormatBorderColor, 4, 0, 0, 258},
    {kCmdFormatAlignLeft, 8, 0, 0, 254},
    {kCmdFormatAlignCenter, 9, 0, 0, 253},
    {kCmdFormatAlignRight, 10, 0, 0, 255},
    {kCmdFormatCharSpacing, 11, 0, 0, 259},
    {kCmdFormatWordSpacing, 20, 4164, 4223, 251},
    {kCmdFormatHorzScale, 12, 0, 0, 263},
    {kCmdFormatLineLeading, 13, 0, 0, 277},
    {kCmdFormatUnderline, 14, 4092, 4161, 246},
    {kCmdFormatSuperscript, 16, 4088, 4170, 248},
    {kCmdFormatSubscript, 17, 4094, 4169, 247},
    {kCmdFormatStrikeOut, 15, 4093, 4162, 245},
    {kCmdFormatIncreaseIndent, 18, 4167, 4159, 250},
    {kCmdFormatDecreaseIndent, 19, 4168, 4160, 249},
};

QByteArray formatToolbarResource()
{
    // Four 16-bit words, the last being the number of controls, are followed by one word per
    // command: 20 controls take 8 + 40 = 48 bytes. A command id must fit in 16 bits, since the
    // cast drops the rest.
    QByteArray data(8 + 2 * kFormatControlCount, '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<quint16>(1, p);
    qToLittleEndian<quint16>(24, p + 2);
    qToLittleEndian<quint16>(24, p + 4);
    qToLittleEndian<quint16>(kFormatControlCount, p + 6);
    for (int i = 0; i < kFormatControlCount; ++i)
        qToLittleEndian<quint16>(static_cast<quint16>(kFormatControls[i].command), p + 8 + 2 * i);
    return data;
}

// Both outputs are optional and stay untouched when the command is not one of the three colour
// commands.
bool colorButtonImage(int command, std::uint32_t* image, COLORREF* key)
{
    struct Row {
        int command;
        std::uint32_t image;
        COLORREF key;
    };
    static constexpr Row rows[] = {
        {kCmdFormatTextColor, 252, 0xFF9900},
        {kCmdFormatBorderColor, 258, 0xFF9900},
        {kCmdFormatFillColor, 256, 0x4CEFB4},
    };
    for (const Row& r : rows)
        if (r.command == command) {
            if (image)
                *image = r.image;
            if (key)
                *key = r.key;
            return true;
        }
    return false;
}

QImage recolored(const QImage& image, COLORREF key, COLORREF color)
{
    // Gives four bytes per pixel with colours not multiplied by alpha, which the QRgb access and
    // the comparison below depend on.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // A COLORREF keeps red in its lowest byte while QRgb keeps blue there: key 0xFF9900 becomes
    // red 0x00, green 0x99, blue 0xFF.
    const QRgb keyRgb = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF);
    const QRgb newRgb = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF))
                line[x] = (line[x] & 0xFF000000) | (newRgb & 0xFFFFFF);
    }
    return out;
}

QString formatFontSizeText(float size)
{
    const int whole = static_cast<int>(size);
    // Compares whole hundredths: 12 gives 1200 == 1200 and "12", 12.5 gives 1250 and "12.50". A
    // rest below a hundredth is cut off, so 12.004 also shows "12".
    if (static_cast<int>(size * 100) == 100 * whole)
        return QString::number(whole);
    return QString::asprintf("%.2f", static_cast<double>(size));
}

// Compares face names without blanks and hyphens. The loop runs to the end, so the last of several
// matches counts; without a list or a match the name itself is returned.
QString englishNameForToolbar(IPDE_SysFont* list, const QString& name)
{
    QString english = name;
    if (!list)
        return english;
    const QString wanted = strippedFontName(name);
    for (int i = 0; i < list->GetCount(); ++i) {
        QString face, en;
        list->GetAt(i, face, en);
        if (strippedFontName(face) == wanted)
            english = en;
    }
    return english;
}

// A null button, or one of another class, gives null, so callers need just one test on the result.
QComboBox* buttonListWindow(CReader_ToolbarButton* button)
{
    auto* impl = dynamic_cast<CPE_ToolBarBtnImpl*>(button);
    return impl ? impl->ListWindow() : nullptr;
}

FormatToolbarUpdater::FormatToolbarUpdater(std::function<void()> update)
    : m_update(std::move(update))
{
    // Qt emits aboutToBlock when the thread's event loop has run out of work and is about to wait.
    // Without a dispatcher nothing is connected and no updates run, so the application object must
    // exist before this one.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // If the update itself runs an event loop, the signal can arrive again in the middle
            // of it; the flag stops that recursion.
            if (m_running)
                return;
            m_running = true;
            m_update();
            m_running = false;
        });
}

}  // namespace qx::editing

using namespace qx::editing;

CReader_ToolbarButton* CPDE_FormatToolbarHandler::Button(int command) const
{
    return m_toolbar ? m_toolbar->GetButtonByCommand(command) : nullptr;
}

// Returns 1 for a known command, even when there is no receiver to tell, and 0 for an unknown one
// or when the tools, the application or the "Toolbar" module are absent. Values chosen in the
// combo boxes must be in the tools before the call, because they are read from there.
int CPDE_FormatToolbarHandler::Click(int command)
{
    if (!m_tools || !m_app || !m_app->GetModuleByName(QByteArrayLiteral("Toolbar")))
        return 0;
    auto* module =
        dynamic_cast<CPDE_FormatToolModule*>(m_app->GetModuleByName(QByteArrayLiteral("Toolbar")));
    IPDE_FormatToolsNotify* r = m_tools->GetNotify();
    switch (command) {
    case kCmdFormatFontName: {
        QString name;
        m_tools->GetFontName(name);
        // Asking the module for the list builds it if this is the first request. If the module is
        // of another class, the plain name serves as the English one.
        const QString english =
            englishNameForToolbar(module ? module->GetSysFont() : nullptr, name);
        if (r)
            r->SetFontName(name, english);
        return 1;
    }
    case kCmdFormatFontSize:
        if (r)
            r->SetFontSize(m_tools->GetFontSize());
        return 1;
    case kCmdFormatTextColor: {
        COLORREF color = 0;
        m_tools->GetTextColor(&color);
        const QPoint at = QCursor::pos();
        // Both corners are the same point, so the panel opens at the pointer's height, 120 to its
        // left; at a width of 244 it is roughly centred under the pointer. The last argument
        // leaves out the "no color" row. Unless the panel ends with IDOK, neither the tools nor
        // the receiver hear of a colour.
        CPDE_FormatToolColorPanel panel(m_app,
            QRect(QPoint(at.x() - 120, at.y()), QPoint(at.x() - 120, at.y())),
            m_app->GetMainWindowHandle(), 0);
        panel.SetColor(color);
        if (panel.DoModal() == qx::platform::IDOK) {
            m_tools->SetTextColor(panel.GetColor());
            if (r)
                r->SetTextColor(panel.GetColor());
        }
        return 1;
    }
    case kCmdFormatBorderColor: {
        int which = 0;
        if (r)
            r->OnBorderColorClicked(&which);
        return 1;
    }
    case kCmdFormatFillColor: {
        int which = 1;
        if (r)
            r->OnFillColorClicked(&which);
        return 1;
    }
    case kCmdFormatBold:
    case kCmdFormatItalic: {
        const bool bold = command == kCmdFormatBold;
        int uniform = 1;
        const int value = bold ? m_tools->BoldState(&uniform) : m_tools->ItalicState(&uniform);
        // A nonzero state is switched off and zero switched on. The uniform mark from the state
        // query is handed on with the new value.
        const int next = value ? 0 : 1;
        if (bold) {
            m_tools->SetBold(next, uniform);
            if (r)
                r->SetBold(next, uniform);
        } else {
            m_tools->SetItalic(next, uniform);
            if (r)
                r->SetItalic(next, uniform);
        }
        return 1;
    }
    case kCmdFormatAlignLeft:
    case kCmdFormatAlignCenter:
    case kCmdFormatAlignRight: {
        // The alignment is the command's distance from kCmdFormatAlignLeft, so left is 0. Update
        // uses the same sum, and the command ids must keep this spacing. Clicking the alignment
        // already in force changes and reports nothing.
        const int alignment = command - kCmdFormatAlignLeft;
        if (m_tools->GetAlignment() != alignment) {
            m_tools->SetAlignment(alignment);
            if (r)
                r->SetAlignment(alignment);
        }
        return 1;
    }
    // For the spacing, scale and leading commands the tools' current value is passed on; the click
    // does not change it.
    case kCmdFormatCharSpacing:
        if (r)
            r->SetCharSpacing(m_tools->GetCharSpacing());
        return 1;
    case kCmdFormatHorzScale:
        if (r)
            r->SetHorzScale(m_tools->GetHorzScale());
        return 1;
    case kCmdFormatLineLeading:
        if (r)
            r->SetLineLeading(m_tools->GetLineLeading());
        return 1;
    case kCmdFormatWordSpacing:
        if (r)
            r->SetWordSpacing(m_tools->GetWordSpacing());
        return 1;
    case kCmdFormatUnderline: {
        const int next = m_tools->IsUnderline() ? 0 : 1;
        m_tools->SetUnderline(next);
        if (r)
            r->SetUnderline(next);
        return 1;
    }
    case kCmdFormatStrikeOut: {
        const int next = m_tools->IsStrikeOut() ? 0 : 1;
        m_tools->SetStrikeOut(next);
        if (r)
            r->SetStrikeOut(next);
        return 1;
    }
    case kCmdFormatSuperscript: {
        const int next = m_tools->IsSuperscript() ? 0 : 1;
        m_tools->SetSuperscript(next);
        if (r)
            r->SetSuperscript(next);
        // Superscript and subscript exclude each other: with subscript on, a click sets
        // superscript, reports it and then clears the subscript state in the tools. That clearing
        // is not reported separately. Switching superscript off leaves subscript alone.
        if (next && m_tools->IsSubscript())
            m_tools->SetSubscript(0);
        return 1;
    }
    case kCmdFormatSubscript: {
        const int next = m_tools->IsSubscript() ? 0 : 1;
        m_tools->SetSubscript(next);
        if (r)
            r->SetSubscript(next);
        if (next && m_tools->IsSuperscript())
            m_tools->SetSuperscript(0);
        return 1;
    }
    case kCmdFormatIncreaseIndent:
        if (r)
            r->IncreaseIndent();
        return 1;
    case kCmdFormatDecreaseIndent:
        if (r)
            r->DecreaseIndent();
        return 1;
    default:
        return 0;
    }
}

// Expects the tools to be set, which Update has checked before it calls here. Does nothing while
// the button has no list window.
void CPDE_FormatToolbarHandler::ShowFontName()
{
    CReader_ToolbarButton* button = Button(kCmdFormatFontName);
    QComboBox* list = buttonListWindow(button);
    if (!list)
        return;
    QString name;
    m_tools->GetFontName(name);
    // Before the font list has been added there is nothing to select, so the name goes straight
    // into the edit field.
    if (list->count() == 0) {
        button->SetEditText(name);
        return;
    }
    // Qt's fixed-string match ignores case, so "arial" selects "Arial" and the field then shows
    // the listed spelling.
    const int index = list->findText(name, Qt::MatchFixedString);
    if (index >= 0) {
        list->setCurrentIndex(index);
        button->SetEditText(list->itemText(index));
    } else {
        button->SetEditText(name);
    }
    // A name longer than the box shows from its first letter.
    if (QLineEdit* edit = list->lineEdit())
        edit->setCursorPosition(0);
}

void CPDE_FormatToolbarHandler::ShowFontSize()
{
    CReader_ToolbarButton* button = Button(kCmdFormatFontSize);
    QComboBox* list = buttonListWindow(button);
    if (!list)
        return;
    const float size = m_tools->GetFontSize();
    for (int i = 0; i < list->count(); ++i) {
        const double entry = list->itemData(i).toUInt();
        // The size is a float, so it is compared with a small tolerance: 12 selects the entry 12,
        // while 12.5 matches none and is shown as "12.50" by the line after the loop.
        if (std::fabs(entry - static_cast<double>(size)) < 0.0001) {
            list->setCurrentIndex(i);
            button->SetEditText(QString::number(static_cast<int>(size)));
            return;
        }
    }
    button->SetEditText(formatFontSizeText(size));
}

int CPDE_FormatToolbarHandler::Update(int command, qx::view::PDE_CmdUI* ui)
{
    qx::view::PDE_CmdUI scratch;
    // A caller may pass null; the local object then takes the results, and the code below needs no
    // further tests.
    if (!ui)
        ui = &scratch;
    // When the tools are missing or switched off as a whole, the control is greyed and unchecked,
    // and 0 is returned. The box texts and their flags stay as they are.
    if (!m_tools || !m_tools->AreAllFeaturesEnabled()) {
        ui->SetCheck(false);
        ui->Enable(false);
        return 0;
    }
    // The first update that gets past the test above has the module build its font list, which
    // also fills the font-name box if that exists. The list therefore need not be built while the
    // toolbar is loading.
    if (!m_firstUpdate) {
        m_firstUpdate = 1;
        auto* module = m_app ? dynamic_cast<CPDE_FormatToolModule*>(
                                   m_app->GetModuleByName(QByteArrayLiteral("Toolbar")))
                             : nullptr;
        if (module && !module->IsFontListBuilt())
            module->GetSysFont();
    }
    auto feature = [this](int n) { return m_tools->IsFeatureEnabled(n) != 0; };
    switch (command) {
    case kCmdFormatFontName:
        ui->SetCheck(false);
        ui->Enable(feature(2));
        // The flag marks a name still to be shown. Rewriting the box on each idle update would
        // overwrite what the user is typing, so the text is set once per flag. The size box below
        // works the same way.
        if (m_tools->FontNameFlag()) {
            m_tools->SetFontNameFlag(0);
            ShowFontName();
        }
        return 1;
    case kCmdFormatFontSize:
        ui->SetCheck(false);
        ui->Enable(feature(3));
        if (m_tools->FontSizeFlag()) {
            m_tools->SetFontSizeFlag(0);
            ShowFontSize();
        }
        return 1;
    case kCmdFormatTextColor:
    case kCmdFormatBorderColor:
    case kCmdFormatFillColor:
    case kCmdFormatCharSpacing:
    case kCmdFormatHorzScale:
    case kCmdFormatIncreaseIndent:
    case kCmdFormatDecreaseIndent:
    case kCmdFormatWordSpacing:
    case kCmdFormatLineLeading:
        ui->SetCheck(false);
        // These commands have no lasting on or off state, so only the enabled mark depends on the
        // tools.
        ui->Enable(feature(formatCommandFeature(command)));
        return 1;
    case kCmdFormatBold:
    case kCmdFormatItalic: {
        const bool bold = command == kCmdFormatBold;
        if (!feature(bold ? 6 : 7)) {
            ui->SetCheck(false);
            ui->Enable(false);
            return 1;
        }
        ui->Enable(true);
        int uniform = 1;
        const int value = bold ? m_tools->BoldState(&uniform) : m_tools->ItalicState(&uniform);
        // For a mixed selection no check mark is reported, so the caller finds the mark unset and
        // leaves the button as it is.
        if (uniform)
            ui->SetCheck(value != 0);
        return 1;
    }
    case kCmdFormatAlignLeft:
    case kCmdFormatAlignCenter:
    case kCmdFormatAlignRight:
        // Unlike bold, the alignment mark is reported even while the feature is off, so a greyed
        // button can still be checked.
        ui->SetCheck(m_tools->GetAlignment() == command - kCmdFormatAlignLeft);
        ui->Enable(feature(formatCommandFeature(command)));
        return 1;
    case kCmdFormatUnderline:
    case kCmdFormatStrikeOut:
    case kCmdFormatSuperscript:
    case kCmdFormatSubscript: {
        // With the feature off the mark is cleared as well, whatever state the tools still hold.
        if (!feature(formatCommandFeature(command))) {
            ui->SetCheck(false);
            ui->Enable(false);
            return 1;
        }
        ui->Enable(true);
        const int value = command == kCmdFormatUnderline ? m_tools->IsUnderline()
            : command == kCmdFormatStrikeOut             ? m_tools->IsStrikeOut()
            : command == kCmdFormatSuperscript           ? m_tools->IsSuperscript()
                                                         : m_tools->IsSubscript();
        ui->SetCheck(value != 0);
        return 1;
    }
    default:
        return 0;
    }
}
