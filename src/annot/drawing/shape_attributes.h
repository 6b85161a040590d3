// The border and fill of the drawn comments as appearance operators and XFDF attributes, shared
// by the rectangle, oval, polygon and polyline objects.
#pragma once

#include <QByteArray>

#include <pugixml.hpp>

#include <cstdint>

using COLORREF = std::uint32_t;

class CPDE_MarkupAnnot;

// "%.3f".
QByteArray AppearanceNumber(double value);
// "r g b <op> " of the colour's bytes over 255.
QByteArray AppearanceColorOperator(COLORREF color, const char* op);
// "[d g d g ...]phase d\n" of the dash pattern.
QByteArray AppearanceDashOperator(CPDE_MarkupAnnot* annot);

// "style" ("solid" ... "underline"; nothing for other styles).
void ExportBorderStyleXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element);
// "width" and "dashes" ("dash,gap," of every entry, the last comma dropped).
void ExportBorderWidthXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element);
// "interior-color" "#RRGGBB" when there is a fill.
void ExportInteriorColorXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element);
// "width" (truncated) and "dashes" (pairs, an odd last value as both dash and gap).
void ImportBorderWidthXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element);
// The code of "style" regardless of case: 2 "dash" ... 5 "underline", else 1; -1 without it.
int ImportedBorderStyleXfdf(pugi::xml_node element);
// "#RRGGBB" sets the fill, another length changes nothing, no attribute removes "IC".
void ImportInteriorColorXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element);
