// The JavaScript editor: its minimum size, the line-number gutter and the line a gutter click
// selects.
#include "editing/cmdlg_js_dialog.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

TEST(JavaScriptDialog, KeepsItsFirstSizeAsTheMinimum)
{
    qx::test::ensureApp();
    CPDE_CMDlg_JSDlg dialog(nullptr, nullptr, QStringLiteral("app.alert(1);"));
    dialog.show();
    const QSize first = dialog.size();
    dialog.resize(first - QSize(80, 60));
    EXPECT_EQ(dialog.size(), first);
    dialog.resize(first + QSize(100, 50));
    EXPECT_EQ(dialog.size(), first + QSize(100, 50));
    // The edit follows the window, the buttons keep to the bottom right.
    EXPECT_EQ(dialog.Edit()->geometry().right(), dialog.rect().right());
    EXPECT_LT(dialog.findChild<QPushButton*>()->geometry().bottom(), dialog.rect().bottom());
}

TEST(JavaScriptDialog, GutterNumbersLinesAndAClickSelectsOne)
{
    qx::test::ensureApp();
    CPDE_CMDlg_JSDlg dialog(nullptr, nullptr, QStringLiteral("var a;\nvar bb;\nvar c;"));
    dialog.show();
    CPDE_CMDlg_LineNumberEdit* edit = dialog.Edit();
    CPDE_CMDlg_LineNumberLabel* gutter = edit->Gutter();
    EXPECT_EQ(gutter->Numbers(), (QStringList {"00000", "00001", "00002"}));
    EXPECT_GT(gutter->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    const int digit = edit->fontMetrics().height();
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(4, digit + digit / 2));
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("var bb;"));
    // A fourth line is numbered at once; OK hands the text back.
    edit->appendPlainText(QStringLiteral("d();"));
    EXPECT_EQ(gutter->Numbers().value(3), QStringLiteral("00003"));
    dialog.accept();
    EXPECT_EQ(dialog.m_script, QStringLiteral("var a;\nvar bb;\nvar c;\nd();"));
}

}  // namespace
