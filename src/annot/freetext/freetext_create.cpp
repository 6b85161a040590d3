/*
 * Makes a free-text annotation on a page, complete enough to be shown at once. The dictionary
 * joins the page first; the annotation object that comes back then takes its rotation, the tool
 * defaults, a rectangle worked out for its kind, and last the font, alignment and contents.
 * Defaults start from the current text format, with the profile store's values laid over them
 * where there is a store. The appearance is generated at the end, from the properties set before
 * it.
 */
#include "annot/freetext/freetext_create.h"

#include "annot/annot.h"
#include "annot/date_time.h"
#include "annot/freetext/callout_geometry.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/font_map.h"

using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// The initial values serve a tool that has no profile store; lineStart matters to callouts alone.
struct KindDefaults {
    int hasFill = 1;
    COLORREF fill = 0;
    COLORREF border = 0;
    int opacity = 100;
    int thickness = 1;
    int borderStyle = 1;
    int lineStart = 4;
    QString subject;
    QString author;
};

// Seeds the colours from the format and the author from GetDefaultAuthor, then passes those same
// values as fallbacks of the store lookups, so a setting that was not saved keeps them.
KindDefaults readDefaults(
    IPDE_App* app, IPDE_PEDocument* doc, FreeTextKind kind, const FreeTextFormat& format)
{
    KindDefaults d;
    d.fill = format.fillColor;
    d.border = format.borderColor;
    const QString& section = kind == FreeTextKind::Typewriter ? kFreeTextTypeWriterSection
        : kind == FreeTextKind::Callout                       ? kFreeTextCallOutSection
                                                              : kFreeTextTextBoxSection;
    d.subject = kind == FreeTextKind::Typewriter ? QStringLiteral("Typewritter")
        : kind == FreeTextKind::Callout          ? QStringLiteral("Callout")
                                                 : QStringLiteral("TextBox");
    const QString author = GetDefaultAuthor(app);
    d.author = author;
    IReader_RegistryManager* store = app ? app->GetRegistryManager() : nullptr;
    if (!store)
        return d;
    auto integer = [&](const char* name, int def) {
        return store->GetProfileInt(section, QString::fromLatin1(name), def);
    };
    if (kind != FreeTextKind::Typewriter) {
        d.hasFill = integer("HasSetting", 1);
        d.fill = COLORREF(integer("FillColor", int(d.fill)));
        d.border = COLORREF(integer("Color", int(d.border)));
    }
    d.opacity = integer("Opacity", 100);
    if (kind != FreeTextKind::Typewriter) {
        d.thickness = integer("Thickness", 1);
        d.borderStyle = integer("BorderStyle", 1);
    }
    if (kind == FreeTextKind::Callout) {
        const QString name = store->GetProfileString(
            section, QStringLiteral("LineStarting"), QStringLiteral("OpenArrow"));
        d.lineStart = LineEndingFromName(name.toLatin1());
    }
    d.subject = store->GetProfileString(section, QStringLiteral("Subject"), d.subject);
    // In any author mode but 0 the stored author is passed over and the default author stays.
    if (!doc || doc->GetAuthorMode() == 0)
        d.author = store->GetProfileString(section, QStringLiteral("Author"), author);
    return d;
}

}  // namespace

// Descent is negative below the baseline, so subtracting it adds: 750 and -250 at size 12 give 12.
// The creation code takes 0 as no answer and keeps its height of 20.
float GetFontLineHeight(qx::pdfcore::PdfFont* font, float size)
{
    if (!font || !font->program())
        return 0;
    return float(font->program()->ascent() - font->program()->descent()) * size * 0.001f;
}

CPDE_FreeTextAnnot* CreateFreeTextAnnot(IPDE_PageView* pageView, const QPoint& point,
    FreeTextKind kind, const FreeTextFormat* format, const FreeTextClientRect& rect,
    const QString& contents, int newFlag)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_App* app = doc ? doc->GetApp() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf || !format)
        return nullptr;
    Object dict = Object::newDictionary(*pdf);
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name("FreeText"));
    if (kind == FreeTextKind::Typewriter)
        dict.set("IT", Object::name("FreeTextTypewriter"));
    else if (kind == FreeTextKind::Callout)
        dict.set("IT", Object::name("FreeTextCallout"));
    dict = Object::addIndirect(*pdf, dict);
    auto* annot = dynamic_cast<CPDE_FreeTextAnnot*>(page->AddAnnotDict(dict, -1));
    if (!annot)
        return nullptr;

    float px = 0;
    float py = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &px, &py);
    annot->SetCreationDate(CPDE_DateTime());
    const int index = page->GetPageIndex();
    const int pageRotation = index >= 0 ? qx::pdfcore::pageRotation(*pdf, index) : 0;
    IPDE_DocView* docView = pageView->GetDocView();
    const int viewTurns = docView ? docView->GetRotation() : 0;
    // Page and view rotation add up, so the text is upright as the user sees it: a page at 270
    // with one view turn gives 360, hence 0. The second step brings a negative sum into range, -90
    // becoming 270.
    const int r = ((pageRotation + viewTurns * 90) % 360 + 360) % 360;
    annot->SetRotate(r);
    annot->SetFlags(kAnnotFlagPrint);

    const KindDefaults d = readDefaults(app, doc, kind, *format);
    annot->SetSubject(d.subject);
    annot->SetAuthor(d.author);
    annot->SetOpacity(d.opacity);

    float h = 20;
    if (CPWL_FontMap* map = app ? app->GetFontMap(pdf) : nullptr)
        if (qx::pdfcore::PdfFont* font = map->GetPDFFontObject(format->fontIndex, {}, 0))
            if (const float line = GetFontLineHeight(font, format->fontSize); line > 0)
                h = line;
    const Rect pageBox = annot->GetPageBox();
    auto deviceRect = [&] {
        Rect out;
        pageView->DeviceRectToPage(rect.left, rect.top, rect.right, rect.bottom, out);
        return out;
    };
    auto writeBox = [&] {
        annot->SetBorderWidth(d.thickness);
        annot->SetInteriorColor(d.fill, d.hasFill ? 0 : 1);
        annot->SetBorderColor(d.border);
        annot->SetBorderTypeIndex(d.borderStyle);
    };
    const bool click = rect.IsEmpty();
    switch (kind) {
    case FreeTextKind::TextBox: {
        Rect t;
        if (click) {
            // The box reaches about 100 units from the click in the reading direction and is
            // centred on it across the lines. With r 0, h 20 and a click at (100, 500) it spans 98
            // to 201 by 490 to 510; at 180 it runs left, at 90 up and at 270 down the page.
            switch (r) {
            case 0:
                t = {px - 2, py - h / 2, px + 101, py + h / 2};
                break;
            case 180:
                t = {px - 101, py - h / 2, px + 1, py + h / 2};
                break;
            case 90:
                t = {px - h / 2, py - 1, px + h / 2, py + 101};
                break;
            case 270:
                t = {px - h / 2, py - 101, px + h / 2, py + 1};
                break;
            default:
                break;
            }
        } else {
            t = deviceRect();
        }
        writeBox();
        Rect outer;
        annot->RectFromTextRect(&outer, t, 0);
        Rect fitted;
        FitFloatRectInside(&fitted, pageBox, outer, false);
        annot->SetRect(fitted);
        break;
    }
    case FreeTextKind::Typewriter: {
        Rect t;
        if (r == 0 || r == 180) {
            // The fields hold page units under unlike names: left 10, top 60, right 700, bottom
            // 720 mean x from 10 to 60 and y from 700 to 720. A zero rectangle gives a strip two
            // units wide at the click.
            if (!rect.IsZero())
                t = {float(rect.left), float(rect.right), float(rect.top), float(rect.bottom)};
            else
                t = {px - 1, py - h / 2 - 1, px + 1, py + h / 2};
        } else if (r == 90 || r == 270) {
            t = {px - h / 2, py - 1, px + h / 2, py + 1};
        }
        Rect fitted;
        FitFloatRectInside(&fitted, pageBox, t, false);
        annot->SetRect(fitted);
        break;
    }
    case FreeTextKind::Callout: {
        writeBox();
        annot->SetLineEndingStart(d.lineStart);
        Rect t = deviceRect();
        // The text box and the line's start are both kept one unit inside the page before the
        // elbow is computed, so the line joins their final positions.
        const Rect inner {pageBox.x0 + 1, pageBox.y0 + 1, pageBox.x1 - 1, pageBox.y1 - 1};
        FitFloatRectInside(&t, inner, t, false);
        Point start;
        ClampFloatPoint(&start, inner, {px, py});
        Point knee;
        Point end;
        ComputeCalloutElbow(start, t, &knee, &end, annot->GetKneeOffset());
        annot->SetCalloutLine(start, knee, end);
        Rect outer;
        annot->RectFromTextRect(&outer, t, 0);
        annot->SetRectWithMinimum(outer);
        // SetRectWithMinimum may store something other than outer, so RD is measured from the
        // rectangle read back. Text from 100 to 200 across in a stored 90 to 205 gives 10 on the
        // left and 5 on the right.
        const Rect stored = annot->GetRect();
        annot->SetRD({t.x0 - stored.x0, t.y0 - stored.y0, stored.x1 - t.x1, stored.y1 - t.y1});
        break;
    }
    }
    annot->m_bNewAnnot = newFlag;
    // Cuts the size to hundredths without rounding: 10.999 becomes 10.99.
    const float size = float(int(format->fontSize * 100)) / 100;
    QByteArray name = format->fontName.toLocal8Bit();
    if (name.isEmpty())
        name = "Helvetica";
    annot->SetFontAndSize(name, size);
    annot->SetAlignment(format->alignment);
    annot->SetContentsText(contents);
    annot->RegenerateAppearance(contents.isEmpty() ? 0 : 1, nullptr);
    doc->SetModified();
    return annot;
}
