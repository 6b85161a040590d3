// Shared by the fuzz targets: the entry points libFuzzer calls, quiet logging, and the bounds
// that keep one input's work small (pages looked at, pixels drawn).
#pragma once

#include "pdfcore/context.h"
#include "pdfcore/document.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace qx::fuzz {

inline constexpr int kMaxPages = 8;
inline constexpr long long kMaxPixels = 4'000'000;

// Warnings of damaged input are expected by the thousand: they are dropped.
inline void quietLogging()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The pages a target looks at: the first few of what the document says it has.
inline int pagesToVisit(const qx::pdfcore::Document& doc)
{
    try {
        const int count = doc.pageCount();
        return count < 0 ? 0 : (count > kMaxPages ? kMaxPages : count);
    } catch (...) {
        return 0;
    }
}

// Opens the input and runs `visit(document, pageIndex)` on each page to visit; a PdfError ends
// that page's visit only.
template <class Visit> void forEachPage(const std::uint8_t* data, std::size_t size, Visit&& visit)
{
    qx::pdfcore::OpenResult r = qx::pdfcore::Document::openMemory(bytesOf(data, size));
    if (!r.ok())
        return;
    for (int i = 0, n = pagesToVisit(r.document); i < n; ++i) {
        try {
            visit(r.document, i);
        } catch (const qx::pdfcore::PdfError&) {}
    }
    r.document.close();
}

}  // namespace qx::fuzz
