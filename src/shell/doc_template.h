// CPE_MultiDocTemplate: makes the document windows of one kind of document (PDF, FDF): a new
// document, its child frame and its first view; keeps the open documents of the kind.
#pragma once

#include "host/host_types.h"

#include <QString>

#include <vector>

class CMainFrame;
class CPE_ChildFrame;
class IPE_ShellDocument;
namespace qx::pdfcore {
class Document;
}

inline constexpr int kPdfTemplateId = 6670;
inline constexpr int kFdfTemplateId = 6671;

class CPE_MultiDocTemplate {
public:
    CPE_MultiDocTemplate(int resourceId, const QString& documentStrings);

    // MFC's seven "\n"-separated fields: window title, document name, file-new name, filter
    // name, filter extension, registry file-type id, registry file-type name.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    QString GetDocString(DocStringIndex index) const;
    int GetResourceId() const { return m_resourceId; }

    // The frame that shows the windows (null: nothing can open).
    void SetMainFrame(CMainFrame* frame) { m_frame = frame; }

    IPE_ShellDocument* OpenDocumentFile(const QString& path, BOOL visible);
    IPE_ShellDocument* OpenDocumentFileEx(const QString& path, BOOL visible, int opener,
        BOOL asCopy, const QString& displayPath, BOOL addToRecent, int documentOption);

    // A new window showing a document built in memory under a title; null when it fails.
    IPE_ShellDocument* OpenCoreDocument(const qx::pdfcore::Document& doc, const QString& title);

    // The open document of the path (MatchDocType's "already open"), or null.
    IPE_ShellDocument* FindOpenDocument(const QString& path) const;
    CPE_ChildFrame* FrameOf(const IPE_ShellDocument* document) const;
    const std::vector<CPE_ChildFrame*>& Frames() const { return m_frames; }
    // Called by a frame when it goes.
    void RemoveFrame(CPE_ChildFrame* frame);

private:
    CPE_ChildFrame* createFrame();

    int m_resourceId;
    QString m_strings;
    CMainFrame* m_frame = nullptr;
    std::vector<CPE_ChildFrame*> m_frames;
};

namespace qx::shell {
// Two paths name the same file (the same canonical file when both exist, else equal text).
bool SamePath(const QString& a, const QString& b);
}  // namespace qx::shell
