/*
 * Loads an image or a page of a PDF as the source of a page element and builds such a source into
 * a form object of a target document. For the preview, Load fills m_bitmap and, for a PDF, m_pdf
 * and m_password, from which SelectPage renders another page. The import is separate:
 * ImportSourceIntoForm opens the file named in the settings again and uses none of the loaded
 * members. A PDF page is first flattened into a scratch document, then its resources and content
 * are copied, its resource names changed, and the content parsed, in that order. Failure comes
 * back as -1, false, a null bitmap or an empty rectangle.
 */
#include "pagedesign/pd_source_file.h"

#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_settings.h"
#include "pages/flat_basic.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/content_words.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/image_page.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/security.h"
#include "platform/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using qx::pdfcore::Bitmap;
using qx::pdfcore::Document;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Permissions a source PDF must grant unless opened with its owner password: modify contents,
// copy, annotations and extraction for accessibility.
constexpr std::uint32_t kSourcePermissions = 0x238;

// A message by its string id, with the English text that show() uses when the module's string
// loader has nothing for that id.
struct SourceText {
    int id;
    const char* text;
};
constexpr SourceText kDamaged {4523,
    "An error ocurred when opening this file.The file is demanged and could not be repaired."};
constexpr SourceText kFileError {4461, "File can not be found or corrupted."};
constexpr SourceText kNotPDF {4465, "not a PDF or corrupted."};
constexpr SourceText kUnsupported {
    4464, "This file is encrypted by an unsupported security handler. "};
constexpr SourceText kCertificate {4535, "You have no permission to access this encrypted file. "};
constexpr SourceText kWrapped {4487, ""};
constexpr SourceText kNoPermission {4458, "You have no permissions to access the document."};

// Without a module or its UI manager the message is dropped, so callers must signal the failure
// through their return value as well.
void show(CPDE_PageDesignModule* module, const SourceText& text, unsigned icon, QWidget* parent)
{
    CPDE_PD_UIMgr* ui = module ? module->GetUIMgr() : nullptr;
    if (!ui)
        return;
    QString loaded = CPDE_PDStringLoader(module).LoadText(text.id);
    if (loaded.isEmpty())
        loaded = QString::fromUtf8(text.text);
    ui->MessageBox(loaded, qx::platform::MB_OK | icon, QString(), nullptr, 0, parent);
}

// Whether the file names a public-key (certificate) security handler.
bool isCertificateFile(const QString& path)
{
    // The raw bytes are searched because the document could not be opened. An encryption
    // dictionary is not itself encrypted, so its handler name can be found this way. A file that
    // cannot be read counts as no certificate file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("/Adobe.PubSec");
}

}  // namespace

namespace qx::pagedesign {

Bitmap LoadImageAsBitmap(const QString& path)
{
    // MuPDF's decoders read a GIF's first frame, a TIFF's first subimage.
    return qx::pdfcore::loadFirstImage(path, true);
}

}  // namespace qx::pagedesign

// ---- the loaded source ----

CPDE_PDSourceFile::~CPDE_PDSourceFile()
{
    Clear();
}

void CPDE_PDSourceFile::Clear()
{
    m_bitmap = Bitmap();
    if (m_pdf.isOpen())
        m_pdf = Document();
    m_password.clear();
}

int CPDE_PDSourceFile::Load(const QString& path, CPDE_PageDesignModule* module, QWidget* parent)
{
    // This test comes before Clear, so a path that does not exist leaves the source loaded earlier
    // in place. After Clear, a failed load leaves no bitmap and no open document.
    if (!QFileInfo::exists(path)) {
        show(module, kDamaged, qx::platform::MB_ICONINFORMATION, parent);
        return -1;
    }
    Clear();
    const int type = qx::pagedesign::ClassifyByExtension(path);
    if (type == 1) {
        if (LoadImage(path))
            return 1;
        show(module, kDamaged, qx::platform::MB_ICONINFORMATION, parent);
        return -1;
    }
    // LoadImage sets m_type itself, while for a PDF it is set here, once LoadPDF has succeeded. A
    // file that is neither kind ends at the -1 below without a message.
    if (type == 2 && LoadPDF(path, module, parent)) {
        m_type = 2;
        return 2;
    }
    return -1;
}

bool CPDE_PDSourceFile::LoadImage(const QString& path)
{
    Bitmap bitmap = qx::pagedesign::LoadImageAsBitmap(path);
    if (bitmap.isNull())
        return false;
    m_bitmap = std::move(bitmap);
    m_type = 1;
    return true;
}

// Works on a local document through opening, the checks and the first rendering, and hands it to
// the members at the end. A refused file therefore never becomes m_pdf.
bool CPDE_PDSourceFile::LoadPDF(const QString& path, CPDE_PageDesignModule* module, QWidget* parent)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    Document pdf = opened.document;
    switch (opened.status) {
    case qx::pdfcore::Status::Ok:
        break;
    case qx::pdfcore::Status::NeedsPassword:
    case qx::pdfcore::Status::WrongPassword:
        // The prompt asks up to three times and tells a wrong password itself.
        if (!PromptPasswordAndOpen(&pdf, module, parent, path))
            return false;
        break;
    case qx::pdfcore::Status::FileError:
        show(module, kFileError, qx::platform::MB_ICONERROR, parent);
        return false;
    case qx::pdfcore::Status::Damaged:
        show(module, kNotPDF, qx::platform::MB_ICONERROR, parent);
        return false;
    case qx::pdfcore::Status::UnsupportedSecurity:
        // The common dialogs open no certificate-protected file.
        show(module, isCertificateFile(path) ? kCertificate : kUnsupported,
            qx::platform::MB_ICONERROR, parent);
        return false;
    default:
        return false;
    }
    // Reading the trailer, the page count or the page dictionary can throw on a broken file that
    // still opened, and this is reported as damage.
    try {
        const Object wrapper = qx::pdfcore::trailer(pdf).get("Wrapper");
        if (wrapper.isDictionary() && wrapper.get("Type").isName("QelMSRMS")) {
            show(module, kWrapped, qx::platform::MB_ICONERROR, parent);
            return false;
        }
        if (pdf.pageCount() < 1 || !qx::pdfcore::pageDictionary(pdf, 0).isDictionary()) {
            show(module, kDamaged, qx::platform::MB_ICONERROR, parent);
            return false;
        }
        // An owner password lifts the restriction; otherwise each of the four bits in the mask
        // must be granted. Permission bits 0x230, for example, give 0x230 after the mask, which is
        // not 0x238, so the file is refused.
        if (pdf.isEncrypted() && pdf.authenticatedAs() != qx::pdfcore::PasswordKind::Owner &&
            (pdf.permissionBits() & kSourcePermissions) != kSourcePermissions) {
            show(module, kNoPermission, qx::platform::MB_ICONINFORMATION, parent);
            return false;
        }
    } catch (const qx::pdfcore::PdfError&) {
        show(module, kDamaged, qx::platform::MB_ICONERROR, parent);
        return false;
    }
    // Renders the page at m_pageIndex, so that index must exist in the new file. One outside its
    // range gives a null bitmap and the load returns false.
    Bitmap bitmap = RenderPage(m_pageIndex, pdf);
    if (bitmap.isNull())
        return false;
    m_bitmap = std::move(bitmap);
    m_pdf = pdf;
    // Keeps the password the document was opened with, in the local 8-bit encoding. buildPageForm
    // decodes a settings password the same way, so the two conversions must stay a pair.
    m_password = qx::pdfcore::openedPassword(pdf).toLocal8Bit();
    return true;
}

// Takes the document as a parameter so that LoadPDF can render before m_pdf is set. A closed
// document, an index out of range or an unreadable page count gives a null bitmap. The zero sizes
// ask for the size of the page's own box.
Bitmap CPDE_PDSourceFile::RenderPage(int pageIndex, const Document& document)
{
    if (!document.isOpen())
        return {};
    try {
        if (pageIndex < 0 || pageIndex >= document.pageCount())
            return {};
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    }
    return qx::pagedesign::RenderPageToBitmap(document, pageIndex, 0, 0);
}

// The new page is rendered first, and bitmap and index change together afterwards. If rendering
// fails, the old page stays selected and shown.
bool CPDE_PDSourceFile::SelectPage(int pageIndex)
{
    Bitmap bitmap = RenderPage(pageIndex, m_pdf);
    if (bitmap.isNull())
        return false;
    m_bitmap = std::move(bitmap);
    m_pageIndex = pageIndex;
    return true;
}

// Takes a ready bitmap with no file behind it. Because Clear closes the document, GetPageCount
// then gives 0 and SelectPage returns false.
void CPDE_PDSourceFile::Attach(const Bitmap& bitmap, int type)
{
    Clear();
    m_bitmap = bitmap;
    m_type = type;
}

int CPDE_PDSourceFile::GetPageCount() const
{
    try {
        return m_pdf.isOpen() ? m_pdf.pageCount() : 0;
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
}

void CPDE_PDSourceFile::Draw(const Matrix& pageToDevice, float opacity, QPainter* device) const
{
    if (!device || m_bitmap.isNull())
        return;
    // m_rect has y growing upwards, while image rows run downwards, hence the negative height in
    // the matrix. For a rectangle from (0, 0) to (200, 100), image corner (0, 0) goes to (0, 100)
    // and (1, 1) to (200, 0).
    const float w = m_rect.x1 - m_rect.x0;
    const float h = m_rect.y1 - m_rect.y0;
    // The unit square of the image (top row first) onto the rectangle, then to the device.
    const Matrix toRect {w, 0, 0, -h, m_rect.x0, m_rect.y1};
    const Matrix m = Matrix::concat(toRect, pageToDevice);
    const QImage image = qx::pdfcore::toQImage(m_bitmap);
    device->save();
    device->setRenderHint(QPainter::SmoothPixmapTransform, true);
    device->setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    // The matrix is combined with the transform the painter already has. The scale added after it
    // acts on the image first and shrinks its pixels to the unit square that the matrix expects.
    // The enclosing save and restore keep these changes from the caller.
    device->setTransform(QTransform(m.a, m.b, m.c, m.d, m.e, m.f), true);
    device->scale(1.0 / image.width(), 1.0 / image.height());
    device->drawImage(0, 0, image);
    device->restore();
}

// ---- page import ----

namespace {

bool isSignatureWidget(const Object& o)
{
    return o.isDictionary() && o.get("Type").isName("Annot") && o.get("Subtype").isName("Widget") &&
        o.get("FT").isName("Sig");
}

bool isSignatureDictionary(const Object& o)
{
    return o.isDictionary() && o.get("Type").isName("Sig");
}

// One object map for the import: pages, page trees and signatures are not copied, so the
// references to them become null.
class ImportCopier : public qx::pdfcore::ObjectCopier {
public:
    using ObjectCopier::ObjectCopier;

protected:
    // Objects in a page's resources can link back to their page, and following such a link would
    // pull the source's page tree into the target. Anything that is not a dictionary is accepted
    // here without a look at its type.
    bool accepts(Object object) override
    {
        if (!object.isDictionary())
            return true;
        const Object type = object.get("Type");
        return !type.isName("Pages") && !type.isName("Page") && !isSignatureWidget(object) &&
            !isSignatureDictionary(object);
    }
};

Object numberArray(const Document& doc, std::initializer_list<float> values)
{
    Object array = Object::newArray(doc, int(values.size()));
    // Whole values are written as integers and the others as reals, so 612.0 becomes 612 while
    // 595.5 stays a real.
    for (float v : values)
        array.append(v == std::floor(v) ? Object::integer(std::int64_t(v)) : Object::real(v));
    return array;
}

// Makes a form of one unit per pixel, so a bitmap of 640 by 480 gets the BBox [0 0 640 480] and
// that rectangle is returned. An empty rectangle means that the image could not be read or added.
Rect buildImageForm(const PDE_PD_SOURCEFILE& source, qx::pdfcore::FormObject& form)
{
    const Bitmap bitmap = qx::pagedesign::LoadImageAsBitmap(source.path);
    if (bitmap.isNull())
        return {};
    const Document doc = form.form.document();
    const Object image = qx::pdfcore::addBitmapImage(doc, bitmap);
    if (image.isNull())
        return {};
    const float w = float(bitmap.width());
    const float h = float(bitmap.height());
    Object resources = form.form.get("Resources");
    if (!resources.isDictionary()) {
        resources = Object::newDictionary(doc);
        form.form.set("Resources", resources);
    }
    const bool mask = image.get("ImageMask").toBool(false);
    Object procSet = Object::newArray(doc, 2);
    procSet.append(Object::name("PDF"));
    procSet.append(Object::name(mask ? "ImageB" : "ImageC"));
    resources.set("ProcSet", procSet);
    // This replaces an XObject dictionary the form may already have. The name Im0 must be the same
    // here and in the image object below, since the written content finds the image through it.
    Object xobjects = Object::newDictionary(doc);
    xobjects.set("Im0", image);
    resources.set("XObject", xobjects);
    form.form.set("BBox", numberArray(doc, {0, 0, w, h}));
    form.bbox = {0, 0, w, h};
    auto object = std::make_unique<qx::pdfcore::ImageObject>();
    object->name = "Im0";
    object->xobject = image;
    // An image is painted into the unit square, so this matrix stretches it to the full BBox.
    object->ctm = {w, 0, 0, h, 0, 0};
    form.content = qx::pdfcore::PageObjectList();
    form.content.resources = resources;
    form.content.objects().push_back(std::move(object));
    qx::pdfcore::writeFormObjects(doc, form.form, form.content);
    return {0, 0, w, h};
}

// The caller must go by the returned box: on a late failure the BBox, the resources or the content
// of the form may already have been changed.
Rect buildPageForm(const PDE_PD_SOURCEFILE& source, qx::pdfcore::FormObject& form)
{
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::open(source.path, QString::fromLocal8Bit(source.password));
    Document pdf = opened.document;
    if (!pdf.isOpen())
        return {};
    Document scratch;
    // Flattening goes into a blank document, so the source file is not altered. The flattened page
    // is page 0 there, whatever source.pageIndex was, hence the 0 in the calls below.
    try {
        scratch = Document::createBlank();
        CPE_FlatBasic flat;
        if (!flat.FlattenOnePage(source.pageIndex, &pdf, &scratch))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    pdf = Document();
    Rect box;
    try {
        if (scratch.pageCount() > 0)
            box = qx::pdfcore::pageBox(scratch, 0, qx::pdfcore::PageBox::Crop);
        // The content is copied without a shift, so the BBox keeps the page's own coordinates. A
        // crop box that starts at (10, 20) gives a BBox that starts there too.
        form.form.set("BBox", numberArray(form.form.document(), {box.x0, box.y0, box.x1, box.y1}));
        form.bbox = box;
        if (box.isEmpty() || !ImportPageIntoForm(scratch, form, 0))
            return {};
        // Renaming must come before the content is read into objects. Otherwise the object list
        // would hold the old names while the resource dictionary has the new ones.
        RenameFormResources(form);
        const Object resources = form.form.get("Resources");
        form.content = qx::pdfcore::readContentObjects(form.form.document(), form.form, resources);
        form.content.resources = resources;
    } catch (const std::exception&) {
        return {};
    }
    return box;
}

}  // namespace

// Returns the form's box in its own coordinates, which the caller needs for placement. A kind
// other than 1 or 2 leaves the box empty and so ends as a failure.
Rect ImportSourceIntoForm(qx::pdfcore::FormObject& form, const PDE_PD_SOURCEFILE& source)
{
    Rect box;
    try {
        if (source.kind == 1)
            box = buildImageForm(source, form);
        else if (source.kind == 2)
            box = buildPageForm(source, form);
        if (box.x0 >= box.x1 || box.y0 >= box.y1)
            return {};
        const Document doc = form.form.document();
        // As a transparency group the form is composited as one unit, so an opacity given when it
        // is painted applies to the whole and not to each overlapping object by itself.
        Object group = Object::newDictionary(doc);
        group.set("K", Object::boolean(true));
        group.set("S", Object::name("Transparency"));
        group.set("Type", Object::name("Group"));
        form.form.set("Group", Object::addIndirect(doc, group));
    } catch (const std::exception&) {
        return {};
    }
    return box;
}

// A page without Contents is valid and blank: the result is true and the form's stream is left
// alone. Contents that are neither a stream nor an array give false.
bool CopyPageContent(const Object& page, qx::pdfcore::FormObject& form)
{
    const Object contents = page.get("Contents");
    QByteArray data;
    if (contents.isNull())
        return true;
    if (contents.isStream()) {
        data = contents.readDecoded();
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.size(); ++i)
            if (contents.at(i).isStream())
                data += contents.at(i).readDecoded();
    } else {
        return false;
    }
    form.form.writeStream(data, qx::pdfcore::StreamEncoding::None);
    return true;
}

// Copies the page's resources and content into a form that may belong to another document.
// Resources go first, category by category: a page's Font dictionary replaces the form's whole
// Font dictionary, and categories the page lacks stay as they are.
bool ImportPageIntoForm(const Document& document, qx::pdfcore::FormObject& form, int pageIndex)
{
    try {
        const Object page = qx::pdfcore::pageDictionary(document, pageIndex);
        const Document target = form.form.document();
        // One copier serves every category, so an object used by two of them is not copied twice.
        ImportCopier copier(target);
        const Object resources = page.get("Resources");
        if (resources.isDictionary()) {
            Object formResources = form.form.get("Resources");
            if (!formResources.isDictionary()) {
                formResources = Object::newDictionary(target);
                form.form.set("Resources", formResources);
            }
            for (const std::string& key : resources.keys()) {
                const Object value = copier.copy(resources.get(key));
                // A value the copier turned into null is taken out of the form, so that no earlier
                // entry remains under that key.
                if (value.isNull())
                    formResources.remove(key);
                else
                    formResources.set(key, value);
            }
        }
        return CopyPageContent(page, form);
    } catch (const std::exception&) {
        return false;
    }
}

// ---- renaming ----

namespace {

// The offsets count from the start of the whole content. `begin` is at the slash and `end` just
// past the name, so the range can be replaced as it stands.
struct NameToken {
    int begin = 0;
    int end = 0;
    QByteArray name;  // decoded, without the slash
};

// Where the data of an inline image that starts after `from` ends: after its "EI".
int inlineImageEnd(const QByteArray& content, int from)
{
    // Positions outside the content count as blank, so an EI at the very end is still recognised.
    auto blank = [&](int i) {
        if (i < 0 || i >= content.size())
            return true;
        const char c = content[i];
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    };
    // `from` is just past ID, and the separator there is skipped. In "ID ab EI Q", with ID at 0,
    // `from` is 2, the match is at 6 and the result is 8. Without a match the result is the
    // content's end, which also ends the scan in nameTokens.
    for (int i = from + 1; i + 1 < content.size(); ++i)
        if (content[i] == 'E' && content[i + 1] == 'I' && blank(i - 1) && blank(i + 2))
            return i + 2;
    return int(content.size());
}

// The name words of the content, inline-image data skipped.
std::vector<NameToken> nameTokens(const QByteArray& content)
{
    std::vector<NameToken> out;
    int offset = 0;
    // Image data is binary and would be split into false words, so each pass stops at ID and the
    // next starts after the matching EI. Word positions are relative to the part being split,
    // hence the added offset.
    while (offset < content.size()) {
        const std::vector<qx::pdfcore::ContentWord> words =
            qx::pdfcore::splitContentWords(content.mid(offset));
        int resume = -1;
        for (const qx::pdfcore::ContentWord& w : words) {
            if (w.text.startsWith('/')) {
                out.push_back(
                    {offset + w.begin, offset + w.end, qx::pdfcore::decodePdfName(w.text.mid(1))});
            } else if (w.text == "ID") {
                resume = inlineImageEnd(content, offset + w.end);
                break;
            }
        }
        if (resume < 0)
            break;
        offset = resume;
    }
    return out;
}

// Compares decoded names, so the word /F#31 matches the key F1. The content is split anew for each
// call because replaceName moves the offsets.
bool namesToken(const QByteArray& content, const QByteArray& name)
{
    for (const NameToken& t : nameTokens(content))
        if (t.name == name)
            return true;
    return false;
}

// Every name word `from` becomes `to`.
void replaceName(QByteArray& content, const QByteArray& from, const QByteArray& to)
{
    const std::vector<NameToken> tokens = nameTokens(content);
    QByteArray out;
    out.reserve(content.size());
    int at = 0;
    // The result is built in a second array, so the token offsets stay valid whatever the length
    // of the new name. With A changed to Im0, "/A Do /B Do" becomes "/Im0 Do /B Do".
    for (const NameToken& t : tokens) {
        if (t.name != from)
            continue;
        out += content.mid(at, t.begin - at);
        out += '/' + qx::pdfcore::encodePdfName(to);
        at = t.end;
    }
    out += content.mid(at);
    content = out;
}

// Indirect objects are the same when their numbers match, without comparing content; this presumes
// both are from one document, as two entries of one dictionary are.
bool sameObject(const Object& a, const Object& b)
{
    if (a.isIndirect() && b.isIndirect())
        return a.objectNumber() == b.objectNumber();
    return a == b;
}

// The prefix of a font or XObject's new name, empty when it keeps its name; `counter` the key
// its count goes by.
QByteArray fontPrefix(const Object& value, QByteArray& counter)
{
    // A font written directly in the dictionary keeps its name. For a Type0 font the descendant
    // decides: with a CIDFontType2 descendant the first one becomes C2_0. A Type0 font without a
    // descendant gets T0_.
    if (!value.isIndirect() || !value.isDictionary())
        return {};
    const Object subtype = value.get("Subtype");
    if (subtype.isName("Type0")) {
        const Object first = value.get("DescendantFonts").at(0);
        if (first.isNull()) {
            counter = "T0";
            return "T0_";
        }
        if (first.get("Subtype").isName("CIDFontType0")) {
            counter = "C0";
            return "C0_";
        }
        if (first.get("Subtype").isName("CIDFontType2")) {
            counter = "C2";
            return "C2_";
        }
        return {};
    }
    static const std::pair<const char*, const char*> kinds[] = {{"Type1", "T1_"}, {"Type3", "T3_"},
        {"TrueType", "TT"}, {"CIDFontType0", "C0_"}, {"CIDFontType2", "C2_"}, {"MMType1", "F"}};
    for (const auto& [kind, prefix] : kinds)
        if (subtype.isName(kind)) {
            counter = prefix;
            return prefix;
        }
    return {};
}

// The counter doubles as the prefix and must come in empty, since a stream that is neither a form
// nor an image returns it untouched and so keeps its name.
QByteArray xobjectPrefix(const Object& value, QByteArray& counter)
{
    if (!value.isIndirect() || !value.isStream())
        return {};
    if (value.get("Subtype").isName("Form"))
        counter = "Fm";
    else if (value.get("Subtype").isName("Image"))
        counter = "Im";
    return counter;
}

// Plain entries share the one prefix passed in, while fonts and XObjects get theirs from the
// object itself.
enum class Category { Font, XObject, Plain };

// Edits the dictionary and the content in step, so both must be kept afterwards. Numbers run per
// counter: two images A and B, visited in that order, become Im0 and Im1.
void renameCategory(
    QByteArray& content, Object dict, Category category, const QByteArray& plainPrefix)
{
    std::map<QByteArray, int> counters;
    // The keys are taken beforehand because the loop adds and removes entries.
    const std::vector<std::string> keys = dict.keys();
    for (const std::string& k : keys) {
        const QByteArray key = QByteArray::fromStdString(k);
        if (!dict.contains(k))
            continue;
        // An entry whose name does not occur in the content is dropped, so the form does not carry
        // resources the page never used.
        if (!namesToken(content, key)) {
            dict.remove(k);
            continue;
        }
        const Object value = dict.get(k);
        QByteArray counter;
        QByteArray prefix;
        if (category == Category::Font)
            prefix = fontPrefix(value, counter);
        else if (category == Category::XObject)
            prefix = xobjectPrefix(value, counter);
        else
            prefix = counter = plainPrefix;
        if (prefix.isEmpty())
            continue;
        // The number is used up even when the entry then keeps its old name, so the next entry of
        // the kind goes on from the following one.
        const QByteArray newName = prefix + QByteArray::number(counters[counter]++);
        const std::string n = newName.toStdString();
        if (newName == key)
            continue;
        if (!dict.contains(n)) {
            replaceName(content, key, newName);
            dict.set(n, value);
            dict.remove(k);
            continue;
        }
        const Object other = dict.get(n);
        // Both names already lead to the same object, so an exchange would change nothing and the
        // entry keeps its name.
        if (sameObject(other, value))
            continue;
        // The two entries exchange their values and the content its two names.
        int t = 0;
        // Finds a name that is not a key of this dictionary, to park one of the two names during
        // the exchange.
        while (dict.contains("JKWRes" + std::to_string(t)))
            ++t;
        const QByteArray temp = "JKWRes" + QByteArray::number(t);
        dict.set(k, other);
        dict.set(n, value);
        // The detour through the third name keeps the two apart. If Im1 were changed straight to
        // Im0, its uses would merge with those of the old Im0, and the next replacement would move
        // both.
        replaceName(content, key, temp);
        replaceName(content, newName, key);
        replaceName(content, temp, newName);
    }
}

bool isContentBlank(char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\0';
}

}  // namespace

// Returns the new content but changes `resources` in place, so the caller must store the result as
// the stream that goes with them. Content that is empty returns early, before entries could be
// dropped as unused.
QByteArray RenameResources(const QByteArray& source, Object resources)
{
    QByteArray content = source;
    if (!resources.isDictionary() || content.isEmpty())
        return content;
    if (Object fonts = resources.get("Font"); fonts.isDictionary())
        renameCategory(content, fonts, Category::Font, {});
    if (Object xobjects = resources.get("XObject"); xobjects.isDictionary())
        renameCategory(content, xobjects, Category::XObject, {});
    static const std::pair<const char*, const char*> plain[] = {{"ColorSpace", "CS"},
        {"ExtGState", "GS"}, {"Pattern", "P"}, {"Shading", "Sh"}, {"Properties", "MC"}};
    for (const auto& [category, prefix] : plain)
        if (Object dict = resources.get(category); dict.isDictionary())
            renameCategory(content, dict, Category::Plain, prefix);
    // Removes a leading save and restore pair with nothing between them, when exactly two blanks
    // separate them: "q", carriage return, line feed, "Q" loses these four bytes.
    if (content.size() >= 4 && content[0] == 'q' && isContentBlank(content[1]) &&
        isContentBlank(content[2]) && content[3] == 'Q')
        content.remove(0, 4);
    return content;
}

void RenameFormResources(qx::pdfcore::FormObject& form)
{
    const Object resources = form.form.get("Resources");
    if (!resources.isDictionary())
        return;
    const QByteArray content = form.form.readDecoded();
    // Returns before the resources are touched, since against empty content every entry would
    // count as unused.
    if (content.isEmpty())
        return;
    // The stream is written back at once because the dictionary already has the new names and the
    // old content would no longer find its resources.
    form.form.writeStream(RenameResources(content, resources), qx::pdfcore::StreamEncoding::None);
}
