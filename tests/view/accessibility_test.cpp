// The accessibility objects of a real page window: the document with its pages, their texts,
// states, hit tests and what is left once the window is gone.
#include "view/accessibility.h"

#include "real_view_fixture.h"

#include <QAccessible>

namespace {

class AccessibilityTest : public qx::view::test::RealViewTest {
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        open(qx::viewer::test::letterPages(12));
    }
};

TEST_F(AccessibilityTest, TheDocumentHasOneChildPerPage)
{
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(preview());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(dynamic_cast<CAccDocumentProxyObject*>(doc), nullptr);
    EXPECT_TRUE(doc->isValid());
    EXPECT_EQ(doc->role(), QAccessible::Document);
    EXPECT_TRUE(doc->state().readOnly);
    EXPECT_EQ(doc->text(QAccessible::Description), path + QStringLiteral(",12 Pages"));
    EXPECT_EQ(doc->rect(), QRect(preview()->mapToGlobal(QPoint(0, 0)), preview()->size()));
    ASSERT_EQ(doc->childCount(), 12);
    QAccessibleInterface* last = doc->child(11);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Description), QStringLiteral("Page 12"));
    EXPECT_EQ(last->role(), QAccessible::Client);
    EXPECT_EQ(last->parent(), doc);
    EXPECT_EQ(doc->child(12), nullptr);
    EXPECT_EQ(doc->child(-1), nullptr);
    // Pages follow one another as the document's children.
    EXPECT_EQ(doc->indexOfChild(doc->child(4)), 4);
    EXPECT_EQ(doc->child(0), doc->child(0));
    EXPECT_EQ(last->childCount(), 0);
}

TEST_F(AccessibilityTest, StatesAndHitTestsFollowTheLayout)
{
    render();
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(preview());
    ASSERT_NE(doc, nullptr);
    QAccessibleInterface* first = doc->child(0);
    QAccessibleInterface* last = doc->child(11);
    ASSERT_TRUE(first && last);
    EXPECT_FALSE(first->state().invisible);
    EXPECT_TRUE(first->state().readOnly);
    // The last page is scrolled out of view.
    EXPECT_TRUE(last->state().invisible);
    EXPECT_TRUE(last->state().readOnly);

    // Over bare page area the page answers; the page has nothing under the point itself.
    qx::pdfcore::IntRect r;
    docView()->GetPageView(0)->GetPageRect(r);
    const QPoint inside = preview()->mapToGlobal(QPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2));
    EXPECT_EQ(doc->childAt(inside.x(), inside.y()), first);
    EXPECT_EQ(first->childAt(inside.x(), inside.y()), nullptr);
    const QRect shown = first->rect();
    EXPECT_TRUE(shown.contains(inside));
    EXPECT_EQ(doc->childAt(preview()->mapToGlobal(QPoint(0, 0)).x() - 100, 0), nullptr);
}

TEST_F(AccessibilityTest, ObjectsOfAGoneWindowAreInvalid)
{
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(preview());
    ASSERT_NE(doc, nullptr);
    QAccessibleInterface* page = doc->child(2);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isValid());
    frame.reset();
    EXPECT_FALSE(page->isValid());
    EXPECT_EQ(page->text(QAccessible::Description), QString());
    EXPECT_EQ(page->parent(), nullptr);
    EXPECT_TRUE(page->rect().isEmpty());
}

}  // namespace
