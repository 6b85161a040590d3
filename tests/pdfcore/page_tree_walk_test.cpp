#include <gtest/gtest.h>

#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;

TEST(PageTreeWalk, GivesThePagesInIndexOrder)
{
    test::MiniPdf pdf;
    const int a = pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>");
    const int b = pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R 9 0 R] /Count 3 "
                          "/Rotate 90 /MediaBox [0 0 400 200] >>");
    for (int i = 0; i < 5; ++i)
        pdf.add("<< /Type /Page /Parent " + std::to_string(i < 2 ? a : b) + " 0 R " +
            (i == 4 ? "/MediaBox [0 0 300 100]" : "") + " >>");
    struct Case {
        const char* what;
        std::string count;  // what the second node claims to hold
    };
    for (const Case& c : {Case {"counts right", "3"}, Case {"count wrong", "1"}}) {
        SCOPED_TRACE(c.what);
        pdf.setObject(b,
            "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R 9 0 R] /Count " + c.count +
                " /Rotate 90 /MediaBox [0 0 400 200] >>");
        pdf.setObject(2,
            "<< /Type /Pages /Kids [" + std::to_string(a) + " 0 R " + std::to_string(b) +
                " 0 R] /Count 5 >>");
        OpenResult r = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(r.ok());
        const Document& doc = r.document;
        const std::vector<Object> all = pageDictionaries(doc);
        ASSERT_EQ(int(all.size()), doc.pageCount());
        for (int i = 0; i < doc.pageCount(); ++i) {
            Object expected;
            try {
                expected = pageDictionary(doc, i);
            } catch (const PdfError&) {
                EXPECT_TRUE(all[size_t(i)].isNull()) << i;
                continue;
            }
            EXPECT_EQ(all[size_t(i)].objectNumber(), expected.objectNumber()) << i;
            EXPECT_EQ(pageRotationOf(all[size_t(i)]), pageRotation(doc, i));
            const Rect x = pageBoxOf(all[size_t(i)], PageBox::Crop);
            const Rect y = pageBox(doc, i, PageBox::Crop);
            EXPECT_EQ(x.width(), y.width());
            EXPECT_EQ(x.height(), y.height());
        }
    }
}
