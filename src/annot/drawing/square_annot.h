// CPDE_DrawingAnnotSquare: the rectangle comment ("Square"): its drawn rectangle inside "Rect"
// ("RD"), its normal appearance, its XFDF attributes and its tool defaults.
#pragma once

#include "annot/markup/markup_annot.h"

class CPDE_DrawingAnnotSquare : public CPDE_MarkupAnnot {
public:
    CPDE_DrawingAnnotSquare(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);

    QByteArray GetSubtype() override { return QByteArrayLiteral("Square"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Square"); }
    int GetAppearancePropertyMask() override { return 2503; }
    int GetGeneralPropertyMask() override { return 99; }
    // The pop-up anchor: the middle of the drawn rectangle's right edge.
    void GetCenter(qx::pdfcore::Point* out) override;
    void UpdateAppearance() override;
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // Writes the look into "Annotation\Square" whatever the section.
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;

    // "Rect" := the rectangle grown by the current "RD" margins.
    virtual void SetDrawnRect(const Rect& rect);
    // "Rect" shrunk by "RD".
    virtual Rect GetDrawnRect();
    // "RD" as [left bottom right top].
    virtual void SetRectDifferences(const Rect& margins);
    // Zero margins when "RD" is absent.
    virtual Rect GetRectDifferences();

    // 1 while the pointer is over the annotation (and at creation unless NoView is set).
    int GetHover() const { return m_hover; }
    void SetHover(int hover) { m_hover = hover; }

private:
    Object m_dict;
    int m_hover = 1;
};

// The registry section of the rectangle tool.
inline constexpr char16_t kSquareToolSection[] = u"Annotation\\Square";
