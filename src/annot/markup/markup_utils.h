// Shared helpers of the comment classes: appearance fonts and resource names, dash presets, type
// display names, date texts and the screen mapping of note rectangles.
#pragma once

#include "annot/markup/dash_pattern.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

class CPDE_DateTime;
class IPDE_App;
class IPDE_PEPage;
class IPDE_PageView;
struct PDE_SystemTime;

// A name free in the category ("Font", "ExtGState", "ColorSpace", ...) of `resources`: the base
// (the category's default when empty) cut or padded with digits to `minLength`, then extended
// until it is free.
QByteArray MakeResourceName(const qx::pdfcore::Object& resources, const QByteArray& category,
    int minLength, const QByteArray& base);

// Splits a style suffix (",Bold", "-Italic", "-Oblique", ",BoldItalic", "-BoldOblique", any
// case) off a font name.
void SplitFontStyle(const QString& name, QString* face, bool* bold, bool* italic);

// A new Type1 standard font dictionary (built-in encoding for ZapfDingbats, WinAnsi otherwise)
// marked as one of our appearance fonts; the reference to it.
qx::pdfcore::Object CreateStandardFont(
    const qx::pdfcore::Document& document, const QByteArray& name);

// Whether an installed font of the face covers the Windows character set.
BOOL FaceSupportsCharset(const QString& face, int charset);
// A font of an installed face ("Arial,Bold" style suffixes read), for the character set (255:
// the first of Western, symbol and default the face covers), marked as one of our appearance
// fonts; null when the face is not installed or is fixed-pitch.
qx::pdfcore::Object CreateSystemFont(
    const qx::pdfcore::Document& document, const QString& name, int charset);
BOOL IsFxTaggedFont(const qx::pdfcore::Object& font);
void SetFxTag(qx::pdfcore::Object font);

// The form's "Resources", else the first found up its "Parent" chain; null when none.
qx::pdfcore::Object FindResourcesDict(const qx::pdfcore::Object& form);
// The key under which the form's font resources hold `font`.
BOOL FindFontResourceName(
    const qx::pdfcore::Object& form, const qx::pdfcore::Object& font, QByteArray* name);
// Adds `font` to the form's font resources under a free name derived from `name` (set to the
// name used); nothing when the font is there already (`name` set to its key).
void AddFontResource(qx::pdfcore::Object form, const qx::pdfcore::Object& font, QByteArray* name);
// A font resource of ours whose base font is `face` (blanks and '-' ignored).
BOOL FindTaggedFontResource(const qx::pdfcore::Object& form, const QString& face,
    qx::pdfcore::Object* font, QByteArray* name);

// Dash presets 1 to 6 (0 means 1, above 6 means 6) and the preset of a pattern (0 for none).
CPDE_MarkupAnnotDashPattern& MakeDashPreset(CPDE_MarkupAnnotDashPattern& out, int preset);
int GetDashPresetNumber(const CPDE_MarkupAnnotDashPattern& pattern);

// The display name of the annotation's type ("Free Text", "Arrow", ...).
QString GetAnnotTypeDisplayName(const qx::pdfcore::Object& annotDict);

// The user's short date and time formats.
QString FormatSystemTime(IPDE_App* app, const PDE_SystemTime& time);
QString FormatDateTime(IPDE_App* app, const CPDE_DateTime& date, BOOL showOffset, BOOL dateOnly);
QString GetCommentDefaultAuthor(IPDE_App* app);

// Note rectangles: one page unit is `scale` inch on the screen whatever the zoom (the callers
// pass 1/72). `dpiX`/`dpiY` 0 take the screen's logical pixels per inch.
void PageRectToScreenRect(IPDE_PageView* pageView, float left, float right, float bottom, float top,
    qx::pdfcore::IntRect* out, float scale, float dpiX = 0, float dpiY = 0);
void ScreenRectToPageRect(IPDE_PageView* pageView, int left, int top, int right, int bottom,
    qx::pdfcore::Rect* out, float scale, float dpiX = 0, float dpiY = 0);

class CPDE_Annot;
class CReader_Annot;
class IPDE_Module;

// Calls into the "MarkupAnnot" module; without the module they answer 0 or null and do nothing.
BOOL CanShowNote(CPDE_Annot* annot);

// The dictionary of a page of the facade's document; null when there is none.
qx::pdfcore::Object PageDictOf(IPDE_PEPage* page);
IPDE_Module* SetHoverHintAnnot(IPDE_App* app, CPDE_Annot* annot);
int ShowHoverHintAtCursor(IPDE_App* app);
// The same with the pointer at the client point of `window` (the page window that saw it last;
// the cursor's own position when null).
int ShowHoverHintAt(IPDE_App* app, QWidget* window, const QPoint& clientPoint);
void CloseHoverHint(IPDE_App* app);
void AddAnnotToShownSet(IPDE_App* app, CPDE_Annot* annot);
// 1 without a current tool or when it is neither "Magnifier Tool" nor "Loupe Tool".
BOOL IsNotMagnifierTool(IPDE_App* app);
// Shows the property box's current type again when the box is visible.
void RefreshPropertyBox(IPDE_App* app);

class IPWL_NoteItem;
// The item bound to `annot`: `item` itself, else the first match depth first among its children.
IPWL_NoteItem* FindNoteItemOfAnnot(IPWL_NoteItem* item, CPDE_Annot* annot);

class CReader_Toolbar;
class CReader_ToolbarHandler;
class QWidget;
// The frame's comment toolbar of that name, created when missing ("Drawing" and "Comments" get
// their own titles).
CReader_Toolbar* GetCommentToolbar(IPDE_App* app, const QByteArray& name, QWidget* frame);
// A new comment toolbar with its handler, titled "Comments" for "Drawing" and "Comments".
CReader_Toolbar* CreateCommentToolbar(
    IPDE_App* app, const QByteArray& name, CReader_ToolbarHandler* handler, QWidget* frame);

namespace CPDE_MarkupAnnotUtils {
// The text of a string id of the comment layer (the program's string table).
QString& LoadString(QString& out, IPDE_App* app, int id);
}  // namespace CPDE_MarkupAnnotUtils
