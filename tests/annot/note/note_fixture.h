// Shared by the annotation clipboard tests: small documents made through the PDF core, and a
// copy that goes through the clipboard's own text form.
#pragma once

#include "annot/note/annot_clipboard.h"
#include "annot/note/clipboard_files.h"
#include "annot/note/clipboard_module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../../pdfcore/pdfcore_fixture.h"
#include "../../viewer/viewer_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qx::annot::note::test {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

inline Object numberArray(const Document& doc, std::initializer_list<double> values)
{
    Object array = Object::newArray(doc);
    for (double v : values)
        array.append(v == double(int64_t(v)) ? Object::integer(int64_t(v)) : Object::real(v));
    return array;
}

// A new annotation dictionary on page 0 of `doc` (an indirect object listed in /Annots).
inline Object addAnnot(const Document& doc, const char* subtype)
{
    Object dict = Object::newDictionary(doc);
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name(subtype));
    Object ref = Object::addIndirect(doc, dict);
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object annots = page.get("Annots");
    if (!annots.isArray()) {
        annots = Object::newArray(doc);
        page.set("Annots", annots);
    }
    annots.append(ref);
    return ref;
}

// The stream files go to a folder of the test's own.
class NoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(filesRoot.isValid());
        ClipboardFiles::setFolder(filesRoot.path() + QStringLiteral("/files"));
        source = qx::viewer::test::openPdf(qx::viewer::test::letterPages(1));
        target = qx::viewer::test::openPdf(qx::viewer::test::letterPages(1));
    }
    void TearDown() override
    {
        ClipboardFiles::removeAll();
        ClipboardFiles::setFolder({});
    }

    // Writes `dict` with `writer` into an item, passes it through the clipboard text and reads
    // it with `reader` into a new annotation of the target; the item's tree stays in `tree`.
    Object copy(const Object& dict, CPDE_AnnotClipboard& writer, CPDE_AnnotClipboard* reader,
        BOOL* readResult = nullptr)
    {
        pugi::xml_document scratch;
        pugi::xml_node root = scratch.append_child("QelPDF");
        EXPECT_TRUE(writer.WriteAnnot(dict, root.append_child("Annot")));
        text = CPDE_Clipboard::WriteXml(scratch);
        tree = CPDE_Clipboard::ParseXml(text + QByteArray(1, '\0'));
        EXPECT_TRUE(tree);
        if (!tree)
            return {};
        const Object pasted = addAnnot(target, "Square");
        CPDE_AnnotClipboard plain(target);
        const BOOL ok = (reader ? reader : &plain)->ReadAnnot(item(), pasted);
        if (readResult)
            *readResult = ok;
        return pasted;
    }
    pugi::xml_node item() const { return tree->document_element().first_child(); }

    void expectTargetChecks()
    {
        const auto check = qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(target));
        EXPECT_TRUE(check.ok) << check.output.toStdString();
    }

    QTemporaryDir filesRoot;
    Document source;
    Document target;
    QByteArray text;
    std::unique_ptr<pugi::xml_document> tree;
};

}  // namespace qx::annot::note::test
