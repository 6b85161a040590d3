// Shared routines of the content editor: font naming and style, the render mode that stands for
// simulated bold, unit names, the clipped-away test, repainting, the selection frame, the
// per-paragraph edit setups and the texts of the edit menu.
#pragma once

#include "contentedit/ce_para_store.h"
#include "editing/format_tools.h"
#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class CPE_CorePage;
class IPDE_App;
class IPDE_FormatTools;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;
class IPWL_FontMap;
class IReader_TextPage;
class QComboBox;
class QPainter;

namespace qx::pdfcore {
class PdfFont;
class PageObject;
class PageObjectList;
class TextObject;
}  // namespace qx::pdfcore

// What the paragraph rich edit needs of one paragraph opened for editing.
struct CPDE_CE_ParaEditSetup {
    PDE_HWND window = nullptr;
    CPE_CorePage* page = nullptr;
    CPDE_CE_ParaRecord paragraph;
    void* systemHandler = nullptr;
    IPDE_App* app = nullptr;
    qx::pdfcore::Rect pageBox;
    IPDE_FormatTools* formatTools = nullptr;
    IPDE_SysFont* systemFonts = nullptr;
    IPDE_PageView* pageView = nullptr;
    IPDE_PEDocument* document = nullptr;
    IReader_TextPage* textPage = nullptr;
    int flag = 0;
};

// An item of the format window's font lists.
struct FormatListItem {
    QString text;
    float fontSize = 0;
    float lineSpacing = 0;
    float charSpacing = 0;
    int horzScale = 0;  // percent
};

namespace qx::contentedit {

// Unit codes of the editing settings.
enum UnitCode { kUnitPoint = 0, kUnitInch = 1, kUnitCm = 2, kUnitPica = 3, kUnitMm = 4 };

void BuildParaEditSetups(IPDE_App* app, IPDE_PEDocument* doc, void* systemHandler,
    IPDE_SysFont* systemFonts, int flag, const std::vector<CPDE_CE_ParaHit>& hits,
    std::vector<CPDE_CE_ParaEditSetup>& out);

QByteArray FontDisplayName(const qx::pdfcore::PdfFont* font);
bool HasNoEmbeddedMark(const QByteArray& name);
void NormalizeFontFaceName(
    const QString& name, QString& out, IPDE_SysFont* systemFonts, bool bold, bool italic);
bool GetBase14Alias(const QByteArray& name, QByteArray& out);
bool IsBoldFont(const qx::pdfcore::PdfFont* font);
bool IsItalicFont(const qx::pdfcore::PdfFont* font);
int GetTextRenderModeEx(const qx::pdfcore::TextObject* text);
void UnitCodeFromName(const QString& name, int& code);

// The PDF-core page's box of a page facade (the crop box); empty without a PDF-core page.
qx::pdfcore::Rect CorePageBox(IPDE_PEPage* page);
bool IsObjectClippedAway(
    IPDE_PEPage* page, const qx::pdfcore::PageObject* object, qx::pdfcore::Rect* visible);

void InvalidatePageViews(IPDE_PEPage* page);
BOOL InvalidateRectPair(
    IPDE_PageView* view, const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b);
void DrawSelectionFrame(QPainter* dc, const QColor& color, const QRect& rect, bool handles);

// A key of the page window as both content-editing tools read it: the control character it
// stands for (Backspace 8, Tab and Backtab 9, Return and Enter 13, Escape 27, Ctrl+Z 26; -1 for
// other keys) and the edit's key code (PWL_WidgetKeyFromQt: arrows, Home, End, Insert, Delete;
// 0 for the punctuation keys, which arrive as characters).
struct EditKey {
    int character = -1;
    unsigned code = 0;
    bool deletes() const;  // Delete or Backspace
};
EditKey EditKeyFromQt(unsigned key, bool ctrl);

// The text a reader should take for the character a text object's font gives for a glyph: the
// letters of a Latin ligature (U+FB00 to U+FB06, "ff" for U+FB00), else empty.
QString LigatureLetters(char32_t character);
// Gives each glyph of the text objects (`texts`, in `list`) whose font reads it as a Latin
// ligature character a text object of its own in a /Span whose /ActualText is its letters, so
// that every reader reads "office" where the glyph of "ff" is drawn; `texts` lists the pieces
// in order.
void SpanLigatures(qx::pdfcore::PageObjectList& list, std::vector<qx::pdfcore::TextObject*>& texts);

void GetEditMenuText(IPDE_App* app, int kind, QString& out);
void ReleaseFontListItems(QComboBox* combo);

}  // namespace qx::contentedit
