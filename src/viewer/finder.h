// Finders over the texts of annotations (comments and form fields) and over bookmark titles.
// They read the PDF object tree only and can run on a search thread: every thread has its own
// PDF-core context, and the stop flags are atomic.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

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
int CollectFieldMatches(const PDE_FindRequest& request, const QString& field, int annotId, QStringList& texts,
                        std::vector<int>& ids, const QString& tag);

class IReader_AnnotText {
public:
    virtual ~IReader_AnnotText() = default;
    virtual void Release() { delete this; }
    virtual int SearchFieldTexts(const qx::pdfcore::Object& page, const PDE_FindRequest& request,
                                 QStringList& texts, std::vector<int>& ids) = 0;
    virtual int SearchComments(const qx::pdfcore::Object& page, const PDE_FindRequest& request, QStringList& texts,
                               std::vector<int>& ids) = 0;
    virtual int CountCommentMatches(const qx::pdfcore::Object& page, const PDE_FindRequest& request) = 0;
    virtual int Next() = 0;
    virtual int Prev() = 0;
    virtual int Current() = 0;
    virtual void Reset() = 0;
    virtual void MoveToLast() = 0;
};

// Annotation ids are the object numbers of the annotation dictionaries.
class CPDE_AnnotTextImpl : public IReader_AnnotText {
public:
    int SearchFieldTexts(const qx::pdfcore::Object& page, const PDE_FindRequest& request, QStringList& texts,
                         std::vector<int>& ids) override;
    int SearchComments(const qx::pdfcore::Object& page, const PDE_FindRequest& request, QStringList& texts,
                       std::vector<int>& ids) override;
    int CountCommentMatches(const qx::pdfcore::Object& page, const PDE_FindRequest& request) override;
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

class IReader_BMTextFind {
public:
    virtual ~IReader_BMTextFind() = default;
    // Walks the outline below `parent` (the outline root when null), appending every bookmark
    // dictionary met to `out`; a bookmark met before ends the walk of its level.
    virtual void CollectBookmarks(std::vector<qx::pdfcore::Object>& out, const qx::pdfcore::Object& parent) = 0;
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
    explicit CPDE_BookmarkTitleFinder(qx::pdfcore::Document document) : m_document(std::move(document)) {}
    void CollectBookmarks(std::vector<qx::pdfcore::Object>& out, const qx::pdfcore::Object& parent) override;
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
    std::atomic<bool> m_stop{false};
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
    std::atomic<bool> m_stop{false};
};
