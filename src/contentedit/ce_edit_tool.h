// The tool "EditTextAndImages": a click into a paragraph of the page opens a content edit of it
// (or of its chain of linked paragraphs) with the caret at the click; keys and characters edit
// the text; a click outside every paragraph of the content edit ends it.
#pragma once

#include "contentedit/ce_format_info.h"
#include "contentedit/ce_para_store.h"
#include "contentedit/ce_settings.h"
#include "contentedit/ce_tools.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class CPDE_CE_ImageEditToolHandler;
class CPDE_CE_Module;
struct CFVT_WordProps;
class CPDE_CE_ParaRichEdit;
class CPE_CorePage;
class IFX_Edit;
class IFX_EditCombiation;
class IPDE_FormatTools;
class IPDE_Module;
class IPDE_PEDocument;
class IPDE_Undo;
class IPDE_PageView;
class IPDE_PlatformHandler;
class IPDE_SysFont;
class IPDE_UndoItem;
class IPWL_FontMap;

namespace qx::pdfcore {
class Document;
}

class CPDE_CE_EditToolHandler : public CPDE_CE_ToolBase {
public:
    explicit CPDE_CE_EditToolHandler(IPDE_App* app);
    ~CPDE_CE_EditToolHandler() override;

    void OnRegister(IPDE_App* app) override;
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnKeyUp(unsigned key, unsigned flags) override;
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    // The context menu: spelling suggestions, Undo, Redo and the clipboard commands.
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override { return 0; }
    BOOL OnHover(IPDE_PageView*, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;

    // Selection handler: the edit commands act on the text of the open content edit.
    BOOL CanCopy(IPDE_PEDocument* doc, void* selection) override;
    void DoCopy(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanDelete(IPDE_PEDocument* doc, void* selection) override;
    void DoDelete(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanCut(IPDE_PEDocument* doc, void* selection) override;
    void DoCut(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanPaste(IPDE_PEDocument* doc) override;
    void DoPaste(IPDE_PEDocument* doc) override;
    BOOL RefusePaste(IPDE_PEDocument*) override { return 0; }
    BOOL CanDeselectAll(IPDE_PEDocument*, void*) override { return 1; }
    void DoDeselectAll(IPDE_PEDocument* doc, void* selection) override;
    BOOL CanSelectAll(IPDE_PEDocument* doc, void* selection) override;
    void DoSelectAll(IPDE_PEDocument* doc, void* selection) override;
    void OnDeselect(IPDE_PEDocument* doc, void* selection, BOOL flag) override;

    // The clipboard commands of the open content edit.
    void CopyText();
    void CutText();
    void PasteText();

    bool BeginContentEdit(const std::vector<CPDE_CE_ParaHit>& paragraphs, IPDE_PageView* pageView,
        qx::pdfcore::Point point, bool extend);
    int FinishContentEdit(int flag);
    bool IsEditingParagraph(IPDE_PEPage* page, int paragraphId) const;
    void SetParagraphContentRect(IFX_Edit* edit, const qx::pdfcore::Rect& rect);
    void FocusParagraph(int editIndex, int caretIndex);
    void ReleaseDocument(IPDE_PEDocument* doc);
    void ActivateForDocument(IPDE_PEDocument* doc);

    // Shared steps.
    void BeginEditGroups(bool documentGroup);
    void EndEditGroups(bool documentGroup);
    void SetCurrentParagraph(int index);
    void SelectParagraphAtPoint(IPDE_PageView* pageView, qx::pdfcore::Point point);
    void ResetCurrentParagraph();
    void SyncParagraphFrames(bool reanchor);
    void RefreshPageView(IPDE_PageView* pageView, bool includePrevious);
    void MarkDocumentModified();
    // The edit of the text open for editing at a window point of the page view, or null.
    IFX_Edit* TextOpenAt(IPDE_PageView* pageView, const QPoint& point) const;
    bool PickObjectAtPoint(
        IPDE_PageView* pageView, unsigned flags, const QPoint& point, bool force);
    // Text the page shows at the point that no paragraph holds (drawn by a pattern, or by a
    // form that cannot be read or written back): the person is told so, before typing, and
    // nothing is picked in its place. False when no such text is there.
    bool TellTextNotEditableAt(IPDE_PageView* pageView, qx::pdfcore::Point point);
    void DrawParagraphFrames(IPDE_PageView* pageView, QPainter* dc);
    // An arrow key while a box is selected: the box moves by 1 point, 10 with Shift.
    void MoveBoxByArrow(unsigned key, bool shift);

    // Paragraph boxes: handles 1 to 8 resize, 9 (the border) moves.
    void HitTestBoxHandles(qx::pdfcore::Point point, int pageIndex, int* paragraphId);
    void DragBoxHandle(const QPoint& point);
    void ResizeParagraphBox(const qx::pdfcore::Rect& box);
    static qx::pdfcore::Rect MoveRectByArrow(
        const qx::pdfcore::Rect& box, unsigned key, int rotation, float step);
    static int GetViewRotation(IPDE_PageView* pageView);
    static qx::pdfcore::IntRect KeepRectInside(
        const qx::pdfcore::IntRect& bounds, qx::pdfcore::IntRect rect);
    bool IsLastParagraph(int paragraphId) const;
    void SetParagraphFrame(int paragraphId, const qx::pdfcore::Rect& plate,
        const qx::pdfcore::Rect& box, IFX_Edit* edit);
    int BoxHandle() const { return m_boxHandle; }
    bool IsBoxDragging() const { return m_boxDragging != 0; }
    const qx::pdfcore::IntRect& DragRect() const { return m_dragRect; }

    // Format commands of the format toolbar and the format window (ce_format_commands.cpp).
    void ChangFont(const QString& name, const QString& secondName);
    void ChangFontSize(float size);
    void ChangFontClr(std::uint32_t color);
    void ChangFontStyle(const QString& name, bool bold, bool italic, int which);
    void ChangTextHScale(int percent);
    void ChangCharSpace(float space);
    void ChangLineLeading(float leading);
    void ChangAlign(int alignment);
    void UseSubScript(bool on);
    void UseSuperScript(bool on);
    void UseUnderLine(bool on);
    void UseStrikeOut(bool on);
    void IncreaseIndent();
    void DecreaseIndent();
    // Shows the format at the caret of the edit in the format toolbar and the format windows.
    void SetFormatInfoFormTexts(int editIndex);
    const FormatInfo& Format() const { return m_format; }

    CPDE_CE_ParaRichEdit* RichEdit() const { return m_richEdit.get(); }
    const std::vector<CPDE_CE_ParaHit>& Paragraphs() const { return m_paragraphs; }
    IPDE_PageView* CurrentPageView() const { return m_pageView; }

    int m_addTextKind = 0;
    int m_objectStarted = 0;
    int m_bStartEditing = 0;

protected:
    CPDE_CE_EditToolHandler(IPDE_App* app, QByteArray toolName, QByteArray selectionName);
    CPDE_CE_Module* Module();
    // A content edit is open (rich edit with its chain of edits).
    bool HasContentEdit() const;
    // The selected text of every edit in chain order.
    QString SelectedText() const;

    // A click went into text: the picture tool no longer takes the events and its selection
    // is let go.
    void LetGoOfPictures();
    // The typed character's format: the caret's, with the format toolbar's values, in a font
    // that has the character.
    void PrepareTypingFormat(char16_t ch);
    // Word properties of typed text from the cached format.
    CFVT_WordProps TypingWordProps(bool sectionBreak) const;
    // Invisible text (an OCR layer over its scan) keeps each word over its picture: the run a
    // keystroke changes (the selection it replaces, else the word at the caret, else the run
    // typed so far) is measured before the keystroke and fitted to that width after it, by its
    // horizontal scaling, so the text after it stays where it was.
    void BeginInvisibleRun(bool backspace);
    void FitInvisibleRun();
    // The steps shared by the format commands.
    bool CanFormat();
    void FocusPageWindow();
    void RefreshAfterFormat(bool includePrevious, bool setCurrent);
    // The saved selections back (always, or with at most one edit); else the selections the
    // change was applied to, when given, stay.
    void RestoreFormatSelections(const std::vector<std::pair<int, int>>& saved, bool always,
        const std::vector<std::pair<int, int>>* applied = nullptr);
    void ChangeIndent(bool increase);
    // Underline or strike-out: one style flag and the chain's setter for it.
    void UseLineStyle(int flag, bool on, bool (IFX_EditCombiation::*apply)(bool));
    // Superscript and subscript share the script value (0 normal, 1 super, 2 sub).
    void ChangeScript(int script);
    BOOL HandleChar(unsigned ch, bool shift, bool ctrl, bool alt);
    // The focused edit's index and caret; (-1, -1) without an edit.
    std::pair<int, int> TypingCaret() const;
    // After a typed character: a letter typed where the word's last one left the caret joins
    // that word's undo group.
    void JoinTypingGroup(
        bool letter, const std::pair<int, int>& caretBefore, IPDE_PEDocument* doc, IPDE_Undo* undo);

    // The document of the open content edit is still open.
    bool EditDocumentAlive() const;

    CPDE_CE_Module* m_module = nullptr;
    IPDE_PEDocument* m_editDocument = nullptr;
    QPointer<QWidget> m_editWindow;  // the page window of the edit; gone with its document
    int m_tracking = 0;
    FormatInfo m_format;
    // The horizontal scaling of the word at the caret as the typing format read it.
    float m_caretHorzScale = 100.0f;
    // The font of a typed space the text's font cannot show (-1: none) and its charset.
    int m_spaceStandIn = -1;
    int m_spaceStandInCharset = 0;
    // The run of invisible text being typed: its edit, its word indices [begin, end), the
    // edit's word count after it was fitted and the width it keeps (no edit: none).
    struct InvisibleRun {
        IFX_Edit* edit = nullptr;
        int begin = 0;
        int end = 0;
        int total = 0;
        float width = 0;
    };
    InvisibleRun m_invisibleRun;
    InvisibleRun m_keystrokeRun;
    // The typing settings read at the last typed or pasted text.
    qx::contentedit::TypingSettings m_typingSettings;
    CPDE_CE_ImageEditToolHandler* m_imageDelegate = nullptr;
    // The last press was on text that cannot be edited: its release and double-click pick
    // nothing.
    bool m_untouchableText = false;
    std::unique_ptr<CPDE_CE_ParaRichEdit> m_richEdit;
    qx::pdfcore::Document* m_pdfDocument = nullptr;
    std::vector<CPDE_CE_ParaHit> m_paragraphs;
    qx::pdfcore::Rect* m_currentBox = nullptr;
    int m_currentParagraphId = -1;
    std::vector<qx::pdfcore::Rect> m_startBoxes;
    IPDE_FormatTools* m_formatTools = nullptr;
    IPDE_PlatformHandler* m_platformHandler = nullptr;
    IPDE_SysFont* m_systemFonts = nullptr;
    IPDE_PageView* m_pageView = nullptr;
    IPWL_FontMap* m_fontMap = nullptr;
    CPE_CorePage* m_pdfPage = nullptr;
    int m_colorChosen = 0;
    int m_boxHandle = 0;
    qx::pdfcore::IntRect m_dragRect;
    int m_boxChanged = 0;
    int m_boxDragging = 0;
    int m_dragParagraphId = -1;
    QPoint m_dragStart;
    std::vector<IPDE_UndoItem*> m_undoItems;
    std::vector<IPDE_UndoItem*> m_undoGroups;
    // The undo group of the word being typed and the caret (edit, place) its last letter left;
    // a letter typed there joins the group.
    IPDE_UndoItem* m_typingGroup = nullptr;
    std::pair<int, int> m_typingCaret {-1, -1};
    QString m_editGroupName = QStringLiteral("Edit Text");
    QString m_resizeName = QStringLiteral("Resize Para");
};
