// CSG_AnnotHandler: the handler of signature fields ("Signature"). It decides when a signature
// field reacts to the pointer, hit-tests it, refuses changes to signed fields and routes the other
// events to the signature module's field filler and designer. Also the drawing routines the
// filler and designer share, and the colour source of the assist tool.
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"
#include "forms/base_form.h"
#include "pdfcore/object.h"

#include <QIcon>
#include <QImage>

#include <memory>

class CSG_AnnotHandler;
class CSG_PKIVerifyResult;
class CSG_SignatureV;
class CSG_Signatures;
class CSG_Module;
class CSG_SignaturePreview;
struct tagSG_SIGSTYLE;
class ISG_SignatureHandlersMgr;

// The signature field object of a widget: its field's value and the result of verifying it.
class CSG_SignatureF {
public:
    explicit CSG_SignatureF(CPDE_Annot* annot);
    // The field of a widget dictionary of the document, before any annotation object exists.
    CSG_SignatureF(const qx::pdfcore::Object& widget, IPDE_PEDocument* document);
    // A field being created: a new direct widget (/Type /Annot, /Subtype /Widget, /FT /Sig, an
    // empty /MK, /F 4) in the collection's document, without /Rect, /P or /T.
    explicit CSG_SignatureF(CSG_Signatures* collection);
    ~CSG_SignatureF();

    CPDE_Annot* GetAnnot() const { return m_annot; }
    // The annotation object of the widget, while it exists (null when it goes).
    void SetAnnot(CPDE_Annot* annot) { m_annot = annot; }
    // The widget dictionary (the annotation's when there is one).
    qx::pdfcore::Object GetWidgetDict() const;
    // The annotation's document, else the one given.
    IPDE_PEDocument* GetDocument() const;
    // The value object, made on first use (an unsigned field then gets a placeholder /V until
    // the value object goes).
    CSG_SignatureV* GetSignatureV();
    CSG_SignatureV* FindSignatureV() const { return m_value.get(); }
    BOOL IsUnsigned() const { return IsSigned() ? 0 : 1; }
    // The collection that files the field, or null.
    void SetCollection(CSG_Signatures* collection) { m_collection = collection; }
    CSG_Signatures* GetCollection() const { return m_collection; }
    // The widget dictionary once it became indirect.
    void SetWidgetDict(const qx::pdfcore::Object& widget) { m_widget = widget; }
    // Writes /Rect as the rectangle's four numbers.
    void SetRect(const qx::pdfcore::Rect& rect);
    // Set when the collection placed the widget of a new field.
    void SetNewlyCreated(BOOL created) { m_newlyCreated = created; }
    BOOL IsNewlyCreated() const { return m_newlyCreated; }
    // The document's index of the page /P names; -1 without /P or when it is no page.
    int GetPageIndex() const;
    // The page of that index, null when there is none.
    IPDE_PEPage* GetPage() const;
    // The field's full name: the /T of it and its parents joined by ".".
    QString GetFullName() const;
    // Applies the widget's /Lock (1), or answers 1 for a widget with /AA /F; else 0.
    int ApplyLock();
    // Sets ReadOnly on the fields the lock names ("All", "Include" listed, "Exclude" unlisted);
    // a lock never clears ReadOnly a field already has.
    void ApplyLockDictionary(const qx::pdfcore::Object& lock);
    // Takes the signature off the field: its value, signed appearance and /Lock go, the field is
    // editable again, and the permissions are recomputed by the collection.
    void ClearSignature();
    // A copy of the style (the image cloned) for the field's appearance.
    void SetAppearanceStyle(const tagSG_SIGSTYLE& style);
    const tagSG_SIGSTYLE* GetAppearanceStyle() const { return m_style.get(); }
    // A new normal appearance over the box of /Rect: the former /N stays as its background
    // (/Fm0), the style's preview is drawn over it turned by the widget's rotation.
    void GenerateAppearance(CSG_Module* module);
    // The style's preview over the widget's box (width and height swapped for a quarter turn)
    // for the page view (may be null); the style takes the text colour of the widget's /DA.
    // Null without a style or when it cannot be made. The caller deletes it.
    CSG_SignaturePreview* CreatePreview(
        IPDE_PageView* pageView, IPDE_PEDocument* document, CSG_Module* module);
    // Makes the widget the focus annotation of its page, repaints the former focus widget and
    // the field in the page's other views and brings the field into every view of the document.
    // Nothing without a page or annotation.
    void GoToField();
    // The icon of the field's state from the collection's icon provider (null without one):
    // unsigned 0 or 1 (prepared for signing), signed and verified the result's icon, signed and
    // not verified 2.
    QIcon GetStatusIcon(int size);
    // There is a value, not signed, with a signing certificate, and the field has a style.
    BOOL IsPreparedForSigning() const;
    // /MK /R as 0, 90, 180 or 270.
    int GetRotation() const;
    // An annotation of subtype "Widget" whose kind is "Signature".
    static BOOL IsSignatureWidget(CPDE_Annot* annot);
    // Repaints the page rectangle (grown by 4 pixels when `inflate`) in the page view, or in the
    // page's view of every document view of its document when `pageView` is null.
    static void InvalidatePageRect(
        const qx::pdfcore::Rect& rect, IPDE_PEPage* page, IPDE_PageView* pageView, BOOL inflate);
    // The field dictionary (the widget or the nearest parent with /FT) and its /V dictionary.
    qx::pdfcore::Object GetFieldDict() const;
    qx::pdfcore::Object GetValueDict() const;
    // The value has /Contents and /ByteRange.
    BOOL IsSigned() const;
    // Bit 1 of the field's /Ff.
    BOOL IsReadOnly() const;
    // The value's /Reference array names a FieldMDP transform before any DocMDP one.
    BOOL HasFieldMDPReference() const;

    CSG_PKIVerifyResult* GetVerifyResult() const { return m_result.get(); }
    void SetVerifyResult(std::unique_ptr<CSG_PKIVerifyResult> result);

private:
    CPDE_Annot* m_annot;
    qx::pdfcore::Object m_widget;
    IPDE_PEDocument* m_document = nullptr;
    CSG_Signatures* m_collection = nullptr;
    std::unique_ptr<CSG_PKIVerifyResult> m_result;
    std::unique_ptr<CSG_SignatureV> m_value;
    std::unique_ptr<tagSG_SIGSTYLE> m_style;
    BOOL m_newlyCreated = 0;
};

// What the handler needs of the signature module.
class ISG_SignatureModule {
public:
    virtual ~ISG_SignatureModule() = default;
    virtual IPDE_App* GetApp() = 0;
    // The handlers by sub-filter that verification finds.
    virtual ISG_SignatureHandlersMgr* GetHandlersMgr() = 0;
    // The object in the outside-signer slot (an ISG_OutsideSigner), or null.
    virtual void* GetOutsideSigner() const { return nullptr; }
    // The document's signature fields.
    virtual int CountSignatures(IPDE_PEDocument* document) = 0;
    virtual CSG_SignatureF* GetSignature(IPDE_PEDocument* document, int index) = 0;
    // The field object of a widget annotation, null when it has none.
    virtual CSG_SignatureF* FindSignature(CPDE_Annot* annot) = 0;
    // Takes the field object of the widget out of its document's list and deletes it.
    virtual void RemoveSignature(CPDE_Annot* annot) = 0;
    // Gives back the permissions the signature's lock took, drops the value and the signed
    // appearance.
    virtual void ClearSignature(CSG_SignatureF* field) = 0;
    // The companions of the handler, owned by it; either may be null.
    virtual IPDE_AnnotFiller* CreateFiller(CSG_AnnotHandler* handler) = 0;
    virtual IPDE_AnnotDesigner* CreateDesigner(CSG_AnnotHandler* handler) = 0;
};

// Told after a field command changed a signature field (validated, signed, cleared).
class ISG_AnnotChangeListener {
public:
    virtual ~ISG_AnnotChangeListener() = default;
    virtual void OnAnnotChanged(CPDE_Annot* annot) = 0;
};

class CSG_AnnotHandler : public IPDE_AnnotHandler, public IBF_FormNotify {
public:
    explicit CSG_AnnotHandler(ISG_SignatureModule* module);
    ~CSG_AnnotHandler() override;

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray& kind) override;
    BOOL CanMove(const QByteArray& kind) override;
    QByteArray GetSubtype() override { return QByteArrayLiteral("Signature"); }
    QByteArray GetName() override { return QByteArrayLiteral("Signature Handler"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override;
    void DeleteAnnot(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void DrawInOtherView(const PDE_AnnotDrawArgs& args) override;
    void OnAnnotAdded(CPDE_Annot* annot) override;
    void OnAnnotLoaded(CPDE_Annot* annot) override;
    void OnBeforeDelete(CPDE_Annot* annot) override;
    void OnReleaseAnnot(CPDE_Annot* annot) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnLButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta,
        const QPoint& point) override;
    BOOL OnRButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonUp(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnRButtonDblClk(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnDeselected(CPDE_Annot* annot) override;
    void OnSelected(CPDE_Annot* annot) override;
    BOOL OnSetFocus(CPDE_Annot* annot) override;
    BOOL OnKillFocus(CPDE_Annot* annot) override;
    void* GetAccessibleObject(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) override;
    void OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    BOOL QueryFormatToolState(int state) override;
    void FlipAnnot(CPDE_Annot* annot, int direction) override;
    BOOL CanCopyAnnot(const QByteArray& kind) override;
    BOOL CanCutAnnot(const QByteArray& kind) override;
    BOOL CanPasteAnnot(const QByteArray& kind) override;
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override;
    CPDE_Annot* PasteFromClipboard(
        pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect) override;
    BOOL CanDelete(CPDE_Annot* annot) override;
    BOOL CanModify(IPDE_PEDocument* document, const QByteArray& kind) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // IBF_FormNotify: nothing before a reset; after it the user's own signatures go.
    void BeforeFormReset(CBF_InterForm* form) override { (void)form; }
    void AfterFormReset(CBF_InterForm* form) override { ClearOwnSignatures(form); }
    void ClearOwnSignatures(CBF_InterForm* form);

    IPDE_AnnotFiller* GetFiller() const { return m_filler.get(); }
    IPDE_AnnotDesigner* GetDesigner() const { return m_designer.get(); }
    // The optional listener of field commands; not owned.
    void SetChangeListener(ISG_AnnotChangeListener* listener) { m_changeListener = listener; }
    ISG_AnnotChangeListener* GetChangeListener() const { return m_changeListener; }

private:
    IPDE_App* app() const;
    // The current tool is "Annot" (or, when asked, "Signature").
    bool isDesignTool(bool withSignatureTool) const;
    bool isSignedField(CPDE_Annot* annot);
    bool isSignedByCurrentUser(CSG_SignatureF* field);
    bool isLocked(CSG_SignatureF* field, IPDE_PEDocument* document);

    std::unique_ptr<IPDE_AnnotFiller> m_filler;
    std::unique_ptr<IPDE_AnnotDesigner> m_designer;
    ISG_SignatureModule* m_module;
    ISG_AnnotChangeListener* m_changeListener = nullptr;
};

inline constexpr int kFieldHighlightAlpha = 40;
inline constexpr COLORREF kFieldHighlightColor = MakeColorRef(0, 50, 255);
// The tint of a pressed field that has the focus, and the colour of the focus rectangle.
inline constexpr int kFieldPressedAlpha = 0x96;
inline constexpr COLORREF kFieldPressedColor = MakeColorRef(0, 0x32, 0);
inline constexpr COLORREF kFieldFocusColor = MakeColorRef(0, 0, 0);
// The tint and frame of a signature known to be broken or invalid.
inline constexpr int kFieldBrokenAlpha = 60;
inline constexpr COLORREF kFieldBrokenColor = MakeColorRef(0xD0, 0, 0);

// Outlines the device rectangle with a one-pixel pen of the colour (dotted for a focus
// rectangle), filling nothing.
void DrawFieldFrame(
    const qx::pdfcore::IntRect& rect, COLORREF color, QPainter* dc, bool dotted = false);
// Fills the device rectangle with a translucent tint, by default that of unsigned signature
// fields.
void FillFieldHighlight(const qx::pdfcore::IntRect& rect, QPainter* device,
    COLORREF color = kFieldHighlightColor, int alpha = kFieldHighlightAlpha);

// The colours of a bitmap placed at an offset.
class CSG_AssistToolColorSource : public CPDE_AnnotImageSrc {
public:
    void Init(const QImage& bitmap, int xOffset, int yOffset);
    // (0, 0, width - 1, height - 1) moved by the offsets; empty without a bitmap.
    IntRect GetSourceRect() override;
    // The bitmap's pixel at the point less the offsets; 0 without a bitmap.
    std::uint32_t GetColorAt(int x, int y) override;

private:
    QImage m_bitmap;
    int m_xOffset = 0;
    int m_yOffset = 0;
};
