// Shared helpers of the pdfcore tests: hand-made PDFs and a qpdf --check run.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "pdfcore/context.h"

namespace qx::pdfcore {
// Builds small PDFs in memory for the tests and has the external qpdf program judge such bytes.
// MiniPdf keeps object bodies as plain strings; the number that add returns is written into later
// bodies as a reference, and bytes() lays everything out with the matching offsets. The ready-made
// documents go through the same add and setObject steps, and qpdfRun passes its input on through a
// temporary file. PrintTo is the hook GoogleTest looks up to show a Status by name in a failed
// assertion.
inline void PrintTo(Status s, std::ostream* os)
{
    *os << statusName(s).toStdString();
}
}  // namespace qx::pdfcore

namespace qx::pdfcore::test {

// A file of tests/pdfcore/data.
inline QByteArray dataFile(const char* name)
{
    // The environment variable wins over the path compiled in; unset and empty count alike.
    QString dir = QString::fromLocal8Bit(qgetenv("QX_TEST_DATA"));
    if (dir.isEmpty())
        dir = QStringLiteral(QX_PDFCORE_TEST_DATA);
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    // A file that cannot be opened gives an empty array, with no other sign of the failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A PDF with a correct cross-reference table; objects are numbered from 1, object 1 is the
// catalog and object 2 the page tree (set it with setObject).
class MiniPdf {
public:
    // The catalog text already refers to "2 0 R", so the page tree must stay the second entry.
    // Objects added later start at number 3.
    MiniPdf()
        : objects_ {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}
    {}
    int add(const std::string& body)
    {
        // The entry at index i is object i + 1, so the size after the push is the new object's
        // number. The body goes in without its "obj" and "endobj" lines.
        objects_.push_back(body);
        return int(objects_.size());
    }
    int addStream(const std::string& data, const std::string& dict = {})
    {
        // /Length counts the data alone, not the line break before "endstream". `dict` holds bare
        // entries, without << >>, as it lands inside this dictionary.
        return add("<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" +
            data + "\nendstream");
    }
    // Replaces the body in place, so references to the number stay valid. The number must be one
    // that exists already, from 1 up.
    void setObject(int number, const std::string& body) { objects_[size_t(number - 1)] = body; }
    void setTrailerExtra(const std::string& extra) { trailerExtra_ = extra; }
    QByteArray bytes() const
    {
        // Offsets count from the first byte of the file, so this 9-byte header puts object 1 at
        // offset 9.
        std::string out = "%PDF-1.7\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        const size_t xref = out.size();
        // The table also lists object 0, the head of the free list, hence the size plus one: two
        // objects give "0 3".
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t off : offsets) {
            char line[32];
            // A cross-reference entry must be exactly 20 bytes, as readers find entries by
            // multiplication; the space before the line break makes up the twentieth.
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root 1 0 R " +
            trailerExtra_ + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // The explicit length keeps zero bytes inside stream data from ending the file early.
        return QByteArray(out.data(), qsizetype(out.size()));
    }

    // N pages of 200 x 100 with a shared font resource, each showing "Page k".
    static MiniPdf withPages(int n)
    {
        MiniPdf pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        std::string kids;
        for (int i = 0; i < n; ++i) {
            // Each turn adds the content before the page that refers to it. With n = 2 the font is
            // 3, the contents are 4 and 6, and the pages 5 and 7.
            const int content =
                pdf.addStream("BT /F1 12 Tf 10 10 Td (Page " + std::to_string(i + 1) + ") Tj ET");
            const int page = pdf.add(
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 " +
                std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) +
                " 0 R >>");
            kids += std::to_string(page) + " 0 R ";
        }
        // The page tree comes last because the page numbers are known only now; until then object
        // 2 is the empty tree of the constructor.
        pdf.setObject(
            2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
        return pdf;
    }

    // Two pages under a node with a font of its own (/Courier). Page 1 uses /Helvetica (WinAnsi),
    // a Type0 /Arial over a CIDFontType2, a Type 3 font and a form with /Times-Roman (MacRoman
    // as base encoding); page 2 shares the Helvetica dictionary and has a second one alike.
    static MiniPdf withFonts()
    {
        MiniPdf pdf;
        const std::string helvetica =
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
        // Only the page tree node names this font. Both pages have /Resources of their own, which
        // replace inherited ones, so looking at the pages' own resources alone does not find it.
        const int courier = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        const int shared = pdf.add(helvetica);
        // The same text under a second number: 4 and 5 are equal in content but distinct as
        // objects.
        const int alike = pdf.add(helvetica);
        // The descendant font and its descriptor are direct dictionaries, so they have no object
        // numbers of their own.
        const int arial = pdf.add(
            "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H "
            "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial "
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/FontDescriptor << /Type /FontDescriptor /FontName /Arial /Flags 32 "
            "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
            "/StemV 80 >> /DW 1000 >>] >>");
        // The d1 operator states an advance of 1000 and the glyph's box; the font matrix of 0.001
        // scales that advance to 1 unit of text space.
        const int glyph = pdf.addStream("1000 0 0 0 750 750 d1 0 0 750 750 re f");
        const int type3 = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] "
                                  "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a " +
            std::to_string(glyph) +
            " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
            "/LastChar 97 /Widths [1000] /Resources << >> >>");
        const int times = pdf.add(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding "
            "/BaseEncoding /MacRomanEncoding >> >>");
        // The Times font is named only in the form's own resources, so it is reached through page
        // 1's /XObject entry and not through a page's /Font.
        const int form = pdf.addStream("BT /T1 10 Tf (x) Tj ET",
            "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /T1 " +
                std::to_string(times) + " 0 R >> >>");
        const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
        const int content = pdf.addStream("BT /F1 12 Tf (a) Tj ET /X1 Do");
        const int page1 = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                  "/Resources << /Font << /F1 " +
            ref(shared) + " /F2 " + ref(arial) + " /F3 " + ref(type3) + " >> /XObject << /X1 " +
            ref(form) + " >> >> /Contents " + ref(content) + " >>");
        const int page2 = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                  "/Resources << /Font << /F1 " +
            ref(shared) + " /F4 " + ref(alike) + " >> >> /Contents " + ref(content) + " >>");
        pdf.setObject(2,
            "<< /Type /Pages /Kids [" + ref(page1) + " " + ref(page2) +
                "] /Count 2 /Resources << /Font << /C1 " + ref(courier) + " >> >> >>");
        return pdf;
    }

private:
    std::vector<std::string> objects_;
    std::string trailerExtra_;
};

struct QpdfResult {
    bool ok = false;
    QString output;
};

// Runs `qpdf --check` (with a password if given) on the bytes.
inline QpdfResult qpdfRun(
    const QByteArray& pdf, const QStringList& args, const QString& password = {})
{
    // The directory and the file in it are removed when this object goes out of scope, after qpdf
    // has been waited for.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.pdf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closing flushes the buffered bytes, so qpdf, a separate process, finds the whole file.
    f.close();
    QProcess p;
    QStringList all = args;
    if (!password.isEmpty())
        all << (QStringLiteral("--password=") + password);
    all << path;
    p.start(QStringLiteral("qpdf"), all);
    p.waitForFinished(60000);
    QpdfResult r;
    // Standard output comes first, then the error output. The verdict below needs qpdf's closing
    // phrase as well as exit code 0, so arguments whose run does not print it leave `ok` false,
    // and a test then goes by `output`.
    r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // 0: fine, 3: warnings only.
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
        r.output.contains(QLatin1String("No syntax or stream encoding errors"));
    return r;
}

inline QpdfResult qpdfCheck(const QByteArray& pdf, const QString& password = {})
{
    return qpdfRun(pdf, {QStringLiteral("--check")}, password);
}

}  // namespace qx::pdfcore::test
