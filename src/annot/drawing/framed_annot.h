// CPDE_DrawingAnnotFramed: what the rectangle and oval comments share: the drawn rectangle
// inside "Rect" ("RD"), the hover flag of hidden shapes, the pop-up anchor, the appearance built
// around a shape path (or its cloud), the shape's XFDF attributes and the tool defaults.
#pragma once

#include "annot/markup/markup_annot.h"

// The border attributes of a drawing comment's XFDF: "style" (first, or last with `styleLast`),
// "width" and "dashes"; the import answers the "style" text in lower case (empty without one).
void ExportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element, bool styleLast);
QString ImportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element);

class CPDE_DrawingAnnotFramed : public CPDE_MarkupAnnot {
public:
    CPDE_DrawingAnnotFramed(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);

    int GetAppearancePropertyMask() override { return 2503; }
    int GetGeneralPropertyMask() override { return 99; }
    // The pop-up anchor: the middle of the drawn rectangle's right edge.
    void GetCenter(qx::pdfcore::Point* out) override;
    void UpdateAppearance() override;
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // Writes the look into the shape's own tool section whatever the section.
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;

    // "Rect" := the rectangle grown by the current "RD" margins.
    virtual void SetDrawnRect(const Rect& rect);
    // "Rect" shrunk by "RD".
    virtual Rect GetDrawnRect();
    // "RD" as [left bottom right top].
    virtual void SetRectDifferences(const Rect& margins);
    // Zero margins when "RD" is absent.
    virtual Rect GetRectDifferences();

    // The registry section of the shape's tool.
    virtual QString GetToolSection() const = 0;

    // 1 while the pointer is over the annotation (and at creation unless NoView is set).
    int GetHover() const { return m_hover; }
    void SetHover(int hover) { m_hover = hover; }

protected:
    // How a shape writes its appearance.
    struct AppearanceStyle {
        const char* widthEnd;  // after "%d w": " " or "\n"
        int defaultOpacity;    // percent without "CA"
        bool closePath;        // "h\n" before the paint operator
    };
    virtual AppearanceStyle appearanceStyle() const = 0;
    // The outline of the shape inscribed in `rect`.
    virtual QByteArray shapePath(const Rect& rect) = 0;
    // The cloud around `drawn` with `count` points; its bounds into `box`.
    virtual QByteArray cloudPath(const Rect& drawn, int count, Rect* box) = 0;
    // Whether the markup attributes come before the shape's in the XFDF export.
    virtual bool markupAttributesFirst() const = 0;

private:
    Object m_dict;
    int m_hover = 1;
};
