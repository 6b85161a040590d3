// The program's string table: its built-in English texts by numeric id.
//
// The texts ship as resource files under ":/qx/strings/" (every "*.txt" there is read, in name
// order; a later file's id replaces an earlier one). Each line is "id<TAB>text"; in the text "\n"
// is a line feed, "\t" a tab, "\"" a double quote and "\\" a backslash (any other backslash is
// kept). Blank lines and lines starting with "#" are skipped; a malformed line is reported in the
// log and skipped.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace qx::host {

class StringTable {
public:
    // The program's table, read from the resources once (thread-safe, read-only afterwards).
    static const StringTable& program();

    // Adds the lines of one file; malformed lines are skipped and described in `problems`.
    void addFile(
        const QByteArray& utf8, const QString& fileName = {}, QStringList* problems = nullptr);

    // The text of an id; empty when the table has none.
    QString text(unsigned id) const { return m_texts.value(id); }
    bool contains(unsigned id) const { return m_texts.contains(id); }
    int size() const { return static_cast<int>(m_texts.size()); }

private:
    QHash<unsigned, QString> m_texts;
};

// The text of `id` in the program's string table; empty when there is none.
QString LoadResourceString(unsigned id);

}  // namespace qx::host
