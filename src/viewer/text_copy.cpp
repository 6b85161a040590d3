/*
 * Turns selected character ranges of a page into clipboard data. CollectPageRuns groups the
 * characters into styled runs and registers their colours and fonts in the RTF writer;
 * WriteRichText writes those runs as RTF and HTML, and BuildCopyMimeData adds the plain text and
 * fills the formats. Both steps need the same export state, since the runs hold indices into its
 * tables. The plain text is gathered beside the runs and can differ from them.
 */
#include "viewer/text_copy.h"

#include <QMimeData>

#include <cmath>

namespace {

bool isLineRun(const QString& t)
{
    return t == QLatin1String("\r\n") || t == QLatin1String("\r") || t == QLatin1String("\n");
}

QString charText(IReader_TextPage* page, int index)
{
    QString t = page->GetText(index, 1);
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return t;
}

}  // namespace

void PDE_TEXTCOPY_DATA::AppendLineBreak()
{
    auto run = std::make_unique<_tagPDE_TEXTOBJ_DATA>();
    run->text = QStringLiteral("\r\n");
    runs.push_back(std::move(run));
    text += QLatin1String("\r\n");
}

QByteArray StripSubsetTag(const QByteArray& name)
{
    // Only the "+" in seventh place is checked, not the characters before it. "ABCDEF+" leaves an
    // empty name, which AddFont maps to font 0.
    return name.size() > 6 && name[6] == '+' ? name.mid(7) : name;
}

void CollectPageRuns(IReader_TextPage* page, const std::vector<std::pair<int, int>>& ranges,
    PDE_RICHTEXT_EXPORT& exportState, PDE_TEXTCOPY_DATA& data)
{
    if (!page)
        return;
    // Starts anew on each call, as object numbers are looked up in one page, while `data` may
    // already hold the runs of another.
    int lastObject = -1;
    int previousEnd = -2;
    for (const auto& [lo, hi] : ranges) {
        // -2 means no range yet. (0, 4) followed by (5, 9) touches and gets no break; (0, 4)
        // followed by (7, 9) gets one.
        if (previousEnd != -2 && lo != previousEnd + 1)
            data.AppendLineBreak();
        previousEnd = hi;
        for (int i = lo; i <= hi; ++i) {
            PDE_CharInfo info;
            if (!page->GetCharInfo(i, info))
                continue;
            const QString text = info.unicode ? charText(page, i) : QString();
            _tagPDE_TEXTOBJ_DATA* last = data.runs.empty() ? nullptr : data.runs.back().get();
            const bool lastIsText = last && !isLineRun(last->text);
            // More of the same text object, so its style need not be looked up again. After a line
            // break the object starts a new run, although its number has not changed.
            if (info.textObject >= 0 && info.textObject == lastObject && lastIsText) {
                last->text += text;
                data.text += text;
                continue;
            }
            if (info.textObject >= 0) {
                lastObject = info.textObject;
                const PDE_TextObjectStyle* style = page->GetTextObjectStyle(info.textObject);
                auto run = std::make_unique<_tagPDE_TEXTOBJ_DATA>();
                // Without a style the run keeps its defaults, among them font 0 and 24 half
                // points.
                if (style) {
                    run->rgb = style->rgb;
                    run->colorIndex = exportState.rtf.AddColor(int(style->rgb & 0xff),
                        int(style->rgb >> 8 & 0xff), int(style->rgb >> 16 & 0xff));
                    const QString family = style->serif ? QStringLiteral("froman")
                        : style->fixedPitch             ? QStringLiteral("fmodern")
                                                        : QStringLiteral("fswiss");
                    run->fontName = StripSubsetTag(QByteArray::fromStdString(style->fontName));
                    run->charset = style->charset;
                    run->fontIndex = exportState.rtf.AddFont(run->fontName, family, run->charset);
                    run->bold = style->bold;
                    run->italic = style->italic;
                    // The fraction is dropped before doubling: 11.9 becomes 11 and then 22 half
                    // points. A size below 1 keeps the default.
                    const int whole = int(style->fontSize);
                    if (whole > 0)
                        run->size = whole * 2;
                }
                run->text = text;
                data.text += text;
                // A new object in the same style extends the previous run, and the fresh run is
                // dropped.
                if (lastIsText && last->bold == run->bold && last->italic == run->italic &&
                    last->rgb == run->rgb && last->fontIndex == run->fontIndex &&
                    last->size == run->size) {
                    last->text += run->text;
                } else {
                    data.runs.push_back(std::move(run));
                }
                continue;
            }
            // Characters the text extraction generated.
            const QString t = page->GetText(i, 1);
            // Taken over unchanged; BuildCopyMimeData replaces no-break spaces later.
            data.text += t;
            if (t == QLatin1String(" ")) {
                // A generated space after a line break is left out of the runs, so that a rich
                // text line does not start with it; the plain text keeps it.
                if (last && last->text == QLatin1String("\r\n"))
                    continue;
                if (last)
                    last->text += t;
            } else if (t == QLatin1String("\n") && last && last->text == QLatin1String("\r")) {
                // Joins "\r" and "\n" into one run, the form that the space test above looks for.
                last->text += t;
            } else if (!t.isEmpty()) {
                auto run = std::make_unique<_tagPDE_TEXTOBJ_DATA>();
                run->text = t;
                data.runs.push_back(std::move(run));
            }
        }
    }
}

PDE_RichText WriteRichText(const PDE_TEXTCOPY_DATA& data, PDE_RICHTEXT_EXPORT& exportState,
    const std::function<bool(int)>& step)
{
    RtfExportWriter& rtf = exportState.rtf;
    HtmlExportWriter& html = exportState.html;
    html.output.clear();
    // Has to come after the runs are collected: the tables hold only what is registered by now.
    rtf.WriteHeader();
    bool first = true;
    const std::size_t n = data.runs.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Stopping early still reaches the closing calls below, so a shortened RTF document gets
        // its final brace.
        if (step && !step(int(i)))
            break;
        const _tagPDE_TEXTOBJ_DATA& run = *data.runs[i];
        if (run.text == QLatin1String("\r\n") ||
            (run.text == QLatin1String("\r") && i + 1 < n &&
                data.runs[i + 1]->text == QLatin1String("\n"))) {
            // A break split over two runs counts once; the "\n" run is skipped and `step` is not
            // told of it.
            if (run.text == QLatin1String("\r"))
                ++i;
            rtf.EndParagraph();
            html.AddBreak();
        } else if (!isLineRun(run.text) && !run.text.isEmpty()) {
            // The paragraph settings are written once, before the first text; later breaks only
            // add \par.
            if (first) {
                rtf.BeginParagraph();
                first = false;
            }
            // Every span is closed after its text, so the fragment stays well formed.
            html.AddSpan(run.text, run.fontName, run.size, run.rgb, run.bold, run.italic);
            html.CloseSpan();
            rtf.SetRunFormat(run.bold, run.italic, run.colorIndex, run.fontIndex, run.size);
            rtf.AddRun(RtfExportWriter::EscapeText(run.text, run.charset), false);
        }
    }
    if (html.HasPending())
        html.Finish();
    rtf.EndDocument();
    PDE_RichText out;
    out.rtf = rtf.TakeText();
    out.html = html.output;
    // Without this the next document would be appended to this one.
    rtf.Clear();
    return out;
}

std::unique_ptr<QMimeData> BuildCopyMimeData(const PDE_TEXTCOPY_DATA& data,
    PDE_RICHTEXT_EXPORT& exportState, const std::function<bool(int)>& step)
{
    auto mime = std::make_unique<QMimeData>();
    QString text = data.text;
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    // The desktop's plain text ends its lines with a line feed.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.isEmpty())
        mime->setText(text);
    // Text without runs is possible, for example when only a generated space was selected.
    if (data.runs.empty())
        return mime;
    const PDE_RichText rich = WriteRichText(data, exportState, step);
    if (!rich.html.isEmpty()) {
        const QByteArray wrapped = BuildClipboardHtml(rich.html);
        // Linux readers take the HTML document itself; the headed form is kept for Windows-aware ones.
        const int start = wrapped.mid(wrapped.indexOf("StartHTML:") + 10, 8).toInt();
        // `start` comes from the eight digits after the 10-character label: "StartHTML:00000097"
        // gives 97, and mid(97) drops the header. The offset counts bytes, so it is applied to the
        // byte array.
        mime->setData(QStringLiteral("text/html"), wrapped.mid(start));
        mime->setData(
            QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\""), wrapped);
    }
    // Escaping leaves only ASCII, so UTF-8 gives the same bytes.
    if (!rich.rtf.isEmpty())
        mime->setData(QStringLiteral("text/rtf"), rich.rtf.toUtf8());
    return mime;
}
