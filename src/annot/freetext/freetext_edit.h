// CPDE_FreeTextAnnotEdit: the host of one rich-text edit widget laid over a free-text
// annotation, in place on a page view or without one to lay the text out for an appearance. It
// defines the annotation's edit space (anchored at a corner of the text box, turned by its
// "Rotate"), the widget's plate and how the box grows with its text, and answers the widget's
// provider and focus questions. CPDE_FreeTextAnnotEditEx is the widget: it types with the
// module's current text format and turns paste and Enter into formatted insertions.
#pragma once

#include "annot/font_alias.h"
#include "annot/freetext/freetext_format.h"
#include "pdfcore/geometry.h"
#include "richtext/vt_types.h"
#include "widgets/edit.h"

#include <QString>

#include <memory>

class CPDE_FreeTextAnnot;
class CPDE_FreeTextAnnotEdit;
class CPDE_FreeTextAnnotModule;
class IPDE_App;
class IPDE_PageView;
class IPDE_InputMethod;
class IPDE_PEDocument;

class CPDE_AnnotEditInputMethod;
class CPDE_AnnotSpellCheck;

class CPDE_FreeTextAnnotEditEx : public CPWL_Edit {
public:
    CPDE_FreeTextAnnotEditEx(CPDE_FreeTextAnnotModule* module, CPDE_FreeTextAnnot* annot);
    ~CPDE_FreeTextAnnotEditEx() override;

    bool OnChar(std::uint32_t ch) override;
    void PasteText() override;
    void SetTextDirection(bool rtl, bool wholeText) override;

    // Inserts `text` with a copy of `format` (paragraph breaks for CR LF and LF CR, lone breaks,
    // tabs and skipped control characters dropped), over `range` when given, else over the
    // selection.
    void InsertFormattedText(
        const QString& text, const FreeTextFormat& format, const CFVT_WordRange* range = nullptr);
    // The word's properties into the format and onto the format toolbar.
    void ShowWordProps(FreeTextFormat* format, const CFVT_WordData& word);
    // The word and section at the caret into the format and onto the toolbar.
    void SyncFormatAtCaret();
    void SetHost(CPDE_FreeTextAnnotEdit* host) { m_host = host; }
    CPDE_FreeTextAnnotEdit* GetHost() const { return m_host; }

private:
    FreeTextFormat* format();
    void readFormatTools(FreeTextFormat* format);
    int fontIndexFor(char16_t ch, const FreeTextFormat& format);
    void insertReturn(const FreeTextFormat& format, bool addUndo);
    // Reads the word (and section) at the caret into `word`; false without one.
    bool readWordAtCaret(CFVT_WordData* word, bool nextAfterSelection);

    CPDE_FreeTextAnnotModule* m_module;
    CPDE_FreeTextAnnot* m_annot;
    CPDE_FreeTextAnnotEdit* m_host = nullptr;
};

class CPDE_FreeTextAnnotEdit : public IPWL_Provider, public IPWL_FocusHandler {
public:
    using Matrix = qx::pdfcore::Matrix;
    using Point = qx::pdfcore::Point;
    using Rect = qx::pdfcore::Rect;

    // In place on `pageView`.
    CPDE_FreeTextAnnotEdit(IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, bool growable);
    // Only to lay out the text.
    CPDE_FreeTextAnnotEdit(CPDE_FreeTextAnnot* annot, bool growable);
    ~CPDE_FreeTextAnnotEdit() override;
    CPDE_FreeTextAnnotEdit(const CPDE_FreeTextAnnotEdit&) = delete;
    CPDE_FreeTextAnnotEdit& operator=(const CPDE_FreeTextAnnotEdit&) = delete;

    // Edit space to page space: the rotation of "Rotate", then the anchor.
    Matrix GetEditMatrix();
    Point GetAnchor();
    // The widget's window rectangle in edit space.
    Rect GetPlateRect(bool growable);
    // The live text rectangle in page space: the box drawn, repainted and hit while typing.
    Rect GetContentPageRect();
    // The widget's window in page space; for growable plates it runs to the page's edge and
    // only bounds wrapping, clipping and growth.
    Rect GetWindowPageRect();
    void LoadContent(IPDE_App* app);
    // Moves the widget and the engine's plate to GetPlateRect(1).
    void ApplyPlate();
    void DrawEdit(qx::platform::RenderDevice* device, const Matrix& user2Device);
    // The laid-out text as content-stream operators (no "BT"/"ET") and its fonts.
    QByteArray BuildAppearanceText(const Point& offset, FontAliasArray* fonts);
    QString GetRichText();
    QString GetPlainText();
    // "Rect" := the live text rectangle kept inside the page box.
    void FitAnnotRect();
    void SyncFormatToolsAtCaret();
    void Paste();

    bool OnLButtonDown(const Point& pagePoint);
    bool OnLButtonUp(const Point& pagePoint);
    bool OnLButtonDblClk(const Point& pagePoint);
    bool OnMouseMove(const Point& pagePoint);
    bool OnMouseWheel(short delta, const Point& pagePoint);
    bool OnRButtonDown(const Point& pagePoint);
    bool OnRButtonUp(const Point& pagePoint);
    bool OnKeyDown(std::uint32_t key);
    bool OnKeyUp(std::uint32_t key);
    bool OnChar(std::uint32_t ch);

    int GetCaret();
    void GetSel(int* start, int* end);
    void SetSel(int start, int end);
    void SelectAll();
    CPDE_FreeTextAnnotEditEx* GetWidget() const { return m_widget; }
    CPDE_FreeTextAnnot* GetAnnot() const { return m_annot; }
    IPDE_PageView* GetPageView() const { return m_pageView; }
    IPDE_PEDocument* GetDocument();
    CPDE_FreeTextAnnotModule* GetModule() const { return m_module; }
    int m_bModified = 0;

    // IPWL_Provider
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override;
    bool CanUndo(CPWL_Wnd* edit) override;
    bool CanRedo(CPWL_Wnd* edit) override;
    void Undo(CPWL_Wnd* edit) override;
    void Redo(CPWL_Wnd* edit) override;
    // IPWL_FocusHandler
    void OnSetFocus(CPWL_Wnd* wnd) override;
    void OnKillFocus(CPWL_Wnd* wnd) override;

private:
    void construct(bool growable);
    IPDE_App* app();
    Point toEdit(const Point& pagePoint);

    IPDE_PageView* m_pageView = nullptr;
    CPDE_FreeTextAnnot* m_annot;
    CPDE_FreeTextAnnotEditEx* m_widget = nullptr;
    CPDE_FreeTextAnnotModule* m_module = nullptr;
    IPDE_InputMethod* m_inputMethod = nullptr;
    PDE_HWND m_attachedWnd = nullptr;
    // With a page view only.
    std::unique_ptr<CPDE_AnnotSpellCheck> m_spellCheck;
    std::unique_ptr<CPDE_AnnotEditInputMethod> m_inputBridge;
};

// Edit-space rotation of an annotation "Rotate" (0, 90, 180, 270; others: none).
qx::pdfcore::Matrix FreeTextRotationMatrix(int rotate);
