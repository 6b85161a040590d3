// The revisions of a loaded file: objects of two parses compared by value (streams by their
// decoded data, references by what they point at, numbers within a tolerance) and the
// cross-reference sections with the revision ends and the objects each defines.
#include "pdfcore/revisions.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

using namespace qx::pdfcore;

namespace {

// A PDF of the objects 1..n with a correct cross-reference table.
QByteArray pdfOf(const std::vector<std::string>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(int(i + 1)) + " 0 obj\n" + QByteArray::fromStdString(objects[i]) +
            "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

std::string stream(const QByteArray& data, const std::string& extra = {})
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" +
        data.toStdString() + "\nendstream";
}

const QByteArray kContent = "BT /F1 24 Tf 72 720 Td (I OWE 100 EUR) Tj ET";

QByteArray sampleFile()
{
    QByteArray deflated = qCompress(kContent);
    deflated.remove(0, 4);  // zlib data without Qt's length prefix
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        stream(kContent),
        stream(deflated, " /Filter /FlateDecode"),
        stream("BT /F1 24 Tf 72 720 Td (I OWE 1M EUR) Tj ET"),
        "<< /A 1 /B [1 2 3] /C (x) /D /N /E 4 0 R >>",
        "<< /A 1.00005 /B [1 2 3] /C (x) /D /N /E 5 0 R /Z null >>",
        "<< /A 1 /B [1 2 4] /C (x) /D /N /E 4 0 R >>",
        "<< /A 1 /B [1 2 3] /C (y) /D /N /E 6 0 R >>",
    });
}

Document open(const QByteArray& bytes)
{
    OpenResult r = Document::openMemory(bytes);
    EXPECT_TRUE(r.ok());
    return r.document;
}

}  // namespace

TEST(Revisions, ObjectsOfTwoParsesCompareByValue)
{
    const QByteArray bytes = sampleFile();
    const Document a = open(bytes);
    const Document b = open(bytes);
    struct Case {
        int left;
        int right;
        double tolerance;
        bool equal;
    } cases[] = {
        {4, 4, 0, true},   // one content stream read by two parses
        {4, 5, 0, true},   // the same decoded data, filtered otherwise
        {4, 6, 0, false},  // other data
        {3, 3, 0, true},   // a page, its parent and contents
        {7, 7, 0, true},
        {7, 8, 0.0001, true},  // 1 and 1.00005 within the tolerance; a null entry is none
        {7, 8, 0, false}, {7, 9, 0.0001, false},  // an array element differs
        {7, 10, 0.0001, false},                   // a string, and a reference to other data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
        EXPECT_EQ(
            objectsDeepEqual(objectByNumber(a, c.left), objectByNumber(b, c.right), c.tolerance),
            c.equal);
        EXPECT_EQ(objectsDeepEqual(objectByNumber(b, c.right).resolved(),
                      objectByNumber(a, c.left).resolved(), c.tolerance),
            c.equal);
    }
    EXPECT_FALSE(objectsDeepEqual(objectByNumber(a, 4), objectByNumber(b, 7)));
    EXPECT_TRUE(objectsDeepEqual(Object::name("N"), Object::name("N")));
    EXPECT_FALSE(objectsDeepEqual(Object::name("N"), Object::string("N")));
}

TEST(Revisions, SectionsEndWithTheirRevisionAndListTheirObjects)
{
    const QByteArray first = sampleFile();
    const qsizetype startAt = first.lastIndexOf("startxref");
    const QByteArray previous = first.mid(startAt + 10).split('\n').value(0);
    QByteArray file = first;
    const qsizetype objectAt = file.size();
    file += "4 0 obj\n" + QByteArray::fromStdString(stream(kContent)) + "\nendobj\n";
    const qsizetype xref = file.size();
    file += "xref\n4 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
        " 00000 n \ntrailer\n<< /Size 11 /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" +
        QByteArray::number(xref) + "\n%%EOF\n";
    const FileLayout layout = fileLayout(open(file));
    EXPECT_FALSE(layout.repaired);
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[0].end, first.size());
    EXPECT_EQ(layout.sections[0].objects.size(), 10u);
    EXPECT_EQ(layout.sections[1].end, file.size());
    ASSERT_EQ(layout.sections[1].objects.size(), 1u);
    EXPECT_EQ(layout.sections[1].objects[0], (std::pair<int, int64_t>(4, objectAt)));

    // Bytes that are no revision make the file be repaired.
    QByteArray damaged = first;
    damaged.replace(damaged.lastIndexOf("startxref\n") + 10, 3, "999");
    EXPECT_TRUE(fileLayout(open(damaged)).repaired);
}
