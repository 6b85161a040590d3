// Annotation appearances: choosing an appearance stream and drawing it onto pixels that already
// hold the page, and the visibility of optional content.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace qx::pdfcore {

enum class AppearanceMode { Normal = 0, Rollover = 1, Down = 2 };

// The appearance stream of an annotation dictionary for the mode: /AP /N, /R or /D (a missing
// rollover or down appearance falls back to the normal one); where that entry is a dictionary of
// states, the stream /AS names. Null when there is none.
Object appearanceStream(const Object& annot, AppearanceMode mode);

// Whether an annotation dictionary of the array `annots`, other than `annot`, names `annot` by
// /IRT with the /RT name `replyType`: one pass over the array under one lock.
bool hasReplyOfType(const Object& annots, const Object& annot, const char* replyType);
// The entries of `annots`, other than `annot`, whose /IRT names `annot` (any /RT), in their order:
// one pass under one lock.
std::vector<Object> repliesOf(const Object& annots, const Object& annot);
// The index of the first entry of the array `annots` that is `annot` (equal as Object::operator==
// has it), or -1: one pass under one lock.
int indexInArray(const Object& annots, const Object& annot);

// Pixels to draw on: premultiplied 32-bit BGRA rows (QImage::Format_ARGB32_Premultiplied on a
// little-endian machine), `stride` bytes apart; with `rgb`, opaque packed R, G, B bytes.
struct PixelTarget {
    std::uint8_t* samples = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool rgb = false;
};

// Draws an appearance form over the pixels: the form's Matrix and BBox apply as for "Do", and
// `formToDevice` maps the form's mapped BBox space to device pixels (appearanceToPage() of the
// annotation's rectangle, then the page-to-device matrix). Blend modes and soft masks of the form
// act on the pixels beneath. Only pixels inside `clip` change. Throws PdfError.
void drawAppearance(const Document& document, const Object& form, const Matrix& formToDevice,
    const PixelTarget& target, const IntRect& clip);

// Runs `content` (page-description operators) as content of the document over the pixels,
// `userToDevice` mapping its user space to device pixels, with `resources` (a dictionary of the
// document, or null) as its resources. Only pixels inside `clip` change. Throws PdfError.
void drawContent(const Document& document, const QByteArray& content, const Object& resources,
    const Matrix& userToDevice, const PixelTarget& target, const IntRect& clip);

// The optional-content state of a document for one usage ("View" or "Print"), under the
// document's current configuration (its default one unless another was chosen).
class OCContext {
public:
    explicit OCContext(Document document, std::string usage = "View");
    const Document& document() const { return m_document; }
    // Whether an /OC entry (an optional-content group or membership dictionary) is shown; a
    // null entry is.
    bool isVisible(const Object& oc) const;

private:
    Document m_document;
    std::string m_usage;
};

}  // namespace qx::pdfcore
