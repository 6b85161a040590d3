// Copying selected page text: the styled runs of a selection and the clipboard data built from
// them (plain text, HTML and RTF).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "viewer/html_export.h"
#include "viewer/rtf_export.h"
#include "viewer/text_page.h"

class QMimeData;

// One styled run; runs whose text is "\r\n", "\r" or "\n" stand for line breaks.
struct _tagPDE_TEXTOBJ_DATA {
    QString text;
    QByteArray fontName;
    int fontIndex = 0;
    int colorIndex = 0;
    int size = 24;  // half points
    bool bold = false;
    bool italic = false;
    int charset = -1;
    unsigned rgb = 0;  // red in the low byte, then green, then blue
};

struct PDE_TEXTCOPY_DATA {
    QString text;
    std::vector<std::unique_ptr<_tagPDE_TEXTOBJ_DATA>> runs;

    // A line-break run and "\r\n" in the text.
    void AppendLineBreak();
};

struct PDE_RICHTEXT_EXPORT {
    RtfExportWriter rtf;
    HtmlExportWriter html;
};

// The font name without a six-letter subset tag ("ABCDEF+Name" -> "Name").
QByteArray StripSubsetTag(const QByteArray& name);

// Appends the runs and the text of the (inclusive, ascending) character ranges of one page;
// ranges that do not touch are separated by a line break.
void CollectPageRuns(IReader_TextPage* page, const std::vector<std::pair<int, int>>& ranges,
    PDE_RICHTEXT_EXPORT& exportState, PDE_TEXTCOPY_DATA& data);

struct PDE_RichText {
    QString rtf;
    QString html;  // the fragment
};

// Writes the runs to both writers. `step` is told each run's position and answers false to stop.
PDE_RichText WriteRichText(const PDE_TEXTCOPY_DATA& data, PDE_RICHTEXT_EXPORT& exportState,
    const std::function<bool(int)>& step = {});

// Clipboard data: text/plain, and with runs text/html, text/rtf and the "HTML Format" form.
std::unique_ptr<QMimeData> BuildCopyMimeData(const PDE_TEXTCOPY_DATA& data,
    PDE_RICHTEXT_EXPORT& exportState, const std::function<bool(int)>& step = {});
