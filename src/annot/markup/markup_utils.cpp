/*
 * Gathers the free functions that comment code leans on: font resources for appearance forms, dash
 * presets, display texts, page-to-screen rectangles, and guarded calls into the "MarkupAnnot"
 * module, toolbars and property box. The font part is layered: a font dictionary is made and
 * tagged, then filed under a free name in the nearest "Resources", and the tag later lets it be
 * found again by face. The hover functions share one remembered annotation held by the module,
 * which is checked against the active document before each use. Missing apps, documents, pages or
 * modules mostly end in a null, zero or empty result, so callers must test what they get back.
 */
#include "annot/markup/markup_utils.h"
#include "editing/property_box.h"

#include "annot/annot.h"
#include "annot/date_time.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_events.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "host/annot_subtypes.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "ui/toolbar.h"
#include "ui/ui_manager.h"
#include "view/page_view.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

// Builds a key not yet used in `category`. With a positive `minLength` the base is cut or padded
// with digits to that length, so "F" and 4 give "F123". While the key is taken, one character is
// added per round, first from the base and then digits. Base "Helvetica" with 4 tries "Helv",
// "Helve", "Helvei", "Helveia", "Helveia0". Each try is longer than the last and the dictionary is
// finite, so the loop ends.
QByteArray MakeResourceName(
    const Object& resources, const QByteArray& category, int minLength, const QByteArray& base)
{
    QByteArray b = base;
    if (b.isEmpty()) {
        if (category == "Font")
            b = "ZiTi";
        else if (category == "ExtGState")
            b = "GS";
        else if (category == "ColorSpace")
            b = "CS";
        else
            b = "Res";
    }
    QByteArray name;
    if (minLength > 0) {
        name = b.left(minLength);
        for (int i = int(name.size()); i < minLength; ++i)
            name += char('0' + i % 10);
    } else {
        name = b;
    }
    const Object entries =
        resources.isDictionary() ? resources.get(category.toStdString()) : Object();
    // Without a dictionary for the category nothing can collide, so the first candidate stands.
    if (!entries.isDictionary())
        return name;
    int i = int(name.size());
    while (entries.contains(name.toStdString())) {
        if (i < b.size()) {
            name += b[i];
            // The index moves by two, so every other character of the rest of the base is taken,
            // and it may jump past the end, where the digits take over.
            i += 2;
        } else {
            name += char('0' + i % 10);
            i += 1;
        }
    }
    return name;
}

// Takes at most one style suffix off the name, ignoring case: "Arial,Bold" gives face "Arial" with
// bold set. A name with no listed suffix comes back whole with both flags false. Any output
// pointer may be null.
void SplitFontStyle(const QString& name, QString* face, bool* bold, bool* italic)
{
    struct Suffix {
        const char* text;
        bool bold;
        bool italic;
    };
    // Longer suffixes first, so ",BoldItalic" is not taken for ",Italic".
    static const Suffix suffixes[] = {{"-bolditalic", true, true}, {",bolditalic", true, true},
        {"-boldoblique", true, true}, {"-bold", true, false}, {",bold", true, false},
        {"-italic", false, true}, {",italic", false, true}, {"-oblique", false, true}};
    QString f = name;
    bool b = false;
    bool it = false;
    for (const Suffix& s : suffixes) {
        const QString suffix = QString::fromLatin1(s.text);
        if (name.endsWith(suffix, Qt::CaseInsensitive)) {
            f = name.left(name.size() - suffix.size());
            b = s.bold;
            it = s.italic;
            break;
        }
    }
    // Runs after the suffix is gone, so "Times-Bold" also ends up as "Times Roman" with bold set.
    if (f == QLatin1String("Times") || f == QLatin1String("Times-Roman"))
        f = QStringLiteral("Times Roman");
    if (face)
        *face = f;
    if (bold)
        *bold = b;
    if (italic)
        *italic = it;
}

// Makes a Type1 font dictionary that names its font without embedding a program, and returns the
// indirect object. The tag is set before the dictionary is added to the document, so
// FindTaggedFontResource can recognise it later.
Object CreateStandardFont(const Document& document, const QByteArray& name)
{
    Object font = Object::newDictionary(document);
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name(name.toStdString()));
    // ZapfDingbats has a built-in encoding of its own symbols, which a Latin encoding must not
    // replace.
    if (name != "ZapfDingbats")
        font.set("Encoding", Object::name("WinAnsiEncoding"));
    SetFxTag(font);
    return Object::addIndirect(document, font);
}

BOOL FaceSupportsCharset(const QString& face, int charset)
{
    for (const qx::pdfcore::SystemFontRecord& record :
        qx::pdfcore::listSystemFonts(face.toStdString()))
        if (std::find(record.charsets.begin(), record.charsets.end(), charset) !=
            record.charsets.end())
            return 1;
    return 0;
}

// Looks up an installed font by face and style and returns its tagged PDF dictionary. The result
// is a null object when the face is empty, no program with a family name is found, the face is
// fixed-pitch, or no PDF font can be made, so callers need a fallback.
Object CreateSystemFont(const Document& document, const QString& name, int charset)
{
    QString face;
    bool bold = false;
    bool italic = false;
    SplitFontStyle(name, &face, &bold, &italic);
    // The cut comes before both the character set check and the font lookup, so the two work with
    // the same shortened face.
    face.truncate(31);
    if (face.isEmpty())
        return {};
    // 255 leaves the choice to this function: 0 if the face lists it, else 2 if listed, else 1.
    // Other values go to the lookup unchecked.
    if (charset == 255) {
        // The default character set here is the Western one.
        if (FaceSupportsCharset(face, 0))
            charset = 0;
        else if (FaceSupportsCharset(face, 2))
            charset = 2;
        else
            charset = 1;
    }
    std::shared_ptr<qx::pdfcore::FontProgram> program =
        qx::pdfcore::FontProgram::fromFontconfig(face.toStdString(), bold, italic, charset);
    if (!program || program->family().empty())
        return {};
    // A fixed-pitch face gives every glyph the same advance.
    const int narrow = program->glyphOfUnicode(U'i');
    const int wide = program->glyphOfUnicode(U'W');
    // Equal advances of "i" and "W" mark the face as fixed-pitch, and it is turned down. If either
    // glyph is missing the test cannot tell, and the face is let through.
    if (narrow > 0 && wide > 0 && program->advance(narrow) == program->advance(wide))
        return {};
    std::shared_ptr<qx::pdfcore::EditFont> font =
        qx::pdfcore::EditFont::fromProgram(std::move(program));
    qx::pdfcore::PdfFont* pdf = font ? font->pdfFont(document, charset) : nullptr;
    if (!pdf)
        return {};
    Object dict = pdf->dictionary();
    SetFxTag(dict);
    return dict;
}

BOOL IsFxTaggedFont(const Object& font)
{
    return font.isDictionary() && font.get("FxTag").toInt() == 1 ? 1 : 0;
}

// Takes the object by value and relies on copies sharing one dictionary: the callers go on using
// their own copy and expect the tag in it.
void SetFxTag(Object font)
{
    if (font.isDictionary())
        font.set("FxTag", Object::integer(1));
}

// Returns the form's own "Resources" or the nearest one up its "Parent" chain. The result may
// therefore belong to an ancestor and be shared with other forms, which matters to anyone writing
// into it.
Object FindResourcesDict(const Object& form)
{
    Object node = form;
    // The depth limit ends the walk even if a damaged file links "Parent" in a circle.
    for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) {
        const Object resources = node.get("Resources");
        if (resources.isDictionary())
            return resources;
        node = node.get("Parent");
    }
    return {};
}

// Finds the key under which `font` is already listed. `name` is written on success alone, so
// AddFontResource can pass its wish for a name through here and still have it afterwards.
BOOL FindFontResourceName(const Object& form, const Object& font, QByteArray* name)
{
    const Object fonts = FindResourcesDict(form).get("Font");
    if (!fonts.isDictionary() || !font.isDictionary())
        return 0;
    for (const std::string& key : fonts.keys()) {
        const Object entry = fonts.get(key);
        if (!entry.isDictionary() || !entry.get("Type").isName("Font"))
            continue;
        // The same font can be held as a reference on one side and as the dictionary on the other,
        // so identity, object number and resolved content are tried in turn.
        const bool same = entry == font ||
            (entry.isIndirect() && font.isIndirect() &&
                entry.objectNumber() == font.objectNumber()) ||
            entry.resolved() == font.resolved();
        if (same) {
            if (name)
                *name = QByteArray::fromStdString(key);
            return 1;
        }
    }
    return 0;
}

// `name` works both ways: it brings the preferred key and returns the one in use. A font already
// listed keeps its key whatever was asked for. Otherwise the wish is a base for MakeResourceName:
// "Helv" becomes "Helv4" if another font holds "Helv", and an empty wish starts from "ZiTi".
void AddFontResource(Object form, const Object& font, QByteArray* name)
{
    if (!form.isDictionary() || !font.isDictionary())
        return;
    if (FindFontResourceName(form, font, name))
        return;
    const Document document = form.document();
    // When the dictionary is inherited, the font is added to the ancestor's resources. A new one
    // is put on the form itself if the whole chain has none.
    Object resources = FindResourcesDict(form);
    if (!resources.isDictionary()) {
        resources = Object::newDictionary(document);
        form.set("Resources", resources);
    }
    Object fonts = resources.get("Font");
    if (!fonts.isDictionary()) {
        fonts = Object::newDictionary(document);
        resources.set("Font", fonts);
    }
    const QByteArray key = MakeResourceName(resources, "Font", 4, name ? *name : QByteArray());
    // A direct dictionary is first made an indirect object, so the resource entry is a reference
    // in either case.
    fonts.set(key.toStdString(), font.isIndirect() ? font : Object::addIndirect(document, font));
    if (name)
        *name = key;
}

// Finds a font carrying the tag by its face. Spaces and hyphens are dropped on both sides, so
// "Times New Roman" matches "Times-NewRoman", but case still counts.
BOOL FindTaggedFontResource(const Object& form, const QString& face, Object* font, QByteArray* name)
{
    auto squeeze = [](QString s) {
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1Char('-'));
        return s;
    };
    const QString wanted = squeeze(face);
    const Object fonts = FindResourcesDict(form).get("Font");
    if (!fonts.isDictionary())
        return 0;
    for (const std::string& key : fonts.keys()) {
        const Object entry = fonts.get(key);
        if (!entry.isDictionary() || !entry.get("Type").isName("Font"))
            continue;
        // Written before the match is tested, so after a return of 0 it holds the last font entry
        // walked, if there was one. The return value, not `font`, tells whether the face was
        // found.
        if (font)
            *font = entry;
        if (IsFxTaggedFont(entry) &&
            squeeze(QString::fromStdString(entry.get("BaseFont").toName())) == wanted) {
            if (name)
                *name = QByteArray::fromStdString(key);
            return 1;
        }
    }
    return 0;
}

namespace {

// One table for making and recognising the presets.
struct DashPreset {
    int count;
    PDE_DashPair pairs[2];
};
constexpr DashPreset kDashPresets[] = {
    {1, {{2, 2}, {}}},
    {1, {{3, 3}, {}}},
    {1, {{4, 4}, {}}},
    {2, {{4, 3}, {2, 3}}},
    {2, {{4, 3}, {16, 3}}},
    {2, {{8, 4}, {4, 4}}},
};

}  // namespace

// Numbers outside 1 to 6 are pulled to the nearest end: 0 gives preset 1 and 9 gives preset 6.
// Whatever `out` held before is replaced, including its phase.
CPDE_MarkupAnnotDashPattern& MakeDashPreset(CPDE_MarkupAnnotDashPattern& out, int preset)
{
    preset = std::clamp(preset, 1, 6);
    const DashPreset& p = kDashPresets[preset - 1];
    out.SetCount(p.count);
    if (out.m_pEntries)
        for (int i = 0; i < p.count; ++i)
            out.m_pEntries[i] = p.pairs[i];
    out.m_nPhase = 0;
    return out;
}

// The reverse of MakeDashPreset: the pairs (4, 3), (2, 3) match the fourth row and give 4. Count
// and pairs must agree exactly, while the phase is not compared. 0 means the pattern is no preset.
int GetDashPresetNumber(const CPDE_MarkupAnnotDashPattern& pattern)
{
    if (!pattern.m_pEntries)
        return 0;
    for (int n = 0; n < 6; ++n) {
        const DashPreset& p = kDashPresets[n];
        if (pattern.m_nCount != p.count)
            continue;
        bool same = true;
        for (int i = 0; i < p.count; ++i)
            same = same && pattern.m_pEntries[i].dash == p.pairs[i].dash &&
                pattern.m_pEntries[i].gap == p.pairs[i].gap;
        if (same)
            return n + 1;
    }
    return 0;
}

// For lines, polygons and polylines the intent in "IT" picks the name, so a "Polygon" with
// "PolygonCloud" reads "Cloudy". Other subtypes use the subtype table, and one without a display
// name there shows its raw PDF name.
QString GetAnnotTypeDisplayName(const Object& annotDict)
{
    const std::string subtype = annotDict.get("Subtype").toName();
    const std::string intent = annotDict.get("IT").toName();
    if (subtype == "Line")
        return QString::fromLatin1(intent == "LineArrow" ? "Arrow"
                : intent == "LineDimension"              ? "Dimension"
                                                         : "Line");
    if (subtype == "Polygon")
        return QString::fromLatin1(intent == "PolygonCloud" ? "Cloudy"
                : intent == "PolygonDimension"              ? "Area"
                                                            : "Polygon");
    if (subtype == "PolyLine")
        return QString::fromLatin1(intent == "PolyLineDimension" ? "Primeter" : "Polyline");
    if (const PDE_AnnotSubtypeInfo* info = FindAnnotSubtype(subtype); info && info->displayName)
        return QString::fromLatin1(info->displayName);
    return QString::fromStdString(subtype);
}

QString FormatSystemTime(IPDE_App* app, const PDE_SystemTime& time)
{
    (void)app;
    const QLocale locale = QLocale::system();
    const QDate date(time.wYear, time.wMonth, time.wDay);
    const QTime clock(time.wHour, time.wMinute, time.wSecond);
    return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
        locale.toString(clock, QLocale::ShortFormat);
}

// `dateOnly` wins over `showOffset`. With the offset shown, a tzHour of -5 and a tzMinute of 30
// add " -05:30"; the sign is taken from the hour, which is then printed without it.
QString FormatDateTime(IPDE_App* app, const CPDE_DateTime& date, BOOL showOffset, BOOL dateOnly)
{
    PDE_SystemTime st;
    date.ToSystemTime(st);
    QString text = FormatSystemTime(app, st);
    if (dateOnly) {
        // Relies on the blank FormatSystemTime puts between date and time.
        const int blank = int(text.indexOf(QLatin1Char(' ')));
        if (blank > 0)
            text.truncate(blank);
    } else if (showOffset) {
        text += date.tzHour < 0 ? QStringLiteral(" -") : QStringLiteral(" +");
        text += QStringLiteral("%1:%2")
                    .arg(std::abs(int(date.tzHour)), 2, 10, QLatin1Char('0'))
                    .arg(int(date.tzMinute), 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString GetCommentDefaultAuthor(IPDE_App* app)
{
    return GetDefaultAuthor(app);
}

namespace {

// Fills in just the values that are zero or negative, so a caller can fix one axis and leave the
// other to the primary screen. Without a screen, 96 is used.
void screenDpi(float& dpiX, float& dpiY)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (dpiX <= 0)
        dpiX = screen ? float(screen->logicalDotsPerInchX()) : 96.0f;
    if (dpiY <= 0)
        dpiY = screen ? float(screen->logicalDotsPerInchY()) : 96.0f;
}

}  // namespace

// The view maps the top left corner alone; the size is page length times scale times dpi. A width
// of 2 at scale 1.5 and 96 dpi becomes 288 pixels. Page y grows upwards and screen y downwards,
// hence `top - bottom` for the height.
void PageRectToScreenRect(IPDE_PageView* pageView, float left, float right, float bottom, float top,
    qx::pdfcore::IntRect* out, float scale, float dpiX, float dpiY)
{
    if (!pageView || !out)
        return;
    screenDpi(dpiX, dpiY);
    int x = 0;
    int y = 0;
    pageView->PagePointToDevice(left, top, &x, &y);
    out->x0 = x;
    out->y0 = y;
    out->x1 = x + int((right - left) * scale * dpiX);
    out->y1 = y + int((top - bottom) * scale * dpiY);
}

// The inverse of PageRectToScreenRect: 288 pixels at 96 dpi and scale 1.5 give back a width of 2.
// A zero scale would divide by zero, so it leaves `out` untouched, as do null pointers.
void ScreenRectToPageRect(IPDE_PageView* pageView, int left, int top, int right, int bottom,
    qx::pdfcore::Rect* out, float scale, float dpiX, float dpiY)
{
    if (!pageView || !out || scale == 0)
        return;
    screenDpi(dpiX, dpiY);
    float l = 0;
    float t = 0;
    pageView->DevicePointToPage(left, top, &l, &t);
    out->x0 = l;
    out->y1 = t;
    out->x1 = l + float(right - left) / dpiX / scale;
    // y0 is the lower edge in page space, so the height is taken away from the top.
    out->y0 = t - float(bottom - top) / dpiY / scale;
}

// ---- Calls into the "MarkupAnnot" module ----

BOOL CanShowNote(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    CPDE_MarkupAnnotModule* module = GetMarkupModule(doc ? doc->GetApp() : nullptr);
    CPDE_MarkupAnnotMarkupHandler* handler = module ? module->GetMarkupHandler() : nullptr;
    return handler ? handler->IsNoteShown(annot) : 0;
}

// Stores a bare pointer that may outlive its annotation, which is why readers go through
// validHoveredAnnot. A null `annot` is passed on too.
IPDE_Module* SetHoverHintAnnot(IPDE_App* app, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotModule* module = GetMarkupModule(app);
    if (module)
        module->SetHoveredAnnot(annot);
    return module;
}

namespace {

// The remembered comment while it still belongs to the active document.
CPDE_MarkupAnnot* validHoveredAnnot(IPDE_App* app, CPDE_MarkupAnnotModule* module)
{
    CPDE_Annot* annot = module ? module->GetHoveredAnnot() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    // The document must vouch for the pointer before the cast below, since dynamic_cast reads the
    // object itself. An annotation of a document that is not active fails here as well.
    if (!annot || !doc || !doc->IsValidAnnot(annot))
        return nullptr;
    return dynamic_cast<CPDE_MarkupAnnot*>(annot);
}

}  // namespace

int ShowHoverHintAtCursor(IPDE_App* app)
{
    return ShowHoverHintAt(app, nullptr, {});
}

// Returns 1 only when the comment's pop-up is already open, in which case no hint is shown. 0
// covers everything else, including a hint that was just shown, so it is no sign of failure.
int ShowHoverHintAt(IPDE_App* app, QWidget* window, const QPoint& clientPoint)
{
    CPDE_MarkupAnnotModule* module = GetMarkupModule(app);
    if (!module)
        return 0;
    CPDE_MarkupAnnot* annot =
        module->AreHoverHintsEnabled() ? validHoveredAnnot(app, module) : nullptr;
    if (!annot)
        return 0;
    if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0); popup && popup->IsOpen())
        return 1;
    if (window) {
        annot->ShowHoverHint(window, clientPoint);
        return 0;
    }
    // With no window given, `clientPoint` is ignored and the widget under the mouse is used; if
    // the mouse is over none of the application's widgets, nothing is shown.
    const QPoint global = QCursor::pos();
    window = QApplication::widgetAt(global);
    if (window)
        annot->ShowHoverHint(window, window->mapFromGlobal(global));
    return 0;
}

// Does not ask whether hints are enabled, so one shown before they were switched off can still be
// closed.
void CloseHoverHint(IPDE_App* app)
{
    if (CPDE_MarkupAnnot* annot = validHoveredAnnot(app, GetMarkupModule(app)))
        annot->DestroyHoverHint();
}

void AddAnnotToShownSet(IPDE_App* app, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotModule* module = annot ? GetMarkupModule(app) : nullptr;
    if (CPDE_MarkupAnnotEventHandlerMgr* mgr = module ? module->GetEventHandlerMgr() : nullptr)
        mgr->AddAnnotToDocumentSet(annot);
}

void RefreshPropertyBox(IPDE_App* app)
{
    // A visible box shows its current type again, which refreshes its pages.
    IPropertyBox* box = app ? GetPropertyBox(app) : nullptr;
    if (box && box->IsBoxVisible())
        box->ShowType(box->GetCurrentType());
}

// Searches depth first, testing an item before its children, and returns the first match or null.
IPWL_NoteItem* FindNoteItemOfAnnot(IPWL_NoteItem* item, CPDE_Annot* annot)
{
    if (!item)
        return nullptr;
    if (item->GetAnnot() == annot)
        return item;
    for (int i = 0; i < item->CountChildren(); ++i)
        if (IPWL_NoteItem* found = FindNoteItemOfAnnot(item->GetChild(i), annot))
            return found;
    return nullptr;
}

namespace {

// The "Drawing" bar is titled "Comments" when made by CreateCommentToolbar but "Drawing" when
// obtained through GetCommentToolbar. Names other than the two known ones get an empty title.
void commentToolbarTexts(const QByteArray& name, bool create, QString* title)
{
    if (name == "Drawing")
        *title = create ? QStringLiteral("Comments") : QStringLiteral("Drawing");
    else if (name == "Comments")
        *title = QStringLiteral("Comments");
    else
        title->clear();
}

}  // namespace

CReader_Toolbar* GetCommentToolbar(IPDE_App* app, const QByteArray& name, QWidget* frame)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (!ui)
        return nullptr;
    // A bar found by this first call is returned as it is, keeping its title; texts are set just
    // on one that the second call delivers.
    if (CReader_Toolbar* bar = ui->FindToolBar(name, frame, 0))
        return bar;
    CReader_Toolbar* bar = ui->FindToolBar(name, frame, 1);
    if (bar) {
        QString title;
        commentToolbarTexts(name, false, &title);
        bar->SetTitle(title);
        bar->SetDescription(title);
    }
    return bar;
}

CReader_Toolbar* CreateCommentToolbar(
    IPDE_App* app, const QByteArray& name, CReader_ToolbarHandler* handler, QWidget* frame)
{
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (!ui)
        return nullptr;
    QString title;
    commentToolbarTexts(name, true, &title);
    CReader_Toolbar* bar = ui->CreateToolBarWithHandler(name, title, frame, handler, 1);
    if (bar) {
        bar->SetDescription(title);
        bar->SetTitle(title);
    }
    return bar;
}

// Clears `out` first, so old text cannot pass for a loaded string. If the application supplies
// nothing, the small table is tried, and an id absent from both leaves `out` empty.
QString& CPDE_MarkupAnnotUtils::LoadString(QString& out, IPDE_App* app, int id)
{
    out.clear();
    if (app)
        app->LoadString(out, nullptr, QByteArrayLiteral("MarkupAnnot"), id);
    if (out.isEmpty()) {
        // The comment layer's own texts where the language files have none.
        static const struct {
            int id;
            const char* text;
        } texts[] = {{6386, "Delete"}};
        for (const auto& t : texts)
            if (t.id == id)
                out = QString::fromLatin1(t.text);
    }
    return out;
}

// Having no application or no current tool counts as not magnifying and gives 1.
BOOL IsNotMagnifierTool(IPDE_App* app)
{
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    if (!tool)
        return 1;
    const QByteArray name = tool->GetName();
    return name != "Magnifier Tool" && name != "Loupe Tool" ? 1 : 0;
}

// Gives a null object when the page has no PDF document or its index lies outside the document's
// current page count.
qx::pdfcore::Object PageDictOf(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const int index = page ? page->GetPageIndex() : -1;
    if (!pdf || index < 0 || index >= pdf->pageCount())
        return {};
    return qx::pdfcore::pageDictionary(*pdf, index);
}
