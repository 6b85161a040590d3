// CSG_Signatures: the signature fields of one open document, sorted into signed and unsigned
// ones, with the permissions and save flags their signatures impose; CSG_SigsMgr: the collections
// of the open documents.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/sig_annot_handler.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class IPDE_PEDocument;
class ISG_IconsProvider;
class ISG_SignatureModule;
class CSG_Signatures;

// Told when a collection or one of its fields changed.
class ISG_StatusMonitor {
public:
    virtual ~ISG_StatusMonitor() = default;
    virtual void OnCollectionChanged(CSG_Signatures* collection) = 0;
    virtual void OnFieldChanged(CSG_SignatureF* field) = 0;
};

// User permission bits that signatures take away.
inline constexpr std::uint32_t kPermAnnotations = 0x20;
inline constexpr std::uint32_t kPermModifyAssemble = 0x408;
inline constexpr std::uint32_t kPermFillForms = 0x100;
// Save flags: incremental, and incremental with a cross-reference stream.
inline constexpr std::uint32_t kSaveIncremental = 1;
inline constexpr std::uint32_t kSaveIncrementalXrefStream = 9;
inline constexpr int kSignatureBaseNameId = 20296;

class CSG_Signatures {
public:
    explicit CSG_Signatures(IPDE_PEDocument* document);
    ~CSG_Signatures();
    CSG_Signatures(const CSG_Signatures&) = delete;
    CSG_Signatures& operator=(const CSG_Signatures&) = delete;

    IPDE_PEDocument* GetDocument() const { return m_document; }
    void SetIconsProvider(ISG_IconsProvider* provider) { m_icons = provider; }
    ISG_IconsProvider* GetIconsProvider() const { return m_icons; }
    void SetStatusMonitor(ISG_StatusMonitor* monitor) { m_monitor = monitor; }
    void SetNotify(BOOL notify) { m_notify = notify; }
    BOOL IsLoaded() const { return m_loaded; }

    // Files every signature widget of the form (its own /FT /Sig, a /P that is a page of the
    // document), verifying the signed ones when asked; the number of fields filed.
    int Load(ISG_SignatureModule* module, BOOL verify);
    // A new field object for the widget, filed in the list that fits it.
    CSG_SignatureF* AddFieldObject(const qx::pdfcore::Object& widget);
    // Places the field object's widget on the page (null: the page of its /P) as a new field
    // and files the object; the widget's annotation, or null when it could not be placed (the
    // object is then deleted). The document is marked modified in every case.
    CPDE_Annot* AddField(std::unique_ptr<CSG_SignatureF> field, IPDE_PEPage* page, BOOL rename,
        BOOL xfa, const QString* name = nullptr);
    // The same for a widget dictionary and its field dictionary (null: the widget or its first
    // parent with /FT); the new field object or null.
    CSG_SignatureF* AddFieldDicts(const qx::pdfcore::Object& widget, IPDE_PEPage* page,
        const qx::pdfcore::Object& fieldDict, BOOL rename, BOOL xfa, const QString* name = nullptr);
    // A new unsigned field named `name` whose widget copies every entry of the source widget but
    // /T, /Rect, /Parent and /V, at `rect` at the end of the source's page; null when it cannot
    // be made.
    CSG_SignatureF* AddWidgetCopy(
        CPDE_Annot* source, const qx::pdfcore::Rect& rect, const QString& name);
    // Takes the field out of the collection (the caller deletes it); /SigFlags goes with the
    // last field; the document is marked modified.
    CSG_SignatureF* RemoveField(CSG_SignatureF* field);
    // Takes the field of the widget out without touching the document; null when none.
    std::unique_ptr<CSG_SignatureF> DetachField(const qx::pdfcore::Object& widget);
    void UpdateFieldState(CSG_SignatureF* field);
    // Files the field again and brings /SigFlags, the save flags and the skip-prepare-save
    // setting in line with the signed fields.
    void OnFieldSigned(CSG_SignatureF* field);
    void InvalidateVerifications();

    // The document's user permissions less what the lowest level among the signed fields takes.
    std::uint32_t GetPermissions() const;
    // The document's /AcroForm, created when missing.
    qx::pdfcore::Object GetInterForm();
    // "<base>_<n>" with the first n from 0 that no field of the form is named.
    QString MakeUniqueName(const QString* base) const;

    CSG_SignatureF* FindField(const qx::pdfcore::Object& widget) const;
    CSG_SignatureF* FindFieldByAnnot(CPDE_Annot* annot) const;
    // The field's annotation; one not bound yet (its page's annotations loaded before anything
    // asked about them) is found on its page and bound. Null when its page has none for it.
    CPDE_Annot* AnnotOf(CSG_SignatureF* field) const;
    int CountFields() const { return int(m_fields.size()); }
    int CountSigned() const { return int(m_signed.size()); }
    CSG_SignatureF* GetSigned(int index) const { return m_signed[size_t(index)]; }
    int CountUnsigned() const { return int(m_unsigned.size()); }
    CSG_SignatureF* GetUnsigned(int index) const { return m_unsigned[size_t(index)]; }

    BOOL CanAddFields() const;
    BOOL CanSign(BOOL allowXfa) const;
    // Signing is allowed and some unsigned field has a widget that is not read-only.
    BOOL HasSignableField() const;

    // 1 when some top-level field of the form is a signature whose value's level is exactly 2.
    static BOOL DeriveSkipPrepareSave(const qx::pdfcore::Document& document);
    // 9 for a file with cross-reference streams (or none read), else 1.
    static std::uint32_t IncrementalSaveFlags(IPDE_PEDocument* document);

private:
    qx::pdfcore::Document pdf() const;
    void unfile(CSG_SignatureF* field);
    // Names the field, links it to its page, parents and /Fields, adds the widget to the page
    // and generates its appearance at a normalised size; the annotation or null.
    CPDE_Annot* PlaceWidget(qx::pdfcore::Object& widget, IPDE_PEPage* page,
        const qx::pdfcore::Object& fieldDict, BOOL rename, BOOL xfa, const QString* name);
    CSG_SignatureF* fileNew(std::unique_ptr<CSG_SignatureF> field);
    BOOL hasFieldNamed(const QString& name) const;

    IPDE_PEDocument* m_document;
    std::map<int, std::unique_ptr<CSG_SignatureF>> m_fields;  // by widget object number
    BOOL m_loaded = 0;
    ISG_IconsProvider* m_icons = nullptr;
    BOOL m_notify = 1;
    ISG_StatusMonitor* m_monitor = nullptr;
    std::vector<CSG_SignatureF*> m_signed;
    std::vector<CSG_SignatureF*> m_unsigned;
};

class CSG_SigsMgr {
public:
    CSG_Signatures* Find(IPDE_PEDocument* document) const;
    CSG_Signatures* FindByPDFDocument(const qx::pdfcore::Document* document) const;
    void Add(IPDE_PEDocument* document, std::unique_ptr<CSG_Signatures> collection);
    // Takes the collection out; the caller owns it.
    std::unique_ptr<CSG_Signatures> Remove(IPDE_PEDocument* document);

private:
    std::map<const void*, std::unique_ptr<CSG_Signatures>> m_map;
};
