// The RTF document of copied page text: font and colour tables, paragraphs and styled runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class RtfExportWriter {
public:
    // Number of the fixed fonts \f0..\f6 of every header; registered fonts are numbered after them.
    static constexpr int kFixedFontCount = 7;

    // Index of the colour in the colour table (registration order; the fixed colours follow).
    int AddColor(int red, int green, int blue);
    // The font's number in the font table: 0 (the first fixed font) for an empty name, else the
    // number of a font of that name (ASCII letter case ignored) or a new one.
    int AddFont(const QByteArray& name, const QString& family, int charset);
    static QString EscapeText(const QString& text, int charset);

    void WriteHeader();
    void BeginParagraph();
    void SetRunFormat(bool bold, bool italic, int colorIndex, int fontIndex, int size);
    void AddRun(const QString& escapedText, bool newParagraph);
    void EndParagraph();
    void EndDocument();
    QString TakeText() const;
    void Clear();

private:
    void push(const QString& piece);

    QStringList m_pieces;
    qsizetype m_total = 0;
    std::vector<unsigned> m_colors;
    QStringList m_fontEntries;
    std::vector<QByteArray> m_fontNames;
    bool m_bold = false, m_italic = false;
    int m_color = 0, m_font = 0, m_size = 24;
};
