// The receivers of the format and property toolbars while free text is edited in place: each
// change becomes one setter call of the editing handler, then the keyboard focus goes back to
// the page window.
#pragma once

#include "annot/annot_handler.h"
#include "editing/format_tools.h"

#include <QImage>

#include <memory>

class CPDE_FreeTextAnnotBaseAnnotHandler;
class IPDE_App;

class CPDE_FreeTextAnnotFormatToolsNotify : public IPDE_FormatToolsNotify {
public:
    CPDE_FreeTextAnnotFormatToolsNotify(
        IPDE_FormatTools* tools, CPDE_FreeTextAnnotBaseAnnotHandler* handler)
        : m_handler(handler)
        , m_tools(tools)
    {}
    virtual ~CPDE_FreeTextAnnotFormatToolsNotify() = default;

    void SetFontName(QString faceName, QString englishName) override;
    void SetFontSize(float size) override;
    void SetTextColor(COLORREF color) override;
    void SetBorderColor(COLORREF color, int flag) override;
    void SetFillColor(COLORREF color, int noFill) override;
    void SetBold(int bold, int uniform) override;
    void SetItalic(int italic, int uniform) override;
    void SetAlignment(int alignment) override;
    void SetCharSpacing(float spacing) override;
    void SetHorzScale(int percent) override;
    void SetLineLeading(float leading) override;
    void SetUnderline(int on) override;
    void SetStrikeOut(int on) override;
    // Any nonzero flag is superscript; subscript only for flag 1.
    void SetSuperscript(int on) override;
    void SetSubscript(int on) override;
    void IncreaseIndent() override {}
    void DecreaseIndent() override {}
    void SetWordSpacing(float) override {}
    void AlignObjects(int) override {}
    void CenterObjects(int) override {}
    void DistributeObjects(int) override {}
    void SetWritingDirection(int direction) override;
    // Leaves the caller's flag as it is.
    void QueryObjectCommand(int, int*) override {}
    void OnBorderColorClicked(int*) override {}
    void OnFillColorClicked(int* which) override
    {
        if (which)
            *which = 1;
    }
    // The style's opacity.
    void ApplyAnnotStyle(PDE_AnnotStyle style) override;
    void ReservedHook(int) override {}

private:
    CPDE_FreeTextAnnotBaseAnnotHandler* m_handler;
    IPDE_FormatTools* m_tools;
};

// Only the opacity acts; the tracking brackets are ignored, so each change is its own step.
class CPDE_FreeTextAnnotPropertyTools_Notify : public IPDE_PropertyToolsNotify {
public:
    CPDE_FreeTextAnnotPropertyTools_Notify(
        IPDE_App* app, CPDE_FreeTextAnnotBaseAnnotHandler* handler)
        : m_app(app)
        , m_handler(handler)
    {}
    virtual ~CPDE_FreeTextAnnotPropertyTools_Notify() = default;

    void OnColorChanged(COLORREF) override {}
    void OnOpacityChanged(int percent) override;
    void Reserved(int) override {}
    void OnTrackingBegin() override {}
    void OnTrackingEnd() override {}

private:
    IPDE_App* m_app;
    CPDE_FreeTextAnnotBaseAnnotHandler* m_handler;
};

// The area and pixel colours of a bitmap placed at an offset in the caller's pixels; empty and
// black without one.
class CPDE_FreeTextAnnotImageSource : public CPDE_AnnotImageSrc {
public:
    // Right and bottom are the last column and row.
    IntRect GetSourceRect() override;
    std::uint32_t GetColorAt(int x, int y) override;

    void SetBitmap(std::unique_ptr<QImage> bitmap, int x, int y);

private:
    std::unique_ptr<QImage> m_bitmap;
    int m_x = 0;
    int m_y = 0;
};
