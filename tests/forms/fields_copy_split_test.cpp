// The parts of a split of a form with a field on every page: under one scope of the source (as
// the splitter holds it), each part keeps exactly its own pages' fields (under their parent, with
// their values and widgets on the part's pages), the form's /DR and its pages' labels, as qpdf
// reads them; and each part is the very file the same extract makes without the scope.
#include "forms_fixture.h"

#include "document/page_structure.h"
#include "forms/fields_copy.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>
#include <set>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

constexpr int kPages = 40;
constexpr int kPart = 10;
// The pages holding a widget of the one field "total".
const std::set<int> kTotalPages {0, 15, 39};

// Page k (from 0) is object 6 + 2k and holds the widget 7 + 2k of f.p<k> (value v<k>); the
// widgets of "total" follow the pages. Labels: a range a page for the first 30 ("s<k/10>-" from
// k%10+1), lower roman from v on page 30.
QByteArray splitSource()
{
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    std::vector<std::string> objects(size_t(5 + 2 * kPages));
    std::string pageKids, fieldKids, totalKids, labels;
    std::map<int, int> totalWidget;  // page -> widget
    int next = 6 + 2 * kPages;
    for (int p : kTotalPages)
        totalWidget[p] = next++;
    for (int k = 0; k < kPages; ++k) {
        const int page = 6 + 2 * k, widget = page + 1;
        std::string annots = ref(widget);
        if (totalWidget.count(k)) {
            annots += " " + ref(totalWidget[k]);
            totalKids += ref(totalWidget[k]) + " ";
        }
        objects[size_t(page - 1)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] "
                                    "/Resources << >> /Annots [" +
            annots + "] >>";
        objects[size_t(widget - 1)] = "<< /Type /Annot /Subtype /Widget /P " + ref(page) +
            " /Parent 4 0 R /FT /Tx /T (p" + std::to_string(k) + ") /V (v" + std::to_string(k) +
            ") /Rect [20 20 120 40] /DA (/Helv 12 Tf 0 g) >>";
        pageKids += ref(page) + " ";
        fieldKids += ref(widget) + " ";
        if (k < 30)
            labels += std::to_string(k) + " << /S /D /P (s" + std::to_string(k / 10) + "-) /St " +
                std::to_string(k % 10 + 1) + " >> ";
    }
    labels += "30 << /S /r /St 5 >>";
    for (auto [page, widget] : totalWidget)
        objects.push_back("<< /Type /Annot /Subtype /Widget /P " + ref(6 + 2 * page) +
            " /Parent 5 0 R /Rect [20 60 120 80] >>");
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DR << /Font "
                 "<< /Helv 3 0 R >> >> >> /PageLabels << /Nums [" +
        labels + "] >> >>";
    objects[1] =
        "<< /Type /Pages /Kids [" + pageKids + "] /Count " + std::to_string(kPages) + " >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects[3] = "<< /T (f) /Kids [" + fieldKids + "] >>";
    objects[4] = "<< /FT /Tx /T (total) /V (t) /Kids [" + totalKids + "] >>";
    return qx::forms::test::makePdf(objects);
}

class FieldsCopySplitTest : public qx::forms::test::FormsTestBase {
protected:
    Document part(const std::vector<int>& pages)
    {
        Document out = Document::createBlank();
        EXPECT_TRUE(doc()->ExtractPages(PDE_PageList(pages.begin(), pages.end()), &out));
        return out;
    }
    // What qpdf reads of a saved part: each field's full name, value and page (from 1), and each
    // page's label entry.
    QJsonObject qpdfJson(const QByteArray& bytes, const QString& name)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}), 0);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
            {QStringLiteral("--json=2"), QStringLiteral("--json-key=acroform"),
                QStringLiteral("--json-key=pagelabels"), file});
        EXPECT_TRUE(qpdf.waitForFinished(60000));
        return QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    }
};

TEST_F(FieldsCopySplitTest, EachPartOfAFormsSplitKeepsExactlyItsOwnFieldsAndLabels)
{
    openBytes(splitSource());
    ASSERT_EQ(pdf().pageCount(), kPages);
    // The parts as extracts without a scope, then the same under one scope of the source.
    std::vector<QByteArray> alone;
    for (int first = 0; first < kPages; first += kPart) {
        std::vector<int> pages;
        for (int k = first; k < first + kPart; ++k)
            pages.push_back(k);
        alone.push_back(qx::pdfcore::saveToMemory(part(pages)));
    }
    const qx::document::StructureIndexScope scope(pdf());
    for (int first = 0; first < kPages; first += kPart) {
        SCOPED_TRACE("part from page " + std::to_string(first + 1));
        std::vector<int> pages;
        for (int k = first; k < first + kPart; ++k)
            pages.push_back(k);
        const QByteArray bytes = qx::pdfcore::saveToMemory(part(pages));
        // The same fields and labels as the part made without the scope (the bytes differ by
        // the time of the save).
        EXPECT_EQ(qpdfJson(bytes, QStringLiteral("scoped.pdf")),
            qpdfJson(alone[size_t(first / kPart)], QStringLiteral("alone.pdf")));

        // Fields: f.p<k> for its pages, "total" with one widget on each of its pages here.
        const QJsonObject json = qpdfJson(bytes, QStringLiteral("part%1.pdf").arg(first));
        std::map<std::string, std::vector<std::pair<QString, int>>> fields;  // value, page
        for (const QJsonValue v : json.value("acroform").toObject().value("fields").toArray()) {
            const QJsonObject o = v.toObject();
            fields[o.value("fullname").toString().toStdString()].emplace_back(
                o.value("value").toString(), o.value("pageposfrom1").toInt());
        }
        std::map<std::string, std::vector<std::pair<QString, int>>> expected;
        for (int k = first; k < first + kPart; ++k) {
            expected["f.p" + std::to_string(k)].emplace_back(
                QStringLiteral("u:v%1").arg(k), k - first + 1);
            if (kTotalPages.count(k))
                expected["total"].emplace_back(QStringLiteral("u:t"), k - first + 1);
        }
        EXPECT_EQ(fields, expected);

        // One parent "f" holding the part's fields; the font of their appearance text in /DR.
        qx::pdfcore::OpenResult reopened = Document::openMemory(bytes);
        ASSERT_TRUE(reopened.ok());
        const Object form = qx::pdfcore::catalog(reopened.document).get("AcroForm");
        int parents = 0;
        for (int i = 0; i < form.get("Fields").size(); ++i)
            if (form.get("Fields").at(i).get("T").toText() == u"f") {
                ++parents;
                EXPECT_EQ(form.get("Fields").at(i).get("Kids").size(), kPart);
            }
        EXPECT_EQ(parents, 1);
        EXPECT_TRUE(form.getPath("DR/Font/Helv").isDictionary());

        // Labels: each page's as the source gives it, the same to qpdf.
        const QJsonArray labels = json.value("pagelabels").toArray();
        ASSERT_FALSE(labels.isEmpty());
        for (int i = 0; i < kPart; ++i) {
            EXPECT_EQ(qx::pdfcore::pageLabel(reopened.document, i),
                qx::pdfcore::pageLabel(pdf(), first + i))
                << "page " << first + i + 1;
        }
        QJsonObject atStart;
        for (const QJsonValue v : labels)
            if (v.toObject().value("index").toInt() == 0)
                atStart = v.toObject().value("label").toObject();
        if (first < 30) {
            EXPECT_EQ(atStart.value("/P").toString(), QStringLiteral("u:s%1-").arg(first / 10));
            EXPECT_EQ(atStart.value("/S").toString(), QStringLiteral("/D"));
        } else {
            EXPECT_EQ(atStart.value("/S").toString(), QStringLiteral("/r"));
            EXPECT_EQ(atStart.value("/St").toInt(), 5);
        }
    }
}

}  // namespace
