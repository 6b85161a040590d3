// The content of the bookmarks panel: CPDE_BmkPanelTreeView, a child window of the docking pane
// holding CPDE_BmkTreeCtrl, the owner-painted tree of a document's outline. Levels are inserted
// when they are open or first expanded; expanding and collapsing write /Count back; a click on a
// label (or Enter) goes to the bookmark's destination or runs its action.
#pragma once

#include "navigation/bookmarks/bookmark_tree.h"
#include "platform/messages.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QRect>
#include <QTreeWidget>
#include <QWidget>

#include <set>
#include <vector>

class CPDE_BmkPanelTreeView;
class IPDE_PEDocument;
class CPDE_BmkPanelWnd;
class QTreeWidgetItem;

// Posted by the tree to itself after a click on a label: wParam the item, lParam the tree's
// build generation.
inline constexpr qx::platform::MessageId kMsgActivateBookmark = qx::platform::WM_USER + 50;

class CPDE_BmkTreeCtrl : public qx::platform::MessageWindowOf<QTreeWidget> {
    Q_OBJECT

public:
    static constexpr int kControlId = 19501;
    // Images of an item: 2 normally, 3 for the item last activated.
    static constexpr int kImageNormal = 2;
    static constexpr int kImageCurrent = 3;
    // The hover and press area reaches this far left of the label (over the item's image).
    static constexpr int kLabelSlack = 20;

    // What an item shows of its bookmark.
    struct ColorFont_BMDict {
        int color = qx::navigation::kNoColor;  // 0xRRGGBB
        QFont font;
        bool hasFont = false;  // false: the tree font
        qx::pdfcore::Object bookmark;
    };

    explicit CPDE_BmkTreeCtrl(CPDE_BmkPanelTreeView* view);

    const QFont& TreeFont() const { return m_font; }
    ColorFont_BMDict* FindRecord(QTreeWidgetItem* item);
    void AddRecord(QTreeWidgetItem* item, const ColorFont_BMDict& record);
    // Empties the tree, the records, the current and hover items and the press rectangle.
    void Reset();
    int Generation() const { return m_generation; }

    // The item's bold state (the style's bit 1).
    static void SetItemBold(QTreeWidgetItem* item, bool bold);
    static bool IsItemBold(const QTreeWidgetItem* item);
    static int ItemImage(const QTreeWidgetItem* item);
    // The font the item's title is drawn in: its record's font or the tree font, bold when the
    // item is.
    QFont ItemFont(QTreeWidgetItem* item);
    // The title's rectangle in viewport coordinates (the part of the row that is painted over).
    QRect LabelRect(QTreeWidgetItem* item);
    QRect WideLabelRect(QTreeWidgetItem* item)
    {
        return LabelRect(item).adjusted(-kLabelSlack, 0, 0, 0);
    }
    // The colours a record's title is drawn in.
    QColor LabelBackground(QTreeWidgetItem* item, bool selected);
    QColor LabelText(QTreeWidgetItem* item, bool selected);

    QTreeWidgetItem* CurrentBookmarkItem() const { return m_current; }
    QTreeWidgetItem* HoverItem() const { return m_hover; }
    // Makes the item the current one (images 3; the previous current gets 2 again).
    void SetCurrentBookmarkItem(QTreeWidgetItem* item);

    // Expands or collapses without writing /Count (the build).
    void ExpandQuietly(QTreeWidgetItem* item, bool expand);

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

protected:
    // The tree's events and those of its viewport (painting, input) enter here: a core error
    // ends the event, and the document reports itself damaged once.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A bookmark under the pointer (or the current one, from the keyboard) is selected and
    // offers "Properties".
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void onItemExpanded(QTreeWidgetItem* item);
    void onItemCollapsed(QTreeWidgetItem* item);
    void writeOpenState(QTreeWidgetItem* item, bool expanded);
    void takeSelection();

    CPDE_BmkPanelTreeView* m_view;
    QFont m_font;
    QHash<QTreeWidgetItem*, ColorFont_BMDict> m_records;
    QTreeWidgetItem* m_current = nullptr;
    QTreeWidgetItem* m_hover = nullptr;
    QRect m_pressRect;
    bool m_pressToTree = false;  // the tree's own handling took the last press
    bool m_quiet = false;
    int m_generation = 0;
    QIcon m_images[2];
};

class CPDE_BmkPanelTreeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlId = 19500;

    CPDE_BmkPanelTreeView(CPDE_BmkPanelWnd* owner, QWidget* parent);

    CPDE_BmkTreeCtrl* Tree() const { return m_tree; }
    CPDE_BmkPanelWnd* PanelWnd() const { return m_owner; }
    // The bookmarks inserted into the tree.
    const std::vector<qx::pdfcore::Object>& LoadedBookmarks() const { return m_loaded; }

    // Builds the tree anew from the outline: the top level and the open levels below it.
    void Rebuild();
    // Inserts the children of `parentBookmark` (null: the top level) under `parentItem`; with
    // `applyOpenState` the parent item is then expanded or collapsed as its /Count says.
    // `depth` is the parent item's level (0: the top); too deep levels are left out and told.
    void InsertLevel(QTreeWidgetItem* parentItem, const qx::pdfcore::Object& parentBookmark,
        bool applyOpenState, int depth);
    // Goes to the item's destination or runs its action.
    void Activate(QTreeWidgetItem* item);
    // The document of the panel; null when there is none.
    IPDE_PEDocument* Document() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isLoaded(const qx::pdfcore::Object& bookmark) const;
    int loadedIndex(const qx::pdfcore::Object& bookmark) const;
    void placeTree();
    void tellTooDeep();

    CPDE_BmkTreeCtrl* m_tree;
    CPDE_BmkPanelWnd* m_owner;
    std::vector<qx::pdfcore::Object> m_loaded;
    std::set<int> m_loadedNumbers;
    bool m_toldTooDeep = false;
};
