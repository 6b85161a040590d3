// The document properties dialog: a tab sheet with the Description page, the pages modules add
// and the Fonts page, whose list a worker gathers from a separate opening of the file.
#pragma once

#include "editing/dialog_base.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "ui/ui_manager.h"

#include <QString>
#include <QTabWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CPE_View;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

// The tab control of the dialog: at most 16 pages with titles and order numbers.
class CTabSheet : public QTabWidget, public IReader_DocPropertySheet {
    Q_OBJECT
public:
    static constexpr int kMaxPages = 16;

    explicit CTabSheet(QWidget* parent = nullptr);

    // A page goes before the last page of a smaller order number (first when there is none).
    BOOL AddPage(const QString& title, QWidget* page, int order) override;
    int CountPages() const override { return int(m_pages.size()); }
    // One tab per page; selects the (last) page of that title, else the first.
    void InsertTabs(const QString& title);
    // The previous index; -1 for an index outside the pages.
    int SetActivePage(int index);
    int ActivePage() const { return m_current; }
    QString PageTitle(int index) const;
    QWidget* PageWindow(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        QString title;
        int order = 0;
        QWidget* window = nullptr;
    };
    std::vector<Page> m_pages;
    int m_current = 0;
};

// The Description page.
class CPDF_DlgProperties : public CPDE_Dialog {
    Q_OBJECT
public:
    CPDF_DlgProperties(const QString& path, const qx::pdfcore::Document& doc,
        const QString& displayPath, int pageIndex, QWidget* parent);

    BOOL OnInitDialog() override;

    // The text of an entry: XMP or the Info dictionary first by the later of their dates.
    static QString GetDocInfoText(
        const QByteArray& xmp, const qx::pdfcore::Object& info, const std::string& key);
    // The version the first line of the file names ("%PDF-1.4" gives "PDF-1.4").
    static QString PdfVersionText(const QByteArray& firstLine);
    // A PDF date as local "YYYY-MM-DD hh:mm:ss " (empty for a missing or invalid date).
    static QString DateText(const QString& pdfDate);
    // The value of the XMP property of that local name (the first list item of a list).
    static QString XmpValue(const QByteArray& xmp, const QString& name);

    QString Text(int controlId) const;
    // Answers the size of a page in points in place of the document (false: the page's own).
    using PageSizeSource = std::function<bool(int pageIndex, float* width, float* height)>;
    void SetPageSizeSource(PageSizeSource source) { m_pageSizeSource = std::move(source); }

private:
    PageSizeSource m_pageSizeSource;
    QString m_path;
    QString m_displayPath;
    qx::pdfcore::Document m_doc;
    int m_pageIndex;
    bool m_initialized = false;
    QLineEdit* m_file;
    QLineEdit* m_title;
    QLineEdit* m_author;
    QLineEdit* m_subject;
    QPlainTextEdit* m_keywords;
    QLabel* m_created;
    QLabel* m_modified;
    QLabel* m_producer;
    QLabel* m_version;
    QLabel* m_pageSize;
    QLabel* m_pageCount;
};

// One distinct font of the document as the Fonts page lists it.
struct FontRecord {
    QString name;
    QString typeLine;
    QString encodingLine;
    bool noActualFont = true;
    QString actualFontLine;
    QString actualFontTypeLine;
    QString progressText;
};

// The Fonts page.
class CReader_DlgDocumentFonts : public CPDE_Dialog {
    Q_OBJECT
public:
    // The worker opens the file at `path` for itself, or `bytes` when there is no file: the
    // document the view shows is not shared with it.
    CReader_DlgDocumentFonts(const QString& path, const QByteArray& bytes, QWidget* parent);
    ~CReader_DlgDocumentFonts() override;

    BOOL OnInitDialog() override;
    // Stops a running worker and waits for it.
    void StopWorker();
    // Waits until the worker has gone through the whole list.
    void WaitForWorker();
    bool IsWorkerRunning() const { return m_running.load(); }
    // Gathers the records of a document (the worker's body); stops early when asked.
    static void ScanDocumentFonts(const qx::pdfcore::Document& doc,
        const std::vector<qx::pdfcore::Object>& fonts, const std::atomic<bool>* stop,
        const std::function<void(FontRecord)>& append);
    static QString TypeText(const std::string& subtype);
    static QString EncodingText(const std::string& encoding);

    QTreeWidget* Tree() const { return m_tree; }
    QLabel* StatusText() const { return m_status; }
    bool Finished() const { return m_finished; }

private:
    void addNewRecords();
    void onScanFinished();

    QString m_path;
    QByteArray m_bytes;
    QTreeWidget* m_tree;
    QLabel* m_status;
    QTimer* m_timer;
    std::thread m_worker;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_running {false};
    std::mutex m_mutex;
    std::vector<FontRecord> m_records;
    std::size_t m_shown = 0;
    bool m_finished = false;
    bool m_initialized = false;
};

class CReader_DlgDocumentProperties : public CPDE_Dialog {
    Q_OBJECT
public:
    CReader_DlgDocumentProperties(CPE_View* view, QWidget* parent);
    ~CReader_DlgDocumentProperties() override;

    BOOL OnInitDialog() override;
    // Tells the module pages to apply, then closes.
    void OnOK();
    void accept() override { OnOK(); }

    CTabSheet* Sheet() const { return m_sheet; }
    CPDF_DlgProperties* DescriptionPage() const { return m_description; }
    CReader_DlgDocumentFonts* FontsPage() const { return m_fonts; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CPE_View* m_view;
    CTabSheet* m_sheet;
    CPDF_DlgProperties* m_description = nullptr;
    CReader_DlgDocumentFonts* m_fonts = nullptr;
    bool m_handlersTold = false;
    bool m_initialized = false;
};

namespace qx::shell {
// The view's Properties command opens the dialog (installed while the program runs).
void InstallDocumentPropertiesDialog(bool install);
}  // namespace qx::shell
