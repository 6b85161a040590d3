// Finders over the texts of annotations (comments and form fields) and over bookmark titles.
// They read the PDF object tree only and can run on a search thread: every thread has its own
// PDF-core context, and the stop flags are atomic.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

class CPDE_TextPageImpl;

// A search request: bit 1 match case, bit 2 whole words.
struct PDE_FindRequest {
    QString text;
    int flags = 0;
    bool matchCase() const { return flags & 1; }
    bool wholeWords() const { return flags & 2; }
};

// Markup annotation subtypes (comments).
bool IsMarkupSubtype(const std::string& subtype);

// Matches of the request in one field text: per match the annotation id and a snippet of the
// words around it. Answers the number of matches.
int CollectFieldMatches(const PDE_FindRequest& request, const QString& field, int annotId,
    QStringList& texts, std::vector<int>& ids, const QString& tag);

class IReader_AnnotText {
public:
    virtual ~IReader_AnnotText() = default;
    virtual void Release() { delete this; }
    virtual int SearchFieldTexts(const qx::pdfcore::Object& page, const PDE_FindRequest& request,
        QStringList& texts, std::vector<int>& ids) = 0;
    virtual int SearchComments(const qx::pdfcore::Object& page, const PDE_FindRequest& request,
        QStringList& texts, std::vector<int>& ids) = 0;
    virtual int CountCommentMatches(
        const qx::pdfcore::Object& page, const PDE_FindRequest& request) = 0;
    virtual int Next() = 0;
    virtual int Prev() = 0;
    virtual int Current() = 0;
    virtual void Reset() = 0;
    virtual void MoveToLast() = 0;
};

// Annotation ids are the object numbers of the annotation dictionaries.
class CPDE_AnnotTextImpl : public IReader_AnnotText {
public:
    int SearchFieldTexts(const qx::pdfcore::Object& page, const PDE_FindRequest& request,
        QStringList& texts, std::vector<int>& ids) override;
    int SearchComments(const qx::pdfcore::Object& page, const PDE_FindRequest& request,
        QStringList& texts, std::vector<int>& ids) override;
    int CountCommentMatches(
        const qx::pdfcore::Object& page, const PDE_FindRequest& request) override;
    int Next() override;
    int Prev() override;
    int Current() override;
    void Reset() override { m_current = -1; }
    void MoveToLast() override { m_current = int(m_ids.size()) - 1; }

private:
    std::vector<int> m_ids;
    int m_current = -1;
};

IReader_AnnotText* CreateAnnotText();

// One match of CPDE_AnnotFinder::FindAll.
struct PDE_AnnotTextMatch {
    QString text;    // the whole text of the appearance
    int first = -1;  // first and last character of the match
    int last = -1;
    std::vector<qx::pdfcore::Rect> rects;  // page space
};

// Searches the text the normal appearances of one page's annotations draw.
class IReader_AnnotApperanceTextFind {
public:
    virtual ~IReader_AnnotApperanceTextFind() = default;
    virtual void Release() { delete this; }
    virtual int StartFind(const QString& text, int flags) = 0;
    virtual bool FindNext() = 0;
    virtual bool FindPrev() = 0;
    virtual void GetMatchRects(std::vector<qx::pdfcore::Rect>& rects) = 0;
    virtual int GetMatchText(QString& text) = 0;
    // Appends every match of the regular expression; the finder keeps the matches.
    virtual void FindAll(const QString& pattern, std::vector<const PDE_AnnotTextMatch*>& out) = 0;
};

// Appearance text is read with the mapping of the appearance onto the annotation's rectangle,
// so boxes are in page space. A running search ends at the next annotation (or match) once the
// stop flag given to SetStopFlag is set.
class CPDE_AnnotFinder : public IReader_AnnotApperanceTextFind {
public:
    CPDE_AnnotFinder(qx::pdfcore::Document document, int pageIndex, std::string subtype);
    ~CPDE_AnnotFinder() override;

    int StartFind(const QString& text, int flags) override;
    bool FindNext() override;
    bool FindPrev() override;
    void GetMatchRects(std::vector<qx::pdfcore::Rect>& rects) override;
    int GetMatchText(QString& text) override;
    void FindAll(const QString& pattern, std::vector<const PDE_AnnotTextMatch*>& out) override;

    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    void SetRectTest(bool on) { m_rectTest = on; }
    int CurrentAnnot() const { return m_current; }

private:
    bool stopped() const { return m_stop && m_stop->load(); }
    bool passesFilter(int index) const;
    std::unique_ptr<CPDE_TextPageImpl> loadText(int index) const;
    bool open(int index);
    bool openNext(bool forward);
    bool acceptRects(int index, const std::vector<qx::pdfcore::Rect>& rects) const;

    qx::pdfcore::Document m_document;
    int m_pageIndex = 0;
    float m_pageHeight = 0;
    int m_rotation = 0;
    std::vector<qx::pdfcore::Object> m_annots;
    std::string m_subtype;
    bool m_rectTest = false;
    QString m_text;
    int m_flags = 0;
    int m_current = -1;
    std::vector<std::unique_ptr<PDE_AnnotTextMatch>> m_results;
    std::unique_ptr<CPDE_TextPageImpl> m_textPage;  // with its finder
    const std::atomic<bool>* m_stop = nullptr;
};

// A finder with the rectangle test set; null when the page cannot be read.
IReader_AnnotApperanceTextFind* CreateAnnotFinder(
    const qx::pdfcore::Document& document, int pageIndex, const std::string& subtype);

class IReader_BMTextFind {
public:
    virtual ~IReader_BMTextFind() = default;
    // Walks the outline below `parent` (the outline root when null), appending every bookmark
    // dictionary met to `out`; a bookmark met before ends the walk of its level.
    virtual void CollectBookmarks(
        std::vector<qx::pdfcore::Object>& out, const qx::pdfcore::Object& parent) = 0;
    virtual void Find(const QString& text, int flags) = 0;
    virtual int Next() = 0;
    virtual int Prev() = 0;
    virtual int GetCount() = 0;
    virtual bool GetResult(int index, QString& title, int& titleIndex) = 0;
    virtual int GetCurrent() = 0;
    virtual void SetStop(bool stop) = 0;
};

class CPDE_BookmarkTitleFinder : public IReader_BMTextFind {
public:
    explicit CPDE_BookmarkTitleFinder(qx::pdfcore::Document document)
        : m_document(std::move(document))
    {}
    void CollectBookmarks(
        std::vector<qx::pdfcore::Object>& out, const qx::pdfcore::Object& parent) override;
    void Find(const QString& text, int flags) override;
    int Next() override;
    int Prev() override;
    int GetCount() override { return int(m_matches.size()); }
    bool GetResult(int index, QString& title, int& titleIndex) override;
    int GetCurrent() override { return m_current; }
    void SetStop(bool stop) override { m_stop.store(stop); }

    const QStringList& titles() const { return m_titles; }
    static bool TitleMatches(const QString& title, const QString& text, int flags);

private:
    void walk(std::vector<qx::pdfcore::Object>& out, const qx::pdfcore::Object& parent);

    qx::pdfcore::Document m_document;
    std::vector<int> m_visited;  // object numbers
    QStringList m_titles;
    QStringList m_matches;
    std::vector<int> m_matchIndexes;
    int m_current = -1;
    std::atomic<bool> m_stop {false};
};

IReader_BMTextFind* CreateBookmarkTitleFinder(const qx::pdfcore::Document& document);

// Runs one search on a thread of its own; the job polls the stop flag between items.
class CPDE_FinderThread {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;
    CPDE_FinderThread() = default;
    ~CPDE_FinderThread();
    CPDE_FinderThread(const CPDE_FinderThread&) = delete;
    CPDE_FinderThread& operator=(const CPDE_FinderThread&) = delete;

    void Start(Job job);
    void Stop() { m_stop.store(true); }
    void Wait();
    bool IsStopped() const { return m_stop.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
};
