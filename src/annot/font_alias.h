// FontAliasPair and FontAliasArray: the fonts a generated appearance stream uses, each with the
// resource name under which the stream's text refers to it, in the order the writer met them.
#pragma once

#include <QByteArray>

#include <vector>

namespace qx::pdfcore {
class PdfFont;
}

struct FontAliasPair {
    qx::pdfcore::PdfFont* font = nullptr;  // not owned
    QByteArray alias;
};

class FontAliasArray {
public:
    int GetSize() const { return int(m_pairs.size()); }
    // Copies entry `index` (0 to size - 1) into `out`.
    void GetAt(FontAliasPair& out, int index) const { out = m_pairs.at(size_t(index)); }
    void Add(qx::pdfcore::PdfFont* font, const QByteArray& alias)
    {
        m_pairs.push_back({font, alias});
    }
    void RemoveAll() { m_pairs.clear(); }

private:
    std::vector<FontAliasPair> m_pairs;
};
