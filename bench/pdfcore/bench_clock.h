// Clocks and the opening step shared by the benchmark programs.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>

#include "pdfcore/document.h"

namespace qx::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process, in milliseconds (steadier than wall time on a busy
// machine; compare with the user + system time `time` reports for mutool).
inline double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The page count of `doc`, or -1 after printing why there is none.
inline int countPages(const qx::pdfcore::Document& doc)
{
    try {
        return doc.pageCount();
    } catch (const qx::pdfcore::PdfError& e) {
        std::fprintf(stderr, "cannot count pages: %s\n", e.what());
        return -1;
    }
}

// Opens `path`; on failure prints why and the result is empty.
inline qx::pdfcore::OpenResult openOrReport(const QString& path, const QString& password)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path, password);
    if (!opened)
        std::fprintf(stderr, "cannot open %s: %s %s\n", qPrintable(path),
            qPrintable(qx::pdfcore::statusName(opened.status)), qPrintable(opened.message));
    return opened;
}

// Opening a file and counting its pages, timed.
struct TimedOpen {
    qx::pdfcore::OpenResult opened;
    int pages = -1;  // -1: not opened or not counted (the reason printed)
    double ms = 0;
    double cpuMs = 0;
};

inline TimedOpen openAndCount(const QString& path, const QString& password)
{
    TimedOpen t;
    const auto start = Clock::now();
    const double cpu = cpuMs();
    t.opened = openOrReport(path, password);
    if (t.opened)
        t.pages = countPages(t.opened.document);
    t.ms = msSince(start);
    t.cpuMs = cpuMs() - cpu;
    return t;
}

}  // namespace qx::bench
