// The services of the forms module "BaseForm" to the other modules: IBaseForm (collaborators of
// the widget handler, highlight and designer settings, shared-appearance counts), the form reset
// observer IBF_FormNotify, the design-time side of widgets IPDE_AnnotDesigner and the page-level
// form services IPDE_BasicForm.
#pragma once

#include "annot/annot_handler.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class CBF_InterForm;
class CPDE_Annot;
class IPDE_App;
class IPDE_PEDocument;

namespace qx::pdfcore {
// Pointers and references are all that this header needs of these three. IntRect and Rect, which
// the designer interface names as types, come with the includes.
class Document;
class InterForm;
class Object;
}  // namespace qx::pdfcore

using COLORREF = std::uint32_t;

// Observer of form resets (the signature module's).
class IBF_FormNotify {
public:
    // Virtual so that an implementation can be deleted through the interface; the same holds for
    // the other interfaces here.
    virtual ~IBF_FormNotify() = default;
    // Both calls get the form, so an observer that keeps state between them can tell which form it
    // belongs to.
    virtual void BeforeFormReset(CBF_InterForm* form) = 0;
    virtual void AfterFormReset(CBF_InterForm* form) = 0;
};

// The form filler's auto-complete service.
class IBF_AutoComplete {
public:
    virtual ~IBF_AutoComplete() = default;
    // 1 when the store cannot be opened or holds no entry.
    virtual BOOL IsEmpty() = 0;
    // Empties the store and saves it; 0 when it cannot be opened.
    virtual BOOL Clear() = 0;
    // Returns nothing, so the caller does not learn whether the file was written.
    virtual void SaveStore() = 0;
};

// The design-time side of widgets: the counterpart of the handler operation of the same name.
class IPDE_AnnotDesigner {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Rect = qx::pdfcore::Rect;

    virtual ~IPDE_AnnotDesigner() = default;
    // Has both an `out` argument and a returned pointer. It is pure like the other operations down
    // to IsInteractive, so every designer must supply it.
    virtual IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnDraw(const PDE_AnnotDrawArgs& args) = 0;
    virtual void OnAnnotAdded(CPDE_Annot* annot) = 0;
    virtual void OnAnnotLoaded(CPDE_Annot* annot) = 0;
    virtual void OnBeforeDelete(CPDE_Annot* annot) = 0;
    virtual void OnReleaseAnnot(CPDE_Annot* annot) = 0;
    virtual void DeleteAnnot(CPDE_Annot* annot) = 0;
    virtual void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    virtual void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) = 0;
    // The mouse operations from here to OnRButtonDblClk answer a BOOL, unlike OnMouseEnter and
    // OnMouseLeave, which report no result.
    virtual BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    // `zDelta` is signed, so the two wheel directions differ in sign.
    virtual BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
        short zDelta, const QPoint& point) = 0;
    virtual BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) = 0;
    virtual void OnDeselected(CPDE_Annot* annot) = 0;
    virtual void OnSelected(CPDE_Annot* annot) = 0;
    virtual BOOL OnSetFocus(CPDE_Annot* annot) = 0;
    virtual BOOL OnKillFocus(CPDE_Annot* annot) = 0;
    virtual BOOL IsInteractive(CPDE_Annot* annot) = 0;
    // The operations below the first twenty-two answer nothing by default, so that a tab-order
    // handler need only answer those.
    virtual BOOL AcceptsTool(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    virtual BOOL CanUseFormatTools(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    // The default answers 0 for every point, so a designer with handles of its own has to override
    // this along with the drag operations below.
    virtual int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
    {
        (void)pageView;
        (void)annot;
        (void)point;
        return 0;
    }
    // Both rectangles are const: an override can react to the new size and answer, but cannot
    // correct it through the arguments.
    virtual BOOL OnDragResize(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first)
    {
        (void)pageView;
        (void)annot;
        (void)previous;
        (void)next;
        (void)first;
        return 0;
    }
    // The three points give both the last step and the whole way. With press (10,10), previous
    // (14,10) and current (15,12), the step is (1,2) and the total (5,2). An override that moves
    // by steps must not add the total as well.
    virtual void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
    {
        (void)pageView;
        (void)annot;
        (void)handle;
        (void)press;
        (void)previous;
        (void)current;
        (void)first;
    }
    // Carries rectangles and no handle or points, so an override works from the difference between
    // `oldRect` and `newRect`.
    virtual void OnDragEnd(
        IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
    {
        (void)pageView;
        (void)annot;
        (void)oldRect;
        (void)newRect;
    }
    // There is no previous point here: the whole displacement is `release` minus `press`.
    virtual void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& release)
    {
        (void)pageView;
        (void)annot;
        (void)handle;
        (void)press;
        (void)release;
    }
    virtual void OnDragFinish(
        IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
    {
        (void)pageView;
        (void)annot;
        (void)rect;
        (void)offsetRect;
    }
    // Takes the same arguments as OnDragVertex but is a separate operation; overriding one leaves
    // the other with its empty default.
    virtual void OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
        const QPoint& press, const QPoint& release)
    {
        (void)pageView;
        (void)annot;
        (void)handle;
        (void)press;
        (void)release;
    }
    // Both page views are passed because the annotation changes pages. The default does nothing,
    // so without an override this call moves nothing.
    virtual void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect)
    {
        (void)source;
        (void)target;
        (void)annot;
        (void)oldRect;
        (void)newRect;
    }
    // Takes a Rect, where the drag operations above take IntRect.
    virtual void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
    {
        (void)pageView;
        (void)annot;
        (void)rect;
        (void)operation;
    }
    // Here the tool is an int, while CanUseFormatTools is asked with an annotation kind; a
    // designer with format tools has to answer both.
    virtual BOOL CanApplyFormatTool(int toolKind)
    {
        (void)toolKind;
        return 0;
    }
    virtual BOOL QueryFormatToolState(int state)
    {
        (void)state;
        return 0;
    }
    virtual void OnCommand(CPDE_Annot* annot, int commandId)
    {
        (void)annot;
        (void)commandId;
    }
    // A designer that answers nonzero here should override CopyToClipboard too, whose default
    // yields an empty node.
    virtual BOOL CanCopyAnnot(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    virtual BOOL CanCutAnnot(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    virtual BOOL QuerySelectionCapability(const QByteArray& kind)
    {
        (void)kind;
        return 0;
    }
    // An xml_node is a handle that does not own its data, so an override must return a node whose
    // xml_document outlives the call. The default is the empty node, which tests as false.
    virtual pugi::xml_node CopyToClipboard(CPDE_Annot* annot)
    {
        (void)annot;
        return {};
    }
    virtual CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
    {
        (void)item;
        (void)target;
        (void)targetRect;
        // Null tells the caller that no annotation was created.
        return nullptr;
    }
    // The default returns `out` without writing to it, so the caller's string keeps its old
    // content. Set it before the call if that matters.
    virtual QString* GetPropertiesTitle(QString* out, const QByteArray& kind)
    {
        (void)kind;
        return out;
    }
};

// The tab-order handler: the first twenty-two designer operations and its own three.
class IBF_TabOrderHandler : public IPDE_AnnotDesigner {
public:
    // Pure, like the first twenty-two, so a concrete tab-order handler implements twenty-five
    // operations in all. IBaseForm declares these three with the same arguments.
    virtual void BeginTabOrder(int value) = 0;
    virtual void EndTabOrder(int value) = 0;
    virtual void SetTabOrderOption(int option) = 0;
};

// The point where other modules plug their collaborators into the forms module and read its
// settings. It is reached through GetBaseFormInterface, whose result may be null and has to be
// checked.
class IBaseForm {
public:
    virtual ~IBaseForm() = default;
    virtual void SetTabOrderHandler(IBF_TabOrderHandler* handler) = 0;
    virtual void BeginTabOrder(int value) = 0;
    virtual void EndTabOrder(int value) = 0;
    virtual void SetTabOrderOption(int option) = 0;
    virtual void SetAnnotFiller(IPDE_AnnotFiller* filler) = 0;
    virtual void SetAnnotDesigner(IPDE_AnnotDesigner* designer) = 0;
    virtual void SetSignatureHandler(IPDE_AnnotHandler* handler) = 0;
    // Passed as void*, so the compiler checks nothing: whoever reads it back must cast to exactly
    // the pointer type that was stored. With multiple inheritance a base pointer can have another
    // address than the object. The property opener below follows the same rule.
    virtual void SetXFASignatureHandler(void* handler) = 0;
    virtual void* GetXFASignatureHandler() = 0;
    virtual BOOL IsHighlightFields() = 0;
    virtual BOOL SetHighlightFields(bool highlight) = 0;
    // A COLORREF has red in its lowest byte, so 0x0000FF is red and 0xFF0000 blue, the reverse of
    // the usual RGB notation.
    virtual void SetHighlightColor(COLORREF color) = 0;
    virtual COLORREF GetHighlightColor() = 0;
    // Has no setter in this interface, unlike the highlight colour.
    virtual COLORREF GetRequiredFieldColor() = 0;
    virtual BOOL IsDesignerAssist() = 0;
    virtual BOOL SetDesignerAssist(bool assist) = 0;
    // Whether auto-complete is on is asked here, while the stored values are behind the service
    // given to SetAutoComplete.
    virtual BOOL IsAutoCompleteEnabled() = 0;
    virtual BOOL IsOpenPropertyAfterCreate() = 0;
    virtual IPDE_App* GetApp() = 0;
    virtual void SetFormNotify(IBF_FormNotify* notify) = 0;
    virtual void SetPropertyOpener(void* opener) = 0;
    virtual void* GetPropertyOpener() = 0;
    virtual void SetAutoComplete(IBF_AutoComplete* autoComplete) = 0;
    virtual void CountSharedAppearances(qx::pdfcore::Document* document) = 0;
    virtual BOOL ReleaseDocument(qx::pdfcore::Document* document) = 0;
    // The number comes back through `count` and the BOOL is separate from it, so test the result
    // before using the number.
    virtual BOOL GetAppearanceUseCount(
        qx::pdfcore::Document* document, const qx::pdfcore::Object& streamDict, int* count) = 0;
};

// Form services on PDF dictionaries, for modules that hold no widget objects.
class IPDE_BasicForm {
public:
    virtual ~IPDE_BasicForm() = default;
    // After `count` pages were copied from `source` into the target form's document, gives the
    // copied pages the fields of their widgets.
    virtual BOOL CopyPageWidgets(qx::pdfcore::InterForm* target, int targetFirstPage,
        qx::pdfcore::Document* source, int sourceFirstPage, int count) = 0;
    // Names the widget by document, page index and core annotation, so the caller needs no page
    // view or widget object.
    virtual int GetWidgetFieldType(
        IPDE_App* app, qx::pdfcore::Document* document, int pageIndex, CPE_CoreAnnot* annot) = 0;
    // Declared like its namesake in IBaseForm, as is ReleaseDocument, so a module that holds
    // either interface can make these calls.
    virtual void CountSharedAppearances(qx::pdfcore::Document* document) = 0;
    virtual BOOL ReleaseDocument(qx::pdfcore::Document* document) = 0;
    virtual void RegeneratePageWidgetAppearances(
        IPDE_App* app, qx::pdfcore::Document* document, int pageIndex, BOOL onlyMissing) = 0;
};

// The IBaseForm of the loaded "BaseForm" module, or null.
IBaseForm* GetBaseFormInterface(IPDE_App* app);
