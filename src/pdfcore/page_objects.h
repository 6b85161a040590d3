// The page-object list: the content of a page (or of a form XObject) as text, path, image,
// shading and form objects, each with the clip path, graphics, colour, text and general states
// and the marked content it was drawn with. Read through MuPDF's content interpreter and written
// back by our own content generator; reading and writing an unchanged list draws the same page.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

struct fz_image;

namespace qx::pdfcore {

enum class PageObjectType { Text = 1, Path = 2, Image = 3, Shading = 4, Form = 5 };

// A path in its own (user) space.
struct PathSegment {
    enum Kind : uint8_t { MoveTo, LineTo, CurveTo, Close, Rectangle };
    Kind kind = MoveTo;
    // MoveTo/LineTo: p[0]; CurveTo: p[0], p[1] control points, p[2] end; Rectangle: p[0] the
    // corner, p[1] the width and height.
    Point p[3];
};

struct PathData {
    std::vector<PathSegment> segments;
    bool isEmpty() const { return segments.empty(); }
    void transform(const Matrix& m);  // rectangles become closed four-point figures if skewed
    Rect bounds() const;              // of the points, control points included
};

// Line width, cap, join, miter, dash, flatness and rendering intent.
struct GraphState {
    float lineWidth = 1;
    int lineCap = 0;
    int lineJoin = 0;
    float miterLimit = 10;
    std::vector<float> dash;
    float dashPhase = 0;
    float flatness = 0;           // 0: not set
    std::string renderingIntent;  // empty: not set
    bool operator==(const GraphState&) const = default;
};

// A fill or stroke colour: set by g/rg/k (space empty, the count of components tells) or by
// cs/CS (the space's resource or device name), with components and, for a pattern, its name.
struct Color {
    std::string space;
    std::vector<float> components = {0};
    bool hasComponents = true;  // false after cs/CS until sc/scn
    std::string pattern;
    bool operator==(const Color&) const = default;
};

struct ColorState {
    Color fill;
    Color stroke;
    bool operator==(const ColorState&) const = default;
};

// One ExtGState applied ("/name gs") and the CTM it was applied under (soft masks depend on it).
// A content-stream matrix kept in double (`ctm` operands concatenated as their decimals).
struct PreciseMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // m first, then n.
    static PreciseMatrix concat(const PreciseMatrix& m, const PreciseMatrix& n);
    // Whether `m` is this matrix in float, up to the float arithmetic's last bits.
    bool roundsTo(const Matrix& m) const;
};

struct ExtGStateUse {
    std::string name;
    Object dictionary;
    Matrix ctm;
    bool hasSoftMask = false;
};

// The general state: the graphics-state parameter dictionaries in the order they apply (the
// last use of a name only) and what they set.
struct GeneralState {
    std::vector<ExtGStateUse> extGStates;
    float fillAlpha = 1;
    float strokeAlpha = 1;
    std::string blendMode = "Normal";
    bool softMask = false;
    bool overprintFill = false;
    bool overprintStroke = false;
    int overprintMode = 0;
};

class TextObject;

// A clip entry: a path (with the CTM it was set under) or the text of a text object drawn with
// a clipping render mode.
struct ClipEntry {
    PathData path;
    Matrix ctm;
    bool evenOdd = false;
    std::vector<std::shared_ptr<const TextObject>> texts;  // a text clip when not empty
};

// The clip path: the intersection of its entries. Entries are shared between the objects drawn
// under them (an entry set once by the content is the same entry for every object after it).
class ClipPath {
public:
    using Entry = std::shared_ptr<const ClipEntry>;
    bool isNull() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    void append(ClipEntry entry);
    void appendPath(const PathData& path, const Matrix& ctm, bool evenOdd);
    void appendEntry(const Entry& entry) { entries_.push_back(entry); }
    void transform(const Matrix& m);
    // The bounding box of the clip's paths in page space (text clips count as their glyphs);
    // an empty rectangle when nothing shows.
    Rect bounds() const;

private:
    std::vector<Entry> entries_;
};

// A marked-content level: its tag and its properties (a name of the resources' /Properties
// or an inline dictionary), or none for BMC.
struct ContentMark {
    std::string tag;
    Object properties;  // null for BMC; a name object for a property-list resource
    bool operator==(const ContentMark& o) const
    {
        return tag == o.tag && properties.type() == o.properties.type() &&
            (properties.isName() ? properties.toName() == o.properties.toName()
                                 : properties == o.properties);
    }
};

class PageObjectList;
struct LiftedForm;

// One form an object was lifted out of (liftFormText): the form, and the object's CTM in the
// form's space and as lifted.
struct LiftStep {
    std::shared_ptr<LiftedForm> form;
    Matrix inForm;
    Matrix lifted;
};

class PageObject {
public:
    virtual ~PageObject() = default;
    virtual PageObjectType type() const = 0;
    virtual std::unique_ptr<PageObject> clone() const = 0;
    // Bounding box in the space of the list (page space for a page).
    virtual Rect bounds() const = 0;
    // Moves the object by m (after its own matrix). The clip path stays.
    virtual void transform(const Matrix& m);

    // Copies the states, clip path and marks of another object.
    void copyStates(const PageObject& other);

    Matrix ctm;  // for paths: the path's own matrix
    // The matrix as the content's numbers make it, in double: written in place of `ctm` while
    // it rounds to `ctm`, so a rewritten page keeps the geometry it did not edit.
    PreciseMatrix readCtm;
    GraphState graph;
    ColorState color;
    GeneralState general;
    ClipPath clip;
    std::vector<ContentMark> marks;  // outermost first
    // The forms the object was lifted out of, outermost first; empty for an object of the list.
    std::vector<LiftStep> lifted;
};

// The text state of a text object.
struct TextState {
    std::string fontName;  // resource name
    std::shared_ptr<PdfFont> font;
    float fontSize = 0;
    float charSpace = 0;
    float wordSpace = 0;
    float horizontalScale = 100;
    float leading = 0;
    float rise = 0;
    int renderMode = 0;
};

// One element of a shown text: a string of character codes or a kerning adjustment (the
// number of a TJ array, thousandths of the text space unit).
struct TextPiece {
    QByteArray codes;
    float adjustment = 0;
    bool isAdjustment = false;
};

// A character as laid out: its code, its glyph and its origin along the writing direction in
// text space (before the text matrix).
struct TextObjectChar {
    uint32_t code = 0;
    int glyph = 0;
    float origin = 0;
};

class TextObject : public PageObject {
public:
    PageObjectType type() const override { return PageObjectType::Text; }
    std::unique_ptr<PageObject> clone() const override;
    Rect bounds() const override;  // of the glyph outlines

    TextState text;
    Matrix textMatrix;  // Tm when the text is shown
    std::vector<TextPiece> pieces;
    std::vector<TextObjectChar> chars;
    bool vertical = false;
    // The text matrix after the last character.
    Matrix endMatrix;
};

class PathObject : public PageObject {
public:
    enum Fill : uint8_t { NoFill, NonZero, EvenOdd };
    PageObjectType type() const override { return PageObjectType::Path; }
    std::unique_ptr<PageObject> clone() const override;
    Rect bounds() const override;  // grown by half the line width when stroked

    PathData path;
    Fill fill = NoFill;
    bool stroke = false;
};

// An inline image as its dictionary text (between BI and ID) and its data.
struct InlineImage {
    QByteArray dictionary;
    QByteArray data;
    int width = 0;
    int height = 0;
    // An image the inline syntax cannot hold (empty dictionary): written as an image XObject.
    std::shared_ptr<fz_image> image;
};

class ImageObject : public PageObject {
public:
    PageObjectType type() const override { return PageObjectType::Image; }
    std::unique_ptr<PageObject> clone() const override;
    Rect bounds() const override;  // the unit square through the CTM

    std::string name;  // XObject resource name; empty for an inline image
    Object xobject;
    std::shared_ptr<const InlineImage> inlineImage;
    bool isInline() const { return inlineImage != nullptr; }
};

class ShadingObject : public PageObject {
public:
    PageObjectType type() const override { return PageObjectType::Shading; }
    std::unique_ptr<PageObject> clone() const override;
    Rect bounds() const override;  // the shading's /BBox, else the clip's box

    std::string name;
    Object shading;
};

// The objects of a list, owned.
class PageObjectList {
public:
    PageObjectList() = default;
    PageObjectList(PageObjectList&&) noexcept = default;
    PageObjectList& operator=(PageObjectList&&) noexcept = default;
    PageObjectList clone() const;

    std::vector<std::unique_ptr<PageObject>>& objects() { return objects_; }
    const std::vector<std::unique_ptr<PageObject>>& objects() const { return objects_; }
    int count() const { return int(objects_.size()); }
    PageObject* at(int index) const
    {
        return index >= 0 && index < count() ? objects_[size_t(index)].get() : nullptr;
    }
    Rect bounds() const;

    // The resources the objects' names refer to.
    Object resources;

private:
    std::vector<std::unique_ptr<PageObject>> objects_;
};

class FormObject : public PageObject {
public:
    PageObjectType type() const override { return PageObjectType::Form; }
    std::unique_ptr<PageObject> clone() const override;
    Rect bounds() const override;  // of its objects through /Matrix and the CTM, within /BBox

    std::string name;
    Object form;
    Matrix formMatrix;
    Rect bbox;
    PageObjectList content;  // in the form's space
};

// A form drawn in a list whose objects liftFormText lifted into the list: the form as drawn
// (its Do's name, states, clip and marks, and its objects as read) and how its objects were
// moved, for writing them back.
struct LiftedForm {
    FormObject drawn;
    Matrix toList;  // the form's space to the list's
    // The lifted objects' clip starts with the form's clip and its /BBox, their marks with the
    // form's marks.
    std::vector<ClipPath::Entry> outerClip;
    // The clip entries of the form's objects as lifted, each to the entry as read.
    std::vector<std::pair<const ClipEntry*, ClipPath::Entry>> liftedClips;
    std::shared_ptr<LiftedForm> outer;  // the form it is drawn in, for a nested form
    bool drawnTwice = false;            // the list draws the form more than once
    int shared = -1;                    // another page or Do draws it too (1), or not (0)
    Object copy;                        // the private copy written for this Do, once made
    bool rewritten = false;             // the form's own stream holds a changed content
    QByteArray asRead;                  // its content before, when rewritten
};

// Lifts the objects of every form the page's list draws that shows text (forms within forms
// as deep as they were read) into the list, in the list's space where the forms drew them: the
// form's clip and /BBox join each object's clip, its marks the object's marks. writePageObjects
// puts them back into their forms: a form whose objects come back unchanged stays as it was, a
// changed one is written in place, or, when another page or another Do draws it too, to a
// private copy this page's resources name instead. The number of forms lifted.
int liftFormText(PageObjectList& list);

// Reading. Throws PdfError for a page that does not exist or content MuPDF cannot run; content
// errors MuPDF skips over are skipped here too.
PageObjectList readPageObjects(const Document& document, int pageIndex);
// The objects of a content stream (or array of streams) with its resources.
PageObjectList readContentObjects(
    const Document& document, const Object& contents, const Object& resources);

// Writing. The content of the list; resources the objects name and the list's resources lack
// are added to `resources` (a name taken by another object is replaced by a fresh one).
QByteArray generateContent(const PageObjectList& list, const Document& document);
// Replaces the page's /Contents by one stream with the list's content.
void writePageObjects(const Document& document, int pageIndex, const PageObjectList& list);
// Replaces a form XObject's stream data with the list's content.
void writeFormObjects(const Document& document, const Object& form, const PageObjectList& list);

}  // namespace qx::pdfcore
