// An edit's laid-out content as page objects: text objects for its runs and filled rectangles
// for underline and strike-out bands, inserted into a page-object list.
#pragma once

#include "pdfcore/page_objects.h"
#include "richtext/edit_fontmap.h"
#include "richtext/vt_types.h"

#include <cstdint>
#include <vector>

class IFX_Edit;

using CPDF_PageObjects = qx::pdfcore::PageObjectList;
using CPDF_PageObject = qx::pdfcore::PageObject;
using CPDF_TextObject = qx::pdfcore::TextObject;
using CPDF_PathObject = qx::pdfcore::PathObject;

// Colours are ARGB (alpha in the top byte).

// Text objects of a plain edit, appended to the list and listed in out (emptied first).
void GenerateEditPageObjects(CPDF_PageObjects& objects, IFX_Edit* edit,
    const CFX_FloatPoint& offset, const CFVT_WordRange* range, std::uint32_t color,
    std::vector<CPDF_PageObject*>& out);
// Text objects of a rich edit inserted after insertPos (which then names the last one; -1
// inserts at the start), listed in textObjects; underline and strike-out bands as filled path
// objects appended to the list, listed in pathObjects. Runs hold at most 512 characters and
// one mark group; markGroups (when given) lists each text object's group.
void GenerateParagraphPageObjects(CPDF_PageObjects& objects, IFX_Edit* edit,
    const CFX_FloatPoint& offset, const CFVT_WordRange* range,
    std::vector<CPDF_TextObject*>& textObjects, int& insertPos,
    std::vector<CPDF_PathObject*>& pathObjects, std::vector<int>* markGroups = nullptr);
// One filled path object per word for its underline band.
void AddEditWordRectObjects(CPDF_PageObjects& objects, IFX_Edit* edit, const CFX_FloatPoint& offset,
    const CFVT_WordRange* range, std::uint32_t color);

// A text object inserted after insertPos (null insertPos: appended); null when there are no
// codes or no font. Mode 11 becomes mode 2 with a line width of size / 35.
CPDF_TextObject* AddTextObject(CPDF_PageObjects& objects, std::uint32_t fillColor,
    std::uint32_t strokeColor, CPDF_Font* font, float fontSize, float charSpace, float horzScale,
    const CFX_FloatPoint& position, const std::vector<std::uint32_t>& codes,
    const std::vector<float>& kernings, int renderMode, int* insertPos, float lineWidth,
    float wordSpace);
// A rectangle filled with the even-odd rule, not stroked, appended to the list.
CPDF_PathObject* AddRectPathObject(
    CPDF_PageObjects& objects, const CFX_FloatRect& rect, std::uint32_t color);
