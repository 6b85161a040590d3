// The receiver of the format toolbar's changes while a content-editing tool is current: each
// change goes to the edit tool, then to the add-text tool.
#pragma once

#include "editing/format_tools.h"

#include <vector>

class CPDE_CE_EditToolHandler;
class IPDE_App;

class CPDE_CE_Notify : public IPDE_FormatToolsNotify {
public:
    explicit CPDE_CE_Notify(IPDE_App* app)
        : m_app(app)
    {}

    void SetFontName(QString faceName, QString englishName) override;
    void SetFontSize(float size) override;
    void SetTextColor(COLORREF color) override;
    void SetBorderColor(COLORREF, int) override {}
    void SetFillColor(COLORREF, int) override {}
    void SetBold(int bold, int uniform) override;
    void SetItalic(int italic, int uniform) override;
    void SetAlignment(int alignment) override;
    void SetCharSpacing(float spacing) override;
    void SetHorzScale(int percent) override;
    void SetLineLeading(float leading) override;
    void SetUnderline(int on) override;
    void SetStrikeOut(int on) override;
    void SetSuperscript(int on) override;
    void SetSubscript(int on) override;
    void IncreaseIndent() override;
    void DecreaseIndent() override;
    void SetWordSpacing(float) override {}
    void AlignObjects(int) override {}
    void CenterObjects(int) override {}
    void DistributeObjects(int) override {}
    void SetWritingDirection(int) override {}
    void QueryObjectCommand(int, int*) override {}
    void OnBorderColorClicked(int*) override {}
    void OnFillColorClicked(int*) override {}
    void ApplyAnnotStyle(PDE_AnnotStyle) override {}
    void ReservedHook(int) override {}
    virtual ~CPDE_CE_Notify() = default;

    // The text tools a change goes to, in order: the edit tool, then the add-text tool.
    std::vector<CPDE_CE_EditToolHandler*> Targets() const;

private:
    template <typename F> void ForEachTool(F&& f) const
    {
        for (CPDE_CE_EditToolHandler* tool : Targets())
            f(tool);
    }

    IPDE_App* m_app;
};
