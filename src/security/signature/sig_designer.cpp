/*
 * Lets signature fields be edited on the page: drawn with frame, name and grips, resized, moved,
 * deleted, copied and multiplied. Methods get an annotation and look up its field in the module.
 * Changes of size on one page end in applyDeviceRect, which converts to page space, rebuilds the
 * appearance, repaints and records the undo item. The selected annotation and its view are kept as
 * plain pointers, so OnReleaseAnnot must run before an annotation goes away. Multiple copies pass
 * through a plan that is opened, replaced by the dialog's reports and then applied. The functions
 * at the end choose and register form fonts.
 */
#include "security/signature/sig_designer.h"

#include "annot/annot.h"
#include "annot/annot_services.h"
#include "document/core_annot.h"
#include "editing/format_tools.h"
#include "editing/global_wnd.h"
#include "editing/property_box.h"
#include "editing/undo.h"
#include "forms/appearance.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/clipboard.h"
#include "host/doc_view.h"
#include "host/lang.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/string_table.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_serializer.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_undo_items.h"
#include "security/signature/sig_value.h"
#include "widgets/widget_color.h"

#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Side of a grip in device pixels. GripRect takes half of it on each side of the centre, so an odd
// size would come out one pixel smaller.
constexpr int kGripSize = 6;
// COLORREF holds red in the low byte and blue in the third, so 255 is pure red and 16711680
// (0xFF0000) pure blue.
constexpr COLORREF kLabelRed = 255;
constexpr COLORREF kLabelBlue = 16711680;
constexpr COLORREF kLabelBlack = 0;

IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// Grows the rectangle by n on each side, so width and height grow by 2n. Repaints use it to take
// in what is drawn beyond the field's edge.
IntRect inflated(const IntRect& r, int n)
{
    return {r.x0 - n, r.y0 - n, r.x1 + n, r.y1 + n};
}

// The smallest rectangle around both. An empty one still counts: {0, 0, 0, 0} would pull the
// result to the origin.
IntRect united(const IntRect& a, const IntRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void repaintDevice(IPDE_PageView* pageView, const IntRect& r)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(r.x0, r.y0, r.width(), r.height()));
}

QColor fromColorRef(COLORREF color)
{
    return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
}

// The device rectangle of a page rectangle, normalised.
IntRect deviceRect(IPDE_PageView* pageView, const Rect& rect)
{
    IntRect out;
    if (pageView)
        pageView->PageRectToDevice(rect, &out);
    return out;
}

// The way back from deviceRect. Without a page view the default rectangle is returned, as there.
Rect pageRect(IPDE_PageView* pageView, const IntRect& rect)
{
    Rect out;
    if (pageView)
        pageView->DeviceRectToPage(rect.x0, rect.y0, rect.x1, rect.y1, out);
    return out;
}

// Tries three sources in turn: the app's string, the program's own string table, then the
// fallback, read as UTF-8. An empty text counts as not found.
QString loadText(CSG_Module* module, int id, const char* fallback)
{
    QString text;
    if (IPDE_App* app = module ? module->GetApp() : nullptr)
        app->LoadString(text, nullptr, "QelPDF", id);
    if (text.isEmpty())
        text = qx::host::LoadResourceString(unsigned(id));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// One entry is read as grey, three as RGB, four as CMYK; an array of another length, an empty one
// included, gives black. CMYK {0, 1, 1, 0} gives r = 1, g = 0, b = 0 and so 255, pure red. Entries
// are clamped to 0..1 first, so no channel spills into the next byte.
COLORREF colorRefOf(const Object& array)
{
    float r = 0, g = 0, b = 0;
    const int n = array.size();
    auto at = [&](int i) { return std::clamp(float(array.at(i).toReal()), 0.f, 1.f); };
    if (n == 1) {
        r = g = b = at(0);
    } else if (n == 3) {
        r = at(0), g = at(1), b = at(2);
    } else if (n == 4) {
        r = (1 - at(0)) * (1 - at(3));
        g = (1 - at(1)) * (1 - at(3));
        b = (1 - at(2)) * (1 - at(3));
    }
    auto byte = [](float v) { return COLORREF(std::lround(v * 255)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// The nearest of the lines to v; ties keep the one met first.
int nearestLine(int v, const std::vector<int>& lines)
{
    int best = v;
    int distance = -1;
    for (int line : lines) {
        const int d = std::abs(line - v);
        if (distance < 0 || d < distance) {
            best = line;
            distance = d;
        }
    }
    return best;
}

}  // namespace

// ---- Listeners and tab order ----

void NotifyFieldWillChange(IPDE_App* app, CPDE_Annot* annot)
{
    // The form-designer service keeps the listeners; this program provides none.
    (void)annot;
    if (!app || !app->GetSignatureService())
        return;
}

void NotifyFieldChanged(IPDE_App* app, CPDE_Annot* annot)
{
    (void)annot;
    if (!app || !app->GetSignatureService())
        return;
}

void RefreshTabOrder(IPDE_App* app, IPDE_PEPage* page)
{
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    if (!core || !app)
        return;
    const Object tabs = core->dictionary().get("Tabs");
    const int order = tabs.isName("R") ? 1 : tabs.isName("C") ? 2 : 0;
    // Only the form-designer service re-sorts fields, and this program provides none.
    if (order == 0 || !app->GetSignatureService())
        return;
}

// ---- Field helpers ----

int PageRotation(IPDE_PEPage* page)
{
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    if (!core)
        return 0;
    // The remainder keeps the sign of the value: 450 gives 90, while -90 stays -90 and is raised
    // to 270 below.
    const int r = int(core->dictionary().get("Rotate").toInt()) % 360;
    return r < 0 ? r + 360 : r;
}

// A field stores only its own part of the name, the rest comes from its parents. With a parent
// named "Form.Page1", the full name "Form.Page1.Sig" is stored as "Sig". A name that does not
// begin with the parent's is stored whole, and an empty one leaves the field alone.
void SetFieldFullName(const Object& widget, const QString& fullName)
{
    Object field = CSG_SignatureF(widget, nullptr).GetFieldDict();
    if (!field.isDictionary() || fullName.isEmpty())
        return;
    const Object parent = field.get("Parent");
    const QString prefix =
        parent.isDictionary() ? CSG_SignatureV::FullFieldName(parent) : QString();
    QString t = fullName;
    // The dot belongs to the comparison; without it "Form10" would pass for a child of "Form1".
    if (!prefix.isEmpty() && fullName.startsWith(prefix + u'.'))
        t = fullName.mid(prefix.size() + 1);
    field.set("T", Object::textString(t));
}

// A CBF_Widget builds its new appearance first, then the cached one is dropped, so the next draw
// does not show the old picture. Other annotations only lose their cache, and null is accepted.
void ResetFieldAppearance(CPDE_Annot* annot)
{
    if (auto* widget = dynamic_cast<CBF_Widget*>(annot)) {
        const QString empty;
        widget->ResetAppearance(&empty, 0);
    }
    if (annot)
        annot->ClearCachedAppearance();
}

// Walks the form's fields depth first until the dictionary is met, either as the same object or
// under the same indirect number. Numbers count only when positive, so two dictionaries without
// one are not taken for each other.
bool IsInFieldTree(const Document& document, const Object& dict)
{
    if (document.isNull() || !dict.isDictionary())
        return false;
    const int number = qx::pdfcore::indirectNumberOf(dict);
    bool found = false;
    std::function<void(const Object&, int)> walk = [&](const Object& node, int depth) {
        // The depth limit ends the walk in a file whose /Kids lead back to an ancestor.
        if (found || depth > 32 || !node.isDictionary())
            return;
        if (node == dict || (number > 0 && qx::pdfcore::indirectNumberOf(node) == number)) {
            found = true;
            return;
        }
        const Object kids = node.get("Kids");
        for (int i = 0; i < kids.size() && !found; ++i)
            walk(kids.at(i), depth + 1);
    };
    const Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size() && !found; ++i)
        walk(fields.at(i), 0);
    return found;
}

namespace {

// Removes the entry numbered like `child` from the array; whether one went.
bool removeFrom(Object array, const Object& child)
{
    const int number = qx::pdfcore::indirectNumberOf(child);
    // Returning right after the removal matters: the indexes have shifted, and a second equal
    // entry is meant to be left by this call.
    for (int i = array.size() - 1; i >= 0; --i) {
        const Object entry = array.at(i);
        if (entry == child || (number > 0 && qx::pdfcore::indirectNumberOf(entry) == number)) {
            array.removeAt(i);
            return true;
        }
    }
    return false;
}

// Takes the widget out of the field tree: out of its parent's /Kids (the parent too when it has
// no kid left), the top node out of /Fields.
void unlinkFromFieldTree(const Document& document, const Object& widget)
{
    // For a widget that is its parent's only kid, /Kids becomes empty, the parent becomes the
    // child to remove, and, having no parent itself, it is taken out of /Fields. The widget's own
    // /Parent entry stays as it was.
    Object child = widget;
    Object parent = widget.get("Parent");
    // At most 32 levels are climbed, so a chain of parents that loops still comes to an end.
    for (int depth = 0; depth < 32 && parent.isDictionary(); ++depth) {
        Object kids = parent.get("Kids");
        removeFrom(kids, child);
        // A parent that still has kids stays in the tree, and /Fields is then not touched.
        if (kids.size() > 0)
            return;
        child = parent;
        parent = parent.get("Parent");
    }
    Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    if (fields.isArray())
        removeFrom(fields, child);
}

}  // namespace

// Detaches the field from collection, field tree and page and hands the object to the caller, who
// has to keep or free it. Null means that nothing was taken: the collection is asked first, and
// when it gives no field, tree and page are left as they were.
CSG_SignatureF* TakeFieldOffPage(CSG_Signatures* collection, CSG_SignatureF* field)
{
    if (!collection || !field)
        return nullptr;
    // Dictionary, annotation and page are fetched while the field still belongs to its collection,
    // because the steps after RemoveField need them.
    const Object widget = field->GetWidgetDict();
    CPDE_Annot* annot = field->GetAnnot();
    IPDE_PEPage* page = annot ? annot->GetPage() : field->GetPage();
    // A field need not have its annotation attached; the page is then searched by the widget
    // dictionary.
    if (!annot && page)
        annot = dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(widget));
    CSG_SignatureF* out = collection->RemoveField(field);
    if (!out)
        return nullptr;
    unlinkFromFieldTree(widget.document(), widget);
    if (annot && page)
        page->DeleteAnnot(annot);
    // The annotation has been deleted from the page, so the field must not go on pointing to it.
    out->SetAnnot(nullptr);
    return out;
}

// ---- CSG_Designer ----

CSG_Designer::CSG_Designer(CSG_AnnotHandler* handler, CSG_Module* module)
    : m_handler(handler)
    , m_module(module)
{}

CSG_Designer::~CSG_Designer() = default;

IPDE_App* CSG_Designer::app() const
{
    return m_module ? m_module->GetApp() : nullptr;
}

// The page's view in the document's current view, or null when a link of that chain is missing. A
// view can only be found through a page, so page is not null where it is used last.
IPDE_PageView* CSG_Designer::pageViewOf(CPDE_Annot* annot) const
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = document ? document->GetCurrentDocView() : nullptr;
    return view ? page->GetPageViewOfDocView(view) : nullptr;
}

// Null for an annotation the module does not know as a signature. The handlers use this as their
// first test, so other annotations fall through without effect.
CSG_SignatureF* CSG_Designer::fieldOf(CPDE_Annot* annot) const
{
    return m_module && annot ? m_module->FindSignature(annot) : nullptr;
}

// Takes over the item in both cases: it goes on the document's undo stack or, without an undo
// service or a document, is released at once. The caller must not use it after this call.
void CSG_Designer::addUndo(IPDE_PEDocument* document, IPDE_UndoItem* item)
{
    IPDE_Undo* undo = GetUndoInterface(app());
    if (undo && document)
        undo->AddItem(document, item, kUndoDocumentStack);
    else
        item->Release();
}

CPDE_Annot::IntRect* CSG_Designer::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    *out = {};
    // The margin of 5 pixels takes in the grips, which reach 3 pixels beyond the field's
    // rectangle; with the bare rectangle parts of them would be left on the screen.
    if (pageView && annot && pageView->PageRectToDevice(annot->GetRect(), out))
        *out = inflated(*out, 5);
    return out;
}

// Gives the family as the system spells it, or the first Latin family when Tahoma is not
// installed. The name is empty when there is no Latin family.
QString CSG_Designer::LabelFace()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString& family : families)
        if (family.compare(QStringLiteral("Tahoma"), Qt::CaseInsensitive) == 0)
            return family;
    return families.isEmpty() ? QString() : families.first();
}

// On a small field the grips overlap, and the lowest number wins. Right and bottom edges are
// exclusive, and -1 means that no grip was hit.
int CSG_Designer::GripAt(const IntRect& rect, const QPoint& point)
{
    for (int grip = 0; grip < 8; ++grip) {
        const IntRect g = GripRect(rect, grip);
        if (point.x() >= g.x0 && point.x() < g.x1 && point.y() >= g.y0 && point.y() < g.y1)
            return grip;
    }
    return -1;
}

// Grips run clockwise from the top left corner: 0 to 2 along the top, 3 at the right, 4 to 6 along
// the bottom from right to left, 7 at the left. CursorKind and ResizedRect rely on this numbering.
// For {0, 0, 100, 40}, grip 3 is centred on (100, 20) and gives {97, 17, 103, 23}.
CPDE_Annot::IntRect CSG_Designer::GripRect(const IntRect& r, int grip)
{
    const int mx = (r.x0 + r.x1) / 2;
    const int my = (r.y0 + r.y1) / 2;
    static const int kAt[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const int xs[3] = {r.x0, mx, r.x1};
    const int ys[3] = {r.y0, my, r.y1};
    const int x = xs[kAt[grip][0]];
    const int y = ys[kAt[grip][1]];
    return {x - kGripSize / 2, y - kGripSize / 2, x + kGripSize / 2, y + kGripSize / 2};
}

// Takes the value of GetDragHandleAt, where grips start at 2. Opposite grips share a cursor, so
// handles 2 and 6, the top left and bottom right corners, both give 7. For 0 and 1 the difference
// is negative and the default applies.
int CSG_Designer::CursorKind(int hit)
{
    switch (hit - 2) {
    case 0:
    case 4:
        return 7;
    case 1:
    case 5:
        return 6;
    case 2:
    case 6:
        return 5;
    case 3:
    case 7:
        return 8;
    default:
        return 1;
    }
}

void CSG_Designer::OnDraw(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    CSG_SignatureF* field = fieldOf(annot);
    if (!field || !args.pageView)
        return;
    const IntRect rect = deviceRect(args.pageView, annot->GetRect());
    // Either painter stands in for the other, so one of the two is enough to draw everything.
    QPainter* device = args.device ? args.device : args.dc;
    QPainter* dc = args.dc ? args.dc : device;
    if (!field->IsReadOnly())
        FillFieldHighlight(rect, device, MakeColorRef(0x00, 0x32, 0xFF), 0x28);
    IPDE_Tool* tool = app() ? app()->GetCurrentTool() : nullptr;
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    // The highlight above appears under any tool; frame, name and grips are for the two editing
    // tools only.
    if (name != "Annot" && name != "Signature")
        return;
    if (!dc)
        return;
    DrawFieldFrame(rect, kLabelBlack, dc);
    IPDE_PEDocument* document = documentOf(annot);
    const bool selected = annot->IsSelected() != 0;
    const bool focus = document && document->GetFocusAnnot() == annot;
    // Red for the selected field that has the focus, blue for other selected ones, black for the
    // rest. The grips take the same colour.
    const COLORREF color = selected && focus ? kLabelRed : selected ? kLabelBlue : kLabelBlack;

    // The name on one line, white on the label colour.
    QFont font(LabelFace());
    font.setPixelSize(15);
    font.setWeight(QFont::Weight(500));
    font.setStyleHint(QFont::SansSerif);
    const QFontMetrics metrics(font);
    const QString text = field->GetFullName();
    const QRect box(rect.x0, rect.y0, rect.width(), rect.height());
    QRect label = metrics.boundingRect(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    dc->save();
    // The rectangles are already in device pixels, so a transform left on the painter would be
    // applied on top of them.
    dc->resetTransform();
    // A long name gives a label wider than the field; the clip keeps it inside the box.
    dc->setClipRect(box);
    dc->fillRect(label, fromColorRef(color));
    dc->setFont(font);
    dc->setPen(Qt::white);
    dc->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    dc->restore();

    // The remembered annotation also shows its grips without the focus, but only in the view in
    // which it was selected.
    if ((selected && focus) || (annot == m_selected && args.pageView == m_selectedView)) {
        dc->save();
        dc->resetTransform();
        for (int grip = 0; grip < 8; ++grip) {
            const IntRect g = GripRect(rect, grip);
            dc->fillRect(QRect(g.x0, g.y0, g.width(), g.height()), fromColorRef(color));
        }
        dc->restore();
    }
}

// Both pointers go together, since the view has a meaning only for the selected annotation. OnDraw
// and DeleteAnnot compare against m_selected, which must not name an annotation that is gone.
void CSG_Designer::OnReleaseAnnot(CPDE_Annot* annot)
{
    if (annot == m_selected) {
        m_selected = nullptr;
        m_selectedView = nullptr;
    }
}

void CSG_Designer::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

void CSG_Designer::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

void CSG_Designer::OnSelected(CPDE_Annot* annot)
{
    m_selected = annot;
    // The view is looked up once and kept, so that OnDeselected repaints the same view even if
    // another one has become current.
    m_selectedView = pageViewOf(annot);
    if (annot && m_selectedView)
        repaintDevice(m_selectedView, inflated(deviceRect(m_selectedView, annot->GetRect()), 5));
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(m_selectedView, annot);
}

void CSG_Designer::OnDeselected(CPDE_Annot* annot)
{
    // Read before the members are cleared below, because both repaints need it.
    IPDE_PageView* view = m_selectedView ? m_selectedView : pageViewOf(annot);
    if (annot && view)
        repaintDevice(view, inflated(deviceRect(view, annot->GetRect()), 5));
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(view, annot);
    // Deselecting some other annotation repaints it but keeps the remembered selection. A null
    // annotation clears it.
    if (annot == m_selected || !annot) {
        m_selected = nullptr;
        m_selectedView = nullptr;
    }
}

// The label colour depends on the focus, so the annotation is redrawn whenever the focus changes.
// OnKillFocus needs the same and calls this. Null is passed because there is no view here that has
// repainted itself already.
BOOL CSG_Designer::OnSetFocus(CPDE_Annot* annot)
{
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
    return 1;
}

BOOL CSG_Designer::OnKillFocus(CPDE_Annot* annot)
{
    return OnSetFocus(annot);
}

BOOL CSG_Designer::IsInteractive(CPDE_Annot* annot)
{
    return m_handler ? m_handler->IsInteractive(annot) : 0;
}

BOOL CSG_Designer::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)pageView;
    (void)nFlags;
    (void)point;
    IPDE_PEDocument* document = documentOf(annot);
    if (!annot || !document)
        return 0;
    // The double-clicked annotation becomes the whole selection before the property box is shown,
    // so the selection is already in place when the box opens.
    document->ClearSelectedAnnots();
    document->AddSelectedAnnot(annot);
    if (IPropertyBox* box = GetPropertyBox(app()))
        box->ShowForType(0);
    return 1;
}

// Returns 0 for no hit, 1 for the inside and 2 to 9 for grips 0 to 7. A field that is not unsigned
// gives 0 everywhere, so it offers no grip to drag.
int CSG_Designer::GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    CSG_SignatureF* field = fieldOf(annot);
    if (!pageView || !field || !field->IsUnsigned())
        return 0;
    const IntRect rect = deviceRect(pageView, annot->GetRect());
    const int grip = GripAt(rect, point);
    // Grips are tested before the inside because they reach 3 pixels into the field; the other
    // order would make that part of them move the field.
    if (grip >= 0)
        return 2 + grip;
    return point.x() >= rect.x0 && point.x() < rect.x1 && point.y() >= rect.y0 &&
            point.y() < rect.y1
        ? 1
        : 0;
}

BOOL CSG_Designer::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    const int hit = GetDragHandleAt(pageView, annot, point);
    IPDE_Annot* services = GetBaseAnnotInterface(app());
    const QCursor* cursor = services ? services->GetCursor(CursorKind(hit)) : nullptr;
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    // The cursor is set only when its shape differs, as this runs on each mouse move.
    if (window && cursor && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
    return 1;
}

QPoint CSG_Designer::SnapPoint(const QPoint& point, const IntRect& page, const std::vector<int>& xs,
    const std::vector<int>& ys)
{
    // The page's edges win ties (left before right, top before bottom); among grid lines the one
    // met first scanning from the last to the first.
    std::vector<int> xLines {page.x0, page.x1};
    xLines.insert(xLines.end(), xs.rbegin(), xs.rend());
    std::vector<int> yLines {page.y0, page.y1};
    yLines.insert(yLines.end(), ys.rbegin(), ys.rend());
    return QPoint(nearestLine(point.x(), xLines), nearestLine(point.y(), yLines));
}

// A corner grip moves two edges, a middle grip one, and handle 1 none. For {10, 10, 50, 30} and
// handle 5, dragging from (50, 20) to (5, 20) puts the right edge at 5; the edges are then sorted,
// which gives {5, 10, 10, 30}.
CPDE_Annot::IntRect CSG_Designer::ResizedRect(const IntRect& rect, int handle, const QPoint& press,
    const QPoint& current, const IntRect& page)
{
    const int grip = handle - 2;
    const int dx = current.x() - press.x();
    const int dy = current.y() - press.y();
    int l = rect.x0, t = rect.y0, r = rect.x1, b = rect.y1;
    if (grip >= 0 && grip <= 2)
        t += dy;
    if (grip >= 2 && grip <= 4)
        r += dx;
    if (grip >= 4 && grip <= 6)
        b += dy;
    if (grip == 6 || grip == 7 || grip == 0)
        l += dx;
    IntRect out {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    // Edges are held to the page one by one, so a rectangle wholly outside it shrinks to an empty
    // one at the page's edge.
    out.x0 = std::clamp(out.x0, page.x0, page.x1);
    out.x1 = std::clamp(out.x1, page.x0, page.x1);
    out.y0 = std::clamp(out.y0, page.y0, page.y1);
    out.y1 = std::clamp(out.y1, page.y0, page.y1);
    return out;
}

// Starts from the annotation's stored rectangle each time, not from the last drag position, so
// rounding and snapping do not add up during a drag. The page view and the annotation must not be
// null; the callers check that.
CPDE_Annot::IntRect CSG_Designer::resizeRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press, QPoint point)
{
    IntRect page;
    pageView->GetPageRect(page);
    IPDE_Annot* services = GetBaseAnnotInterface(app());
    if (services && services->IsGridSnapEnabled()) {
        std::vector<int> xs, ys;
        services->GetGridLines(pageView, &xs, &ys);
        point = SnapPoint(point, page, xs, ys);
    }
    return ResizedRect(deviceRect(pageView, annot->GetRect()), handle, press, point, page);
}

void CSG_Designer::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    if (!pageView || !fieldOf(annot) || handle < 2 || handle > 9)
        return;
    const IntRect next = resizeRect(pageView, annot, handle, press, current);
    // The annotation keeps its rectangle while the drag runs. The former mark is therefore worked
    // out again from the previous point and repainted together with the new one; otherwise old
    // marks would stay on the screen. The first step has no former mark and uses the field's own
    // place.
    const IntRect before = first ? deviceRect(pageView, annot->GetRect())
                                 : resizeRect(pageView, annot, handle, press, previous);
    if (IPDE_Annot* services = GetBaseAnnotInterface(app())) {
        services->ClearDragMarks();
        services->AddDragMarkRect(pageView, next);
    }
    repaintDevice(pageView, inflated(united(before, next), 5));
}

void CSG_Designer::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    if (!pageView || !fieldOf(annot) || handle < 2 || handle > 9)
        return;
    if (IPDE_Annot* services = GetBaseAnnotInterface(app()))
        services->ClearDragMarks();
    const IntRect old = deviceRect(pageView, annot->GetRect());
    const IntRect next = resizeRect(pageView, annot, handle, press, release);
    // A drag that leaves no area is dropped: the field keeps its size and no undo item is made.
    if (next.isEmpty())
        return;
    applyDeviceRect(pageView, annot, old, next);
}

void CSG_Designer::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    if (pageView && fieldOf(annot))
        applyDeviceRect(pageView, annot, oldRect, newRect);
}

void CSG_Designer::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    (void)operation;
    if (!pageView || !fieldOf(annot))
        return;
    // The rectangle is turned into whole device pixels and back to share the path of a finished
    // drag, undo item included.
    applyDeviceRect(
        pageView, annot, deviceRect(pageView, annot->GetRect()), deviceRect(pageView, rect));
}

// Expects an annotation already known as a signature field, which all callers have checked. Both
// rectangles are in the pixels of pageView; what the annotation and the undo item get is in page
// space.
void CSG_Designer::applyDeviceRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    // Must be read before SetRect, as the undo item needs the former place.
    const Rect oldPage = annot->GetRect();
    const Rect newPage = pageRect(pageView, newRect);
    annot->SetRect(newPage);
    // The appearance was built for the former size and has to be built again for the new one.
    ResetFieldAppearance(annot);
    CSG_SignatureF::InvalidatePageRect(newPage, page, nullptr, 1);
    // The former place is repainted with 3 more pixels on each side, just as far as the grips
    // reach.
    CSG_SignatureF::InvalidatePageRect(pageRect(pageView, inflated(oldRect, 3)), page, nullptr, 0);
    if (document)
        document->SetModified();
    auto* item = new CSG_MoveUndoRedItem(annot, m_module);
    item->SetOldRect(oldPage);
    item->SetNewRect(newPage, nullptr);
    addUndo(document, item);
    RefreshTabOrder(app(), page);
}

// oldRect is in the pixels of the source view and newRect in those of the target view, so each
// must be converted with its own view.
void CSG_Designer::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
    const IntRect& oldRect, const IntRect& newRect)
{
    CSG_SignatureF* field = fieldOf(annot);
    IPDE_PEPage* from = source ? source->GetPage() : nullptr;
    IPDE_PEPage* to = target ? target->GetPage() : nullptr;
    IPDE_PEDocument* document = from ? from->GetDocument() : nullptr;
    if (!field || !from || !to || !document)
        return;
    auto* item = new CSG_MoveUndoRedItem(annot, m_module);
    // Recorded before the move, while the annotation still lies on the source page and its
    // rectangle belongs to that page.
    item->SetOldRect(annot->GetRect());
    NotifyFieldWillChange(app(), annot);
    from->MoveAnnotToPage(to, annot);
    // Adds the difference of the two page rotations, so the field keeps its direction on the
    // screen. A field at 0 moved from a page at 270 to one at 0 gives -270, which becomes 90.
    int rotation = (field->GetRotation() + PageRotation(to) - PageRotation(from)) % 360;
    if (rotation < 0)
        rotation += 360;
    if (auto* widget = dynamic_cast<CBF_Widget*>(annot)) {
        widget->SetRotation(rotation);
    } else {
        // An annotation that is not a CBF_Widget gets the rotation written into its dictionary,
        // where /MK is created if it is missing.
        Object widgetDict = annot->GetAnnotDict();
        Object mk = widgetDict.get("MK");
        if (!mk.isDictionary()) {
            mk = Object::newDictionary(widgetDict.document());
            widgetDict.set("MK", mk);
        }
        mk.set("R", Object::integer(rotation));
    }
    const Rect placed = pageRect(target, newRect);
    annot->SetRect(placed);
    ResetFieldAppearance(annot);
    CSG_SignatureF::InvalidatePageRect(placed, to, nullptr, 1);
    const Rect left = pageRect(source, inflated(oldRect, 4));
    // The page refreshes the other views of the source; the source view itself is repainted
    // directly in its own pixels.
    from->InvalidateRectsInOtherViews(source, {left});
    repaintDevice(source, inflated(oldRect, 4));
    document->SetModified();
    if (CSG_Signatures* collection = field->GetCollection())
        collection->OnFieldSigned(field);
    // The target page goes with the new rectangle; applyDeviceRect passes null there because the
    // page stays the same.
    item->SetNewRect(placed, to);
    addUndo(document, item);
    NotifyFieldChanged(app(), annot);
    RefreshTabOrder(app(), from);
    RefreshTabOrder(app(), to);
}

void CSG_Designer::DeleteAnnot(CPDE_Annot* annot)
{
    CSG_SignatureF* field = fieldOf(annot);
    CSG_Signatures* collection = field ? field->GetCollection() : nullptr;
    // Signed fields, and fields without a collection, are left alone.
    if (!field || !collection || !field->IsUnsigned())
        return;
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    // Page and rectangle are read now, because TakeFieldOffPage deletes the annotation and the
    // repaint at the end can no longer ask it.
    const Rect former = annot->GetRect();
    NotifyFieldWillChange(app(), annot);
    // The selection is forgotten before the annotation is deleted, so that no pointer to it
    // remains here.
    if (annot == m_selected) {
        m_selected = nullptr;
        m_selectedView = nullptr;
    }
    CSG_SignatureF* removed = TakeFieldOffPage(collection, field);
    if (!removed)
        return;
    // The item owns the field object from here on.
    addUndo(document, new CSG_RemoveUndoRedoItem(removed, collection, m_module));
    CSG_SignatureF::InvalidatePageRect(former, page, nullptr, 1);
}

BOOL CSG_Designer::CanModify(CPDE_Annot* annot)
{
    CSG_SignatureF* field = fieldOf(annot);
    return field ? field->IsUnsigned() : 0;
}

// A field is locked when it is signed or already prepared for signing, and one such field decides
// for the whole selection. Annotations that are not signatures are passed over.
BOOL CSG_Designer::anySelectedLocked(IPDE_PEDocument* document)
{
    for (int i = 0, n = document ? document->CountSelectedAnnots() : 0; i < n; ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(i));
        if (!CSG_SignatureF::IsSignatureWidget(annot))
            continue;
        CSG_SignatureF* field = fieldOf(annot);
        if (field && (!field->IsUnsigned() || field->IsPreparedForSigning()))
            return 1;
    }
    return 0;
}

// Answers for the whole selection of the active document, whatever kind is asked for. Without a
// document there is nothing locked and the answer is 1.
BOOL CSG_Designer::CanCopyAnnot(const QByteArray& kind)
{
    (void)kind;
    IPDE_PEDocument* document = app() ? app()->GetActiveDocument() : nullptr;
    return anySelectedLocked(document) ? 0 : 1;
}

BOOL CSG_Designer::QuerySelectionCapability(const QByteArray& kind)
{
    (void)kind;
    IPDE_PEDocument* document = app() ? app()->GetActiveDocument() : nullptr;
    IPDE_Clipboard* clipboard = GetClipboardInterface(app());
    if (!document || !clipboard || !clipboard->Open(0))
        return 0;
    CSG_Serializer serializer(m_module);
    BOOL any = 0;
    // Stops at the first item that can be pasted. There is no return inside the loop, so the
    // opened clipboard is closed in each case.
    for (int i = 0; i < clipboard->CountItems() && !any; ++i)
        any = serializer.CanPaste(clipboard->GetItem(i), document);
    clipboard->Close();
    return any;
}

pugi::xml_node CSG_Designer::CopyToClipboard(CPDE_Annot* annot)
{
    CSG_SignatureF* field = fieldOf(annot);
    // Signed and prepared fields give an empty node, the same rule as in anySelectedLocked.
    if (!field || !field->IsUnsigned() || field->IsPreparedForSigning())
        return {};
    CSG_Serializer serializer(m_module);
    return serializer.Copy(field, m_items);
}

CPDE_Annot* CSG_Designer::PasteFromClipboard(
    pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
{
    IPDE_PEDocument* document = target ? target->GetDocument() : nullptr;
    if (!document)
        return nullptr;
    CSG_Serializer serializer(m_module);
    CSG_SignatureF* field = serializer.Paste(item, target, targetRect);
    CPDE_Annot* annot = field ? field->GetAnnot() : nullptr;
    // A paste that yields no field or no annotation ends here, before an undo item is made or the
    // document is marked as modified.
    if (!annot)
        return nullptr;
    // The record carries no appearance: the copy's is built from its own colours and border.
    ResetFieldAppearance(annot);
    CSG_SignatureF::InvalidatePageRect(annot->GetRect(), target, nullptr, 1);
    addUndo(document, new CSG_CreateUndoRedoItem(field, field->GetCollection(), m_module));
    NotifyFieldChanged(app(), annot);
    document->SetModified();
    return annot;
}

QString* CSG_Designer::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = loadText(m_module, kTextSignatureProperties, "Signature Properties");
    return out;
}

// ---- Menu and commands ----

void CSG_Designer::AddContextMenuItems(QMenu* menu, IPDE_PageView* pageView)
{
    IPDE_PEDocument* document = app() ? app()->GetActiveDocument() : nullptr;
    if (!menu || !document)
        return;
    // Only for a selection with a signature field in it.
    bool anySignature = false;
    for (int i = 0; i < document->CountSelectedAnnots() && !anySignature; ++i)
        anySignature = CSG_SignatureF::IsSignatureWidget(
                           dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(i))) != 0;
    if (!anySignature)
        return;
    // Without a given view the commands work on the view of the first selected annotation.
    if (!pageView)
        pageView = pageViewOf(dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(0)));
    // The entries are first put into a temporary menu, where the host can translate them. Their
    // texts and ids are then copied into new actions of the real menu, because the temporary ones
    // go away with this function.
    QMenu designer;
    struct Entry {
        int id;
        const char* text;
    };
    static constexpr Entry kEntries[] = {
        {kCmdCreateMultipleCopies, "Create &Multiple Copies..."},
        {kCmdSetTabOrder, "Set Tab &Order"},
        {kCmdDuplicate, "Duplicat&e..."},
        {kCmdUseAsDefaults, "&Use Current Properties as New Defaults"},
    };
    for (const Entry& entry : kEntries)
        qx::host::SetMenuCommandId(
            designer.addAction(QString::fromUtf8(entry.text)), unsigned(entry.id));
    if (IPDE_App* host = app())
        host->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &designer, kSigDesignerMenu);
    // Copies need both permissions and a selection without a signed or prepared field.
    const bool copies = document->GetXFAType() != 1 && document->CheckPermission(32) &&
        document->CheckPermission(8) && !anySelectedLocked(document);
    menu->addSeparator();
    const QList<QAction*> actions = designer.actions();
    for (QAction* action : actions) {
        const int id = int(qx::host::GetMenuCommandId(action));
        QAction* added = menu->addAction(action->text());
        qx::host::SetMenuCommandId(added, unsigned(id));
        // New defaults are read from one field, so exactly one annotation must be selected for
        // that entry. The tab order entry keeps its enabled state.
        if (id == kCmdCreateMultipleCopies)
            added->setEnabled(copies);
        else if (id == kCmdDuplicate)
            added->setEnabled(false);
        else if (id == kCmdUseAsDefaults)
            added->setEnabled(document->CountSelectedAnnots() == 1);
        // The lambda holds this designer and the page view as plain pointers, so both must live as
        // long as the menu can fire. With the menu as context the connection ends when the menu
        // does.
        QObject::connect(
            added, &QAction::triggered, menu, [this, pageView, id] { OnCommand(pageView, id); });
    }
}

void CSG_Designer::OnCommand(CPDE_Annot* annot, int commandId)
{
    OnCommand(pageViewOf(annot), commandId);
}

// Returns 0 for a handled command. For another id it returns the distance from kCmdUseAsDefaults,
// so an id 3 above it gives 3; this is never 0, since that id is handled.
int CSG_Designer::OnCommand(IPDE_PageView* pageView, int commandId)
{
    switch (commandId) {
    case kCmdCreateMultipleCopies:
        OnCreateCopies(pageView);
        return 0;
    case kCmdSetTabOrder:
        if (IBaseForm* forms = GetBaseFormInterface(app()))
            forms->BeginTabOrder(0);
        return 0;
    case kCmdUseAsDefaults:
        OnUseAsDefaults(pageView);
        return 0;
    default:
        return commandId - kCmdUseAsDefaults;
    }
}

// Reads the first selected annotation and writes its look into the registry section of signature
// widgets. Nothing is written when it is not a signature widget.
void CSG_Designer::OnUseAsDefaults(IPDE_PageView* pageView)
{
    IPDE_PEDocument* document = app() ? app()->GetActiveDocument() : nullptr;
    IReader_RegistryManager* registry = app() ? app()->GetRegistryManager() : nullptr;
    if (!document || !registry || document->CountSelectedAnnots() < 1)
        return;
    auto* annot = dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(0));
    if (!CSG_SignatureF::IsSignatureWidget(annot))
        return;
    const QString section = QString::fromLatin1(kWidgetSignatureSection);
    auto writeInt = [&](const char* name, int value) {
        registry->WriteProfileInt(section, QString::fromLatin1(name), value);
    };
    const Object widget = annot->GetAnnotDict();
    writeInt("LineThickness", annot->GetBorderWidth());
    writeInt("LineStyle", annot->GetBorderStyle());
    const Object mk = widget.get("MK");
    const Object bg = mk.get("BG");
    // The flag is written each time but the colour only when there is one. An older FillColor can
    // therefore remain in the registry and counts only while the flag is 1; the border colour
    // works the same way.
    writeInt("HasFillColor", bg.isArray() ? 1 : 0);
    if (bg.isArray())
        writeInt("FillColor", int(colorRefOf(bg)));
    const Object bc = mk.get("BC");
    writeInt("HasBorderColor", bc.isArray() ? 1 : 0);
    if (bc.isArray())
        writeInt("BorderColor", int(colorRefOf(bc)));
    CSG_SignatureF field(annot);
    QByteArray da = widget.get("DA").toBytes();
    // The widget's own default appearance comes first, and the field's is used only when the
    // widget has none.
    if (da.isEmpty())
        da = field.GetFieldDict().get("DA").toBytes();
    const qx::forms::DefaultAppearance appearance = qx::forms::ParseDefaultAppearance(da);
    // Stays black when the appearance string names no colour.
    COLORREF text = 0;
    if (appearance.hasColor) {
        int type = 0;
        float r = 0, g = 0, b = 0;
        ConvertColorToRGB(appearance.color, type, r, g, b);
        auto byte = [](float v) { return COLORREF(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
        text = byte(r) | (byte(g) << 8) | (byte(b) << 16);
    }
    writeInt("FontColor", int(text));
    const QString fontName = QString::fromLatin1(appearance.fontName);
    registry->WriteProfileString(section, QStringLiteral("Font"), &fontName);
    writeInt("FontSize", int(appearance.fontSize));
    IntRect device;
    IPDE_PageView* view = pageView ? pageView : pageViewOf(annot);
    if (view && view->PageRectToDevice(annot->GetRect(), &device)) {
        // The size is saved as it would be at zoom 1: 150 pixels at zoom 1.5 are stored as 100. A
        // zoom that is not positive counts as 1, which avoids a division by zero.
        const float zoom = view->GetZoom() > 0 ? view->GetZoom() : 1.0f;
        writeInt("RectWidth", int(float(device.width()) / zoom));
        writeInt("RectHeight", int(float(device.height()) / zoom));
    }
    writeInt("FieldFlag", int(field.GetFieldDict().get("Ff").toInt()));
    writeInt("Flag", annot->GetFlags());
}

// ---- Multiple copies ----

QString CSG_Designer::CopyName(const QString& name, int k, int columns)
{
    // Copies are numbered row by row. With "Sig" and 3 columns, k = 5 is row 1, column 2 and gives
    // "Sig.1.2". A column count of 0 or less counts as 1, so the same k then gives "Sig.5.0".
    const int n = columns > 0 ? columns : 1;
    const int row = k / n;
    const int column = k % n;
    if (row < 0 || column < 0)
        return QString::asprintf("%s.%d", name.toUtf8().constData(), row < 0 ? column : row);
    // asprintf reads "%s" as UTF-8, which is why the name is converted that way.
    return QString::asprintf("%s.%d.%d", name.toUtf8().constData(), row, column);
}

void CSG_Designer::OnCopiesChanged(
    const std::vector<SG_FieldCopies>& fields, BOOL namesUnchanged, int value)
{
    // Compared before m_planValue is overwritten. A change from non-zero to 0 repaints as well, so
    // a plan that was drawn disappears; from 0 to 0 there is nothing to redraw.
    const bool repaint = value != 0 || value != m_planValue;
    m_plan = fields;
    m_namesUnchanged = namesUnchanged;
    m_planValue = value;
    if (repaint && m_planView)
        if (QWidget* window = m_planView->GetWindow())
            window->update();
}

BOOL CSG_Designer::HasActiveCopiesPlan() const
{
    // Both conditions count: the command must still be running, and the last report must have had
    // a value other than 0.
    return m_planOpen && m_planValue != 0 ? 1 : 0;
}

// Clears what an earlier run left and enters each selected annotation with its present rectangle
// as the first of its rectangles. ApplyCopies relies on that place: index 0 is the original, the
// later ones are copies.
void CSG_Designer::BeginCopiesPlan(IPDE_PageView* pageView)
{
    m_planOpen = true;
    m_planView = pageView;
    m_plan.clear();
    m_planValue = 0;
    m_namesUnchanged = 0;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    for (int i = 0, n = document ? document->CountSelectedAnnots() : 0; i < n; ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(i));
        if (!annot)
            continue;
        SG_FieldCopies copies;
        copies.annot = annot;
        copies.rects.push_back(annot->GetRect());
        m_plan.push_back(copies);
    }
}

void CSG_Designer::OnCreateCopies(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    if (!document)
        return;
    BeginCopiesPlan(pageView);
    int rotation = PageRotation(page);
    if (rotation < 0)
        rotation += 360;
    // The common dialogs' multiple-copies dialog (nine arguments: parent, the plan's listener,
    // the field list, the page's left, bottom, right and top, 0, the rotation) reports its plan
    // through IFieldMulCopiesNotify; in this program it answers 0 and nothing is copied.
    std::vector<SG_FieldCopies> list = m_plan;
    IntRect device;
    pageView->GetPageRect(device);
    Rect box = pageRect(pageView, device);
    int zero = 0;
    IGlobalWnd* dialogs = GetGlobalWndInterface(app());
    // The dialog gets its own copy of the plan, while its reports replace m_plan through
    // OnCopiesChanged. ApplyCopies reads m_plan and not this list.
    const BOOL answer = dialogs
        ? dialogs->ReservedD(pageView->GetWindow(), static_cast<IFieldMulCopiesNotify*>(this),
              &list, &box.x0, &box.y0, &box.x1, &box.y1, &zero, &rotation)
        : 0;
    if (answer)
        ApplyCopies();
    // update() only schedules the repaint, so it is drawn after the plan has been closed below.
    if (QWidget* window = pageView->GetWindow())
        window->update();
    m_planOpen = false;
    // The plan holds plain annotation pointers and must not be kept beyond the command.
    m_plan.clear();
    m_planView = nullptr;
    document->SetModified();
}

void CSG_Designer::ApplyCopies()
{
    IPDE_PEPage* page = m_planView ? m_planView->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    IPDE_Undo* undo = GetUndoInterface(app());
    if (!document)
        return;
    // The moves, renames and new fields form one group, so that a single undo takes them back
    // together. The loop has no return in it, which keeps the group's begin and end paired.
    if (undo)
        undo->BeginGroup(document, loadText(m_module, kTextCreateCopies, "Create Copies"), 0);
    for (const SG_FieldCopies& planned : m_plan) {
        CSG_SignatureF* field = fieldOf(planned.annot);
        CSG_Signatures* collection = field ? field->GetCollection() : nullptr;
        // The plan takes in all selected annotations; those that are not signature fields are
        // passed over here.
        if (!field || !collection)
            continue;
        // Read before the original is renamed. With 2 columns "Sig" itself becomes "Sig.0.0" and
        // its copies "Sig.0.1" and "Sig.1.0"; a name read later would start from "Sig.0.0".
        const QString base = field->GetFullName();
        for (size_t k = 0; k < planned.rects.size(); ++k) {
            const QString name = CopyName(base, int(k), planned.columns);
            const Rect& rect = planned.rects[k];
            // Index 0 is the selected field itself, which is moved or renamed but not duplicated.
            if (k == 0) {
                const Rect now = planned.annot->GetRect();
                // The small tolerance keeps float noise from making an undo item for a field that
                // has not moved.
                if (std::fabs(now.x0 - rect.x0) > 0.0001f ||
                    std::fabs(now.y0 - rect.y0) > 0.0001f ||
                    std::fabs(now.x1 - rect.x1) > 0.0001f ||
                    std::fabs(now.y1 - rect.y1) > 0.0001f) {
                    planned.annot->SetRect(rect);
                    ResetFieldAppearance(planned.annot);
                    auto* item = new CSG_MoveUndoRedItem(planned.annot, m_module);
                    item->SetOldRect(now);
                    item->SetNewRect(rect, nullptr);
                    addUndo(document, item);
                }
                if (!m_namesUnchanged) {
                    // The undo item is made while the field still has its former name, so this has
                    // to stay before SetFieldFullName.
                    addUndo(document, new CSG_RenameUndRdoItem(planned.annot, m_module));
                    NotifyFieldWillChange(app(), planned.annot);
                    SetFieldFullName(planned.annot->GetAnnotDict(), name);
                    NotifyFieldChanged(app(), planned.annot);
                }
                continue;
            }
            CSG_SignatureF* copy =
                collection->AddWidgetCopy(planned.annot, rect, m_namesUnchanged ? base : name);
            // A copy that could not be made is skipped, and the rest of the plan goes on.
            if (!copy)
                continue;
            addUndo(document, new CSG_CreateUndoRedoItem(copy, collection, m_module));
            NotifyFieldChanged(app(), copy->GetAnnot());
        }
    }
    if (undo)
        undo->EndGroup(document, kUndoDocumentStack);
}

// ---- Font functions ----

int SG_GetDefaultFont(IPDE_App* app, QString& face)
{
    // Gives the face through the parameter and the size, 9, as the return value. Without an app
    // and format tools the face stays empty, so callers must be ready for that.
    face.clear();
    if (app)
        app->GetUIFontName(face);
    if (IPDE_FormatTools* tools = GetFormatTools(app)) {
        // Normalised on a copy, so a failed or empty answer leaves the interface font's name in
        // place.
        QString found = face;
        if (tools->NormalizeFontName(found) && !found.isEmpty())
            face = found;
    }
    return 9;
}

// Looks through the styles of all listed fonts and prefers the wanted set, then 1, then 0, then
// the first one met. For wanted 128 and fonts with 204 and 0 the answer is 0; with 204 alone it is
// 204. Without a font list, or with an empty one, the wanted set is returned.
int SG_ChooseCharset(IPDE_App* app, int wanted)
{
    IPDE_Toolbar* toolbar = GetToolbarInterface(app);
    IPDE_SysFont* list = toolbar ? toolbar->GetSysFont() : nullptr;
    if (!list)
        return wanted;
    bool hasWanted = false, hasDefault = false, hasAnsi = false;
    // Stays -1 until a font is met, since 0 is itself a character set.
    int first = -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        QString face, english;
        list->GetAt(i, face, english);
        CPDE_FormatToolLogFontsImpl fonts;
        list->EnumFaceStyles(face, &fonts);
        for (const LOGFONTW& font : fonts.fonts) {
            const int set = font.lfCharSet;
            if (first < 0)
                first = set;
            hasWanted = hasWanted || set == wanted;
            hasDefault = hasDefault || set == 1;
            hasAnsi = hasAnsi || set == 0;
        }
    }
    if (hasWanted)
        return wanted;
    if (hasDefault)
        return 1;
    if (hasAnsi)
        return 0;
    return first < 0 ? wanted : first;
}

// Returns the key of the font in the form's /DR /Font dictionary, adding the font when the form
// does not have it. The result is empty without an open document or a face name. Finding or adding
// a font can create the missing form dictionaries, so the call may change the document.
QByteArray SG_GetFormFont(IPDE_App* app, QString face, IPDE_PEDocument* document)
{
    const Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !pdf->isOpen())
        return {};
    if (face.isEmpty())
        SG_GetDefaultFont(app, face);
    if (face.isEmpty())
        return {};
    Object root = qx::pdfcore::catalog(*pdf);
    Object form = root.get("AcroForm");
    if (!form.isDictionary()) {
        // The form is made an indirect object with an empty /Fields array before the catalog
        // refers to it.
        form = Object::addIndirect(*pdf, Object::newDictionary(*pdf));
        form.set("Fields", Object::newArray(*pdf));
        root.set("AcroForm", form);
    }
    Object dr = form.get("DR");
    if (!dr.isDictionary()) {
        dr = Object::newDictionary(*pdf);
        form.set("DR", dr);
    }
    Object fonts = dr.get("Font");
    if (!fonts.isDictionary()) {
        fonts = Object::newDictionary(*pdf);
        dr.set("Font", fonts);
    }
    // A font of that name already in the form.
    const QByteArray base = face.toLatin1().replace(' ', "");
    // Spaces are dropped from the face, so "Times New Roman" is looked up as "TimesNewRoman". A
    // match on either the font's /BaseFont or its key is enough, and the existing key is reused.
    for (const std::string& key : fonts.keys()) {
        const Object font = fonts.get(key);
        const QByteArray name = QByteArray::fromStdString(font.get("BaseFont").toName());
        if (name == base || QByteArray::fromStdString(key) == base)
            return QByteArray::fromStdString(key);
    }
    // A simple TrueType font of the face in the screen's character set, chosen as the font list
    // allows.
    const int charset = SG_ChooseCharset(app, 1);
    Object font = Object::newDictionary(*pdf);
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("TrueType"));
    font.set("BaseFont", Object::name(base.toStdString()));
    font.set("Encoding", Object::name(charset == 2 ? "StandardEncoding" : "WinAnsiEncoding"));
    // Keys are the first 8 characters of the name. If "TimesNew" is already taken by another font,
    // "TimesNew1" is tried, then "TimesNew2", until one is free, so no existing font is
    // overwritten.
    QByteArray key = base.left(8);
    for (int n = 1; fonts.contains(key.toStdString()); ++n)
        key = base.left(8) + QByteArray::number(n);
    fonts.set(key.toStdString(), Object::addIndirect(*pdf, font));
    return key;
}
