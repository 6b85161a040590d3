/*
 * Reads and rewrites the operators of a default-appearance string, in which operands stand before
 * their operator, as in "/Helv 12 Tf". Nothing parsed is kept: the readers split the text into
 * words again on each call, look for the operator word and take the words in front of it. The
 * writers build a new piece of text and put it in place of the old piece, or append it when the
 * string has no such operator. Colour readers share one table of fill and stroke operators.
 */
#include "annot/markup/def_appearance.h"

#include "pdfcore/content_words.h"
#include "pdfcore/number_format.h"

#include <algorithm>
#include <vector>

using qx::pdfcore::ContentWord;

namespace {

// The index of the first `op` preceded by at least `operands` words, or -1.
int findOperator(const std::vector<ContentWord>& words, const QByteArray& op, int operands)
{
    // Starting at `operands` keeps `at - operands` from falling below zero, so callers index the
    // operand words without a check of their own.
    for (int i = operands; i < int(words.size()); ++i)
        if (words[size_t(i)].text == op)
            return i;
    return -1;
}

float number(const ContentWord& word)
{
    // toFloat answers 0 for text that is not a number, so a malformed operand counts as 0.
    return word.text.toFloat();
}

struct ColorOp {
    const char* fill;
    const char* stroke;
    int operands;
};
// The row order matters twice. GetColor reports row index + 1 as the colour type, which must match
// kDAColorGray to kDAColorCMYK. It also sets the precedence: in "1 0 0 rg 0.5 g" the gray operator
// wins, although it comes later.
constexpr ColorOp kColorOps[] = {{"g", "G", 1}, {"rg", "RG", 3}, {"k", "K", 4}};

QByteArray num(float value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatFloat(value));
}

}  // namespace

BOOL CPDE_MarkupAnnotDefAppearance::HasOperator(const QByteArray& op, int operands) const
{
    if (m_text.isEmpty())
        return 0;
    return findOperator(qx::pdfcore::splitContentWords(m_text), op, operands) >= 0;
}

QByteArray CPDE_MarkupAnnotDefAppearance::GetOperatorString(
    const QByteArray& op, int operands) const
{
    const auto words = qx::pdfcore::splitContentWords(m_text);
    const int at = findOperator(words, op, operands);
    if (at < 0)
        return {};
    // Everything before the operator is included, so "0 g /Helv 12 Tf" comes back whole for "Tf";
    // SetDefaultAppearanceFont cuts the front off itself.
    return m_text.left(words[size_t(at)].end);
}

void CPDE_MarkupAnnotDefAppearance::GetFont(QByteArray* name, float* size) const
{
    if (name)
        name->clear();
    if (size)
        *size = 0;
    const auto words = qx::pdfcore::splitContentWords(m_text);
    const int at = findOperator(words, "Tf", 2);
    if (at < 0)
        return;
    if (name)
        *name = words[size_t(at - 2)].text.mid(1);
    if (size)
        *size = number(words[size_t(at - 1)]);
}

void CPDE_MarkupAnnotDefAppearance::GetTextLeading(float* leading) const
{
    if (m_text.isEmpty() || !leading)
        return;
    *leading = 0;
    const auto words = qx::pdfcore::splitContentWords(m_text);
    const int at = findOperator(words, "Tl", 1);
    if (at >= 0)
        *leading = number(words[size_t(at - 1)]);
}

BOOL CPDE_MarkupAnnotDefAppearance::HasColor(BOOL stroke) const
{
    for (const ColorOp& op : kColorOps)
        if (HasOperator(stroke ? op.stroke : op.fill, op.operands))
            return 1;
    return 0;
}

QByteArray CPDE_MarkupAnnotDefAppearance::GetColorString(BOOL stroke) const
{
    const auto words = qx::pdfcore::splitContentWords(m_text);
    for (const ColorOp& op : kColorOps) {
        const int at = findOperator(words, stroke ? op.stroke : op.fill, op.operands);
        if (at < 0)
            continue;
        QByteArrayList parts;
        for (int i = at - op.operands; i <= at; ++i)
            parts << words[size_t(i)].text;
        return parts.join(' ');
    }
    return {};
}

void CPDE_MarkupAnnotDefAppearance::GetColor(COLORREF* color, int* colorType, BOOL stroke) const
{
    if (m_text.isEmpty())
        return;
    const auto words = qx::pdfcore::splitContentWords(m_text);
    for (int kind = 0; kind < 3; ++kind) {
        const ColorOp& op = kColorOps[kind];
        const int at = findOperator(words, stroke ? op.stroke : op.fill, op.operands);
        if (at < 0)
            continue;
        float v[4] = {};
        for (int i = 0; i < op.operands; ++i)
            v[i] = number(words[size_t(at - op.operands + i)]);
        int r = 0;
        int g = 0;
        int b = 0;
        if (kind == 0) {
            // The conversion truncates: 0.5 * 255 is 127.5 and gives 127.
            r = g = b = int(v[0] * 255);
        } else if (kind == 1) {
            r = int(v[0] * 255);
            g = int(v[1] * 255);
            b = int(v[2] * 255);
        } else {
            // Black is added to each ink and the sum capped at 1, so no channel goes negative: "0
            // 1 1 0 k" gives red 255, green 0, blue 0.
            r = int((1 - std::min(1.0f, v[0] + v[3])) * 255);
            g = int((1 - std::min(1.0f, v[1] + v[3])) * 255);
            b = int((1 - std::min(1.0f, v[2] + v[3])) * 255);
        }
        if (colorType)
            *colorType = kind + 1;
        if (color)
            *color = MakeColorRef(r, g, b);
        return;
    }
}

void CPDE_MarkupAnnotDefAppearance::SetColor(COLORREF color, int colorType, BOOL stroke)
{
    const QByteArray old = GetColorString(stroke);
    const float r = float(color & 0xff) / 255;
    const float g = float((color >> 8) & 0xff) / 255;
    const float b = float((color >> 16) & 0xff) / 255;
    QByteArray text;
    if (colorType == kDAColorGray) {
        text = ' ' + num(0.3f * r + 0.59f * g + 0.11f * b) + (stroke ? " G" : " g");
    } else if (colorType == kDAColorRGB) {
        text = ' ' + num(r) + ' ' + num(g) + ' ' + num(b) + (stroke ? " RG" : " rg");
    } else if (colorType == kDAColorCMYK) {
        // Black is the part common to all three inks and is subtracted from each without
        // rescaling, which GetColor undoes by adding it back. Red 255, 0, 0 gives k = 0 and inks
        // 0, 1, 1; black gives k = 1 and inks 0, 0, 0.
        const float k = std::min({1 - r, 1 - g, 1 - b});
        text = ' ' + num(1 - r - k) + ' ' + num(1 - g - k) + ' ' + num(1 - b - k) + ' ' + num(k) +
            (stroke ? " K" : " k");
    }
    if (!old.isEmpty())
        m_text.replace(old, text);
    else
        m_text += text;
}

void SetDefaultAppearanceFont(
    CPDE_MarkupAnnotDefAppearance* da, const QByteArray& fontName, float size)
{
    if (!da || fontName.isEmpty())
        return;
    QByteArray old = da->GetOperatorString("Tf", 2);
    // Drops what precedes the font name, so that a colour in front of it survives the replacement:
    // "0 g /Helv 12 Tf" is cut to "/Helv 12 Tf".
    if (old.indexOf('/', 1) > 0)
        old = old.mid(old.lastIndexOf('/'));
    // Accepts the name with or without its slash; only the part after the slash is encoded, since
    // the slash itself is syntax.
    QByteArray text = fontName.startsWith('/') ? '/' + qx::pdfcore::encodePdfName(fontName.mid(1))
                                               : " /" + qx::pdfcore::encodePdfName(fontName);
    text += ' ' + num(size) + " Tf";
    QByteArray s = da->GetString();
    if (!old.isEmpty())
        s.replace(old, text);
    else
        s += text;
    da->SetString(s);
}
