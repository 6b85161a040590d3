// The HTML fragment of copied page text: styled spans and line breaks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class HtmlExportWriter {
public:
    // Escapes &, <, >, " and ' for text and attribute values.
    static QString Escape(const QString& text);

    void AddSpan(const QString& text, const QByteArray& fontName, int halfPoints, unsigned rgb,
        bool bold, bool italic);
    void AddBreak();
    void CloseSpan();
    void Finish();
    bool HasPending() const { return !m_pieces.isEmpty(); }

    QString output;  // emptied by the caller before each export

private:
    void push(const QString& piece);
    QStringList m_pieces;
    qsizetype m_total = 0;
};

// The fragment wrapped in the "HTML Format" clipboard header, as UTF-8 with the header's byte
// offsets filled in.
QByteArray BuildClipboardHtml(const QString& fragment);
