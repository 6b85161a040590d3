// Files whose trees nest 100,000 levels deep (bookmarks, structure, form fields, replies, name
// and number trees, the page tree, forms drawing forms) open in the program: the page is shown,
// the window stays the person's, and what is too deep to show is told once. A page 100,000
// levels down its page tree MuPDF refuses to load (as mutool does): that is told.
#include "journey.h"
#include "pdf_objects.h"

#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Far past the depths the program names in its messages (256 for bookmarks, 32 for forms). Several
// expectations are tied to this length: the last chain object is 7 + 100000 - 1 = 100006.
constexpr int kLevels = 100000;
// Objects 1 to 6 are the fixed ones deepFile lists ahead of the chain: catalog, page tree root,
// page, page content, font and the root held in `aux`. Adding another fixed object means raising
// this number, or each reference into the chain points one object off.
constexpr int kFirst = 7;  // the first object of the deep chain

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// /Length counts the data alone; the line break before endstream is not part of it.
std::string streamOf(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
        "\nendstream";
}

// Each kind needs a case in both switches of deepFile: one builds a link of the chain, the other
// hooks the chain to the page or the catalog.
enum class Deep { Bookmarks, Structure, Fields, Replies, Names, Numbers, Pages, Forms };

// One 300 x 400 page saying "Deep", with the chain of `kind` below it, `kLevels` long.
QByteArray deepFile(Deep kind)
{
    std::string catalog = "/Type /Catalog /Pages 2 0 R";
    std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    std::string parent = "2 0 R";
    std::string page;
    std::string content = "BT /F1 36 Tf 40 300 Td (Deep) Tj ET";
    std::string resources = "/Font << /F1 5 0 R >>";
    // Object 6 stays a null object for the kinds that need no root of their own, so the chain
    // still starts at object 7.
    std::string aux = "null";
    std::vector<std::string> chain;
    chain.reserve(kLevels);
    for (int i = 0; i < kLevels; ++i) {
        const int self = kFirst + i;
        const bool last = i == kLevels - 1;
        switch (kind) {
        // A single child is both /First and /Last of its parent. The top item, object 7, has the
        // outline root, object 6, as its parent.
        case Deep::Bookmarks:
            chain.push_back("<< /Title (Level " + std::to_string(i + 1) + ") /Parent " +
                ref(i ? self - 1 : 6) +
                (last ? "" : " /First " + ref(self + 1) + " /Last " + ref(self + 1) + " /Count 1") +
                " /Dest [3 0 R /Fit] >>");
            break;
        case Deep::Structure:
            // The deepest element holds marked content 0 of the page instead of another element,
            // so the chain ends in real content.
            chain.push_back("<< /Type /StructElem /S /Div /P " + ref(i ? self - 1 : 6) +
                (last ? " /K 0 /Pg 3 0 R" : " /K " + ref(self + 1)) + " >>");
            break;
        case Deep::Fields:
            // Only the last link is a widget with a type and a value; those above it carry just a
            // partial name. The top field has no /Parent because the form's /Fields array lists it
            // directly.
            chain.push_back(last ? "<< /T (leaf) /FT /Tx /V (deep) /Type /Annot /Subtype /Widget "
                                   "/Rect [40 200 200 230] /P 3 0 R /Parent " +
                        ref(self - 1) + " >>"
                                 : "<< /T (f" + std::to_string(i) + ") /Kids [" + ref(self + 1) +
                        "]" + (i ? " /Parent " + ref(self - 1) : "") + " >>");
            break;
        // This chain runs backwards: each note answers the one before it, and the first answers
        // none.
        case Deep::Replies:
            chain.push_back("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /T (A) /Contents "
                            "(Reply " +
                std::to_string(i) + ")" + (i ? " /IRT " + ref(self - 1) : "") + " >>");
            break;
        case Deep::Names:
            // The tree holds the one key "here", so each level states the same limits, first and
            // last alike.
            chain.push_back(last ? "<< /Names [(here) [3 0 R /Fit]] /Limits [(here) (here)] >>"
                                 : "<< /Kids [" + ref(self + 1) + "] /Limits [(here) (here)] >>");
            break;
        case Deep::Numbers:
            chain.push_back(last ? "<< /Nums [0 << /S /r >>] /Limits [0 0] >>"
                                 : "<< /Kids [" + ref(self + 1) + "] /Limits [0 0] >>");
            break;
        case Deep::Pages:
            // Each level has /Count 1, since one page lies beneath it however many levels are
            // between.
            chain.push_back("<< /Type /Pages /Parent " + ref(i ? self - 1 : 2) + " /Kids [" +
                (last ? std::string("3 0 R") : ref(self + 1)) + "] /Count 1 >>");
            break;
        case Deep::Forms:
            // Each form finds the next under the name /X in its own resources, and the last fills
            // a small square.
            chain.push_back(last ? streamOf("/Type /XObject /Subtype /Form /BBox [0 0 300 400]",
                                       "0 0 10 10 re f")
                                 : streamOf("/Type /XObject /Subtype /Form /BBox [0 0 300 400] "
                                            "/Resources << /XObject << /X " +
                                           ref(self + 1) + " >> >>",
                                       "/X Do"));
            break;
        }
    }
    switch (kind) {
    case Deep::Bookmarks:
        catalog += " /Outlines 6 0 R /PageMode /UseOutlines";
        aux = "<< /Type /Outlines /First " + ref(kFirst) + " /Last " + ref(kFirst) + " /Count " +
            std::to_string(kLevels) + " >>";
        break;
    case Deep::Structure:
        catalog += " /StructTreeRoot 6 0 R /MarkInfo << /Marked true >>";
        aux = "<< /Type /StructTreeRoot /K " + ref(kFirst) + " >>";
        break;
    case Deep::Fields:
        catalog += " /AcroForm << /Fields [" + ref(kFirst) + "] >>";
        // The page lists only the leaf, object 100006, which is field and widget in one; the
        // others are reached through /Parent and /Kids.
        page = " /Annots [" + ref(kFirst + kLevels - 1) + "]";
        break;
    case Deep::Replies: {
        // Replies are annotations of the page, so the page must list all of them, not just the
        // first.
        page = " /Annots [";
        for (int i = 0; i < kLevels; ++i)
            page += ref(kFirst + i) + " ";
        page += "]";
        break;
    }
    case Deep::Names:
        catalog += " /Names << /Dests 6 0 R >>";
        aux = "<< /Kids [" + ref(kFirst) + "] >>";
        break;
    case Deep::Numbers:
        catalog += " /PageLabels 6 0 R";
        aux = "<< /Kids [" + ref(kFirst) + "] >>";
        break;
    case Deep::Pages:
        pages = "<< /Type /Pages /Kids [" + ref(kFirst) + "] /Count 1 >>";
        // The page's parent has to be the deepest node, which lists it in /Kids, and no longer
        // object 2.
        parent = ref(kFirst + kLevels - 1);
        break;
    case Deep::Forms:
        // The forms are drawn ahead of the text, so the word is still expected on the page after
        // the nesting has been cut short.
        content = "/X Do " + content;
        resources += " /XObject << /X " + ref(kFirst) + " >>";
        break;
    }
    // The place in this list is the object number, counted from 1, which the references written
    // above rely on. The order must not change.
    std::vector<std::string> objects {"<< " + catalog + " >>", pages,
        "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 300 400] /Resources << " + resources +
            " >> /Contents 4 0 R" + page + " >>",
        streamOf("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", aux};
    objects.insert(objects.end(), chain.begin(), chain.end());
    return qx::test::pdfFromObjects(objects);
}

struct Row {
    const char* name;
    Deep kind;
    // Never null: the test reads its first character to tell an empty text from a message.
    const char* told;   // what the one message says; none is shown without it
    bool drawn = true;  // false: MuPDF refuses the page, as mutool does; it stays blank
};

class DeepTreesJourney : public ::testing::TestWithParam<Row> {
protected:
    ProgramFixture program;
    // Built from `program`, so it must be declared after it.
    Journey person {program};
};

TEST_P(DeepTreesJourney, AFileNestedAHundredThousandLevelsDeepOpensAndSaysWhatIsLeftOut)
{
    const Row& row = GetParam();
    const QString path = person.WriteFile(
        QStringLiteral("deep %1.pdf").arg(QLatin1String(row.name)), deepFile(row.kind));
    ASSERT_TRUE(person.Start({path}));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 1"));
    person.Settle();
    // Checks both ways: a row with `drawn` false must have at most 20 dark samples, so a page that
    // suddenly loads fails the test too.
    EXPECT_EQ(qx::test::SampledDarkPixels(person.GrabPage()) > 20, row.drawn)
        << "the page's text is drawn";
    // The document stays the person's: it scrolls and closes.
    person.Key(Qt::Key_End);
    person.Settle();
    const auto told = [&] {
        return program.Prompter().records(qx::platform::PromptKind::MessageBox);
    };
    // Waits only where a message is due; for the other rows the records are read as they stand
    // after the window has settled.
    if (row.told[0])
        EXPECT_TRUE(person.WaitUntil([&] { return !told().isEmpty(); }));
    const auto boxes = told();
    if (row.told[0]) {
        // Exactly one message, however many levels were left out.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(row.told))) << boxes[0].text.toStdString();
    } else {
        // The text after << is evaluated only when the check fails, and then there is a first box
        // to read.
        EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    }
    person.Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(person.WaitUntil([&] { return person.TabTitles().isEmpty(); }));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EachTree, DeepTreesJourney,
    ::testing::Values(Row {"bookmarks", Deep::Bookmarks, "bookmarks nest deeper than 256 levels"},
        Row {"structure", Deep::Structure, ""}, Row {"fields", Deep::Fields, ""},
        Row {"replies", Deep::Replies, ""}, Row {"names", Deep::Names, ""},
        Row {"numbers", Deep::Numbers, ""},
        Row {"pages", Deep::Pages, "could not be repaired", false},
        Row {"forms", Deep::Forms, "Forms nest deeper than 32 levels"}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
