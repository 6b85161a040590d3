// Shared by the comment-handler tests: a square-comment handler built on the comment handler
// base, whose objects answer their own subtype so that the dispatcher sends them to it.
#pragma once

#include "annot/markup/comment_annot.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_annot_handler.h"

#include "host/pe_document.h"

#include <QString>

#include <vector>

namespace qx::annot::test {

// A comment object that answers its PDF subtype and counts regenerated appearances.
class SquareComment : public CPDE_MarkupAnnot {
public:
    using CPDE_MarkupAnnot::CPDE_MarkupAnnot;
    QByteArray GetSubtype() override { return GetCoreSubtype(); }
    void UpdateAppearance() override { ++appearances; }
    int appearances = 0;
};

class SquareCommentHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit SquareCommentHandler(IPDE_App* app, QByteArray subtype = "Square")
        : CPDE_MarkupAnnotHandler(app)
        , subtype(std::move(subtype))
    {}
    BOOL IsInteractive(CPDE_Annot*) override { return 1; }
    BOOL IsToolSupported(const QByteArray&) override { return 0; }
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    QByteArray GetSubtype() override { return subtype; }
    QByteArray GetName() override { return "SquareComments"; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new SquareComment(core, page);
    }
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    QString* GetPropertiesTitle(QString* out, const QByteArray&) override
    {
        *out = QStringLiteral("Square Properties");
        return out;
    }

    QByteArray subtype;
};

// Text-markup comments (Highlight, Underline, ...) as the program's text-markup comment objects.
class TextMarkupHandler : public SquareCommentHandler {
public:
    TextMarkupHandler(IPDE_App* app, const QByteArray& subtype)
        : SquareCommentHandler(app, subtype)
    {}
    BOOL IsToolSupported(const QByteArray&) override { return toolSupported; }
    QByteArray GetName() override { return subtype + "Comments"; }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CPDE_CommentAnnot(core, page);
    }

    BOOL toolSupported = 0;
};

// Highlights under the handler name the selection tests use.
class HighlightCommentHandler : public TextMarkupHandler {
public:
    explicit HighlightCommentHandler(IPDE_App* app)
        : TextMarkupHandler(app, "Highlight")
    {}
    QByteArray GetName() override { return "Highlights"; }
};

// Squares every tool edits, moved by their body.
class MovableSquareHandler : public SquareCommentHandler {
public:
    using SquareCommentHandler::SquareCommentHandler;
    BOOL IsToolSupported(const QByteArray&) override { return 1; }
    int GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&) override { return 1; }
};

// The square comments of the document's first page, parsing it when needed.
template <typename Square = SquareComment> std::vector<Square*> squaresOf(IPDE_PEDocument* doc)
{
    std::vector<Square*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (!page)
        return out;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* annot = dynamic_cast<Square*>(page->GetAnnot(i)))
            out.push_back(annot);
    return out;
}

}  // namespace qx::annot::test
