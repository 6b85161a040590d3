// The theme's images: nine-grid renderers (frames side by side, drawn by stretching the sides and
// the centre) and image strips (frames stacked top to bottom). An image that is missing leaves
// its renderer empty, and an empty renderer draws nothing.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QPainter;

namespace qx::ui {

// Loads an image of the program's theme by resource number; null when there is none.
using ThemeImageLoader = std::function<QImage(int resourceId)>;
// The loader of the images that ship with the program (":/qx/theme/<id>.png").
QImage loadThemeImage(int resourceId);

// `image` with every frame of `frameWidth` mirrored left to right in place (frame order kept).
QImage mirrorFrames(const QImage& image, int frameWidth);

}  // namespace qx::ui

struct CFX_ControlRendererParams {
    int resourceId = 0;
    QRect frameRect;  // one frame
    QMargins corners;
    QMargins sides;                     // empty: the corners
    QRect interior;                     // empty: the frame less the corners
    std::optional<QColor> transparent;  // none: drawn with the image's alpha
    bool alpha = false;
};

class CFX_ControlRenderer {
public:
    // Loads the image (flipped top to bottom when asked). With `rightToLeft`, a 32-bit image
    // without a transparent colour is mirrored left to right. Always true: a missing image
    // leaves the renderer empty.
    bool Create(const CFX_ControlRendererParams& params, bool flip,
        const qx::ui::ThemeImageLoader& load, bool rightToLeft);
    void CleanUp();
    // Mirrors every frame left to right.
    void Mirror();

    bool IsValid() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    const CFX_ControlRendererParams& Params() const { return m_params; }
    int FrameCount() const;
    bool IsFlipped() const { return m_flipped; }

    // Draws frame `frame` over `target` by nine-grid stretching; nothing for an empty renderer or a
    // frame past the image.
    void Draw(QPainter* painter, const QRect& target, int frame = 0, int alpha = 255) const;

private:
    CFX_ControlRendererParams m_params;
    QImage m_image;
    bool m_flipped = false;
};

// An image strip: frames of one size stacked top to bottom.
class CFX_ImageStrip {
public:
    // False when the image is missing.
    bool Load(int resourceId, QSize frameSize, const qx::ui::ThemeImageLoader& load);
    bool IsValid() const { return !m_image.isNull(); }
    QSize FrameSize() const { return m_frameSize; }
    int Count() const;
    const QImage& Image() const { return m_image; }
    // Draws frame `index` at the top left of `target` (centred when target is larger); nothing for
    // a missing frame.
    void Draw(QPainter* painter, const QRect& target, int index) const;

private:
    QImage m_image;
    QSize m_frameSize;
};
