// Placing image files on a page and replacing the picture of an image.
#include "contentedit/ce_image_tool.h"

#include "contentedit/ce_image_tool_internal.h"
#include "contentedit/ce_page_object_commit.h"
#include "contentedit/ce_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/image_file.h"
#include "pdfcore/image_page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"
#include "view/page_view.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectType;
using namespace qx::contentedit::image;

namespace {

// The extensions read as images: the dialog's own and the usual spellings of JPEG and TIFF.
bool acceptedExtension(const QString& path)
{
    // The text after the last dot counts, in lower case: "Scan.01.PNG" is tested as "png". A path
    // without a dot is refused.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList accepted = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("gif")};
    return accepted.contains(path.mid(dot + 1).toLower());
}

// Shows the file name without its folders. Without a page view the message box has no parent
// window.
void reportUnreadable(IPDE_PageView* pv, const QString& path)
{
    qx::platform::messageBox(
        QStringLiteral("The image file \"%1\" cannot be read.").arg(QFileInfo(path).fileName()), {},
        qx::platform::MB_OK | qx::platform::MB_ICONWARNING, pv ? pv->GetWindow() : nullptr);
}

}  // namespace

// Writes to path only when a file was chosen, so a cancelled dialog leaves the caller's value as
// it was.
bool CPDE_CE_ImageEditToolHandler::ChooseImageFile(QString& path)
{
    QString filter;
    if (m_app)
        m_app->LoadString(filter, nullptr, "QelPDF", 19762);
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(filter);
    request.defaultSuffix = QStringLiteral("jpg");
    const qx::platform::FileDialogResult result = qx::platform::openFileDialog(request);
    if (!result.accepted || result.file().isEmpty())
        return false;
    path = result.file();
    return true;
}

void CPDE_CE_ImageEditToolHandler::GetImageSource()
{
    Log(QStringLiteral("GetImageSource "));
    QString path;
    if (ChooseImageFile(path)) {
        // The path has to be set before GetThumbail, which reads it, and is kept for
        // AddImageToPos, which places the file later. A cancelled dialog keeps the earlier path
        // and thumbnail.
        m_imagePath = path;
        GetThumbail();
        m_imageOnly = 1;
    }
    Log(QStringLiteral("GetImageSource [Exit]"));
}

void CPDE_CE_ImageEditToolHandler::GetThumbail()
{
    Log(QStringLiteral("GetThumbail "));
    // The old thumbnail goes first, so a file that cannot be read leaves none instead of the one
    // of the file before.
    m_thumbnail = {};
    if (m_imagePath.isEmpty())
        return;
    const QImage decoded = qx::pdfcore::toQImage(qx::pdfcore::loadFirstImage(m_imagePath));
    if (!decoded.isNull() && acceptedExtension(m_imagePath)) {
        // Each side is limited to 100 pixels on its own and a smaller side is not enlarged, so 400
        // x 50 becomes 100 x 50: the aspect is not kept.
        m_thumbnail = decoded.scaled(std::min(decoded.width(), 100),
            std::min(decoded.height(), 100), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        reportUnreadable(m_pageView, m_imagePath);
    }
    Log(QStringLiteral("GetThumbail [Exit]"));
}

// Adds the file's picture to the document and returns an image object that refers to it, not yet
// placed on a page. The size is written only on success, and either pointer may be null. On
// failure the result is null, and report decides whether the user is told.
std::unique_ptr<PageObject> CPDE_CE_ImageEditToolHandler::BuildImage(
    IPDE_PEDocument* doc, const QString& path, int* width, int* height, bool report)
{
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return nullptr;
    // Stays empty for a refused extension and for a file that cannot be opened, so both end in the
    // same failure branch as a picture that cannot be decoded.
    QByteArray bytes;
    if (acceptedExtension(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    qx::pdfcore::ImageFile image;
    if (!bytes.isEmpty()) {
        // Whatever the reader throws becomes an empty result, so no exception reaches the tool's
        // callers from here.
        try {
            image = qx::pdfcore::addImageFile(*pdf, bytes);
        } catch (...) {
            image = {};
        }
    }
    if (image.xobject.isNull() || image.width <= 0 || image.height <= 0) {
        if (report)
            reportUnreadable(m_pageView, path);
        return nullptr;
    }
    auto object = std::make_unique<qx::pdfcore::ImageObject>();
    object->xobject = image.xobject;
    object->name = "Im";
    if (width)
        *width = image.width;
    if (height)
        *height = image.height;
    return object;
}

// (x, y) is the picture's top left corner in page space. A width or height of -1 stands for the
// picture's own size, one page unit for each pixel.
void CPDE_CE_ImageEditToolHandler::AddImageToPos(
    IPDE_PageView* pv, float x, float y, int width, int height)
{
    Log(QStringLiteral("AddImageToPos "));
    IPDE_PEDocument* doc = DocumentOf(pv);
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    qx::pdfcore::PageObjectList* list = ObjectsOf(pv);
    // An empty path has no dot either, so a call before a file was chosen ends here without a
    // message.
    if (!doc || !doc->GetPDFDocument() || !list || !m_imagePath.contains(QLatin1Char('.')))
        return;
    int w = 0;
    int h = 0;
    std::unique_ptr<PageObject> object = BuildImage(doc, m_imagePath, &w, &h, true);
    if (!object)
        return;
    float a = width == -1 ? float(w) : float(width);
    float d = height == -1 ? float(h) : float(height);
    // The picture stays on the page: made smaller (its aspect kept) when larger than the page,
    // moved in from an edge it would cross.
    const qx::pdfcore::Rect box = qx::contentedit::CorePageBox(page);
    if (!box.isEmpty() && a > 0 && d > 0) {
        // One factor for both sides keeps the aspect, and the 1 prevents enlarging. On a 600 x 800
        // page a 1200 x 400 picture gets min(1, 0.5, 2) = 0.5 and becomes 600 x 200.
        const float fit = std::min({1.0f, box.width() / a, box.height() / d});
        a *= fit;
        d *= fit;
        // The fit has to come first, since std::clamp needs a lower bound that does not exceed the
        // upper one. In the example, with the page starting at (0, 0), x becomes 0 and y ends
        // between 200 and 800.
        x = std::clamp(x, box.x0, box.x1 - a);
        y = std::clamp(y, box.y0 + d, box.y1);
    }
    // An image fills the unit square, so a and d are its size and the last two entries its lower
    // left corner. Page y grows upwards, hence y - d.
    object->ctm = {a, 0, 0, d, x, y - d};
    PageObject* placed = object.get();
    list->objects().push_back(std::move(object));
    const int index = list->count() - 1;
    doc->SetModified();
    CFX_PageObjectCopies after;
    after.push_back(placed->clone());
    const std::vector<int> at {index};
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(
            doc, new CFX_TCUndoItem(this, 11, nullptr, &at, nullptr, &after, page, doc), 0);
    DropNodesOf(pv);
    SetPageView(pv);
    m_selection.push_back(NewNode(pv, placed));
    // The second list gets a node of its own: DoDelete frees the selection's node, which must not
    // be one that m_added still holds.
    m_added.push_back(NewNode(pv, placed));
    Finish(pv, PageRect(pv), true, false);
    Log(QStringLiteral("AddImageToPos [Exit]"));
}

void CPDE_CE_ImageEditToolHandler::DoRepalceImage(IPDE_PageView* pv)
{
    Log(QStringLiteral("DoRepalceImage "));
    IPDE_PEDocument* doc = DocumentOf(pv);
    qx::pdfcore::PageObjectList* list = ObjectsOf(pv);
    const std::vector<PageObject*> selected = SelectedObjects(pv);
    // Exactly one object must be selected, and it must be an image; this also makes the casts to
    // ImageObject below valid.
    if (!doc || !list || selected.size() != 1 || selected.front()->type() != PageObjectType::Image)
        return;
    PageObject* old = selected.front();
    QString path;
    if (!ChooseImageFile(path))
        return;
    int w = 0;
    int h = 0;
    // The new picture is read before the page is touched, so a cancelled dialog or an unreadable
    // file leaves the old one in place.
    std::unique_ptr<PageObject> image = BuildImage(doc, path, &w, &h, true);
    if (!image)
        return;
    // The new picture takes the old one's matrix, clip and states, its own aspect kept: as large
    // as fits in the old frame, centred in it.
    auto replacement = std::make_unique<qx::pdfcore::ImageObject>(
        *static_cast<const qx::pdfcore::ImageObject*>(old));
    const qx::pdfcore::Matrix& frame = old->ctm;
    // The lengths of the matrix's two axis vectors are the sides of the frame on the page, also
    // when the image is rotated.
    const float frameWidth = std::hypot(frame.a, frame.b);
    const float frameHeight = std::hypot(frame.c, frame.d);
    if (w > 0 && h > 0 && frameWidth > 0 && frameHeight > 0) {
        const float aspect = float(w) / float(h);
        const float frameAspect = frameWidth / frameHeight;
        // Only the side with room to spare shrinks. A 200 x 100 frame has aspect 2; a square
        // picture in it gets sx = 1 / 2 = 0.5 and sy = 1, and the offset (1 - 0.5) / 2 = 0.25
        // centres it.
        const float sx = frameAspect > aspect ? aspect / frameAspect : 1.0f;
        const float sy = frameAspect > aspect ? 1.0f : frameAspect / aspect;
        // The fit is applied inside the unit square and the old matrix after it, so the rotation,
        // skew and mirroring of the frame carry over.
        replacement->ctm =
            qx::pdfcore::Matrix::concat({sx, 0, 0, sy, (1 - sx) / 2, (1 - sy) / 2}, frame);
    }
    replacement->xobject = static_cast<qx::pdfcore::ImageObject*>(image.get())->xobject;
    replacement->name = "Im";
    // The copy brought the old picture's inline data along; it is dropped so that the object
    // stands for the new XObject alone.
    replacement->inlineImage.reset();
    const int index = qx::contentedit::PageObjectIndex(*list, old);
    const std::vector<int> at {index};
    CFX_PageObjectCopies before;
    // The old state has to be cloned before the swap below, which destroys the old object.
    before.push_back(old->clone());
    CFX_PageObjectCopies after;
    after.push_back(replacement->clone());
    PageObject* placed = replacement.get();
    // From here on old no longer points to a live object; the code below only compares its address
    // and must not read through it.
    list->objects()[size_t(index)] = std::move(replacement);
    // The nodes of the old object follow the new one.
    for (std::vector<OBJ_SEL_NODE*>* nodes : {&m_selection, &m_added}) {
        for (OBJ_SEL_NODE* n : *nodes) {
            if (n->object == old)
                n->object = placed;
        }
    }
    if (m_hovered == old)
        m_hovered = nullptr;
    if (m_pressedObject == old)
        m_pressedObject = nullptr;
    // The object keeps its place in the list, so the same position serves for before and after.
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(
            doc, new CFX_TCUndoItem(this, 15, &at, &at, &before, &after, pv->GetPage(), doc), 0);
    Finish(pv, PageRect(pv), true, false);
    Log(QStringLiteral("DoRepalceImage [Exit]"));
}
