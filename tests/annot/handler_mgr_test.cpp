// The dispatcher on real documents: registration and cached lookup, hidden annotations, the
// group rules of the edit handler, creation and release, the creation defaults, the view box of
// dynamic XFA documents and the focus.
#include "annot_fixture.h"

#include "host/pe_document.h"

namespace {

using namespace qx::annot::test;

const std::string kSquare = "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >>";
const std::string kHiddenSquare = "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /F 2 >>";

class HandlerMgrTest : public AnnotTestBase {
protected:
    void TearDown() override
    {
        closeDocument();  // before the handlers go
        AnnotTestBase::TearDown();
    }
    TestHandler first {"Square"};
    TestHandler second {"Square"};
};

TEST_F(HandlerMgrTest, ALaterHandlerOfTheSameSubtypeServesLaterLookups)
{
    module->RegisterAnnotHandler(&first);
    EXPECT_EQ(mgr->FindHandlerByType("Square"), &first);
    open({pageWithAnnots(kSquare + kSquare)});
    CPDE_Annot* early = annot(0);
    EXPECT_EQ(first.created, 2);
    EXPECT_EQ(mgr->GetHandlerForAnnot(early), &first);

    module->RegisterAnnotHandler(&second);
    EXPECT_EQ(mgr->CountHandlers(), 2);
    EXPECT_EQ(mgr->FindHandlerByType("Square"), &second);
    // Objects that found their handler keep it; a new one gets the new handler.
    EXPECT_EQ(mgr->GetHandlerForAnnot(early), &first);
    EXPECT_EQ(mgr->GetHandlerForAnnot(annot(1)), &first);
    auto* later = dynamic_cast<CPDE_Annot*>(page()->CreateAnnot("Square", {0, 0, 9, 9}));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(second.created, 1);
    EXPECT_EQ(mgr->GetHandlerForAnnot(later), &second);
    EXPECT_EQ(second.log, (std::vector<std::string> {"added"}));
    EXPECT_EQ(mgr->FindHandlerByType("Circle"), nullptr);

    closeDocument();
    // Each object goes back to the handler that made it.
    EXPECT_EQ(first.released, 2);
    EXPECT_EQ(second.released, 1);
}

TEST_F(HandlerMgrTest, AHiddenAnnotationHasNoHandlerUnlessTheToolEditsIt)
{
    module->RegisterAnnotHandler(&first);
    open({pageWithAnnots(kHiddenSquare + kSquare)});
    CPDE_Annot* hidden = annot(0);
    EXPECT_EQ(mgr->GetHandlerForAnnot(hidden), nullptr);
    EXPECT_EQ(hidden->m_pHandler, nullptr);
    EXPECT_FALSE(mgr->HitTest(nullptr, hidden, QPoint(2, 3)));
    first.toolSupported = 1;
    EXPECT_EQ(mgr->GetHandlerForAnnot(hidden), &first);
    EXPECT_TRUE(mgr->HitTest(nullptr, hidden, QPoint(2, 3)));  // inside the handler's box
    EXPECT_FALSE(mgr->HitTest(nullptr, hidden, QPoint(3, 3)));

    // A visible object whose visible flag the dispatcher cleared is hidden too.
    first.toolSupported = 0;
    CPDE_Annot* shown = annot(1);
    mgr->SetAnnotVisible(shown, 0);
    EXPECT_EQ(mgr->GetHandlerForAnnot(shown), nullptr);
    mgr->SetAnnotVisible(shown, 1);
    EXPECT_EQ(mgr->GetHandlerForAnnot(shown), &first);
    first.interactive = 0;
    EXPECT_EQ(mgr->GetEditHandler(shown), nullptr);
}

// The comment group services with one group: a head and its members, and one reply.
class TestMarkup : public IPDE_AnnotMarkupHandler {
public:
    BOOL IsMarkupAnnot(CPDE_Annot*) override { return 1; }
    CPDE_Annot* GetThreadOwner(CPDE_Annot* a) override { return a == reply ? nullptr : head; }
    int CountGroupMembers(CPDE_Annot*) override { return int(members.size()); }
    CPDE_Annot* GetGroupMember(CPDE_Annot*, int i) override { return members[size_t(i)]; }
    BOOL IsNoteShown(CPDE_Annot* a) override { return a != reply; }
    CPDE_Annot* head = nullptr;
    CPDE_Annot* reply = nullptr;
    std::vector<CPDE_Annot*> members;
};

// Interactive for every annotation but one.
class PickyHandler : public TestHandler {
public:
    using TestHandler::TestHandler;
    BOOL IsInteractive(CPDE_Annot* a) override { return a != refused; }
    CPDE_Annot* refused = nullptr;
};

TEST_F(HandlerMgrTest, AGroupIsEditableOnlyWhenTheHeadAndEveryMemberAre)
{
    PickyHandler picky("Circle");
    module->RegisterAnnotHandler(&first);
    module->RegisterAnnotHandler(&picky);
    open({pageWithAnnots(
        kSquare + kSquare + "<< /Type /Annot /Subtype /Circle /Rect [0 0 5 5] >>" + kSquare)});
    TestMarkup markup;
    markup.head = annot(0);
    markup.members = {annot(0), annot(1), annot(2)};
    markup.reply = annot(3);
    EXPECT_EQ(module->SetMarkupHandler(&markup), &markup);
    EXPECT_EQ(module->GetMarkupHandler(), &markup);

    EXPECT_EQ(mgr->GetEditHandler(annot(1)), &first);
    EXPECT_EQ(mgr->GetEditHandler(annot(3)), nullptr);  // a reply never takes input
    picky.refused = annot(2);
    EXPECT_EQ(mgr->GetEditHandler(annot(1)), nullptr);
    EXPECT_EQ(mgr->GetEditHandler(annot(0)), nullptr);
    picky.refused = nullptr;
    first.interactive = 0;
    EXPECT_EQ(mgr->GetEditHandler(annot(2)), nullptr);  // the head refuses
    module->SetMarkupHandler(nullptr);
    closeDocument();  // before the local handler goes
}

TEST_F(HandlerMgrTest, AddedAnnotationsAreCompletedBeforeTheHandlerHearsOfThem)
{
    // Without a handler the dictionary is completed too.
    open({PageSpec {}});
    auto* plain = dynamic_cast<CPDE_Annot*>(page()->CreateAnnot("Circle", {0, 0, 20, 20}));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GetAnnotDict().contains("M"));
    EXPECT_EQ(plain->GetAnnotDict().get("F").toInt(-1), 0);
    EXPECT_TRUE(plain->GetAnnotDict().contains("NM"));

    module->RegisterAnnotHandler(&first);
    Object dict = Object::newDictionary(*doc()->GetPDFDocument());
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name("Square"));
    dict.set("F", Object::integer(4));
    dict.set("NM", Object::textString(QStringLiteral("mine")));
    auto* square = dynamic_cast<CPDE_Annot*>(page()->AddAnnotDict(dict, -1));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(first.log, (std::vector<std::string> {"added"}));
    EXPECT_EQ(square->GetFlags(), 4);  // present entries stay
    QString name;
    square->GetUniqueName(&name);
    EXPECT_EQ(name, QStringLiteral("mine"));
    EXPECT_TRUE(square->GetAnnotDict().contains("M"));
}

// The document model has no XFA forms yet: a page of a facade that reports a dynamic XFA form.
TEST_F(HandlerMgrTest, ADynamicXfaDocumentShowsNoViewBoxWithoutAHandler)
{
    class XfaDocument : public IPDE_PEDocument {
    public:
        int GetXFAType() override { return 1; }
    } xfa;
    class XfaPage : public IPDE_PEPage {
    public:
        explicit XfaPage(IPDE_PEDocument* d)
            : doc(d)
        {}
        IPDE_PEDocument* GetDocument() override { return doc; }
        IPDE_PEDocument* doc;
    } xfaPage(&xfa);
    open({pageWithAnnots(kSquare)});
    CPDE_Annot a(annot(0)->GetPDFAnnot(), &xfaPage);
    qx::pdfcore::IntRect box {1, 1, 5, 5};
    EXPECT_TRUE(mgr->GetViewBBox(box, nullptr, &a));
    EXPECT_TRUE(box.isEmpty());
}

TEST_F(HandlerMgrTest, FocusGoesThroughTheHandler)
{
    module->RegisterAnnotHandler(&first);
    open({pageWithAnnots(kSquare)});
    CPDE_Annot* a = annot(0);
    EXPECT_TRUE(mgr->SetFocus(a));
    EXPECT_EQ(doc()->GetActiveAnnot(), a);
    EXPECT_TRUE(mgr->KillFocus(a));
    EXPECT_EQ(doc()->GetActiveAnnot(), nullptr);
    EXPECT_TRUE(mgr->CanChangeFocus(a, nullptr));

    QString title;
    mgr->GetPropertiesTitle(&title, "Square CallOut");
    EXPECT_EQ(title, QStringLiteral("Square/CallOut"));
    mgr->GetPropertiesTitle(&title, "Ink");
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(mgr->CanModifyByKey(doc(), "Square"));
    EXPECT_FALSE(mgr->CanModifyByKey(doc(), "Ink"));
}

TEST_F(HandlerMgrTest, TheHandlerDefaults)
{
    IPDE_AnnotHandler& h = first;
    EXPECT_EQ(h.SnapsToGrid(""), 0);
    EXPECT_EQ(h.OnEnterKey(nullptr, nullptr), 0);
    EXPECT_EQ(h.OnDrawDragFeedback(nullptr, nullptr, {}, {}, 0), 0);
    EXPECT_EQ(h.CanChangeFocus(nullptr, nullptr), 1);
    EXPECT_EQ(h.CanDelete(nullptr), 1);
    EXPECT_EQ(h.CreateXFAAnnotObject(nullptr, nullptr), nullptr);
    // The default hit test is the view box, which a handler may enlarge.
    first.box = {0, 0, 100, 100};
    EXPECT_TRUE(h.IPDE_AnnotHandler::HitTest(nullptr, nullptr, QPoint(99, 99)));
    EXPECT_FALSE(h.IPDE_AnnotHandler::HitTest(nullptr, nullptr, QPoint(100, 5)));
}

// Records the bulk operations it is told about.
class Listener : public IPDE_AnnotSelectionListener {
public:
    void OnBeginOperation(IPDE_PEDocument*, int op) override { log.push_back(op); }
    void OnEndOperation(IPDE_PEDocument*, int op) override { log.push_back(100 + op); }
    std::vector<int> log;
};

TEST_F(HandlerMgrTest, SelectionListenersHearEachOperationOnce)
{
    open({PageSpec {}});
    Listener listener;
    EXPECT_EQ(module->AddSelectionListener(&listener), &listener);
    mgr->BeginSelectionOperation(doc(), 1);
    mgr->BeginSelectionOperation(doc(), 1);
    mgr->EndSelectionOperation();
    mgr->EndSelectionOperation();
    EXPECT_EQ(listener.log, (std::vector<int> {1, 101}));
}

}  // namespace
