// Open actions run by the action executor when the running program opens a document.
#include "program_fixture.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// A five-page file whose catalog's /OpenAction is what `action` makes.
QString withOpenAction(ProgramFixture& program, const QString& name,
    const std::function<Object(const Document&)>& action)
{
    // The source document is built in memory; if it cannot be opened, the caller gets an empty
    // path.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(5));
    if (!opened)
        return {};
    // The callback receives the opened document, so the objects it makes belong to the document
    // they are stored in.
    qx::pdfcore::catalog(opened.document).set("OpenAction", action(opened.document));
    const QString path = program.Folder() + u'/' + name;
    qx::pdfcore::saveToFile(opened.document, path, {});
    return path;
}

TEST(ProgramOpenAction, ADestinationOrANamedCommandChoosesThePageShownFirst)
{
    ProgramFixture program;
    const QString toPage3 =
        withOpenAction(program, QStringLiteral("dest.pdf"), [](const Document& doc) {
            Object dest = Object::newArray(doc);
            // Page indexes start at 0, so 2 is the third page. A destination array holds the page
            // first and then how to fit it.
            dest.append(qx::pdfcore::pageDictionary(doc, 2));
            dest.append(Object::name("Fit"));
            return dest;
        });
    const QString nextPage =
        withOpenAction(program, QStringLiteral("named.pdf"), [](const Document& doc) {
            Object action = Object::newDictionary(doc);
            action.set("S", Object::name("Named"));
            action.set("N", Object::name("NextPage"));
            return action;
        });
    // An independent tool checks both files first. execute() returns a negative value when qpdf
    // cannot be started, so a missing tool fails here too.
    for (const QString& path : {toPage3, nextPage})
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);

    ASSERT_TRUE(program.Start({toPage3}));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 2; }))
        << "shown: page " << program.PageIndex();
    // The second run has to begin on page index 0: NextPage then gives 1, while from index 2 it
    // would give 3.
    program.Stop();

    ASSERT_TRUE(program.Start({nextPage}));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }))
        << "shown: page " << program.PageIndex();
}

}  // namespace
