/*
 * Passes toolbar changes made during in-place editing of free text to the editing handler, and
 * supplies the area and pixel colours of a bitmap placed at an offset. Each toolbar method calls a
 * handler setter first and returns the focus to the page last. The font, bold and italic methods
 * also work on the toolbar before the handler is called. The image source keeps its bitmap and
 * offset together, and both queries work from them.
 */
#include "annot/freetext/freetext_notify.h"

#include "annot/freetext/freetext_base_handler.h"

void CPDE_FreeTextAnnotFormatToolsNotify::SetFontName(QString faceName, QString englishName)
{
    (void)englishName;
    // Characters that the local 8-bit encoding cannot hold do not survive this conversion.
    const QByteArray name = faceName.toLocal8Bit();
    if (m_tools) {
        // Detaching and attaching again happens before the handler call, so this object is the
        // registered receiver when the handler runs.
        m_tools->SetNotify(nullptr);
        m_tools->SetNotify(this);
    }
    m_handler->SetFontName(name);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetFontSize(float size)
{
    m_handler->SetFontSize(size);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetTextColor(COLORREF color)
{
    m_handler->SetTextColor(color);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetBorderColor(COLORREF color, int flag)
{
    (void)flag;
    m_handler->SetBorderColor(color);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetFillColor(COLORREF color, int noFill)
{
    m_handler->SetFillColor(color, noFill);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetBold(int bold, int uniform)
{
    (void)uniform;
    // The toolbar gets the new state with a fixed 1, whatever uniform value came in; the handler
    // gets the flag alone.
    if (m_tools)
        m_tools->SetBold(bold, 1);
    m_handler->SetBold(bold);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetItalic(int italic, int uniform)
{
    (void)uniform;
    if (m_tools)
        m_tools->SetItalic(italic, 1);
    m_handler->SetItalic(italic);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetAlignment(int alignment)
{
    m_handler->SetAlignment(alignment);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetCharSpacing(float spacing)
{
    m_handler->SetCharSpacing(spacing);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetHorzScale(int percent)
{
    m_handler->SetHorzScale(percent);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetLineLeading(float leading)
{
    m_handler->SetLineLeading(leading);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetUnderline(int on)
{
    m_handler->SetUnderline(on);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetStrikeOut(int on)
{
    m_handler->SetStrikeOut(on);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetSuperscript(int on)
{
    // Both script buttons write the same value: 1 superscript, 2 subscript, 0 neither. Switching
    // one on therefore replaces the other, and switching either off clears both.
    m_handler->SetScriptType(on ? 1 : 0);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetSubscript(int on)
{
    m_handler->SetScriptType(on == 1 ? 2 : 0);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::SetWritingDirection(int direction)
{
    // Without a handler nothing happens, not even the return of focus.
    if (!m_handler)
        return;
    m_handler->SetWritingDirection(direction);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotFormatToolsNotify::ApplyAnnotStyle(PDE_AnnotStyle style)
{
    if (!m_handler)
        return;
    m_handler->SetOpacity(style.opacity);
    m_handler->ReturnFocusToPage();
}

void CPDE_FreeTextAnnotPropertyTools_Notify::OnOpacityChanged(int percent)
{
    (void)m_app;
    if (!m_handler)
        return;
    m_handler->SetOpacity(percent);
    m_handler->ReturnFocusToPage();
}

// ---- Image source ----

CPDE_FreeTextAnnotImageSource::IntRect CPDE_FreeTextAnnotImageSource::GetSourceRect()
{
    if (!m_bitmap || m_bitmap->isNull())
        return {};
    // The edges are inclusive, hence the minus one: a 20 by 10 bitmap at (5, 7) gives 5, 7, 24,
    // 16.
    return {m_x, m_y, m_x + m_bitmap->width() - 1, m_y + m_bitmap->height() - 1};
}

std::uint32_t CPDE_FreeTextAnnotImageSource::GetColorAt(int x, int y)
{
    // The caller's position is moved into bitmap coordinates before the bounds check; a position
    // outside gives 0, the same value as a black pixel.
    if (!m_bitmap || !m_bitmap->valid(x - m_x, y - m_y))
        return 0;
    const QRgb argb = m_bitmap->pixel(x - m_x, y - m_y);
    // Red goes into the lowest byte, as in a COLORREF, and alpha is dropped: red 0x12, green 0x34,
    // blue 0x56 become 0x563412.
    return std::uint32_t(qRed(argb)) | (std::uint32_t(qGreen(argb)) << 8) |
        (std::uint32_t(qBlue(argb)) << 16);
}

// Takes ownership and frees the bitmap held before; a null bitmap makes the source empty.
void CPDE_FreeTextAnnotImageSource::SetBitmap(std::unique_ptr<QImage> bitmap, int x, int y)
{
    m_bitmap = std::move(bitmap);
    m_x = x;
    m_y = y;
}
