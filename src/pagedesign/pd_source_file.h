// The file a background or a watermark shows: an image or one page of a PDF, loaded for display
// (a bitmap drawn into a rectangle of a page, the PDF kept open to choose another page), and
// imported into an element's form XObject when the element is put on pages (one image XObject,
// or the page copied with its resources renamed in a fixed scheme).
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class CPDE_PageDesignModule;
class QPainter;
class QWidget;
namespace qx::pdfcore {
class FormObject;
}

// The source of background and watermark settings.
struct PDE_PD_SOURCEFILE {
    QString path;         // the chosen file, or "CurrentImage" once read back from a document
    QByteArray password;  // open password of a PDF source
    std::int32_t pageIndex = 0;
    std::int32_t kind = -1;  // -1 not loaded, 1 image, 2 PDF page (or other content)

    bool operator==(const PDE_PD_SOURCEFILE& other) const
    {
        return pageIndex == other.pageIndex && kind == other.kind && path == other.path &&
            password == other.password;
    }
    bool operator!=(const PDE_PD_SOURCEFILE& other) const { return !(*this == other); }
};

namespace qx::pagedesign {

// The marker of settings read back from a document: the content is the element's own.
inline constexpr char kCurrentImage[] = "CurrentImage";

// The first image of the file with its transparency (a GIF's first frame); null when it cannot
// be decoded.
qx::pdfcore::Bitmap LoadImageAsBitmap(const QString& path);

}  // namespace qx::pagedesign

class CPDE_PDSourceFile {
public:
    CPDE_PDSourceFile() = default;
    ~CPDE_PDSourceFile();
    CPDE_PDSourceFile(const CPDE_PDSourceFile&) = delete;
    CPDE_PDSourceFile& operator=(const CPDE_PDSourceFile&) = delete;

    // 1 image loaded, 2 PDF loaded, -1 failure (its message shown, except for an unlisted
    // extension). `parent` owns the message boxes and the password prompt.
    int Load(const QString& path, CPDE_PageDesignModule* module, QWidget* parent = nullptr);
    bool LoadImage(const QString& path);
    // Renders that page of the open PDF; the old bitmap stays when it cannot be rendered.
    bool SelectPage(int pageIndex);
    void Attach(const qx::pdfcore::Bitmap& bitmap, int type);
    void SetRect(const qx::pdfcore::Rect& rect) { m_rect = rect; }
    const qx::pdfcore::Rect& GetRect() const { return m_rect; }
    // The bitmap stretched over the rectangle through the page-to-device matrix.
    void Draw(const qx::pdfcore::Matrix& pageToDevice, float opacity, QPainter* device) const;

    int GetType() const { return m_type; }
    int GetWidth() const { return m_bitmap.width(); }
    int GetHeight() const { return m_bitmap.height(); }
    int GetPageCount() const;
    int GetPageIndex() const { return m_pageIndex; }
    QByteArray GetPassword() const { return m_type == 2 ? m_password : QByteArray(); }
    const qx::pdfcore::Bitmap& GetBitmap() const { return m_bitmap; }
    void Clear();

    // The page at one pixel per point; null when it cannot be rendered.
    static qx::pdfcore::Bitmap RenderPage(int pageIndex, const qx::pdfcore::Document& document);

private:
    bool LoadPDF(const QString& path, CPDE_PageDesignModule* module, QWidget* parent);

    qx::pdfcore::Bitmap m_bitmap;
    int m_type = -1;
    qx::pdfcore::Rect m_rect;
    qx::pdfcore::Document m_pdf;  // open only for type 2
    QByteArray m_password;
    int m_pageIndex = 0;
};

// ---- page import ----

// Fills the element's form with the source's content and gives it a transparency group; the
// content box, all zero on failure.
qx::pdfcore::Rect ImportSourceIntoForm(
    qx::pdfcore::FormObject& form, const PDE_PD_SOURCEFILE& source);
// Copies the page's resources and content into the form and its referenced objects into the
// form's document (signatures, pages and page trees dropped).
bool ImportPageIntoForm(
    const qx::pdfcore::Document& document, qx::pdfcore::FormObject& form, int pageIndex);
bool CopyPageContent(const qx::pdfcore::Object& page, qx::pdfcore::FormObject& form);
// Renames the form's resources (TT0, T1_0, Im0, GS0 ...) in its dictionary and its content;
// entries the content never names are removed.
void RenameFormResources(qx::pdfcore::FormObject& form);
// The same on a content stream and its resources dictionary.
QByteArray RenameResources(const QByteArray& content, qx::pdfcore::Object resources);
