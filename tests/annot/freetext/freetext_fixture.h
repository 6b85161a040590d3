// Shared by the free-text tests: the host with "BaseAnnot", "SystemHandle", "Undo" and "FreeText"
// loaded (the module's handler wraps FreeText dictionaries in CPDE_FreeTextAnnot), and a clean
// format section per test.
#pragma once

#include "../annot_fixture.h"

#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_module.h"
#include "editing/undo_module.h"
#include "host/app_impl.h"
#include "widgets/font_map_factory.h"

// The "SystemHandle" factory (its header's time record clashes with the annotation layer's).
IPDE_Module* CreateSysHandleModule(PDE_HINSTANCE instance, IPDE_App* app);

namespace qx::annot::test {

class FreeTextTest : public AnnotTestBase {
protected:
    void addModules() override
    {
        qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
        app->SetModuleFactory(qx::host::kRowSysHandle, &CreateSysHandleModule);
        app->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule);
        app->SetModuleFactory(qx::host::kRowFreeText, &CreateFreeTextAnnotModule);
    }
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        store()->DeleteSection(QString::fromLatin1(kFreeTextFormatSection));
        for (const QString& section :
            {kFreeTextTextBoxSection, kFreeTextTypeWriterSection, kFreeTextCallOutSection})
            store()->DeleteSection(section);
    }
    IReader_RegistryManager* store() { return app->GetRegistryManager(); }
    CPDE_FreeTextAnnotModule* freeText() { return GetFreeTextModule(app.get()); }
    void writeSetting(const char* name, const char* value)
    {
        const QString text = QString::fromLatin1(value);
        store()->WriteProfileString(
            QString::fromLatin1(kFreeTextFormatSection), QString::fromLatin1(name), &text);
    }
    QString readSetting(const char* name)
    {
        return store()->GetProfileString(
            QString::fromLatin1(kFreeTextFormatSection), QString::fromLatin1(name), QString());
    }
    // Opens one 612 x 792 page holding the dictionaries; the free-text object of annotation i.
    void openAnnots(const std::string& annots, const std::string& pageExtra = {})
    {
        PageSpec spec = pageWithAnnots(annots);
        spec.extra += " " + pageExtra;
        open({spec});
    }
    CPDE_FreeTextAnnot* freeTextAnnot(int index = 0)
    {
        return dynamic_cast<CPDE_FreeTextAnnot*>(annot(index));
    }
};

}  // namespace qx::annot::test
