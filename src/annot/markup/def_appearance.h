// CPDE_MarkupAnnotDefAppearance: one default-appearance string ("DA") with readers and writers of
// its font, leading and colour operators. Callers read "DA" into it and write the string back.
#pragma once

#include "annot/annot.h"

#include <QByteArray>

// Colour types of the colour operators.
inline constexpr int kDAColorGray = 1;
inline constexpr int kDAColorRGB = 2;
inline constexpr int kDAColorCMYK = 3;

class CPDE_MarkupAnnotDefAppearance {
public:
    CPDE_MarkupAnnotDefAppearance() = default;
    explicit CPDE_MarkupAnnotDefAppearance(const QByteArray& text)
        : m_text(text)
    {}
    virtual ~CPDE_MarkupAnnotDefAppearance() = default;
    CPDE_MarkupAnnotDefAppearance(const CPDE_MarkupAnnotDefAppearance&) = default;
    CPDE_MarkupAnnotDefAppearance& operator=(const CPDE_MarkupAnnotDefAppearance&) = default;

    const QByteArray& GetString() const { return m_text; }
    void SetString(const QByteArray& text) { m_text = text; }

    // Whether `op` occurs with at least `operands` words before it.
    BOOL HasOperator(const QByteArray& op, int operands) const;
    // The text from the start up to and including the first such operator word; empty when none.
    QByteArray GetOperatorString(const QByteArray& op, int operands) const;
    // The "Tf" resource name (without "/") and size; empty and 0 when none.
    void GetFont(QByteArray* name, float* size) const;
    // Untouched for an empty string; else the "Tl" operand or 0.
    void GetTextLeading(float* leading) const;
    BOOL HasColor(BOOL stroke) const;
    // The first colour operator of the kind with its operands, joined by single blanks.
    QByteArray GetColorString(BOOL stroke) const;
    // Nothing is written without a colour operator of the kind.
    void GetColor(COLORREF* color, int* colorType, BOOL stroke) const;
    // Replaces the colour text of the kind (every occurrence) or appends a new one.
    void SetColor(COLORREF color, int colorType, BOOL stroke);

private:
    QByteArray m_text;
};

// Replaces the font operator of `da` (or appends one); nothing for an empty name.
void SetDefaultAppearanceFont(
    CPDE_MarkupAnnotDefAppearance* da, const QByteArray& fontName, float size);
