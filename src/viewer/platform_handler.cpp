/*
 * Gives the viewer its desktop services through Qt and fontconfig: cursors, popup menus,
 * clipboard, timers, key state, local time and font look-up. The module owns one handler, made in
 * Load, and GetSystemHandler finds it through the application's module list. Calls mostly stand
 * alone; the exception is the cursor, where the handler remembers one window and its earlier
 * cursor until RestoreCursor. Font questions meet in two places: a fixed table of standard names,
 * and trueTypeFamilies, which asks fontconfig afresh on each call. Character sets are passed as
 * Windows charset numbers.
 */
#include "viewer/platform_handler.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <fontconfig/fontconfig.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include "host/app.h"
#include "pdfcore/font.h"
#include "platform/strings.h"

using qx::pdfcore::Object;

namespace {

// Compared byte for byte, so case and spaces count. "Times Roman" with a space is listed beside
// "Times-Roman" and is accepted as well.
const char* const kStandardFonts[] = {
    "Courier",
    "Courier-Bold",
    "Courier-BoldOblique",
    "Courier-Oblique",
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica-BoldOblique",
    "Helvetica-Oblique",
    "Times-Roman",
    "Times Roman",
    "Times-Bold",
    "Times-Italic",
    "Times-BoldItalic",
    "Symbol",
    "ZapfDingbats",
};

bool isStandard(const QByteArray& name)
{
    return std::any_of(std::begin(kStandardFonts), std::end(kStandardFonts),
        [&](const char* s) { return name == s; });
}

// One rule of substituteFontName. A row with styleBound set applies only when the style asked for
// equals `style` (1 bold, 2 italic, 3 both); the others match on the name alone.
struct SubstituteRow {
    const char* name;
    const char* substitute;
    int style;
    bool styleBound;
};

// Searched from the top and the first match wins, so the order of rows sharing a name matters.
const SubstituteRow kSubstitutes[] = {
    {"Courier", "Courier", 0, true},
    {"Courier-Bold", "Courier-Bold", 1, false},
    {"Courier-BoldOblique", "Courier-BoldOblique", 3, false},
    {"Courier-Oblique", "Courier-Oblique", 2, false},
    {"Helvetica", "Helvetica", 0, true},
    {"Helvetica-Bold", "Helvetica-Bold", 1, false},
    {"Helvetica-BoldOblique", "Helvetica-BoldOblique", 3, false},
    {"Helvetica-Oblique", "Helvetica-Oblique", 2, false},
    {"Times-Roman", "Times-Roman", 0, true},
    {"Times-Bold", "Times-Bold", 1, false},
    {"Times-BoldItalic", "Times-BoldItalic", 3, false},
    {"Times-Italic", "Times-Italic", 2, false},
    {"Courier", "Courier-Bold", 1, true},
    {"Courier", "Courier-BoldOblique", 3, true},
    {"Courier", "Courier-Oblique", 2, true},
    {"Helvetica", "Helvetica-Bold", 1, true},
    {"Helvetica", "Helvetica-BoldOblique", 3, true},
    {"Helvetica", "Helvetica-Oblique", 2, true},
    {"Times Roman", "Times-Roman", 0, true},
    {"Times Roman", "Times-Bold", 1, true},
    {"Times Roman", "Times-BoldItalic", 3, true},
    {"Times Roman", "Times-Italic", 2, true},
    {"Symbol", "Symbol", 0, false},
    {"ZapfDingbats", "ZapfDingbats", 0, false},
};

using qx::pdfcore::languageOfCharset;

// TrueType families (sorted) of a face (any face when empty) that cover the character set's
// language (any language when there is none); vertical-writing "@" names are skipped.
std::vector<QByteArray> trueTypeFamilies(const QByteArray& face, int charset)
{
    std::vector<QByteArray> out;
    // Without a working fontconfig the answer is an empty list, which callers read as "no such
    // font".
    if (!FcInit())
        return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    if (!face.isEmpty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.constData()));
    // A character set without a language adds no condition, so the search is then narrowed by the
    // face and the TrueType format alone.
    if (const char* lang = languageOfCharset(charset)) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        // The pattern keeps its own copy of the language set, so this one has to be freed here.
        FcLangSetDestroy(langs);
    }
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    // The set removes the repeats that a family with several styles can bring, and sorts by bytes,
    // which makes the first entry a stable choice for GetFontFaceForCharset.
    std::set<QByteArray> names;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // The string belongs to the font set, so it is copied into a QByteArray before the set is
        // destroyed. Only the first family name of a font is read.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
            family[0] != '@')
            names.insert(QByteArray(reinterpret_cast<const char*>(family)));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    out.assign(names.begin(), names.end());
    return out;
}

// Milliseconds of a clock that never runs backwards, cut to 32 bits. The value wraps after about
// 49.7 days, so compare two ticks by unsigned subtraction, not by size.
std::uint32_t tickCount()
{
    using namespace std::chrono;
    return std::uint32_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

namespace qx::viewer {

// Turns a Windows code page into a Windows charset number. An unlisted code page gives 0, the same
// answer as 1252.
int charsetFromCodePage(unsigned codePage)
{
    switch (codePage) {
    case 874:
        return 222;
    case 932:
        return 128;
    case 936:
    case 950:
        return 134;
    case 949:
        return 129;
    case 1200:
    case 1252:
        return 0;
    case 1250:
        return 238;
    case 1251:
        return 204;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1255:
        return 177;
    case 1256:
        return 178;
    case 1257:
        return 186;
    case 1258:
        return 163;
    case 1361:
        return 130;
    default:
        return 0;
    }
}

// Adds the style to the name, then looks the result up in kSubstitutes. "Helvetica" with bold
// becomes "Helvetica-Bold" and matches the row of that name; "Times Roman" without a style matches
// its style 0 row and gives "Times-Roman". `matched` may be null; otherwise it is set on both
// outcomes.
QByteArray substituteFontName(const QByteArray& name, bool bold, bool italic, bool* matched)
{
    // A handler without an application is enough here, since AppendFontStyle works on the name
    // alone.
    CPDE_SystemHandler styler(nullptr);
    QByteArray styled = name;
    styler.AppendFontStyle(styled, bold, italic);
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    for (const SubstituteRow& row : kSubstitutes) {
        if (styled == row.name && (!row.styleBound || row.style == style)) {
            if (matched)
                *matched = true;
            return row.substitute;
        }
    }
    if (matched)
        *matched = false;
    if (bold && italic)
        styled += ",BoldItalic";
    else if (bold)
        styled += ",Bold";
    else if (italic)
        styled += ",Italic";
    return styled;
}

}  // namespace qx::viewer

// ---- cursors, menus, windows

namespace {

// Leaves `shape` untouched for an unknown kind, so the caller must test the result before reading
// it.
bool cursorShapeOf(int kind, Qt::CursorShape& shape)
{
    switch (kind) {
    case 0:
        shape = Qt::ArrowCursor;
        return true;
    case 1:
        shape = Qt::SizeBDiagCursor;
        return true;
    case 2:
        shape = Qt::SizeFDiagCursor;
        return true;
    case 3:
        shape = Qt::IBeamCursor;
        return true;
    case 4:
        shape = Qt::CrossCursor;  // a small cursor that stays visible
        return true;
    case 5:
        shape = Qt::PointingHandCursor;
        return true;
    default:
        return false;
    }
}

}  // namespace

CPDE_SystemHandler::~CPDE_SystemHandler()
{
    // Otherwise the last window would keep the viewer's cursor after the handler is gone.
    RestoreCursor();
}

void CPDE_SystemHandler::SetCursor(int kind)
{
    // While a window holds the mouse, as in a drag, it gets the cursor even if the pointer has
    // left it. Otherwise the widget under the pointer does, and with none there nothing happens.
    QWidget* window = QWidget::mouseGrabber();
    if (!window)
        window = QApplication::widgetAt(QCursor::pos());
    if (window)
        SetCursorFor(window, kind);
}

void CPDE_SystemHandler::SetCursorFor(PDE_HWND window, int kind)
{
    Qt::CursorShape shape;
    if (!window || !cursorShapeOf(kind, shape))
        return;
    // The earlier cursor is saved only on the first call for a window; saving again on later calls
    // would record the viewer's own cursor as the one to restore. The previous window must be
    // restored before the fields are overwritten, as RestoreCursor reads them.
    if (m_cursorWindow != window) {
        RestoreCursor();
        m_cursorWindow = window;
        // cursor() also reports a shape inherited from the parent, so this attribute is what tells
        // whether the window had a cursor of its own.
        m_hadOwnCursor = window->testAttribute(Qt::WA_SetCursor);
        m_earlierCursor = window->cursor();
    }
    // Skips the call when the window itself already has this shape, as this may run on each mouse
    // move.
    if (!window->testAttribute(Qt::WA_SetCursor) || window->cursor().shape() != shape)
        window->setCursor(QCursor(shape));
}

void CPDE_SystemHandler::RestoreCursor()
{
    if (QWidget* window = m_cursorWindow.data()) {
        // A window that had no cursor of its own goes back to following its parent instead of
        // being fixed to a copy of the inherited shape.
        if (m_hadOwnCursor)
            window->setCursor(m_earlierCursor);
        else
            window->unsetCursor();
    }
    // Forgetting the window makes a second call harmless and lets the next SetCursorFor save
    // afresh.
    m_cursorWindow = nullptr;
}

PDE_HMENU CPDE_SystemHandler::CreatePopupMenu()
{
    // The menu has no parent, so nothing else frees it: the caller must hand it to DestroyMenu.
    return new QMenu;
}

BOOL CPDE_SystemHandler::AppendMenuItem(PDE_HMENU menu, int commandId, const QString& text)
{
    if (!menu)
        return 0;
    // Command 0 means a separator, and its text is ignored. The id is kept in the action's data,
    // where EnableMenuItem looks for it.
    QAction* action = commandId == 0 ? menu->addSeparator() : menu->addAction(text);
    action->setData(commandId);
    return 1;
}

BOOL CPDE_SystemHandler::EnableMenuItem(PDE_HMENU menu, int commandId, BOOL enable)
{
    if (!menu)
        return 0;
    // Changes the first item with this id and stops; 0 tells that there was none.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == commandId) {
            action->setEnabled(enable);
            return 1;
        }
    return 0;
}

int CPDE_SystemHandler::TrackPopupMenu(PDE_HMENU menu, int x, int y, PDE_HWND owner)
{
    if (!m_app || !menu)
        return 0;
    return m_app->ShowContextMenu(menu, x, y, 1, owner, nullptr, 0);
}

BOOL CPDE_SystemHandler::DestroyMenu(PDE_HMENU menu)
{
    if (!menu)
        return 0;
    delete menu;
    return 1;
}

void CPDE_SystemHandler::InvalidateRect(PDE_HWND window, int left, int top, int right, int bottom)
{
    // Converts edges to a size, with right and bottom outside the area: left 10 and right 30
    // repaint 20 columns, 10 to 29. update() only schedules the paint, so nothing is drawn before
    // this returns.
    if (window)
        window->update(QRect(left, top, right - left, bottom - top));
}

BOOL CPDE_SystemHandler::ClientToScreen(PDE_HWND window, int& x, int& y)
{
    if (!window)
        return 0;
    const QPoint p = window->mapToGlobal(QPoint(x, y));
    x = p.x();
    y = p.y();
    return 1;
}

// ---- clipboard

QString CPDE_SystemHandler::GetClipboardText(PDE_HWND window)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The window is only checked, not used. An empty answer can mean no window, no clipboard or no
    // text.
    if (!window || !clipboard)
        return {};
    return clipboard->text();
}

BOOL CPDE_SystemHandler::SetClipboardText(PDE_HWND window, const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!window || !clipboard)
        return 0;
    clipboard->clear();
    clipboard->setText(text);
    return 1;
}

// ---- timers and keys

qx::platform::TimerId CPDE_SystemHandler::SetTimer(int milliseconds, PDE_TimerCallback callback)
{
    if (!callback)
        return 0;
    // The callback is captured by value because the timer fires after this call has returned. The
    // tick count is taken at the time of firing.
    return qx::platform::setThreadTimer(
        milliseconds, [callback](qx::platform::TimerId id) { callback(id, tickCount()); });
}

BOOL CPDE_SystemHandler::KillTimer(qx::platform::TimerId id)
{
    return qx::platform::killThreadTimer(id);
}

BOOL CPDE_SystemHandler::IsShiftKeyDown()
{
    // Asks the window system for the present key state; keyboardModifiers() would give the state
    // as of the last event Qt received. The two methods below do the same.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

BOOL CPDE_SystemHandler::IsCtrlKeyDown()
{
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

BOOL CPDE_SystemHandler::IsAltKeyDown()
{
    return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

void CPDE_SystemHandler::GetLocalTime(PDE_SystemTime& out)
{
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    out.wYear = std::uint16_t(d.year());
    out.wMonth = std::uint16_t(d.month());
    // Qt counts Monday as 1 to Sunday as 7, while this field counts from Sunday as 0: 7 % 7 gives
    // 0 and Wednesday stays 3.
    out.wDayOfWeek = std::uint16_t(d.dayOfWeek() % 7);
    out.wDay = std::uint16_t(d.day());
    out.wHour = std::uint16_t(t.hour());
    out.wMinute = std::uint16_t(t.minute());
    out.wSecond = std::uint16_t(t.second());
    out.wMilliseconds = std::uint16_t(t.msec());
}

// ---- font names

BOOL CPDE_SystemHandler::IsStandardFontName(const QByteArray& name)
{
    return isStandard(name);
}

// Standard names take a hyphen and "Oblique", others a comma and "Italic": bold and italic turn
// "Helvetica" into "Helvetica-BoldOblique" and "Arial" into "Arial,BoldItalic". The separator is
// written once, by whichever style comes first. An empty name stays empty.
void CPDE_SystemHandler::AppendFontStyle(QByteArray& name, BOOL bold, BOOL italic)
{
    if (name.isEmpty())
        return;
    if (isStandard(name)) {
        if (bold)
            name += "-Bold";
        if (italic)
            name += bold ? "Oblique" : "-Oblique";
    } else {
        if (bold)
            name += ",Bold";
        if (italic)
            name += bold ? "Italic" : ",Italic";
    }
}

// Differs from AppendFontStyle for ZapfDingbats, which gets the comma form here: bold gives
// "ZapfDingbats,Bold".
void CPDE_SystemHandler::AppendStyleSuffix(QByteArray& name, BOOL bold, BOOL italic)
{
    if (name.isEmpty())
        return;
    // The standard names that take "-Bold" and "Oblique" (ZapfDingbats has no styles).
    const bool standard = isStandard(name) && name != "ZapfDingbats";
    if (bold)
        name += standard ? "-Bold" : ",Bold";
    if (italic)
        name += standard ? (bold ? "Oblique" : "-Oblique") : (bold ? "Italic" : ",Italic");
}

BOOL CPDE_SystemHandler::GetFaceCharset(const QString& face, int& out)
{
    // The answer is 1 in `out` when no single character set can be told, so the return value says
    // nothing about success.
    GetFontCharset(face.toUtf8(), out);
    return 1;
}

BOOL CPDE_SystemHandler::GetBaseFontName(const QByteArray& name, QByteArray& out)
{
    // Standard names come back whole, so "Helvetica-Bold" keeps its suffix.
    if (isStandard(name)) {
        out = name;
        return 1;
    }
    // A comma is preferred to a hyphen, so a hyphen inside the family name survives when a comma
    // style follows it.
    qsizetype at = name.indexOf(',');
    if (at < 0)
        at = name.indexOf('-');
    // A name without either separator, such as "Arial", returns 0 and leaves `out` as it was; the
    // caller then has to use the name itself.
    if (at < 0)
        return 0;
    QByteArray base = name;
    base.remove(at, 11);
    out = base;
    return 1;
}

BOOL CPDE_SystemHandler::GetDefaultCharset(int& out)
{
    out = qx::viewer::charsetFromCodePage(qx::platform::systemCodePage());
    return 1;
}

// Names a usual face without checking that it is installed; FontFaceExists does that. Charsets
// 130, 163 and 222, which charsetFromCodePage can give, have no entry, so callers must expect 0
// with `out` unchanged.
BOOL CPDE_SystemHandler::GetDefaultFontForCharset(QByteArray& out, int charset)
{
    const char* face = nullptr;
    switch (charset) {
    case 0:
    case 161:
    case 162:
    case 177:
    case 178:
    case 186:
    case 204:
        face = "Arial";
        break;
    case 1:
        face = "Helvetica";
        break;
    case 2:
        face = "Symbol";
        break;
    case 128:
        face = "MS Gothic";
        break;
    case 129:
        face = "Batang";
        break;
    case 134:
        face = "SimSun";
        break;
    case 136:
        face = "MingLiU";
        break;
    case 238:
        face = "Tahoma";
        break;
    default:
        return 0;
    }
    out = face;
    return 1;
}

QByteArray& CPDE_SystemHandler::GetFontFaceForCharset(QByteArray& out, int charset)
{
    const std::vector<QByteArray> families = trueTypeFamilies({}, charset);
    // The first family in byte order, or an empty name when no installed font covers the language.
    out = families.empty() ? QByteArray() : families.front();
    return out;
}

BOOL CPDE_SystemHandler::FontFaceExists(int charset, const QByteArray& face)
{
    if (face.isEmpty())
        return 0;
    // Cut to 31 bytes just as in GetFontCharset, so both look up the same name.
    return !trueTypeFamilies(face.left(31), charset).empty();
}

// Tries the face against each known character set and settles on one only if it is the sole match.
// A face found for 128 alone gives 128; one found for 0 and 204 gives 1, as does an unknown or
// empty name. Each try is a separate fontconfig search, so avoid calling this in a tight loop.
BOOL CPDE_SystemHandler::GetFontCharset(const QByteArray& name, int& out)
{
    QByteArray face = name;
    // Drops a style suffix, so "Arial,Bold" is looked up as "Arial".
    const qsizetype comma = face.indexOf(',');
    if (comma >= 0)
        face.truncate(comma);
    face.truncate(31);
    int found = 0;
    int charset = 1;
    if (!face.isEmpty()) {
        for (int cs : qx::pdfcore::kKnownCharsets)
            if (!trueTypeFamilies(face, cs).empty()) {
                ++found;
                charset = cs;
            }
    }
    out = found == 1 ? charset : 1;
    return 1;
}

// ---- appearance resources

BOOL CPDE_SystemHandler::AddFontToAppearance(const Object& annot, const qx::pdfcore::Document& doc,
    const Object& font, const QByteArray& resourceName, const QByteArray& appearanceKey)
{
    // Walks from the annotation through AP, the given appearance, Resources and Font, creating
    // each level that is absent or of the wrong type, then enters the font under the resource
    // name.
    if (font.isNull() || annot.isNull() || doc.isNull())
        return 0;
    try {
        Object target = annot;
        Object ap = target.get("AP");
        if (!ap.isDictionary()) {
            ap = Object::newDictionary(doc);
            target.set("AP", ap);
        }
        const std::string key = appearanceKey.toStdString();
        Object stream = ap.get(key);
        // Such a dictionary holds one stream per state, so there is no single stream to add the
        // font to. The annotation is still unchanged here, because a newly made AP has no entry to
        // find.
        if (stream.isDictionary() && !stream.isStream())
            return 0;  // a dictionary of appearance states
        if (!stream.isStream()) {
            stream = Object::newStream(doc, QByteArray(), qx::pdfcore::StreamEncoding::None);
            ap.set(key, stream);
        }
        Object resources = stream.get("Resources");
        if (!resources.isDictionary()) {
            resources = Object::newDictionary(doc);
            stream.set("Resources", resources);
        }
        Object fonts = resources.get("Font");
        if (!fonts.isDictionary()) {
            fonts = Object::addIndirect(doc, Object::newDictionary(doc));
            resources.set("Font", fonts);
        }
        const std::string res = resourceName.toStdString();
        const Object current = fonts.get(res);
        // Writes nothing when the name already refers to the same indirect font. A different font
        // under that name is replaced.
        if (!(current.isIndirect() && font.isIndirect() &&
                current.objectNumber() == font.objectNumber()))
            fonts.set(res, font);
        return 1;
    } catch (const qx::pdfcore::PdfError&) {
        // Levels created before the error are not taken back.
        return 0;
    }
}

// ---- the module

CPDE_SysHandleModule::~CPDE_SysHandleModule()
{
    // The module owns the handler, so pointers obtained from GetSystemHandler end with it.
    delete m_handler;
}

BOOL CPDE_SysHandleModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    // Loading again replaces the handler, which makes pointers to the earlier one invalid.
    delete m_handler;
    m_handler = new CPDE_SystemHandler(app);
    return 1;
}

IPDE_Module* CreateSysHandleModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_SysHandleModule>(instance, app);
}

IPDE_PlatformHandler* GetSystemHandler(IPDE_App* app)
{
    if (!app)
        return nullptr;
    // The cast gives null both when no module has this name and when it is of another type, so one
    // test below covers the two.
    auto* module = dynamic_cast<CPDE_SysHandleModule*>(
        app->GetModuleByName(QByteArrayLiteral("SystemHandle")));
    return module ? module->GetHandler() : nullptr;
}
