// Services the annotation framework offers to editors of other folders: the input-method handler
// of an edit open on a page, and the search for the box drawn around a point of a page image.
#pragma once

#include "host/input_method.h"
#include "pdfcore/geometry.h"

#include <cstdint>

class CPDE_AnnotImageSrc;
class CPWL_Edit;

// Finished compositions go to the edit as typed characters; the composition window sits at the
// caret with the caret's font.
class CPDE_AnnotEditInputMethod : public IPDE_InputMethodHandler {
public:
    explicit CPDE_AnnotEditInputMethod(CPWL_Edit* edit)
        : m_edit(edit)
    {}

    void OnInputLanguageChange(std::uint8_t charset, unsigned codePage) override;
    // Characters go in one at a time; the first the edit refuses ends the run.
    void OnResultString(const char16_t* text, int length) override;
    // The caret's font, sized for the window ("Fixedsys" without a font at the caret).
    void GetCompositionFont(QFont* out) override;
    void GetCaretPosition(QPoint* out) override;

    CPWL_Edit* GetEdit() const { return m_edit; }

private:
    CPWL_Edit* m_edit;
};

// Finds the rectangle of the box drawn around a point by scanning outward to a strong edge.
class CPDE_AnnotFigureRecognition {
public:
    void SetBitmapSource(CPDE_AnnotImageSrc* source) { m_source = source; }
    // Fills `out` (left x0, top y0, right x1, bottom y1) and answers true when all four scans
    // meet an edge before the source's bounds.
    bool FindFigureBounds(int x, int y, qx::pdfcore::IntRect* out);
    // The edge strength at a pixel: 0 outside the bounds' interior; an edge above 24.
    int EdgeMeasure(int x, int y);

private:
    CPDE_AnnotImageSrc* m_source = nullptr;
};
