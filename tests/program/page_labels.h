// What the page-organizer program tests share: an undo step that does nothing (to see whether
// the history is emptied) and the "Page N" label each generated page shows.
#pragma once

#include "editing/undo.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QStringList>

namespace qx::test {

class NoOpItem final : public IPDE_UndoItem {
public:
    void Undo() override {}
    void Redo() override {}
    QString& GetName(QString& out) override { return out = QStringLiteral("step"); }
    void Release() override { delete this; }
};

// "Page N" of every page's content, "-" for a page without one.
inline QStringList PageLabels(const qx::pdfcore::Document& core)
{
    QStringList out;
    for (int i = 0; i < core.pageCount(); ++i) {
        const qx::pdfcore::Object stream = qx::pdfcore::pageDictionary(core, i).get("Contents");
        const QByteArray content = stream.isStream() ? stream.readDecoded() : QByteArray();
        const int at = content.indexOf("(Page ");
        out << (at < 0
                ? QStringLiteral("-")
                : QString::fromLatin1(content.mid(at + 1, content.indexOf(')', at) - at - 1)));
    }
    return out;
}

}  // namespace qx::test
