// One content edit: the paragraphs of a page (or a chain of linked paragraphs) opened in the
// rich-text engine, one edit per paragraph in one chain. The old text objects stay in the page's
// list, invisible, while the edits draw the text; their text is loaded as words that keep the
// page's layout.
#pragma once

#include "contentedit/ce_cell_room.h"
#include "contentedit/ce_format_info.h"
#include "contentedit/ce_utils.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "widgets/wnd.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CPDE_AnnotSpellCheck;
class CPDE_CE_ParaStructStore;
struct CPDE_CE_ParaWriteResult;
class CPWL_Caret;
class IPDE_Module;
class IPDE_UndoItem;
class IPWL_FontMap;
class QPainter;

// A font registered with the font map for the content edit.
struct CPDE_CE_FontUse {
    QByteArray alias;
    int fontIndex = -1;
    bool embedded = false;
};

// What a content edit keeps of one paragraph.
struct ParaRichEditArrs {
    virtual ~ParaRichEditArrs();

    std::vector<qx::pdfcore::TextObject*> objects;
    std::vector<int> order;  // reading order, indexes into objects
    std::vector<int> items;  // the objects' places in the page's list
    int referenceItem = -1;
    std::map<int, qx::pdfcore::Rect> tightBoxes;
    std::map<int, qx::pdfcore::Rect> fullBoxes;
    std::map<int, float> ascents;
    std::vector<std::vector<int>> lines;
    std::map<qx::pdfcore::TextObject*, int> savedModes;
    qx::pdfcore::Rect paraRect;
    qx::pdfcore::Rect loadedRect;  // the edit's box as loaded
    qx::pdfcore::Rect plateRect;
    // The distinct marked-content chains of the objects' text, by the words' nMarkGroup.
    std::vector<std::vector<qx::pdfcore::ContentMark>> markGroups;
    // A one-line paragraph beside other text or between rules: the room it may take, and the
    // horizontal scale (percent) its text was loaded in.
    qx::contentedit::CellRoom cell;
    float cellScale = 100;
    CPWL_Caret* caret = nullptr;  // owned
};

// The running state of loading the lines of one paragraph.
struct CPDE_CE_LineCursor {
    qx::pdfcore::Rect lastObjectBox;
    qx::pdfcore::Rect objectBox;
    float offsetX = 0;
    float offsetY = 0;
    float prevOffsetY = 0;
    float lineGap = 0;
    qx::pdfcore::Rect prevCharBox;
    qx::pdfcore::Rect charBox;
    char16_t prevChar = 0;
    char16_t charBeforePrev = 0;  // the character before prevChar
    char16_t curChar = 0;
    qx::pdfcore::Rect prevLineBox;
    qx::pdfcore::Rect lineBox;
    float prevFontSize = 0;
    float prevScale = 100;  // percent
    // The lines' common edge: 0 none (left), 1 centred, 2 right-aligned, 3 justified; centred
    // and right-aligned lines keep their breaks and start without the offset of their left edge.
    int alignment = 0;
    int prevFontIndex = -1;
    bool prevType3OrEmbedded = false;
    int prevColor = 0;
    int prevStyle = 0;
    bool markerInserted = false;
    int markGroup = -1;  // of the last object loaded
    qx::pdfcore::Rect prevLineObjectsBox;
    // Set by the line loop.
    bool insertedOnLine = false;
    bool sectionBreak = false;
};

// The undo steps of the blocks an edit pushed down on one page, in the order they are added.
struct CPDE_CE_BlockPushStep {
    std::vector<IPDE_UndoItem*> items;
};

class CPDE_CE_ParaRichEdit : public IPWL_Provider,
                             public IFX_Edit_Notify,
                             public IFX_Edit_OprNotify,
                             public IFX_EditCombiation_OprNotify {
public:
    CPDE_CE_ParaRichEdit(IPDE_App* app, IPWL_FontMap* fontMap);
    ~CPDE_CE_ParaRichEdit() override;
    CPDE_CE_ParaRichEdit(const CPDE_CE_ParaRichEdit&) = delete;
    CPDE_CE_ParaRichEdit& operator=(const CPDE_CE_ParaRichEdit&) = delete;

    // Loads the paragraphs and opens their edits; false (page untouched) when the text cannot be
    // edited.
    bool BeginEdit(const std::vector<CPDE_CE_ParaEditSetup>& setups, IPDE_PageView* pageView,
        qx::pdfcore::Point point, bool extend);
    // Ends the content edit: the old text objects get their render modes back; unless cancelled
    // (or an undo of the document runs), changed paragraphs become new page objects with one
    // undo group "Typing". Everything is released.
    void FinishEdit(bool cancel);
    // Replaces the paragraphs' old text objects by the edits' page objects and records the
    // undo group.
    void WriteBack();
    void WriteBackParagraph(const CPDE_CE_ParaEditSetup& setup, ParaRichEditArrs& arrs,
        IFX_Edit* edit, CPDE_CE_ParaWriteResult& result);
    // Moves the blocks below each written paragraph that grew down by the height it gained,
    // where it would reach them (their page objects and paragraph records); the moves' undo steps.
    std::vector<CPDE_CE_BlockPushStep> PushBlocksBelow(
        const std::vector<CPDE_CE_ParaWriteResult>& results);
    // While the edits are open: the blocks below a paragraph made taller go down as they will when
    // the edit is written (the page drawn again), and back up when it is no taller.
    void PushBlocksWhileEditing();
    // The blocks moved while editing back in their places (the page not written).
    void TakeBackLivePushes();
    // Each edit of a table's cell (a line beside other text or between rules) narrowed to its
    // room where its text grew past it, and back to the scale it had where it fits again.
    void FitCells();
    // The list position after which paragraph i's new objects go (-1: the head of the list).
    int ResolveReferenceItem(size_t i, const std::vector<CPDE_CE_ParaWriteResult>& results) const;
    void RestoreTextModes();
    void RemoveEditUndoItems();
    void ReleaseParagraphs();
    // Releases everything without touching the document (it was closed).
    void Abandon();

    IFX_EditCombiation* GetCombination() const { return m_combination; }
    // The paragraph store written back into; the module's unless one is given.
    void SetParagraphStore(CPDE_CE_ParaStructStore* store) { m_store = store; }
    CPDE_CE_ParaStructStore* Store() const;
    qx::pdfcore::PageObjectList* PageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page) const;
    // The "TOUCHUP" spell checker whose marks the edits show, made on first use.
    IPWL_SpellCheck* GetSpellCheck();
    IFX_Edit* GetFocusedEdit() const;
    IFX_Edit* EditAtPoint(IPDE_PageView* pageView, qx::pdfcore::Point point, int* index = nullptr);
    IFX_Edit* EditAtDevicePoint(IPDE_PageView* pageView, const QPoint& point);
    IFX_Edit* EditOfParagraph(IPDE_PageView* pageView, int paragraphId);

    bool IsModified() const;
    bool HasSelection() const;
    bool CanUndoText() const;
    bool CanRedoText() const;
    qx::pdfcore::Rect GetParagraphPlate(int paragraphId) const;
    void SetParagraphPlate(int paragraphId, const qx::pdfcore::Rect& rect);
    void SetParagraphRect(int paragraphId, const qx::pdfcore::Rect& rect);
    void UpdateParagraphRects();
    void CollectEditRects(
        std::vector<qx::pdfcore::Rect>& content, std::vector<qx::pdfcore::Rect>& plates) const;
    void CollectSelections(std::vector<std::pair<int, int>>& out) const;
    void RestoreSelections(const std::vector<std::pair<int, int>>& pairs);
    void SelectAllText();

    // Formatted input: the format at the caret, the font for a typed character, text inserted
    // with a format, and the fonts of emptied paragraphs.
    // Per edit: the font index at its iterator and whether the edit is empty.
    void CollectCaretFonts(std::vector<std::pair<int, bool>>& out) const;
    void RestoreEmptyEditFonts(
        const std::vector<std::pair<int, bool>>& fonts, bool afterDelete, int focusIndex);
    void SkipLeadingSpace(int editIndex);
    // The word properties at the edit's caret (the first selected word with a selection); false
    // when no word gave them (then the nearest paragraph's or the section's defaults).
    bool GetCaretWordProps(int editIndex, CFVT_WordProps& word, CFVT_SectionProps& section,
        CFVT_WordData& data, bool preferPrevious);
    bool FindNeighbourWordProps(int editIndex, bool backwards, CFVT_WordProps& out) const;
    void GetFormatInfo(FormatInfo& format, const CFVT_WordProps& word, const CFVT_WordData& data,
        bool found, bool keepFont) const;
    void InsertFormattedText(
        const QString& text, FormatInfo& format, bool setSelection, int start, int end);
    CFVT_WordPlace InsertTextAtPlace(CFVT_WordPlace& result, const QString& text, int start,
        int end, const CFVT_WordPlace* place);
    // The font of the character typed with the format: the format's own when it shows it, else
    // a stand-in; after a stand-in, the page's font it stood in for when that font shows it.
    FormatInfo ChooseFontForChar(const FormatInfo& current, char16_t ch, IPWL_FontMap* fontMap,
        IPDE_SysFont* systemFonts, int wantedStyle) const;
    FormatInfo ChooseFontForCharOf(const FormatInfo& current, char16_t ch, IPWL_FontMap* fontMap,
        IPDE_SysFont* systemFonts, int wantedStyle) const;
    // A letter in a font the paragraphs' own text does not use (an installed face standing in
    // for letters a subset lacks, a new paragraph's font) counts for its line's height only when
    // no letter of the page's text is on that line: the lines keep their places.
    void MarkStandInMetrics(CFVT_WordProps& props, char16_t ch) const;
    // True for a font of the page's own text.
    bool IsObjectFont(int fontIndex) const;
    // The system-font list of the first paragraph.
    IPDE_SysFont* SystemFonts() const;
    bool Draw(QPainter* dc, QPainter* device, const QColor& frameColor);
    void ResetAllUndo();

    // Loading.
    bool LoadParagraphs();
    void RegisterTextObjectFont(
        qx::pdfcore::TextObject* object, IPDE_SysFont* systemFonts, int* fontType);
    static bool IsTextObjectRotated(const qx::pdfcore::TextObject* object);
    void BuildLineGeometry(ParaRichEditArrs& arrs, IPDE_SysFont* systemFonts);
    void LoadParagraphText(
        const CPDE_CE_ParaEditSetup& setup, ParaRichEditArrs& arrs, IFX_Edit* edit);
    // A line's letters: the first one's origin, the last one's end, the letters' advances (not
    // the blanks') and the gaps between words (blanks, or a jump of more than a point).
    struct LineSpan {
        float x0 = 1e9f, x1 = -1e9f;
        float letters = 0;
        int gaps = 0;
        bool empty() const { return x1 < x0; }
    };
    std::vector<LineSpan> MeasureLineSpans(const ParaRichEditArrs& arrs) const;
    // The sections (as each line's is given) whose lines but the last end at the margin with
    // word gaps widened to reach it.
    static std::vector<int> JustifiedSections(
        const std::vector<LineSpan>& spans, const std::vector<int>& sections, float margin);
    void LoadLineWords(ParaRichEditArrs& arrs, const CPDE_CE_ParaEditSetup& setup,
        const std::vector<int>& line, CPDE_CE_LineCursor& cursor, IFX_Edit* edit, bool firstLine);
    // The room of the paragraph's one line `line` (page space) beside the page's other text and
    // rules; not found for invisible text or a page without objects.
    qx::contentedit::CellRoom FindCellRoom(const CPDE_CE_ParaEditSetup& setup,
        const ParaRichEditArrs& arrs, const qx::pdfcore::Rect& line);
    qx::pdfcore::Rect GetLineBox(const CPDE_CE_ParaEditSetup& setup, const ParaRichEditArrs& arrs,
        const std::vector<int>& line, bool fullBoxes, bool skipHidden) const;
    std::pair<float, float> GetLineAscent(const CPDE_CE_ParaEditSetup& setup,
        const ParaRichEditArrs& arrs, const std::vector<int>& line, bool skipHidden) const;
    qx::pdfcore::Rect GetLineObjectsBox(const CPDE_CE_ParaEditSetup& setup,
        const ParaRichEditArrs& arrs, const std::vector<int>& line, bool skipHidden) const;
    QString GetCharText(const qx::pdfcore::TextObject* object, int index) const;
    float MeasureWord(const qx::pdfcore::TextObject* object, int& index) const;
    std::pair<float, float> MeasureFirstWords(const qx::pdfcore::TextObject* object) const;
    float MeasureLeadingBlanks(const qx::pdfcore::TextObject* object, float* firstOther) const;
    bool SameFontFamily(int a, int b) const;
    static bool IsTallFont(const qx::pdfcore::TextObject* object);
    static bool Near(float a, float b, float tolerance) { return std::abs(a - b) < tolerance; }

    // IPWL_Provider
    PWL_Matrix GetWindowMatrix(void* attachedData) override;
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override;
    bool CanUndo(CPWL_Wnd* edit) override;
    bool CanRedo(CPWL_Wnd* edit) override;
    void Undo(CPWL_Wnd* edit) override;
    void Redo(CPWL_Wnd* edit) override;

    // IFX_Edit_Notify
    void OnSetScrollInfoX(float, float, float, float, float, float) override {}
    void OnSetScrollInfoY(float, float, float, float, float, float) override {}
    void OnSetScrollPosX(float) override {}
    void OnSetScrollPosY(float) override {}
    void OnSetCaret(bool visible, const CFX_FloatPoint& head, const CFX_FloatPoint& foot,
        const CFVT_WordPlace& place) override;
    void OnCaretChange(const CFVT_SectionProps&, const CFVT_WordProps&) override {}
    void OnContentChange(const CFX_FloatRect&) override {}
    void OnInvalidateRect(const CFX_FloatRect*) override {}

    // IFX_Edit_OprNotify
    void OnInsertWord(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnInsertReturn(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnBackSpace(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnDelete(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnClear(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnInsertText(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnSetText(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnAddUndo(IFX_Edit_UndoItem* item) override;
    // IFX_EditCombiation_OprNotify: a chain operation ended.
    void OnAddUndo() override;

    QStringList m_documentFontNames;
    std::map<QString, CPDE_CE_FontUse> m_fontAliases;
    int m_rotatedCount = 0;
    IPDE_App* m_app;
    std::unique_ptr<CPDE_AnnotSpellCheck> m_spellCheck;
    IPWL_FontMap* m_fontMap;
    IFX_EditCombiation* m_combination = nullptr;
    bool m_editing = false;
    CPWL_Caret* m_focusedCaret = nullptr;
    std::vector<CPDE_CE_ParaEditSetup> m_paragraphs;
    std::vector<ParaRichEditArrs*> m_arrays;
    std::vector<IPDE_UndoItem*> m_undoItems;
    bool m_caretSuppressed = false;
    bool m_boxChanged = false;
    IPDE_Module* m_module = nullptr;
    CPDE_CE_ParaStructStore* m_store = nullptr;
    QString m_undoName = QStringLiteral("Typing");
    std::map<qx::pdfcore::TextObject*, CPDE_CE_FontUse> m_objectFonts;
    // The font of the page's text that each stand-in font was taken in place of: a letter typed
    // after a stand-in's comes from that font again when it shows the letter.
    mutable std::map<int, int> m_standInFor;
    std::set<char16_t> m_blanks;

private:
    void CreateEdits(bool extend);
    // The old text objects of the pages drawn (or no longer drawn) by the pages' content.
    void WriteHiddenText();
    void RestorePageText();
    IPDE_PEPage* PageOf(const CPDE_CE_ParaEditSetup& setup) const;
    int IndexOfParagraph(int paragraphId) const;
    int HelveticaIndex();
    // The font for a space loading puts in: the given font when it is embedded (not Type 3) and
    // shows a space, else Helvetica.
    int SpaceFontIndex(int fontIndex);
    float CharAdvance(const qx::pdfcore::TextObject* object, int index) const;
    qx::pdfcore::Point CharOrigin(const qx::pdfcore::TextObject* object, int index) const;
    // A near-zero-width space (or a section break) in the previous character's font and size.
    void InsertSeparator(IFX_Edit* edit, const QString& text, const CPDE_CE_LineCursor& cursor,
        int charset, int color);
    // A kept line end; hyphenBreak: the page's hyphen before it broke a word there, a place the
    // word may break again, not a line end to keep.
    void InsertMarker(IFX_Edit* edit, const CPDE_CE_LineCursor& cursor, bool hyphenBreak = false);

    // The pages whose content was written with the edited text hidden, and their former
    // content entries.
    struct HiddenPage {
        IPDE_PEDocument* document = nullptr;
        IPDE_PEPage* page = nullptr;
        int index = -1;
        qx::pdfcore::Object contents;
        int written = 0;  // the object number of the hidden content written
    };
    // The pages' old content back (their lists regenerated when something else changed them
    // meanwhile).
    void RestoreHiddenContent();
    std::vector<HiddenPage> m_hiddenPages;
    // The blocks moved down, while the edits are open, below a paragraph they made taller.
    struct LivePush {
        IPDE_PEDocument* document = nullptr;
        IPDE_PEPage* page = nullptr;
        std::vector<qx::pdfcore::PageObject*> objects;
        std::vector<int> ids;                     // the moved paragraphs
        std::vector<qx::pdfcore::Object> annots;  // the annotations over them
        float dy = 0;
    };
    std::vector<LivePush> m_livePushes;
};
