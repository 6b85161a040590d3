// Reading the page-object list: a pdf_processor that keeps the graphics-state stack and turns
// each painting operator into an object carrying the full state it was drawn with.
#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "pdfcore/content_words.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/render_internal.h"

namespace qx::pdfcore {

namespace {

using detail::ObjectAccess;

// Bounds the recursion of readInto; a form nested deeper stays in the list with empty content.
constexpr int kMaxFormDepth = 24;

// A content-stream number as written: the shortest decimal of the float MuPDF read.
double decimalOf(float v)
{
    char text[32];
    // The float nearest 0.1 widens to 0.10000000149 as a double. Its shortest decimal is "0.1",
    // and parsing that gives the double 0.1, the number the stream holds. Should parsing fail,
    // `out` keeps the widened float.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    double out = v;
    std::from_chars(text, end, out);
    return out;
}

// One level of the graphics-state stack, copied whole by q. Both matrices describe the same
// transform and must be changed together: `ctm` in floats and `preciseCtm` in doubles made from
// the written decimals.
struct State {
    Matrix ctm;
    PreciseMatrix preciseCtm;
    GraphState graph;
    ColorState color;
    GeneralState general;
    ClipPath clip;
    TextState text;
    pdf_font_desc* desc = nullptr;  // held by the reader's font table
};

class Reader;

// `super` must stay the first member: MuPDF allocates and passes this as a pdf_processor, and R()
// casts the pointer back. No constructor runs on that memory, so the members have to be plain
// data.
struct Processor {
    pdf_processor super;
    Reader* reader;
};

// A form found while reading: its content is read after the stream that draws it.
struct PendingForm {
    // Points into the list being filled. The list holds its objects through unique_ptr, so the
    // pointer stays good when the vector grows.
    FormObject* form;
    Object resources;
};

// Collects the objects of one content stream. The callbacks change the top State, the path, the
// text matrices and the marks; a painting operator calls add(), which copies that state into a new
// object. Fonts and the content of forms are only noted here, and readInto completes them once
// MuPDF has finished the stream.
class Reader {
public:
    Reader(const Document& document, std::shared_ptr<detail::DocCore> core, pdf_obj* resources,
        PageObjectList& out)
        : doc_(document)
        , core_(std::move(core))
        , resources_(resources)
        , out_(out)
    {
        // The base state. pop() does not remove it, so st() has a state to return from the start.
        stack_.emplace_back();
    }
    // Gives back the references op_Tf took on the descriptors. Those on the font dictionaries are
    // released in readInto.
    ~Reader()
    {
        fz_context* ctx = Context::ctx();
        for (auto& [desc, font] : fonts_)
            pdf_drop_font(ctx, desc);
    }

    std::vector<PendingForm> forms;
    // Fonts by their MuPDF descriptor, to hand to the text objects once reading is done.
    std::unordered_map<pdf_font_desc*, pdf_obj*> fonts_;
    std::vector<std::pair<TextObject*, pdf_font_desc*>> texts;
    // The texts of text clips, which get their fonts as the shown texts do.
    std::vector<std::pair<std::shared_ptr<TextObject>, pdf_font_desc*>> clipTexts;

    // The reference lasts until the next push() or pop(), since the stack is a vector that may
    // move its elements.
    State& st() { return stack_.back(); }

    Object wrap(pdf_obj* obj) { return obj ? ObjectAccess::borrow(obj, core_) : Object(); }
    // The entry of the resource category, or a null object when the resources, the category or the
    // name are missing.
    Object resource(const char* category, const char* name)
    {
        if (!resources_ || !name)
            return {};
        fz_context* ctx = Context::ctx();
        pdf_obj* cat = pdf_dict_gets(ctx, resources_, category);
        return wrap(pdf_dict_gets(ctx, cat, name));
    }

    // Puts the current state on the object and appends it, so the list is in painting order. The
    // caller fills in what is particular to the type beforehand; the pointer returned stays usable
    // while the list owns the object.
    template <class T> T* add(std::unique_ptr<T> object)
    {
        const State& s = st();
        object->ctm = s.ctm;
        object->readCtm = s.preciseCtm;
        object->graph = s.graph;
        object->color = s.color;
        object->general = s.general;
        object->clip = s.clip;
        object->marks = marks_;
        T* raw = object.get();
        out_.objects().push_back(std::move(object));
        return raw;
    }

    // Graphics state stack.
    void push() { stack_.push_back(stack_.back()); }
    // A Q without its q is ignored. The path, the text matrices and the marks are not on this
    // stack and so are not restored by Q.
    void pop()
    {
        if (stack_.size() > 1)
            stack_.pop_back();
    }

    // Paths.
    void moveTo(float x, float y)
    {
        PathSegment s;
        s.kind = PathSegment::MoveTo;
        s.p[0] = {x, y};
        path_.segments.push_back(s);
        // The start of the subpath is kept for close(), the current point for the v operator,
        // which uses it as a control point.
        current_ = start_ = {x, y};
    }
    void lineTo(float x, float y)
    {
        PathSegment s;
        s.kind = PathSegment::LineTo;
        s.p[0] = {x, y};
        path_.segments.push_back(s);
        current_ = {x, y};
    }
    void curveTo(Point a, Point b, Point c)
    {
        PathSegment s;
        s.kind = PathSegment::CurveTo;
        s.p[0] = a;
        s.p[1] = b;
        s.p[2] = c;
        path_.segments.push_back(s);
        current_ = c;
    }
    // Closing takes the current point back to where the subpath began: after a move to (0, 0) and
    // a line to (5, 5) it is (0, 0) again. With no path there is nothing to close.
    void close()
    {
        if (path_.segments.empty())
            return;
        PathSegment s;
        s.kind = PathSegment::Close;
        path_.segments.push_back(s);
        current_ = start_;
    }
    // Kept as one segment with a corner and a size, not as four lines, so it can be written as a
    // rectangle again. Width and height stay as given and may be negative.
    void rect(float x, float y, float w, float h)
    {
        PathSegment s;
        s.kind = PathSegment::Rectangle;
        s.p[0] = {x, y};
        s.p[1] = {w, h};
        path_.segments.push_back(s);
        current_ = start_ = {x, y};
    }
    Point current() const { return current_; }
    // W and W* only announce the clip. It takes effect in paint(), after the operator that ends
    // the path.
    void clipNext(bool evenOdd)
    {
        pendingClip_ = true;
        pendingEvenOdd_ = evenOdd;
    }
    // Ends the current path for each of the painting operators, n included.
    void paint(PathObject::Fill fill, bool stroke, bool closeFirst)
    {
        if (closeFirst)
            close();
        // The n operator asks for neither fill nor stroke and so leaves no object; its path may
        // still become a clip below.
        if ((fill != PathObject::NoFill || stroke) && !path_.isEmpty()) {
            auto p = std::make_unique<PathObject>();
            p->path = path_;
            p->fill = fill;
            p->stroke = stroke;
            add(std::move(p));
        }
        // After add(), so the path painted by the same operator is not clipped by itself; the
        // objects that follow are.
        if (pendingClip_ && !path_.isEmpty())
            st().clip.appendPath(path_, st().ctm, pendingEvenOdd_);
        // Reset even when the path was empty, or the W would reach a later, unrelated path.
        pendingClip_ = false;
        path_.segments.clear();
    }

    // Text.
    void beginText()
    {
        tm_ = tlm_ = Matrix {};
        textClip_.clear();
    }
    void endText()
    {
        // Text clips take effect at ET. The texts of one text object go into a single entry
        // because they clip together as a union, while separate entries would narrow each other.
        if (!textClip_.empty()) {
            ClipEntry e;
            e.texts = std::move(textClip_);
            st().clip.append(std::move(e));
        }
        textClip_.clear();
    }
    void moveText(float tx, float ty)
    {
        // Starts from the line matrix, not from where the last text ended: after a line set at x =
        // 50, Td 0 -12 goes to x = 50 one line down, however long the text was.
        tlm_ = Matrix::concat(Matrix::translate(tx, ty), tlm_);
        tm_ = tlm_;
    }
    void setTextMatrix(const Matrix& m) { tm_ = tlm_ = m; }
    // With a leading of 14 the line moves by -14, which is down in text space.
    void nextLine() { moveText(0, -st().text.leading); }

    void show(std::vector<TextPiece> pieces);

    // Marked content.
    void beginMark(const char* tag, pdf_obj* raw)
    {
        ContentMark m;
        m.tag = tag ? tag : "";
        // The operand is kept as the stream gives it, which for BDC is either a dictionary or a
        // name into the /Properties resources.
        m.properties = wrap(raw);
        marks_.push_back(std::move(m));
    }
    // An EMC without an opening operator is ignored.
    void endMark()
    {
        if (!marks_.empty())
            marks_.pop_back();
    }

    void inlineImage(fz_image* image, const char* colorspace);

    bool inExtGState = false;

private:
    Document doc_;
    std::shared_ptr<detail::DocCore> core_;
    pdf_obj* resources_;
    PageObjectList& out_;
    std::vector<State> stack_;
    PathData path_;
    Point current_;
    Point start_;
    bool pendingClip_ = false;
    bool pendingEvenOdd_ = false;
    Matrix tm_;
    Matrix tlm_;
    // Texts shown in a clipping render mode since BT, waiting for ET.
    std::vector<std::shared_ptr<const TextObject>> textClip_;
    std::vector<ContentMark> marks_;
};

// Makes one text object of a whole Tj or TJ operator. It walks the codes with the font's encoding
// to find each character's glyph and its offset from the start, then moves the text matrix by the
// total, so that the next operator goes on where this one ended.
void Reader::show(std::vector<TextPiece> pieces)
{
    fz_context* ctx = Context::ctx();
    State& s = st();
    auto t = std::make_unique<TextObject>();
    t->text = s.text;
    t->textMatrix = tm_;
    pdf_font_desc* desc = s.desc;
    const bool vertical = desc && desc->wmode != 0;
    t->vertical = vertical;
    const float size = s.text.fontSize;
    const float scale = s.text.horizontalScale / 100.0f;
    float pos = 0;  // along the writing direction, in text space
    for (const TextPiece& p : pieces) {
        if (p.isAdjustment) {
            // Adjustments are in thousandths of the font size and move backwards when positive:
            // 200 at size 10 is -2. Horizontal scaling applies to horizontal writing only.
            const float adj = -p.adjustment * size * 0.001f;
            pos += vertical ? adj : adj * scale;
            continue;
        }
        // Without a font the codes can be neither split nor measured. They stay in `pieces`, but
        // add no characters and no advance.
        if (!desc)
            continue;
        auto* b = reinterpret_cast<unsigned char*>(const_cast<char*>(p.codes.constData()));
        unsigned char* e = b + p.codes.size();
        while (b < e) {
            unsigned int cpt = 0;
            const int w = pdf_decode_cmap(desc->encoding, b, e, &cpt);
            // At least one byte, so that a code the encoding cannot decode does not stop the loop
            // from ending.
            b += std::max(w, 1);
            const int cid = pdf_lookup_cmap(desc->encoding, cpt);
            TextObjectChar c;
            c.code = cpt;
            // A code without a CID gets glyph 0, and below the width of CID 0.
            c.glyph = cid >= 0 ? pdf_font_cid_to_gid(ctx, desc, cid) : 0;
            c.origin = pos;
            t->chars.push_back(c);
            if (!vertical) {
                const pdf_hmtx h = pdf_lookup_hmtx(ctx, desc, std::max(cid, 0));
                // Widths are in thousandths: 500 at size 12 with a character spacing of 1 advances
                // by 0.5 * 12 + 1 = 7, at a horizontal scale of 100 percent.
                pos += (h.w * 0.001f * size + s.text.charSpace) * scale;
                // PDF gives word spacing to the single-byte code 32 alone; a two-byte code with
                // the value 32 does not get it, nor does a space under another code.
                if (cpt == 32 && w == 1)
                    pos += s.text.wordSpace * scale;
            } else {
                const pdf_vmtx v = pdf_lookup_vmtx(ctx, desc, std::max(cid, 0));
                // Vertical advances come from the vertical metrics and take no horizontal scaling.
                pos += v.w * 0.001f * size + s.text.charSpace;
                if (cpt == 32 && w == 1)
                    pos += s.text.wordSpace;
            }
        }
    }
    t->pieces = std::move(pieces);
    // The advance is in text space and so is applied before the text matrix.
    tm_ = Matrix::concat(vertical ? Matrix::translate(0, pos) : Matrix::translate(pos, 0), tm_);
    t->endMatrix = tm_;
    TextObject* raw = add(std::move(t));
    // The descriptor is only noted; readInto loads the font and sets it on the object afterwards.
    if (desc)
        texts.emplace_back(raw, desc);
    // Render modes 4 to 7 add the text to the clip. The copy is made after add(), so it carries
    // the state too, and being separate it does not change when the object in the list is edited.
    if (s.text.renderMode >= 4) {
        auto copy = std::make_shared<TextObject>(*raw);
        // The clip entry needs the shape of the text. The clip in force is already in the state
        // the entry will be appended to, and marks have no meaning in a clip.
        copy->clip = ClipPath();
        copy->marks.clear();
        if (desc)
            clipTexts.emplace_back(copy, desc);
        textClip_.push_back(std::move(copy));
    }
}

// The colour-space part of an inline image dictionary; false when inline syntax cannot say it.
bool inlineColorSpace(fz_context* ctx, fz_colorspace* cs, std::string& out)
{
    // Compared by pointer with the context's own device spaces; an ICC-based RGB space, for
    // instance, does not match and is not written as /RGB.
    if (cs == fz_device_gray(ctx)) {
        out += "/CS /G";
        return true;
    }
    if (cs == fz_device_rgb(ctx)) {
        out += "/CS /RGB";
        return true;
    }
    if (cs == fz_device_cmyk(ctx)) {
        out += "/CS /CMYK";
        return true;
    }
    // An indexed space can be written inline if its base is a device space; its palette goes in as
    // a hex string.
    if (fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_INDEXED) {
        fz_colorspace* base = cs->u.indexed.base;
        const char* name = base == fz_device_gray(ctx) ? "/G"
            : base == fz_device_rgb(ctx)               ? "/RGB"
            : base == fz_device_cmyk(ctx)              ? "/CMYK"
                                                       : nullptr;
        if (!name)
            return false;
        const int high = cs->u.indexed.high;
        const int n = fz_colorspace_n(ctx, base);
        out += "/CS [/I ";
        out += name;
        out += ' ' + std::to_string(high) + ' ';
        // `high` is the last index, not the number of colours: 3 over an RGB base means 4 colours
        // of 3 bytes, 12 bytes in all.
        appendHexString(
            out, QByteArray(reinterpret_cast<const char*>(cs->u.indexed.lookup), (high + 1) * n));
        out += ']';
        return true;
    }
    return false;
}

// Rebuilds an inline image's dictionary from what MuPDF parsed and pairs it with the data still
// compressed, so the image can be written again without recoding. When inline syntax cannot
// express the colour space or the filter, or there is no compressed data, the fz_image is kept
// instead.
void Reader::inlineImage(fz_image* image, const char* colorspace)
{
    fz_context* ctx = Context::ctx();
    auto data = std::make_shared<InlineImage>();
    data->width = image->w;
    data->height = image->h;
    fz_compressed_buffer* cb = fz_compressed_image_buffer(ctx, image);
    std::string d = "/W " + std::to_string(image->w) + " /H " + std::to_string(image->h) +
        " /BPC " + std::to_string(image->bpc);
    bool ok = cb && cb->buffer;
    // A stencil mask is painted in the fill colour and has no colour space to write.
    if (image->imagemask) {
        d += " /IM true";
    } else if (ok) {
        d += ' ';
        // A colour space that is not one of the device spaces is written by its name when the
        // operator gave one, as the name leads to the page's resources. The others are spelled
        // out.
        if (colorspace && *colorspace && image->colorspace != fz_device_gray(ctx) &&
            image->colorspace != fz_device_rgb(ctx) && image->colorspace != fz_device_cmyk(ctx)) {
            d += "/CS /";
            d += encodePdfName(colorspace).toStdString();
        } else {
            ok = inlineColorSpace(ctx, image->colorspace, d);
        }
    }
    if (image->interpolate)
        d += " /I true";
    if (image->use_decode) {
        d += " /D [";
        // One pair for each component: an RGB image has 6 numbers.
        for (int i = 0; i < image->n * 2; ++i)
            d += (i ? " " : "") + formatG(image->decode[i]);
        d += ']';
    }
    if (image->use_colorkey) {
        d += " /Mask [";
        for (int i = 0; i < image->n * 2; ++i)
            d += (i ? " " : "") + std::to_string(image->colorkey[i]);
        d += ']';
    }
    auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    if (ok) {
        const fz_compression_params& pr = cb->params;
        switch (pr.type) {
        case FZ_IMAGE_RAW:
            break;
        case FZ_IMAGE_JPEG:
            d += " /F /DCT";
            // A negative value is left out, so the decoder's default applies.
            if (pr.u.jpeg.color_transform >= 0)
                d += " /DP << /ColorTransform " + std::to_string(pr.u.jpeg.color_transform) + " >>";
            break;
        case FZ_IMAGE_FAX:
            d += " /F /CCF /DP << /K " + std::to_string(pr.u.fax.k) + " /Columns " +
                std::to_string(pr.u.fax.columns) + " /Rows " + std::to_string(pr.u.fax.rows) +
                " /EndOfLine " + flag(pr.u.fax.end_of_line) + " /EncodedByteAlign " +
                flag(pr.u.fax.encoded_byte_align) + " /EndOfBlock " + flag(pr.u.fax.end_of_block) +
                " /BlackIs1 " + flag(pr.u.fax.black_is_1) + " /DamagedRowsBeforeError " +
                std::to_string(pr.u.fax.damaged_rows_before_error) + " >>";
            break;
        case FZ_IMAGE_FLATE:
            d += " /F /Fl";
            // Predictor 1 means none, and without one the other Flate parameters have no effect.
            if (pr.u.flate.predictor > 1)
                d += " /DP << /Predictor " + std::to_string(pr.u.flate.predictor) + " /Colors " +
                    std::to_string(pr.u.flate.colors) + " /BitsPerComponent " +
                    std::to_string(pr.u.flate.bpc) + " /Columns " +
                    std::to_string(pr.u.flate.columns) + " >>";
            break;
        case FZ_IMAGE_LZW:
            // The parameters are always written for LZW because /EarlyChange matters even without
            // a predictor. A predictor below 1 is raised to 1, meaning none.
            d += " /F /LZW /DP << /Predictor " + std::to_string(std::max(pr.u.lzw.predictor, 1)) +
                " /Colors " + std::to_string(pr.u.lzw.colors) + " /BitsPerComponent " +
                std::to_string(pr.u.lzw.bpc) + " /Columns " + std::to_string(pr.u.lzw.columns) +
                " /EarlyChange " + std::to_string(pr.u.lzw.early_change) + " >>";
            break;
        case FZ_IMAGE_RLD:
            d += " /F /RL";
            break;
        // Other kinds of compression have no inline filter here, so the image object is kept.
        default:
            ok = false;
        }
    }
    if (ok) {
        unsigned char* bytes = nullptr;
        const size_t len = fz_buffer_storage(ctx, cb->buffer, &bytes);
        data->dictionary = QByteArray::fromStdString(d);
        // QByteArray copies the bytes, which belong to MuPDF's buffer.
        data->data = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(len));
    } else {
        // Holds a reference of its own, since the image MuPDF passes in is only lent for the
        // callback. The deleter asks for the context when it runs and does not keep the one used
        // here.
        data->image = std::shared_ptr<fz_image>(
            fz_keep_image(ctx, image), [](fz_image* i) { fz_drop_image(Context::ctx(), i); });
    }
    auto img = std::make_unique<ImageObject>();
    img->inlineImage = std::move(data);
    add(std::move(img));
}

Reader* R(pdf_processor* p)
{
    return reinterpret_cast<Processor*>(p)->reader;
}

// The callbacks catch every C++ exception: none may unwind through MuPDF's frames.
template <class F> void safely(pdf_processor* p, F&& f)
{
    // An operator whose callback throws is dropped and reading goes on with the next one, so one
    // failure does not lose the page.
    try {
        f(*R(p));
    } catch (...) {}
}

void setColorComponents(Color& c, int n, const float* v)
{
    // A negative count reads as no components. With a count of 0 the pointer may be null, as the
    // shading callbacks pass it.
    c.components.assign(v, v + std::max(n, 0));
    c.hasComponents = true;
}

// The operators g, rg and k set space and colour at once. The space name is left empty, and the 1,
// 3 or 4 components tell which of them it was.
void setDeviceColor(Color& c, std::initializer_list<float> v)
{
    c.space.clear();
    c.pattern.clear();
    c.components.assign(v);
    c.hasComponents = true;
}

// Choosing a space drops the previous colour and pattern. `hasComponents` stays false until a
// colour follows, which tells the space's initial colour from one that was set.
void setSpace(Color& c, const char* name)
{
    c.space = name ? name : "";
    c.pattern.clear();
    c.components.clear();
    c.hasComponents = false;
}

// The lambdas capture nothing, as MuPDF takes plain function pointers; each finds its reader
// through the processor. Operands such as strings, names and arrays are copied or wrapped, not
// kept as bare pointers.
void installCallbacks(pdf_processor* p)
{
    p->op_w = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().graph.lineWidth = v; });
    };
    p->op_j = [](fz_context*, pdf_processor* p, int v) {
        safely(p, [&](Reader& r) { r.st().graph.lineJoin = v; });
    };
    p->op_J = [](fz_context*, pdf_processor* p, int v) {
        safely(p, [&](Reader& r) { r.st().graph.lineCap = v; });
    };
    p->op_M = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().graph.miterLimit = v; });
    };
    p->op_d = [](fz_context* ctx, pdf_processor* p, pdf_obj* array, float phase) {
        safely(p, [&](Reader& r) {
            GraphState& g = r.st().graph;
            g.dash.clear();
            const int n = pdf_array_len(ctx, array);
            for (int i = 0; i < n; ++i)
                g.dash.push_back(pdf_array_get_real(ctx, array, i));
            g.dashPhase = phase;
        });
    };
    p->op_ri = [](fz_context*, pdf_processor* p, const char* intent) {
        safely(p, [&](Reader& r) { r.st().graph.renderingIntent = intent ? intent : ""; });
    };
    p->op_i = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().graph.flatness = v; });
    };
    p->op_gs_begin = [](fz_context* ctx, pdf_processor* p, const char* name, pdf_obj* gs) {
        safely(p, [&](Reader& r) {
            r.inExtGState = true;
            GeneralState& g = r.st().general;
            const std::string n = name ? name : "";
            // Each name is held once, at the place of its last use: after gs A, gs B, gs A the
            // list is B, A. Replaying it in order then gives the same final state without growing
            // on every repeat.
            g.extGStates.erase(std::remove_if(g.extGStates.begin(), g.extGStates.end(),
                                   [&](const ExtGStateUse& u) { return u.name == n; }),
                g.extGStates.end());
            ExtGStateUse use;
            use.name = n;
            use.dictionary = r.wrap(gs);
            // A soft mask is placed by the matrix in force at the gs operator, which a later cm
            // may change before anything is painted.
            use.ctm = r.st().ctm;
            pdf_obj* smask = pdf_dict_get(ctx, gs, PDF_NAME(SMask));
            // /SMask /None switches masking off and so does not count as a mask.
            use.hasSoftMask = smask && !pdf_name_eq(ctx, smask, PDF_NAME(None));
            g.extGStates.push_back(std::move(use));
        });
    };
    p->op_gs_end = [](fz_context*, pdf_processor* p) {
        safely(p, [&](Reader& r) { r.inExtGState = false; });
    };
    p->op_gs_BM = [](fz_context*, pdf_processor* p, const char* mode) {
        safely(p, [&](Reader& r) { r.st().general.blendMode = mode ? mode : "Normal"; });
    };
    p->op_gs_ca = [](fz_context*, pdf_processor* p, float a) {
        safely(p, [&](Reader& r) { r.st().general.fillAlpha = a; });
    };
    p->op_gs_CA = [](fz_context*, pdf_processor* p, float a) {
        safely(p, [&](Reader& r) { r.st().general.strokeAlpha = a; });
    };
    p->op_gs_SMask = [](fz_context*, pdf_processor* p, pdf_obj* smask, pdf_obj*, float*, int) {
        // Called without a mask when the dictionary turns it off.
        safely(p, [&](Reader& r) { r.st().general.softMask = smask != nullptr; });
    };
    p->op_gs_OP = [](fz_context*, pdf_processor* p, int b) {
        safely(p, [&](Reader& r) { r.st().general.overprintStroke = b; });
    };
    p->op_gs_op = [](fz_context*, pdf_processor* p, int b) {
        safely(p, [&](Reader& r) { r.st().general.overprintFill = b; });
    };
    p->op_gs_OPM = [](fz_context*, pdf_processor* p, int i) {
        safely(p, [&](Reader& r) { r.st().general.overprintMode = i; });
    };
    p->op_q = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.push(); }); };
    p->op_Q = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.pop(); }); };
    p->op_cm = [](fz_context*, pdf_processor* p, float a, float b, float c, float d, float e,
                   float f) {
        safely(p, [&](Reader& r) {
            // The new matrix comes first: after a scale by 2, a cm that moves by 10 moves by 20 on
            // the page.
            r.st().ctm = Matrix::concat(Matrix {a, b, c, d, e, f}, r.st().ctm);
            // The same product in doubles, from the numbers as written, so that a long chain of cm
            // operators does not gather float rounding.
            r.st().preciseCtm = PreciseMatrix::concat({decimalOf(a), decimalOf(b), decimalOf(c),
                                                          decimalOf(d), decimalOf(e), decimalOf(f)},
                r.st().preciseCtm);
        });
    };
    p->op_m = [](fz_context*, pdf_processor* p, float x, float y) {
        safely(p, [&](Reader& r) { r.moveTo(x, y); });
    };
    p->op_l = [](fz_context*, pdf_processor* p, float x, float y) {
        safely(p, [&](Reader& r) { r.lineTo(x, y); });
    };
    p->op_c = [](fz_context*, pdf_processor* p, float x1, float y1, float x2, float y2, float x3,
                  float y3) {
        safely(p, [&](Reader& r) { r.curveTo({x1, y1}, {x2, y2}, {x3, y3}); });
    };
    p->op_v = [](fz_context*, pdf_processor* p, float x2, float y2, float x3, float y3) {
        // The v operator leaves out the first control point, which is the current point.
        safely(p, [&](Reader& r) { r.curveTo(r.current(), {x2, y2}, {x3, y3}); });
    };
    p->op_y = [](fz_context*, pdf_processor* p, float x1, float y1, float x3, float y3) {
        // The y operator leaves out the second control point, which is the end point.
        safely(p, [&](Reader& r) { r.curveTo({x1, y1}, {x3, y3}, {x3, y3}); });
    };
    p->op_h = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.close(); }); };
    p->op_re = [](fz_context*, pdf_processor* p, float x, float y, float w, float h) {
        safely(p, [&](Reader& r) { r.rect(x, y, w, h); });
    };
    using F = PathObject;
    p->op_S = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::NoFill, true, false); });
    };
    p->op_s = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::NoFill, true, true); });
    };
    p->op_F = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::NonZero, false, false); });
    };
    // f and F mean the same; this has to follow the assignment of op_F.
    p->op_f = p->op_F;
    p->op_fstar = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::EvenOdd, false, false); });
    };
    p->op_B = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::NonZero, true, false); });
    };
    p->op_Bstar = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::EvenOdd, true, false); });
    };
    p->op_b = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::NonZero, true, true); });
    };
    p->op_bstar = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.paint(F::EvenOdd, true, true); });
    };
    p->op_n = [](fz_context*, pdf_processor* p) {
        // Paints nothing, but must still go through paint(): W n is the usual way to set a clip,
        // and the path has to be cleared.
        safely(p, [](Reader& r) { r.paint(F::NoFill, false, false); });
    };
    p->op_W = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.clipNext(false); });
    };
    p->op_Wstar = [](fz_context*, pdf_processor* p) {
        safely(p, [](Reader& r) { r.clipNext(true); });
    };
    p->op_BT = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.beginText(); }); };
    p->op_ET = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.endText(); }); };
    p->op_Tc = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().text.charSpace = v; });
    };
    p->op_Tw = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().text.wordSpace = v; });
    };
    p->op_Tz = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().text.horizontalScale = v; });
    };
    p->op_TL = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().text.leading = v; });
    };
    p->op_Tf = [](fz_context* ctx, pdf_processor* p, const char* name, pdf_font_desc* font,
                   float size) {
        safely(p, [&](Reader& r) {
            State& s = r.st();
            s.text.fontName = name ? name : "";
            s.text.fontSize = size;
            // Only borrowed; the reference that keeps it alive is taken just below, in the font
            // table.
            s.desc = font;
            // The first use of a descriptor keeps it, so its address cannot be reused for another
            // font during the read and is fit to be a key. The dictionary found under the name
            // used at that time stands for it from then on.
            if (font && !r.fonts_.count(font)) {
                pdf_obj* dict = nullptr;
                if (name) {
                    const Object o = r.resource("Font", name);
                    dict = o.isNull() ? nullptr : ObjectAccess::raw(o);
                    // The reference outlives the local Object; readInto gives it back after
                    // loading the font.
                    if (dict)
                        pdf_keep_obj(ctx, dict);
                }
                r.fonts_.emplace(pdf_keep_font(ctx, font), dict);
            }
        });
    };
    p->op_Tr = [](fz_context*, pdf_processor* p, int v) {
        safely(p, [&](Reader& r) { r.st().text.renderMode = v; });
    };
    p->op_Ts = [](fz_context*, pdf_processor* p, float v) {
        safely(p, [&](Reader& r) { r.st().text.rise = v; });
    };
    p->op_Td = [](fz_context*, pdf_processor* p, float x, float y) {
        safely(p, [&](Reader& r) { r.moveText(x, y); });
    };
    p->op_TD = [](fz_context*, pdf_processor* p, float x, float y) {
        safely(p, [&](Reader& r) {
            // TD also sets the leading: TD 0 -14 makes it 14, so a following T* moves down by the
            // same distance.
            r.st().text.leading = -y;
            r.moveText(x, y);
        });
    };
    p->op_Tm = [](fz_context*, pdf_processor* p, float a, float b, float c, float d, float e,
                   float f) {
        safely(p, [&](Reader& r) { r.setTextMatrix({a, b, c, d, e, f}); });
    };
    p->op_Tstar = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.nextLine(); }); };
    p->op_TJ = [](fz_context* ctx, pdf_processor* p, pdf_obj* array) {
        safely(p, [&](Reader& r) {
            // The whole array becomes one text object, with strings and adjustments in their
            // order.
            std::vector<TextPiece> pieces;
            const int n = pdf_array_len(ctx, array);
            for (int i = 0; i < n; ++i) {
                pdf_obj* item = pdf_array_get(ctx, array, i);
                TextPiece piece;
                if (pdf_is_string(ctx, item)) {
                    piece.codes =
                        QByteArray(pdf_to_str_buf(ctx, item), qsizetype(pdf_to_str_len(ctx, item)));
                } else if (pdf_is_number(ctx, item)) {
                    piece.isAdjustment = true;
                    piece.adjustment = pdf_to_real(ctx, item);
                } else {
                    // Anything but a string or a number has no meaning in TJ and is skipped.
                    continue;
                }
                pieces.push_back(std::move(piece));
            }
            r.show(std::move(pieces));
        });
    };
    p->op_Tj = [](fz_context*, pdf_processor* p, char* str, size_t len) {
        safely(p, [&](Reader& r) {
            TextPiece piece;
            piece.codes = QByteArray(str, qsizetype(len));
            r.show({piece});
        });
    };
    p->op_squote = [](fz_context*, pdf_processor* p, char* str, size_t len) {
        safely(p, [&](Reader& r) {
            // The quote operator is T* followed by Tj.
            r.nextLine();
            TextPiece piece;
            piece.codes = QByteArray(str, qsizetype(len));
            r.show({piece});
        });
    };
    p->op_dquote = [](fz_context*, pdf_processor* p, float aw, float ac, char* str, size_t len) {
        safely(p, [&](Reader& r) {
            // Both spacings stay in the text state for the text that follows, as if set by Tw and
            // Tc.
            r.st().text.wordSpace = aw;
            r.st().text.charSpace = ac;
            r.nextLine();
            TextPiece piece;
            piece.codes = QByteArray(str, qsizetype(len));
            r.show({piece});
        });
    };
    p->op_CS = [](fz_context*, pdf_processor* p, const char* name, fz_colorspace*) {
        // The name as written is kept; the MuPDF colour space is not needed for writing it back.
        safely(p, [&](Reader& r) { setSpace(r.st().color.stroke, name); });
    };
    p->op_cs = [](fz_context*, pdf_processor* p, const char* name, fz_colorspace*) {
        safely(p, [&](Reader& r) { setSpace(r.st().color.fill, name); });
    };
    p->op_SC_pattern = [](fz_context*, pdf_processor* p, const char* name, pdf_pattern*, int n,
                           float* color) {
        safely(p, [&](Reader& r) {
            // An uncoloured pattern comes with the components of its underlying colour; for a
            // coloured one the list is empty.
            setColorComponents(r.st().color.stroke, n, color);
            r.st().color.stroke.pattern = name ? name : "";
        });
    };
    p->op_sc_pattern = [](fz_context*, pdf_processor* p, const char* name, pdf_pattern*, int n,
                           float* color) {
        safely(p, [&](Reader& r) {
            setColorComponents(r.st().color.fill, n, color);
            r.st().color.fill.pattern = name ? name : "";
        });
    };
    p->op_SC_shade = [](fz_context*, pdf_processor* p, const char* name, fz_shade*) {
        safely(p, [&](Reader& r) {
            // A shading pattern has no components, but the colour still counts as set, with the
            // pattern's name telling which.
            setColorComponents(r.st().color.stroke, 0, nullptr);
            r.st().color.stroke.pattern = name ? name : "";
        });
    };
    p->op_sc_shade = [](fz_context*, pdf_processor* p, const char* name, fz_shade*) {
        safely(p, [&](Reader& r) {
            setColorComponents(r.st().color.fill, 0, nullptr);
            r.st().color.fill.pattern = name ? name : "";
        });
    };
    p->op_SC_color = [](fz_context*, pdf_processor* p, int n, float* color) {
        safely(p, [&](Reader& r) {
            setColorComponents(r.st().color.stroke, n, color);
            // A plain colour replaces a pattern; the space set by CS stays.
            r.st().color.stroke.pattern.clear();
        });
    };
    p->op_sc_color = [](fz_context*, pdf_processor* p, int n, float* color) {
        safely(p, [&](Reader& r) {
            setColorComponents(r.st().color.fill, n, color);
            r.st().color.fill.pattern.clear();
        });
    };
    p->op_G = [](fz_context*, pdf_processor* p, float g) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.stroke, {g}); });
    };
    p->op_g = [](fz_context*, pdf_processor* p, float g) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.fill, {g}); });
    };
    p->op_RG = [](fz_context*, pdf_processor* p, float a, float b, float c) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.stroke, {a, b, c}); });
    };
    p->op_rg = [](fz_context*, pdf_processor* p, float a, float b, float c) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.fill, {a, b, c}); });
    };
    p->op_K = [](fz_context*, pdf_processor* p, float c, float m, float y, float k) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.stroke, {c, m, y, k}); });
    };
    p->op_k = [](fz_context*, pdf_processor* p, float c, float m, float y, float k) {
        safely(p, [&](Reader& r) { setDeviceColor(r.st().color.fill, {c, m, y, k}); });
    };
    p->op_BI = [](fz_context*, pdf_processor* p, fz_image* image, const char* cs) {
        safely(p, [&](Reader& r) {
            if (image)
                r.inlineImage(image, cs);
        });
    };
    p->op_sh = [](fz_context*, pdf_processor* p, const char* name, fz_shade*) {
        safely(p, [&](Reader& r) {
            // Painted by the sh operator over the current clip, so the object has no outline of
            // its own.
            auto s = std::make_unique<ShadingObject>();
            s->name = name ? name : "";
            s->shading = r.resource("Shading", name);
            r.add(std::move(s));
        });
    };
    p->op_Do_image = [](fz_context*, pdf_processor* p, const char* name, fz_image*) {
        safely(p, [&](Reader& r) {
            auto i = std::make_unique<ImageObject>();
            i->name = name ? name : "";
            // The dictionary entry is taken by name, and the image MuPDF decoded is not used.
            i->xobject = r.resource("XObject", name);
            r.add(std::move(i));
        });
    };
    p->op_Do_form = [](fz_context*, pdf_processor* p, const char* name, pdf_obj* form,
                        pdf_obj* resources) {
        safely(p, [&](Reader& r) {
            auto f = std::make_unique<FormObject>();
            f->name = name ? name : "";
            // The entry found by name is preferred, and the object MuPDF passes in serves when the
            // name leads to nothing.
            Object named = r.resource("XObject", name);
            f->form = named.isNull() ? r.wrap(form) : named;
            const Object m = f->form.get("Matrix");
            // An entry of another length is ignored and the default matrix stays.
            if (m.isArray() && m.size() == 6)
                f->formMatrix = {float(m.at(0).toReal()), float(m.at(1).toReal()),
                    float(m.at(2).toReal()), float(m.at(3).toReal()), float(m.at(4).toReal()),
                    float(m.at(5).toReal())};
            const Object b = f->form.get("BBox");
            if (b.isArray() && b.size() == 4)
                f->bbox = {float(std::min(b.at(0).toReal(), b.at(2).toReal())),
                    float(std::min(b.at(1).toReal(), b.at(3).toReal())),
                    float(std::max(b.at(0).toReal(), b.at(2).toReal())),
                    float(std::max(b.at(1).toReal(), b.at(3).toReal()))};
            Object res = f->form.get("Resources");
            // A form without resources of its own uses the ones MuPDF resolved for it.
            if (res.isNull())
                res = r.wrap(resources);
            FormObject* raw = r.add(std::move(f));
            // The content is read later, in readInto, with these resources; until then the form's
            // object list is empty.
            r.forms.push_back({raw, res});
        });
    };
    // Marked points enclose no objects, so there is nothing to record; MuPDF passes over an
    // operator without a callback.
    p->op_MP = nullptr;
    p->op_DP = nullptr;
    p->op_BMC = [](fz_context*, pdf_processor* p, const char* tag) {
        safely(p, [&](Reader& r) { r.beginMark(tag, nullptr); });
    };
    p->op_BDC = [](fz_context*, pdf_processor* p, const char* tag, pdf_obj* raw, pdf_obj*) {
        safely(p, [&](Reader& r) { r.beginMark(tag, raw); });
    };
    p->op_EMC = [](fz_context*, pdf_processor* p) { safely(p, [](Reader& r) { r.endMark(); }); };
}

// Reads one stream into `out` in three steps: MuPDF runs the callbacks, the fonts are loaded and
// handed to the texts, then each form found is read by a recursive call. `open` holds the numbers
// of the streams being read from the outermost down to this one.
void readInto(const Document& document, const Object& contents, const Object& resources,
    PageObjectList& out, int depth, std::unordered_set<int>& open)
{
    auto core = detail::coreOf(document);
    // Held until the function returns, nested reads included. These take it again on the same
    // thread, so it has to allow that.
    detail::DocLock lock(core);
    out.resources = resources;
    pdf_obj* res = resources.isNull() ? nullptr : ObjectAccess::raw(resources.resolved());
    pdf_obj* stm = ObjectAccess::raw(contents);
    Reader reader(document, core, res, out);
    // With no contents the list stays empty but has its resources.
    if (stm) {
        Reader* rp = &reader;
        detail::guarded([&](fz_context* ctx) {
            pdf_processor* proc = nullptr;
            // Assigned inside fz_try and used in fz_always; without this its value would be
            // undefined after the longjmp of an error.
            fz_var(proc);
            fz_try(ctx)
            {
                proc = static_cast<pdf_processor*>(pdf_new_processor(ctx, sizeof(Processor)));
                // Has to be set before processing starts, as each callback goes through it.
                reinterpret_cast<Processor*>(proc)->reader = rp;
                installCallbacks(proc);
                proc->usage = nullptr;
                pdf_process_contents(ctx, proc, lock.doc(), res, stm, nullptr);
                // Closing belongs to a run that came to its end; dropping, in fz_always, happens
                // either way.
                pdf_close_processor(ctx, proc);
            }
            fz_always(ctx)
            {
                pdf_drop_processor(ctx, proc);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        });
    }
    // Fonts by dictionary, loaded once per read.
    std::unordered_map<pdf_font_desc*, std::shared_ptr<PdfFont>> loaded;
    for (auto& [desc, dict] : reader.fonts_) {
        if (dict) {
            // Several texts set in one font share the PdfFont loaded here.
            loaded[desc] = PdfFont::load(document, ObjectAccess::borrow(dict, core));
            pdf_drop_obj(Context::ctx(), dict);
            dict = nullptr;
        }
    }
    // A descriptor whose dictionary was not found has no entry, and its texts keep the font they
    // had, though their glyphs and advances were measured.
    for (auto& [text, desc] : reader.texts) {
        auto it = loaded.find(desc);
        if (it != loaded.end())
            text->text.font = it->second;
    }
    for (auto& [text, desc] : reader.clipTexts) {
        auto it = loaded.find(desc);
        if (it != loaded.end())
            text->text.font = it->second;
    }
    for (const PendingForm& pf : reader.forms) {
        const int number = pf.form->form.objectNumber();
        // A direct form has no number to recognise it by, so for it the depth limit alone ends a
        // cycle.
        if (depth >= kMaxFormDepth || (number && open.count(number)))
            continue;  // a form drawing itself: its objects are not read again
        // Removed again after the read: a form drawn twice side by side is read twice, each time
        // into its own object, and only one inside itself is skipped.
        if (number)
            open.insert(number);
        try {
            readInto(document, pf.form->form, pf.resources, pf.form->content, depth + 1, open);
        } catch (const PdfError&) {
            // A form that cannot be read is drawn as it is; the page's other objects stay.
            pf.form->content = PageObjectList();
            // The objects read before the error are dropped, not left as half a form. The
            // resources are kept with the empty list.
            pf.form->content.resources = pf.resources;
        }
        if (number)
            open.erase(number);
    }
}

}  // namespace

PageObjectList readContentObjects(
    const Document& document, const Object& contents, const Object& resources)
{
    PageObjectList list;
    std::unordered_set<int> open;
    // The outermost stream counts as open too, so a form read on its own that draws itself is not
    // read a second time.
    if (contents.objectNumber())
        open.insert(contents.objectNumber());
    readInto(document, contents, resources, list, 0, open);
    return list;
}

PageObjectList readPageObjects(const Document& document, int pageIndex)
{
    const Object page = pageDictionary(document, pageIndex);
    // /Contents is taken from the page itself, as it is not inherited, while the resources may
    // come from an ancestor in the page tree.
    return readContentObjects(document, page.get("Contents"), pageResources(document, pageIndex));
}

}  // namespace qx::pdfcore
