// The undo items of the text-markup comments: a comment added, its colour or its opacity
// changed, and a strike-out joined to the group of a replace caret. Annotations are kept by page
// and dictionary and looked up again at every step.
#pragma once

#include "annot/date_time.h"
#include "editing/undo.h"
#include "pdfcore/object.h"

#include <QString>

#include <cstdint>

using COLORREF = std::uint32_t;

class CPDE_Annot;
class IPDE_PEPage;

class CPDE_CommentAnnotUndoItem : public IPDE_UndoItem {
public:
    enum Kind { kNone = -1, kAdded = 0, kColor = 2, kOpacity = 3 };

    CPDE_CommentAnnotUndoItem(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict);
    virtual ~CPDE_CommentAnnotUndoItem() = default;

    void SetAdded() { m_kind = kAdded; }
    void SetColorChange(COLORREF oldColor, COLORREF newColor);
    void SetOpacityChange(int oldOpacity, int newOpacity);
    void SetDates(const CPDE_DateTime& oldDate, BOOL hadOldDate, const CPDE_DateTime& newDate);

    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }

    int GetKind() const { return m_kind; }

private:
    void step(bool backwards);
    void remove();
    void readd();

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_annotDict;
    qx::pdfcore::Object m_popupDict;
    int m_kind = kNone;
    COLORREF m_oldColor = 0, m_newColor = 0;
    int m_oldOpacity = 100, m_newOpacity = 100;
    bool m_hasDates = false;
    bool m_hadOldDate = false;
    CPDE_DateTime m_oldDate, m_newDate;
};

// The strike-out of a replace comment joined to its caret's group.
class CPDE_CommentUndoItemGroup : public IPDE_UndoItem {
public:
    explicit CPDE_CommentUndoItemGroup(CPDE_Annot* caret);
    virtual ~CPDE_CommentUndoItemGroup() = default;
    void SetMember(CPDE_Annot* strikeOut);

    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override
    {
        out.clear();
        return out;
    }
    void Release() override { delete this; }

private:
    IPDE_PEPage* m_page = nullptr;
    qx::pdfcore::Object m_caretDict;
    qx::pdfcore::Object m_memberDict;
};
