/*
 * Wraps a signature field's PDF dictionaries in CSG_SignatureF and connects the viewer's
 * annotation events to signing behaviour through CSG_AnnotHandler. The field object reads and
 * writes the widget, its parent field and its value, and rebuilds or blanks the appearance from a
 * stored style. The handler keeps little state: it looks fields up in the signature module and
 * forwards calls to a designer or a filler, mostly by the name of the current tool. Both helpers
 * may be absent, so each forward has a fallback. Small drawing and colour sampling helpers close
 * the code.
 */
#include "security/signature/sig_annot_handler.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "forms/appearance.h"
#include "forms/inter_form.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/page.h"
#include "security/signature/sig_designer.h"
#include "security/signature/sig_preview.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_style.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"
#include "view/page_view.h"

using qx::pdfcore::Object;

namespace {

// Accepts null and passes it through, so callers can test the resulting document alone instead of
// the annotation, the page and the document in turn.
IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// Type 1 switches off most handling here: the handler neither draws nor reacts, and appearances
// are laid out without the /MK rotation. A null document counts as not dynamic.
bool isDynamicXfa(IPDE_PEDocument* document)
{
    return document && document->GetXFAType() == 1;
}

// The first FieldMDP or DocMDP transform of the value's /Reference array: 1 FieldMDP, 0 DocMDP
// or none.
bool referencesFieldMdp(const Object& value)
{
    // The first recognised transform decides and the loop stops there. [DocMDP, FieldMDP] gives
    // false although a FieldMDP follows, while [FieldMDP, DocMDP] gives true. Entries with another
    // method are skipped.
    const Object references = value.get("Reference");
    for (int i = 0; i < references.size(); ++i) {
        const Object method = references.at(i).get("TransformMethod");
        if (method.isName("DocMDP"))
            return false;
        if (method.isName("FieldMDP"))
            return true;
    }
    return false;
}

}  // namespace

// ---- CSG_SignatureF ----

CSG_SignatureF::CSG_SignatureF(CPDE_Annot* annot)
    : m_annot(annot)
{}

// Without an annotation, the dictionary and document passed in are what GetWidgetDict and
// GetDocument answer with.
CSG_SignatureF::CSG_SignatureF(const Object& widget, IPDE_PEDocument* document)
    : m_annot(nullptr)
    , m_widget(widget)
    , m_document(document)
{}

// Builds a new field that is not on a page yet. /Rect and /P are left out, so SetRect has to
// supply the size, and GetPageIndex answers -1 until /P refers to a page.
CSG_SignatureF::CSG_SignatureF(CSG_Signatures* collection)
    : m_annot(nullptr)
    , m_document(collection ? collection->GetDocument() : nullptr)
    , m_collection(collection)
{
    const qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    // Without an open PDF, m_widget stays a null object. Methods that write have to test
    // isDictionary first, as SetRect and GenerateAppearance do.
    if (!pdf || !pdf->isOpen())
        return;
    m_widget = Object::newDictionary(*pdf);
    m_widget.set("Type", Object::name("Annot"));
    m_widget.set("Subtype", Object::name("Widget"));
    m_widget.set("FT", Object::name("Sig"));
    m_widget.set("MK", Object::newDictionary(*pdf));
    // Annotation flag 4 is Print in the PDF format, so the field also appears on paper.
    m_widget.set("F", Object::integer(4));
}

CSG_SignatureF::~CSG_SignatureF() = default;

// Stores the corners in the order given. The size is later taken as absolute differences, so
// swapped corners do not yield a negative width or height. The appearance is not rebuilt here;
// GenerateAppearance has to run afterwards for its /BBox to match.
void CSG_SignatureF::SetRect(const qx::pdfcore::Rect& rect)
{
    Object widget = GetWidgetDict();
    if (!widget.isDictionary())
        return;
    Object box = Object::newArray(widget.document());
    for (float v : {rect.x0, rect.y0, rect.x1, rect.y1})
        box.append(Object::real(v));
    widget.set("Rect", box);
}

// Copies member by member into a style owned by the field. A member added to tagSG_SIGSTYLE has to
// be added here too, or it is silently dropped. Until this has been called, CreatePreview returns
// null and IsPreparedForSigning answers 0.
void CSG_SignatureF::SetAppearanceStyle(const tagSG_SIGSTYLE& style)
{
    if (!m_style)
        m_style = std::make_unique<tagSG_SIGSTYLE>();
    m_style->nTextDirection = style.nTextDirection;
    m_style->nIconType = style.nIconType;
    m_style->sTitle = style.sTitle;
    m_style->bShowDN = style.bShowDN;
    m_style->bShowDate = style.bShowDate;
    m_style->bShowLabels = style.bShowLabels;
    m_style->bShowLocation = style.bShowLocation;
    m_style->bShowLogo = style.bShowLogo;
    m_style->bShowName = style.bShowName;
    m_style->bShowReason = style.bShowReason;
    // The field gets a Bitmap object of its own, so the caller may destroy its style afterwards. A
    // style without an image clears an earlier one.
    m_style->pImage = style.pImage ? std::make_unique<qx::pdfcore::Bitmap>(*style.pImage) : nullptr;
    m_style->nOpacity = style.nOpacity;
    m_style->nTextColor = style.nTextColor;
    m_style->sFontName = style.sFontName;
    m_style->nReserved = style.nReserved;
}

int CSG_SignatureF::GetRotation() const
{
    // The remainder keeps the sign in C++, so negative angles are lifted by 360, and the result is
    // then rounded down to a quarter turn: -90 gives 270, 450 gives 90 and 100 gives 90.
    const int r = int(GetWidgetDict().get("MK").get("R").toInt()) % 360;
    return ((r < 0 ? r + 360 : r) / 90) * 90;
}

// The view is null when GenerateAppearance builds a preview just to write a stream, so the preview
// then has no window.
PDE_HWND CSG_FlexiblePreviewOwner::GetWindow()
{
    return m_pageView ? m_pageView->GetWindow() : nullptr;
}

namespace {

// Width and height of the widget's /Rect.
void widgetSize(const Object& widget, float& w, float& h)
{
    const Object rect = widget.get("Rect");
    w = std::fabs(float(rect.at(2).toReal() - rect.at(0).toReal()));
    h = std::fabs(float(rect.at(3).toReal() - rect.at(1).toReal()));
}

}  // namespace

// Works in two modes. With a view, it repaints that view's window. Without one, it goes through
// the document's views and calls itself once for each valid view that shows the page, and those
// calls take the first branch.
void CSG_SignatureF::InvalidatePageRect(
    const qx::pdfcore::Rect& rect, IPDE_PEPage* page, IPDE_PageView* pageView, BOOL inflate)
{
    if (pageView) {
        qx::pdfcore::IntRect device;
        QWidget* window = pageView->GetWindow();
        if (!window || !pageView->PageRectToDevice(rect, &device))
            return;
        const int grow = inflate ? 4 : 0;
        // QRect built from two points includes both corners, while the device rectangle excludes
        // its right and bottom edges, hence the -1. A span of 10 to 20 covers pixels 10 to 19, and
        // with inflate 6 to 23.
        window->update(QRect(QPoint(device.x0 - grow, device.y0 - grow),
            QPoint(device.x1 - 1 + grow, device.y1 - 1 + grow)));
        return;
    }
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    if (!document)
        return;
    for (int i = 0; i < document->CountDocViews(); ++i) {
        IPDE_PageView* view = page->GetPageViewOfDocView(document->GetDocView(i));
        // Page and view are checked against the document on each pass, before the recursive call
        // uses them.
        if (view && document->IsValidPage(page) && document->IsValidPageView(view))
            InvalidatePageRect(rect, page, view, inflate);
    }
}

// Returns a preview the caller owns, or null when no style is set or the preview cannot be
// created. It also changes m_style: a font or colour found in the default appearance overwrites
// the one SetAppearanceStyle stored, and stays there for later calls.
CSG_SignaturePreview* CSG_SignatureF::CreatePreview(
    IPDE_PageView* pageView, IPDE_PEDocument* document, CSG_Module* module)
{
    if (!m_style)
        return nullptr;
    float w = 0, h = 0;
    widgetSize(GetWidgetDict(), w, h);
    // The preview is laid out upright: a quarter turn swaps width and height.
    const int rotation = isDynamicXfa(GetDocument()) ? 0 : GetRotation();
    // A widget of 200 by 50 turned by 90 or 270 degrees is laid out as 50 by 200. At 0 and 180 the
    // size stays as it is.
    if ((rotation / 90) % 2 == 1)
        std::swap(w, h);
    // The style takes the text colour of the widget's default appearance.
    QByteArray da = GetWidgetDict().get("DA").toBytes();
    // The widget's own /DA wins over the one on the field dictionary. When both are the same
    // dictionary, the second lookup simply finds nothing new.
    if (da.isEmpty())
        da = GetFieldDict().get("DA").toBytes();
    const qx::forms::DefaultAppearance appearance = qx::forms::ParseDefaultAppearance(da);
    // ... and its font: the face the form's resources name for it, else the resource name.
    if (!appearance.fontName.isEmpty()) {
        // The name in /DA is a resource key, not a font face, so it is looked up through the
        // form's /DR fonts to reach the /BaseFont.
        const Object base = qx::pdfcore::catalog(GetWidgetDict().document())
                                .get("AcroForm")
                                .get("DR")
                                .get("Font")
                                .get(appearance.fontName.toStdString())
                                .get("BaseFont");
        m_style->sFontName = QString::fromLatin1(
            base.isName() ? QByteArray(base.toName().c_str()) : appearance.fontName);
    }
    if (appearance.hasColor) {
        int type = 0;
        float r = 0, g = 0, b = 0;
        ConvertColorToRGB(appearance.color, type, r, g, b);
        auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
        // Packs the colour with red in the lowest byte, the layout fromColorRef unpacks. For r 1,
        // g 0.5 and b 0 the bytes are 255, 128 and 0, which gives 0x0080FF. Components outside 0
        // to 1 are clamped first, so they cannot spill into a neighbouring byte.
        m_style->nTextColor = byte(r) | (byte(g) << 8) | (byte(b) << 16);
    }
    auto preview = std::make_unique<CSG_SignaturePreview>(
        new CSG_FlexiblePreviewOwner(pageView), true, document, module);
    // Create has to succeed before the style, certificate and texts are applied. On failure the
    // unique_ptr destroys the half-made preview.
    if (!preview->Create(m_style->sFontName, PWL_FloatRect {0, 0, w, h}))
        return nullptr;
    preview->ApplyStyle(*m_style);
    // Certificate, location and reason come from the value object, which may not exist yet. The
    // preview then shows the style without them.
    if (m_value)
        preview->SetCertificate(m_value->GetCertificate());
    QString text;
    if (m_value && m_value->GetLocation(text))
        preview->SetLocation(&text);
    if (m_value && m_value->GetReason(text))
        preview->SetReason(&text);
    return preview.release();
}

// Replaces the normal appearance with a new form stream: the previous one goes underneath as /Fm0
// and the preview is written into the same stream. Each further call therefore wraps the result of
// the call before it. Without a style the preview is skipped, and the new stream holds just the
// old appearance, or nothing.
void CSG_SignatureF::GenerateAppearance(CSG_Module* module)
{
    Object widget = GetWidgetDict();
    const qx::pdfcore::Document document = widget.document();
    if (!widget.isDictionary() || document.isNull())
        return;
    float w = 0, h = 0;
    widgetSize(widget, w, h);
    Object ap = widget.get("AP");
    Object oldNormal;
    if (ap.isDictionary()) {
        // The old stream is taken out before /N is removed, since it is reused below as the
        // background. Other entries of /AP, such as /R or /D, are kept.
        oldNormal = ap.get("N");
        ap.remove("N");
    } else {
        ap = Object::newDictionary(document);
        // The new dictionary is attached before it has an /N. Setting /N at the end relies on ap
        // still referring to the dictionary held by the widget.
        widget.set("AP", ap);
    }
    Object dict = Object::newDictionary(document);
    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    Object bbox = Object::newArray(document);
    for (float v : {0.f, 0.f, w, h})
        bbox.append(Object::real(v));
    dict.set("BBox", bbox);
    Object resources = Object::newDictionary(document);
    Object xobjects = Object::newDictionary(document);
    resources.set("XObject", xobjects);
    dict.set("Resources", resources);
    QByteArray content;
    if (oldNormal.isStream()) {
        // The content draws the old form with an identity matrix, at its own size and position. If
        // /N was not a stream, for example a dictionary of states, it is dropped and the content
        // starts empty.
        xobjects.set("Fm0", oldNormal);
        content = "q 1 0 0 1 0 0 cm /Fm0 Do Q";
    }
    const Object stream =
        Object::newStream(document, content, qx::pdfcore::StreamEncoding::None, dict);
    const int rotation = isDynamicXfa(GetDocument()) ? 0 : GetRotation();
    if (std::unique_ptr<CSG_SignaturePreview> preview {
            CreatePreview(nullptr, GetDocument(), module)}) {
        // The /BBox uses the unrotated widget size while the preview was laid out upright, so the
        // matrix turns the preview's drawing to fit the box.
        preview->WriteAppearance(stream, GetAppearanceRotationMatrix(rotation, {0, 0, w, h}));
        const QByteArray da = widget.get("DA").toBytes();
        // Writes the text colour back to a /DA found on the widget itself. One that is inherited
        // from the field is left alone, as other widgets may share it.
        if (!da.isEmpty())
            widget.set("DA", Object::string(preview->ApplyTextColorToDA(da)));
    }
    ap.set("N", stream);
    if (IPDE_PEDocument* facade = GetDocument())
        facade->SetModified();
}

// Moves the focus to this field and brings it into view in the document's views. Does nothing if
// the page or the annotation cannot be found.
void CSG_SignatureF::GoToField()
{
    IPDE_PEPage* page = GetPage();
    if (!page)
        return;
    // The page has to be parsed before its annotations can be searched by dictionary.
    if (!page->IsParsed())
        page->ParsePage();
    auto* annot = dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(GetWidgetDict()));
    if (!annot)
        return;
    qx::pdfcore::Rect area = annot->GetRect();
    auto* focus = dynamic_cast<CPDE_Annot*>(page->GetFocusAnnot());
    // The rectangle of the widget losing the focus is added before SetFocusAnnot changes it, so
    // both the old and the new field are repainted.
    if (focus && focus->GetAnnotDict().get("Subtype").isName("Widget"))
        area = area.united(focus->GetRect());
    page->SetFocusAnnot(annot);
    page->InvalidateRectsInOtherViews(nullptr, {area});
    IPDE_PEDocument* document = GetDocument();
    for (int i = 0, n = document ? document->CountDocViews() : 0; i < n; ++i) {
        if (IPDE_DocView* view = document->GetDocView(i))
            view->GoToAnnot(annot);
    }
}

BOOL CSG_SignatureF::IsPreparedForSigning() const
{
    // The conditional operator binds more loosely than &&, so all four conditions together choose
    // between 1 and 0: a value object, no signature data in it yet, a certificate and a style.
    return m_value && !m_value->HasSignatureData() && m_value->GetCertificate() && m_style ? 1 : 0;
}

QIcon CSG_SignatureF::GetStatusIcon(int size)
{
    ISG_IconsProvider* icons = m_collection ? m_collection->GetIconsProvider() : nullptr;
    if (!icons)
        return QIcon();
    // Picks state 0 for an unsigned field, 1 for one ready to sign, and 2 for a signed field
    // without a verify result to show. A verified value takes its icon from the result and from
    // whether it is a certification.
    if (IsUnsigned())
        return icons->GetStateIcon(IsPreparedForSigning() ? 1 : 0, size);
    if (m_value && m_value->IsVerified() && m_value->GetVerifyResult())
        return icons->GetResultIcon(m_value->GetVerifyResult(), m_value->IsCertification(), size);
    return icons->GetStateIcon(2, size);
}

Object CSG_SignatureF::GetWidgetDict() const
{
    // A stored dictionary takes precedence. A field made from an annotation has none, so its
    // dictionary is fetched from the annotation on each call and the annotation has to outlive
    // this object.
    return m_widget.isDictionary() || !m_annot ? m_widget : m_annot->GetAnnotDict();
}

IPDE_PEDocument* CSG_SignatureF::GetDocument() const
{
    // The document reached through the annotation's page comes first. The stored one serves fields
    // built from a dictionary or a collection.
    IPDE_PEDocument* document = documentOf(m_annot);
    return document ? document : m_document;
}

// Creates the value object on first use, so the result is not null. The field keeps ownership, and
// ClearSignature destroys the object, so a pointer obtained here must not be kept across that
// call.
CSG_SignatureV* CSG_SignatureF::GetSignatureV()
{
    if (!m_value)
        m_value = std::make_unique<CSG_SignatureV>(this);
    return m_value.get();
}

int CSG_SignatureF::GetPageIndex() const
{
    const Object page = GetWidgetDict().get("P");
    // A page is identified by its reference, so a /P that is missing or written inline gives -1,
    // which GetPage turns into null.
    if (!page.isIndirect() || !page.isDictionary())
        return -1;
    return qx::pdfcore::pageIndexOf(page.document(), page);
}

IPDE_PEPage* CSG_SignatureF::GetPage() const
{
    const int index = GetPageIndex();
    IPDE_PEDocument* document = GetDocument();
    if (index < 0 || !document || index >= document->GetPageCount())
        return nullptr;
    return document->GetPage(index);
}

QString CSG_SignatureF::GetFullName() const
{
    return CSG_SignatureV::FullFieldName(GetFieldDict());
}

BOOL CSG_SignatureF::IsSignatureWidget(CPDE_Annot* annot)
{
    if (!annot || !annot->GetAnnotDict().get("Subtype").isName("Widget"))
        return 0;
    return annot->GetKindName() == "Signature" ? 1 : 0;
}

// Answers 1 after applying the widget's /Lock dictionary. It also answers 1 if there is no /Lock
// but an /F entry under /AA exists, in which case no field is changed here.
int CSG_SignatureF::ApplyLock()
{
    const Object widget = GetWidgetDict();
    const Object lock = widget.get("Lock");
    if (lock.isDictionary()) {
        ApplyLockDictionary(lock);
        return 1;
    }
    return widget.get("AA").get("F").isNull() ? 0 : 1;
}

// Makes form fields read-only as the lock's /Action asks. The fields are collected first and
// changed afterwards. With names [a] and fields a, b and c.d, Include locks a, Exclude locks b and
// c.d, and All locks the three. An unknown action returns before the permission level is touched.
void CSG_SignatureF::ApplyLockDictionary(const Object& lock)
{
    const Object root = GetWidgetDict().document().isNull()
        ? Object()
        : qx::pdfcore::catalog(GetWidgetDict().document());
    const Object fields = root.get("AcroForm").get("Fields");
    // Every terminal field with its full name.
    std::vector<std::pair<QString, Object>> all;
    // A std::function is used because the lambda has to call itself. The depth limit ends the walk
    // if /Kids loops back to an ancestor.
    std::function<void(const Object&, int)> walk = [&](const Object& node, int depth) {
        if (depth > 32 || !node.isDictionary())
            return;
        const Object kids = node.get("Kids");
        bool hasFieldKids = false;
        // A kid with a /T is a field of its own, while kids without one are merely widgets of this
        // node. A node whose kids all lack /T is therefore terminal and is recorded itself.
        for (int i = 0; i < kids.size(); ++i)
            hasFieldKids = hasFieldKids || kids.at(i).contains("T");
        if (!hasFieldKids) {
            all.emplace_back(CSG_SignatureV::FullFieldName(node), node);
            return;
        }
        for (int i = 0; i < kids.size(); ++i)
            walk(kids.at(i), depth + 1);
    };
    for (int i = 0; i < fields.size(); ++i)
        walk(fields.at(i), 0);
    const Object action = lock.get("Action");
    const Object names = lock.get("Fields");
    auto listed = [&](const QString& name) {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toText() == name)
                return true;
        return false;
    };
    auto setReadOnly = [](Object field) {
        // Sets bit 1 of /Ff, which is ReadOnly, and keeps the others: 2 becomes 3, and 3 stays 3.
        field.set("Ff", Object::integer(field.get("Ff").toInt() | 1));
    };
    if (action.isName("All")) {
        for (auto& [name, field] : all)
            setReadOnly(field);
    } else if (action.isName("Include")) {
        for (auto& [name, field] : all)
            if (listed(name))
                setReadOnly(field);
    } else if (action.isName("Exclude")) {
        // Without a name array nothing would count as listed, and Exclude would lock the whole
        // form, so it stops here.
        if (!names.isArray())
            return;
        for (auto& [name, field] : all)
            if (!listed(name))
                setReadOnly(field);
    } else {
        return;
    }
    GetSignatureV()->SetPermissionLevel(kSigLevelLockApplied);
}

// Turns a signed field back into an unsigned one: value, cached objects, old appearance and lock
// are removed, and a blank appearance is put in. The order matters, because the permission level
// is read from the value before that value is removed.
void CSG_SignatureF::ClearSignature()
{
    IPDE_PEDocument* document = GetDocument();
    Object widget = GetWidgetDict();
    Object field = GetFieldDict();
    if (document) {
        // A temporary value object on the field dictionary reads the level, so m_value need not
        // exist yet.
        CSG_SignatureV value(field, nullptr);
        const int level = value.GetPermissionLevel();
        std::uint32_t widen = 0x408;
        if (level == kSigLevelFormFill)
            widen |= 0x20;
        else if (level != kSigLevelAnnotations)
            widen |= 0x120;
        // Bits are added and none are taken away: 0x428 for the form-fill level, 0x408 for the
        // annotations level and 0x528 for the others. With a collection this is an interim state,
        // since the last step replaces it with the collection's permissions.
        document->SetUserPermissions(document->GetUserPermissions() | widen);
    }
    if (field.get("V").isDictionary()) {
        if (!m_value)
            m_value = std::make_unique<CSG_SignatureV>(this);
        // RemoveValue needs a value object, which is made just for this if the field had none. It
        // is destroyed right after, together with the verify result.
        m_value->RemoveValue();
    }
    m_value.reset();
    m_result.reset();
    if (widget.get("AP").isDictionary())
        widget.remove("AP");
    // A blank normal appearance, so that every reader shows the unsigned field alike rather than
    // making up one of its own.
    if (const qx::pdfcore::Document pdf = widget.document();
        widget.isDictionary() && !pdf.isNull()) {
        float w = 0, h = 0;
        widgetSize(widget, w, h);
        Object form = Object::newDictionary(pdf);
        form.set("Type", Object::name("XObject"));
        form.set("Subtype", Object::name("Form"));
        Object bbox = Object::newArray(pdf);
        for (float v : {0.f, 0.f, w, h})
            bbox.append(Object::real(v));
        form.set("BBox", bbox);
        Object ap = Object::newDictionary(pdf);
        ap.set("N", Object::newStream(pdf, QByteArray(), qx::pdfcore::StreamEncoding::None, form));
        widget.set("AP", ap);
    }
    widget.remove("Lock");
    if (!isDynamicXfa(document)) {
        // Undoes what signing may have set: ReadOnly on the field and Locked, flag 128, on the
        // widget. A widget flag value of 132 goes back to 4, so Print survives.
        field.set("Ff", Object::integer(field.get("Ff").toInt() & ~1));
        widget.set("F", Object::integer(widget.get("F").toInt() & ~128));
        if (m_collection)
            m_collection->OnFieldSigned(this);
    }
    if (document && m_collection)
        document->SetUserPermissions(m_collection->GetPermissions());
}

// Climbs /Parent to the dictionary that holds /FT, since /V and /Ff are read from there. If field
// and widget are merged, the first step already ends it. If no /FT turns up, the widget itself is
// returned.
Object CSG_SignatureF::GetFieldDict() const
{
    Object dict = GetWidgetDict();
    // Parents are followed a bounded number of times, so a looping /Parent chain ends.
    for (int depth = 0; depth < 32 && dict.isDictionary(); ++depth) {
        if (dict.contains("FT"))
            return dict;
        dict = dict.get("Parent");
    }
    return GetWidgetDict();
}

Object CSG_SignatureF::GetValueDict() const
{
    const Object value = GetFieldDict().get("V");
    // A /V that is not a dictionary is treated as no value, so callers receive a null object
    // instead of an unexpected type.
    return value.isDictionary() ? value : Object();
}

BOOL CSG_SignatureF::IsSigned() const
{
    // A placeholder value (no or all-zero /Contents, a name for /ByteRange) is not a signature;
    // anything more is one, broken or not, and shows its status.
    return CSG_SignatureV::CarriesSignatureData(GetValueDict()) ? 1 : 0;
}

BOOL CSG_SignatureF::IsReadOnly() const
{
    return (GetFieldDict().get("Ff").toInt() & 1) ? 1 : 0;
}

BOOL CSG_SignatureF::HasFieldMDPReference() const
{
    return referencesFieldMdp(GetValueDict()) ? 1 : 0;
}

// Takes ownership and destroys the previous result, so pointers to the old one become invalid.
void CSG_SignatureF::SetVerifyResult(std::unique_ptr<CSG_PKIVerifyResult> result)
{
    m_result = std::move(result);
}

// ---- CSG_AnnotHandler ----

CSG_AnnotHandler::CSG_AnnotHandler(ISG_SignatureModule* module)
    : m_module(module)
{
    // The handler takes over both helpers, which are given this while it is still under
    // construction; CreateFiller runs before m_designer is set. Without a module both stay null
    // and the methods use their fallbacks.
    if (m_module) {
        m_filler.reset(m_module->CreateFiller(this));
        m_designer.reset(m_module->CreateDesigner(this));
    }
}

CSG_AnnotHandler::~CSG_AnnotHandler() = default;

IPDE_App* CSG_AnnotHandler::app() const
{
    return m_module ? m_module->GetApp() : nullptr;
}

// Decides whether a field reacts to the user at all. The restrictions on embedded documents,
// read-only and hidden fields apply to unsigned fields; a signed one stays interactive, so a
// locked signature can still be clicked.
BOOL CSG_AnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    IPDE_PEDocument* document = documentOf(annot);
    if (!annot || isDynamicXfa(document))
        return 0;
    CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr;
    if (!field)
        return 0;
    if (!field->IsSigned() &&
        ((document && document->IsEmbedded()) || field->IsReadOnly() || !annot->IsVisible()))
        return 0;
    IPDE_Tool* tool = app() ? app()->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == "Hand" || name == "Signature" ? 1 : 0;
}

// With no application or tool the name is empty, and the answer is false. The flag decides whether
// "Signature" counts as designing: drawing says yes, pointer handling says no.
bool CSG_AnnotHandler::isDesignTool(bool withSignatureTool) const
{
    IPDE_Tool* tool = app() ? app()->GetCurrentTool() : nullptr;
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    return name == "Annot" || (withSignatureTool && name == "Signature");
}

BOOL CSG_AnnotHandler::IsToolSupported(const QByteArray& kind)
{
    // Under the "Annot" tool the framework selects, moves and resizes fields through the
    // designer.
    (void)kind;
    return m_designer && isDesignTool(false) ? 1 : 0;
}

BOOL CSG_AnnotHandler::CanResize(const QByteArray& kind)
{
    return m_designer ? m_designer->AcceptsTool(kind) : 0;
}

BOOL CSG_AnnotHandler::CanMove(const QByteArray& kind)
{
    return m_designer ? m_designer->CanUseFormatTools(kind) : 0;
}

CPDE_Annot* CSG_AnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    (void)pdfAnnot;
    (void)page;
    // No object is made here, although ReleaseAnnotObject deletes the annotations it is given.
    return nullptr;
}

void CSG_AnnotHandler::ReleaseAnnotObject(CPDE_Annot* annot)
{
    // The module has to drop its field before the annotation is deleted, because the field holds a
    // raw pointer to it.
    if (m_module && annot)
        m_module->RemoveSignature(annot);
    delete annot;
}

void CSG_AnnotHandler::DeleteAnnot(CPDE_Annot* annot)
{
    if (m_designer)
        m_designer->DeleteAnnot(annot);
}

CPDE_Annot::IntRect* CSG_AnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (m_filler)
        return m_filler->GetViewBBox(out, pageView, annot);
    // Without a filler the field covers its own rectangle.
    *out = {};
    // The box was cleared above, so a missing view or annotation gives an empty one.
    if (pageView && annot)
        pageView->PageRectToDevice(annot->GetRect(), out);
    return out;
}

BOOL CSG_AnnotHandler::HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    if (!pageView || !annot)
        return 0;
    // In form design the grips, which reach out of the rectangle, count; signed fields do not.
    if (m_designer && isDesignTool(false))
        return m_designer->GetDragHandleAt(pageView, annot, point) != 0 ? 1 : 0;
    IntRect box;
    if (!pageView->PageRectToDevice(annot->GetRect(), &box))
        return 0;
    // The right and bottom edges are exclusive: in a box from 10 to 20, x 19 hits and x 20 misses.
    return point.x() >= box.x0 && point.x() < box.x1 && point.y() >= box.y0 && point.y() < box.y1
        ? 1
        : 0;
}

// Draws the appearance first and the helper's marks on top of it. The designer draws under both
// "Annot" and "Signature", although pointer events under "Signature" go to the filler.
void CSG_AnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    if (!args.annot)
        return;
    IPDE_PEPage* page = args.pageView ? args.pageView->GetPage() : args.annot->GetPage();
    if (isDynamicXfa(page ? page->GetDocument() : nullptr))
        return;
    args.annot->DrawAppearance(args.device, args.matrix, 0, nullptr);
    if (m_designer && isDesignTool(true))
        m_designer->OnDraw(args);
    else if (m_filler)
        m_filler->OnDraw(args);
}

void CSG_AnnotHandler::DrawInOtherView(const PDE_AnnotDrawArgs& args)
{
    DrawInCurrentView(args);
}

void CSG_AnnotHandler::OnAnnotAdded(CPDE_Annot* annot)
{
    if (m_filler)
        m_filler->OnCreate(annot);
}

void CSG_AnnotHandler::OnAnnotLoaded(CPDE_Annot* annot)
{
    if (m_filler)
        m_filler->OnLoad(annot);
}

void CSG_AnnotHandler::OnBeforeDelete(CPDE_Annot* annot)
{
    if (m_designer)
        m_designer->OnBeforeDelete(annot);
}

void CSG_AnnotHandler::OnReleaseAnnot(CPDE_Annot* annot)
{
    if (m_filler)
        m_filler->OnRelease(annot);
}

// Pointer events go to the designer under the "Annot" tool, else to the filler; the answer is
// passed back.
#define QX_TO_FILLER(call)                                                                         \
    if (m_designer && isDesignTool(false))                                                         \
        return m_designer->call;                                                                   \
    return m_filler ? m_filler->call : 0;

// Enter and leave return nothing, so they spell out the choice that the macro makes for the
// handlers with a result.
void CSG_AnnotHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (m_designer && isDesignTool(false))
        m_designer->OnMouseEnter(pageView, annot);
    else if (m_filler)
        m_filler->OnMouseEnter(pageView, annot);
}

void CSG_AnnotHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (m_designer && isDesignTool(false))
        m_designer->OnMouseLeave(pageView, annot);
    else if (m_filler)
        m_filler->OnMouseLeave(pageView, annot);
}

// The macro is the whole body, including its return statements, so code placed after it would not
// run. If the chosen helper is missing, the event counts as not handled and the result is 0.
BOOL CSG_AnnotHandler::OnLButtonDown(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnLButtonDown(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnLButtonUp(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnLButtonUp(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnLButtonDblClk(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnLButtonDblClk(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnMouseMove(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnMouseMove(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnMouseWheel(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    short zDelta,
    const QPoint& point) {QX_TO_FILLER(OnMouseWheel(pageView, annot, nFlags, zDelta, point))}

BOOL CSG_AnnotHandler::OnRButtonDown(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnRButtonDown(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnRButtonUp(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnRButtonUp(pageView, annot, nFlags, point))}

BOOL CSG_AnnotHandler::OnRButtonDblClk(IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags,
    const QPoint& point) {QX_TO_FILLER(OnRButtonDblClk(pageView, annot, nFlags, point))}

// Focus goes to the filler under any tool, unlike the pointer events above.
BOOL CSG_AnnotHandler::OnSetFocus(CPDE_Annot* annot)
{
    return m_filler ? m_filler->OnSetFocus(annot) : 0;
}

BOOL CSG_AnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    return m_filler ? m_filler->OnKillFocus(annot) : 0;
}

#undef QX_TO_FILLER

// Selection changes go to the designer without asking for the current tool, so it also hears of
// them after the user has switched tools.
void CSG_AnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    if (m_designer)
        m_designer->OnDeselected(annot);
}

void CSG_AnnotHandler::OnSelected(CPDE_Annot* annot)
{
    if (m_designer)
        m_designer->OnSelected(annot);
}

void* CSG_AnnotHandler::GetAccessibleObject(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
    return nullptr;
}

void CSG_AnnotHandler::OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

void CSG_AnnotHandler::OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    (void)annot;
}

// Answers 0, meaning no grip, under any tool other than "Annot".
int CSG_AnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // Only the designer moves and resizes fields.
    return m_designer && isDesignTool(false) ? m_designer->GetDragHandleAt(pageView, annot, point)
                                             : 0;
}

BOOL CSG_AnnotHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    (void)pageView;
    (void)annot;
    (void)previous;
    (void)next;
    (void)first;
    return 0;
}

void CSG_AnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    if (m_designer)
        m_designer->OnDragging(pageView, annot, handle, press, previous, current, first);
}

void CSG_AnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    if (m_designer)
        m_designer->OnDragEnd(pageView, annot, oldRect, newRect);
}

void CSG_AnnotHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    if (m_designer)
        m_designer->OnDragVertex(pageView, annot, handle, press, release);
}

void CSG_AnnotHandler::OnDragFinish(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
{
    (void)pageView;
    (void)annot;
    (void)rect;
    (void)offsetRect;
}

void CSG_AnnotHandler::OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    (void)pageView;
    (void)annot;
    (void)handle;
    (void)press;
    (void)release;
}

void CSG_AnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    if (m_designer)
        m_designer->MoveAnnotToPage(source, target, annot, oldRect, newRect);
}

void CSG_AnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    if (m_designer)
        m_designer->SetAnnotRect(pageView, annot, rect, operation);
}

BOOL CSG_AnnotHandler::CanApplyFormatTool(int toolKind, void* argument)
{
    (void)argument;
    return m_designer ? m_designer->CanApplyFormatTool(toolKind) : 0;
}

BOOL CSG_AnnotHandler::QueryFormatToolState(int state)
{
    return m_designer ? m_designer->QueryFormatToolState(state) : 0;
}

void CSG_AnnotHandler::FlipAnnot(CPDE_Annot* annot, int direction)
{
    // Signature fields are not flipped: their designer has no such operation.
    (void)annot;
    (void)direction;
}

BOOL CSG_AnnotHandler::CanCopyAnnot(const QByteArray& kind)
{
    return m_designer ? m_designer->CanCopyAnnot(kind) : 0;
}

BOOL CSG_AnnotHandler::CanCutAnnot(const QByteArray& kind)
{
    return m_designer ? m_designer->CanCutAnnot(kind) : 0;
}

BOOL CSG_AnnotHandler::CanPasteAnnot(const QByteArray& kind)
{
    // Pasting is answered by the designer's general query on the selection, not by a
    // paste-specific method as for copy and cut.
    return m_designer ? m_designer->QuerySelectionCapability(kind) : 0;
}

pugi::xml_node CSG_AnnotHandler::CopyToClipboard(CPDE_Annot* annot)
{
    return m_designer ? m_designer->CopyToClipboard(annot) : pugi::xml_node();
}

CPDE_Annot* CSG_AnnotHandler::PasteFromClipboard(
    pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
{
    return m_designer ? m_designer->PasteFromClipboard(item, target, targetRect) : nullptr;
}

// The rule is reached through the concrete CSG_Designer type. With another designer, or none, the
// test below applies: the annotation must exist and must not be signed.
BOOL CSG_AnnotHandler::CanDelete(CPDE_Annot* annot)
{
    // The designer's rule: a signed field stays.
    if (auto* designer = dynamic_cast<CSG_Designer*>(m_designer.get()))
        return designer->CanModify(annot);
    return annot && !isSignedField(annot) ? 1 : 0;
}

bool CSG_AnnotHandler::isSignedField(CPDE_Annot* annot)
{
    if (CSG_SignatureF* field = m_module ? m_module->FindSignature(annot) : nullptr)
        return field->IsSigned() != 0;
    // A widget the module does not know is wrapped in a temporary field. That is enough, because
    // IsSigned reads the dictionaries and needs no cached state.
    return CSG_SignatureF(annot).IsSigned() != 0;
}

// Needs both permission bits, 32 and 8, and refuses documents of either XFA type. A single signed
// field in the selection blocks the whole operation; with nothing selected the answer is 1.
BOOL CSG_AnnotHandler::CanModify(IPDE_PEDocument* document, const QByteArray& kind)
{
    (void)kind;
    if (!document || !document->CheckPermission(32) || !document->CheckPermission(8))
        return 0;
    const int xfa = document->GetXFAType();
    if (xfa == 1 || xfa == 2)
        return 0;
    for (int i = 0; i < document->CountSelectedAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(i));
        if (annot && annot->GetKindName() == "Signature" && isSignedField(annot))
            return 0;
    }
    return 1;
}

QString* CSG_AnnotHandler::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    return m_designer ? m_designer->GetPropertiesTitle(out, kind) : out;
}

// A field that has not been verified, or whose result has no handler, counts as not the user's
// own, so ClearOwnSignatures leaves it in place.
bool CSG_AnnotHandler::isSignedByCurrentUser(CSG_SignatureF* field)
{
    CSG_PKIVerifyResult* result = field ? field->GetVerifyResult() : nullptr;
    return result && result->m_pHandler && result->IsSignedByCurrentUser(app());
}

// Field and module must not be null; ClearOwnSignatures checks both. If A carries a FieldMDP
// reference and B does not, B is locked by A, while A itself is not locked.
bool CSG_AnnotHandler::isLocked(CSG_SignatureF* field, IPDE_PEDocument* document)
{
    if (field->HasFieldMDPReference())
        return false;
    const int count = m_module->CountSignatures(document);
    for (int i = 0; i < count; ++i) {
        CSG_SignatureF* other = m_module->GetSignature(document, i);
        if (other && other != field && other->HasFieldMDPReference())
            return true;
    }
    return false;
}

void CSG_AnnotHandler::ClearOwnSignatures(CBF_InterForm* form)
{
    IPDE_PEDocument* document = form ? form->GetDocument() : nullptr;
    if (!document || !m_module)
        return;
    // Going from the last signature to the first keeps the remaining indexes valid if an entry
    // goes away. The lock is tested anew each time, so clearing a later FieldMDP signature can
    // free an earlier one in the same pass.
    for (int i = m_module->CountSignatures(document) - 1; i >= 0; --i) {
        CSG_SignatureF* field = m_module->GetSignature(document, i);
        if (field && isSignedByCurrentUser(field) && !isLocked(field, document))
            m_module->ClearSignature(field);
    }
    // The document is marked as modified even when no signature was cleared.
    document->SetModified();
}

// ---- Drawing ----

namespace {

// Red is the lowest byte: 0x0080FF becomes red 255, green 128 and blue 0. Higher bits are ignored
// and the colour is opaque.
QColor fromColorRef(COLORREF color)
{
    return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
}

}  // namespace

void DrawFieldFrame(const qx::pdfcore::IntRect& rect, COLORREF color, QPainter* dc, bool dotted)
{
    if (!dc || rect.isEmpty())
        return;
    dc->save();
    // The rectangle is already in device pixels, so the painter's transform is removed for the
    // drawing and brought back by restore. Otherwise zoom and scroll would be applied twice.
    dc->resetTransform();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide. Without antialiasing the line does
    // not blur across two pixels.
    dc->setPen(QPen(fromColorRef(color), 0, dotted ? Qt::DotLine : Qt::SolidLine));
    dc->setBrush(Qt::NoBrush);
    // The outline lies inside the rectangle: its right and bottom edges are exclusive.
    dc->drawRect(QRect(rect.x0, rect.y0, rect.width() - 1, rect.height() - 1));
    dc->restore();
}

// Lays a translucent tint over the field, with alpha from 0 to 255. Unlike the outline, fillRect
// covers exactly the given width and height, so nothing is subtracted.
void FillFieldHighlight(
    const qx::pdfcore::IntRect& rect, QPainter* device, COLORREF color, int alpha)
{
    if (!device || rect.isEmpty())
        return;
    QColor tint = fromColorRef(color);
    tint.setAlpha(alpha);
    device->save();
    device->resetTransform();
    device->fillRect(QRect(rect.x0, rect.y0, rect.width(), rect.height()), tint);
    device->restore();
}

// The offsets place the bitmap's top left pixel in the coordinates that GetColorAt is asked in.
// QImage shares its data until one side writes, so the copy is cheap and later changes to the
// caller's image do not show here.
void CSG_AssistToolColorSource::Init(const QImage& bitmap, int xOffset, int yOffset)
{
    m_bitmap = bitmap;
    m_xOffset = xOffset;
    m_yOffset = yOffset;
}

CPDE_AnnotImageSrc::IntRect CSG_AssistToolColorSource::GetSourceRect()
{
    if (m_bitmap.isNull())
        return {};
    // The right and bottom values name the last pixel itself: a 100 by 50 bitmap at offset 10, 20
    // gives 10, 20, 109, 69.
    return {
        m_xOffset, m_yOffset, m_xOffset + m_bitmap.width() - 1, m_yOffset + m_bitmap.height() - 1};
}

std::uint32_t CSG_AssistToolColorSource::GetColorAt(int x, int y)
{
    const int px = x - m_xOffset;
    const int py = y - m_yOffset;
    // Points outside the bitmap give 0, the same value as a black pixel, so a caller that has to
    // tell them apart must check GetSourceRect first.
    if (m_bitmap.isNull() || !m_bitmap.valid(px, py))
        return 0;
    const QRgb rgb = m_bitmap.pixel(px, py);
    // Alpha is dropped, so a transparent pixel reports its stored colour.
    return MakeColorRef(qRed(rgb), qGreen(rgb), qBlue(rgb));
}
