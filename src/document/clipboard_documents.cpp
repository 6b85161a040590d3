#include "document/clipboard_documents.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace qx::document {

namespace {

const QString kPdfFormat = QStringLiteral("application/pdf");

bool isPdfFile(const QUrl& url)
{
    return url.isLocalFile() &&
        url.toLocalFile().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

}  // namespace

bool ClipboardHoldsDocuments()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    if (data->hasFormat(kPdfFormat))
        return true;
    for (const QUrl& url : data->urls())
        if (isPdfFile(url))
            return true;
    return false;
}

std::vector<qx::pdfcore::Document> ClipboardDocuments()
{
    std::vector<qx::pdfcore::Document> out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return out;
    auto keep = [&](qx::pdfcore::OpenResult opened) {
        if (opened.ok())
            out.push_back(std::move(opened.document));
    };
    if (data->hasFormat(kPdfFormat)) {
        keep(qx::pdfcore::Document::openMemory(data->data(kPdfFormat)));
        return out;
    }
    for (const QUrl& url : data->urls())
        if (isPdfFile(url))
            keep(qx::pdfcore::Document::open(url.toLocalFile()));
    return out;
}

}  // namespace qx::document
