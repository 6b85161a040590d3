// CPDE_DrawingAnnotToolBase: what every drawing tool shares: Ctrl+Z and Ctrl+Shift+Z on the
// active document, staying current on a document switch only where comments may be changed, the
// "Annotation" selection and pointer handlers, and clearing the selection and focus of every
// document (repainting the tool's subtype) when the tool comes and goes; for the tools' own
// drags, the marquee selection, the return to the "Annot" tool and the steps that finish a new
// comment (stamps, pop-up, undo step).
#pragma once

#include "host/tool.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

class CPDE_DateTime;
class CPDE_MarkupAnnot;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

class CPDE_DrawingAnnotToolBase : public IPDE_Tool {
public:
    explicit CPDE_DrawingAnnotToolBase(IPDE_App* app)
        : m_app(app)
    {}

    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

protected:
    // Mouse-message key flags.
    static constexpr unsigned kMouseFlagShift = 0x4;
    static constexpr unsigned kMouseFlagControl = 0x8;

    // Every open document: no selection, no focus, its annotations of `subtype` repainted.
    void resetDocuments(const QByteArray& subtype);
    // The document of the view's page loses its focus and selection: a new shape starts.
    static void clearSelectionOf(IPDE_PageView* pv);
    // The marquee `rect` as the only drag mark.
    void showMarquee(IPDE_PageView* pv, const qx::pdfcore::IntRect& rect);
    // Ends a marquee: its area repainted, the drag marks gone, the comments of `subtype` it
    // touches selected.
    void selectInMarquee(
        IPDE_PageView* pv, const QByteArray& subtype, const qx::pdfcore::IntRect& rect);
    // Back to the "Annot" tool unless the drawing tools stay selected.
    void leaveUnlessKept();
    // The new comment's author (of `section`), subject, creation date and appearance; answers the
    // date.
    CPDE_DateTime stampNewAnnot(CPDE_MarkupAnnot* annot, IPDE_PEDocument* doc,
        const QString& section, const QString& subject);
    // The new comment's pop-up at its centre, its dictionary added to the page; answers that
    // dictionary (null without a pop-up).
    qx::pdfcore::Object addNewPopup(IPDE_PEPage* page, CPDE_MarkupAnnot* annot);
    // One creation step named `name` with the pop-up and date; the comment becomes known to the
    // comment list.
    void recordCreation(IPDE_PEPage* page, IPDE_PEDocument* doc, CPDE_MarkupAnnot* annot,
        const QString& name, const qx::pdfcore::Object& popupDict, const CPDE_DateTime& date);

    IPDE_App* m_app;
};
