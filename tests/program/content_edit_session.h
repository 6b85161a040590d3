// Shared steps of the content-editing program tests: one-page files of text lines, the edit
// tool made current on such a file, and the saved bytes of the active document.
#pragma once

#include "program_fixture.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <string>
#include <vector>

namespace qx::test {

// One text line of content: the string in font `font` at (x, y).
inline std::string TextLine(
    float x, float y, float size, const std::string& text, const char* font = "F1")
{
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf " + std::to_string(x) +
        " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// A file of one page (400 x 400) per content, with Helvetica as F1.
inline QString WriteTextPdf(ProgramFixture& program, const std::vector<std::string>& contents,
    const QString& name = QStringLiteral("text.pdf"))
{
    qx::pdfcore::test::MiniPdf pdf;
    const int f1 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    for (const std::string& content : contents) {
        const int stream = pdf.addStream(content);
        const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] "
                                 "/Resources << /Font << /F1 " +
            std::to_string(f1) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.setObject(2,
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

inline IPDE_PEDocument* ActiveDocument(ProgramFixture& program)
{
    return program.ActiveView() ? program.ActiveView()->GetDocFacade() : nullptr;
}

// Starts the program on the file with the tool current; the module, or null.
inline CPDE_CE_Module* StartWithTool(
    ProgramFixture& program, const QString& path, IPDE_Tool* (*tool)(CPDE_CE_Module*))
{
    if (!program.Start({path}))
        return nullptr;
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    if (!module)
        return nullptr;
    program.Host()->SetCurrentTool(tool(module), 1, 0);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    return module;
}

// Starts the program on the file at 100 % (the whole page in the window) with the image-object
// tool current; the tool, or null.
inline CPDE_CE_ImageEditToolHandler* StartWithImageTool(
    ProgramFixture& program, const QString& path)
{
    if (!program.Start({path}))
        return nullptr;
    program.ActiveView()->SetZoom(1, 1.0);
    program.WaitForRendering();
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    if (!module)
        return nullptr;
    program.Host()->SetCurrentTool(module->m_imageTool, 1, 0);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    return module->m_imageTool;
}

inline IPDE_Tool* EditTool(CPDE_CE_Module* m)
{
    return m->m_editTool;
}

inline IPDE_Tool* AddTextTool(CPDE_CE_Module* m)
{
    return m->m_addTextTool;
}

// Writes the active document's bytes (as they are in memory) to a file of the folder.
inline QString SaveCopy(ProgramFixture& program, const QString& name)
{
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(qx::pdfcore::saveToMemory(*ActiveDocument(program)->GetPDFDocument()));
    return path;
}

// The file passes qpdf and renders in the other renderers as in ours.
inline void ExpectCleanFile(const QString& path)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const InteropResult& r : compareWithOtherRenderers(path, 0)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

// The text of page 1 as Poppler reads it, on one line.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Text of an edit without its section markers.
inline QString PlainText(QString text)
{
    text.remove(QChar(0xFFFE));
    return text;
}

// One word of an edit with its properties and place.
struct EditWord {
    char16_t ch;
    CFVT_WordProps props;
    CFVT_WordPlace place;
};

// The words of an edit, markers and near-zero separators left out; the iterator is left where
// it was.
inline std::vector<EditWord> EditWords(IFX_Edit* edit)
{
    std::vector<EditWord> out;
    IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
    if (!it)
        return out;
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(edit->GetWholeWordRange().BeginPos);
    while (it->NextWord()) {
        CFVT_WordData w;
        if (!it->GetWord(w) || w.Word == 0xFFFE || (w.Word == u' ' && w.fWidth <= 1))
            continue;
        out.push_back({w.Word, w.WordProps, it->GetAt()});
    }
    it->SetAt(saved);
    return out;
}

// The section properties of an edit, first to last; the iterator is left where it was.
inline std::vector<CFVT_SectionProps> EditSections(IFX_Edit* edit)
{
    std::vector<CFVT_SectionProps> out;
    IFX_Edit_Iterator* it = edit->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(edit->GetWholeWordRange().BeginPos);
    do {
        CFVT_SectionData s;
        if (it->GetSection(s))
            out.push_back(s.SecProps);
    } while (it->NextSection());
    it->SetAt(saved);
    return out;
}

// One paragraph for each text object of the page's list, in list order, ids from `firstId`: the
// boxes of a chain opened by `BeginContentEdit`.
inline std::vector<CPDE_CE_ParaHit> ParagraphPerTextObject(
    IPDE_PEPage* page, qx::pdfcore::PageObjectList* objects, int firstId = 10)
{
    std::vector<CPDE_CE_ParaHit> hits;
    for (int i = 0; objects && i < objects->count(); ++i) {
        CPDE_CE_ParaHit hit;
        hit.page = page;
        auto* text = static_cast<qx::pdfcore::TextObject*>(objects->at(i));
        hit.paragraph.objects = {text};
        hit.paragraph.positions = {i};
        hit.paragraph.indices = {i};
        hit.paragraph.rect = text->bounds();
        hit.currentRect = text->bounds();
        hit.paragraph.id = firstId + i;
        hits.push_back(hit);
    }
    return hits;
}

}  // namespace qx::test
