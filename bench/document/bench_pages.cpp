// Times every page operation of the page organizer engine at 1,000, 4,000 and 10,000 pages, on
// flat page trees (one node), balanced ones (nodes of 32 kids) and flat ones whose pages share
// their resources and a content stream, and replace on a flat tree of 50,000 pages; prints each
// operation's growth exponent (the slope of log time over log pages) and its ratio at the
// largest size to mutool merge and qpdf --pages doing the same work. Both sides are whole processes: this
// program runs itself once per operation (open, operate, save), as the peers do.
// The files carry what page work must keep: a link a page to a named destination (in a name
// tree with kids), an outline item every tenth page and page labels in three ranges.
//
// Then the long rows: Split into 10-page parts of a tagged document (a structure tree as word
// processors write one) at 3,000, 10,000 and 30,000 pages, the same split of that document with a
// text field and a page label range on every page (form; its exponent only: qpdf gives every
// part the whole field tree), the extract of half of a file our merge wrote (a file merged
// with itself) at 2,000, 8,000 and 32,000 pages, and the extract of half of a form with a text
// field of its own on every page, with its fields (extract+f), at 3,000, 10,000 and 30,000 pages.
//
// Usage: qx_bench_pages [-n RUNS] [--sizes 1000,4000,10000] [--big 50000] [--only REGEX]
//                       [--tagged 3000,10000,30000] [--merged 2000,8000,32000]
//                       [--forms 3000,10000,30000] [output-folder]
//        qx_bench_pages --op OPERATION in.pdf out.pdf   (one run, as the driver starts it)
//        qx_bench_pages --help
#include "../bench_help.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "document/merge.h"
#include "document/page_organizer.h"
#include "document/page_structure.h"
#include "forms/fields_copy.h"
#include "pdf_objects.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

namespace {

using qx::pdfcore::Document;

// `n` pages showing their number, flat or in nodes of `fanout` kids, with the links, names,
// outline and labels described above. `shared`: every page shares one resource dictionary
// (a font and a form) and a first content stream, as LibreOffice and pikepdf write them.
// `tagged`: a structure tree as word processors write one: a Document element whose kids are a
// section per page, each holding a paragraph (the page's marked text) and a link (its
// annotation), and a flat ParentTree. `form`: besides, a text field a page (the kids of one
// parent field) and a page label range a page; `topFields`: those fields each a field of its own
// in /Fields, as office programs write forms.
QByteArray makePdf(int n, int fanout, bool shared = false, bool tagged = false, bool form = false,
    bool topFields = false)
{
    std::vector<std::string> objects {
        "", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    auto add = [&](const std::string& body) {
        objects.push_back(body);
        return int(objects.size());
    };
    auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    auto stream = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    std::string resources = "<< /Font << /F1 3 0 R >> >>";
    int header = 0;
    if (shared) {
        const int form = add("<< /Type /XObject /Subtype /Form /BBox [0 0 612 40] /Length 25 "
                             ">>\nstream\n0.8 g 0 0 612 40 re f 0 g\nendstream");
        resources = ref(add("<< /Font << /F1 3 0 R >> /XObject << /Band " + ref(form) + " >> >>"));
        header = add(stream("q /Band Do Q"));
    }
    std::vector<int> pages, links, widgets;
    const int fieldParent = form ? add("") : 0;
    for (int k = 1; k <= n; ++k) {
        std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(k) + ") Tj ET";
        if (tagged)
            text = "/P << /MCID 0 >> BDC " + text + " EMC";
        const int contents = add(stream(text));
        const int link =
            add("<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0] "
                "/Dest (page." +
                std::to_string((7 * k) % n + 1) + ") " +
                (tagged ? "/StructParent " + std::to_string(n + k - 1) + " " : "") + ">>");
        const std::string content =
            header ? "[" + ref(header) + " " + ref(contents) + "]" : ref(contents);
        links.push_back(link);
        std::string annots = ref(link);
        if (form) {
            widgets.push_back(add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (p" +
                std::to_string(k) + ") /V (" + std::to_string(k) + ")" +
                (topFields ? std::string() : " /Parent " + ref(fieldParent)) +
                " /Rect [72 500 272 520] /DA (/Helv 12 Tf 0 g) >>"));
            annots += " " + ref(widgets.back());
        }
        pages.push_back(add("<< /Type /Page /MediaBox [0 0 612 792] /Resources " + resources +
            " /Contents " + content + " /Annots [" + annots + "] " +
            (tagged ? "/StructParents " + std::to_string(k - 1) + " " : "") + "PARENT >>"));
    }
    std::string structure;
    if (tagged) {
        const int root = add("");
        const int document = add("");
        std::string sections, nums, linkNums;
        for (int k = 0; k < n; ++k) {
            const int sect = int(objects.size()) + 1;
            const std::string pg = " /Pg " + ref(pages[size_t(k)]);
            add("<< /Type /StructElem /S /Sect /P " + ref(document) + " /K [" + ref(sect + 1) +
                " " + ref(sect + 2) + "] >>");
            add("<< /Type /StructElem /S /P /P " + ref(sect) + pg + " /K 0 >>");
            add("<< /Type /StructElem /S /Link /P " + ref(sect) + pg + " /K << /Type /OBJR /Obj " +
                ref(links[size_t(k)]) + " >> >>");
            sections += ref(sect) + " ";
            nums += std::to_string(k) + " [" + ref(sect + 1) + "] ";
            linkNums += std::to_string(n + k) + " " + ref(sect + 2) + " ";
        }
        objects[size_t(document - 1)] =
            "<< /Type /StructElem /S /Document /P " + ref(root) + " /K [" + sections + "] >>";
        const int tree = add("<< /Nums [" + nums + linkNums + "] >>");
        objects[size_t(root - 1)] = "<< /Type /StructTreeRoot /K " + ref(document) +
            " /ParentTree " + ref(tree) + " /ParentTreeNextKey " + std::to_string(2 * n) + " >>";
        structure = " /StructTreeRoot " + ref(root) + " /MarkInfo << /Marked true >>";
    }
    // The tree: leaves of `fanout` pages, nodes of `fanout` kids above them; flat: one node.
    std::vector<std::pair<int, int>> level;  // node, pages under it
    std::vector<int> parentOf(objects.size() + 1, 0);
    if (fanout <= 0)
        fanout = n;
    std::vector<std::pair<int, int>> kids;
    for (int p : pages)
        kids.push_back({p, 1});
    while (kids.size() > size_t(fanout)) {
        level.clear();
        for (size_t i = 0; i < kids.size(); i += size_t(fanout)) {
            std::string list;
            int count = 0;
            const int node = add("");
            for (size_t j = i; j < std::min(kids.size(), i + size_t(fanout)); ++j) {
                list += ref(kids[j].first) + " ";
                count += kids[j].second;
                parentOf.resize(objects.size() + 1, 0);
                parentOf[size_t(kids[j].first)] = node;
            }
            objects[size_t(node - 1)] = "<< /Type /Pages /Kids [" + list + "] /Count " +
                std::to_string(count) + " PARENT >>";
            level.push_back({node, count});
        }
        kids = level;
    }
    std::string list;
    parentOf.resize(objects.size() + 1, 0);
    for (auto& [node, count] : kids) {
        list += ref(node) + " ";
        parentOf[size_t(node)] = 2;
    }
    objects[1] = "<< /Type /Pages /Kids [" + list + "] /Count " + std::to_string(n) + " >>";
    for (size_t i = 0; i < objects.size(); ++i) {
        const size_t at = objects[i].find("PARENT");
        if (at != std::string::npos)
            objects[i].replace(at, 6, "/Parent " + ref(parentOf[i + 1]));
    }
    // Names sort as strings: leaves of 64 in that order, one node above.
    std::map<std::string, int> names;
    for (int k = 1; k <= n; ++k)
        names["page." + std::to_string(k)] = pages[size_t(k - 1)];
    std::string leaves;
    for (auto it = names.begin(); it != names.end();) {
        std::string pairs;
        const std::string first = it->first;
        std::string last;
        for (int i = 0; i < 64 && it != names.end(); ++i, ++it) {
            pairs += "(" + it->first + ") [" + ref(it->second) + " /XYZ 0 792 null] ";
            last = it->first;
        }
        leaves +=
            ref(add("<< /Limits [(" + first + ") (" + last + ")] /Names [" + pairs + "] >>")) + " ";
    }
    const int tree = add("<< /Kids [" + leaves + "] >>");
    const int outlines = add("");
    std::vector<int> items;
    for (int k = 1; k <= n; k += 10)
        items.push_back(add(""));
    for (size_t i = 0; i < items.size(); ++i) {
        std::string body = "<< /Title (Page " + std::to_string(i * 10 + 1) + ") /Parent " +
            ref(outlines) + " /Dest (page." + std::to_string(i * 10 + 1) + ")";
        if (i > 0)
            body += " /Prev " + ref(items[i - 1]);
        if (i + 1 < items.size())
            body += " /Next " + ref(items[i + 1]);
        objects[size_t(items[i] - 1)] = body + " >>";
    }
    objects[size_t(outlines - 1)] = "<< /Type /Outlines /First " + ref(items.front()) + " /Last " +
        ref(items.back()) + " /Count " + std::to_string(items.size()) + " >>";
    std::string labels =
        "0 << /S /r >> 10 << /S /D >> " + std::to_string(n - 10) + " << /S /D /P (A-) >>";
    if (form) {
        std::string kids;
        for (int w : widgets)
            kids += ref(w) + " ";
        objects[size_t(fieldParent - 1)] = "<< /T (f) /Kids [" + kids + "] >>";
        structure += " /AcroForm << /Fields [" + (topFields ? kids : ref(fieldParent)) +
            "] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
            "/BaseFont /Helvetica >> >> >> >>";
        labels.clear();
        for (int k = 0; k < n; ++k)
            labels += std::to_string(k) + " << /S /D /P (s" + std::to_string(k / 10) + "-) /St " +
                std::to_string(k % 10 + 1) + " >> ";
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /Dests " + ref(tree) + " >> /Outlines " +
        ref(outlines) + " /PageLabels << /Nums [" + labels + "] >>" + structure + " >>";
    return qx::test::pdfFromObjects(objects);
}

std::vector<int> range(int first, int end)
{
    std::vector<int> out;
    for (int i = first; i < end; ++i)
        out.push_back(i);
    return out;
}

// One operation on the open document `doc` of `n` pages; the result to save.
using Operation = std::function<Document(Document doc, int n)>;

Document extractInto(Document doc, const std::vector<int>& pages)
{
    Document part = Document::createBlank();
    CPE_PageOrganizerMgr mgr(doc);
    if (mgr.Init(part, 1))
        mgr.ExtractPages(pages);
    mgr.ReleaseMap();
    return part;
}

// The same with the pages' form fields, as Extract and Split give them.
Document extractWithFields(Document doc, const std::vector<int>& pages)
{
    Document part = extractInto(doc, pages);
    qx::pdfcore::InterForm form(part);
    qx::forms::CopyPagesWidgets(&form, 0, doc, pages);
    return part;
}

void insertFrom(Document doc, int at, Document source, const std::vector<int>& pages)
{
    CPE_PageOrganizerMgr mgr(doc);
    if (mgr.Init(source, 0))
        mgr.InsertPages(at, pages);
    mgr.ReleaseMap();
}

struct Job {
    const char* name;
    Operation run;
    // Peer arguments: IN and OUT the files, H half the pages, H1 the page after, N the last page
    // and M the one before it.
    QStringList qpdf;
    QStringList mutool;  // empty: no mutool row
};

std::vector<Job> jobs()
{
    return {
        {"extract", [](Document d, int n) { return extractInto(d, range(0, n / 2)); },
            {"--empty", "--pages", "IN", "1-H", "--", "OUT"}, {"merge", "-o", "OUT", "IN", "1-H"}},
        {"delete",
            [](Document d, int n) {
                CPE_PageOrganizerMgr mgr(d);
                mgr.DeletePages(n / 2, n - n / 2);
                return d;
            },
            {"IN", "--pages", ".", "1-H", "--", "OUT"}, {"merge", "-o", "OUT", "IN", "1-H"}},
        {"insert",
            [](Document d, int n) {
                insertFrom(d, n / 2, Document::open(d.path()).document, range(0, n));
                return d;
            },
            {"--empty", "--pages", "IN", "1-H", "IN", "IN", "H1-z", "--", "OUT"},
            {"merge", "-o", "OUT", "IN", "1-H", "IN", "IN", "H1-N"}},
        {"replace",
            [](Document d, int n) {
                Document other = Document::open(d.path()).document;
                CPE_PageOrganizerMgr mgr(d);
                if (mgr.Init(other, 0))
                    for (int i = 0; i < n / 2; ++i)
                        mgr.ReplacePage(i, n - 1 - i);
                mgr.ReleaseMap();
                return d;
            },
            {"--empty", "--pages", "IN", "z-H1", "IN", "H1-z", "--", "OUT"},
            {"merge", "-o", "OUT", "IN", "N-H1", "IN", "H1-N"}},
        {"duplicate",
            [](Document d, int n) {
                Document copy = extractInto(d, range(0, n));
                insertFrom(d, n, copy, range(0, n));
                return d;
            },
            {"--empty", "--pages", "IN", "1-z", "IN", "1-z", "--", "OUT"},
            {"merge", "-o", "OUT", "IN", "IN"}},
        {"move",
            [](Document d, int n) {
                CPE_PageOrganizerMgr mgr(d);
                mgr.MovePages(n, range(0, n / 2));
                return d;
            },
            {"IN", "--pages", ".", "H1-z,1-H", "--", "OUT"},
            {"merge", "-o", "OUT", "IN", "H1-N,1-H"}},
        {"swap",
            [](Document d, int n) {
                CPE_PageOrganizerMgr mgr(d);
                mgr.ExchangePages(0, n - 1);
                return d;
            },
            {"IN", "--pages", ".", "z,2-r2,1", "--", "OUT"},
            {"merge", "-o", "OUT", "IN", "N,2-M,1"}},
        {"rotate",
            [](Document d, int n) {
                CPE_PageOrganizerMgr mgr(d);
                for (int i = 0; i < n / 2; ++i)
                    mgr.SetRotate(i, 1);
                return d;
            },
            {"IN", "--rotate=+90:1-H", "OUT"}, {}},
        {"crop",
            [](Document d, int n) {
                CPE_PageOrganizerMgr mgr(d);
                for (int i = 0; i < n; ++i)
                    mgr.SetCropBox(i, 36, 36, 576, 756);
                return d;
            },
            {"--empty", "--pages", "IN", "1-z", "--", "OUT"}, {"merge", "-o", "OUT", "IN"}},
        {"extract+f", [](Document d, int n) { return extractWithFields(d, range(0, n / 2)); },
            {"--empty", "--pages", "IN", "1-H", "--", "OUT"}, {}},
        {"split10",
            [](Document d, int n) {
                // Parts of 10 pages, each saved as the splitter does; the last is the result.
                const qx::document::StructureIndexScope structure(d);
                Document part;
                for (int first = 0; first < n; first += 10) {
                    part = extractWithFields(d, range(first, std::min(n, first + 10)));
                    if (first + 10 < n)
                        qx::pdfcore::saveToMemory(part);
                }
                return part;
            },
            {"--split-pages=10", "IN", "OUT"}, {}},
    };
}

int runOne(const QString& op, const QString& in, const QString& out)
{
    for (const Job& job : jobs()) {
        if (op != QLatin1String(job.name))
            continue;
        qx::pdfcore::OpenResult opened = Document::open(in);
        if (!opened)
            return 2;
        Document result = job.run(opened.document, opened.document.pageCount());
        qx::pdfcore::SaveOptions options;
        options.garbageCollect = true;
        qx::pdfcore::saveToFile(result, out, options);
        return 0;
    }
    return 3;
}

constexpr const char* kUsage =
    "usage: qx_bench_pages [-n RUNS] [--sizes 1000,4000,10000] [--big 50000] [--only REGEX]\n"
    "                      [--tagged 3000,10000,30000] [--merged 2000,8000,32000]\n"
    "                      [--forms 3000,10000,30000] [output-folder]\n"
    "       qx_bench_pages --op OPERATION in.pdf out.pdf\n"
    "Times each page operation as a whole process against qpdf --pages and mutool merge, and\n"
    "prints growth exponents (target at most 1.15) and ratios (at most 1.0x qpdf).\n"
    "An empty size list leaves those rows out.\n";

std::vector<int> sizeList(const QString& text)
{
    std::vector<int> out;
    for (const QString& s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.toInt() > 0)
            out.push_back(s.toInt());
    return out;
}

// Our merge of `half` with itself, saved to `path`.
bool writeMerged(const QString& half, const QString& path)
{
    CPE_DocMerger merger;
    if (!merger.AddFile(half) || !merger.AddFile(half) || !merger.FinishMerge({}, {half, half}, {}))
        return false;
    qx::pdfcore::SaveOptions options;
    options.garbageCollect = true;
    qx::pdfcore::saveToFile(merger.GetTarget(), path, options);
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of one whole process, or -1 when it fails.
double timed(const QString& program, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

QStringList peerArgs(const QStringList& model, const QString& in, const QString& out, int n)
{
    QStringList args;
    for (const QString& a : model) {
        QString s = a;
        if (s == QLatin1String("IN"))
            s = in;
        else if (s == QLatin1String("OUT"))
            s = out;
        s.replace(QStringLiteral("H1"), QString::number(n / 2 + 1));
        s.replace(QLatin1Char('H'), QString::number(n / 2));
        s.replace(QLatin1Char('N'), QString::number(n));
        s.replace(QLatin1Char('M'), QString::number(n - 1));
        args << s;
    }
    return args;
}

// The slope of log(time) over log(pages), least squares.
double exponent(const std::vector<int>& sizes, const std::vector<double>& times)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double k = double(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double x = std::log(double(sizes[i])), y = std::log(std::max(times[i], 1e-3));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times every page operation of the page organizer engine at 1,000, 4,000 and 10,000 pages, on
flat page trees (one node), balanced ones (nodes of 32 kids) and flat ones whose pages share
their resources and a content stream, and replace on a flat tree of 50,000 pages; prints each
operation's growth exponent (the slope of log time over log pages) and its ratio at the
largest size to mutool merge and qpdf --pages doing the same work. Both sides are whole processes: this
program runs itself once per operation (open, operate, save), as the peers do.
The files carry what page work must keep: a link a page to a named destination (in a name
tree with kids), an outline item every tenth page and page labels in three ranges.

Then the long rows: Split into 10-page parts of a tagged document (a structure tree as word
processors write one) at 3,000, 10,000 and 30,000 pages, the same split of that document with a
text field and a page label range on every page (form; its exponent only: qpdf gives every
part the whole field tree), the extract of half of a file our merge wrote (a file merged
with itself) at 2,000, 8,000 and 32,000 pages, and the extract of half of a form with a text
field of its own on every page, with its fields (extract+f), at 3,000, 10,000 and 30,000 pages.

Usage: qx_bench_pages [-n RUNS] [--sizes 1000,4000,10000] [--big 50000] [--only REGEX]
                      [--tagged 3000,10000,30000] [--merged 2000,8000,32000]
                      [--forms 3000,10000,30000] [output-folder]
       qx_bench_pages --op OPERATION in.pdf out.pdf   (one run, as the driver starts it)
       qx_bench_pages --help
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--op"))
        return runOne(args[1], args[2], args[3]);
    int runs = 3;
    std::vector<int> sizes {1000, 4000, 10000};
    int big = 50000;  // the long flat replace; 0 leaves it out
    std::vector<int> tagged {3000, 10000, 30000};
    std::vector<int> merged {2000, 8000, 32000};
    std::vector<int> forms {3000, 10000, 30000};
    QRegularExpression only(QStringLiteral("."));
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-n") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes = sizeList(args[++i]);
        } else if (args[i] == QLatin1String("--tagged") && i + 1 < args.size()) {
            tagged = sizeList(args[++i]);
        } else if (args[i] == QLatin1String("--merged") && i + 1 < args.size()) {
            merged = sizeList(args[++i]);
        } else if (args[i] == QLatin1String("--forms") && i + 1 < args.size()) {
            forms = sizeList(args[++i]);
        } else if (args[i] == QLatin1String("--big") && i + 1 < args.size()) {
            big = std::max(0, args[++i].toInt());
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only.setPattern(args[++i]);
        } else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            folder = args[i];
        }
    }
    QTemporaryDir temp;
    const QDir out(folder.isEmpty() ? temp.path() : folder);
    out.mkpath(QStringLiteral("."));
    const QString self = QCoreApplication::applicationFilePath();
    const bool haveQpdf = !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
    const bool haveMutool = !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
    std::printf("%-10s %-9s %6s %10s %10s %10s\n", "job", "tree", "pages", "ours ms", "qpdf ms",
        "mutool ms");
    std::vector<std::string> summary;
    bool met = true;
    // One job at each size on inputs[size]: its line in the table and in the summary.
    // `peers`: false where a peer's output grows with the square of the input (qpdf gives every
    // part of a split the whole field tree a page's field hangs from).
    auto measure = [&](const Job& job, const char* tree, const std::vector<int>& at,
                       std::map<int, QString>& inputs, bool peers = true) {
        std::vector<double> ours, qpdf, mutool;
        for (int n : at) {
            const QString in = inputs[n];
            const QString result = out.filePath(QStringLiteral("out.pdf"));
            const QString peer = out.filePath(QStringLiteral("peer.pdf"));
            std::vector<double> o, q, m;
            for (int r = 0; r < runs; ++r) {
                o.push_back(timed(
                    self, {QStringLiteral("--op"), QString::fromLatin1(job.name), in, result}));
                if (haveQpdf && peers)
                    q.push_back(timed(QStringLiteral("qpdf"), peerArgs(job.qpdf, in, peer, n)));
                if (haveMutool && peers && !job.mutool.isEmpty())
                    m.push_back(timed(QStringLiteral("mutool"), peerArgs(job.mutool, in, peer, n)));
            }
            ours.push_back(median(o));
            qpdf.push_back(median(q));
            mutool.push_back(median(m));
            std::printf("%-10s %-9s %6d %10.1f %10.1f %10.1f\n", job.name, tree, n, ours.back(),
                qpdf.back(), mutool.back());
            std::fflush(stdout);
        }
        const double e = at.size() > 1 ? exponent(at, ours) : 0;
        const double rq = qpdf.back() > 0 ? ours.back() / qpdf.back() : 0;
        const double rm = mutool.back() > 0 ? ours.back() / mutool.back() : 0;
        char line[200];
        std::snprintf(line, sizeof line, "%-10s %-9s exponent %.2f  %.2fx qpdf at %d  %s", job.name,
            tree, e, rq, at.back(),
            rm > 0 ? QStringLiteral("%1x mutool").arg(rm, 0, 'f', 2).toLatin1().constData()
                   : "no mutool row");
        summary.push_back(line);
        if (e > 1.15 || rq > 1.0 || (std::string(job.name) == "extract" && rm > 1.0))
            met = false;
    };
    auto jobNamed = [](const char* name) {
        for (const Job& job : jobs())
            if (std::string(job.name) == name)
                return job;
        return Job {};
    };
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!sizes.empty())
        for (const char* tree : {"flat", "balanced", "shared"}) {
            std::map<int, QString> inputs;
            const QLatin1String shape(tree);
            for (int n : sizes) {
                const QString path =
                    out.filePath(QStringLiteral("pages-%1-%2.pdf").arg(tree).arg(n));
                write(path,
                    makePdf(n, shape == QLatin1String("balanced") ? 32 : 0,
                        shape == QLatin1String("shared")));
                inputs[n] = path;
            }
            for (const Job& job : jobs())
                if (only.match(QStringLiteral("%1 %2").arg(job.name, tree)).hasMatch())
                    measure(job, tree, sizes, inputs);
        }
    if (!tagged.empty() && only.match(QStringLiteral("split10 tagged")).hasMatch()) {
        std::map<int, QString> inputs;
        for (int n : tagged) {
            inputs[n] = out.filePath(QStringLiteral("pages-tagged-%1.pdf").arg(n));
            write(inputs[n], makePdf(n, 0, false, true));
        }
        measure(jobNamed("split10"), "tagged", tagged, inputs);
    }
    if (!tagged.empty() && only.match(QStringLiteral("split10 form")).hasMatch()) {
        std::map<int, QString> inputs;
        for (int n : tagged) {
            inputs[n] = out.filePath(QStringLiteral("pages-form-%1.pdf").arg(n));
            write(inputs[n], makePdf(n, 0, false, true, true));
        }
        measure(jobNamed("split10"), "form", tagged, inputs, false);
    }
    if (!forms.empty() && only.match(QStringLiteral("extract+f form")).hasMatch()) {
        std::map<int, QString> inputs;
        for (int n : forms) {
            inputs[n] = out.filePath(QStringLiteral("pages-fields-%1.pdf").arg(n));
            write(inputs[n], makePdf(n, 0, false, false, true, true));
        }
        measure(jobNamed("extract+f"), "form", forms, inputs);
    }
    if (!merged.empty() && only.match(QStringLiteral("extract merged")).hasMatch()) {
        std::map<int, QString> inputs;
        for (int n : merged) {
            const QString half = out.filePath(QStringLiteral("pages-half-%1.pdf").arg(n / 2));
            write(half, makePdf(n / 2, 0, true));
            inputs[n] = out.filePath(QStringLiteral("pages-merged-%1.pdf").arg(n));
            if (!writeMerged(half, inputs[n])) {
                std::fprintf(stderr, "merge of %s failed\n", qPrintable(half));
                return 1;
            }
        }
        measure(jobNamed("extract"), "merged", merged, inputs);
    }
    // Replace on one long flat tree, against qpdf --pages doing the same.
    std::string bigLine;
    if (big > 0 && only.match(QStringLiteral("replace flat")).hasMatch()) {
        const QString in = out.filePath(QStringLiteral("pages-flat-%1.pdf").arg(big));
        write(in, makePdf(big, 0));
        std::vector<double> o, q;
        for (int r = 0; r < runs; ++r) {
            o.push_back(timed(self,
                {QStringLiteral("--op"), QStringLiteral("replace"), in,
                    out.filePath(QStringLiteral("out.pdf"))}));
            if (haveQpdf)
                q.push_back(timed(QStringLiteral("qpdf"),
                    peerArgs({"--empty", "--pages", "IN", "z-H1", "IN", "H1-z", "--", "OUT"}, in,
                        out.filePath(QStringLiteral("peer.pdf")), big)));
        }
        const double mo = median(o), mq = median(q);
        std::printf("%-10s %-9s %6d %10.1f %10.1f %10s\n", "replace", "flat", big, mo, mq, "-");
        char line[200];
        std::snprintf(line, sizeof line, "%-10s %-9s at %d pages: %.2fx qpdf", "replace", "flat",
            big, mq > 0 ? mo / mq : 0);
        bigLine = line;
        if (mq > 0 && mo > mq)
            met = false;
    }
    std::printf("\npage work: growth exponent (target at most 1.15) and ratio at the largest size "
                "(at most 1.0x qpdf --pages; extract: at most 1.0x mutool merge)\n");
    for (const std::string& s : summary)
        std::printf("%s\n", s.c_str());
    if (!bigLine.empty())
        std::printf("%s\n", bigLine.c_str());
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return 0;
}
