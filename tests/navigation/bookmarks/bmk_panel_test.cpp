// The bookmarks panel on the real host: the module and its handler, the panel windows of
// documents, and the tree they show (open states from /Count and back, styles, hover, clicks).
#include "bookmark_outline.h"
#include "qx_test_app.h"

#include "host/app_impl.h"
#include "host/arc4.h"
#include "host/lang.h"
#include "navigation/bookmarks/bmk_panel_handler.h"
#include "navigation/bookmarks/bmk_panel_module.h"
#include "navigation/bookmarks/bmk_tree_view.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/geometry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::addBookmark;

Document blank(int pages)
{
    Document doc = Document::createBlank();
    // Each page goes in at index i, the end at that moment, so page order is insertion order.
    for (int i = 0; i < pages; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 600, 800});
    return doc;
}

// Each test gets its own host, module, pane and three-page document, since gtest makes a new
// fixture object per test. SetUp wires them together, `show` brings a document's tree up through
// the same handler calls the host offers, and the static helpers drive that tree with synthetic
// mouse events.
class BookmarkPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A QWidget may only be made once a QApplication exists. Members are constructed before
        // SetUp runs, which is why `pane` is a pointer filled below rather than a plain member.
        qx::test::ensureApp();
        module = CreateBmkPanelModule(nullptr, &app);
        // The cast is unchecked; it holds because the factory on the line above makes this very
        // controller.
        handler = static_cast<CBmkPanelController*>(module)->GetPanelHandler();
        pane = std::make_unique<QWidget>();
        pane->resize(300, 400);
        pane->show();
    }
    void TearDown() override
    {
        // Panel views are children of the pane, and deleting a QWidget deletes its children. The
        // module therefore goes first, while those views still exist.
        module->Release();
        pane.reset();
    }

    // The tree of `d` shown in `parent`.
    CPDE_BmkTreeCtrl* show(Document& d, QWidget* parent = nullptr)
    {
        // Without a parent the fixture's own pane is used. A window already made for this document
        // and parent is reused, but Show runs on every call and rebuilds the tree, so look items
        // up again afterwards instead of keeping pointers from an earlier call.
        parent = parent ? parent : pane.get();
        IPDE_PanelWnd* wnd = handler->FindPanelWnd(&d, parent);
        if (!wnd)
            wnd = handler->CreatePanelWnd(&d, parent);
        wnd->Show();
        return static_cast<CPDE_BmkPanelWnd*>(wnd)->TreeView()->Tree();
    }
    static QTreeWidgetItem* find(CPDE_BmkTreeCtrl* tree, const QString& title)
    {
        // The search covers only items that exist. Children of a bookmark that has not been
        // expanded yet are not loaded and give null; with equal titles the first match wins.
        const QList<QTreeWidgetItem*> found =
            tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void mouse(CPDE_BmkTreeCtrl* tree, QEvent::Type type, const QPoint& pos)
    {
        // A move carries no button at all, so it counts as hovering and not as dragging. For a
        // press `buttons` holds the left button, for a release it is empty, because Qt reports the
        // state after the event.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, tree->viewport()->mapToGlobal(pos), button,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously and does not take ownership, so the event can live on
        // the stack and its effects can be checked right after the call.
        QApplication::sendEvent(tree->viewport(), &event);
    }
    static void click(CPDE_BmkTreeCtrl* tree, QTreeWidgetItem* item)
    {
        // The label's rectangle is in viewport coordinates, the ones `mouse` expects. The point is
        // taken once, so press and release hit the same spot even if the press changes the layout.
        const QPoint at = tree->LabelRect(item).center();
        mouse(tree, QEvent::MouseButtonPress, at);
        mouse(tree, QEvent::MouseButtonRelease, at);
    }

    CPE_AppImpl app;
    // Not owned by a smart pointer: TearDown calls Release on whatever is here, so a test that
    // releases the module itself has to store another one.
    IPDE_Module* module = nullptr;
    // Obtained from the module, so it must not be used after that module is released.
    CBmkPanelHandler* handler = nullptr;
    std::unique_ptr<QWidget> pane;
    // Members are destroyed after TearDown, so this document outlives the module and the panel
    // windows that were made with its address.
    Document doc = blank(3);
};

TEST_F(BookmarkPanelTest, TheModuleRegistersTheBookmarkPanelAndItsSelectionHandler)
{
    EXPECT_EQ(module->GetName(), QByteArray("NavPanel_Bookmark"));
    EXPECT_EQ(app.GetPanelHandlerByName("Bookmark"), handler);
    // Lookup by name and by command number must lead to the same handler object.
    EXPECT_EQ(app.FindNavPanelByCommand(45401), handler);
    IPDE_SelectionHandler* selection = app.GetSelectionHandlerByName("Bookmark");
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->CanCopy(nullptr, nullptr), 0);
    EXPECT_EQ(selection->CanSelectAll(nullptr, nullptr), 0);
    QString text;
    EXPECT_EQ(handler->GetDescription(text), QStringLiteral("Bookmark Panel"));
    EXPECT_EQ(handler->GetTitle(text), QStringLiteral("Bookmark"));
    EXPECT_EQ(handler->GetTooltip(text), QStringLiteral("Bookmark"));
    qx::pdfcore::Bitmap* icon = handler->GetIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 24);
    // A second call returns the same pointer, so the bitmap is shared and not made anew for each
    // caller.
    EXPECT_EQ(handler->GetIcon(), icon);

    // The texts follow the language file.
    QTemporaryDir dir;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Language><QelPDF><Strings>"
                     "<s id=\"19904\" text=\"Lesezeichen\"/></Strings></QelPDF></Language>";
    // The loader expects the language file in encrypted form, so the XML is run through the cipher
    // in place before it is written.
    qx::host::arc4Crypt(xml, qx::host::kLanguageFileKey);
    const QString path = dir.filePath(QStringLiteral("de.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    // The language tree is global. The handler was made before this call and still returns the new
    // texts, so it looks them up at each call; the reset below keeps the German strings out of
    // later tests.
    SetLanguageTree(LoadLanguageXml(path));
    EXPECT_EQ(handler->GetTitle(text), QStringLiteral("Lesezeichen"));
    EXPECT_EQ(handler->GetTooltip(text), QStringLiteral("Lesezeichen"));
    qx::host::ResetLanguageState();

    // The selection handler goes with the module.
    module->Release();
    // TearDown needs a module to release. This one gets no host, so it cannot register a selection
    // handler with `app` again and hide what the Release above removed.
    module = CreateBmkPanelModule(nullptr, nullptr);
    EXPECT_EQ(app.GetSelectionHandlerByName("Bookmark"), nullptr);
}

TEST_F(BookmarkPanelTest, OpenStatesComeFromCountAndAreWrittenBackOnEveryToggle)
{
    struct Case {
        const char* title;
        std::optional<int> count;
        bool shownExpanded;
        int afterFirstToggle;
        int afterSecondToggle;
    };
    // The sign of /Count is the open state: positive is open, negative closed. A toggle flips the
    // sign and keeps the size, so 4 becomes -4 and then 4 again, although each bookmark here has
    // just two children. Without /Count the bookmark starts closed and a toggle writes 0, which
    // has no sign to flip.
    const Case cases[] = {
        {"open", 4, true, -4, 4},
        {"closed", -3, false, 3, -3},
        {"unset", std::nullopt, false, 0, 0},
    };
    std::vector<Object> bookmarks;
    for (const Case& c : cases) {
        Object b = addBookmark(doc, {}, QString::fromUtf8(c.title), c.count);
        for (int i = 0; i < 2; ++i)
            addBookmark(doc, b, QStringLiteral("%1 %2").arg(c.title).arg(i));
        // An Object refers to the dictionary in the document, so these copies show what the tree
        // writes later.
        bookmarks.push_back(b);
    }
    CPDE_BmkTreeCtrl* tree = show(doc);
    CPDE_BmkPanelTreeView* view = static_cast<CPDE_BmkPanelTreeView*>(tree->parentWidget());
    // Only the open bookmark's children are loaded.
    EXPECT_EQ(view->LoadedBookmarks().size(), 5u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        QTreeWidgetItem* item = find(tree, QString::fromUtf8(c.title));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isExpanded(), c.shownExpanded);
        // A closed bookmark has no child items until it is first expanded. The forced indicator is
        // what still gives the user an arrow to open it with.
        EXPECT_EQ(item->childCount(), c.shownExpanded ? 2 : 0);
        EXPECT_EQ(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        EXPECT_EQ(bookmarks[i].contains("Count"), c.count.has_value());  // showing writes nothing

        item->setExpanded(!c.shownExpanded);
        EXPECT_EQ(item->childCount(), 2);
        // The type check proves that a value was really written, which matters for "unset", where
        // the expected number is 0.
        EXPECT_TRUE(bookmarks[i].get("Count").isInteger());
        EXPECT_EQ(bookmarks[i].get("Count").toInt(), c.afterFirstToggle);
        item->setExpanded(c.shownExpanded);
        EXPECT_EQ(bookmarks[i].get("Count").toInt(), c.afterSecondToggle);
    }
    // All three have been expanded by now: 3 + 3 * 2 = 9. Collapsing keeps the children, and
    // expanding again does not load them twice.
    EXPECT_EQ(view->LoadedBookmarks().size(), 9u);

    // The next showing builds from what was written.
    find(tree, QStringLiteral("closed"))->setExpanded(true);
    tree = show(doc);
    EXPECT_TRUE(find(tree, QStringLiteral("open"))->isExpanded());
    EXPECT_TRUE(find(tree, QStringLiteral("closed"))->isExpanded());
    EXPECT_FALSE(find(tree, QStringLiteral("unset"))->isExpanded());
    EXPECT_EQ(find(tree, QStringLiteral("unset"))->childCount(), 0);
}

TEST_F(BookmarkPanelTest, StylesAndColoursArePaintedAndTheHoveredLabelIsUnderlined)
{
    struct Case {
        const char* title;
        int flags;
        bool bold, italic;
    };
    // In /F, bit value 1 is italic and 2 is bold, so 3 is both.
    const Case cases[] = {
        {"both", 3, true, true}, {"italic", 1, false, true}, {"bold", 2, true, false}};
    for (const Case& c : cases)
        addBookmark(doc, {}, QString::fromUtf8(c.title)).set("F", Object::integer(c.flags));
    Object red = addBookmark(doc, {}, QStringLiteral("red red red"));
    Object colour = Object::newArray(doc);
    for (double part : {1.0, 0.0, 0.0})
        colour.append(Object::real(part));
    red.set("C", colour);

    CPDE_BmkTreeCtrl* tree = show(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QFont font = tree->ItemFont(find(tree, QString::fromUtf8(c.title)));
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.italic(), c.italic);
        EXPECT_FALSE(font.underline());
    }
    EXPECT_EQ(tree->TreeFont().family(), QStringLiteral("Arial"));

    QTreeWidgetItem* redItem = find(tree, QStringLiteral("red red red"));
    const QRect label = tree->LabelRect(redItem);
    // Counts clearly red pixels within the label. The thresholds leave out the pale blends at
    // glyph edges, and the loops use <= because QRect's bottom and right are inclusive.
    const auto redPixels = [&] {
        const QImage image = tree->viewport()->grab().toImage();
        int n = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                n += p.red() > 150 && p.green() < 90 && p.blue() < 90;
            }
        return n;
    };
    EXPECT_GT(redPixels(), 10);

    // Hover: the label under the pointer is underlined, the one left is not.
    QTreeWidgetItem* both = find(tree, QStringLiteral("both"));
    mouse(tree, QEvent::MouseMove, tree->LabelRect(both).center());
    EXPECT_EQ(tree->HoverItem(), both);
    EXPECT_TRUE(tree->ItemFont(both).underline());
    mouse(tree, QEvent::MouseMove, label.center());
    EXPECT_FALSE(tree->ItemFont(both).underline());
    EXPECT_TRUE(tree->ItemFont(redItem).underline());
    // ... but not the selected one.
    click(tree, both);
    EXPECT_TRUE(both->isSelected());
    mouse(tree, QEvent::MouseMove, tree->LabelRect(both).center());
    EXPECT_FALSE(tree->ItemFont(both).underline());
    EXPECT_FALSE(tree->ItemFont(redItem).underline());
    // Selected and focused: the highlight colours; unfocused: grey and the own colour.
    tree->setCurrentItem(redItem);
    // Only a widget in the active window can hold the focus. The assertion stops the test here if
    // activation failed, since the focused colours could not be checked then.
    QApplication::setActiveWindow(pane.get());
    tree->setFocus();
    ASSERT_TRUE(tree->hasFocus());
    EXPECT_EQ(tree->LabelText(redItem, true), tree->palette().color(QPalette::HighlightedText));
    tree->clearFocus();
    EXPECT_EQ(tree->LabelBackground(redItem, true), QColor(223, 223, 223));
    EXPECT_EQ(tree->LabelText(redItem, true), QColor(Qt::red));
    // A bookmark without /C falls back to the palette's text colour.
    EXPECT_EQ(tree->LabelText(both, false), tree->palette().color(QPalette::Text));
}

TEST_F(BookmarkPanelTest, AClickMakesTheItemCurrentKeysDoNotMoveAndEditsChangeOnlyTheTree)
{
    Object a = addBookmark(doc, {}, QStringLiteral("A"));
    addBookmark(doc, {}, QStringLiteral("B"));
    CPDE_BmkTreeCtrl* tree = show(doc);
    QTreeWidgetItem* itemA = find(tree, QStringLiteral("A"));
    QTreeWidgetItem* itemB = find(tree, QStringLiteral("B"));
    click(tree, itemA);
    EXPECT_EQ(tree->CurrentBookmarkItem(), itemA);
    EXPECT_EQ(CPDE_BmkTreeCtrl::ItemImage(itemA), CPDE_BmkTreeCtrl::kImageCurrent);
    click(tree, itemB);
    EXPECT_EQ(tree->CurrentBookmarkItem(), itemB);
    EXPECT_EQ(CPDE_BmkTreeCtrl::ItemImage(itemA), CPDE_BmkTreeCtrl::kImageNormal);
    EXPECT_TRUE(itemB->isSelected());
    // Activation was posted; without a document view it goes nowhere.
    QCoreApplication::processEvents();

    // B is last, so Up, Home and the letter A would each move a stock QTreeWidget to item A; here
    // the current item must stay.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_Left, Qt::Key_A}) {
        QTest::keyClick(tree, key);
        EXPECT_EQ(tree->currentItem(), itemB) << key;
    }

    tree->editItem(itemA);
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the edit is committed through a queued call
    EXPECT_EQ(itemA->text(0), QStringLiteral("Renamed"));
    // The edit changes the item's text only. /Title keeps "A", so the next showing brings the old
    // name back.
    EXPECT_EQ(a.get("Title").toText(), QStringLiteral("A"));
    tree = show(doc);
    EXPECT_NE(find(tree, QStringLiteral("A")), nullptr);
}

TEST_F(BookmarkPanelTest, EachDocumentAndPaneHasItsOwnPanelWindowAndTree)
{
    Document other = blank(1);
    Document empty = blank(1);
    addBookmark(doc, {}, QStringLiteral("first"));
    addBookmark(other, {}, QStringLiteral("second"));
    QWidget pane2;
    IPDE_PanelWnd* w1 = handler->CreatePanelWnd(&doc, pane.get());
    IPDE_PanelWnd* w2 = handler->CreatePanelWnd(&other, &pane2);
    IPDE_PanelWnd* w3 = handler->CreatePanelWnd(&empty, pane.get());
    ASSERT_TRUE(w1 && w2 && w3);
    EXPECT_NE(w1, w2);
    EXPECT_EQ(handler->FindPanelWnd(&doc, pane.get()), w1);
    EXPECT_EQ(handler->FindPanelWnd(&other, &pane2), w2);
    // Windows are keyed by document and parent together; a known document in another pane is not
    // found.
    EXPECT_EQ(handler->FindPanelWnd(&doc, &pane2), nullptr);
    EXPECT_EQ(w1->GetHwnd()->parentWidget(), pane.get());

    EXPECT_EQ(show(doc)->topLevelItemCount(), 1);
    EXPECT_NE(find(show(doc), QStringLiteral("first")), nullptr);
    EXPECT_NE(find(show(other, &pane2), QStringLiteral("second")), nullptr);
    EXPECT_EQ(show(empty)->topLevelItemCount(), 0);

    // Every showing reads the outline again.
    addBookmark(doc, {}, QStringLiteral("added"));
    EXPECT_EQ(show(doc)->topLevelItemCount(), 2);

    // Neither creating nor showing a window makes it current; that takes SetCurrentPanelWnd.
    EXPECT_EQ(handler->GetCurrentPanelWnd(&doc), nullptr);
    handler->SetCurrentPanelWnd(&doc, &pane2);  // no such window: nothing
    EXPECT_EQ(handler->GetCurrentPanelWnd(&doc), nullptr);
    handler->SetCurrentPanelWnd(&doc, pane.get());
    EXPECT_EQ(handler->GetCurrentPanelWnd(&doc), w1);
    // QPointer turns null when its widget is deleted. No events are processed before the check, so
    // the view must be deleted within DestroyPanelWnd itself.
    QPointer<QWidget> view = w1->GetHwnd();
    handler->DestroyPanelWnd(&doc, pane.get());
    EXPECT_EQ(handler->FindPanelWnd(&doc, pane.get()), nullptr);
    EXPECT_EQ(handler->GetCurrentPanelWnd(&doc), nullptr);
    EXPECT_TRUE(view.isNull());
    // Three windows were created and one destroyed; the `show` calls reused existing ones.
    EXPECT_EQ(handler->CountPanelWnds(), 2);
}

TEST_F(BookmarkPanelTest, LoopsInTheOutlineEndTheLevelInsteadOfHanging)
{
    // A count of 1 opens A and its child at once, so their links are followed during the first
    // showing.
    Object a = addBookmark(doc, {}, QStringLiteral("A"), 1);
    Object b = addBookmark(doc, {}, QStringLiteral("B"));
    Object c = addBookmark(doc, {}, QStringLiteral("C"));
    c.set("Next", a);  // the siblings run in a circle
    Object child = addBookmark(doc, a, QStringLiteral("child"), 1);
    child.set("First", a);  // and a child leads back to its parent
    b.set("First", b);      // and a bookmark is its own child
    CPDE_BmkTreeCtrl* tree = show(doc);
    // C's /Next leads to A, which this level already holds, so the level ends after A, B and C.
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* itemA = find(tree, QStringLiteral("A"));
    ASSERT_NE(itemA, nullptr);
    ASSERT_EQ(itemA->childCount(), 1);
    EXPECT_EQ(itemA->child(0)->childCount(), 0);
    QTreeWidgetItem* itemB = find(tree, QStringLiteral("B"));
    // B has no /Count and starts closed, so its link to itself is only followed on this expansion.
    itemB->setExpanded(true);
    EXPECT_EQ(itemB->childCount(), 0);
}

}  // namespace
