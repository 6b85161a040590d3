/*
 * Wraps one edit engine, created with the label and deleted with it, as a static text window. On
 * creation the style flags become engine settings; later calls pass text, font size and the client
 * rectangle on to the engine. The same laid-out text is then either drawn on a device or written
 * as content-stream text. Where the engine is tested and found null, setters do nothing and
 * getters give zero or an empty value.
 */
#include "widgets/label.h"

#include "richtext/edit.h"
#include "richtext/edit_draw.h"
#include "widgets/edit_app_stream.h"
#include "widgets/edit_ctrl.h"
#include "widgets/font_map.h"

CPWL_Label::CPWL_Label()
    : m_pEdit(IFX_Edit::CreateEdit())
{}

CPWL_Label::~CPWL_Label()
{
    IFX_Edit::DeleteEdit(m_pEdit);
}

QByteArray CPWL_Label::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Label");
}

void CPWL_Label::OnCreated()
{
    SetParamByFlag();
    const PWL_CREATEPARAM cp = GetCreationParam();
    SetFontSize(cp.fFontSize);
    if (!m_pEdit)
        return;
    m_pEdit->SetFontMap(cp.pFontMap, cp.nFontIndex);
    m_pEdit->Initialize();
    // Overflowing text needs the empty clip and the engine's overflow mode together;
    // DrawThisAppearance tests the same flag and must stay in step.
    if (HasFlag(PES_TEXTOVERFLOW)) {
        SetClipRect({});
        m_pEdit->SetTextOverflow(true, true);
    }
}

void CPWL_Label::SetParamByFlag()
{
    if (!m_pEdit)
        return;
    // Left and top are tested first; the alignment bits hold over the direction's alignment.
    const bool aligned = HasFlag(PES_LEFT | PES_RIGHT | PES_MIDDLE);
    // The order decides when several bits are set: middle wins over right, and no bit at all gives
    // 0, the same as left.
    m_pEdit->SetAlignmentH(HasFlag(PES_LEFT) ? 0
            : HasFlag(PES_MIDDLE)            ? 1
            : HasFlag(PES_RIGHT)             ? 2
                                             : 0,
        true);
    m_pEdit->SetAlignmentV(HasFlag(PES_TOP) ? 0
            : HasFlag(PES_CENTER)           ? 1
            : HasFlag(PES_BOTTOM)           ? 2
                                            : 0,
        true);
    // The mask character is set only when the flag is present; nothing here clears it.
    if (HasFlag(PES_PASSWORD))
        m_pEdit->SetPasswordChar(u'*', true);
    m_pEdit->SetMultiLine(HasFlag(PES_MULTILINE), true);
    m_pEdit->SetAutoReturn(HasFlag(PES_AUTORETURN), true);
    m_pEdit->SetAutoFontSize(HasFlag(PWL_STYLE_AUTOFONTSIZE), true);
    m_pEdit->SetAutoScroll(HasFlag(PES_AUTOSCROLL), true);
    m_pEdit->SetAutoSizeAllSteps(HasFlag(PLS_AUTOSIZEALLSTEPS));
    // With an explicit alignment the direction goes straight to the engine. SetTextDirection is
    // virtual, so an override takes part only when no horizontal alignment bit is set.
    if (aligned)
        m_pEdit->SetDirectionRTL(HasFlag(PWL_STYLE_RTL) ? 1 : 0, true, true);
    else
        SetTextDirection(HasFlag(PWL_STYLE_RTL), true);
}

void CPWL_Label::SetTextDirection(bool rtl, bool wholeText)
{
    SetEditTextDirection(m_pEdit, rtl, wholeText, false);
}

float CPWL_Label::GetFontSize() const
{
    return m_pEdit ? m_pEdit->GetFontSize() : 0.0f;
}

void CPWL_Label::SetFontSize(float size)
{
    if (m_pEdit)
        m_pEdit->SetFontSize(size, true);
}

// The engine lays out inside its plate, so the plate has to follow every change of the client
// rectangle.
void CPWL_Label::RePosChildWnd()
{
    if (m_pEdit)
        m_pEdit->SetPlateRect(GetClientRect(), true, 0);
}

void CPWL_Label::SetText(const QString& text)
{
    if (m_pEdit)
        m_pEdit->SetText(text, 1, nullptr, nullptr, 0);
}

QString CPWL_Label::GetText() const
{
    return m_pEdit ? m_pEdit->GetText() : QString();
}

std::int32_t CPWL_Label::GetTotalWords() const
{
    return m_pEdit ? m_pEdit->GetTotalWords() : 0;
}

PWL_FloatRect CPWL_Label::GetContentRect() const
{
    return m_pEdit ? m_pEdit->GetContentRect() : PWL_FloatRect();
}

void CPWL_Label::SetLimitChar(std::int32_t limit)
{
    if (m_pEdit)
        m_pEdit->SetLimitChar(limit, true);
}

void CPWL_Label::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    // The base draws first so that the text lies on top.
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    if (!m_pEdit)
        return;
    const bool overflow = HasFlag(PES_TEXTOVERFLOW);
    // Normally only the visible words are drawn, clipped to the client. With overflow both limits
    // are dropped, since a range or clip would cut off the text that is meant to run outside.
    const CFVT_WordRange range = m_pEdit->GetVisibleWordRange();
    DrawEditContent(device, user2Device, m_pEdit, ColorToARGB(GetTextColor(), GetTransparency()),
        ColorToARGB(GetTextStrokeColor(), GetTransparency()),
        overflow ? PWL_FloatRect() : GetClientRect(), {0, 0}, overflow ? nullptr : &range);
}

QByteArray CPWL_Label::GetTextAppearanceStream(const PWL_FloatPoint& offset) const
{
    if (!m_pEdit)
        return {};
    return GetEditTextBlock(m_pEdit, offset, GetTextColor());
}

void CPWL_Label::GetThisAppearanceStream(QByteArray& buffer)
{
    // The buffer is appended to, and later operators paint over earlier ones, so the window's own
    // appearance must come before the text.
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    buffer += GetTextAppearanceStream({0, 0});
}
