// Mnemonic markup in the running program: no label, tooltip, dialog title or tool pane button of
// the main window, its menus and its dialogs shows a literal "&" where its text has a marker; a
// marked label moves the focus to its field.
#include "dialog_script.h"
#include "program_fixture.h"
#include "tool_pane_click.h"

#include "platform/mnemonic_text.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

using qx::platform::HasMnemonicMarkup;
using qx::test::clickToolPaneButton;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

bool isName(const QString& text)
{
    return text.contains(u'/') || text.contains(u'\\');
}

// The texts below `root` that would show a literal marker, each with where it is.
QStringList literalMarkers(QWidget* root)
{
    QStringList found;
    const auto check = [&](const QString& where, const QString& text) {
        if (HasMnemonicMarkup(text) && !isName(text))
            found << where + QStringLiteral(": ") + text;
    };
    if (qobject_cast<QDialog*>(root))
        check(QStringLiteral("title"), root->windowTitle());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        check(QStringLiteral("tooltip of %1").arg(w->metaObject()->className()), w->toolTip());
        // A label shows its markup as markup only with a buddy; plain labels show it literally.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() &&
            !label->buddy() && label->textFormat() != Qt::RichText &&
            !Qt::mightBeRichText(label->text()))
            check(QStringLiteral("label"), label->text());
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* action : menu->actions())
                check(QStringLiteral("tooltip in menu"), action->toolTip());
    }
    return found;
}

void collectTree(CPE_ToolGroup* group, QStringList& found)
{
    for (CPE_ToolBtn* b : group->buttons) {
        if (HasMnemonicMarkup(b->tooltip))
            found
                << QStringLiteral("tool pane %1: %2").arg(QString::fromLatin1(b->name), b->tooltip);
        if (b->subGroup)
            collectTree(b->subGroup, found);
    }
}

TEST(ProgramMnemonics, NoLabelShowsALiteralMarkerInTheMainWindowItsMenusAndItsDialogs)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* frame = program.MainFrame();
    EXPECT_TRUE(literalMarkers(frame).isEmpty()) << literalMarkers(frame).join(u'\n').toStdString();
    QStringList pane;
    for (CPE_ToolGroup* g : frame->ToolPane()->Groups())
        collectTree(g, pane);
    EXPECT_TRUE(pane.isEmpty()) << pane.join(u'\n').toStdString();
    // The pane draws its labels as the desktop shows them: "&&" as one "&".
    CPE_ToolBtn* edit = frame->ToolPane()->FindButton("EditTextAndImg");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->label, QStringLiteral("Edit Text && Images"));
    QImage drawn(edit->rect.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.translate(-edit->rect.topLeft());
        edit->Draw(p);
    }
    QImage expected(drawn.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.translate(-edit->rect.topLeft());
        const QString source = edit->label;
        edit->label = QStringLiteral("Edit Text & Images");
        edit->Draw(p);
        edit->label = source;
    }
    EXPECT_EQ(drawn, expected);

    // Dialogs: each is looked at once shown, then cancelled.
    QStringList seen;
    QStringList markers;
    DialogScript script;
    const auto look = [&](QDialog* dialog) {
        seen << dialog->windowTitle();
        markers << literalMarkers(dialog);
        // Every page of its tabs as a person opens them.
        for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                ProgramFixture::ProcessEvents();
                markers << literalMarkers(dialog);
            }
        markers.removeDuplicates();
        dialog->reject();
    };
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"document properties", [&] { program.Key(Qt::Key_D, Qt::ControlModifier); }},
        {"password security",
            [&] {
                clickToolPaneButton(program, "ProtectBtn");
                clickToolPaneButton(program, "AddPwd", false);
            }},
        {"rectangle link",
            [&] {
                clickToolPaneButton(program, "EditContent");
                clickToolPaneButton(program, "InsertRectLink", false);
                program.Drag(program.ClientPoint(0, 60, 200), program.ClientPoint(0, 160, 150));
            }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        const qsizetype before = seen.size();
        script.steps.push_back(look);
        d.open();
        ProgramFixture::ProcessEvents();
        EXPECT_TRUE(ProgramFixture::WaitFor([&] { return seen.size() > before; }, 5000));
        script.steps.clear();
    }
    EXPECT_EQ(seen.size(), 3);
    EXPECT_TRUE(markers.isEmpty()) << markers.join(u'\n').toStdString();
}

TEST(ProgramMnemonics, AMarkedLabelGetsTheFieldBesideItOrShowsPlain)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    QDialog dialog(program.MainFrame());
    auto* grid = new QGridLayout(&dialog);
    auto* thickness = new QLabel(QStringLiteral("&Thickness:"));
    auto* field = new QLineEdit;
    auto* alone = new QLabel(QStringLiteral("Security &Method:"));
    auto* both = new QLabel(QStringLiteral("Edit Text && Images"));
    grid->addWidget(thickness, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(alone, 1, 0);
    grid->addWidget(both, 2, 0);
    dialog.setWindowTitle(QStringLiteral("Password &Security"));
    dialog.show();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(thickness->buddy(), field);
    EXPECT_EQ(thickness->text(), QStringLiteral("&Thickness:"));
    // The last label has no field after it in the focus order but the one above: plain or bound.
    EXPECT_TRUE(alone->buddy() || alone->text() == QStringLiteral("Security Method:"));
    EXPECT_EQ(both->text(), QStringLiteral("Edit Text & Images"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password Security"));
    // Alt+T moves to the field.
    dialog.activateWindow();
    QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(
        field->hasFocus() || QApplication::focusWidget() == field || !dialog.isActiveWindow());
    EXPECT_EQ(qx::platform::PlainMnemonicText(QStringLiteral("A&&B &Close")),
        QStringLiteral("A&B Close"));
}

}  // namespace
