// The module's shared services: the factory, the documents a batch run may change, the found
// file name, the log texts, the preview flags and the string loader.
#include "pd_test_support.h"

#include "host/registry_manager.h"
#include "pdfcore/save.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;

// Both calls pass a null first argument, so the host alone decides between no module and a loaded
// one.
TEST(PageDesignModule, TheFactoryNeedsAHostAndGivesTheLoadedModuleAgain)
{
    EXPECT_EQ(CreatePageDesignModule(nullptr, nullptr), nullptr);
    FakeApp app;
    IPDE_Module* module = CreatePageDesignModule(nullptr, &app);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), QByteArray("PageDesign"));
    auto* pd = dynamic_cast<CPDE_PageDesignModule*>(module);
    ASSERT_NE(pd, nullptr);
    EXPECT_NE(pd->GetUIMgr(), nullptr);
    EXPECT_EQ(pd->GetUIMgr()->GetModule(), pd);
    // The loader works as an object bound to a module and as a static call that takes the module.
    // The doubled ampersand has to survive loading, since Qt shows a single one in menu and button
    // text as a mnemonic underline.
    EXPECT_EQ(CPDE_PDStringLoader(pd).LoadText(19721), QStringLiteral("Page Design"));
    EXPECT_EQ(CPDE_PDStringLoader::LoadText(pd, 6180), QStringLiteral("Header&&Footer"));
    // The release comes last because pd and module point at the same object, and it runs while
    // app, which the module was given, still exists.
    module->Release();
}

TEST(PageDesignModule, CommandsWriteTheirLogTexts)
{
    // The full texts are spelled out because they follow no single pattern: the header and footer
    // row has the PageDesigner prefix on its removal but not on its add.
    struct Case {
        int row;
        const char* add;
        const char* remove;
    } cases[] = {
        {kPDRowBackground, "PageDesigner:AddBackGround", "PageDesigner:RemoveBackGround"},
        {kPDRowHeaderFooter, "AddHeaderFooter", "PageDesigner:RemoveHeaderFooter"},
        {kPDRowWatermark, "PageDesigner:AddWaterMark", "PageDesigner:RemoveWaterMark"},
        {kPDRowBates, "PageDesigner:AddBatesNumber", "PageDesigner:RemoveBatesNumber"},
    };
    FakeApp app;
    CPDE_PageDesignModule module;
    module.Load(nullptr, &app);
    ASSERT_TRUE(module.CreateUIMgr());
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLogText(c.row, false), QString::fromLatin1(c.add));
        EXPECT_EQ(CommandLogText(c.row, true), QString::fromLatin1(c.remove));
        // The log collects across rows, so without clearing it the second row would be compared
        // with the first row's entries as well.
        app.log.clear();
        module.GetUIMgr()->RunAdd(c.row, 0);
        module.GetUIMgr()->RunRemove(c.row);
        // Without a document the watermark removal writes nothing.
        QStringList expected {QString::fromLatin1(c.add)};
        if (c.row != kPDRowWatermark)
            expected << QString::fromLatin1(c.remove);
        // The comparison covers order and count: the Bates row must leave exactly two entries, add
        // before remove, and the watermark row just one.
        EXPECT_EQ(app.log, expected) << c.row;
    }
    EXPECT_FALSE(module.GetUIMgr()->IsRowEnabled(kPDRowWatermark));
    EXPECT_TRUE(module.GetUIMgr()->IsRowEnabled(kPDRowBates));
}

TEST(PageDesignModule, PreviewFlagsLiveInThePageDesignSection)
{
    QTemporaryDir dir;
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    qx::platform::SettingsStore store({dir.path(), dir.path(), true});
    // Handing out its own registry manager sends the module's flags to the store in the temporary
    // folder. The manager is built on a pointer to that store, so the store is declared first and
    // destroyed after it.
    class FlagApp : public FakeApp {
    public:
        explicit FlagApp(qx::platform::SettingsStore* s)
            : registry(s)
        {}
        IReader_RegistryManager* GetRegistryManager() override { return &registry; }
        CReader_RegistryManager registry;
    } app(&store);
    CPDE_PageDesignModule module;
    module.Load(nullptr, &app);
    // Nothing has been written yet, so this checks the default for a missing value.
    EXPECT_FALSE(module.GetWatermarkPreviewHidden());
    module.SetWatermarkPreviewHidden(true);
    module.SetBackgroundPreviewHidden(true);
    // Going back to false must store a 0. The fallback of -1 in the reads below tells a stored 0
    // from an entry that was never written.
    module.SetBackgroundPreviewHidden(false);
    module.SetHeaderFooterPreviewHidden(true);
    IReader_RegistryManager& reg = app.registry;
    const QString section = QStringLiteral("Page Design");
    EXPECT_EQ(reg.GetProfileInt(section, QStringLiteral("WendleWMKSettingsDlg"), -1), 1);
    EXPECT_EQ(reg.GetProfileInt(section, QStringLiteral("WendleBKGSettingsDlg"), -1), 0);
    EXPECT_EQ(reg.GetProfileInt(section, QStringLiteral("WendleHdrSettingsDlg"), -1), 1);
    EXPECT_TRUE(module.GetWatermarkPreviewHidden());
    EXPECT_FALSE(module.GetBackgroundPreviewHidden());
    EXPECT_TRUE(module.GetHeaderFooterPreviewHidden());
}

TEST(PageDesignModule, BatchRunsRefuseDocumentsTheyMayNotChange)
{
    Document plain = makePdf(1);
    EXPECT_EQ(GetUsableCoreDocument(&plain), &plain);
    EXPECT_EQ(GetUsableCoreDocument(nullptr), nullptr);

    Document wrapped = makePdf(1);
    Object wrapper = Object::newDictionary(wrapped);
    // The wrapper's type in the trailer is enough for a refusal; the page itself is the same as in
    // the accepted document.
    wrapper.set("Type", Object::name("QelMSRMS"));
    qx::pdfcore::trailer(wrapped).set("Wrapper", wrapper);
    EXPECT_EQ(GetUsableCoreDocument(&wrapped), nullptr);

    Document xfa = makePdf(1);
    Object form = Object::newDictionary(xfa);
    form.set("XFA", Object::newArray(xfa));
    Object root = qx::pdfcore::catalog(xfa);
    root.set("AcroForm", form);
    // An XFA entry alone does not bar the document. Setting NeedsRendering on the same catalog
    // turns the next answer into a refusal.
    EXPECT_EQ(GetUsableCoreDocument(&xfa), &xfa);
    root.set("NeedsRendering", Object::boolean(true));
    EXPECT_EQ(GetUsableCoreDocument(&xfa), nullptr);

    Document empty = Document::createBlank();
    EXPECT_EQ(GetUsableCoreDocument(&empty), nullptr);

    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/plain.pdf");
    const QString locked = dir.path() + QStringLiteral("/locked.pdf");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qx::pdfcore::saveToMemory(plain));
    f.close();
    // This needs the qpdf tool on the path: execute returns a negative value when the program
    // cannot start, which fails the assertion. The user password is empty, so the file opens
    // without one but with modification denied.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                QStringLiteral("--modify=none"), QStringLiteral("--"), source, locked}),
        0);
    qx::pdfcore::OpenResult opened = Document::open(locked);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(GetUsableCoreDocument(&opened.document), nullptr);
    // The same file opened with the owner password is accepted, so the refusal depends on the
    // rights gained at opening and not on encryption as such.
    qx::pdfcore::OpenResult owner = Document::open(locked, QStringLiteral("owner"));
    ASSERT_TRUE(owner.ok());
    EXPECT_EQ(GetUsableCoreDocument(&owner.document), &owner.document);

    // A file that exists yields its bare name, while a path with no file behind it comes back
    // whole.
    EXPECT_EQ(GetFoundFileName(source), QStringLiteral("plain.pdf"));
    const QString missing = dir.path() + QStringLiteral("/none.pdf");
    EXPECT_EQ(GetFoundFileName(missing), missing);
}

TEST(PageDesignModule, ApplyOnACoreDocumentRewritesThePagesOutsideTheRangeToo)
{
    FakeApp app;
    CPDE_PageDesignModule module;
    module.Load(nullptr, &app);
    ASSERT_TRUE(module.CreateUIMgr());
    Document doc = makePdf(3);
    TestSettings settings;
    // The range is zero-based and covers the first page only, so the page at index 2 lies outside
    // it.
    settings.start = 0;
    settings.end = 0;
    // Taken before Apply, because the object number is what later shows that the page received a
    // new content stream.
    const Object before = qx::pdfcore::pageDictionary(doc, 2).get("Contents");
    TestStampElement element(doc, &settings, module.GetUIMgr());
    EXPECT_EQ(element.Apply(true), kResultDone);
    const Object after = qx::pdfcore::pageDictionary(doc, 2).get("Contents");
    EXPECT_NE(after.objectNumber(), before.objectNumber());
    // The page outside the range gets no stamp form, and its own text must still be readable in
    // the rewritten stream.
    EXPECT_EQ(countForms(doc, 2), 0);
    EXPECT_TRUE(after.readDecoded().contains("(Page 3) Tj"));
}

}  // namespace
