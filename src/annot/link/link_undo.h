// The undo items of link editing: a link added or deleted, moved to another page, or given a new
// rectangle or quadrilateral. Each finds its link on the page by the annotation dictionary.
#pragma once

#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QPointF>
#include <QString>

#include <vector>

class IPDE_PEPage;

class CPDE_LinkAnnotUndoCreate : public IPDE_UndoItem {
public:
    enum { kCreated = 0, kDeleted = 1 };
    CPDE_LinkAnnotUndoCreate(IPDE_PEPage* page, const qx::pdfcore::Object& dict, int kind)
        : m_page(page)
        , m_dict(dict)
        , m_kind(kind)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }
    virtual ~CPDE_LinkAnnotUndoCreate() = default;

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_dict;
    int m_kind;
    QString m_name;

private:
    void remove();
    void add();
};

class CPDE_LinkAnnotUndoMoveToPage : public IPDE_UndoItem {
public:
    CPDE_LinkAnnotUndoMoveToPage(
        IPDE_PEPage* source, IPDE_PEPage* target, const qx::pdfcore::Object& dict, int quad)
        : m_source(source)
        , m_target(target)
        , m_dict(dict)
        , m_quad(quad)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }
    virtual ~CPDE_LinkAnnotUndoMoveToPage() = default;

    IPDE_PEPage* m_source;
    IPDE_PEPage* m_target;
    qx::pdfcore::Object m_dict;
    int m_quad;
    QString m_name;
    qx::pdfcore::Object m_oldQuads, m_newQuads;
    qx::pdfcore::Rect m_oldRect, m_newRect;

private:
    void apply(IPDE_PEPage* from, IPDE_PEPage* to, const qx::pdfcore::Object& quads,
        const qx::pdfcore::Rect& rect);
};

class CPDE_LinkAnnotUndoResize : public IPDE_UndoItem {
public:
    CPDE_LinkAnnotUndoResize(IPDE_PEPage* page, const qx::pdfcore::Object& dict, int quad)
        : m_page(page)
        , m_dict(dict)
        , m_quad(quad)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override { return out = m_name; }
    void Release() override { delete this; }
    virtual ~CPDE_LinkAnnotUndoResize() = default;

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_dict;
    int m_quad;
    QString m_name;
    qx::pdfcore::Object m_oldQuads, m_newQuads;
    qx::pdfcore::Rect m_beginRect, m_endRect;

private:
    void apply(bool undo);
};

// The array's numbers as points (pairs x y).
std::vector<QPointF> QuadArrayToPoints(const qx::pdfcore::Object& quads);
// A new array of the document holding a copy of the numbers of `quads`.
qx::pdfcore::Object CopyQuadArray(const qx::pdfcore::Object& quads);
