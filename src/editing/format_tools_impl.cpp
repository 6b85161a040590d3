/*
 * Keeps the formatting state that the Format toolbar shows (font, size, colours, bold and italic,
 * a switch per feature) and gives access to the toolbar's controls. The setters here only store or
 * pass on a value, and a colour setter also repaints its button; none of them calls the notify
 * receiver. The object commands at the end work the other way, storing nothing and going straight
 * to that receiver. Module and toolbar are looked up afresh on each call, so a missing one leads
 * to an early return or a default result.
 */
#include "editing/format_tools_impl.h"

#include "editing/format_tool_module.h"
#include "editing/format_tool_sysfont.h"
#include "editing/format_toolbar.h"
#include "editing/property_tools.h"
#include "host/app.h"
#include "pdfcore/bitmap.h"
#include "ui/toolbar.h"
#include "ui/ui_manager.h"

#include <QComboBox>

namespace qx::editing {

namespace {
// The command of each feature, features 1 to 20.
constexpr int kFeatureCommands[21] = {0, kCmdFormatTextColor, kCmdFormatFontName,
    kCmdFormatFontSize, kCmdFormatBorderColor, kCmdFormatFillColor, kCmdFormatBold,
    kCmdFormatItalic, kCmdFormatAlignLeft, kCmdFormatAlignCenter, kCmdFormatAlignRight,
    kCmdFormatCharSpacing, kCmdFormatHorzScale, kCmdFormatLineLeading, kCmdFormatUnderline,
    kCmdFormatStrikeOut, kCmdFormatSuperscript, kCmdFormatSubscript, kCmdFormatIncreaseIndent,
    kCmdFormatDecreaseIndent, kCmdFormatWordSpacing};
}  // namespace

// Inverse of formatCommandFeature over features 1 to 20. Slot 0 of the table is a filler so that
// the feature number is the index; a number outside the range gives 0.
int formatFeatureCommand(int feature)
{
    return feature >= 1 && feature <= 20 ? kFeatureCommands[feature] : 0;
}

int formatCommandFeature(int command)
{
    for (int f = 1; f <= 20; ++f)
        if (kFeatureCommands[f] == command)
            return f;
    return 0;
}

}  // namespace qx::editing

namespace {

// The match is exact and case-sensitive: "ArialMT" becomes "Arial", while "arialmt" passes through
// unchanged. SetFontName and FindFontName both go through it, so a stored name and a searched name
// agree.
QString aliasedFontName(const QString& name)
{
    if (name == u"Times" || name == u"Times-Roman")
        return QStringLiteral("Times Roman");
    if (name == u"ArialMT")
        return QStringLiteral("Arial");
    return name;
}

}  // namespace

CPDE_FormatToolsImpl::CPDE_FormatToolsImpl(IPDE_App* app)
    : m_app(app)
{}

CPDE_FormatToolModule* CPDE_FormatToolsImpl::Module()
{
    // The cast gives null both when no such module is registered and when the one found is of
    // another type, so callers need a single null test.
    return m_app
        ? dynamic_cast<CPDE_FormatToolModule*>(m_app->GetModuleByName(QByteArrayLiteral("Toolbar")))
        : nullptr;
}

CReader_Toolbar* CPDE_FormatToolsImpl::FormatToolbar()
{
    CPDE_FormatToolModule* module = Module();
    return module ? module->GetFormatToolbar() : nullptr;
}

// Finds the bar by name through the UI manager, not through the module as FormatToolbar does. The
// pointer is fetched anew by each caller and may be null.
QComboBox* CPDE_FormatToolsImpl::FontNameList()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    CReader_Toolbar* bar = ui ? ui->FindToolBar(QByteArrayLiteral("Format"), nullptr, 0) : nullptr;
    return bar ? qx::editing::buttonListWindow(bar->GetButtonByCommand(kCmdFormatFontName))
               : nullptr;
}

void CPDE_FormatToolsImpl::SetFontName(QString name)
{
    m_fontName = aliasedFontName(name);
}

void CPDE_FormatToolsImpl::SetFontSize(float size)
{
    // The size is cut to hundredths for the test only: 0.005 gives 0 and is replaced by 9, while
    // 0.5 gives 50 and is stored as passed.
    m_fontSize = static_cast<int>(size * 100) == 0 ? 9.0f : size;
}

void CPDE_FormatToolsImpl::RecolorButton(int command, COLORREF color)
{
    CReader_Toolbar* bar = FormatToolbar();
    CReader_ToolbarButton* button = bar ? bar->GetButtonByCommand(command) : nullptr;
    std::uint32_t imageId = 0;
    COLORREF key = 0;
    if (!button || !qx::editing::colorButtonImage(command, &imageId, &key))
        return;
    // m_app needs no test here: a button can only have been found through it.
    qx::pdfcore::Bitmap* cached = m_app->LoadCachedImage(nullptr, static_cast<int>(imageId));
    if (!cached || cached->isNull())
        return;
    // The cached image is shared: it stays as loaded and each change recolours a copy.
    const QImage image(cached->data(), cached->width(), cached->height(), cached->stride(),
        QImage::Format_ARGB32_Premultiplied);
    // The QImage above merely wraps the cached pixels, so it must not outlive the cached bitmap.
    // Starting from the unchanged image also keeps the key colour findable at the next change; on
    // an already recoloured one it would be gone.
    const QImage copy = qx::editing::recolored(image, key, color);
    button->SetBitmaps(&copy, nullptr);
}

void CPDE_FormatToolsImpl::SetTextColor(COLORREF color)
{
    m_textColor = color;
    RecolorButton(kCmdFormatTextColor, color);
}

void CPDE_FormatToolsImpl::SetBorderColor(COLORREF color, int flag)
{
    m_borderColor = color;
    m_borderFlag = flag;
    RecolorButton(kCmdFormatBorderColor, color);
}

void CPDE_FormatToolsImpl::SetFillColor(COLORREF color, int flag)
{
    m_fillColor = color;
    m_fillFlag = flag;
    RecolorButton(kCmdFormatFillColor, color);
}

void CPDE_FormatToolsImpl::SetPropertyToolValue(int value)
{
    if (IPDE_PropertyTools* tools = GetPropertyTools(m_app))
        tools->SetValue(value);
}

int CPDE_FormatToolsImpl::GetPropertyToolValue()
{
    IPDE_PropertyTools* tools = GetPropertyTools(m_app);
    return tools ? tools->GetValue() : 0;
}

void CPDE_FormatToolsImpl::SetBold(int bold, int uniform)
{
    m_bold = bold;
    m_boldUniform = uniform;
}

void CPDE_FormatToolsImpl::SetItalic(int italic, int uniform)
{
    m_italic = italic;
    m_italicUniform = uniform;
}

int CPDE_FormatToolsImpl::BoldState(int* uniform) const
{
    if (uniform)
        *uniform = m_boldUniform;
    return m_bold;
}

int CPDE_FormatToolsImpl::ItalicState(int* uniform) const
{
    if (uniform)
        *uniform = m_italicUniform;
    return m_italic;
}

// Rewrites the caller's string in place and returns 1; without a font list it returns 0 and leaves
// the string as it was.
int CPDE_FormatToolsImpl::NormalizeFontName(QString& name)
{
    CPDE_FormatToolModule* module = Module();
    IPDE_SysFont* list = module ? module->GetSysFont() : nullptr;
    if (!list)
        return 0;
    QString out;
    name = list->NormalizeFontName(out, name);
    return 1;
}

QString& CPDE_FormatToolsImpl::GetFontName(QString& out)
{
    out = m_fontName;
    return out;
}

int CPDE_FormatToolsImpl::GetTextColor(COLORREF* color)
{
    if (color)
        *color = m_textColor;
    // This flag is separate from the colour: SetTextColor does not touch it, whereas the border
    // and fill setters store a flag along with their colour.
    return m_textColorFlag;
}

int CPDE_FormatToolsImpl::GetBorderColor(COLORREF* color)
{
    if (color)
        *color = m_borderColor;
    return m_borderFlag;
}

int CPDE_FormatToolsImpl::GetFillColor(COLORREF* color)
{
    if (color)
        *color = m_fillColor;
    return m_fillFlag;
}

int CPDE_FormatToolsImpl::IsFormatToolbarVisible()
{
    CReader_Toolbar* bar = FormatToolbar();
    return bar ? bar->IsVisible() : 0;
}

void CPDE_FormatToolsImpl::ShowFormatToolbar(int show, int which)
{
    if (which != 0 && which != 1)
        return;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    CReader_Toolbar* bar = ui ? ui->FindToolBar(QByteArrayLiteral("Format"), nullptr, 0) : nullptr;
    // Both sides are reduced to true or false, since any nonzero int counts as shown. A bar
    // already in the wanted state is left alone, so a repeated show does not activate it again.
    if (!bar || (bar->IsVisible() != 0) == (show != 0))
        return;
    ui->ShowToolBar(bar, show);
    if (show)
        ui->ActivateToolBar(bar);
}

IPDE_Module* CPDE_FormatToolsImpl::GetToolbarModule()
{
    return Module();
}

// The table holds addresses of this object's members, so it is built on each call. Callers can
// read or write through the result; null means the number has no switch.
int* CPDE_FormatToolsImpl::FeatureSwitch(int feature)
{
    int* switches[21] = {nullptr, &m_feature1, &m_feature2, &m_feature3, &m_feature4, &m_feature5,
        &m_feature6, &m_feature7, &m_feature8, &m_feature9, &m_feature10, &m_feature11,
        &m_feature12, &m_feature13, &m_feature14, &m_feature15, &m_feature16, &m_feature17,
        &m_feature18, &m_feature19, &m_feature20};
    return feature >= 1 && feature <= 20 ? switches[feature] : nullptr;
}

void CPDE_FormatToolsImpl::EnableAllFeatures(int on)
{
    // The loop runs one past the last switch; EnableFeature ignores 21 because FeatureSwitch
    // returns null for it.
    for (int feature = 1; feature <= 21; ++feature)
        EnableFeature(feature, on);
    // Records the last setting made for all features together; a later EnableFeature on a single
    // one does not change it.
    m_allFeatures = on;
}

int CPDE_FormatToolsImpl::IsFeatureEnabled(int feature)
{
    int* s = FeatureSwitch(feature);
    // A number without a switch, such as 0 or 21, counts as enabled.
    return s ? *s : 1;
}

void CPDE_FormatToolsImpl::EnableFeature(int feature, int on)
{
    if (int* s = FeatureSwitch(feature))
        *s = on;
}

void CPDE_FormatToolsImpl::ShowFeatureButton(int feature, int show)
{
    // Features 1 to 3 (text colour, font name and font size) cannot be hidden this way.
    if (feature < 4 || feature > 20)
        return;
    CReader_Toolbar* bar = FormatToolbar();
    if (!bar)
        return;
    // The call takes a hide flag, hence the inverted value. The layout is redone only when it
    // returns nonzero, and the feature's switch is not involved.
    if (bar->HideButtonByCommand(qx::editing::formatFeatureCommand(feature), show ? 0 : 1))
        bar->UpdateLayout(0);
}

void CPDE_FormatToolsImpl::AddFontNames(const QStringList& names)
{
    if (names.isEmpty())
        return;
    QComboBox* list = FontNameList();
    if (!list)
        return;
    bool inserted = false;
    for (int i = 0; i < names.size(); ++i) {
        // MatchFixedString ignores case, so "arial" is skipped when "Arial" is already listed.
        if (list->findText(names[i], Qt::MatchFixedString) >= 0)
            continue;
        list->insertItem(i, names[i]);
        inserted = true;
    }
    if (inserted) {
        // A blank row with data -1 closes the added block at the top. Two new names take rows 0
        // and 1 and the blank gets row 2. When every name was already listed, no blank is added.
        list->insertItem(static_cast<int>(names.size()), QString());
        list->setItemData(static_cast<int>(names.size()), -1);
    }
}

void CPDE_FormatToolsImpl::RemoveFontNames(const QStringList& names)
{
    if (names.isEmpty())
        return;
    QComboBox* list = FontNameList();
    if (!list)
        return;
    // Works by position and uses only the number of names, not their text. The "<=" gives one
    // extra round for the blank row of AddFontNames: two names remove three rows. The count test
    // ends the loop early on a shorter list.
    for (qsizetype i = 0; i <= names.size() && list->count() > 0; ++i)
        list->removeItem(0);
}

int CPDE_FormatToolsImpl::FindFontName(QString name)
{
    QComboBox* list = FontNameList();
    if (!list)
        return 0;
    return list->findText(aliasedFontName(name), Qt::MatchFixedString);
}

int CPDE_FormatToolsImpl::GetFontNameCount()
{
    QComboBox* list = FontNameList();
    // -1 tells a missing list from an empty one, which gives 0.
    return list ? list->count() : -1;
}

QString& CPDE_FormatToolsImpl::GetFontNameAt(QString& out, int index)
{
    QComboBox* list = FontNameList();
    out = list ? list->itemText(index) : QString();
    return out;
}

CReader_ToolbarHandler* CPDE_FormatToolsImpl::GetFormatToolbarHandler()
{
    CPDE_FormatToolModule* module = Module();
    return module ? module->GetFormatToolbarHandler() : nullptr;
}

void CPDE_FormatToolsImpl::QueryObjectCommand(int kind, int* enabled)
{
    // Without a receiver *enabled is not written, so the caller must set it beforehand.
    if (m_notify)
        m_notify->QueryObjectCommand(kind, enabled);
}

void CPDE_FormatToolsImpl::AlignObjects(int how)
{
    if (m_notify)
        m_notify->AlignObjects(how);
}

void CPDE_FormatToolsImpl::CenterObjects(int how)
{
    if (m_notify)
        m_notify->CenterObjects(how);
}

void CPDE_FormatToolsImpl::DistributeObjects(int how)
{
    if (m_notify)
        m_notify->DistributeObjects(how);
}

IPDE_FormatTools* GetFormatTools(IPDE_App* app)
{
    auto* module = app
        ? dynamic_cast<CPDE_FormatToolModule*>(app->GetModuleByName(QByteArrayLiteral("Toolbar")))
        : nullptr;
    // The tools are reached through the toolbar handler, so the result stays null until
    // SetFormatTools has been called on it, even when the module exists.
    CPDE_FormatToolbarHandler* handler = module ? module->GetFormatToolbarHandler() : nullptr;
    return handler ? handler->GetFormatTools() : nullptr;
}
