// The merge engine: combines PDF files into one new document. AddFile once per file, then
// FinishMerge; the caller takes the result with GetTarget.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::document {
class MergeCopier;
}

struct CPE_MergeDocInfo {
    QString title;
    QString subject;
    QString author;
    QString keywords;
    QString creator;
    QString producer;
    int flags = 0;
};

class CPE_DocMerger {
public:
    CPE_DocMerger();
    ~CPE_DocMerger();
    CPE_DocMerger(const CPE_DocMerger&) = delete;
    CPE_DocMerger& operator=(const CPE_DocMerger&) = delete;

    // 1 when the file was added; 0 when it cannot be opened (with `password` when given), has
    // no page or its page tree cannot be copied (it then leaves nothing in the result). The
    // file's top-level bookmark is titled `title`, or the file's name.
    int AddFile(const QString& path, const QByteArray& password = {}, const QString& title = {});
    // Completes the result: page tree, name trees, information, bookmark titles. 0 when no file
    // was added or writing failed. `reserved` is not used; `paths` is the list the user chose
    // (each bookmark is titled after the file it was made for, whatever the list says).
    int FinishMerge(
        const QString& reserved, const QStringList& paths, const CPE_MergeDocInfo& info);

    qx::pdfcore::Document GetTarget() const { return target_; }
    // Files AddFile skipped, in the order they were offered.
    const QStringList& SkippedFiles() const { return skipped_; }
    // Index in the result of the first page of each added file.
    const std::vector<int>& PageOffsets() const { return pageOffsets_; }

    // Leaves of at most 50 pairs; more than 100 leaves get intermediate nodes of at most 100
    // kids. Fills `root` with /Kids; returns false for an empty map.
    static bool WriteNameTree(const qx::pdfcore::Document& doc,
        const std::map<QByteArray, qx::pdfcore::Object>& map, qx::pdfcore::Object root);

private:
    struct AddedFile {
        QString path;
        int bookmark = 0;  // object number of the file's top-level bookmark
        QString title;     // given by the caller; empty: the file name
    };
    bool FieldsClash(const qx::pdfcore::Document& source) const;
    void RenameClashingFields(const qx::pdfcore::Document& source);
    int AddDocument(const qx::pdfcore::Document& source, const QString& path);
    bool CopyPageTree(qx::pdfcore::Object source, qx::pdfcore::Object node,
        const qx::pdfcore::Object& parent, const std::vector<qx::pdfcore::Object>& pages,
        int depth);
    void MergeCatalog(const qx::pdfcore::Document& source, AddedFile& file);
    void CollectDests(qx::pdfcore::Object node, int depth);
    void CollectEmbeddedFiles(qx::pdfcore::Object node, int depth);
    int AddDocumentOutline(const qx::pdfcore::Document& source, AddedFile& file);
    int CopyOutlineItems(
        qx::pdfcore::Object sourceParent, qx::pdfcore::Object targetParent, int depth);
    void MergePageLabels(const qx::pdfcore::Document& source);
    void CopyLabelNode(qx::pdfcore::Object source, qx::pdfcore::Object node, int offset, int low,
        int high, int depth);
    qx::pdfcore::Object PlainLabelNode(int low, int high);

    int fieldCounter_ = 0;
    std::unique_ptr<qx::document::MergeCopier> copier_;
    std::vector<int> pageOffsets_;
    qx::pdfcore::Document target_;
    QString currentTitle_;
    QString givenTitle_;
    int fileNumber_ = 0;
    int pageCounter_ = 0;
    int pageCounterStart_ = 0;  // first target page of the file being added
    int added_ = 0;
    std::map<QByteArray, qx::pdfcore::Object> dests_;
    std::map<QByteArray, qx::pdfcore::Object> embeddedFiles_;
    qx::pdfcore::Object holder_;
    std::vector<AddedFile> files_;
    QStringList skipped_;
    bool labelsStarted_ = false;
};
