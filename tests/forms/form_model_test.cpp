// The form model on the object tree: the field tree and its widgets, inherited attributes, the
// setters with their notifications, reset and loops in the tree.
#include "pdfcore/form.h"
#include "pdfcore/save.h"

#include "forms_fixture.h"

#include <functional>

namespace qx::forms::test {
namespace {

using qx::pdfcore::Document;

// Object numbers follow from position: the first string becomes object 1, the second object 2, and
// so on, which is why the bodies can refer to each other as "4 0 R". Inserting or moving an entry
// therefore breaks every reference and objectByNumber call that counts on the old order.
Document openDoc(const std::vector<std::string>& objects)
{
    // The check is non-fatal because a function that returns a value cannot use ASSERT. After a
    // failed open the test is marked as failed but still goes on with r.document.
    qx::pdfcore::OpenResult r = Document::openMemory(makePdf(objects));
    EXPECT_TRUE(r.ok());
    return r.document;
}

// Logs the notifications in the order they arrive, so a test can compare whole sequences. Only
// BeforeValueChange answers with refuse: 0 lets a change through and -1 makes setValue give up and
// return false. The other handlers answer 0 whatever refuse holds.
struct Recorder : CPDF_FormNotify {
    std::vector<std::string> events;
    int refuse = 0;
    int BeforeValueChange(CPDF_FormField*, const QString& v) override
    {
        events.push_back("before:" + v.toStdString());
        return refuse;
    }
    int AfterValueChange(CPDF_FormField*) override
    {
        events.push_back("after");
        return 0;
    }
    int AfterSelectionChange(CPDF_FormField*) override
    {
        events.push_back("selection");
        return 0;
    }
    int AfterCheckedStatusChange(CPDF_FormField*) override
    {
        events.push_back("checked");
        return 0;
    }
    int BeforeFormReset(CPDF_InterForm*) override
    {
        events.push_back("reset<");
        return 0;
    }
    int AfterFormReset(CPDF_InterForm*) override
    {
        events.push_back("reset>");
        return 0;
    }
};

// A tree: "person" with kids "name" (text, inherits DA and Ff from the parent) and a radio pair.
std::vector<std::string> treeObjects()
{
    // By position, 4 is "person", 5 "name", 6 "pick", 7 and 8 its two buttons, 9 the loose list
    // and 10 the shared empty appearance. Object 5 has no /Ff and so inherits the parent's 2
    // (required), while 6 has its own 49152 (32768 radio + 16384 no toggle to off), which hides
    // that 2.
    return {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 9 Tf 0 g) "
            "/NeedAppearances true /DR << /Font << >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R 7 0 R 8 0 R 9 0 R] "
        ">>",
        "<< /T (person) /Kids [5 0 R 6 0 R] /Ff 2 /DA (/Helv 11 Tf 1 0 0 rg) >>",
        "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (name) /FT /Tx /V (Ann) /DV (Bob) "
        "/Rect [0 0 100 20] /MaxLen 5 >>",
        "<< /Parent 4 0 R /T (pick) /FT /Btn /Ff 49152 /V /b /DV /a /Kids [7 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [0 30 20 50] /AS /Off /AP << /N << "
        "/a 10 0 R /Off 10 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [30 30 50 50] /AS /b /AP << /N << "
        "/b 10 0 R /Off 10 0 R >> >> /MK << /R -90 >> >>",
        // A widget on the page that no field lists, with a type of its own.
        "<< /Type /Annot /Subtype /Widget /FT /Ch /T (loose) /Opt [[(e1) (One)] (Two)] /I [1] "
        "/Rect [0 60 100 80] >>",
        "<< /Length 0 >>\nstream\n\nendstream"};
}

TEST(FormModel, ReadsTheTreeWithFullNamesAndInheritedAttributes)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    // "person" only groups named kids, so it does not count. The two buttons have no /T and are
    // controls of "pick", which leaves "name" and "pick".
    ASSERT_EQ(form.countFields(), 2);
    CPDF_FormField* name = form.field(0);
    EXPECT_EQ(name->fullName(), QStringLiteral("person.name"));
    EXPECT_EQ(name->type(), qx::pdfcore::kFieldText);
    EXPECT_EQ(name->flags(), 2);  // from the parent
    EXPECT_EQ(name->value(), QStringLiteral("Ann"));
    EXPECT_EQ(name->maxLen(), 5);
    ASSERT_EQ(name->countControls(), 1);
    // The nearest ancestor wins: the 11-point string of object 4 is found before the form-wide
    // 9-point one.
    EXPECT_EQ(name->control(0)->defaultAppearance(), QByteArray("/Helv 11 Tf 1 0 0 rg"));
    CPDF_FormField* pick = form.field(1);
    EXPECT_EQ(pick->type(), qx::pdfcore::kFieldRadioButton);
    ASSERT_EQ(pick->countControls(), 2);
    // The on state is the key under /AP /N that is not Off, so each button of the pair has its own
    // name.
    EXPECT_EQ(pick->control(0)->onStateName(), QByteArray("a"));
    EXPECT_EQ(pick->control(1)->onStateName(), QByteArray("b"));
    EXPECT_TRUE(pick->control(1)->isChecked());
    // A negative /R is brought into the range from 0 up to 360: -90 + 360 = 270.
    EXPECT_EQ(pick->control(1)->rotation(), 270);
    // The name matches whole dotted parts. "person" covers person.name and person.pick, whereas
    // "pers" is just the start of a part and matches nothing.
    EXPECT_EQ(form.countFields(QStringLiteral("person")), 2);
    EXPECT_EQ(form.countFields(QStringLiteral("pers")), 0);
    EXPECT_TRUE(form.needAppearances());
    EXPECT_TRUE(form.defaultResources().isDictionary());
    form.setNeedAppearances(false);
    EXPECT_FALSE(form.needAppearances());
}

TEST(FormModel, PageFixUpAddsWidgetsTheTreeMisses)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    // Building the form follows /Fields only, so widget 9 has no control until its page is fixed
    // up.
    EXPECT_EQ(form.controlByWidget(qx::pdfcore::objectByNumber(doc, 9)), nullptr);
    form.fixPageFields(qx::pdfcore::objectByNumber(doc, 3));
    ASSERT_EQ(form.countFields(), 3);
    CPDF_FormField* loose = form.field(2);
    // /Ch without the combo flag in /Ff is a list box.
    EXPECT_EQ(loose->type(), qx::pdfcore::kFieldListBox);
    // In a two-part /Opt entry the export value comes first and the label second: (e1) is the
    // value, (One) the label.
    EXPECT_EQ(loose->optionLabel(0), QStringLiteral("One"));
    EXPECT_EQ(loose->optionValue(0), QStringLiteral("e1"));
    // The argument counts selected entries and the result is an option index. /I [1] has one
    // entry, which points at the second option, "Two".
    EXPECT_EQ(loose->selectedIndex(0), 1);
    form.fixPageFields(qx::pdfcore::objectByNumber(doc, 3));
    EXPECT_EQ(form.countFields(), 3);  // known widgets are not added twice
}

TEST(FormModel, SettersNotifyAroundTheChangeAndARefusalKeepsTheValue)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    Recorder rec;
    form.setNotify(&rec);
    CPDF_FormField* name = form.field(0);
    EXPECT_TRUE(name->setValue(QStringLiteral("Cy"), true));
    // The first call gets the new value, not the old "Ann", so a handler can judge it before it is
    // stored.
    EXPECT_EQ(rec.events, (std::vector<std::string> {"before:Cy", "after"}));
    rec.refuse = -1;
    EXPECT_FALSE(name->setValue(QStringLiteral("Di"), true));
    EXPECT_EQ(name->value(), QStringLiteral("Cy"));
    rec.refuse = 0;
    // The refused attempt has logged its own "before:Di", which would otherwise show up in the
    // check below.
    rec.events.clear();
    CPDF_FormField* pick = form.field(1);
    EXPECT_TRUE(pick->checkControl(0, true, true));
    EXPECT_TRUE(pick->control(0)->isChecked());
    EXPECT_FALSE(pick->control(1)->isChecked());
    EXPECT_EQ(pick->value(), QStringLiteral("a"));
    // Checking a button moves the field's value from b to a, yet it is announced as a check change
    // alone, without the before and after pair of setValue.
    EXPECT_EQ(rec.events, (std::vector<std::string> {"checked"}));
}

TEST(FormModel, ResetGoesBackToTheDefaultsInsideOneNotificationPair)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    Recorder rec;
    form.setNotify(&rec);
    EXPECT_TRUE(form.resetForm(true));
    // The value goes from /V (Ann) to /DV (Bob); the radio pair likewise goes from b to a, its
    // first button.
    EXPECT_EQ(form.field(0)->value(), QStringLiteral("Bob"));
    EXPECT_TRUE(form.field(1)->control(0)->isChecked());
    EXPECT_EQ(rec.events.front(), "reset<");
    EXPECT_EQ(rec.events.back(), "reset>");
    // Events of single fields may come between the two marks, but the form-wide pair is not
    // repeated for each field.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "reset<"), 1);
    // Excluding the text field resets only the radio pair.
    form.field(0)->setValue(QStringLiteral("Zed"), false);
    // Moves the pair off its default, since it already stands on a after the first reset and the
    // last check would pass without a second one.
    form.field(1)->checkControl(1, true, false);
    // With these arguments the list names the fields to leave alone; the rest are reset.
    EXPECT_TRUE(form.resetForm({form.field(0)}, true, false));
    EXPECT_EQ(form.field(0)->value(), QStringLiteral("Zed"));
    EXPECT_TRUE(form.field(1)->control(0)->isChecked());
}

// The changed mark the document's modified state reads: off when read, set by every change of a
// value, selection or check state (a reset too), not by a refused change, off again when cleared.
TEST(FormModel, EveryValueChangeSetsTheChangedMarkARefusedOneDoesNot)
{
    // Each change returns whether it took effect, and some run with notification and some without,
    // as the mark must not depend on it.
    const struct {
        const char* what;
        std::function<bool(CPDF_InterForm&)> change;
    } cases[] = {
        {"text",
            [](CPDF_InterForm& f) { return f.field(0)->setValue(QStringLiteral("Cy"), false); }},
        {"check", [](CPDF_InterForm& f) { return f.field(1)->checkControl(0, true, true); }},
        {"reset", [](CPDF_InterForm& f) { return f.resetForm(true); }},
        {"field reset", [](CPDF_InterForm& f) { return f.field(1)->resetField(false); }},
        {"list selection",
            [](CPDF_InterForm& f) {
                // The list box is outside the field tree, so field(2) exists only after this call.
                f.fixPageFields(qx::pdfcore::objectByNumber(f.document(), 3));
                return f.field(2)->setOptionSelection(0, true, true);
            }},
        {"list cleared",
            [](CPDF_InterForm& f) {
                f.fixPageFields(qx::pdfcore::objectByNumber(f.document(), 3));
                // /I [1] gives the list a selection to begin with, so there is something to clear.
                return f.field(2)->clearSelection(false);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document for each case keeps one change from setting the mark for the next.
        Document doc = openDoc(treeObjects());
        CPDF_InterForm form(doc);
        EXPECT_FALSE(form.isChanged());
        ASSERT_TRUE(c.change(form));
        EXPECT_TRUE(form.isChanged());
        form.clearChanged();
        EXPECT_FALSE(form.isChanged());
    }
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    Recorder rec;
    rec.refuse = -1;
    form.setNotify(&rec);
    EXPECT_FALSE(form.field(0)->setValue(QStringLiteral("Di"), true));
    EXPECT_FALSE(form.isChanged());
}

TEST(FormModel, LoopsInParentAndKidsChainsEnd)
{
    // 4's kid 5 lists 4 again as its kid and names 5 as its own parent; 6 and 7 are each
    // other's parent.
    Document doc = openDoc({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] "
                            ">> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>", "<< /T (a) /Kids [5 0 R] >>",
        "<< /T (b) /Parent 5 0 R /Kids [4 0 R 5 0 R] /FT /Tx >>",
        "<< /T (c) /Parent 7 0 R /FT /Tx >>", "<< /T (d) /Parent 6 0 R >>"});
    // Reading the tree must itself come to an end here, before anything is checked.
    CPDF_InterForm form(doc);
    ASSERT_GE(form.countFields(), 1);
    for (int i = 0; i < form.countFields(); ++i)
        EXPECT_FALSE(form.field(i)->fullName().isEmpty());
    // Names are gathered upwards and joined from the top down: 6 gives c, its parent 7 gives d,
    // and 7's parent is 6 again.
    EXPECT_EQ(qx::pdfcore::fieldFullName(qx::pdfcore::objectByNumber(doc, 6)),
        QStringLiteral("d.c"));  // the chain stops at the first dictionary met again
    // The search goes from 7 to 6 and back to 7 without meeting /Ff, and must then answer null
    // instead of circling.
    EXPECT_TRUE(
        qx::pdfcore::inheritedFieldAttribute(qx::pdfcore::objectByNumber(doc, 7), "Ff").isNull());
}

// Each look-up by full name answers what the tree names now (the first field of that name in
// tree order), through changes made by the form and past it, one after the other.
TEST(FormModel, FindsFieldsByFullNameAsTheTreeNamesThemThroughEachChange)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    // The result of the look-up is used unchecked, so the name must exist at the step that calls
    // this.
    const auto widget = [&](const char* name) {
        return form.fieldByFullName(QString::fromLatin1(name))->control(0);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another in one document, so their order matters. The text field goes
    // from person.name to person.given to people.given; the radio pair from person.pick to
    // people.pick and, without its parent, to pick.
    const Step steps[] = {
        {"as read", [] {}},
        {"renamed through the form",
            [&] {
                CPDF_FormControl* c = widget("person.name");
                EXPECT_EQ(form.renameControl(c, QStringLiteral("person.given")), 1);
            }},
        {"a parent's /T written past the form",
            [&] { qx::pdfcore::objectByNumber(doc, 4).set("T", Object::textString("people")); }},
        {"a /Parent taken away past the form",
            [&] { qx::pdfcore::objectByNumber(doc, 6).remove("Parent"); }},
        {"a new field with a new parent",
            [&] { EXPECT_NE(form.newControl(qx::pdfcore::kFieldText, "extra.one"), nullptr); }},
        {"a further widget of a field that was its own widget",
            [&] { EXPECT_NE(form.newControl(qx::pdfcore::kFieldText, "people.given"), nullptr); }},
        {"a loose widget of the page taken in",
            [&] { form.fixPageFields(qx::pdfcore::objectByNumber(doc, 3)); }},
        {"a field's last widget removed",
            [&] { EXPECT_TRUE(form.removeControl(widget("extra.one")->widget())); }},
        {"two fields of one name",
            [&] { qx::pdfcore::objectByNumber(doc, 9).set("T", Object::textString("pick")); }},
        {"saved", [&] { qx::pdfcore::saveToMemory(doc); }},
    };
    // Holds names from before and after the changes, the bare parent "extra" and a name that never
    // exists, so outdated hits are caught as well as misses.
    const char* probes[] = {"person.name", "person.given", "people.given", "person.pick",
        "people.pick", "pick", "extra.one", "extra", "loose", "nothing", ""};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (const char* probe : probes) {
            const QString name = QString::fromLatin1(probe);
            // The expected answer comes from a plain scan in index order, and stays null when no
            // field has the name. Comparing pointers also settles which of two fields with one
            // name is meant.
            CPDF_FormField* first = nullptr;
            for (int i = 0; i < form.countFields() && !first; ++i)
                if (form.field(i)->fullName() == name)
                    first = form.field(i);
            EXPECT_EQ(form.fieldByFullName(name), first) << probe;
        }
    }
    // Objects 6 and 9 are both called "pick" by now, and the earlier one in the tree must be
    // found.
    EXPECT_EQ(form.fieldByFullName(QStringLiteral("pick")), form.field(1));
    // The loop would also pass if scan and look-up both found nothing, so this makes sure the
    // renamed field is still there.
    EXPECT_NE(form.fieldByFullName(QStringLiteral("people.given")), nullptr);
}

TEST(FormModel, FirstEmptyRequiredField)
{
    Document doc = openDoc(treeObjects());
    CPDF_InterForm form(doc);
    EXPECT_EQ(form.firstEmptyRequiredField(), nullptr);  // both required fields have values
    // A null string counts as empty, and "name" is required through the /Ff 2 of its parent.
    form.field(0)->setValue({}, false);
    EXPECT_EQ(form.firstEmptyRequiredField(), form.field(0));
}

}  // namespace
}  // namespace qx::forms::test
