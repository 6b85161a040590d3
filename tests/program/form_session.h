// A PDF with form fields open in the running program: its document, the first page's view, the
// form filler's dispatcher, its widgets by object number and typing into the page window.
#pragma once

#include "program_fixture.h"

#include "document/action_handler.h"
#include "forms/form_filler.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace qx::test {

// A stand-in for the script engine: answers only the triggered actions of fields.
class FieldActionScript : public CReader_PluginActionHandler {
public:
    BOOL OnOpenAction(const qx::pdfcore::Object&, IPDE_PEDocument*, IPDE_DocView*, BOOL) override
    {
        return 0;
    }
    BOOL OnDocumentAction(
        const qx::pdfcore::Object&, const QString&, IPDE_PEDocument*, IPDE_DocView*) override
    {
        return 0;
    }
    BOOL OnLinkAction(const qx::pdfcore::Object&, IPDE_PEDocument*, IPDE_DocView*) override
    {
        return 0;
    }
};

struct FormProgram {
    ProgramFixture program;
    QString path;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PageView* pageView = nullptr;
    CFFL_IFormFiller* filler = nullptr;

    // Writes `pdf` as `name` in the program's folder, starts the program and opens it.
    bool open(const QByteArray& pdf, const QString& name)
    {
        path = program.Folder() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(pdf);
        f.close();
        if (!program.Start() || !program.Open(path) || !program.WaitForRendering())
            return false;
        doc = program.ActiveView()->GetDocFacade();
        pageView =
            doc && doc->GetCurrentDocView() ? doc->GetCurrentDocView()->GetPageView(0) : nullptr;
        filler = GetFormFillerInterface(program.Host());
        return pageView && filler;
    }

    CBF_Widget* widget(int objectNumber)
    {
        IPDE_PEPage* page = doc->GetPage(0);
        page->GetPDFPage();
        return dynamic_cast<CBF_Widget*>(page->FindAnnotByDict(
            qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), objectNumber)));
    }

    // Saves a copy as `name` in the program's folder through File > Save As; its path, empty
    // when the file did not appear.
    QString saveCopy(const QString& name)
    {
        const QString copy = program.Folder() + QLatin1Char('/') + name;
        program.Prompter().answerSaveFile(copy, 1);
        qx::platform::sendMessage(program.MainFrame(), WM_COMMAND, 3160, 0);
        ProgramFixture::ProcessEvents();
        return ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }) ? copy : QString();
    }

    void type(const QString& text)
    {
        program.PageWindow()->setFocus();
        QTest::keyClicks(program.PageWindow(), text);
        ProgramFixture::ProcessEvents();
    }
};

}  // namespace qx::test
