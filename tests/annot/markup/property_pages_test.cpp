// The comment pages in a small box of their own: the sections each selection shows, the values
// they show, the history tree, and the opacity slider's one undo step.
#include "note_fixture.h"

#include "annot/markup/line_style_combo.h"
#include "annot/markup/property_pages.h"
#include "editing/undo.h"
#include "host/pe_document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;

// A comment class answering fixed section masks.
class MaskedAnnot : public CPDE_MarkupAnnot {
public:
    // The masks are given per object, so a test can pick the sections a comment supports without
    // needing a real class that has them.
    MaskedAnnot(CPE_CoreAnnot* core, IPDE_PEPage* page, int appearance, int general)
        : CPDE_MarkupAnnot(core, page)
        , m_appearance(appearance)
        , m_general(general)
    {}
    int GetAppearancePropertyMask() override { return m_appearance; }
    int GetGeneralPropertyMask() override { return m_general; }

private:
    int m_appearance;
    int m_general;
};

class MaskedHandler : public LoadingMarkupHandler {
public:
    MaskedHandler(const char* subtype, int appearance, int general)
        : LoadingMarkupHandler(subtype)
        , m_appearance(appearance)
        , m_general(general)
    {}
    // Every object of this handler gets the same two masks, so a subtype stands for one fixed set
    // of sections in these tests.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new MaskedAnnot(core, page, m_appearance, m_general);
    }

private:
    int m_appearance;
    int m_general;
};

// A selection reduced to its list of kinds. GetAt gives null, so a page has to decide from the
// kinds alone whether it applies.
class Kinds : public IRP_PropertySource {
public:
    explicit Kinds(QList<QByteArray> kinds)
        : kinds(std::move(kinds))
    {}
    int IsAvailable() override { return 1; }
    int GetCount() override { return int(kinds.size()); }
    void* GetAt(int) override { return nullptr; }
    int GetKinds(QList<QByteArray>& out) override
    {
        out = kinds;
        return int(out.size());
    }
    int IsLocked() override { return 0; }
    int IsReadOnly() override { return 0; }
    int CanEditKind(const QByteArray&) override { return 1; }
    void GetCaption(QString&, const QByteArray&) override {}
    int CanSetDefault() override { return 0; }
    void SetAsDefault(int, int) override {}
    QList<QByteArray> kinds;
};

using Appearance = CPDE_MarkupAnnotPropertyAppearance;
using General = CPDE_MarkupAnnotPropertyGeneral;

// The pages live in a plain box that is never shown. Nothing refreshes them by itself here, so a
// test that changes the selection must refresh them before reading controls.
class PropertyPagesTest : public NoteTestBase {
protected:
    void SetUp() override
    {
        // The base must run first, because the handlers are registered with its module and the
        // pages are built on its host.
        NoteTestBase::SetUp();
        module->RegisterAnnotHandler(&highlights);
        module->RegisterAnnotHandler(&squiggles);
        appearance = std::make_unique<Appearance>(app.get());
        general = std::make_unique<General>(app.get());
        history = std::make_unique<CPDE_MarkupAnnotPropertyHistory>(app.get());
        for (IRP_PropertyPage* page : std::initializer_list<IRP_PropertyPage*> {
                 appearance.get(), general.get(), history.get()})
            page->CreatePageWindow(&box);
    }
    void TearDown() override
    {
        // The pages were made with the host, so they are destroyed before the base class tears it
        // down.
        appearance.reset();
        general.reset();
        history.reset();
        NoteTestBase::TearDown();
    }
    // Opens one page with these annotations, selects all of them and refreshes the pages.
    void show(const std::string& annots)
    {
        // Closes what an earlier call opened, so a test can call this once per case.
        closeDocument();
        openActive({pageWithAnnots(annots)});
        // Slots without an object are skipped, and so are pop-ups, which belong to a comment and
        // are not selected on their own.
        for (int i = 0; i < page(0)->CountAnnots(); ++i)
            if (CPDE_Annot* a = annot(i); a && a->GetSubtype() != "Popup")
                doc()->AddSelectedAnnot(a);
        refresh();
    }
    // One Square comment for each string. An empty string still makes a comment, just one without
    // extra entries.
    void showSquares(const std::vector<std::string>& entries)
    {
        std::string annots;
        for (const std::string& e : entries)
            annots += squareComment(e);
        show(annots);
    }
    void refresh()
    {
        appearance->Refresh();
        general->Refresh();
        history->Refresh();
    }
    int shownSections()
    {
        int bits = 0;
        // 0x07E is one section that covers several bits, so it is reported whole if it is shown.
        // The mask 0x9C7 has only 0x46 of it, yet the result is 0x9FF.
        for (int bit : {0x001, 0x07E, 0x080, 0x100, 0x200, 0x400, 0x800, 0x1000}) {
            const std::vector<QWidget*> controls = appearance->SectionControls(bit);
            // The first control speaks for its section. isVisibleTo asks whether the control would
            // appear if the page did, which works although the box is never shown.
            if (!controls.empty() && controls.front()->isVisibleTo(appearance.get()))
                bits |= bit;
        }
        return bits;
    }
    // The rows of the general page, one bit each. With all six shown the result is 0x77.
    int shownRows()
    {
        int bits = 0;
        for (int bit : {0x01, 0x02, 0x04, 0x10, 0x20, 0x40})
            if (general->Field(bit)->isVisibleTo(general.get()))
                bits |= bit;
        return bits;
    }

    // Highlights answer the masks of the text-markup comments, Squiggly those of shapes.
    MaskedHandler highlights {"Highlight", 0x880, 0x43};
    // The masks overlap those of Highlight only in part, so selecting both kinds shows whether the
    // pages keep just the common bits.
    MaskedHandler squiggles {"Squiggly", 0x9C7, 0x63};
    QWidget box;
    std::unique_ptr<Appearance> appearance;
    std::unique_ptr<General> general;
    std::unique_ptr<CPDE_MarkupAnnotPropertyHistory> history;
};

// Raw dictionaries meant for one page, with rectangles that do not overlap. They can be joined
// into one string to get a mixed selection.
const char* const kHighlight =
    "<< /Type /Annot /Subtype /Highlight /Rect [10 10 60 30] /QuadPoints [10 30 60 30 10 10 60 "
    "10] >>";
const char* const kShape = "<< /Type /Annot /Subtype /Squiggly /Rect [70 10 90 30] >>";
const char* const kLink = "<< /Type /Annot /Subtype /Link /Rect [100 10 120 30] >>";

TEST_F(PropertyPagesTest, PagesApplyToTheirKindsOfAnnotation)
{
    // A kind is a subtype, a space and a rest that may be empty, so "FreeText " and "FreeText
    // CallOut" are different kinds with different answers. One unsuitable kind such as "Link "
    // rejects the whole selection, and so does any type other than 0 in this table.
    const struct {
        int type;
        QList<QByteArray> kinds;
        int appearance, general;
    } cases[] = {
        {0, {"Highlight ", "Text "}, 1, 1},
        {0, {"FreeText CallOut"}, 1, 1},
        {0, {"FreeText "}, 0, 0},
        {0, {"Redact "}, 0, 1},
        {0, {"Highlight ", "Link "}, 0, 0},
        {1, {"Highlight "}, 0, 0},
    };
    for (const auto& c : cases) {
        Kinds source(c.kinds);
        EXPECT_EQ(appearance->AppliesTo(c.type, &source), c.appearance) << c.kinds.join(',').data();
        EXPECT_EQ(general->AppliesTo(c.type, &source), c.general) << c.kinds.join(',').data();
        // The history page is expected to follow the general page in each case, so the table has
        // no column for it.
        EXPECT_EQ(history->AppliesTo(c.type, &source), c.general) << c.kinds.join(',').data();
    }
    QString name, title;
    appearance->GetName(name);
    appearance->GetTitle(title);
    EXPECT_EQ(name, QStringLiteral("Apperance"));
    EXPECT_EQ(title, QStringLiteral("Appearance"));
}

TEST_F(PropertyPagesTest, SectionsAreThoseEveryCommentSupportsStackedWithGaps)
{
    // The mask is the AND over the selected comments: 0x880 & 0x9C7 = 0x880 and 0x43 & 0x63 =
    // 0x43. The sections can have more bits than the mask because 0x07E counts as one. The plain
    // Square answers 0x3FFF, of which the listed sections cover 0x1FFF.
    const struct {
        std::string annots;
        int mask, sections, generalMask;
    } cases[] = {
        {std::string(kHighlight) + kShape, 0x880, 0x880, 0x43},
        {std::string(kHighlight) + kLink, 0x880, 0x880, 0x43},  // the link is left out
        {kShape, 0x9C7, 0x9FF, 0x63},
        {squareComment(), 0x3FFF, 0x1FFF, 0x77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.annots);
        show(c.annots);
        EXPECT_EQ(appearance->GetMask(), c.mask);
        EXPECT_EQ(shownSections(), c.sections);
        EXPECT_EQ(general->GetMask(), c.generalMask);
        EXPECT_EQ(shownRows(), c.generalMask);
        // Each shown section starts 16 pixels below the lowest control of the one before.
        int expectedTop = Appearance::kTop;
        // Sections are stacked in ascending order of their bits, and a hidden one takes no room,
        // so it does not move the expected top.
        for (int bit : {0x001, 0x07E, 0x080, 0x100, 0x200, 0x400, 0x800, 0x1000}) {
            if (!(shownSections() & bit))
                continue;
            // The top starts higher than any real position so that the first control replaces it.
            int top = 1 << 20, bottom = 0;
            for (QWidget* w : appearance->SectionControls(bit)) {
                top = std::min(top, w->y());
                // QRect::bottom() is the last row inside the rectangle, y + height - 1, so 1 is
                // added to get the edge. A control at y 20 with height 20 has bottom() 39 and ends
                // at 40, so the next section starts at 56.
                bottom = std::max(bottom, w->geometry().bottom() + 1);
            }
            EXPECT_EQ(top, expectedTop) << bit;
            expectedTop = bottom + Appearance::kGap;
        }
        int width = 0, height = 0;
        EXPECT_EQ(appearance->GetSize(&width, &height), 1);
        // The page height includes one gap below the last section.
        EXPECT_EQ(height, expectedTop);
        EXPECT_GT(width, 0);
    }
}

TEST_F(PropertyPagesTest, AppearanceShowsTheCommonValues)
{
    // Each case lists the comments' entries and the values shown: opacity text, slider, line
    // start, line end and line style. In the lists -1 means nothing is selected. Style 0 is solid,
    // the dash patterns follow ([5 1] is 1, [4 4] is 3), and the cloudy borders of intensity 1 and
    // 2 are 7 and 8.
    const struct {
        std::vector<std::string> entries;
        QString opacity;
        int slider, lineStart, lineEnd, lineStyle;
    } cases[] = {
        // Two comments without /LE or /BS do not share them: each must have the entry.
        {{"/CA 0.4", "/CA 0.6"}, QString(), 100, -1, -1, -1},
        {{""}, QStringLiteral("100"), 100, 0, 0, 0},
        {{"/CA 0.4", "/CA 0.4"}, QStringLiteral("40"), 40, -1, -1, -1},
        {{"/LE [/OpenArrow /Slash]"}, QStringLiteral("100"), 100, 1, 9, 0},
        {{"/LE [/Circle /Butt]", "/LE [/Circle /Diamond]"}, QString(), 100, 7, -1, -1},
        {{"/BS << /S /D /D [4 4] >>"}, QStringLiteral("100"), 100, 0, 0, 3},
        {{"/BS << /S /D /D [5 1] >>"}, QStringLiteral("100"), 100, 0, 0, 1},
        {{"/BS << /S /D /D [4 4] >>", "/BS << /S /D /D [2 2] >>"}, QString(), 100, -1, -1, -1},
        {{"/BS << /S /S >>", "/BS << /S /S >>"}, QString(), 100, -1, -1, 0},
        {{"/BE << /S /C /I 2 >>"}, QStringLiteral("100"), 100, 0, 0, 8},
        {{"/BE << /S /C /I 1 >>"}, QStringLiteral("100"), 100, 0, 0, 7},
        {{"/BE << /S /C /I 1 >>", "/BE << /S /C /I 2 >>"}, QString(), 100, -1, -1, -1},
        {{"/BE << /S /C /I 1 >>", ""}, QString(), 100, -1, -1, -1},
        {{"/BS << /S /B >>"}, QStringLiteral("100"), 100, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.front());
        showSquares(c.entries);
        // An empty text means there is no common value. A single comment without /CA shows 100,
        // but two of them leave the field empty while the slider still stands at 100.
        EXPECT_EQ(appearance->OpacityField()->text(), c.opacity);
        EXPECT_EQ(appearance->Slider()->value(), c.slider);
        // Start and end are compared separately: /Circle with /Butt and /Circle with /Diamond
        // agree on the start, 7, but have no common end.
        EXPECT_EQ(appearance->LineStartList()->currentIndex(), c.lineStart);
        EXPECT_EQ(appearance->LineEndList()->currentIndex(), c.lineEnd);
        EXPECT_EQ(appearance->LineStyleList()->count(), 9);
        EXPECT_EQ(appearance->LineStyleList()->currentIndex(), c.lineStyle);
    }
    // One comment with every value present. The line width is the third number of /Border, here 3.
    showSquares({"/C [1 0 0] /IC [0 0 1] /Border [0 0 3] /LE [/None /None]"});
    EXPECT_EQ(appearance->HasCommonColor(), 1);
    EXPECT_EQ(appearance->GetCommonColor(), MakeColorRef(255, 0, 0));
    EXPECT_EQ(appearance->ColorButton()->GetColor(), MakeColorRef(255, 0, 0));
    EXPECT_EQ(appearance->HasCommonFill(), 1);
    EXPECT_EQ(appearance->FillButton()->GetColor(), MakeColorRef(0, 0, 255));
    EXPECT_EQ(appearance->ThicknessField()->text(), QStringLiteral("3"));
    EXPECT_EQ(appearance->ThicknessSpin()->value(), 3);
    // Different widths leave the field empty, and the spin control falls back to 12, so it must
    // not be read as a common value.
    showSquares({"/Border [0 0 3]", "/Border [0 0 5]"});
    EXPECT_EQ(appearance->ThicknessField()->text(), QString());
    EXPECT_EQ(appearance->ThicknessSpin()->value(), 12);
    // Neither comment has /IC, so there is no common fill colour either.
    EXPECT_EQ(appearance->HasCommonFill(), 0);
}

TEST_F(PropertyPagesTest, ARefreshEnablesWhatTheLastOneDisabled)
{
    // A highlight (colour, opacity) and a comment with thickness only share no section.
    MaskedHandler thin {"Polygon", 0x001, 0x20};
    module->RegisterAnnotHandler(&thin);
    // Nothing overlaps: 0x880 & 0x001 is 0 for the appearance and 0x43 & 0x20 is 0 for the general
    // page, so both pages are disabled as a whole.
    show(std::string(kHighlight) + "<< /Type /Annot /Subtype /Polygon /Rect [70 10 90 30] >>");
    EXPECT_EQ(appearance->GetMask(), 0);
    EXPECT_FALSE(appearance->isEnabled());
    EXPECT_FALSE(general->isEnabled())
        << "author, subject and modified date against the creation date";
    show(kHighlight);
    EXPECT_EQ(appearance->GetMask(), 0x880);
    EXPECT_TRUE(appearance->isEnabled());
    // Each control is checked, because in Qt a control that was disabled itself stays disabled
    // when its page is enabled again.
    for (int bit : {0x080, 0x800})
        for (QWidget* w : appearance->SectionControls(bit))
            EXPECT_TRUE(w->isEnabled()) << bit;
    EXPECT_TRUE(general->isEnabled());
    EXPECT_TRUE(general->Field(0x02)->isEnabled());

    // An empty selection keeps the sections of the last one.
    doc()->ClearSelectedAnnots();
    // With nothing selected there are no masks to combine, so the pages keep 0x880 and 0x43 from
    // the highlight.
    refresh();
    EXPECT_EQ(appearance->GetMask(), 0x880);
    EXPECT_EQ(general->GetMask(), 0x43);
}

TEST_F(PropertyPagesTest, GeneralShowsAuthorSubjectAndDates)
{
    const std::string created = "/T (Ann) /Subj (Note) /CreationDate (D:20240301000000Z) "
                                "/M (D:20240302000000Z)";
    // Two comments with identical entries, so their values count as common and are shown as they
    // are.
    showSquares({created, created});
    EXPECT_EQ(general->Field(0x01)->text(), QStringLiteral("Ann"));
    EXPECT_EQ(general->Field(0x02)->text(), QStringLiteral("Note"));
    EXPECT_EQ(general->Field(0x04)->text(), QString());
    // Only the year is checked, since the rest of the date's format is not fixed here. The first
    // of March lies in 2024 in every time zone.
    EXPECT_TRUE(general->Field(0x20)->text().contains(QStringLiteral("2024")))
        << general->Field(0x20)->text().toStdString();
    EXPECT_TRUE(general->Field(0x01)->isEnabled()) << "author mode 0";

    // The authors and creation dates differ while the modification dates agree. A differing author
    // leaves its field empty, but a differing date is replaced by a fixed text.
    showSquares({"/T (Ann) /CreationDate (D:20240301000000Z) /M (D:20240302000000Z)",
        "/T (Bob) /CreationDate (D:20240105000000Z) /M (D:20240302000000Z)"});
    EXPECT_EQ(general->Field(0x01)->text(), QString());
    EXPECT_EQ(general->Field(0x20)->text(), QStringLiteral("(not identical)"));
    EXPECT_NE(general->Field(0x40)->text(), QStringLiteral("(not identical)"));

    // The author mode belongs to the document and changes without notice to the pages, so they are
    // refreshed before the field is checked.
    doc()->SetAuthorMode(1);
    refresh();
    EXPECT_FALSE(general->Field(0x01)->isEnabled());
    doc()->SetAuthorMode(0);
}

TEST_F(PropertyPagesTest, HistoryListsTheReviewStatesOfOneCommentOrGroup)
{
    openActive({pageWithAnnots(squareComment("/NM (P)"))});
    CPDE_MarkupAnnot* parent = comment(0);
    // The review state is an annotation of its own that answers the comment. Its author and date
    // are then overwritten so that the line in the tree can be predicted.
    CPDE_MarkupAnnot* accepted = parent->SetReviewState("Review", "Accepted");
    ASSERT_NE(accepted, nullptr);
    accepted->SetAuthor(QStringLiteral("Rita"));
    // The date carries its own offset from UTC, and the line must end with that offset, +05:30,
    // rather than with the local zone of the machine.
    accepted->GetAnnotDict().set("M", Object::string("D:20240102030405+05'30'"));
    doc()->AddSelectedAnnot(parent);
    history->Refresh();
    QTreeWidget* tree = history->Tree();
    EXPECT_TRUE(tree->isEnabled());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QString line = tree->topLevelItem(0)->text(0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Rita: Accepted, "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" +05:30"))) << line.toStdString();

    // Three unrelated comments have no single history. The line from the previous selection must
    // go as well, hence the check for an empty tree.
    showSquares({"", "", ""});
    EXPECT_FALSE(tree->isEnabled()) << "three comments that are not one group";
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    showSquares({""});
    // One comment enables the tree even though it has no review state yet.
    EXPECT_TRUE(tree->isEnabled());
}

// The focus messages frame a drag: the first stores the original values, slider moves change the
// comments at once, and the second turns the whole drag into one undo step.
TEST_F(PropertyPagesTest, TheSliderPreviewsAndRecordsOneStep)
{
    showSquares({"/CA 0.4", "/CA 0.6"});
    IPDE_Undo* undo = GetUndoInterface(app.get());
    ASSERT_NE(undo, nullptr);
    // Reads the values from the comments themselves, not from the page, so it shows what the
    // preview has really changed. The variable is set to 100 before each read, so the value of one
    // comment cannot carry over to the next.
    auto opacities = [&] {
        std::vector<int> out;
        for (int i = 0; i < 2; ++i) {
            int percent = 100;
            comment(i)->GetOpacity(&percent);
            out.push_back(percent);
        }
        return out;
    };
    // Passing through the slider, which shows 100 for differing values, changes nothing.
    qx::platform::sendMessage(
        appearance.get(), CPDE_MarkupAnnotSliderCtrl::kMsgFocusIn, qx::platform::toWParam(doc()));
    // Both comments are remembered, because their opacities differ and have to be restored one by
    // one.
    EXPECT_EQ(appearance->GetOriginals().size(), 2u);
    qx::platform::sendMessage(
        appearance.get(), CPDE_MarkupAnnotSliderCtrl::kMsgFocusOut, qx::platform::toWParam(doc()));
    // The slider stood at 100 while the comments have 40 and 60. Leaving it without a move must
    // not write that 100 into them or record a step.
    EXPECT_EQ(opacities(), (std::vector<int> {40, 60}));
    EXPECT_EQ(undo->CanUndo(doc()), 0);

    qx::platform::sendMessage(
        appearance.get(), CPDE_MarkupAnnotSliderCtrl::kMsgFocusIn, qx::platform::toWParam(doc()));
    // Each setValue acts like a drag position and is applied to both comments at once, so only the
    // last one, 30, remains.
    for (int step : {70, 50, 30})
        appearance->Slider()->setValue(step);
    EXPECT_EQ(opacities(), (std::vector<int> {30, 30})) << "previewed";
    EXPECT_EQ(appearance->OpacityField()->text(), QStringLiteral("30"));
    EXPECT_EQ(undo->CanUndo(doc()), 0) << "no step while dragging";
    qx::platform::sendMessage(
        appearance.get(), CPDE_MarkupAnnotSliderCtrl::kMsgFocusOut, qx::platform::toWParam(doc()));
    // Leaving the slider compares the result with the stored originals and records the step,
    // however many positions were passed.
    ASSERT_EQ(undo->CanUndo(doc()), 1);
    undo->Undo(doc());
    // Each comment gets its own old value back, 40 and 60, not one common value.
    EXPECT_EQ(opacities(), (std::vector<int> {40, 60}));
    EXPECT_EQ(undo->CanUndo(doc()), 0) << "one step";
    checkSaved();
}

}  // namespace
