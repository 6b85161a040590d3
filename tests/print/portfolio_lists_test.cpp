// The program's print-settings handler: a portfolio's embedded files in a private folder that
// goes when the job is done.
#include "print/portfolio_lists.h"

#include "host/pe_document.h"
#include "print_fixture.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Builds small PDFs in memory and checks the files the print handler writes for their embedded
// files. portfolio() makes the document, CoreDocument hands it out through the host's document
// interface, and the test passes it to GetPrintLists, looks at the paths on disk and ends with
// OnPrintListsDone. The handler keys its folder by the document, so one wrapper object serves the
// whole sequence. The files have to be inspected before the last call, because the folder is gone
// after it.
class CoreDocument : public IPDE_PEDocument {
public:
    explicit CoreDocument(qx::pdfcore::Document doc)
        : m_doc(std::move(doc))
    {}
    // The pointer leads into this object, so the wrapper must outlive its use.
    qx::pdfcore::Document* GetPDFDocument() override { return &m_doc; }

private:
    qx::pdfcore::Document m_doc;
};

// A portfolio whose name tree holds `files` (name, bytes) under a kid node.
qx::pdfcore::Document portfolio(const std::vector<std::pair<QString, QByteArray>>& files)
{
    using qx::pdfcore::Object;
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 200, 200});
    Object names = Object::newArray(doc);
    for (const auto& [name, bytes] : files) {
        Object spec = Object::newDictionary(doc);
        spec.set("Type", Object::name("Filespec"));
        spec.set("UF", Object::textString(name));
        Object ef = Object::newDictionary(doc);
        ef.set("F", Object::newStream(doc, bytes));
        spec.set("EF", ef);
        // The array is flat, key then value: three files give six elements. Order and repeated
        // names are kept as passed, which the numbering check relies on.
        names.append(Object::textString(name));
        names.append(Object::addIndirect(doc, spec));
    }
    Object leaf = Object::newDictionary(doc);
    leaf.set("Names", names);
    Object kids = Object::newArray(doc);
    kids.append(Object::addIndirect(doc, leaf));
    Object root = Object::newDictionary(doc);
    root.set("Kids", kids);
    Object nameTrees = Object::newDictionary(doc);
    nameTrees.set("EmbeddedFiles", root);
    qx::pdfcore::catalog(doc).set("Names", nameTrees);
    qx::pdfcore::catalog(doc).set("Collection", Object::newDictionary(doc));
    return doc;
}

class PortfolioLists : public qx::test::PrintFixture {};

TEST_F(PortfolioLists, TheMembersAreWrittenPrivatelyAndGoAfterTheJob)
{
    CoreDocument doc(portfolio({{QStringLiteral("a.pdf"), "first"},
        {QStringLiteral("../b.pdf"), "second"}, {QStringLiteral("a.pdf"), "third"}}));
    CPDE_PortfolioPrintLists lists;
    QStringList first, second;
    ASSERT_EQ(lists.GetPrintLists(&doc, first, second), 1);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 3);
    const QString folder = lists.FolderOf(&doc);
    ASSERT_FALSE(folder.isEmpty());
    QStringList names;
    for (const QString& path : first) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << "inside the folder";
        names << QFileInfo(path).fileName();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path.toStdString();
    }
    // The directory part of "../b.pdf" is dropped so that it lands in the folder, and the second
    // "a.pdf" gets its number after the extension.
    EXPECT_EQ(names, QStringList({"a.pdf", "b.pdf", "a.pdf (2)"}));
    QFile b(first.at(1));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("second"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    lists.OnPrintListsDone(&doc);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(lists.FolderOf(&doc).isEmpty());

    // A document without embedded files lists nothing.
    CoreDocument plain(qx::pdfcore::Document::createBlank());
    // Both lists still hold three paths here, so finding them empty shows that the call clears
    // them.
    EXPECT_EQ(lists.GetPrintLists(&plain, first, second), 0);
    EXPECT_TRUE(first.isEmpty());
}

}  // namespace
