// CPDE_InkAnnot: the freehand comment ("Ink"): its strokes (/InkList), drawn with the colour,
// width and opacity of the comment; its XFDF form is an "inklist" of "gesture" elements, each
// "x,y;x,y;...". CPDE_InkAnnotHandler is its handler: a comment that moves and resizes with its
// strokes.
#pragma once

#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_annot_handler.h"

#include <vector>

class CPDE_InkAnnot : public CPDE_MarkupAnnot {
public:
    using CPDE_MarkupAnnot::CPDE_MarkupAnnot;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Ink"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Ink"); }
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // The strokes as round-capped paths; "Rect" grows to hold them.
    void UpdateAppearance() override;
    // The strokes follow the rectangle.
    void OnRectChanged(const Matrix& matrix, const Rect& oldRect, const Rect& newRect) override;

    using Stroke = std::vector<qx::pdfcore::Point>;
    std::vector<Stroke> GetStrokes();
    void SetStrokes(const std::vector<Stroke>& strokes);
};

class CPDE_InkAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    using CPDE_MarkupAnnotHandler::CPDE_MarkupAnnotHandler;

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    QByteArray GetSubtype() override { return QByteArrayLiteral("Ink"); }
    QByteArray GetName() override { return QByteArrayLiteral("Pencil tool"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;
};
