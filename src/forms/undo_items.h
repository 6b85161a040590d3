// Undo items of the form filler: typing runs inside a focused field's edit, and the committed
// values of text fields, check boxes and radio buttons, combo boxes and list boxes. The value
// items find their widget again through the page and the widget dictionary.
#pragma once

#include "editing/undo.h"
#include "pdfcore/object.h"

#include <QString>

#include <vector>

class CBF_Widget;
class CPWL_EditCtrl;
class IPDE_App;
class IPDE_PEPage;

// One closed typing run of a field's edit, stepped through the edit's own history.
class CFFL_EditUndoItem final : public IPDE_UndoItem {
public:
    CFFL_EditUndoItem(CPWL_EditCtrl* edit, const QString& name);
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }

private:
    CPWL_EditCtrl* m_edit;
    QString m_name;
};

// "Change value of " and the field's full name, shortened past 10 characters.
QString FieldChangeName(const QString& fullName);

class CFFL_UndoItem : public IPDE_UndoItem {
public:
    CFFL_UndoItem(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& widgetDict);
    virtual ~CFFL_UndoItem() = default;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }

protected:
    CBF_Widget* findWidget();
    // Marks the document changed and, for an undo, drops the live windows of the widget's
    // filler so the next activation shows the restored value.
    void finish(CBF_Widget* widget, bool undo);

    IPDE_App* m_app;
    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_dict;
};

class CFFL_UndoItem_TextField : public CFFL_UndoItem {
public:
    CFFL_UndoItem_TextField(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& dict,
        const QString& oldValue, const QString& newValue, const QString& oldRich,
        const QString& newRich);
    void Undo() override { apply(m_old, m_oldRich, true); }
    void Redo() override { apply(m_new, m_newRich, false); }

private:
    void apply(const QString& value, const QString& rich, bool undo);
    QString m_old, m_new, m_oldRich, m_newRich;
};

class CFFL_UndoItem_CheckRadio : public CFFL_UndoItem {
public:
    CFFL_UndoItem_CheckRadio(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& dict,
        bool oldChecked, const qx::pdfcore::Object& sibling, bool newChecked);
    void Undo() override;
    void Redo() override;

private:
    bool m_oldChecked;
    qx::pdfcore::Object m_sibling;
    bool m_newChecked;
};

class CFFL_UndoItem_ComboBox : public CFFL_UndoItem {
public:
    CFFL_UndoItem_ComboBox(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& dict,
        bool custom, const QString& oldText, const QString& newText, int oldIndex, int newIndex);
    void Undo() override { apply(m_oldText, m_oldIndex, true); }
    void Redo() override { apply(m_newText, m_newIndex, false); }

private:
    void apply(const QString& text, int index, bool undo);
    bool m_custom;
    QString m_oldText, m_newText;
    int m_oldIndex, m_newIndex;
};

class CFFL_UndoItem_ListBox : public CFFL_UndoItem {
public:
    CFFL_UndoItem_ListBox(IPDE_App* app, IPDE_PEPage* page, const qx::pdfcore::Object& dict,
        std::vector<int> oldSelection, int oldTop, std::vector<int> newSelection, int newTop);
    void Undo() override { apply(m_oldSelection, m_oldTop, true); }
    void Redo() override { apply(m_newSelection, m_newTop, false); }

private:
    void apply(const std::vector<int>& selection, int top, bool undo);
    std::vector<int> m_oldSelection, m_newSelection;
    int m_oldTop, m_newTop;
};
