// CPDE_FreeTextAnnot: the editor object of one FreeText annotation. One class serves the three
// kinds told apart by "IT": the typewriter, the text box and the callout. Every property is read
// from the dictionary on each request; only the border colour is cached.
#pragma once

#include "annot/markup/markup_annot.h"

class CPDE_FreeTextAnnotEdit;
class FontAliasArray;
struct FontAliasPair;

enum class FreeTextKind { TextBox = 0, Typewriter = 1, Callout = 2 };

inline const QString kFreeTextTextBoxSection = QStringLiteral("Annotation\\Freetext\\TextBox");
inline const QString kFreeTextTypeWriterSection =
    QStringLiteral("Annotation\\Freetext\\TypeWriter");
inline const QString kFreeTextCallOutSection = QStringLiteral("Annotation\\Freetext\\CallOut");

// The kind of a FreeText dictionary by its "IT" (case-sensitive).
FreeTextKind GetFreeTextKindOfDict(const qx::pdfcore::Object& annotDict);

class CPDE_FreeTextAnnot : public CPDE_MarkupAnnot {
public:
    CPDE_FreeTextAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    ~CPDE_FreeTextAnnot() override;

    using CPDE_MarkupAnnot::GetRotate;

    QByteArray GetSubtype() override { return QByteArrayLiteral("FreeText"); }
    QString GetMarkupTypeName() override { return QStringLiteral("FreeText"); }
    // "TextBox", "TypeWriter" or "CallOut".
    virtual QByteArray GetIntentName();
    // The framework's kind: the intent name.
    QByteArray GetKindName() override { return GetIntentName(); }
    // Callouts and cloudy boxes are larger than their text: the framework resizes the text.
    BOOL HasContentRect() override;
    Rect GetContentRect() override;
    float GetMinWidth() override;
    float GetMinHeight() override;
    virtual BOOL ResizesByInnerRect();
    virtual Rect GetInnerRect();
    virtual float GetInnerMinWidth();
    virtual float GetInnerMinHeight();
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // With "DA": RegenerateAppearance(0, none).
    void UpdateAppearance() override;
    // A missing "DA", or one without a font ("Tf" with a name and a size not below 0), becomes
    // the default: Helvetica 12, the colour the old one gave or black. True when it was written.
    BOOL EnsureDefaultAppearance();
    int GetAppearancePropertyMask() override;
    int GetGeneralPropertyMask() override { return 99; }
    // The callout's line and differences follow a move or resize.
    void OnRectChanged(const Matrix& matrix, const Rect& oldRect, const Rect& newRect) override;
    void SetColor(COLORREF color, BOOL ignored) override;
    BOOL GetColor(COLORREF* out) override;
    // The fill colour "C".
    void SetInteriorColor(COLORREF color, int noFill) override;
    BOOL GetInteriorColor(COLORREF* out, BOOL* noFill) override;
    // Writes the kind's tool defaults into its section; `flag` is not used.
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
    BOOL WriteDefaultBorderType(IReader_RegistryManager* store, const QString& section);
    // Carries the pop-up and the rotation of the page change along.
    void MoveRelatedToPage(IPDE_PEPage* source, IPDE_PEPage* target) override;
    static QByteArray GetLineEndingName(int style);

    FreeTextKind GetKind();
    int GetAlignment();
    void SetAlignment(int alignment);
    int GetRotate();
    float GetFontSize() { return GetTextFontSize(); }

    // "CL": start, optional knee, end.
    void GetCalloutStart(qx::pdfcore::Point* out);
    void GetCalloutKnee(qx::pdfcore::Point* out);
    void GetCalloutEnd(qx::pdfcore::Point* out);
    BOOL HasCalloutKnee();
    void SetCalloutLine(const qx::pdfcore::Point& start, const qx::pdfcore::Point& knee,
        const qx::pdfcore::Point& end);
    void SetCalloutLineNoKnee(const qx::pdfcore::Point& start, const qx::pdfcore::Point& end);

    // "RD" as x0 left, y0 bottom, x1 right, y1 top; all zero when missing.
    void GetRD(Rect* out);
    BOOL HasRD();
    void SetRD(const Rect& rd);

    QByteArray GetDefaultStyle();
    // "DS" from the module's current text format and "DA"'s size.
    void UpdateDefaultStyle();

    // The non-stroking colour of "DA"; 255 (red) without one.
    COLORREF GetBorderColor();
    void SetBorderColor(COLORREF color);
    BOOL GetFillColor(COLORREF* out);
    void RemoveFillColor();
    void SetFontAndSize(const QByteArray& fontName, float size);

    // 0 unknown, 1 solid, 2..7 dash presets 1..6, 8 and 9 cloudy of intensity 1 and 2.
    BOOL GetBorderTypeIndex(int* out);
    void SetBorderTypeIndex(int index);
    BOOL IsSmartFill();
    BOOL IsCloudy();

    // The rectangle the text is laid out in.
    void GetTextRect(Rect* out);
    // The outer rectangle for a text rectangle; `recompute` places the callout's knee and end
    // for it first.
    void RectFromTextRect(Rect* out, const Rect& textRect, BOOL recompute);
    // "Rect", raised to the minimum sizes where it is short.
    void SetRectWithMinimum(const Rect& rect);
    // "Contents" with every CR LF made a CR.
    void SetContentsText(const QString& text);

    // ---- Callout layout ----
    float GetKneeOffset();
    // The bounding box of the annotation's page.
    Rect GetPageBox();
    // Pulls the start point, the box and the line onto the page; 1 when it wrote "Rect" and "RD".
    BOOL KeepCalloutOnPage(const Rect& newRect, const Rect& differences);
    // The box and line laid out again before an appearance rebuild (`fit`: after the text
    // changed).
    void LayoutCallout(BOOL fit, CPDE_FreeTextAnnotEdit* host);
    void TransformGeometry(const Matrix& matrix, const Rect& oldRect, const Rect& newRect);

    // ---- Appearance ----
    // Lays a callout out, then rebuilds the normal appearance from the rich text (through
    // `host` when one is open, else a temporary one).
    void RegenerateAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* host);
    void BuildTextBoxAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* host);
    void BuildTypewriterAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* host);
    void BuildCalloutAppearance(BOOL fit, CPDE_FreeTextAnnotEdit* host);
    // Enters the font under its alias in the normal appearance's font resources.
    void AddFontResource(const FontAliasPair& entry);
    // The dash operator of "Border" or "BS" "D"; empty without dashes.
    QByteArray DashOperator();
    // "DS" as UpdateDefaultStyle writes it.
    QByteArray MakeDefaultStyle();

    CPDE_MarkupAnnotDashPattern m_dashPresets[6];
    int m_borderColorCache = -1;
    int m_bNewAnnot = 0;

private:
    int borderWidth();
    int rotation360();
    // The content of the live edit (or of `host`), for the layout of a cloudy box and a fit.
    Rect liveTextRect(CPDE_FreeTextAnnotEdit* host, BOOL fit);
    void writeAppearance(
        CPDE_FreeTextAnnotEdit* host, const QByteArray& drawing, const FontAliasArray& fonts);
};
