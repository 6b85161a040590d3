// The undo of page design: one item per Add, Update or Remove on an open document, holding the
// typed records of every change in recording order. Records work on the page's object list (only
// form objects are taken out or put back), on annotations through the page facade, and on
// dictionaries of the document.
#pragma once

#include "editing/undo.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CPDE_PDPageContent;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

// What the records are given on undo and redo.
struct CPDE_PDUndoContext {
    IPDE_PEDocument* document = nullptr;
};

class CPDE_PDUndoLisener {
public:
    virtual ~CPDE_PDUndoLisener() = default;
    virtual void Undo(CPDE_PDUndoContext& context) = 0;
    virtual void Redo(CPDE_PDUndoContext& context) = 0;
};

class CPDE_PDUndoMgr final : public IPDE_UndoItem {
public:
    CPDE_PDUndoMgr(IPDE_PEDocument* document, const QString& name);
    CPDE_PDUndoMgr(const CPDE_PDUndoMgr&) = delete;
    CPDE_PDUndoMgr& operator=(const CPDE_PDUndoMgr&) = delete;

    // Appends; the item owns the record.
    void AddRecord(CPDE_PDUndoLisener* record);
    int CountRecords() const { return int(m_records.size()); }

    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override;

    // Undoes every record, the first first, behind a progress window on the main window.
    void Rollback(IPDE_App* app);
    // For the element, which deletes an item that never reached the undo service.
    void Delete() { delete this; }

private:
    ~CPDE_PDUndoMgr();

    QString m_name;
    IPDE_PEDocument* m_document;
    std::vector<CPDE_PDUndoLisener*> m_records;
};

// Objects inserted by an Add, in ascending positions.
class CPDE_PDInsertUndoLisener : public CPDE_PDUndoLisener {
public:
    CPDE_PDInsertUndoLisener(IPDE_PEDocument* document, int pageIndex);
    // The object's current index in the list.
    void RecordObject(
        const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
    void RecordIndex(int index) { m_indexes.push_back(index); }
    // The object's index on the page; on a page not read, its place before or after the page's
    // own objects (resolved on the first undo).
    void RecordAdded(const CPDE_PDPageContent& page, const qx::pdfcore::PageObject* object);
    const std::vector<int>& Indexes() const { return m_indexes; }
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    IPDE_PEDocument* m_document;
    int m_pageIndex;
    // Negative: the -(n + 1)th of the objects recorded after the page's own objects.
    std::vector<int> m_indexes;
    std::vector<std::unique_ptr<qx::pdfcore::PageObject>> m_clones;
};

// Annotations added by an Add.
class CPDE_PDAnnotInsertUndoLisener : public CPDE_PDUndoLisener {
public:
    explicit CPDE_PDAnnotInsertUndoLisener(IPDE_PEPage* page);
    void RecordAnnot(int index);
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    IPDE_PEPage* m_page;
    std::vector<qx::pdfcore::Object> m_dicts;
    std::vector<int> m_indexes;
};

// Objects removed by a Remove, in ascending order.
class CPDE_PDObjRemoveUndoLisener : public CPDE_PDUndoLisener {
public:
    CPDE_PDObjRemoveUndoLisener(IPDE_PEDocument* document, int pageIndex);
    // Called before the object is removed: its index before the first removal and a clone.
    void RecordObject(
        const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
    const std::vector<int>& Indexes() const { return m_indexes; }
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    IPDE_PEDocument* m_document;
    int m_pageIndex;
    std::vector<std::unique_ptr<qx::pdfcore::PageObject>> m_clones;
    std::vector<int> m_indexes;
};

// Annotations removed by a Remove.
class CPDE_PDAnnotRemoveUndoLisener : public CPDE_PDUndoLisener {
public:
    explicit CPDE_PDAnnotRemoveUndoLisener(IPDE_PEPage* page);
    void RecordAnnot(int index);
    int Count() const { return int(m_dicts.size()); }
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    IPDE_PEPage* m_page;
    std::vector<qx::pdfcore::Object> m_dicts;
    std::vector<int> m_indexes;
};

// Objects replaced by an Update: one pair per change.
class CPDE_PDUpdateUndoLisener : public CPDE_PDUndoLisener {
public:
    CPDE_PDUpdateUndoLisener(IPDE_PEDocument* document, int pageIndex);
    // Before a change: the object's index (-1 for none) and a clone of it.
    void RecordBefore(
        const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
    // After it: the new object's index (-1 for none).
    void RecordAfter(
        const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object);
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    struct Pair {
        int before = -1;
        int after = -1;
        std::unique_ptr<qx::pdfcore::PageObject> stored;
    };
    void exchange(bool undo);

    IPDE_PEDocument* m_document;
    int m_pageIndex;
    std::vector<Pair> m_pairs;
};

// An annotation replaced (replace mode) or moved (geometry mode) by an Update.
class CPDE_PDAnnotUpdateUndoLisener : public CPDE_PDUndoLisener {
public:
    explicit CPDE_PDAnnotUpdateUndoLisener(IPDE_PEPage* page);
    void RecordBefore(int index, bool replace);
    void RecordAfter(int index);
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    void apply(const qx::pdfcore::Object& findBy, const qx::pdfcore::Object& dict, int index);
    qx::pdfcore::Object dictAt(int index) const;

    IPDE_PEPage* m_page;
    bool m_replace = true;
    int m_beforeIndex = -1;
    qx::pdfcore::Object m_beforeDict;
    int m_afterIndex = -1;
    qx::pdfcore::Object m_afterDict;
    // Geometry mode: the kept /Rect, and /BBox and /Matrix of the normal appearance.
    qx::pdfcore::Object m_rect;
    qx::pdfcore::Object m_bbox;
    qx::pdfcore::Object m_matrix;
};

// The usage values of an element's optional-content group changed by a settings-only update.
class CPDE_PDUpdateOCGUndoLisener : public CPDE_PDUndoLisener {
public:
    explicit CPDE_PDUpdateOCGUndoLisener(const qx::pdfcore::Object& group);
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    void exchange();

    qx::pdfcore::Object m_group;
    std::string m_subtype;
    std::string m_printState;
    std::string m_viewState;
};

// An element form's settings stream and date changed by an update.
class CPDE_PDUpdateFormDictLisener : public CPDE_PDUndoLisener {
public:
    explicit CPDE_PDUpdateFormDictLisener(const qx::pdfcore::Object& formDict);
    void Undo(CPDE_PDUndoContext& context) override;
    void Redo(CPDE_PDUndoContext& context) override;

private:
    void exchange(CPDE_PDUndoContext& context);

    qx::pdfcore::Object m_form;
    qx::pdfcore::Object m_settings;
    qx::pdfcore::Object m_lastModified;
};
