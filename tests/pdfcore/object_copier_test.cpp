/*
 * Builds small PDFs in memory, copies objects from one document into a blank one, and checks what
 * arrives. The first test follows a cyclic graph and counts the objects added; the second uses a
 * copier that refuses pages and later tells it which target object stands for each.
 */
#include "pdfcore/object_copier.h"

#include <gtest/gtest.h>

#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;

namespace {

// Pages stay out; references to them are filled in once they are mapped.
class NoPages : public ObjectCopier {
public:
    using ObjectCopier::ObjectCopier;

protected:
    bool accepts(Object object) override { return !object.get("Type").isName("Page"); }
};

}  // namespace

TEST(ObjectCopier, SharedObjectsOnceCyclesEndStreamsStayRaw)
{
    MiniPdf pdf;
    const int data = pdf.addStream("compressed bytes", "/Filter /FlateDecode");  // 3
    pdf.add("<< /Next 5 0 R /Data 3 0 R >>");                                    // 4
    pdf.add("<< /Next 4 0 R /Data 3 0 R /List [3 0 R 4 0 R (text) 1.5] >>");     // 5
    ASSERT_EQ(data, 3);
    Document source = Document::openMemory(pdf.bytes()).document;
    Document target = Document::createBlank();
    // A blank document already has objects of its own, so only the growth is compared.
    const int before = objectCount(target);

    ObjectCopier copier(target);
    const Object copy = copier.copy(Object::reference(source, 4));
    ASSERT_TRUE(copy.isDictionary());
    // 3 objects came over, each once, though each is reached several times.
    EXPECT_EQ(objectCount(target) - before, 3);
    EXPECT_EQ(copier.mapped(4), copy.objectNumber());
    const Object five = copy.get("Next");
    EXPECT_EQ(five.get("Next").objectNumber(), copy.objectNumber());
    EXPECT_EQ(five.get("Data").objectNumber(), copy.get("Data").objectNumber());
    // Index 1 of the source list is `4 0 R`, which leads back to the dictionary being copied.
    EXPECT_EQ(five.get("List").at(1).objectNumber(), copy.objectNumber());
    EXPECT_EQ(five.get("List").at(2).toBytes(), QByteArray("text"));
    // Stream data is copied as stored, with its filter.
    EXPECT_EQ(copy.get("Data").readRaw(), QByteArray("compressed bytes"));
    EXPECT_TRUE(copy.get("Data").get("Filter").isName("FlateDecode"));
}

TEST(ObjectCopier, ReferencesToPagesWaitUntilThePageIsMapped)
{
    MiniPdf pdf = MiniPdf::withPages(2);  // pages are objects 5 and 7
    const int link = pdf.add("<< /Dest [7 0 R /Fit] /P 5 0 R >>");
    Document source = Document::openMemory(pdf.bytes()).document;
    Document target = Document::createBlank();
    NoPages copier(target);
    const Object copy = copier.copy(Object::reference(source, link));
    EXPECT_EQ(copy.get("Dest").size(), 2);
    // A waiting reference is null in an array, which keeps its length of 2, but in a dictionary
    // the key is absent.
    EXPECT_TRUE(copy.get("Dest").at(0).isNull());
    EXPECT_FALSE(copy.contains("P"));
    const Object page = Object::addIndirect(target, Object::newDictionary(target));
    // Mapping by source number fills in the copy already made; `copy()` is not called again.
    copier.map(7, page.objectNumber());
    copier.map(5, page.objectNumber());
    EXPECT_EQ(copy.get("Dest").at(0).objectNumber(), page.objectNumber());
    EXPECT_EQ(copy.get("P").objectNumber(), page.objectNumber());
}
