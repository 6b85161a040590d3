// Shared by the forms tests: a PDF made of numbered objects (with a correct cross-reference
// table), the host with "BaseAnnot" and "BaseForm" loaded from the module table and the font-map
// factory of the program, and documents opened through the real document model.
#pragma once

#include "annot/annot_module.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "forms/annot_handler.h"
#include "forms/inter_form.h"
#include "forms/module.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/module.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/save.h"
#include "widgets/font_map_factory.h"

#include "../common/qx_test_app.h"
#include "pdf_objects.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qx::forms::test {

using qx::pdfcore::Object;

// A tool that is only a name.
class NamedTool : public IPDE_Tool {
public:
    explicit NamedTool(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

class FormsTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir settings;
        ::setenv("QX_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 0);
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        qx::test::ensureApp();
        qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
    }

    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        app->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
        app->SetModuleFactory(qx::host::kRowBaseForm, &CreateBaseFormModule);
        ASSERT_TRUE(app->LoadModules());
        module = dynamic_cast<CBF_Module*>(GetBaseFormInterface(app.get()));
        ASSERT_NE(module, nullptr);
        handler = module->GetAnnotHandler();
    }

    void TearDown() override
    {
        closeDocument();
        app->Teardown();
        app.reset();
    }

    void open(const std::vector<std::string>& objects) { openBytes(makePdf(objects)); }

    void openBytes(const QByteArray& bytes)
    {
        path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        ASSERT_EQ(source->LoadDocument(&path, 0), 1);
        source->GetFacade()->AttachSource(source->GetProvider());
        app->AddOpenDocument(source->GetFacade());
        app->FireDocumentOpened(source->GetFacade());
    }

    void closeDocument()
    {
        if (source)
            app->RemoveDocument(source->GetFacade());
        source.reset();
    }

    IPDE_PEDocument* doc() { return source->GetFacade(); }
    qx::pdfcore::Document& pdf() { return *doc()->GetPDFDocument(); }
    CBF_InterForm* form() { return dynamic_cast<CBF_InterForm*>(doc()->GetReaderInterForm()); }
    CPDF_InterForm* core() { return form()->GetInterForm(); }
    IPDE_PEPage* page(int index = 0)
    {
        IPDE_PEPage* p = doc()->GetPage(index);
        if (p)
            p->GetPDFPage();
        return p;
    }
    // The widget object of the page's annotation `index`.
    CBF_Widget* widget(int index, int pageIndex = 0)
    {
        return dynamic_cast<CBF_Widget*>(page(pageIndex)->GetAnnot(index));
    }
    Object object(int number) { return qx::pdfcore::objectByNumber(pdf(), number); }

    // Runs the save hook and writes the document; the path written.
    QString save(const QString& name)
    {
        app->FireWillSave(doc(), 0);
        const QString out = dir.filePath(name);
        qx::pdfcore::saveToFile(pdf(), out);
        return out;
    }
    static int qpdfCheck(const QString& file)
    {
        return QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    }

    void useTool(const QByteArray& name)
    {
        tools.push_back(std::make_unique<NamedTool>(name));
        app->RegisterTool(tools.back().get());
        app->SetCurrentTool(tools.back().get(), 0, 0);
    }

    std::unique_ptr<CPE_AppImpl> app;
    CBF_Module* module = nullptr;
    CBF_AnnotHandler* handler = nullptr;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CPE_DocSource> source;
    std::vector<std::unique_ptr<NamedTool>> tools;
};

// A page with the widgets `annots` (references) over an /AcroForm with the fields `fields`.
// Objects 1 to 3 are catalog, pages and page; callers add theirs from 4 on.
inline std::vector<std::string> formObjects(const std::string& fields, const std::string& annots,
    const std::string& acroFormExtra = "/NeedAppearances true")
{
    return {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] " +
            acroFormExtra + " /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [" + annots + "] >>"};
}

}  // namespace qx::forms::test
