// CPDE_LinkAnnot: the editor's object for one Link annotation: its destination (named ones
// looked up in the catalog's name tree), highlight mode, quadrilaterals, rotation, action and the
// normal appearance built from its border.
#pragma once

#include "annot/annot.h"

#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

class CPDE_LinkAnnot : public CPDE_Annot {
public:
    enum HighlightMode { kHighlightNone = 0, kHighlightInvert, kHighlightOutline, kHighlightPush };

    CPDE_LinkAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
        : CPDE_Annot(coreAnnot, page)
    {}

    Object GetDestArray() override;
    void UpdateAppearance() override { ResetAppearance(); }

    // The destination stored under `name` in the name tree of `category` (the catalog's older
    // /Dests dictionary for "Dests"); `node` receives the tree node that decided.
    static Object FindNamedDest(const qx::pdfcore::Document* document, const QByteArray& category,
        const QByteArray& name, Object* node = nullptr);
    // Appends the decoded keys of the category's name tree; 0 when there is no tree.
    static BOOL CollectNamedDests(const qx::pdfcore::Document* document, const QByteArray& category,
        std::vector<QString>& out);
    // The same keys with their stored bytes (text, raw key), in tree order.
    static BOOL CollectNamedDestKeys(const qx::pdfcore::Document* document,
        const QByteArray& category, std::vector<std::pair<QString, QByteArray>>& out);

    Object GetActionDict();
    void SetActionDict(const Object& action);
    int GetHighlightMode();
    void SetHighlightMode(int mode);
    // Appends one point per pair of numbers; answers the array (null without one).
    Object GetQuadPoints(std::vector<QPointF>& out);
    BOOL HasSingleQuad();
    // The first four points as QuadPoints and their bounding box as Rect.
    void SetQuadPoints(const std::vector<QPointF>& points);
    int GetRotation();
    void SetRotation(int rotation);

    // Rebuilds the normal appearance from the border, colour and shape.
    void ResetAppearance();
};

// The byte order of name-tree keys: unsigned bytes, a shorter common prefix first.
int CompareNameTreeKeys(const QByteArray& a, const QByteArray& b);
