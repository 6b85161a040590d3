// CPDE_PrinterProcesser: the document of one job (borrowed from a view or loaded from a file)
// with its page sizes, paper choices and page cache; and CReader_DocumentWrapper, through which
// a job borrows a view's document.
#pragma once

#include "host/handlers.h"
#include "host/print_mgr.h"
#include "pdfcore/document.h"
#include "pdfcore/render.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class IPDE_PEDocument;

class CReader_DocumentWrapper : public IReader_DocumentWrapper {
public:
    explicit CReader_DocumentWrapper(IPDE_PEDocument* doc)
        : m_doc(doc)
    {}
    qx::pdfcore::Document* GetPDFDocument() override;
    IPDE_PEDocument* GetDocument() override { return m_doc; }
    void Release() override { delete this; }

private:
    IPDE_PEDocument* m_doc;
};

// One page of the cache: parsed on first use.
struct PrintPageCacheEntry {
    int Parsed = 0;
    std::optional<int> Page;  // the page index once loaded
    int Stamped = 0;
    int FormPrepared = 0;
    qx::pdfcore::PageDrawing Drawing;  // the page's content, read once for every render
};

class CPDE_PrinterProcesser {
public:
    CPDE_PrinterProcesser();
    virtual ~CPDE_PrinterProcesser();
    CPDE_PrinterProcesser(const CPDE_PrinterProcesser&) = delete;
    CPDE_PrinterProcesser& operator=(const CPDE_PrinterProcesser&) = delete;

    void SetProvider(IReader_PrintProvider* provider) { m_provider = provider; }
    IReader_PrintProvider* GetProvider() const { return m_provider; }
    void SetFileListJob(int value) { m_fileListJob = value; }
    void SetPath(const QString& path) { m_path = path; }
    const QString& GetPath() const { return m_path; }

    void Reset();
    int AttachDocument(qx::pdfcore::Document* doc);
    int LoadFile(const QString& path, const QByteArray& password);
    int CanPrint();
    float GetPageHeight(int page) const;
    float GetPageWidth(int page) const;
    int GetPaperSize(int page) const;
    void SetPaperSize(int page, int code);
    int GetPageRotation(int page);
    // The page's index once its cache entry is loaded and parsed; null without an entry.
    const PrintPageCacheEntry* GetPage(int page);
    void ResetPageCache();
    void ClearPageCache();
    int RemovePage(int page);
    int IsStaticXFA() { return m_provider ? m_provider->IsStaticXFA() : 0; }
    int IsDynamicXFA() { return m_provider ? m_provider->IsDynamicXFA() : 0; }

    void ChooseStampHandler();
    IReader_PrintEventHandler* GetStampHandler() const { return m_stampHandler; }

    qx::pdfcore::Document* GetDocument() { return m_document; }
    int GetPageCount() const { return m_pageCount; }
    bool OwnsDocument() const { return m_parser.has_value(); }

private:
    int finishAttach();

    std::vector<int> m_paperSizes;
    bool m_paperSizesMade = false;
    std::optional<qx::pdfcore::Document> m_parser;  // a document the processor opened
    qx::pdfcore::Document* m_document = nullptr;
    QString m_path;
    int m_pageCount = 0;
    std::vector<float> m_pageHeights;
    std::vector<float> m_pageWidths;
    int m_fileListJob = 0;
    QHash<int, PrintPageCacheEntry*> m_pageCache;  // owned entries
    IReader_PrintEventHandler* m_stampHandler = nullptr;
    IReader_PrintProvider* m_provider = nullptr;
};
