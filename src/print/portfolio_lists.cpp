/*
 * Reads the files embedded in a document from its catalog's name tree, decodes them into memory
 * and writes them under distinct names into a new temporary folder. GetPrintLists drives this:
 * collectNames gathers the files and safeName reduces their names to plain file names. The folder
 * is held in m_folders under the document's pointer, so the listed paths last until
 * OnPrintListsDone, or a later GetPrintLists storing a new folder for the same document, lets it
 * go.
 */
#include "print/portfolio_lists.h"

#include "host/pe_document.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/files/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

struct EmbeddedFile {
    QString name;
    QByteArray bytes;
};

// The leaves of a name tree, in order; every node once.
void collectNames(const qx::pdfcore::Object& node, std::vector<EmbeddedFile>& out, int depth)
{
    // The root has depth 0; the limit ends the recursion when Kids lead back to an ancestor.
    if (!node.isDictionary() || depth > 32)
        return;
    const qx::pdfcore::Object names = node.get("Names");
    // Names is a flat run of keys and values; a last key without a value is passed over.
    for (int i = 0; i + 1 < names.size(); i += 2) {
        const qx::pdfcore::Object spec = names.at(i + 1).resolved();
        QString name = spec.get("UF").toText();
        if (name.isEmpty())
            name = spec.get("F").toText();
        if (name.isEmpty())
            name = names.at(i).toText();
        const qx::pdfcore::Object stream = spec.getPath("EF/F");
        if (stream.isNull())
            continue;
        // A stream that fails to decode costs only its own file. A PdfError outside this try ends
        // the walk and makes GetPrintLists return 0.
        try {
            out.push_back({name, stream.readDecoded()});
        } catch (const qx::pdfcore::PdfError&) {}
    }
    const qx::pdfcore::Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNames(kids.at(i).resolved(), out, depth + 1);
}

// A file name that stays inside the folder.
QString safeName(const QString& name, int index)
{
    // "a/b.txt" becomes "b.txt"; "a/" leaves nothing and becomes "member-" with the index.
    QString base = QFileInfo(name).fileName();
    base.replace(u'/', u'_');
    base.replace(u'\\', u'_');
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("member-%1").arg(index);
    return base;
}

}  // namespace

BOOL CPDE_PortfolioPrintLists::GetPrintLists(
    IPDE_PEDocument* doc, QStringList& first, QStringList& second)
{
    first.clear();
    second.clear();
    qx::pdfcore::Document* core = doc ? doc->GetPDFDocument() : nullptr;
    if (!core || !core->isOpen())
        return 0;
    std::vector<EmbeddedFile> files;
    try {
        collectNames(
            qx::pdfcore::catalog(*core).getPath("Names/EmbeddedFiles").resolved(), files, 0);
    } catch (const qx::pdfcore::PdfError&) {
        return 0;
    }
    if (files.empty())
        return 0;
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid())
        return 0;
    ::chmod(qx::platform::nativePath(folder->path()).constData(), 0700);
    QStringList taken;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // With "a.pdf" taken, "A.pdf" becomes "A.pdf (2)"; each try starts from the plain name, so
        // suffixes don't pile up.
        QString name = safeName(files[i].name, int(i));
        // Two members of one name keep apart.
        for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1 (%2)").arg(safeName(files[i].name, int(i))).arg(n);
        taken << name;
        const QString path = QDir(folder->path()).filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(files[i].bytes);
        out.close();
        first << path;
    }
    second = first;
    m_folders.insert(doc, folder);
    return first.isEmpty() ? 0 : 1;
}

void CPDE_PortfolioPrintLists::OnPrintListsDone(IPDE_PEDocument* doc)
{
    m_folders.remove(doc);
}

QString CPDE_PortfolioPrintLists::FolderOf(IPDE_PEDocument* doc) const
{
    const auto folder = m_folders.value(doc);
    return folder ? folder->path() : QString();
}
