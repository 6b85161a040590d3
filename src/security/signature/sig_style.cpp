/*
 * Turns the in-memory list of appearance styles into a small PDF and back. Load opens that PDF and
 * has ReadStyle build one record for each page that carries a style dictionary; Save runs the
 * other way, with WriteStyle filling a fresh page per record. The two must agree on key names and
 * on where the image sits, since it is read back as the page's first object. Save writes just what
 * the list holds, so Load has to run first if styles already on disk are to survive. A change
 * counter, moved by adding and taking back records, tells whether the list was modified.
 */
#include "security/signature/sig_style.h"

#include "host/app.h"
#include "pdfcore/context.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "security/signature/sig_module.h"

#include <QFile>

using qx::pdfcore::Bitmap;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// Used for both reading and writing. A page without this key is skipped by Load, so changing it
// makes existing styles disappear from the list.
constexpr char kStyleKey[] = "QelSignStyle";
constexpr char kImageName[] = "Im0";

// The seven flags in the order they are written.
struct FlagKey {
    const char* key;
    // A pointer to member, so one loop can set, read or write each flag on any record.
    int tagSG_SIGSTYLE::*field;
};
// Shared by newShowAllStyle, ReadStyle and WriteStyle; a flag added as a row here is handled by
// all three.
constexpr FlagKey kFlagKeys[] = {
    {"DN", &tagSG_SIGSTYLE::bShowDN},
    {"Date", &tagSG_SIGSTYLE::bShowDate},
    {"Label", &tagSG_SIGSTYLE::bShowLabels},
    {"Location", &tagSG_SIGSTYLE::bShowLocation},
    {"Logo", &tagSG_SIGSTYLE::bShowLogo},
    {"Name", &tagSG_SIGSTYLE::bShowName},
    {"Reason", &tagSG_SIGSTYLE::bShowReason},
};

// Every flag on, the name as graphic.
std::unique_ptr<tagSG_SIGSTYLE> newShowAllStyle()
{
    auto style = std::make_unique<tagSG_SIGSTYLE>();
    for (const FlagKey& flag : kFlagKeys)
        (*style).*flag.field = 1;
    style->nIconType = kSigIconTypeName;
    return style;
}

// A boolean entry; anything else is off.
int readFlag(const Object& dict, const char* key)
{
    const Object value = dict.get(key);
    return value.isBoolean() && value.toBool() ? 1 : 0;
}

// The image of the page's first page object when that is an image; null otherwise.
std::unique_ptr<Bitmap> firstImageOf(const Document& document, int pageIndex)
{
    // A PdfError here costs just the image: it is caught and becomes null, so Load still gets the
    // rest of the style.
    try {
        const qx::pdfcore::PageObjectList objects =
            qx::pdfcore::readPageObjects(document, pageIndex);
        const auto* image = dynamic_cast<const qx::pdfcore::ImageObject*>(objects.at(0));
        // The bitmap is loaded through the image's xobject, so an inline image is turned away.
        if (!image || image->isInline())
            return nullptr;
        Bitmap bitmap = qx::pdfcore::loadImageBitmap(document, image->xobject);
        if (bitmap.isNull())
            return nullptr;
        return std::make_unique<Bitmap>(std::move(bitmap));
    } catch (const qx::pdfcore::PdfError&) {
        return nullptr;
    }
}

}  // namespace

CSG_SigStyleData::CSG_SigStyleData(CSG_Module* module)
    : m_module(module)
{}

CSG_SigStyleData::~CSG_SigStyleData() = default;

// No separator is put between folder and name, so the folder must come with its trailing one.
// Without a module the result is the bare file name, a relative path.
QString CSG_SigStyleData::GetFilePath() const
{
    QString folder;
    if (m_module)
        m_module->GetSignatureFolder(folder);
    return folder + QString::fromLatin1(kSigStyleFileName);
}

int CSG_SigStyleData::Load()
{
    const QString path = GetFilePath();
    if (!QFile::exists(path))
        return 0;
    qx::pdfcore::OpenResult opened = Document::open(path);
    if (!opened.ok() || opened.document.isNull())
        return 0;
    const Document& document = opened.document;
    // Styles gather here first and join m_styles after the last page was read, so an error on a
    // late page leaves the list untouched.
    std::vector<std::unique_ptr<tagSG_SIGSTYLE>> read;
    try {
        // A file that could be opened only through repair counts as unreadable, and none of its
        // styles are taken.
        if (document.wasRepaired())
            return 0;
        const int count = document.pageCount();
        for (int i = 0; i < count; ++i) {
            const Object page = qx::pdfcore::pageDictionary(document, i);
            if (!page.isDictionary())
                continue;
            // A page without a style gives null and is passed over. The page index still advances,
            // so each image is looked up on its own page.
            if (std::unique_ptr<tagSG_SIGSTYLE> style = ReadStyle(page, document, i))
                read.push_back(std::move(style));
        }
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
    // Appends without clearing or comparing titles, so a second Load would list the same styles
    // twice.
    for (auto& style : read)
        m_styles.push_back(std::move(style));
    return 1;
}

// Missing entries fall back to defaults instead of failing the style. The font name is not among
// the entries, so a style read here keeps the record's default font.
std::unique_ptr<tagSG_SIGSTYLE> CSG_SigStyleData::ReadStyle(
    const Object& page, const Document& document, int pageIndex)
{
    const Object dict = page.get(kStyleKey);
    if (!dict.isDictionary())
        return nullptr;
    auto style = std::make_unique<tagSG_SIGSTYLE>();
    for (const FlagKey& flag : kFlagKeys)
        (*style).*flag.field = readFlag(dict, flag.key);
    style->sTitle = dict.get("DisplayTitle").toText();
    style->nTextDirection = int(dict.get("TxtDir").toInt(0));
    style->nIconType = int(dict.get("IconType").toInt(0));
    // The key's spelling is part of the file format and matches the one in WriteStyle; changing
    // one alone would make every stored opacity read as 100.
    style->nOpacity = int(dict.get("Opactify").toInt(100));
    const Object color = dict.get("Color");
    if (color.isDictionary()) {
        // Each channel is cut to its low byte so it can't spill into its neighbour: 300 becomes
        // 44. Red 255, green 128, blue 0 pack to 255 + 128 * 256 = 33023. Without a Color
        // dictionary the colour stays 0, black.
        const int red = int(color.get("Red").toInt(0)) & 0xFF;
        const int green = int(color.get("Green").toInt(0)) & 0xFF;
        const int blue = int(color.get("Blue").toInt(0)) & 0xFF;
        style->nTextColor = red | (green << 8) | (blue << 16);
    }
    if (style->nIconType != kSigIconTypeImage)
        return style;
    style->pImage = firstImageOf(document, pageIndex);
    // An image style whose picture can't be loaded is kept without a graphic, so code that sees
    // the image kind on a loaded style can count on pImage being set.
    if (!style->pImage)
        style->nIconType = kSigIconTypeNone;
    return style;
}

void CSG_SigStyleData::WriteStyle(
    const Object& page, const tagSG_SIGSTYLE& style, const Document& document, int pageIndex)
{
    (void)pageIndex;
    Object dict = Object::newDictionary(document, 12);
    for (const FlagKey& flag : kFlagKeys)
        dict.set(flag.key, Object::boolean(style.*flag.field != 0));
    dict.set("DisplayTitle", Object::textString(style.sTitle));
    dict.set("TxtDir", Object::integer(style.nTextDirection));
    dict.set("IconType", Object::integer(style.nIconType));
    dict.set("Opactify", Object::integer(style.nOpacity));
    Object color = Object::newDictionary(document, 3);
    color.set("Red", Object::integer(style.nTextColor & 0xFF));
    color.set("Green", Object::integer((style.nTextColor >> 8) & 0xFF));
    color.set("Blue", Object::integer((style.nTextColor >> 16) & 0xFF));
    dict.set("Color", color);
    // The parameter is const, so the entries are set through a second handle. They have to land in
    // the same dictionary, because Save inserts its own page object after this call.
    Object target = page;
    target.set(kStyleKey, dict);
    // The style entry is already in place here; the rest is needed just for a style with a usable
    // image.
    if (style.nIconType != kSigIconTypeImage || !style.pImage || style.pImage->isNull())
        return;

    const Object image = qx::pdfcore::addBitmapImage(document, *style.pImage);
    const int w = style.pImage->width();
    const int h = style.pImage->height();
    Object box = Object::newArray(document, 4);
    for (int v : {0, 0, w, h})
        box.append(Object::integer(v));
    // The page is made exactly as large as the image, one unit per pixel.
    target.set("MediaBox", box);
    Object resources = Object::newDictionary(document, 1);
    Object xobjects = Object::newDictionary(document, 1);
    xobjects.set(kImageName, image);
    resources.set("XObject", xobjects);
    target.set("Resources", resources);
    // An image is painted into the unit square, so the matrix scales it to the page. For 200 by 80
    // pixels the stream is "q", "200 0 0 80 0 0 cm", "/Im0 Do", "Q". The image is the only thing
    // drawn, which makes it the first page object that firstImageOf looks for.
    const QByteArray content = "q\n" + QByteArray::number(w) + " 0 0 " + QByteArray::number(h) +
        " 0 0 cm\n/" + kImageName + " Do\nQ\n";
    target.set("Contents", Object::newStream(document, content, qx::pdfcore::StreamEncoding::None));
}

BOOL CSG_SigStyleData::Save()
{
    const QString path = GetFilePath();
    if (m_styles.empty()) {
        // No styles: no file.
        return !QFile::exists(path) || QFile::remove(path) ? 1 : 0;
    }
    QByteArray bytes;
    // The whole PDF is built in memory, so a PdfError returns 0 before the file on disk is
    // touched.
    try {
        Document document = Document::createBlank();
        Object pages = qx::pdfcore::catalog(document).get("Pages");
        for (int i = 0; i < GetCount(); ++i) {
            Object page = Object::newDictionary(document, 6);
            page.set("Type", Object::name("Page"));
            // The page becomes an indirect object before it is filled, and the handle is replaced
            // so that WriteStyle and insertPage work on that object.
            page = Object::addIndirect(document, page);
            WriteStyle(page, *m_styles[size_t(i)], document, i);
            qx::pdfcore::insertPage(document, i, page);
        }
        qx::pdfcore::SaveOptions options;
        options.compress = false;
        bytes = qx::pdfcore::saveToMemory(document, options);
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
    // The old file stays until the new one is whole.
    return qx::platform::replaceFileAtomically(path, bytes) ? 1 : 0;
}

tagSG_SIGSTYLE* CSG_SigStyleData::AddNewStyle()
{
    m_styles.push_back(newShowAllStyle());
    ++m_changes;
    // The list owns the record. The pointer survives later additions, since the vector moves only
    // the owning pointers, but it dangles once RemoveLastStyle drops the record.
    return m_styles.back().get();
}

void CSG_SigStyleData::RemoveLastStyle()
{
    if (m_styles.empty())
        return;
    m_styles.pop_back();
    // Cancels the count made by AddNewStyle: adding a style and taking it back returns the counter
    // from 1 to 0, so the list no longer counts as modified.
    --m_changes;
}

// Passing the record being edited as `skip` keeps it from clashing with its own title; with null,
// each stored style is compared. Case and spaces count.
int CSG_SigStyleData::IsTitleUsed(const QString& title, const tagSG_SIGSTYLE* skip) const
{
    for (const auto& style : m_styles) {
        if (style.get() != skip && style->sTitle == title)
            return 1;
    }
    return 0;
}

// The result is not put into m_styles, so Save does not write it and IsTitleUsed does not see its
// title.
std::unique_ptr<tagSG_SIGSTYLE> CSG_SigStyleData::CreateDefaultStyle() const
{
    std::unique_ptr<tagSG_SIGSTYLE> style = newShowAllStyle();
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    if (app)
        app->LoadString(style->sTitle, nullptr, "QelPDF", kStandardStyleTitleId);
    // Covers both a missing module or app and a string that came back empty, so the style is never
    // untitled.
    if (style->sTitle.isEmpty())
        style->sTitle = QStringLiteral("Standard Style");
    return style;
}
