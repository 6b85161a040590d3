// Page operations on linked documents: links to named destinations, bookmarks and page labels
// in three ranges, each result read back with qpdf and its labels compared with what
// qpdf --pages writes for the same work.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "office.h"
#include "page_organizer_fixture.h"
#include "pdfcore/navigation.h"

namespace {

using namespace qx::document::test;
namespace pc = qx::pdfcore;

// A document as pdfTeX makes it: `n` pages tagged /Tag (<tag>k) for page k (1-based), page k
// linking by a named destination to page (3k mod n) + 1 (the link's /Contents names the tag it
// leads to), the names in a name tree with kids, an outline item a tenth of the pages leading
// by name, and labels in three ranges: i, ii, ... for the first 3, 1, 2, ... then A-1, A-2, ...
// for the last 4.
QByteArray linkedPdf(int n, const std::string& tag)
{
    MiniPdf pdf;
    // Objects 1 and 2 are the catalog and the page tree root. They are set at the end, once the
    // numbers of the objects they refer to are known, but pages can already name 2 0 R as their
    // parent.
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 3
    std::vector<int> pages;
    for (int k = 1; k <= n; ++k) {
        // For n = 12 page 1 links to page 4, page 4 to page 1 and page 5 to page 4 again, so only
        // pages 1, 4, 7 and 10 are targets. For n = 10000, which shares no factor with 3, every
        // page is the target of exactly one link.
        const int target = (3 * k) % n + 1;
        const std::string t = tag + std::to_string(k);
        const int contents = pdf.addStream("BT /F1 12 Tf 10 50 Td (" + t + ") Tj ET");
        const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] "
                                 "/Contents (" +
            tag + std::to_string(target) + ") /Dest (" + tag + ".page." + std::to_string(target) +
            ") >>");
        pages.push_back(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Tag (" + t +
            ") /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " +
            std::to_string(contents) + " 0 R /Annots [" + std::to_string(link) + " 0 R] >>"));
    }
    std::string kids;
    for (int p : pages)
        kids += std::to_string(p) + " 0 R ";
    // The order of /Kids is the page order, so page k of the file is the one tagged with k.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    // Names sort as strings: leaves of up to 64 names in that order.
    std::map<std::string, int> names;
    // The map puts a.page.10 before a.page.2, which is the string order a name tree needs for
    // lookups by /Limits; adding the names in page order would break it.
    for (int k = 1; k <= n; ++k)
        names[tag + ".page." + std::to_string(k)] = pages[size_t(k - 1)];
    std::string leaves;
    for (auto it = names.begin(); it != names.end();) {
        std::string pairs;
        // /Limits stands before the pairs but needs both ends of the leaf. The first name is
        // copied before the inner loop moves the iterator on, and the last one inside it, because
        // afterwards the iterator may be at the end. 12 names make one leaf, 10000 make 157.
        const std::string first = it->first;
        std::string last;
        for (int i = 0; i < 64 && it != names.end(); ++i, ++it) {
            pairs +=
                "(" + it->first + ") [" + std::to_string(it->second) + " 0 R /XYZ 0 100 null] ";
            last = it->first;
        }
        leaves += std::to_string(pdf.add(
                      "<< /Limits [(" + first + ") (" + last + ")] /Names [" + pairs + "] >>")) +
            " 0 R ";
    }
    const int tree = pdf.add("<< /Kids [" + leaves + "] >>");
    // The outline root and its items are added empty first, because they refer to one another
    // (/Parent, /Prev, /Next, /First, /Last) and need their numbers before any body can be
    // written.
    const int outlines = pdf.add("");
    std::vector<int> items;
    for (int k = 1; k <= n; k += 10)
        items.push_back(pdf.add(""));
    for (size_t i = 0; i < items.size(); ++i) {
        // Item i leads to page 10i + 1: for n = 12 there are two items, for pages 1 and 11.
        const int k = int(i) * 10 + 1;
        std::string body = "<< /Title (" + tag + std::to_string(k) + ") /Parent " +
            std::to_string(outlines) + " 0 R /Dest (" + tag + ".page." + std::to_string(k) + ")";
        if (i > 0)
            body += " /Prev " + std::to_string(items[i - 1]) + " 0 R";
        if (i + 1 < items.size())
            body += " /Next " + std::to_string(items[i + 1]) + " 0 R";
        pdf.setObject(items[i], body + " >>");
    }
    pdf.setObject(outlines,
        "<< /Type /Outlines /First " + std::to_string(items.front()) + " 0 R /Last " +
            std::to_string(items.back()) + " 0 R /Count " + std::to_string(items.size()) + " >>");
    // The keys of /Nums are 0-based page indexes and must ascend, so n has to be at least 8. For n
    // = 12 the ranges start at 0, 3 and 8: pages 1 to 3 are i to iii, pages 4 to 8 are 1 to 5 and
    // pages 9 to 12 are A-1 to A-4.
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests " + std::to_string(tree) +
            " 0 R >> /Outlines " + std::to_string(outlines) +
            " 0 R /PageLabels << /Nums [0 << /S /r >> 3 << /S /D >> " + std::to_string(n - 4) +
            " << /S /D /P (A-) >>] >> >>");
    return pdf.bytes();
}

// What qpdf reads in a file: each page's tag and label, and each link's target tag with the tag
// of the page its destination leads to ("" without destination, "?" when it leads nowhere).
struct Reading {
    std::vector<std::string> tags;
    std::vector<std::string> labels;
    // In a pair the first tag is the one wanted, taken from the link's /Contents, and the second
    // is the one reached by following its destination.
    std::vector<std::pair<std::string, std::string>> links;
};

QJsonObject qpdfJson(const QString& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
        {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
            QStringLiteral("--json-key=pagelabels"), QStringLiteral("--json-key=qpdf"), path});
    // The limit is five minutes instead of Qt's default of 30 seconds, since the JSON of a
    // 10000-page file is large. If qpdf does not start, this fails and the object returned is
    // empty.
    EXPECT_TRUE(qpdf.waitForFinished(300000));
    return QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
}

// Builds a label in a raw form that is enough for comparing: prefix, style name and number,
// without turning the number into numerals. Page 3 of a linkedPdf file gives "/r3" and its last
// page "A-/D4". A page without a label gives an empty string.
std::string label(const QJsonObject& dict)
{
    const QString s = dict.value(QStringLiteral("/S")).toString();
    // qpdf's JSON marks a text string with a two-character prefix such as "u:", which mid(2)
    // drops.
    std::string out = dict.value(QStringLiteral("/P")).toString().mid(2).toStdString();
    // A range without a style has labels made of the prefix alone, so no number is added then.
    if (!s.isEmpty())
        out += s.toStdString() + std::to_string(dict.value(QStringLiteral("/St")).toInt(1));
    return out;
}

Reading read(const QString& path)
{
    Reading r;
    const QJsonObject json = qpdfJson(path);
    // In version 2 of the JSON, "qpdf" is an array whose first element describes the file and
    // whose second maps keys such as "obj:5 0 R" to the objects.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // Follows a reference such as "5 0 R". Streams are stored under another key than "value", so
    // they come back undefined here, as does a reference to no object.
    auto object = [&](const QJsonValue& ref) {
        return objects.value(QStringLiteral("obj:") + ref.toString())
            .toObject()
            .value(QStringLiteral("value"));
    };
    auto str = [](const QJsonValue& v) { return v.toString().mid(2).toStdString(); };
    // Named destinations, by name, from the catalog's name tree.
    std::map<std::string, QJsonValue> names;
    const QJsonObject trailer = objects.value(QStringLiteral("trailer")).toObject();
    const QJsonObject catalog =
        object(trailer.value(QStringLiteral("value")).toObject().value(QStringLiteral("/Root")))
            .toObject();
    // Collects the names of a tree node and then of its kids. A node can be a reference or a
    // dictionary in place. All leaves are visited without a look at /Limits, so a tree in the
    // wrong order is still read in full; the depth limit ends the walk if a kid leads back to a
    // parent.
    std::function<void(const QJsonValue&, int)> walk = [&](const QJsonValue& node, int depth) {
        const QJsonObject dict = (node.isString() ? object(node) : node).toObject();
        const QJsonArray pairs = dict.value(QStringLiteral("/Names")).toArray();
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            names[str(pairs.at(i))] = pairs.at(i + 1);
        for (const QJsonValue& kid : dict.value(QStringLiteral("/Kids")).toArray())
            if (depth < 8)
                walk(kid, depth + 1);
    };
    walk(catalog.value(QStringLiteral("/Names")).toObject().value(QStringLiteral("/Dests")), 0);
    const QJsonArray pages = json.value(QStringLiteral("pages")).toArray();
    // The tags of all pages are gathered before any link is followed, because a link may lead to a
    // page further on.
    std::map<QString, std::string> tagOf;
    for (const QJsonValue& p : pages) {
        const QString ref = p.toObject().value(QStringLiteral("object")).toString();
        tagOf[ref] = str(object(ref).toObject().value(QStringLiteral("/Tag")));
        r.tags.push_back(tagOf[ref]);
        r.labels.push_back(label(p.toObject().value(QStringLiteral("label")).toObject()));
    }
    for (const QJsonValue& p : pages) {
        const QJsonObject page = object(p.toObject().value(QStringLiteral("object"))).toObject();
        for (const QJsonValue& a : page.value(QStringLiteral("/Annots")).toArray()) {
            const QJsonObject annot = (a.isString() ? object(a) : a).toObject();
            QJsonValue dest = annot.value(QStringLiteral("/Dest"));
            // A link carries its destination either directly in /Dest or in the /D of its action.
            if (dest.isUndefined())
                dest = annot.value(QStringLiteral("/A")).toObject().value(QStringLiteral("/D"));
            std::string reached;
            if (!dest.isUndefined()) {
                // The steps run from the outside in: a name becomes its value in the tree, a
                // reference becomes its object, and a dictionary gives up the array in its /D. An
                // explicit array passes through all three unchanged. A name missing from the tree
                // stays a string, which has no first element, so it ends as "?".
                if (dest.isString() && names.count(str(dest)))
                    dest = names[str(dest)];
                if (dest.isString() && dest.toString().endsWith(QStringLiteral(" R")))
                    dest = object(dest);
                if (dest.isObject())
                    dest = dest.toObject().value(QStringLiteral("/D"));
                // The first element of the array is the page's reference, written in the same form
                // as the keys of tagOf. A page object that is no longer in the page tree is not
                // among them and gives "?".
                const QString target = dest.toArray().at(0).toString();
                reached = tagOf.count(target) ? tagOf[target] : "?";
            }
            r.links.push_back({str(annot.value(QStringLiteral("/Contents"))), reached});
        }
    }
    return r;
}

void write(const QString& path, const QByteArray& bytes)
{
    // The file is flushed and closed when f goes out of scope, so callers can hand the path to
    // qpdf as soon as this returns. A failed open ends only this function, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The links of a result lead where they did: to the page with the tag they name when that page
// is in the file, else nowhere; none leads to a page that is not there. A page replaced keeps
// its place and the links to it: `replaced` gives the tag of the page now in its place.
void expectLinksKept(const Reading& r, const std::map<std::string, std::string>& replaced = {})
{
    const std::set<std::string> present(r.tags.begin(), r.tags.end());
    int resolved = 0;
    for (const auto& [wanted, reached] : r.links) {
        // Replacement is looked up first, because the wanted page is no longer in the file and the
        // last branch would demand that the link be gone. With a1 replaced by b3, the link on page
        // 4 that names a1 must reach b3.
        const auto instead = replaced.find(wanted);
        if (instead != replaced.end()) {
            EXPECT_EQ(reached, instead->second);
        } else if (present.count(wanted)) {
            EXPECT_EQ(reached, wanted);
            ++resolved;
        } else {
            // Both "?" and the tag of another page fail here: a link to an absent page must have
            // lost its destination altogether.
            EXPECT_EQ(reached, "") << "link to " << wanted << " not removed";
        }
    }
    // Without this, a reading with no links, or one where all were removed, would pass the loop
    // unnoticed.
    EXPECT_GT(resolved, 0);
}

// The parameter is the page count of the main file. The TEST_F tests share the fixture but have no
// parameter, so they must not call GetParam.
class LinkedPagesTest : public ::testing::TestWithParam<int> {
protected:
    CPE_DocumentImpl* open(const QString& path)
    {
        // The source of the previous call is destroyed here, so a document pointer from an earlier
        // open() must not be used after the next one.
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        // LoadDocument takes a pointer to a non-const string, hence the local copy.
        QString p = path;
        EXPECT_TRUE(source->LoadDocument(&p, 0));
        source->GetFacade()->AttachSource(source->GetProvider());
        return source->GetFacade();
    }
    QString save(const pc::Document& doc, const QString& name)
    {
        // An existing file of that name is overwritten. checkOperations uses out.pdf for each
        // case, so a result has to be read before the next one is saved.
        const QString path = dir.filePath(name);
        pc::SaveOptions options;
        options.garbageCollect = true;
        options.objectStreams = true;
        write(path, pc::saveToMemory(doc, options));
        return path;
    }
    Reading qpdfPages(const QStringList& args)
    {
        const QString out = dir.filePath(QStringLiteral("qpdf.pdf"));
        QStringList all {QStringLiteral("--empty"), QStringLiteral("--pages")};
        all << args << QStringLiteral("--") << out;
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), all), 0);
        return read(out);
    }

    // Each page operation on file `a` of `n` pages (`b` the file inserted), its result checked
    // against qpdf's for the same work.
    void checkOperations(const QString& a, int n, const QString& b)
    {
        // The operations take 0-based indexes and qpdf 1-based ranges: for n = 12, indexes 0 to 5
        // stand against "1-6".
        const QString half = QString::number(n / 2);
        struct Case {
            const char* name;
            std::function<pc::Document(CPE_DocumentImpl*)> run;  // the result to save
            QStringList peer;                                    // qpdf --pages for the same work
            bool replaces = false;  // pages 1 and 2 by pages 3 and 4 of `b`; they keep their
                                    // labels and the links to them
        };
        const std::vector<Case> cases {
            {"extract the first half",
                [&](CPE_DocumentImpl* doc) {
                    PDE_PageList pages;
                    for (int i = 0; i < n / 2; ++i)
                        pages.push_back(i);
                    pc::Document part = pc::Document::createBlank();
                    EXPECT_TRUE(doc->ExtractPages(pages, &part));
                    return part;
                },
                {a, QStringLiteral("1-") + half}},
            {"extract a part across the ranges",
                [&](CPE_DocumentImpl* doc) {
                    pc::Document part = pc::Document::createBlank();
                    // For n = 12 these are pages 1, 4, 11 and 12, labelled i, 1, A-3 and A-4, so
                    // the result needs a label range from each of the three and a jump inside the
                    // last. In qpdf's ranges r2 is the last page but one.
                    EXPECT_TRUE(doc->ExtractPages({0, 3, n - 2, n - 1}, &part));
                    return part;
                },
                {a, QStringLiteral("1,4,r2-r1")}},
            {"delete page 2",
                [&](CPE_DocumentImpl* doc) {
                    // For n = 10000 the link on page 6667 leads to page 2 and must go with it. For
                    // n = 12 no link leads there, and the case checks the labels i, iii, 1 and the
                    // links that stay.
                    EXPECT_TRUE(doc->DeletePages(1, 1));
                    return *doc->GetPDFDocument();
                },
                {a, QStringLiteral("1,3-z")}},
            {"insert a file after page 2",
                [&](CPE_DocumentImpl* doc) {
                    pc::OpenResult other = pc::Document::open(b);
                    PDE_PageList all;
                    for (int i = 0; i < other.document.pageCount(); ++i)
                        all.push_back(i);
                    // The inserted pages start at index 2, so page 3 of `a` follows after the last
                    // of them. `other` goes out of scope before the result is saved.
                    EXPECT_TRUE(doc->InsertPagesFromDocument(2, &other.document, all, 0, 0, {}));
                    return *doc->GetPDFDocument();
                },
                {a, QStringLiteral("1-2"), b, a, QStringLiteral("3-z")}},
            {"replace the first two pages by pages of the file",
                [&](CPE_DocumentImpl* doc) {
                    pc::OpenResult other = pc::Document::open(b);
                    // Indexes 2 and 3 are pages 3 and 4 of `b`, put in from index 0 on. Their own
                    // links name pages of `b` that do not come along, so those links must lead
                    // nowhere.
                    EXPECT_TRUE(doc->ReplacePages(0, &other.document, {2, 3}));
                    return *doc->GetPDFDocument();
                },
                {b, QStringLiteral("3-4"), a, QStringLiteral("3-z")}, true},
            {"move the first two pages to the end",
                [&](CPE_DocumentImpl* doc) {
                    // The destination n is counted in the document as it stands before the move:
                    // for n = 12 the order becomes 3 to 12, then 1, 2.
                    EXPECT_TRUE(doc->MovePages(n, {0, 1}));
                    return *doc->GetPDFDocument();
                },
                {a, QStringLiteral("3-z,1-2")}},
            {"swap the first and last pages",
                [&](CPE_DocumentImpl* doc) {
                    EXPECT_TRUE(doc->ExchangePages(0, n - 1));
                    return *doc->GetPDFDocument();
                },
                {a, QStringLiteral("z,2-r2,1")}},
        };
        const Reading original = read(a);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The file is loaded afresh for each case, so the edits of one do not show in the
            // next.
            CPE_DocumentImpl* doc = open(a);
            ASSERT_NE(doc, nullptr);
            const QString out = save(c.run(doc), QStringLiteral("out.pdf"));
            QFile saved(out);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pc::test::qpdfCheck(saved.readAll()).ok);
            const Reading ours = read(out);
            const Reading peer = qpdfPages(c.peer);
            EXPECT_EQ(ours.tags, peer.tags);
            // qpdf labels pages by the file they come from: with two linkedPdf files it would give
            // the first two pages iii and 1 from `b`, where the operation keeps i and ii. Only the
            // tags can be compared in this case.
            if (!c.replaces)
                EXPECT_EQ(ours.labels, peer.labels);
            std::map<std::string, std::string> replaced;
            if (c.replaces)
                for (size_t i : {0, 1})
                    replaced[original.tags.at(i)] = ours.tags.at(i);
            expectLinksKept(ours, replaced);
        }
    }

    // Members are destroyed in reverse order: the source goes first, then the directory with its
    // files, and the application object outlives both.
    CPE_AppImpl app;
    QTemporaryDir dir;
    std::unique_ptr<CPE_DocSource> source;
};

TEST_P(LinkedPagesTest, PagesKeepTheirLinksAndLabelsAsQpdfGivesThem)
{
    const int n = GetParam();
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    const QString b = dir.filePath(QStringLiteral("b.pdf"));
    write(a, linkedPdf(n, "a"));
    write(b, linkedPdf(12, "b"));
    checkOperations(a, n, b);
}

// A LibreOffice export with bookmarks and internal links (explicit destinations), its pages
// tagged and each link told the tag of the page it leads to.
QString officeExport(const QString& dir)
{
    QString html = QStringLiteral("<html><body>");
    for (int k = 1; k <= 6; ++k) {
        if (k > 1)
            html += QStringLiteral("<p style=\"page-break-before: always\"></p>");
        // Chapter k links to chapter (k + 1) mod 6 + 1: 1 to 3, 4 to 6, 5 to 1 and 6 to 2, so
        // links run both forwards and backwards. The first arg() fills all the %1 places, the
        // second the %2 places.
        html += QStringLiteral("<h1><a name=\"c%1\"></a>Chapter %1</h1><p>See <a href=\"#c%2\">"
                               "chapter %2</a>.</p>")
                    .arg(k)
                    .arg((k + 1) % 6 + 1);
    }
    write(dir + QStringLiteral("/office.html"), (html + QStringLiteral("</body></html>")).toUtf8());
    QString error;
    // The input filter loads the HTML as a Writer text document, the kind that writer_pdf_Export
    // works on.
    const QString exported = qx::test::officeConvert(dir + QStringLiteral("/office.html"), dir,
        QStringLiteral("pdf:writer_pdf_Export:{\"ExportBookmarks\":{\"type\":\"boolean\","
                       "\"value\":\"true\"}}"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    pc::OpenResult opened = pc::Document::open(exported);
    // The loops below and the callers count on exactly six pages, one for each chapter. ASSERT
    // cannot be used in a function that returns a value, so an empty path tells the caller of the
    // failure.
    if (!opened.ok() || opened.document.pageCount() != 6) {
        ADD_FAILURE() << "soffice: " << error.toStdString();
        return {};
    }
    const pc::Document& doc = opened.document;
    // The page dictionaries are handles into the document: what is set here is written by
    // saveToFile below, even though doc is const.
    for (int i = 0; i < 6; ++i)
        pc::pageDictionary(doc, i).set("Tag", pc::Object::string("o" + QByteArray::number(i + 1)));
    for (int i = 0; i < 6; ++i) {
        const pc::Object annots = pc::pageDictionary(doc, i).get("Annots");
        for (int k = 0; k < annots.size(); ++k) {
            pc::Object link = annots.at(k);
            const int target = pc::pageIndexOf(doc, link.get("Dest").at(0));
            // A link that does not lead to a page of the document gets no tag from here.
            if (target >= 0)
                link.set("Contents", pc::Object::string("o" + QByteArray::number(target + 1)));
        }
    }
    const QString path = dir + QStringLiteral("/office-tagged.pdf");
    pc::saveToFile(doc, path);
    return path;
}

TEST_F(LinkedPagesTest, AnOfficeExportKeepsItsLinksAndBringsItsBookmarks)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "no LibreOffice";
    const QString office = officeExport(dir.path());
    ASSERT_FALSE(office.isEmpty());
    const QString b = dir.filePath(QStringLiteral("b.pdf"));
    write(b, linkedPdf(12, "b"));
    // Six pages are enough for all the cases: the extraction across the ranges takes indexes 0, 3,
    // 4 and 5, which are still distinct.
    checkOperations(office, 6, b);
    // Inserted with a bookmark, its bookmarks come along under it and lead to its pages.
    CPE_DocumentImpl* doc = open(b);
    ASSERT_NE(doc, nullptr);
    pc::OpenResult other = pc::Document::open(office);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(doc->InsertPagesFromDocument(
        3, &other.document, {0, 1, 2, 3, 4, 5}, 0, 1, QStringLiteral("Office")));
    const QString out = save(*doc->GetPDFDocument(), QStringLiteral("with-office.pdf"));
    const QJsonArray pages = qpdfJson(out).value(QStringLiteral("pages")).toArray();
    // 12 pages of b.pdf and 6 of the export.
    ASSERT_EQ(pages.size(), 18);
    for (int k = 1; k <= 6; ++k) {
        QStringList titles;
        // qpdf lists under each page the outline items that lead to it, so finding the title here
        // proves the bookmark's destination as well as its presence. The pages went in at index 3,
        // so chapter k is at index 2 + k: chapter 1 at 3, chapter 6 at 8.
        for (const QJsonValue& o :
            pages.at(2 + k).toObject().value(QStringLiteral("outlines")).toArray())
            titles << o.toObject().value(QStringLiteral("title")).toString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Chapter %1").arg(k)))
            << k << ": " << titles.join(QLatin1Char(',')).toStdString();
    }
    expectLinksKept(read(out));
}

// A name tree that lists its names out of order (m, z, c, a) beside an old-style /Dests
// dictionary, so that a search down the dictionary or the tree misses the last-listed name:
// the link on page 1 naming it still leads to the copy of page 3.
TEST_F(LinkedPagesTest, ALinkNamingTheLastOfAnUnsortedNameTreeLeadsToItsPage)
{
    MiniPdf pdf = MiniPdf::withPages(3);
    // Objects: 3 font, then contents and page for each page (5, 7, 9 the pages).
    const int link =
        pdf.add("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] /Dest (a) >>");
    // Page 1 is written again under its own number, with the same contents stream, only to give it
    // the link.
    pdf.setObject(5,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents 4 0 R /Annots [" +
            std::to_string(link) + " 0 R] >>");
    // The /Limits of each leaf are right and only the order is wrong. A binary search for (a) that
    // starts at this leaf turns to the names before (m), where there are none, and never sees the
    // second leaf.
    const int later = pdf.add("<< /Limits [(m) (z)] /Names [(m) [7 0 R /Fit] (z) [5 0 R /Fit]] >>");
    // Only (a) leads to object 9, page 3; the other names lead to pages 1 and 2, so picking a
    // wrong one shows in the page index.
    const int last = pdf.add("<< /Limits [(a) (c)] /Names [(c) [5 0 R /Fit] (a) [9 0 R /Fit]] >>");
    const int tree =
        pdf.add("<< /Kids [" + std::to_string(later) + " 0 R " + std::to_string(last) + " 0 R] >>");
    pdf.setObject(1,
        "<< /Type /Catalog /Pages 2 0 R /Dests << /first [5 0 R /Fit] >> /Names << /Dests " +
            std::to_string(tree) + " 0 R >> >>");
    const QString a = dir.filePath(QStringLiteral("unsorted.pdf"));
    const QString b = dir.filePath(QStringLiteral("b.pdf"));
    write(a, pdf.bytes());
    write(b, MiniPdf::withPages(2).bytes());
    // The link of the page at `from` leads to the page at `to`.
    auto expectLink = [](const pc::Document& doc, int from, int to) {
        const pc::Object annots = pc::pageDictionary(doc, from).get("Annots");
        ASSERT_EQ(annots.size(), 1);
        const pc::Object dest = pc::DestinationLookup(doc).explicitArray(annots.at(0).get("Dest"));
        ASSERT_TRUE(dest.isArray()) << "the copy's link leads nowhere";
        // The index shows where the link leads and the text that the page there is the copy of
        // page 3. The other file has only two pages, so the text cannot come from it.
        EXPECT_EQ(pc::pageIndexOf(doc, dest.at(0)), to);
        EXPECT_EQ(pageText(doc, to), "Page 3");
    };
    {
        SCOPED_TRACE("inserted after page 1 of another file");
        CPE_DocumentImpl* doc = open(b);
        ASSERT_NE(doc, nullptr);
        pc::OpenResult other = pc::Document::open(a);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(doc->InsertPagesFromDocument(1, &other.document, {0, 1, 2}, 0, 0, {}));
        // The link is looked up in a document opened again from the written result, not in the one
        // just edited.
        const pc::Document result = openPdf(expectQpdfClean(*doc->GetPDFDocument()));
        ASSERT_EQ(result.pageCount(), 5);
        // The order is now page 1 of b, pages 1 to 3 of a, page 2 of b: the linking page is at
        // index 1 and its target at index 3.
        expectLink(result, 1, 3);
    }
    {
        SCOPED_TRACE("pages 1 and 3 extracted");
        CPE_DocumentImpl* doc = open(a);
        ASSERT_NE(doc, nullptr);
        pc::Document part = pc::Document::createBlank();
        ASSERT_TRUE(doc->ExtractPages({0, 2}, &part));
        const pc::Document result = openPdf(expectQpdfClean(part));
        ASSERT_EQ(result.pageCount(), 2);
        // With the middle page left out, the target moves from index 2 to index 1.
        expectLink(result, 0, 1);
    }
}

// 12 pages give a name tree with a single leaf and several links to the same page; 10000 pages
// give many leaves and a thousand outline items.
INSTANTIATE_TEST_SUITE_P(Sizes, LinkedPagesTest, ::testing::Values(12, 10000));

}  // namespace
