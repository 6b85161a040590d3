// The base of every page element (header/footer, background, watermark, Bates number): how an
// element is stored in the PDF (a form XObject with its settings XML under PieceInfo, optional
// content, an Artifact mark or a print-fixed annotation), how it is found again, and the Add,
// Update and Remove flows over the pages with a progress window, cancel and one undo item.
#pragma once

#include "pagedesign/pd_page_content.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page_objects.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPDE_PD_UIMgr;
class CPDE_PDUndoMgr;
class CPDE_PageDesignModule;
class CPE_CoreAnnot;
class CPE_CoreAnnotList;
class CReader_Annot;
class IPDE_PEDocument;
class IPDE_PEPage;
class IReader_UIProgress;
struct _tagPDE_PD_SETTINGS;

// A document that is not open in the editor: its pages and annotation lists, each made once
// per page index.
struct CPDE_PDCoreDocument {
    explicit CPDE_PDCoreDocument(const qx::pdfcore::Document& doc);
    ~CPDE_PDCoreDocument();
    qx::pdfcore::Document document;
    std::vector<std::unique_ptr<CPDE_PDPageContent>> pages;
    std::vector<std::unique_ptr<CPE_CoreAnnotList>> annots;
};

namespace qx::pagedesign {

// Element kinds.
enum ElementKind : int {
    kKindBackground = 1,
    kKindHeaderFooter = 2,
    kKindWatermark = 3,
    kKindBates = 4
};
// Results of the flows and page operations.
inline constexpr int kResultNone = 0;
inline constexpr int kResultDone = 1;
inline constexpr int kResultCancelled = 2;
inline constexpr int kResultFailed = -1;
// Results of FindInDocument.
inline constexpr int kFindFound = 3;
inline constexpr int kFindCancelled = 2;
inline constexpr int kFindNone = 4;
// Annotation flags of a print-fixed annotation: Print and ReadOnly.
inline constexpr int kFixedPrintFlags = 68;

// "D:YYYYMMDDHHmmSS" and the zone of `local` ('Z' in UT, else '+' or '-' with hours'minutes').
QByteArray FormatPDFDate(const QDateTime& local);
QByteArray FormatPDFDate();

}  // namespace qx::pagedesign

class CPDE_PDArtElement {
public:
    CPDE_PDArtElement(const qx::pdfcore::Document& coreDocument, _tagPDE_PD_SETTINGS* settings,
        CPDE_PD_UIMgr* owner);
    CPDE_PDArtElement(
        IPDE_PEDocument* document, _tagPDE_PD_SETTINGS* settings, CPDE_PD_UIMgr* owner);
    virtual ~CPDE_PDArtElement();
    CPDE_PDArtElement(const CPDE_PDArtElement&) = delete;
    CPDE_PDArtElement& operator=(const CPDE_PDArtElement&) = delete;

    virtual bool IsOwnAnnot(CReader_Annot* annot);
    virtual bool IsOwnPageObject(const qx::pdfcore::PageObject* object);
    virtual int GetKind() = 0;
    virtual void EndSession();
    virtual void BeginAdd();
    virtual void BeginUpdate();
    virtual int AddToCorePage(
        CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots) = 0;
    virtual int AddToPage(IPDE_PEPage* page) = 0;
    virtual int UpdatePage(IPDE_PEPage* page) = 0;
    virtual int RemoveFromCorePage(CPDE_PDPageContent* page, CPE_CoreAnnotList* annots);
    virtual int RemoveFromPage(IPDE_PEPage* page);
    virtual void EndAdd();
    // Whether to keep the undo item: arg 1 nothing changed, 0 something changed, 2 cancelled.
    virtual bool EndUpdate(int arg);
    // The position after the found element, with *foundKind 1 for a page object, 0 for an
    // annotation, -1 for none.
    virtual int FindOnPage(IPDE_PEPage* page, int* foundKind, void** found);
    virtual void OnFoundAnnot(CReader_Annot* annot, int position, IPDE_PEPage* page, void* context);
    virtual void OnFoundPageObject(
        qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page, void* context);

    // ---- services ----
    qx::pdfcore::Document* GetCoreDocument();
    // Whether the document claims PDF/A: the text added to it is then in embedded fonts.
    bool ClaimsPdfA();
    int GetPageCount();
    bool IsOpenDocument() const { return m_document != nullptr; }
    IPDE_PEDocument* GetDocument() const { return m_document; }
    CPDE_PageDesignModule* GetModule() const;
    CPDE_PD_UIMgr* GetOwner() const { return m_owner; }
    _tagPDE_PD_SETTINGS* GetSettings() const { return m_settings; }
    _tagPDE_PD_SETTINGS* GetFoundSettings() const { return m_foundSettings; }
    const qx::pdfcore::Object& GetOC() const { return m_oc; }
    void SetOC(const qx::pdfcore::Object& oc) { m_oc = oc; }
    bool IsSearched() const { return m_searched != 0; }
    bool AttachOC() const { return m_attachOC != 0; }
    const QByteArray& GetFoundLastModified() const { return m_foundLastModified; }

    // The page of a document not open in the editor, read on first use (only opened for
    // appending with `forAppend`); null without one.
    CPDE_PDPageContent* GetCorePage(int index, bool forAppend = false);
    // Whether the Add only puts objects before or after the page's own (it need not read them).
    virtual bool AppendsOnly() { return false; }
    CPE_CoreAnnotList* GetCoreAnnots(int index);
    // The object list of a page of the open document during a flow, read on first use (only
    // opened for appending with `forAppend`); the flow writes it back when it was changed.
    CPDE_PDPageContent* GetPageContent(IPDE_PEPage* page, bool forAppend = false);
    // Writes a changed page of the open document now.
    bool CommitPageContent(IPDE_PEPage* page);
    void EnsurePageResources(CPDE_PDPageContent* page, int index);

    // ---- storage ----
    std::unique_ptr<qx::pdfcore::FormObject> CreateElementForm(
        const QByteArray& privateName, bool attachOC);
    qx::pdfcore::Object CreateSettingsStream();
    bool WriteSettings(qx::pdfcore::Object stream);
    int LinkSettings(qx::pdfcore::FormObject* form, const qx::pdfcore::Object& stream);
    void TouchLastModified(qx::pdfcore::FormObject* form);
    qx::pdfcore::Object CreateOCG(const QString& name, int subtype);
    qx::pdfcore::Object CreateOCMD(const qx::pdfcore::Object& group);
    int RegisterOCG(const qx::pdfcore::Object& group);
    // The annotation dictionary of a print-fixed annotation (registered, with F 68).
    qx::pdfcore::Object CreateFixedPrintAnnot(const QByteArray& subtype, bool attachOC);
    CReader_Annot* AddFixedPrintAnnot(const QByteArray& subtype, IPDE_PEPage* page, bool attachOC);
    static bool IsElementFormObject(
        const qx::pdfcore::PageObject* object, const QByteArray& privateName);
    static bool IsElementAnnot(const qx::pdfcore::Object& annotDict, const QByteArray& subtype,
        const QByteArray& privateName);
    // The Artifact mark of a kind's element forms.
    static qx::pdfcore::ContentMark ArtifactMark(
        const qx::pdfcore::Document& document, const QByteArray& subtype);
    bool PageObjectMatchesOC(const qx::pdfcore::PageObject* object) const;
    bool AnnotMatchesOC(const qx::pdfcore::Object& annotDict) const;

    // ---- search ----
    qx::pdfcore::PageObject* NextOwnPageObject(
        CPDE_PDPageContent* page, int* position, bool matchOC);
    CReader_Annot* NextOwnAnnot(IPDE_PEPage* page, int* index, bool matchOC);
    int FindOwnOnPage(IPDE_PEPage* page, bool withAnnots, int* foundKind, void** found);
    bool ReadSettingsFromPageObject(qx::pdfcore::PageObject* object);
    bool ReadSettingsFromAnnot(CReader_Annot* annot);
    static int FormHoldsSingleImage(const qx::pdfcore::FormObject* form);
    static bool FormTextMatches(const qx::pdfcore::PageObject* object, const QString& text,
        std::uint32_t color, float fontSize);
    bool AnnotFormTextMatches(CReader_Annot* annot, IPDE_PEPage* page, const QString& text,
        std::uint32_t color, float fontSize);

    // ---- undo ----
    CPDE_PDUndoMgr* GetUndoItem(int operation);
    void PushFormDictUndo(const qx::pdfcore::Object& formDict);
    void CommitUndo();
    int RemoveOwnAnnots(IPDE_PEPage* page);

    // ---- flows ----
    bool PumpProgress();
    int FindInDocument(void* context, bool searchOnly);
    int Apply(bool alreadySearched);
    int Update();
    int Remove(bool confirmed);

protected:
    qx::pdfcore::Object m_oc;

private:
    void createProgress(int textId);
    void destroyProgress();
    void dropUndoItem();
    void rollBackUndoItem();
    // Writes the changed pages of the open document and forgets the read pages.
    void finishOpenPages();
    int applyOpen();
    int applyCore();
    int textId(int use) const;

    CPDE_PD_UIMgr* m_owner;
    IPDE_PEDocument* m_document = nullptr;
    std::unique_ptr<CPDE_PDCoreDocument> m_coreDocument;
    _tagPDE_PD_SETTINGS* m_foundSettings = nullptr;
    _tagPDE_PD_SETTINGS* m_settings;
    QByteArray m_lastModified;
    QByteArray m_foundLastModified;
    IReader_UIProgress* m_progress = nullptr;
    CPDE_PDUndoMgr* m_undoItem = nullptr;
    std::int32_t m_attachOC = 1;
    std::int32_t m_searched = 0;
    std::map<int, std::unique_ptr<CPDE_PDPageContent>> m_openPages;
    // The content streams an Add made, shared by the pages whose stamp is the same.
    CPDE_PDStampStreams m_stampStreams;
};
