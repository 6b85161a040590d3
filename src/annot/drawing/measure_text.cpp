/*
 * Computes a length or an area from the annotation's coordinates, scales it by the "Measure" ratio
 * and writes it into the second line of "Contents". The first line is the user's own text and is
 * carried over, as is what follows the old number. Without a usable "Measure" the routines return
 * the plain value in page units and leave "Contents" alone.
 */
#include "annot/drawing/measure_text.h"

#include "annot/annot.h"
#include "annot/drawing/drawing_utils.h"
#include "host/app.h"
#include "pdfcore/object.h"

#include <cmath>
#include <vector>

using qx::pdfcore::Object;

namespace {

struct Point2 {
    double x = 0;
    double y = 0;
};

// An odd count of numbers gives the last point a y of 0: [10 20 30] becomes (10, 20) and (30, 0).
// A missing or non-array entry gives no points.
std::vector<Point2> verticesOf(const Object& dict)
{
    std::vector<Point2> points;
    const Object v = dict.get("Vertices");
    if (!v.isArray())
        return points;
    for (int i = 0; i < v.size(); i += 2)
        points.push_back({v.at(i).toReal(), i + 1 < v.size() ? v.at(i + 1).toReal() : 0.0});
    return points;
}

// The unit and the ratio (first number, second number, units of the first unit per inch) of
// "Measure"; false without a first "D" entry.
bool measureOf(const Object& dict, QString* unit, float* p, float* q, float* f)
{
    const Object measure = dict.get("Measure");
    const Object d = measure.isDictionary() ? measure.get("D") : Object();
    if (!d.isArray() || d.size() < 1 || !d.at(0).isDictionary())
        return false;
    *unit = d.at(0).get("U").toText();
    *p = *q = *f = 1;
    // All three numbers are 1 beforehand, so one that the parser does not write stays neutral in
    // the scaling.
    ParseMeasureRatio(measure.get("R").toText(), p, q, f);
    return true;
}

QString number(IPDE_App* app, double value, const char* format)
{
    QString text = QString::asprintf(format, value);
    if (app)
        app->LocalizeDecimalSeparator(&text, 0);
    return text;
}

// The text after the first blank of `text`, leading blanks trimmed; empty without a blank.
QString afterFirstBlank(const QString& text)
{
    const int blank = int(text.indexOf(u' '));
    if (blank < 0)
        return {};
    QString rest = text.mid(blank + 1);
    while (rest.startsWith(u' '))
        rest.remove(0, 1);
    return rest;
}

void store(CPDE_Annot* annot, const QString& text)
{
    annot->GetAnnotDict().remove("Contents");
    annot->SetContents(text);
}

}  // namespace

float UpdateLengthMeasureContents(IPDE_App* app, CPDE_Annot* annot)
{
    if (!annot)
        return 0;
    const Object dict = annot->GetAnnotDict();
    double length = 0;
    const std::vector<Point2> points = verticesOf(dict);
    // A "Vertices" array takes precedence over "L" even when it is empty or has a single point;
    // the length is then 0.
    if (dict.get("Vertices").isArray()) {
        for (size_t i = 1; i < points.size(); ++i)
            length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    } else if (const Object l = dict.get("L"); l.isArray() && l.size() >= 4) {
        length =
            std::hypot(l.at(2).toReal() - l.at(0).toReal(), l.at(3).toReal() - l.at(1).toReal());
    }
    QString unit;
    float p = 1, q = 1, f = 1;
    if (!measureOf(dict, &unit, &p, &q, &f))
        return float(length);
    // A text without a line feed is kept as the first line; the unit after the number stays.
    const QString old = annot->GetContents();
    const int feed = int(old.indexOf(u'\n'));
    const QString first = feed < 0 ? old : old.left(feed);
    // "Wall\n12.00 ft" splits into the first line "Wall" and the rest "ft": the old number is
    // dropped and its unit kept.
    QString rest = feed < 0 ? QString() : afterFirstBlank(old.mid(feed + 1));
    double value = length;
    QString text;
    if (std::fabs(p) > 1e-7) {
        // Dividing by 72 turns page units into inches. With p = 1, q = 10 and f = 1, a length of
        // 144 gives 1 * 10 * 144 / 72 = 20, written as "20.00 ". A p near zero cannot be divided
        // by and takes the other branch.
        value = double(f) * q * length / (double(p) * 72);
        text = number(app, value, "%.2f ");
        if (rest.isEmpty())
            rest = unit;
    } else {
        // The unit is written here; the old one after it would double it.
        text = number(app, 0, "%.2f ") + unit;
        rest.clear();
    }
    store(annot, first + u'\n' + text + rest);
    return float(value);
}

float UpdateAreaMeasureContents(IPDE_App* app, CPDE_Annot* annot)
{
    if (!annot)
        return 0;
    const Object dict = annot->GetAnnotDict();
    // The shoelace sum over the closed outline.
    const std::vector<Point2> points = verticesOf(dict);
    double twice = 0;
    // The modulo joins the last point to the first. The square (0,0), (2,0), (2,2), (0,2) adds 0 +
    // 4 + 4 + 0 = 8, so its area is 4. The sum is negative for the opposite winding, hence the
    // absolute value; fewer than three points give 0.
    for (size_t i = 0; i < points.size(); ++i) {
        const Point2& a = points[i];
        const Point2& b = points[(i + 1) % points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    const double area = std::fabs(twice) / 2;
    QString unit;
    float p = 1, q = 1, f = 1;
    if (!measureOf(dict, &unit, &p, &q, &f))
        return float(area);
    const QString old = annot->GetContents();
    const int feed = int(old.indexOf(u'\n'));
    const QString first = feed < 0 ? old : old.left(feed);
    QString rest = feed < 0 ? QString() : old.mid(feed + 1);
    // A second line without a blank is kept whole instead of being emptied.
    if (rest.contains(u' '))
        rest = afterFirstBlank(rest);
    double value = area;
    QString text;
    if (std::fabs(p) > 1e-8) {
        // The length scale is applied twice because an area grows with its square: with p = 1, q =
        // 10 and f = 1, a 72 by 72 square (5184) becomes 5184 * (10 / 72)^2 = 100.
        const double scale = double(q) * f / (double(p) * 72);
        value = area * scale * scale;
        // This leaves two blanks after the number; afterFirstBlank trims the extra one on the next
        // update, so they do not pile up.
        text = number(app, value, "%.2f ") + u' ';
    } else {
        text = number(app, 0, "%.2f ") + QStringLiteral("sq");
        if (unit != u"custom")
            text += u' ' + unit;
    }
    store(annot, first + u'\n' + text + rest);
    return float(value);
}
