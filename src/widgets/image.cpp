/*
 * Turns an image form into content-stream text that paints it, clipped, in the window's client
 * rectangle. The base class writes the stream and asks two virtual methods for scale and offset;
 * the icon class overrides these with values worked out from its fit dictionary. The icon's offset
 * depends on its scaled size, so its offset method calls its scale method. Nothing is cached, so
 * each request reads the dictionaries again.
 */
#include "widgets/image.h"

#include <algorithm>
#include <cmath>

using qx::pdfcore::Object;
using qx::widgets::StreamText;

namespace {

bool hasDictionary(const Object& stream)
{
    return stream.isStream() || stream.isDictionary();
}

}  // namespace

void CPWL_Image::GetImageSize(float& width, float& height) const
{
    // Zeroed first, so the early returns report an empty size. A /BBox of [10 20 110 70] gives 100
    // by 50.
    width = height = 0;
    if (!hasDictionary(m_stream))
        return;
    const Object box = m_stream.get("BBox");
    if (!box.isArray() || box.size() < 4)
        return;
    width = float(box.at(2).toReal() - box.at(0).toReal());
    height = float(box.at(3).toReal() - box.at(1).toReal());
}

PWL_Matrix CPWL_Image::GetImageMatrix() const
{
    PWL_Matrix m {1, 0, 0, 1, 0, 0};
    if (!hasDictionary(m_stream))
        return m;
    const Object array = m_stream.get("Matrix");
    if (!array.isArray() || array.size() < 6)
        return m;
    return {float(array.at(0).toReal()), float(array.at(1).toReal()), float(array.at(2).toReal()),
        float(array.at(3).toReal()), float(array.at(4).toReal()), float(array.at(5).toReal())};
}

QByteArray CPWL_Image::GetImageResourceName() const
{
    if (!hasDictionary(m_stream))
        return {};
    return QByteArray::fromStdString(m_stream.get("Name").toName());
}

void CPWL_Image::GetScale(float& x, float& y)
{
    x = y = 1.0f;
}

void CPWL_Image::GetImageOffset(float& x, float& y)
{
    x = y = 0;
}

// Gives empty bytes without a /Name, since Do needs a resource to call. The clip is set before
// either cm, so it stays in unscaled window coordinates. The later cm acts on the form first:
// image matrix, then scale, then the move.
QByteArray CPWL_Image::GetImageAppStream()
{
    const QByteArray name = GetImageResourceName();
    if (!hasDictionary(m_stream) || name.isEmpty())
        return {};
    const PWL_FloatRect client = GetClientRect();
    const PWL_Matrix m = GetImageMatrix();
    float sx = 1, sy = 1, ox = 0, oy = 0;
    GetScale(sx, sy);
    GetImageOffset(ox, oy);
    StreamText s;
    s << "q\n"
      << client.x0 << " " << client.y0 << " " << (client.x1 - client.x0) << " "
      << (client.y1 - client.y0) << " re W n\n"
      << sx << " 0 0 " << sy << " " << (client.x0 + ox) << " " << (client.y0 + oy) << " cm\n"
      << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.e << " " << m.f << " cm\n"
      << "0 g 0 G 1 w /" << name << " Do\nQ\n";
    return s.bytes();
}

void CPWL_Icon::GetIconPosition(float& x, float& y) const
{
    x = y = 0;
    if (!m_hasFit || !m_fit.isDictionary())
        return;
    const Object a = m_fit.get("A");
    if (!a.isArray())
        return;
    if (a.size() >= 1)
        x = float(a.at(0).toReal());
    if (a.size() >= 2)
        y = float(a.at(1).toReal());
}

int CPWL_Icon::GetScaleMethod() const
{
    if (!m_hasFit || !m_fit.isDictionary())
        return 0;
    const std::string sw = m_fit.contains("SW") ? m_fit.get("SW").toName() : std::string("A");
    if (sw == "B")
        return 1;
    if (sw == "S")
        return 2;
    if (sw == "N")
        return 3;
    return 0;
}

bool CPWL_Icon::IsProportionalScale() const
{
    // No record at all means free scaling, while a record with a null dictionary counts as
    // proportional, as does one without /S.
    if (!m_hasFit)
        return false;
    if (!m_fit.isDictionary())
        return true;
    const std::string s = m_fit.contains("S") ? m_fit.get("S").toName() : std::string("P");
    return s != "A";
}

void CPWL_Icon::GetScale(float& x, float& y)
{
    x = y = 1.0f;
    if (!hasDictionary(GetImageStream()))
        return;
    const PWL_FloatRect client = GetClientRect();
    const float cw = client.x1 - client.x0, ch = client.y1 - client.y0;
    float iw = 0, ih = 0;
    GetImageSize(iw, ih);
    // The floor of 1 keeps an empty box from dividing by zero.
    const float fx = cw / std::max(iw, 1.0f), fy = ch / std::max(ih, 1.0f);
    switch (GetScaleMethod()) {
    case 0:
        x = fx;
        y = fy;
        break;
    case 1:
        if (iw > cw)
            x = fx;
        if (ih > ch)
            y = fy;
        break;
    case 2:
        if (iw < cw)
            x = fx;
        if (ih < ch)
            y = fy;
        break;
    default:
        break;
    }
    // The smaller factor serves both axes: 200 by 50 in a client of 100 by 50 gives 0.5 and 1
    // under method 0, so both become 0.5. Under method 2 an axis that needs no growth stays at 1
    // and holds the other back.
    if (IsProportionalScale())
        x = y = std::min(x, y);
}

void CPWL_Icon::GetImageOffset(float& x, float& y)
{
    float px = 0, py = 0, iw = 0, ih = 0, sx = 1, sy = 1;
    GetIconPosition(px, py);
    GetImageSize(iw, ih);
    GetScale(sx, sy);
    const PWL_FloatRect client = GetClientRect();
    // A 40-wide icon at scale 1 in a 100-wide client with px 0.5 starts at 30. An oversized icon
    // gives a negative offset at that px, and the clip trims it.
    x = (client.x1 - client.x0 - iw * sx) * px;
    y = (client.y1 - client.y0 - ih * sy) * py;
}
