/*
 * Builds the visible face of a signature from a certificate, an image and display options, and
 * either paints it on a device or writes it as PDF form objects. CSG_SignaturePreview stores the
 * settings and owns a window tree whose root, CSG_SignatureWnd, lays out an image, a name label
 * and a text label. A setter stores its value, updates the tree if Create has made one, and then
 * notifies the owner when asked. Create must therefore succeed before anything can be drawn or
 * written.
 */
#include "security/signature/sig_preview.h"

#include "host/app.h"
#include "host/host_factories.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/image_bitmap.h"
#include "richtext/edit.h"
#include "richtext/edit_pageobjects.h"
#include "security/signature/sig_module.h"
#include "widgets/edit_ctrl.h"
#include "widgets/font_map.h"
#include "widgets/icon.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qx::pdfcore::Bitmap;
using qx::pdfcore::Document;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;

namespace {

// Ids for CSG_SignaturePreview::text. Some name sample values shown while no real one is set, the
// others are labels put before a value when labels are on; kStrSignedBy is the label of the name.
constexpr int kStrCommonName = 20061;
constexpr int kStrSignedBy = 20062;
constexpr int kStrDistinguishedName = 20063;
constexpr int kStrDNLabel = 20064;
constexpr int kStrReason = 20065;
constexpr int kStrLocation = 20066;
constexpr int kStrReasonLabel = 20067;
constexpr int kStrLocationLabel = 20068;
constexpr int kStrDateLabel = 20069;

constexpr std::uint32_t kAlignBits = PES_LEFT | PES_RIGHT | PES_MIDDLE;

// The red part is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
CPWL_WidgetColor rgbColorOf(int rgb)
{
    return {COLORTYPE_RGB, float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
        float((rgb >> 16) & 0xFF) / 255.0f};
}

// A new form XObject stream with an empty /Resources dictionary.
Object newFormStream(const Document& doc, const QByteArray& data)
{
    Object dict = Object::newDictionary(doc, 4);
    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    dict.set("Resources", Object::newDictionary(doc, 2));
    return Object::newStream(doc, data, qx::pdfcore::StreamEncoding::Flate, dict);
}

Object boxArray(const Document& doc, const PWL_FloatRect& rect)
{
    Object box = Object::newArray(doc, 4);
    for (float v : {rect.x0, rect.y0, rect.x1, rect.y1})
        box.append(Object::real(v));
    return box;
}

// The form's objects with its resources, for appending.
PageObjectList formObjects(const Document& doc, const Object& form)
{
    PageObjectList list;
    try {
        list = qx::pdfcore::readContentObjects(doc, form, form.get("Resources"));
    } catch (const qx::pdfcore::PdfError&) {
        list = PageObjectList();
    }
    Object resources = form.get("Resources");
    // The returned list and the form must use one resource dictionary, because a PDF reader looks
    // up the fonts and images of the form's content there. A form without one gets a new
    // dictionary.
    if (!resources.isDictionary()) {
        resources = Object::newDictionary(doc, 2);
        Object stream = form;
        stream.set("Resources", resources);
    }
    list.resources = resources;
    return list;
}

std::unique_ptr<qx::pdfcore::FormObject> formObjectOf(
    const Object& form, PageObjectList content, const PWL_FloatRect& box, const Matrix& matrix)
{
    auto object = std::make_unique<qx::pdfcore::FormObject>();
    object->name = "FRM";
    object->form = form;
    object->bbox = box;
    object->ctm = matrix;
    object->content = std::move(content);
    return object;
}

}  // namespace

// ---- CSG_Label ----

void CSG_Label::ApplyFlags()
{
    IFX_Edit* edit = GetEdit();
    if (!edit)
        return;
    const bool aligned = HasFlag(kAlignBits);
    // Left is tested before middle and right, so PES_RIGHT has an effect only after PES_LEFT and
    // PES_MIDDLE are removed. With none of the three the text is aligned as for PES_LEFT.
    edit->SetAlignmentH(HasFlag(PES_LEFT) ? 0
            : HasFlag(PES_MIDDLE)         ? 1
            : HasFlag(PES_RIGHT)          ? 2
                                          : 0,
        true);
    edit->SetAlignmentV(HasFlag(PES_TOP) ? 0
            : HasFlag(PES_CENTER)        ? 1
            : HasFlag(PES_BOTTOM)        ? 2
                                         : 0,
        true);
    edit->SetMultiLine(HasFlag(PES_MULTILINE), true);
    edit->SetAutoReturn(HasFlag(PES_AUTORETURN), true);
    edit->SetAutoFontSize(HasFlag(PWL_STYLE_AUTOFONTSIZE), true);
    edit->SetAutoSizeAllSteps(HasFlag(PLS_AUTOSIZEALLSTEPS));
    if (aligned)
        edit->SetDirectionRTL(HasFlag(PWL_STYLE_RTL) ? 1 : 0, true, true);
    else
        SetTextDirection(HasFlag(PWL_STYLE_RTL), true);
}

void CSG_Label::WriteAppearance(PageObjectList& objects)
{
    IFX_Edit* edit = GetEdit();
    if (!edit)
        return;
    int type = 0;
    float r = 0, g = 0, b = 0;
    ConvertColorToRGB(GetTextColor(), type, r, g, b);
    const std::uint32_t argb = 0xFF000000u | (std::uint32_t(r * 255) << 16) |
        (std::uint32_t(g * 255) << 8) | std::uint32_t(b * 255);
    std::vector<CPDF_PageObject*> made;
    GenerateEditPageObjects(objects, edit, {0, 0}, nullptr, argb, made);
}

// ---- CSG_Image ----

CSG_Image::~CSG_Image()
{
    if (m_owned)
        delete m_source;
}

void CSG_Image::SetBitmap(const Bitmap* bitmap, bool owned)
{
    // Setting the same pointer again must not delete it, as it is still in use.
    if (m_source != bitmap && m_owned)
        delete m_source;
    m_source = bitmap;
    m_owned = owned;
    remakeDisplay();
}

void CSG_Image::SetOpacity(int level)
{
    m_level = std::clamp(level, 0, 255);
    remakeDisplay();
}

void CSG_Image::remakeDisplay()
{
    m_display = QImage();
    if (!m_source || m_source->isNull())
        return;
    // Premultiplied pixels: scaling every channel scales the alpha and keeps them premultiplied.
    Bitmap display = *m_source;
    for (int y = 0; y < display.height(); ++y) {
        std::uint8_t* line = display.scanLine(y);
        // All four bytes of a pixel are scaled, with 127 added for rounding: level 128 turns 255
        // into 128, and 0 stays 0. This result serves the screen; WriteAppearance uses m_source
        // with an alpha of its own.
        for (int i = 0; i < display.width() * 4; ++i)
            line[i] = std::uint8_t((line[i] * m_level + 127) / 255);
    }
    m_display = qx::pdfcore::toQImage(std::move(display));
}

PWL_FloatRect CSG_Image::GetImageRect() const
{
    const PWL_FloatRect client = GetClientRect();
    // PES_MULTILINE here means stretch: the image fills the whole client area and its proportions
    // are ignored.
    if (HasFlag(PES_MULTILINE) || !m_source || m_source->isNull())
        return client;
    const float a = float(m_source->width()) / float(m_source->height());
    const float w = client.width();
    const float h = client.height();
    // Too small for the margin of 2 on each side, so the whole area is used. The negated tests
    // also catch NaN.
    if (!(w > 4) || !(h > 4))
        return client;
    float iw = 0, ih = 0;
    // A 200 by 100 bitmap has ratio 2. In a 104 by 104 area the width limits it, giving 100 by 50
    // placed 2 from the x0 edge and 27 from the y0 edge; in a 304 by 54 area the height limits it
    // and gives 100 by 50 again.
    if (a > w / h) {
        iw = w - 4;
        ih = (w - 4) / a;
    } else {
        ih = h - 4;
        iw = (h - 4) * a;
    }
    const float x = client.x0 + (w - iw) / 2;
    const float y = client.y0 + (h - ih) / 2;
    return {x, y, x + iw, y + ih};
}

void CSG_Image::GetScale(float& x, float& y)
{
    float w = 0, h = 0;
    GetImageSize(w, h);
    const PWL_FloatRect client = GetClientRect();
    x = w > 0 ? client.width() / w : 1.0f;
    y = h > 0 ? client.height() / h : 1.0f;
}

void CSG_Image::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    buffer += GetImageAppStream();
}

void CSG_Image::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    if (m_display.isNull() || !device || !device->painter())
        return;
    const PWL_FloatRect rect = GetImageRect();
    const Matrix m = user2Device ? *user2Device : Matrix();
    // The matrix may flip or turn the axes, so the mapped corners can come in any order; min and
    // max put them into the top-left and bottom-right order a QRectF needs.
    const qx::pdfcore::Point a = m.map(qx::pdfcore::Point {rect.x0, rect.y0});
    const qx::pdfcore::Point b = m.map(qx::pdfcore::Point {rect.x1, rect.y1});
    const QRectF target(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)),
        QPointF(std::max(a.x, b.x), std::max(a.y, b.y)));
    device->painter()->save();
    device->painter()->setRenderHint(QPainter::SmoothPixmapTransform);
    device->painter()->drawImage(target, m_display);
    device->painter()->restore();
}

void CSG_Image::WriteAppearance(PageObjectList& objects, const Document& doc)
{
    if (!m_source || m_source->isNull())
        return;
    Object xobject;
    try {
        xobject = qx::pdfcore::addBitmapImage(doc, *m_source);
    } catch (const qx::pdfcore::PdfError&) {
        return;
    }
    const PWL_FloatRect rect = GetImageRect();
    auto image = std::make_unique<qx::pdfcore::ImageObject>();
    image->name = "Img";
    image->xobject = xobject;
    // A PDF image fills the unit square, so this matrix scales it to the rectangle and moves it to
    // the lower-left corner.
    image->ctm = Matrix {rect.width(), 0, 0, rect.height(), rect.x0, rect.y0};
    const float alpha = float(m_level) / 255.0f;
    image->general.fillAlpha = image->general.strokeAlpha = alpha;
    // The opacity goes into a graphics state instead of the pixels, so it is applied once; at full
    // opacity no state is needed.
    if (alpha < 1) {
        Object gs = Object::newDictionary(doc, 3);
        gs.set("Type", Object::name("ExtGState"));
        gs.set("CA", Object::real(alpha));
        gs.set("ca", Object::real(alpha));
        image->general.extGStates.push_back({"FXGS", gs, {}, false});
    }
    objects.objects().push_back(std::move(image));
}

// ---- CSG_SignatureWnd ----

void CSG_SignatureWnd::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM child = cp;
    child.pParentWnd = this;
    child.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);

    m_image = new CSG_Image();
    child.dwFlags = kSigImageFlags;
    m_image->Create(child);

    m_nameLabel = new CSG_Label();
    child.dwFlags = kSigNameLabelFlags;
    m_nameLabel->Create(child);

    m_textLabel = new CSG_Label();
    child.dwFlags = kSigTextLabelFlags;
    m_textLabel->Create(child);
}

void CSG_SignatureWnd::RePosChildWnd()
{
    if (!m_nameLabel || !m_textLabel || !m_image)
        return;
    const PWL_FloatRect r = GetClientRect();
    PWL_FloatRect a = r;
    PWL_FloatRect b = r;
    const bool hasName = !m_nameLabel->GetText().isEmpty();
    // The area is shared only when there is both a graphic and text. The image kind counts as a
    // graphic even without a bitmap, while the name kind needs a non-empty name.
    const bool graphic =
        (m_iconType == kSigIconTypeName && hasName) || m_iconType == kSigIconTypeImage;
    const bool split = graphic && !m_textLabel->GetText().isEmpty();
    if (split) {
        const float width = r.width();
        const float height = r.height();
        // A wide area is cut into left (a) and right (b) halves, a tall one into upper (a) and
        // lower (b), with y growing upwards as in PDF. 200 by 100 gives two parts of 100 by 100.
        if (width >= height) {
            a.x1 = r.x0 + width / 2;
            b.x0 = r.x1 - width / 2;
        } else {
            a.y0 = r.y1 - height / 2;
            b.y1 = r.y0 + height / 2;
        }
    }
    m_nameLabel->SetVisible(m_iconType == kSigIconTypeName && hasName);
    m_image->SetVisible(m_iconType == kSigIconTypeImage);
    const bool rightToLeft = m_textDirection == kSigTextDirRightToLeft;
    // The graphic takes the first part and the text the second, exchanged for right-to-left, also
    // when the parts are stacked. Name label and image get the same rectangle, as at most one of
    // them is visible.
    const PWL_FloatRect graphicRect = split ? (rightToLeft ? b : a) : r;
    const PWL_FloatRect textRect = split ? (rightToLeft ? a : b) : r;
    m_nameLabel->Move(graphicRect, true, false);
    m_image->Move(graphicRect, true, false);
    m_textLabel->Move(textRect, true, false);
}

void CSG_SignatureWnd::SetTextDirection(int direction)
{
    if (direction == m_textDirection)
        return;
    m_textDirection = direction;
    for (CSG_Label* label : {m_nameLabel, m_textLabel}) {
        if (!label)
            continue;
        // Opposing flags are removed before the new one is added because ApplyFlags gives left
        // precedence over middle and right. Any other direction centres the name and leaves the
        // body text without a left or right flag.
        if (direction == kSigTextDirLeftToRight) {
            label->RemoveFlag(PES_MIDDLE | PES_RIGHT);
            label->AddFlag(PES_LEFT);
        } else if (direction == kSigTextDirRightToLeft) {
            label->RemoveFlag(PES_MIDDLE | PES_LEFT);
            label->AddFlag(PES_RIGHT);
        } else if (label == m_nameLabel) {
            label->RemoveFlag(PES_LEFT | PES_RIGHT);
            label->AddFlag(PES_MIDDLE);
        } else {
            label->RemoveFlag(PES_LEFT | PES_RIGHT);
        }
    }
    if (m_nameLabel)
        m_nameLabel->ApplyFlags();
    if (m_textLabel)
        m_textLabel->ApplyFlags();
    RePosChildWnd();
}

void CSG_SignatureWnd::SetLabelsTextColor(int rgb)
{
    const CPWL_WidgetColor color = rgbColorOf(rgb);
    if (m_nameLabel)
        m_nameLabel->SetTextColor(color);
    if (m_textLabel)
        m_textLabel->SetTextColor(color);
}

void CSG_SignatureWnd::SetIconType(int kind)
{
    m_iconType = kind;
    RePosChildWnd();
}

void CSG_SignatureWnd::SetShowLogo(bool show)
{
    m_showLogo = show;
}

void CSG_SignatureWnd::SetNameText(const QString& text)
{
    if (m_nameLabel)
        m_nameLabel->SetText(text);
    RePosChildWnd();
}

void CSG_SignatureWnd::SetBodyText(const QString& text)
{
    if (m_textLabel)
        m_textLabel->SetText(text);
    RePosChildWnd();
}

void CSG_SignatureWnd::SetImage(const Bitmap* bitmap, int level)
{
    if (!m_image)
        return;
    // The window only borrows the bitmap, so the caller must keep it alive until another one is
    // set.
    m_image->SetBitmap(bitmap, false);
    m_image->SetOpacity(level);
    RePosChildWnd();
}

void CSG_SignatureWnd::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
}

void CSG_SignatureWnd::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    CPWL_Wnd::DrawThisAppearance(device, user2Device);
    if (m_showLogo)
        DrawIconOnDevice(device, user2Device, PWL_ICONTYPE_FOXIT, GetClientRect(), kSigLogoColor,
            CPWL_WidgetColor(), 255);
}

// Nests two forms: an empty inner one, and an outer one that holds the logo, the inner form, the
// body text and then the image or name. The outer form is what target receives, placed by matrix.
void CSG_SignatureWnd::WriteAppearance(
    PageObjectList& target, const Document& doc, const PWL_Matrix& matrix)
{
    const PWL_FloatRect client = GetClientRect();
    // The logo's text stands alone in its own save level.
    const QByteArray logo = m_showLogo ? "q\n" +
            GetIconAppStream(PWL_ICONTYPE_FOXIT, client, kSigLogoColor, CPWL_WidgetColor()) + "Q\n"
                                       : QByteArray();
    const Object outer = newFormStream(doc, logo);
    // The logo's text is read back as objects, which then lead the list, so the logo is drawn
    // beneath the labels and the image.
    PageObjectList outerObjects = formObjects(doc, outer);

    const Object inner = newFormStream(doc, QByteArray());
    PageObjectList innerObjects = formObjects(doc, inner);
    qx::pdfcore::writeFormObjects(doc, inner, innerObjects);
    Object innerStream = inner;
    innerStream.set("BBox", boxArray(doc, client));
    outerObjects.objects().push_back(formObjectOf(inner, std::move(innerObjects), client, matrix));

    if (m_textLabel)
        m_textLabel->WriteAppearance(outerObjects);
    if (m_iconType == kSigIconTypeImage && m_image)
        m_image->WriteAppearance(outerObjects, doc);
    else if (m_iconType == kSigIconTypeName && m_nameLabel)
        m_nameLabel->WriteAppearance(outerObjects);

    Object outerStream = outer;
    outerStream.set("BBox", boxArray(doc, client));
    qx::pdfcore::writeFormObjects(doc, outer, outerObjects);
    target.objects().push_back(formObjectOf(outer, std::move(outerObjects), client, matrix));
}

// ---- CSG_SignaturePreview ----

CSG_SignaturePreview::CSG_SignaturePreview(
    ISG_PreviewOwner* owner, bool ownsOwner, IPDE_PEDocument* document, CSG_Module* module)
    : m_owner(owner)
    , m_ownsOwner(ownsOwner)
    , m_document(document)
    , m_module(module)
{
    // Fonts and images need a document to live in, so a preview without one gets a private blank
    // document. If that fails, Create later finds no font map and returns 0.
    if (!m_document) {
        try {
            m_privateDocument = std::make_unique<Document>(Document::createBlank());
        } catch (const qx::pdfcore::PdfError&) {
            m_privateDocument.reset();
        }
    }
}

CSG_SignaturePreview::~CSG_SignaturePreview()
{
    // The windows use the font map, and the private map was made for the private document, so they
    // go in this order. The document is a member and is destroyed after this body.
    if (m_settings.pRoot) {
        m_settings.pRoot->Destroy();
        m_settings.pRoot.reset();
    }
    if (m_privateFontMap) {
        const qx::host::FontMapFactory& factory = qx::host::GetFontMapFactory();
        if (factory.destroy)
            factory.destroy(m_privateFontMap);
        else
            delete m_privateFontMap;
    }
    if (m_ownsOwner)
        delete m_owner;
}

IPDE_App* CSG_SignaturePreview::app() const
{
    return m_module ? m_module->GetApp() : nullptr;
}

QString CSG_SignaturePreview::text(int id) const
{
    QString out;
    if (IPDE_App* host = app())
        host->LoadString(out, nullptr, "QelPDF", id);
    if (out.isEmpty())
        out = qx::host::LoadResourceString(unsigned(id));
    return out;
}

Document CSG_SignaturePreview::GetDocument() const
{
    // The result is a null Document when neither source exists, so callers must test isNull.
    if (m_document && m_document->GetPDFDocument())
        return *m_document->GetPDFDocument();
    return m_privateDocument ? *m_privateDocument : Document();
}

int CSG_SignaturePreview::Create(const QString& fontName, const PWL_FloatRect& rect)
{
    (void)fontName;
    m_rect = rect;
    // Create may be called again for a new rectangle. The old tree is destroyed first, and stored
    // settings are not replayed into the new one, so the setters are to be called after Create.
    if (m_settings.pRoot) {
        m_settings.pRoot->Destroy();
        m_settings.pRoot.reset();
    }
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    CPWL_FontMap* map = nullptr;
    // A document's map comes from the host and is not owned here. The private one is made once,
    // kept across calls and destroyed by the destructor.
    if (pdf) {
        map = app() ? app()->GetFontMap(pdf) : nullptr;
    } else if (m_privateDocument) {
        if (!m_privateFontMap) {
            const qx::host::FontMapFactory& factory = qx::host::GetFontMapFactory();
            m_privateFontMap =
                factory.create ? factory.create(app(), m_privateDocument.get()) : nullptr;
            if (m_privateFontMap && factory.initialize)
                factory.initialize(m_privateFontMap);
        }
        map = m_privateFontMap;
    }
    if (!map)
        return 0;
    // Always Helvetica.
    m_fontName = QStringLiteral("Helvetica");
    m_settings.pFontMap = map;
    m_settings.nFontIndex = map->GetFontIndex(m_fontName.toStdString(), 1, 0, 1, 0, 0);

    PWL_CREATEPARAM cp;
    cp.rcRectWnd = rect;
    cp.pFontMap = map;
    cp.hAttachedWnd = m_owner ? m_owner->GetWindow() : nullptr;
    cp.nFontIndex = std::max(0, m_settings.nFontIndex);
    cp.dwFlags = kSigRootFlags;
    cp.sBackgroundColor = CPWL_WidgetColor(COLORTYPE_TRANSPARENT);
    cp.dwBorderWidth = 1;
    cp.fFontSize = 9;
    cp.nTransparency = 255;
    cp.mtChild = PWL_Matrix();
    m_settings.pRoot = std::make_unique<CSG_SignatureWnd>();
    m_settings.pRoot->CreateRoot(cp);
    return 1;
}

int CSG_SignaturePreview::SetFontName(const QString& fontName)
{
    (void)fontName;
    // The requested name has no effect, as the preview is fixed to Helvetica. The call fails only
    // while Create has not found a font map, and otherwise notifies the owner.
    if (!m_settings.pFontMap)
        return 0;
    m_fontName = QStringLiteral("Helvetica");
    changed(true);
    return 1;
}

void CSG_SignaturePreview::SetCertificate(const CSG_Certificate* cert, bool redraw)
{
    // Certificates are compared by address, so changed contents behind the same pointer do not
    // refresh the text. The pointer is not owned and is read again on later rebuilds, so it must
    // stay valid while set.
    if (cert == m_cert)
        return;
    m_cert = cert;
    if (!m_settings.pRoot)
        return;
    rebuildName();
    rebuildText();
    changed(redraw);
}

void CSG_SignaturePreview::SetImage(const Bitmap* bitmap, int opacityPercent, bool redraw)
{
    // A null bitmap clears the image only together with a negative opacity; with 0 or more the
    // current image stays and just its opacity changes. 50 percent becomes level 127, and 120
    // percent becomes 306, which CSG_Image cuts to 255.
    if (bitmap)
        m_settings.pImage = bitmap;
    else if (opacityPercent < 0)
        m_settings.pImage = nullptr;
    m_settings.nOpacityLevel = std::max(0, opacityPercent) * 255 / 100;
    if (!m_settings.pRoot)
        return;
    m_settings.pRoot->SetImage(m_settings.pImage, m_settings.nOpacityLevel);
    changed(redraw);
}

void CSG_SignaturePreview::SetIconType(int kind, bool redraw)
{
    m_settings.nIconType = kind;
    if (!m_settings.pRoot)
        return;
    if (kind == kSigIconTypeName)
        rebuildName();
    m_settings.pRoot->SetIconType(kind);
    changed(redraw);
}

void CSG_SignaturePreview::SetReason(const QString* value, bool redraw)
{
    // Null brings back the sample text, while a pointer to an empty string shows an empty reason.
    // SetLocation works the same way.
    m_settings.pReason = value ? std::make_unique<QString>(*value) : nullptr;
    if (!m_settings.pRoot)
        return;
    rebuildText();
    changed(redraw);
}

void CSG_SignaturePreview::SetLocation(const QString* value, bool redraw)
{
    m_settings.pLocation = value ? std::make_unique<QString>(*value) : nullptr;
    if (!m_settings.pRoot)
        return;
    rebuildText();
    changed(redraw);
}

void CSG_SignaturePreview::SetTextColor(int rgb, bool redraw)
{
    m_settings.nTextColor = rgb;
    if (!m_settings.pRoot)
        return;
    m_settings.pRoot->SetLabelsTextColor(rgb);
    changed(redraw);
}

void CSG_SignaturePreview::SetTextDirection(int direction, bool redraw)
{
    m_settings.nTextDirection = direction;
    if (!m_settings.pRoot)
        return;
    m_settings.pRoot->SetTextDirection(direction);
    changed(redraw);
}

// Expands to a setter that stores the flag even without a window, then rebuilds the whole body
// text, since the label holds it as one string. Each use below covers one item of that text or its
// labels.
#define QX_SIG_SHOW_FLAG(method, field)                                                            \
    void CSG_SignaturePreview::method(bool show, bool redraw)                                      \
    {                                                                                              \
        m_settings.field = show ? 1 : 0;                                                           \
        if (!m_settings.pRoot)                                                                     \
            return;                                                                                \
        rebuildText();                                                                             \
        changed(redraw);                                                                           \
    }
QX_SIG_SHOW_FLAG(ShowName, bShowName)
QX_SIG_SHOW_FLAG(ShowDN, bShowDN)
QX_SIG_SHOW_FLAG(ShowReason, bShowReason)
QX_SIG_SHOW_FLAG(ShowLocation, bShowLocation)
QX_SIG_SHOW_FLAG(ShowDate, bShowDate)
QX_SIG_SHOW_FLAG(ShowLabels, bShowLabels)
#undef QX_SIG_SHOW_FLAG

void CSG_SignaturePreview::ShowLogo(bool show, bool redraw)
{
    m_settings.bShowLogo = show ? 1 : 0;
    if (!m_settings.pRoot)
        return;
    m_settings.pRoot->SetShowLogo(show);
    changed(redraw);
}

void CSG_SignaturePreview::ApplyStyle(const tagSG_SIGSTYLE& style)
{
    SetFontName(style.sFontName);
    SetTextColor(style.nTextColor, true);
    ShowDate(style.bShowDate, false);
    ShowDN(style.bShowDN, false);
    ShowLogo(style.bShowLogo, false);
    ShowLabels(style.bShowLabels, false);
    ShowLocation(style.bShowLocation, false);
    ShowName(style.bShowName, false);
    ShowReason(style.bShowReason, false);
    SetIconType(style.nIconType, false);
    SetTextDirection(style.nTextDirection, false);
    // Only an image style that carries a bitmap replaces the current image. Just the pointer is
    // kept, so the style's bitmap must live as long as the preview shows it.
    if (style.nIconType == kSigIconTypeImage && style.pImage)
        SetImage(style.pImage.get(), style.nOpacity, false);
}

void CSG_SignaturePreview::rebuildName()
{
    if (!m_settings.pRoot)
        return;
    m_settings.pRoot->SetNameText(
        m_cert ? GetCertificateDisplayName(*m_cert, 0) : text(kStrCommonName));
}

void CSG_SignaturePreview::rebuildText()
{
    if (!m_settings.pRoot)
        return;
    const bool labels = m_settings.bShowLabels != 0;
    const QString lineBreak = QStringLiteral("\r\n");
    QString body;
    // The enabled items follow in a fixed order. With labels on, name and reason give the
    // signed-by label and name, a line break, then the reason label and reason. With every item
    // off the body is empty and CSG_SignatureWnd gives the whole area to the graphic.
    if (m_settings.bShowName) {
        if (labels)
            body += text(kStrSignedBy);
        body += m_cert ? GetCertificateDisplayName(*m_cert, 0) : text(kStrCommonName);
    }
    if (m_settings.bShowDN) {
        body += lineBreak;
        if (labels)
            body += text(kStrDNLabel);
        body += m_cert ? GetCertificateSubjectText(*m_cert) : text(kStrDistinguishedName);
    }
    if (m_settings.bShowReason) {
        body += lineBreak;
        if (labels)
            body += text(kStrReasonLabel);
        body += m_settings.pReason ? *m_settings.pReason : text(kStrReason);
    }
    if (m_settings.bShowLocation) {
        body += lineBreak;
        if (labels)
            body += text(kStrLocationLabel);
        body += m_settings.pLocation ? *m_settings.pLocation : text(kStrLocation);
    }
    if (m_settings.bShowDate) {
        body += lineBreak;
        if (labels)
            body += text(kStrDateLabel);
        // The time is that of this rebuild, so it moves on with each setter that rebuilds the
        // text.
        QString date;
        if (IPDE_App* host = app())
            host->FormatDateTime(date, QDateTime::currentDateTime());
        if (date.isEmpty())
            date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        body += date;
    }
    m_settings.pRoot->SetBodyText(body);
}

void CSG_SignaturePreview::changed(bool redraw)
{
    // The rectangle is passed as both x values and then both y values, not as two corners.
    if (redraw && m_owner)
        m_owner->OnPreviewChanged(m_rect.x0, m_rect.x1, m_rect.y0, m_rect.y1);
}

void CSG_SignaturePreview::Draw(qx::platform::RenderDevice* device, const PWL_Matrix* matrix)
{
    if (m_settings.pRoot)
        m_settings.pRoot->DrawAppearance(device, matrix);
}

int CSG_SignaturePreview::WriteAppearance(PageObjectList& form, const PWL_Matrix& matrix)
{
    const Document doc = GetDocument();
    if (!m_settings.pRoot || doc.isNull())
        return 0;
    m_settings.pRoot->WriteAppearance(form, doc, matrix);
    return 1;
}

int CSG_SignaturePreview::WriteAppearance(const Object& form, const PWL_Matrix& matrix)
{
    const Document doc = GetDocument();
    if (!m_settings.pRoot || doc.isNull() || !form.isStream())
        return 0;
    // The objects read from the form stay in front of the new ones, so the signature is drawn over
    // them.
    PageObjectList objects = formObjects(doc, form);
    m_settings.pRoot->WriteAppearance(objects, doc, matrix);
    qx::pdfcore::writeFormObjects(doc, form, objects);
    return 1;
}

QByteArray CSG_SignaturePreview::ApplyTextColorToDA(const QByteArray& da) const
{
    // With colour 0x0000FF, which is red, "0 g /Helv 12 Tf" becomes "1 0 0 rg /Helv 12 Tf". A
    // string without a colour operator gets the colour at its end.
    const int rgb = m_settings.nTextColor;
    const QByteArray color = QByteArray::number(double(rgb & 0xFF) / 255.0, 'g', 4) + ' ' +
        QByteArray::number(double((rgb >> 8) & 0xFF) / 255.0, 'g', 4) + ' ' +
        QByteArray::number(double((rgb >> 16) & 0xFF) / 255.0, 'g', 4) + " rg";
    const QList<QByteArray> words = da.simplified().split(' ');
    QList<QByteArray> out;
    bool replaced = false;
    for (const QByteArray& word : words) {
        if (word.isEmpty())
            continue;
        // g, rg and k set grey, RGB and CMYK fills and follow 1, 3 and 4 operands. The first
        // operator with enough words before it is replaced together with its operands; later ones
        // are copied unchanged.
        const int operands = word == "g" ? 1 : word == "rg" ? 3 : word == "k" ? 4 : -1;
        if (operands >= 0 && !replaced && out.size() >= operands) {
            out.resize(out.size() - operands);
            out.append(color);
            replaced = true;
            continue;
        }
        out.append(word);
    }
    if (!replaced)
        out.append(color);
    return out.join(' ');
}

// Each matrix turns the content and shifts it back into the box. For 90 degrees and a box 100 wide
// and 50 high, a point (x, y) goes to (100 - y, x), so (0, 0) lands on (100, 0) and (50, 100) on
// (0, 50).
PWL_Matrix GetAppearanceRotationMatrix(int degrees, const PWL_FloatRect& box)
{
    // Only whole quarter turns count: 450 gives 5 % 4 = 1, and 135 is cut to 1. C++ keeps the sign
    // of the remainder, so -90 gives -1 and shares a case with 3.
    const int q = (degrees / 90) % 4;
    switch (q) {
    case 1:
    case -3:
        return {0, 1, -1, 0, std::fabs(box.x1 - box.x0), 0};
    case 2:
    case -2:
        return {-1, 0, 0, -1, std::max(box.x0, box.x1), std::max(box.y0, box.y1)};
    case 3:
    case -1:
        return {0, -1, 1, 0, 0, std::fabs(box.y0 - box.y1)};
    default:
        return {};
    }
}
