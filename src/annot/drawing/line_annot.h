// CPDE_DrawingAnnotLine: the line comment ("Line"): its end points "L", the leader lines "LL"
// and "LLE" with the points derived from them, the caption drawn from "Contents" when "Cap" is
// set, its appearance, XFDF attributes and tool defaults. The arrow and distance classes differ
// only in the tool section their defaults go to.
#pragma once

#include "annot/markup/markup_annot.h"

#include <memory>

class CPWL_FontMap;
class FontAliasArray;
class IReader_RegistryManager;

class CPDE_DrawingAnnotLine : public CPDE_MarkupAnnot {
public:
    CPDE_DrawingAnnotLine(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    ~CPDE_DrawingAnnotLine() override;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Line"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Line"); }
    int GetAppearancePropertyMask() override { return 8071; }
    int GetGeneralPropertyMask() override { return 99; }
    // The pop-up anchor: the end point further right (the start point on a tie).
    void GetCenter(qx::pdfcore::Point* out) override;
    // "Cap" as a boolean.
    void SetCaption(BOOL caption) override;
    // With "Cap": its value, also into `out`; without: 0, `out` untouched.
    BOOL GetCaption(BOOL* out) override;
    void UpdateAppearance() override;
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // Writes the look into `flag` as a section ("Annot\Line" when empty or "1"); the intents
    // "LineArrow" and "LineDimension" choose "Annot\Arrow" and "Annot\Disatnce".
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;

    virtual void SetStartPoint(float x, float y);
    virtual qx::pdfcore::Point GetStartPoint();
    virtual void SetEndPoint(float x, float y);
    virtual qx::pdfcore::Point GetEndPoint();
    // The stroked line (the end points moved by |LL| to the side chosen by the sign of "LL").
    virtual qx::pdfcore::Point GetDrawnStartPoint();
    virtual qx::pdfcore::Point GetDrawnEndPoint();
    // Where the leader lines end (|LL| + LLE from the end points).
    virtual qx::pdfcore::Point GetLeaderStartTip();
    virtual qx::pdfcore::Point GetLeaderEndTip();
    // "L", null when missing.
    virtual Object GetLineArray();

    float GetLeaderLength();
    float GetLeaderExtension();
    QString GetContentsText();
    // An empty text removes "Contents".
    void SetContentsText(const QString& text);
    static int LoadCaptionDefault(IReader_RegistryManager* store, const QString& section);

    // 1 while the caption is edited in place: the appearance leaves it out.
    void SetCaptionHidden(int hidden) { m_captionHidden = hidden; }
    int GetCaptionHidden() const { return m_captionHidden; }
    // The fonts of the last caption drawn (null before the first appearance).
    const FontAliasArray* GetCaptionFonts() const { return m_fonts.get(); }

private:
    // The normal to the line on the side of "LL" and |LL|.
    qx::pdfcore::Point leaderNormal(float* length);
    // Appends the caption to `content`, grows `bounds` by its box and keeps its fonts.
    void appendCaption(QByteArray& content, qx::pdfcore::Rect& bounds);
    void writeCaptionFonts(const Object& stream);

    int m_captionHidden = 0;
    std::unique_ptr<FontAliasArray> m_fonts;
    // The document's font map when the host keeps none (the fonts of m_fonts live in it).
    std::unique_ptr<CPWL_FontMap> m_ownFontMap;
};

class CPDE_DrawingAnnotArrow : public CPDE_DrawingAnnotLine {
public:
    using CPDE_DrawingAnnotLine::CPDE_DrawingAnnotLine;
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
};

class CPDE_DrawingAnnotDistance : public CPDE_DrawingAnnotLine {
public:
    using CPDE_DrawingAnnotLine::CPDE_DrawingAnnotLine;
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
};

// The registry sections of the line and arrow tools and of distance lines.
inline constexpr char16_t kLineToolSection[] = u"Annot\\Line";
inline constexpr char16_t kArrowToolSection[] = u"Annot\\Arrow";
inline constexpr char16_t kDistanceSection[] = u"Annot\\Disatnce";
