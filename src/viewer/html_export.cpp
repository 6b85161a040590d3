/*
 * Collects copied page text as HTML pieces and wraps a finished fragment for the clipboard.
 * AddSpan, AddBreak and CloseSpan queue strings, and Finish joins them onto the output and empties
 * the queue. AddSpan leaves its span element open, so CloseSpan has to be called for it.
 */
#include "viewer/html_export.h"

#include <cmath>

QString HtmlExportWriter::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source, so the ampersand of an inserted entity is not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void HtmlExportWriter::push(const QString& piece)
{
    m_pieces << piece;
    m_total += piece.size();
}

void HtmlExportWriter::AddSpan(const QString& text, const QByteArray& fontName, int halfPoints,
    unsigned rgb, bool bold, bool italic)
{
    // Rounds half points up to whole points: 23 gives 12, and 24 gives 12 as well.
    const int points = int(halfPoints * 0.5 + 0.5);
    // The arg calls bind to the last literal only, so a percent sign in the font name is no
    // placeholder. Red is the lowest byte: 0x0000FF gives rgb(255,0,0).
    QString piece = QStringLiteral("<span style=\"font-family: ") +
        Escape(QString::fromLatin1(fontName)) +
        QStringLiteral(
            ";font-size:%1pt;color:rgb(%2,%3,%4);font-style:normal;font-variant:normal;\">")
            .arg(points)
            .arg(rgb & 0xff)
            .arg(rgb >> 8 & 0xff)
            .arg(rgb >> 16 & 0xff);
    if (bold)
        piece += QLatin1String("<b>");
    if (italic)
        piece += QLatin1String("<i>");
    piece += Escape(text);
    if (bold)
        piece += QLatin1String("</b>");
    if (italic)
        piece += QLatin1String("</i>");
    push(piece);
}

void HtmlExportWriter::AddBreak()
{
    push(QStringLiteral("<br>"));
}

void HtmlExportWriter::CloseSpan()
{
    push(QStringLiteral("</span>"));
}

void HtmlExportWriter::Finish()
{
    push(QStringLiteral(
        "<br style=\" font-style: normal; font-variant: normal; font-weight: normal; "
        "letter-spacing: "
        "normal; line-height: normal; orphans: 2; text-align: -webkit-auto; text-indent: 0px; "
        "text-transform: none; white-space: normal; widows: 2; word-spacing: 0px; "
        "-webkit-text-size-adjust: auto; -webkit-text-stroke-width: 0px; \">"));
    QString joined;
    joined.reserve(m_total);
    for (const QString& p : m_pieces)
        joined += p;
    output += joined;
    m_pieces.clear();
    m_total = 0;
}

QByteArray BuildClipboardHtml(const QString& fragment)
{
    QByteArray text =
        "Version:0.9\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\n"
        "EndFragment:00000000\r\n<html>\r\n<body>\r\n<!--StartFragment-->\r\n";
    text += fragment.toUtf8();
    text += "<br class=\"Apple-interchange-newline\">\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
    // Overwrites eight digits in place, so offsets measured earlier hold while the values fit
    // eight digits.
    auto fill = [&text](const char* key, qsizetype value) {
        const qsizetype at = text.indexOf(key) + qsizetype(qstrlen(key));
        text.replace(at, 8, QByteArray::number(qlonglong(value)).rightJustified(8, '0'));
    };
    fill("StartHTML:", text.indexOf("<html"));
    fill("EndHTML:", text.size());
    // 22 is the marker's 20 characters plus its line break.
    fill("StartFragment:", text.indexOf("<!--StartFragment-->") + 22);
    // The search from the end finds the closing marker even if the fragment holds the same text.
    fill("EndFragment:", text.lastIndexOf("<!--EndFragment-->") - 2);
    return text;
}
