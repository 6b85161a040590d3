/*
 * Loads theme bitmaps from the program's resources and paints frames cut from them.
 * CFX_ControlRenderer takes frames lying side by side and stretches one over a target in nine
 * parts, while CFX_ImageStrip takes frames stacked from top to bottom and paints one at its own
 * size. Create or Load must come first; without an image the frame counts are 0 and drawing does
 * nothing.
 */
#include "ui/theme_renderer.h"

#include <QFile>
#include <QPainter>

QImage qx::ui::loadThemeImage(int resourceId)
{
    const QString path = QStringLiteral(":/qx/theme/%1.png").arg(resourceId);
    if (!QFile::exists(path))
        return {};
    QImage image(path);
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

QImage qx::ui::mirrorFrames(const QImage& image, int frameWidth)
{
    if (image.isNull() || frameWidth <= 0)
        return image;
    // Pixels are read from the input and written to a copy, so none is overwritten before it is
    // read.
    QImage out = image.copy();
    // Each frame is mirrored in its own place, so frame numbers keep their meaning: with frames of
    // 3, columns 0 1 2 3 4 5 become 2 1 0 5 4 3. Columns left over after the last whole frame stay
    // as they are.
    for (int x0 = 0; x0 + frameWidth <= image.width(); x0 += frameWidth) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < frameWidth; ++x)
                out.setPixel(x0 + x, y, image.pixel(x0 + frameWidth - 1 - x, y));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// CFX_ControlRenderer

void CFX_ControlRenderer::CleanUp()
{
    m_image = QImage();
    m_params = {};
    m_flipped = false;
}

bool CFX_ControlRenderer::Create(const CFX_ControlRendererParams& params, bool flip,
    const qx::ui::ThemeImageLoader& load, bool rightToLeft)
{
    CleanUp();
    m_params = params;
    m_flipped = flip;
    QImage image = load ? load(params.resourceId) : QImage();
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        if (flip)
            image = image.mirrored(false, true);
        if (params.transparent) {
            // Alpha is left out of the comparison, and a matching pixel becomes fully transparent.
            const QRgb key = params.transparent->rgb() & 0xFFFFFFu;
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((line[x] & 0xFFFFFFu) == key)
                        line[x] = 0;
            }
        } else if (rightToLeft && image.depth() == 32) {
            image = qx::ui::mirrorFrames(image, params.frameRect.width());
        }
        m_image = image;
    }
    // The defaults are filled in before the flip, so that they are turned over together with the
    // given values. Copying the corners after their swap would have the sides swapped back.
    if (m_params.sides.isNull())
        m_params.sides = m_params.corners;
    if (m_params.interior.isEmpty())
        m_params.interior = m_params.frameRect.marginsRemoved(m_params.corners);
    if (flip) {
        auto swapTopBottom = [](QMargins& m) {
            const int top = m.top();
            m.setTop(m.bottom());
            m.setBottom(top);
        };
        swapTopBottom(m_params.corners);
        swapTopBottom(m_params.sides);
        // The distances above and below the interior change places. In a frame of rows 0 to 19, an
        // interior of rows 2 to 14 moves to 0 + 19 - 14 = 5 and ends at 17.
        const QRect& f = m_params.frameRect;
        QRect& in = m_params.interior;
        in = QRect(in.left(), f.top() + f.bottom() - in.bottom(), in.width(), in.height());
    }
    // A missing image is not reported here; it shows as a FrameCount of 0.
    return true;
}

void CFX_ControlRenderer::Mirror()
{
    m_image = qx::ui::mirrorFrames(m_image, m_params.frameRect.width());
}

int CFX_ControlRenderer::FrameCount() const
{
    const int w = m_params.frameRect.width();
    // A rest narrower than a frame is not counted: an image 100 wide with frames of 30 has 3.
    return m_image.isNull() || w <= 0 ? 0 : m_image.width() / w;
}

void CFX_ControlRenderer::Draw(QPainter* painter, const QRect& target, int frame, int alpha) const
{
    if (!painter || m_image.isNull() || target.isEmpty() || frame < 0 || frame >= FrameCount())
        return;
    const int fw = m_params.frameRect.width();
    const int fh = std::min(m_params.frameRect.height(), m_image.height());
    const QRect src(frame * fw, 0, fw, fh);
    // The right corner gets at most what the left one leaves: a target 10 wide with margins 3 and
    // 8 uses 3 and 7, and the middle column is empty.
    const QMargins m = m_params.corners;
    // Corners never take more than half of the target.
    const int l = std::min(m.left(), target.width() / 2),
              r = std::min(m.right(), target.width() - l);
    const int t = std::min(m.top(), target.height() / 2),
              b = std::min(m.bottom(), target.height() - t);
    // Four edges bound three bands, each running up to but not including the next edge. Frame 1,
    // 20 wide with margins of 4, gives 20, 24, 36 and 40. QRect's right and bottom are inclusive,
    // hence the added 1 here and the subtracted 1 in the loop.
    const int sx[4] = {
        src.left(), src.left() + m.left(), src.right() + 1 - m.right(), src.right() + 1};
    const int sy[4] = {
        src.top(), src.top() + m.top(), src.bottom() + 1 - m.bottom(), src.bottom() + 1};
    const int dx[4] = {
        target.left(), target.left() + l, target.right() + 1 - r, target.right() + 1};
    const int dy[4] = {
        target.top(), target.top() + t, target.bottom() + 1 - b, target.bottom() + 1};
    const qreal opacity = painter->opacity();
    // Alpha runs from 0 to 255 and scales the painter's present opacity, so 128 on a painter at
    // 0.5 gives about 0.25. The old value is put back at the end.
    painter->setOpacity(opacity * alpha / 255.0);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            const QRect d(QPoint(dx[col], dy[row]), QPoint(dx[col + 1] - 1, dy[row + 1] - 1));
            // A margin of zero or a small target leaves some bands empty, and these are skipped.
            if (s.isEmpty() || d.isEmpty())
                continue;
            painter->drawImage(d, m_image, s);
        }
    }
    painter->setOpacity(opacity);
}

// ---------------------------------------------------------------------------------------------
// CFX_ImageStrip

bool CFX_ImageStrip::Load(int resourceId, QSize frameSize, const qx::ui::ThemeImageLoader& load)
{
    // The frame size is kept even when loading fails; Count still gives 0 because the image is
    // null.
    m_frameSize = frameSize;
    m_image = load ? load(resourceId) : QImage();
    if (!m_image.isNull())
        m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    return !m_image.isNull();
}

int CFX_ImageStrip::Count() const
{
    return m_image.isNull() || m_frameSize.height() <= 0 ? 0
                                                         : m_image.height() / m_frameSize.height();
}

void CFX_ImageStrip::Draw(QPainter* painter, const QRect& target, int index) const
{
    if (!painter || index < 0 || index >= Count())
        return;
    const QRect src(0, index * m_frameSize.height(), m_frameSize.width(), m_frameSize.height());
    QRect dst(QPoint(), m_frameSize);
    dst.moveCenter(target.center());
    // A target smaller than the frame in either direction gets the frame at its top left corner,
    // unscaled, so the frame reaches past the target's right or bottom edge.
    if (target.width() < m_frameSize.width() || target.height() < m_frameSize.height())
        dst.moveTopLeft(target.topLeft());
    painter->drawImage(dst, m_image, src);
}
