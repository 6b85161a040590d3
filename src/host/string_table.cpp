/*
 * Parses lines of id and text into a hash and answers lookups from one shared table. The first
 * call of StringTable::program() reads the resource files and passes each to addFile, which
 * unescapes the texts as it stores them. An unreadable file or a malformed line is logged and
 * passed over, so the rest still loads.
 */
#include "host/string_table.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

namespace qx::host {

namespace {

QString unescapeTableText(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A backslash at the very end has no partner and is copied as it is.
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (next == u'"') {
                out += u'"';
                ++i;
                continue;
            }
            // Both characters are consumed together, so two backslashes followed by n give one
            // backslash and the letter n, not a line feed.
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

void StringTable::addFile(const QByteArray& utf8, const QString& fileName, QStringList* problems)
{
    const QString text = QString::fromUtf8(utf8);
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QStringView line(lines[n]);
        // Files with CRLF line ends leave a carriage return here, which would otherwise become
        // part of the text.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // A missing tab (-1) and an empty id (0) both skip the conversion and leave ok false.
        const unsigned id = tab > 0 ? line.left(tab).trimmed().toUInt(&ok) : 0;
        if (!ok) {
            if (problems)
                problems->append(
                    QStringLiteral("%1:%2: not \"id<TAB>text\"").arg(fileName).arg(n + 1));
            continue;
        }
        // Only the first tab separates; later ones stay in the text.
        m_texts.insert(id, unescapeTableText(line.mid(tab + 1)));
    }
}

const StringTable& StringTable::program()
{
    static const StringTable table = [] {
        StringTable t;
        const QDir dir(QStringLiteral(":/qx/strings"));
        const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning("string table: cannot read %s", qPrintable(file.fileName()));
                continue;
            }
            QStringList problems;
            t.addFile(file.readAll(), name, &problems);
            for (const QString& p : problems)
                qWarning("string table: %s", qPrintable(p));
        }
        return t;
    }();
    return table;
}

QString LoadResourceString(unsigned id)
{
    return StringTable::program().text(id);
}

}  // namespace qx::host
