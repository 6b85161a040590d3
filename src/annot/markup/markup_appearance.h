// CPDE_MarkupAnnotAppearance: reads and writes the appearance streams (/AP /N, /R, /D, each a
// stream or a dictionary of state streams) of one annotation for one rebuild.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QList>

// What WriteAppearance needs besides the content. Rectangles are x0 left, x1 right, y0 bottom,
// y1 top.
struct MarkupAppearanceParams {
    qx::pdfcore::Rect bbox;
    int hasMatrix = 0;  // nonzero: `matrix` is written; else the box's corner moves to the origin
    qx::pdfcore::Matrix matrix;
    QList<QByteArray> procSets {"PDF"};
    QByteArray gsName;  // resource name of the ExtGState
    float opacity = 1;  // "CA" and "ca"
    int hasFonts = 0;
    QByteArray fontName;       // filled in when empty
    qx::pdfcore::Object font;  // the font dictionary, or null
    QByteArray fontName2;
    qx::pdfcore::Object font2;
    int reserved = 0;
};

// Appearance modes: 0 normal "N", 1 rollover "R", 2 down "D"; other values select nothing.
class CPDE_MarkupAnnotAppearance {
public:
    CPDE_MarkupAnnotAppearance(const qx::pdfcore::Object& annot, const qx::pdfcore::Document& doc);
    virtual ~CPDE_MarkupAnnotAppearance() = default;

    // The stream of the mode: the entry itself when a stream, its state's stream when a
    // dictionary of states; null otherwise.
    qx::pdfcore::Object GetAppearanceStream(int mode, const QByteArray& state) const;
    // Links the stream object `number` under the mode (and state). FALSE, changing nothing, when
    // there is no such stream or the entry is a dictionary of states and `state` is empty.
    BOOL SetAppearanceStream(int number, int mode, const QByteArray& state);
    // As SetAppearanceStream, first making a direct stream an indirect object.
    BOOL SetAppearanceStreamObject(
        const qx::pdfcore::Object& stream, int mode, const QByteArray& state);
    // Write /BBox or /Matrix into every held stream, every state's stream included.
    int SetBBox(const qx::pdfcore::Rect& rect);
    int SetMatrix(const qx::pdfcore::Matrix& matrix);
    // Builds or refreshes the form XObject of the mode and state with `content`.
    BOOL WriteAppearance(const char* content, int length, MarkupAppearanceParams* params, int mode,
        const QByteArray& state);

private:
    qx::pdfcore::Object* entry(int mode);
    template <typename F> void forEachStream(F&& f);

    qx::pdfcore::Object m_normal;
    qx::pdfcore::Object m_rollover;
    qx::pdfcore::Object m_down;
    qx::pdfcore::Document m_doc;
    qx::pdfcore::Object m_annot;
};
