// Signature fields on the page of the running program: the filler's tint, actions, hint and
// clicks, validation into the status and Signature Properties dialogs, the field menu and
// clearing a signature; the report and summary texts by result, and the signing time by language.
#include "interop.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "annot/annot_handler_mgr.h"
#include "annot/note/popup_hint.h"
#include "document/action_handler.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/save.h"
#include "platform/cert_keys.h"
#include "platform/prompts.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_check_status_dlg.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_filler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_prop_dlg.h"
#include "security/signature/sig_value.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace qx::security::test;
using qx::test::ProgramFixture;

// Generating an RSA key takes noticeable time, so one key is made on the first call and shared by
// every later caller in the process. The tests can share it because they only sign and store
// certificates with it and never change it.
const PrivateKey& testKey()
{
    static const PrivateKey key = PrivateKey::generateRsa(2048);
    return key;
}

// Runs `act` on the first visible top-level widget of type D that shows up while `run` runs;
// a dialog still open afterwards is closed. Whether one showed.
template <class D>
bool onDialog(const std::function<void()>& run, const std::function<void(D&)>& act)
{
    // Both lambdas reach this flag by reference, and it is set before act is called. A timeout
    // that arrives while act runs an event loop of its own, or a second dialog of type D later on,
    // therefore finds it true and does not run act again.
    bool seen = false;
    QTimer watcher;
    // With an interval of zero the timer fires whenever an event loop is idle. A modal dialog
    // opened by run blocks it in a nested loop, and that loop delivers the timeout, so act can
    // work on the dialog while run is still on the stack.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<D*>(top);
            if (!dialog || !dialog->isVisible() || seen)
                continue;
            seen = true;
            act(*dialog);
            // If act already closed the dialog there is nothing left to do. Otherwise the reject
            // ends its modal loop; without it run would never return and the test would hang.
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    watcher.start();
    // The watcher is a local, so a dialog is noticed only while run is processing events. One that
    // opens after run returns is missed and the result is false.
    run();
    return seen;
}

// Records the triggers of the fields' actions; runs `during` inside the first button-down.
class TriggerLog : public CReader_PluginActionHandler {
public:
    // Open, document and link actions are answered with 0 and leave no entry, so the log holds
    // nothing but field triggers and the marks that clickForReport adds.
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
    BOOL OnTriggeredAction(
        const qx::pdfcore::Object& action, int trigger, IPDE_PEDocument*, IPDE_DocView*) override
    {
        // start() attaches a JavaScript action to the fields, so actions of any other type are
        // passed over without being recorded.
        if (!action.get("S").isName("JavaScript"))
            return 0;
        // The trigger is recorded before the callback below runs, so whatever the callback sets
        // off lands after it in the list and the order stays true.
        events->push_back(trigger);
        if (trigger == kSigTriggerDown && during) {
            // The callback is moved out and the member cleared before the call. A button-down
            // raised from inside it then finds no callback, so it runs once at most. The explicit
            // null is needed because a moved-from std::function is left in an unspecified state.
            auto run = std::move(during);
            during = nullptr;
            run();
        }
        return 1;
    }
    // Borrowed, not owned. It must be set before the first JavaScript trigger arrives, since the
    // handler dereferences it without a check; start() does this before registering the log.
    std::vector<int>* events = nullptr;
    // Empty unless a test sets it, in which case the next button-down uses it up.
    std::function<void()> during;
};

// The events of a click: the triggers (0..5) and 100 for the status dialog.
constexpr int kStatusShown = 100;

// One running program with one two-field document open: object 4 is the signed field and object 6
// the unsigned one. The options subFilter and tamper must be set before start(), and the pointers
// are usable only once start() has returned true. They are borrowed from the program and are not
// deleted here.
struct FieldSession {
    ProgramFixture program;
    QByteArray file;
    QString path;
    Certificate cert;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PageView* pageView = nullptr;
    CSG_Module* module = nullptr;
    CSG_Filler* filler = nullptr;
    // Shared by the trigger log and clickForReport, which is what makes the order of triggers and
    // status dialog comparable. Tests clear it before each step they want to look at alone.
    std::vector<int> events;
    TriggerLog* log = nullptr;
    // Set before start: the value's sub-filter, and a signed byte changed after signing.
    std::string subFilter = "adbe.pkcs7.detached";
    bool tamper = false;

    // The signed document (the certificate in the user's own store when asked); with `actions`
    // a later revision gives both fields actions for every trigger and the unsigned one a hint.
    bool start(bool mine, bool actions = false, int firstOffset = 0, bool blankEmpty = false)
    {
        cert = makeCertificate(testKey(), CertRequest().mail("ann@example.org"));
        SignedPdfLayout layout;
        // Zero lets the signed byte range begin at the start of the file; the validation test
        // passes 1 to get a range that does not.
        layout.firstOffset = firstOffset;
        layout.subFilter = subFilter;
        file = signedPdf(cert, testKey(), layout);
        // In "/T (empty)" the characters before the name are '/', 'T', space and '(', so index + 4
        // is the first letter and the name becomes "Empty". One byte replaces one byte, so the
        // file keeps its length and its offsets still hold, while the signed content no longer
        // matches.
        if (tamper)
            file[int(file.indexOf("/T (empty)")) + 4] = 'E';
        // The revision is appended after signing, so the signed bytes themselves stay as they
        // were. Object 4 keeps its /V and so remains signed. The six trigger keys share the one
        // action in object 9, which means the trigger number passed to the log is what tells them
        // apart.
        if (actions) {
            const std::string aa =
                " /AA << /E 9 0 R /X 9 0 R /D 9 0 R /U 9 0 R /Fo 9 0 R /Bl 9 0 R >>";
            file = appendRevision(file,
                {{4,
                     "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (signed) "
                     "/Rect [20 300 140 360] /V 5 0 R" +
                         aa + " >>"},
                    {6,
                        "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (empty) /TU "
                        "(Sign here) /Ff 0 /Rect [160 300 280 360]" +
                            aa + " >>"},
                    {9, "<< /S /JavaScript /JS (log) >>"}});
        }
        // This redefines object 6 once more. Combined with actions it would replace the version
        // that carries the hint and the triggers, so a test should ask for one or the other. The
        // form's box of 120 by 60 matches the field's rectangle: 280 - 160 and 360 - 300.
        if (blankEmpty) {
            // The unsigned field with a blank appearance of its own, drawn alike by every reader.
            file = appendRevision(file,
                {{6,
                     "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (empty) /Ff 0 "
                     "/Rect [160 300 280 360] /AP << /N 10 0 R >> >>"},
                    {10,
                        "<< /Type /XObject /Subtype /Form /BBox [0 0 120 60] /Length 0 >>\n"
                        "stream\n\nendstream"}});
        }
        if (!program.Start())
            return false;
        // The certificate goes into the store before the document is opened, so it is there when a
        // click validates the signature. An empty result from the store means that adding it
        // failed.
        if (mine &&
            qx::platform::addToUserStore(QStringLiteral("My"), cert, testKey(),
                QStringLiteral("ann"), qx::platform::AddMode::AddNew)
                .isEmpty())
            return false;
        path = program.Folder() + QStringLiteral("/signed.pdf");
        QFile f(path);
        // A short write counts as a failure too; a truncated file would otherwise show up later as
        // a puzzling validation result.
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            return false;
        // QFile buffers what is written, and the object lives until start() returns. Closing it
        // here puts the bytes on disk before the program opens the path.
        f.close();
        // The module can be looked up only after the program has started. The casts to the
        // concrete classes give the tests access to the filler's state, and a failed cast makes
        // start() return false.
        module = dynamic_cast<CSG_Module*>(program.Host()->GetModuleByName("Signature"));
        if (!module || !module->GetEventHandler())
            return false;
        filler =
            dynamic_cast<CSG_Filler*>(module->GetEventHandler()->GetAnnotHandler()->GetFiller());
        if (!filler || !program.Open(path) || !program.WaitForRendering())
            return false;
        // Chosen explicitly so that the clicks do not depend on which tool the program happens to
        // start with.
        program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
        doc = program.ActiveView()->GetDocFacade();
        pageView =
            doc && doc->GetCurrentDocView() ? doc->GetCurrentDocView()->GetPageView(0) : nullptr;
        log = new TriggerLog;  // owned by the action handler
        // The log keeps the address of this member, so a session must not be moved or copied once
        // it has been started.
        log->events = &events;
        // Registered after the document is open, so triggers raised during opening are not in the
        // list.
        program.Host()->GetActionHandler()->AddPluginHandler(log);
        return pageView != nullptr;
    }

    // Finds the annotation on the first page whose dictionary is the object of that number: 4 for
    // the signed field, 6 for the unsigned one. It needs doc, so it may be called only after a
    // successful start(). The result is null when the annotation found is not a CPDE_Annot.
    CPDE_Annot* widget(int objectNumber)
    {
        IPDE_PEPage* page = doc->GetPage(0);
        page->GetPDFPage();
        return dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(
            qx::pdfcore::objectByNumber(*doc->GetPDFDocument(), objectNumber)));
    }
    CSG_SignatureF* field(int objectNumber) { return module->FindSignature(widget(objectNumber)); }
    // The middle of the signed field's rectangle [20 300 140 360], in page units: (20 + 140) / 2 =
    // 80 and (300 + 360) / 2 = 330.
    QPoint signedPoint() const { return program.ClientPoint(0, 80, 330); }
    // The middle of the unsigned field's rectangle [160 300 280 360]: (160 + 280) / 2 = 220, at
    // the same height.
    QPoint emptyPoint() const { return program.ClientPoint(0, 220, 330); }

    // Clicks the point; the status dialog's report, empty when none showed.
    QString clickForReport(const QPoint& at)
    {
        // The click blocks while the status dialog is open, so the text has to be copied from
        // inside the watcher; onDialog rejects the dialog right after that.
        QString report;
        onDialog<CSG_SigCheckStatusDlg>([&] { program.Click(at); },
            [&](CSG_SigCheckStatusDlg& d) {
                // Written into the same list as the triggers, so a test can see whether the dialog
                // came before or after the button-up.
                events.push_back(kStatusShown);
                report = d.GetReportText();
            });
        // Delivers the events the click left queued, so that callers see the focus and the pressed
        // state after the button-up.
        ProgramFixture::ProcessEvents();
        return report;
    }
};

TEST(ProgramSignatureFieldTest, ClickValidatesAndShowsTheStatus)
{
    // The fields begins and identity are checked separately, because the text between them is of
    // no interest to the row.
    struct Row {
        bool mine;
        int firstOffset;
        const char* begins;
        const char* identity;
    };
    // The first two rows use the same kind of document and differ in the user's store alone: with
    // the certificate in it the signature is VALID, without it UNKNOWN. In the third, the leading
    // line breaks in the identity text also check that it starts a paragraph of its own.
    const Row rows[] = {
        {true, 0,
            "Signature is VALID, signed by Ann Lee<ann@example.org>.\r\n\r\n- The document "
            "has not been modified since this signature was applied.",
            "Signed by the current user."},
        {false, 0, "Signature validity is UNKNOWN.\r\n\r\n- The document has not been modified",
            "The signer's identity is unknown because it has not been included"},
        // A value whose byte range does not start the file: state 4's text, no crash.
        {false, 1,
            "Error during signature verification.\r\n\r\n- Upexpected byte range values "
            "defining scope of signed data.\r\n- Details: The signature byte range is "
            "invalid",
            "\r\n\r\n- The signer's identity"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.begins);
        // Each row gets a fresh program and file, so neither a stored certificate object nor an
        // earlier verification result is carried over in the session.
        FieldSession s;
        ASSERT_TRUE(s.start(row.mine, false, row.firstOffset));
        const QString report = s.clickForReport(s.signedPoint());
        EXPECT_TRUE(report.startsWith(QString::fromUtf8(row.begins))) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(row.identity))) << report.toStdString();
        // This says that verification was carried out, not that it succeeded; it holds for the
        // byte range error as well.
        EXPECT_EQ(s.field(4)->GetSignatureV()->IsVerified(), 1);
        EXPECT_EQ(s.filler->IsPressed(), 0);
        EXPECT_EQ(s.doc->GetFocusAnnot(), nullptr) << "the button-up takes the focus away";
    }
}

TEST(ProgramSignatureFieldTest, AMissingHandlerIsReportedInPlaceOfTheStatus)
{
    FieldSession s;
    s.subFilter = "x.unknown";
    s.tamper = true;  // no handler verifies it in place of the missing one
    ASSERT_TRUE(s.start(false));
    // Messages from starting and opening are dropped, so the count of one below belongs to the
    // click.
    s.program.Prompter().clear();
    EXPECT_TRUE(s.clickForReport(s.signedPoint()).isEmpty()) << "no status dialog";
    ASSERT_EQ(s.program.Prompter().count(), 1);
    EXPECT_EQ(s.program.Prompter().last().text,
        QStringLiteral("The 'Adobe.PPKLite' signature handler could not be found."));
    // The message names the handler, not the sub-filter that was set to "x.unknown", and the
    // result keeps the unknown state instead of turning invalid, although a signed byte was
    // changed.
    EXPECT_EQ(s.field(4)->GetSignatureV()->GetVerifyResult()->m_nState, kSigStateUnknown);
}

TEST(ProgramSignatureFieldTest, TriggersAroundTheClick)
{
    FieldSession s;
    ASSERT_TRUE(s.start(false, true));
    CPDE_Annot* empty = s.widget(6);
    CPDE_Annot* signedField = s.widget(4);
    ASSERT_NE(empty, nullptr);

    // The mouse-button triggers and the status in the order they came.
    auto buttons = [&] {
        // Enter, exit, focus and blur are left out because pointer movement can add some of them
        // at points the test does not control.
        std::vector<int> out;
        for (int e : s.events)
            if (e == kSigTriggerDown || e == kSigTriggerUp || e == kStatusShown)
                out.push_back(e);
        return out;
    };
    // A signed field: it gets the focus, down, loses the focus, validation, then up.
    s.events.clear();
    // The status mark between down and up shows that the validation runs, dialog included, before
    // the button-up trigger is raised.
    s.clickForReport(s.signedPoint());
    EXPECT_EQ(buttons(), (std::vector<int> {kSigTriggerDown, kStatusShown, kSigTriggerUp}));
    // The pointer may enter the field first; the focus comes before the button.
    const auto focus = std::find(s.events.begin(), s.events.end(), kSigTriggerFocus);
    // Must hold before the position is compared: end() would otherwise stand for a missing
    // trigger. The iterators can be ordered because they come from the same vector.
    ASSERT_NE(focus, s.events.end());
    EXPECT_LT(focus, std::find(s.events.begin(), s.events.end(), kSigTriggerDown));
    EXPECT_NE(std::find(s.events.begin(), s.events.end(), kSigTriggerBlur), s.events.end());

    // An unsigned field: only down, no status; a mouse-enter arriving meanwhile is ignored.
    s.events.clear();
    CPDE_Annot* hoverBefore = nullptr;
    CPDE_Annot* hoverDuring = nullptr;
    // Starts at 0, so the check for 1 below also fails if the callback was never run.
    BOOL runningDuring = 0;
    // Runs from within the log's handler for the button-down, which is the moment the filler is in
    // the middle of an action. Entering the other field is attempted right there, and the hover
    // annotation must not change.
    s.log->during = [&] {
        hoverBefore = s.filler->GetHoverAnnot();
        runningDuring = s.filler->IsActionRunning();
        s.filler->OnMouseEnter(s.pageView, signedField);
        hoverDuring = s.filler->GetHoverAnnot();
    };
    s.clickForReport(s.emptyPoint());
    EXPECT_EQ(buttons(), (std::vector<int> {kSigTriggerDown}));
    EXPECT_EQ(runningDuring, 1);
    EXPECT_EQ(hoverDuring, hoverBefore);
    // The flag has to drop again after the action; the direct OnMouseEnter and OnMouseLeave calls
    // that follow rely on the filler accepting them.
    EXPECT_EQ(s.filler->IsActionRunning(), 0);

    // Enter and leave run their triggers; focus and blur too.
    s.events.clear();
    // The filler is called directly here instead of moving the pointer, so no stray triggers come
    // in and the whole list can be compared, not just the button events.
    s.filler->OnMouseEnter(s.pageView, empty);
    EXPECT_EQ(s.filler->GetHoverAnnot(), empty);
    s.filler->OnMouseLeave(s.pageView, empty);
    EXPECT_EQ(s.filler->GetHoverAnnot(), nullptr);
    EXPECT_EQ(s.filler->OnSetFocus(empty), 1);
    EXPECT_EQ(s.filler->OnKillFocus(empty), 1);
    EXPECT_EQ(s.events,
        (std::vector<int> {kSigTriggerEnter, kSigTriggerExit, kSigTriggerFocus, kSigTriggerBlur}));
}

TEST(ProgramSignatureFieldTest, HintAfterRestAndTheWheel)
{
    FieldSession s;
    // The actions revision is wanted for its /TU entry, "Sign here", which is the text expected in
    // the hint.
    ASSERT_TRUE(s.start(false, true));
    auto* empty = dynamic_cast<CBF_Widget*>(s.widget(6));
    ASSERT_NE(empty, nullptr);
    const QPoint at = s.emptyPoint();
    EXPECT_EQ(s.filler->OnMouseMove(s.pageView, empty, 0, at), 1);
    EXPECT_EQ(s.filler->GetHoverAnnot(), empty);
    EXPECT_NE(s.filler->GetTimerID(), 0u) << "the 800 ms wait runs";
    // The id is kept to show that a move without a change of position leaves the running timer
    // alone. If it restarted the wait, tiny repeated move events could hold the hint back.
    const auto firstTimer = s.filler->GetTimerID();
    // The same point again does not restart the wait.
    EXPECT_EQ(s.filler->OnMouseMove(s.pageView, empty, 0, at), 1);
    EXPECT_EQ(s.filler->GetTimerID(), firstTimer);

    // The wait's end shows the widget's own hint.
    QCursor::setPos(s.program.PageWindow()->mapToGlobal(at));
    // Called directly so the test need not sit through the 800 ms. The move events above were only
    // passed in as arguments and left the real pointer where it was, which is why the cursor is
    // placed over the field first.
    s.filler->TimerProc();
    ASSERT_NE(empty->GetHint(), nullptr);
    EXPECT_TRUE(empty->GetHint()->IsVisible());
    EXPECT_EQ(empty->GetHint()->GetText(), QStringLiteral("Sign here"));
    // The wait ends with one hint; the timer does not keep running behind it.
    EXPECT_EQ(s.filler->GetTimerID(), 0u);

    // The wheel closes the hint and waits again.
    EXPECT_EQ(s.filler->OnMouseWheel(s.pageView, empty, 0, 120, at), 0);
    EXPECT_NE(s.filler->GetTimerID(), 0u);
    // Both outcomes count as closed: the hint object may be gone or merely hidden.
    EXPECT_TRUE(!empty->GetHint() || !empty->GetHint()->IsVisible());
    s.filler->OnMouseLeave(s.pageView, empty);
    // Leaving the field also cancels the wait that the wheel has just started, so no hint appears
    // for a field the pointer has left.
    EXPECT_EQ(s.filler->GetTimerID(), 0u);
}

TEST(ProgramSignatureFieldTest, TintOfTheUnsignedAndThePressedField)
{
    FieldSession s;
    ASSERT_TRUE(s.start(false));
    CPE_Preview* window = s.program.PageWindow();
    const QPoint inside = s.emptyPoint();
    window->update();
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(s.program.WaitForRendering());
    // Alpha 0x28 of (0, 0x32, 0xFF) over white.
    const QColor tint = window->grab().toImage().pixelColor(inside);
    // 0x28 is 40, and 40 / 255 is about 0.157. Red is 255 * 0.843 = 215, and green is 215 + 50 *
    // 0.157 = 223. Blue is 255 in both colours, so blending cannot change it and it is compared
    // exactly; the others get a little room for rounding.
    EXPECT_NEAR(tint.red(), 215, 3);
    EXPECT_NEAR(tint.green(), 223, 3);
    EXPECT_EQ(tint.blue(), 255);

    // Pressed with the focus: alpha 0x96 of (0, 0x32, 0) over the tint.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inside);
    // The press is sent without its release, because the darker colour exists only while the
    // button is down. The release follows at the end, so that the session does not finish with a
    // pressed field.
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(s.filler->IsPressed(), 1);
    ASSERT_EQ(s.doc->GetFocusAnnot(), s.widget(6));
    window->repaint();
    const QColor pressed = window->grab().toImage().pixelColor(inside);
    // 0x96 is 150, so a is about 0.588 and 0.412 of the tint remains. That gives red 215 * 0.412 =
    // 88, green 223 * 0.412 + 50 * 0.588 = 121 and blue 255 * 0.412 = 105.
    const double a = 0x96 / 255.0;
    EXPECT_NEAR(pressed.red(), int(215 * (1 - a)), 4);
    EXPECT_NEAR(pressed.green(), int(223 * (1 - a) + 0x32 * a), 4);
    EXPECT_NEAR(pressed.blue(), int(255 * (1 - a)), 4);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inside);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(s.filler->IsPressed(), 0);
}

TEST(ProgramSignatureFieldTest, PropertiesFromTheStatusDialog)
{
    FieldSession s;
    ASSERT_TRUE(s.start(false));
    // Filled while the properties dialog is open and checked after it has closed, when its
    // controls can no longer be asked.
    QString signer, reason, location, contact, status, row2, date;
    // Neither a real icon nor the -1 that rows without an icon carry, so an untouched value is
    // recognisable.
    int row2Icon = -2;
    bool note = false;
    const bool shown = onDialog<CSG_SigPropDlg>(
        [&] {
            // Two watchers are nested. The outer one is already running when the inner one presses
            // the button in the status dialog, so the properties dialog is caught whether it opens
            // during that press or afterwards, as long as the click has not returned.
            onDialog<CSG_SigCheckStatusDlg>([&] { s.program.Click(s.signedPoint()); },
                [](CSG_SigCheckStatusDlg& d) {
                    // Controls carry their numeric id as object name, which is how they are looked
                    // up here and below.
                    d.findChild<QPushButton*>(QStringLiteral("1"))->click();
                });
        },
        [&](CSG_SigPropDlg& d) {
            signer = d.findChild<QLineEdit*>(QStringLiteral("20150"))->text();
            reason = d.findChild<QLineEdit*>(QStringLiteral("20151"))->text();
            date = d.findChild<QLineEdit*>(QStringLiteral("20152"))->text();
            location = d.findChild<QLineEdit*>(QStringLiteral("20154"))->text();
            contact = d.findChild<QLineEdit*>(QStringLiteral("20155"))->text();
            status = d.GetStatusLine();
            row2 = d.GetRow(1).text;
            row2Icon = d.GetRow(1).icon;
            note = d.NeedsTrustNote() == 1;
            // The icons: the field's status from the first set, the rows from the second; each
            // control takes its bitmap's size.
            const std::pair<const char*, int> icons[] = {
                {"20157", 16}, {"20174", 24}, {"20177", 24}};
            for (const auto& [id, size] : icons) {
                auto* icon = d.findChild<CSG_Static*>(QString::fromLatin1(id));
                // A failed ASSERT returns from this lambda only. onDialog still rejects the dialog
                // afterwards, so the program is not left blocked and the checks after the block
                // still run.
                ASSERT_NE(icon, nullptr) << id;
                ASSERT_NE(icon->GetBitmap(), nullptr) << id;
                EXPECT_EQ(icon->size(), QSize(size, size)) << id;
            }
            auto* show = d.findChild<QPushButton*>(QStringLiteral("20153"));
            ASSERT_TRUE(show->isEnabled());
            // Cleared so that the single message counted after the press is the certificate text.
            // Issuer and subject in it are the same because the test certificate is its own
            // issuer.
            s.program.Prompter().clear();
            show->click();
            ASSERT_EQ(s.program.Prompter().count(), 1);
            EXPECT_TRUE(s.program.Prompter().last().text.startsWith(
                QStringLiteral("Issued to: Ann Lee\nIssued by: Ann Lee\nValid from ")))
                << s.program.Prompter().last().text.toStdString();
        });
    ASSERT_TRUE(shown);
    EXPECT_EQ(signer, QStringLiteral("Ann Lee<ann@example.org>"));
    for (const QString& missing : {reason, location, contact})
        EXPECT_EQ(missing, QStringLiteral("Not available"));
    EXPECT_TRUE(date.startsWith(QStringLiteral("   0/00/00 00:00:00"))) << "no /M";
    EXPECT_EQ(status, QStringLiteral("Signature validity is UNKNOWN."));
    EXPECT_TRUE(row2.startsWith(QStringLiteral("The signer's identity is unknown")));
    // The same icon number that the summary test expects beside the unknown signer text.
    EXPECT_EQ(row2Icon, 1);
    EXPECT_TRUE(note);
}

TEST(ProgramSignatureFieldTest, FieldMenuAndClearingASignature)
{
    FieldSession s;
    // The last argument gives the unsigned field an appearance of its own, so that the renderer
    // comparison at the end is not decided by how each tool draws a field without one.
    ASSERT_TRUE(s.start(false, false, 0, true));
    // Not verified yet: no Clear entry; never a go-to entry from the page.
    QStringList entries =
        s.program.CaptureMenu([&] { s.program.Click(s.signedPoint(), Qt::RightButton); });
    EXPECT_EQ(entries,
        (QStringList {QStringLiteral("&Validate Signature"),
            QStringLiteral("Show Signature &Properties...")}));
    // An unsigned field's menu has nothing to offer.
    entries = s.program.CaptureMenu([&] { s.program.Click(s.emptyPoint(), Qt::RightButton); });
    EXPECT_TRUE(entries.isEmpty());

    // Validates the signature, since the Clear entry is offered only after that. The second
    // argument of the CaptureMenu call that follows names the entry to choose.
    s.clickForReport(s.signedPoint());
    entries = s.program.CaptureMenu([&] { s.program.Click(s.signedPoint(), Qt::RightButton); },
        QStringLiteral("&Clear Signature"));
    // value(0) yields an empty string when the menu had no entries, so that case fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(entries.value(0), QStringLiteral("&Clear Signature"));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(s.field(4)->IsSigned(), 0);
    EXPECT_NE(s.doc->IsModified(), 0);
    EXPECT_TRUE(s.widget(4)->GetAnnotDict().get("AP").get("N").isStream()) << "a blank look";

    // Saved, the file is sound and renders in mutool as in our core. MuPDF draws its own
    // "SIGN" flag over every unsigned signature field, appearance or not, where pdftoppm shows
    // the blank appearance (as our page window does), so pdftoppm is not held to the core.
    const QString saved = s.program.Folder() + QStringLiteral("/cleared.pdf");
    {
        // The inner block ends the file's life, which flushes and closes it before the external
        // tools read it.
        QFile out(saved);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(qx::pdfcore::saveToMemory(*s.doc->GetPDFDocument()));
    }
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // Set only by a mutool result that reports having run. Without it, a list with no mutool entry
    // would pass the loop without checking anything.
    bool mutoolRan = false;
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, 0, 144)) {
        if (r.tool != QLatin1String("mutool"))
            continue;
        mutoolRan = r.ran;
        EXPECT_TRUE(r.passed) << r.message.toStdString();
    }
    EXPECT_TRUE(mutoolRan);
    QProcess pdfsig;
    pdfsig.start(QStringLiteral("pdfsig"), {saved});
    ASSERT_TRUE(pdfsig.waitForFinished(30000));
    const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("The signature form field is not signed.")))
        << out.toStdString();
}

// ---- Texts by result ----

SG_ResultFacts facts(int state, bool handler, bool certs, bool trusted = false, bool mine = false,
    bool expired = false, bool certification = false, bool named = true)
{
    // The states as the tables below use them: 0 is an unmodified document, 1 an altered one, 4 an
    // invalid byte range, 5 a document with later changes, and 6 the leak message. States 2 and 3
    // bring no line about the document by themselves.
    SG_ResultFacts f;
    f.verified = f.hasResult = true;
    f.state = state;
    f.hasHandler = handler;
    f.hasCertificates = certs;
    f.trusted = trusted;
    f.byCurrentUser = mine;
    f.expired = expired;
    f.certification = certification;
    // A signer's name can be had only from a certificate, so without certificates it counts as not
    // found whatever named says.
    f.signerFound = certs && named;
    // Filled in even when signerFound is false, so a text that used the name without looking at
    // that flag would fail its row.
    f.signer = QStringLiteral("Ann Lee<ann@example.org>");
    return f;
}

// Given to the code as input and expected back in the output, so the rows show that the text is
// passed through unchanged. The same goes for kUncheckable.
const QString kRevokedText = QStringLiteral(
    "The certificate of Ann Lee was revoked on 2026-03-01 12:00:00 UTC, as the revocation data "
    "in the document says.");
const QString kUncheckable =
    QStringLiteral("The signature uses ED448, an algorithm that cannot be checked here, so "
                   "whether the document was changed is not known.");

// A revoked signer (what AreCertificatesTrusted then answers: not trusted), by its own user or
// not.
SG_ResultFacts revokedFacts(int state, bool mine = false)
{
    // trusted is fixed to false while mine stays free. That allows a row in which the current user
    // signed and the revocation still decides the result.
    SG_ResultFacts f = facts(state, true, true, false, mine);
    f.revoked = true;
    f.revokedText = kRevokedText;
    return f;
}

SG_ResultFacts uncheckableFacts(bool trusted)
{
    SG_ResultFacts f = facts(3, true, true, trusted);
    // The reason is what separates these facts from a plain state 3: the row facts(3, false,
    // false) expects no status line at all, while these rows expect UNKNOWN followed by the
    // reason.
    f.reason = kUncheckable;
    return f;
}

TEST(SignatureTexts, StatusReportByState)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    IPDE_App* app = program.Host();
    const QString valid = QStringLiteral("The signer's identity is valid. ");
    struct Row {
        SG_ResultFacts f;
        QString text;
    };
    // A report is a status line followed by paragraphs for the document and the signer, each
    // introduced by "\r\n\r\n- ". When there is no status line the text begins with that
    // separator, as the row for state 2 shows. Texts are compared whole, so trailing spaces count
    // as well.
    const Row rows[] = {
        {facts(1, true, true, true),
            QStringLiteral("Signature is INVALID.\r\n\r\n- The document has been altered or "
                           "corrupted since the Signature was applied.\r\n\r\n- ") +
                valid},
        {facts(4, true, false),
            QStringLiteral("Error during signature verification.\r\n\r\n- Upexpected byte range "
                           "values defining scope of signed data.\r\n- Details: The signature "
                           "byte range is invalid\r\n\r\n- The signer's identity has not yet been "
                           "verified.")},
        {facts(6, false, true),
            QStringLiteral("There is a leak in this digital signature document, please contact "
                           "the document provider. ")},
        {facts(6, true, false),
            QStringLiteral("There is a leak in this digital signature document, please contact "
                           "the document provider. \r\n\r\n- The signer's identity has not yet "
                           "been verified.")},
        {facts(0, true, true, true, true, false, true),
            QStringLiteral("Document certification is VALID, signed by Ann Lee<ann@example.org>."
                           "\r\n\r\n- The document has not been modified since this signature was "
                           "certifed.\r\n\r\n- Certifed by the current user.")},
        {facts(2, true, true, true), QStringLiteral("\r\n\r\n- ") + valid},
        {facts(3, false, false),
            QStringLiteral("\r\n\r\n- The signer's identity has not yet been verified.")},
        // A trusted signer whose name cannot be had: the line pair stays.
        {facts(0, true, true, true, false, false, false, false),
            QStringLiteral("\r\n\r\n- The document has not been modified since this signature "
                           "was applied.\r\n\r\n- ") +
                valid},
        // A signer whose key usages do not permit signing documents.
        {[] {
             // facts() has no parameter for this flag, so it is changed on a copy. The signer's
             // paragraph is then replaced by the one about formatting errors.
             SG_ResultFacts f = facts(0, true, true);
             f.maySign = false;
             return f;
         }(),
            QStringLiteral("Signature validity is UNKNOWN.\r\n\r\n- The document has not been "
                           "modified since this signature was applied.\r\n\r\n- This signature "
                           "is invalid because there are errors in the formatting or information "
                           "contained in this signature.")},
        // A trusted signer whose certificate was outside its validity when it signed: not
        // VALID.
        {facts(5, true, true, true, false, true),
            QStringLiteral("Signature validity is UNKNOWN.\r\n\r\n- The "
                           "revision of the document that was covered by this signature has not "
                           "been altered; however, there have been subsequent changes to the "
                           "document.\r\n\r\n- ") +
                valid +
                QStringLiteral("\r\n\r\n- The certificate has exceeded the time of validity.")},
        // A revoked signer: never VALID nor a valid identity, whoever signed.
        {revokedFacts(0),
            QStringLiteral("Signature is INVALID: the signer's certificate has been revoked."
                           "\r\n\r\n- The document has not been modified since this signature "
                           "was applied.\r\n\r\n- ") +
                kRevokedText},
        {revokedFacts(5, true),
            QStringLiteral("Signature is INVALID: the signer's certificate has been revoked."
                           "\r\n\r\n- The revision of the document that was covered by this "
                           "signature has not been altered; however, there have been subsequent "
                           "changes to the document.\r\n\r\n- ") +
                kRevokedText},
        // An algorithm that cannot be checked: UNKNOWN with the reason, not INVALID.
        {uncheckableFacts(true),
            QStringLiteral("Signature validity is UNKNOWN.\r\n- ") + kUncheckable +
                QStringLiteral("\r\n\r\n- ") + valid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // Converted to std::string because gtest prints those readably when a comparison fails.
        EXPECT_EQ(
            CSG_SigCheckStatusDlg::ReportText(app, row.f).toStdString(), row.text.toStdString());
    }
}

TEST(SignatureTexts, ValiditySummaryByResult)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CSG_Module* module = dynamic_cast<CSG_Module*>(program.Host()->GetModuleByName("Signature"));
    ASSERT_NE(module, nullptr);
    const QString unknownSigner = QStringLiteral(
        "The signer's identity is unknown because it has not been included in your list of "
        "trusted identities and none of its parent certificates are trusted identities.");
    // An icon of -1 does not mean an empty row: the text for an unmodified document also comes
    // with -1. Text and icon therefore have to be checked separately.
    struct Row {
        SG_ResultFacts f;
        QString status;
        QString row1;
        int icon1;
        QString row2;
        int icon2;
        QString row3;
        int icon3;
    };
    const QString unchanged =
        QStringLiteral("The document has not been modified since this signature was applied.");
    // The summary does not simply repeat the report. For state 4 the report speaks of an error
    // during verification and the summary of an INVALID signature; for state 6 the summary leaves
    // the signer's row empty. Later changes get icon 7 beside a trusted certification but 4 beside
    // a revoked signer.
    const Row rows[] = {
        {facts(0, true, true), QStringLiteral("Signature validity is UNKNOWN."), unchanged, -1,
            unknownSigner, 1, {}, -1},
        {facts(0, true, true, true, false, true), QStringLiteral("Signature validity is UNKNOWN."),
            unchanged, -1, QStringLiteral("The signer's identity is valid. "), 3,
            QStringLiteral("The certificate has exceeded the time of validity."), 5},
        {facts(0, true, true, true, true, false, true),
            QStringLiteral("Document certification is VALID, signed by Ann Lee<ann@example.org>."),
            unchanged, -1, QStringLiteral("Certifed by the current user."), 3, {}, -1},
        {facts(5, true, true, true, false, false, true),
            QStringLiteral("Document certification is VALID, signed by Ann Lee<ann@example.org>."),
            QStringLiteral("The revision of the document that was covered by this signature has "
                           "not been altered; however, there have been subsequent changes to the "
                           "document."),
            7, QStringLiteral("The signer's identity is valid. "), 3, {}, -1},
        {facts(1, true, true, true), QStringLiteral("Signature is INVALID."),
            QStringLiteral(
                "The document has been altered or corrupted since the Signature was applied."),
            6, QStringLiteral("The signer's identity is valid. "), 3, {}, -1},
        {facts(4, false, false), QStringLiteral("Signature is INVALID."),
            QStringLiteral("This signature is invalid because there are errors in the formatting "
                           "or information contained in this signature."),
            6, QStringLiteral("The signer's identity has not yet been verified."), 2, {}, -1},
        {facts(6, true, false),
            QStringLiteral("There is a leak in this digital signature document"),
            QStringLiteral("There is a leak in this digital signature document, please contact "
                           "the document provider. "),
            6, {}, -1, {}, -1},
        // Outside the table: the template's status line and no first row.
        {facts(3, false, false), QStringLiteral("Signature validity is UNKNOWN"), {}, -1,
            QStringLiteral("The signer's identity has not yet been verified."), 2, {}, -1},
        {revokedFacts(0),
            QStringLiteral("Signature is INVALID: the signer's certificate has "
                           "been revoked."),
            unchanged, -1, kRevokedText, 6, {}, -1},
        {revokedFacts(5, true),
            QStringLiteral("Signature is INVALID: the signer's certificate has been revoked."),
            QStringLiteral("The revision of the document that was covered by this signature has "
                           "not been altered; however, there have been subsequent changes to the "
                           "document."),
            4, kRevokedText, 6, {}, -1},
        {uncheckableFacts(false), QStringLiteral("Signature validity is UNKNOWN."), kUncheckable, 1,
            unknownSigner, 1, {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status.toStdString());
        // A new dialog for each row, so no text or icon of the row before can remain. It is never
        // shown; the summary is filled directly from the facts, without a signature behind it.
        CSG_SigPropDlg d(nullptr, module, nullptr);
        d.FillValiditySummary(row.f);
        EXPECT_EQ(d.GetStatusLine().toStdString(), row.status.toStdString());
        const std::pair<QString, int> expected[] = {
            {row.row1, row.icon1}, {row.row2, row.icon2}, {row.row3, row.icon3}};
        // The three rows are compared each time, including those expected to be empty, so text in
        // a row that should have none is noticed.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.GetRow(i).text.toStdString(), expected[i].first.toStdString()) << i;
            EXPECT_EQ(d.GetRow(i).icon, expected[i].second) << i;
        }
    }
}

TEST(SignatureTexts, SigningTimeByLanguage)
{
    struct Row {
        int language;
        SG_SigningTime time;
        int hours;
        int minutes;
        const char* text;
    };
    // The language picks the order and the padding. For 4 March, 49010 gives "4-3-2026" without
    // padding, 49014 pads the day with a space and the month with a zero, and 49000 puts the year
    // first and keeps the 24-hour clock, as in 23:59:59.
    const Row rows[] = {
        {49033, {2026, 3, 4, 12, 30, 5}, 8, 0, "2026/03/04 12:30:05 am +08'00'"},
        {49033, {2026, 3, 4, 13, 5, 0}, 0, 0, "2026/03/04 01:05:00 pm +00'00'"},
        {49008, {2026, 3, 4, 0, 10, 0}, -5, 30, "2026/03/04 00:10:00 am -05'30'"},
        {49010, {2026, 3, 4, 9, 5, 7}, 1, 0, "4-3-2026 9:05:07 +01'00'"},
        {49014, {2026, 3, 4, 9, 5, 7}, 2, 0, " 4/03/2026 09:05:07 +02'00'"},
        {49000, {2026, 12, 24, 23, 59, 59}, 8, 0, "2026/12/24 23:59:59 +08'00'"},
    };
    for (const Row& row : rows) {
        // Hours go into the upper 16 bits and minutes into the lower 16. For 8 and 0 that is
        // 0x00080000; for -5 and 30 it is 0xFFFB001E, whose upper half read as a signed value is
        // -5 again. Converting to unsigned first avoids shifting a negative number, and the masks
        // keep each part within its half.
        const int offset =
            int((unsigned(row.hours) & 0xFFFFu) << 16 | (unsigned(row.minutes) & 0xFFFFu));
        EXPECT_EQ(CSG_SigPropDlg::FormatSigningTime(row.language, row.time, offset).toStdString(),
            std::string(row.text))
            << row.language;
    }
}

}  // namespace
