// vov::xlistctrl: the file list of the batch dialogs. A report list of files (name, location,
// size, modification time) with the desktop's file icons, sorting by column with a header arrow,
// moving the selected rows as one block (buttons or dragging inside the list) and adding files
// and folders dropped from outside. vov::CGW_ListCtrl reports additions and drops to its owner.
#pragma once

#include "host/host_types.h"

#include <QHash>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

class QDateTime;
class QMimeData;

namespace vov {

class xlistctrl : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kColName = 0, kColLocation = 1, kColSize = 2, kColModified = 3 };

    explicit xlistctrl(QWidget* parent = nullptr);
    ~xlistctrl() override;

    // Adds a row for the file; its index, or -1 when the file is refused.
    virtual int AddFile(const QString& path);
    virtual BOOL RegisterDropTarget();
    virtual void StartDrag();
    // The answers are Qt drop actions (Qt::IgnoreAction for none).
    virtual Qt::DropAction OnDragEnter(const QMimeData* data, const QPoint& pt);
    virtual Qt::DropAction OnDragOver(const QMimeData* data, const QPoint& pt);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(const QMimeData* data, const QPoint& pt);
    virtual BOOL OnDropMove(const QPoint& pt);
    virtual BOOL OnDropFiles(const QMimeData* data);
    // Examines (add FALSE) or adds the files and folders of a drop: TRUE when acceptable files
    // remain, FALSE when none, -1 when a file without extension refuses the whole drop.
    virtual int ProcessDroppedFiles(const QMimeData* data, BOOL add);
    // Marks the column's header; the number of header items.
    virtual int SetSortArrow(int column, BOOL ascending);
    virtual BOOL SortByColumn(int column, BOOL ascending);

    BOOL IsFileInList(const QString& path) const;
    BOOL MoveSelectionUp();
    BOOL MoveSelectionDown();
    // Moves the selected rows as one block to `target` (-1: the end).
    BOOL MoveSelectedItems(int target);
    // What the column click does: toggles or starts ascending, sorts and marks the header.
    void OnColumnClick(int column);

    // Row comparisons of the sort and of the move (row indexes).
    int CompareByColumn(int first, int second) const;
    int CompareForMove(int i1, int i2) const;

    // The selected row indexes, ascending.
    QList<int> SelectedRows() const;
    // Clears the selection, then selects that row and makes it current; nothing more when the
    // row does not exist.
    void SelectOnlyRow(int row);
    QString RowPath(int row) const;

    void SetAcceptedExtensions(const QString& text) { m_accepted = text; }
    void SetExcludedExtensions(const QString& text) { m_excluded = text; }
    const QString& AcceptedExtensions() const { return m_accepted; }
    void SetRejectDuplicates(bool reject) { m_rejectDuplicates = reject ? 1 : 0; }
    void SetLanguageId(int id) { m_languageId = id; }
    int SortColumn() const { return m_sortColumn; }
    BOOL SortAscending() const { return m_sortAscending; }
    BOOL AcceptFiles() const { return m_acceptFiles; }
    BOOL IsInternalDrag() const { return m_internalDrag; }
    bool DropIndicatorShown() const { return m_dropIndicator != 0; }
    QRect DropIndicatorRect() const { return m_indicatorRect; }

    // The leading number of a size text times its unit (GB, MB, KB; else bytes).
    static std::int64_t ParseSizeText(const QString& text);
    // The desktop's size text: "900 bytes", "1.50 KB", "15.0 KB", "150 KB", "3.00 MB" ...
    static QString FormatByteSize(std::int64_t bytes);
    // The modification-time text of a local time for a language id.
    static QString ModifiedTimeText(const QDateTime& local, int languageId);
    // The text after the last "." of the file name; empty when there is none.
    static QString ExtensionOf(const QString& path);
    // Whether `text` holds `extension` as a whole word (ignoring case).
    static bool HasExtensionWord(const QString& text, const QString& extension);

signals:
    // Rows were added by a drop or moved.
    void rowsChanged();

protected:
    // Around the adding of a drop: the collected paths (may be edited) and the rows added.
    virtual void BeforeDrop(QStringList& paths) { (void)paths; }
    virtual void AfterDrop(int added) { (void)added; }
    // The paths of a drop that pass the extension rules; -1 in `result` for a refused drop.
    QStringList CollectDroppedFiles(const QMimeData* data, BOOL add, int* result) const;
    // Whether the extension passes the excluded and accepted texts.
    bool ExtensionAllowed(const QString& extension) const;

    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reorder(const std::function<bool(int, int)>& less);
    void clearIndicator();
    QIcon iconFor(const QString& path);
    static QString pathKey(const QString& path);
    void noteRows(int first, int last, int delta);

    BOOL m_acceptFiles = 1;
    int m_sortColumn = -1;
    BOOL m_sortAscending = 0;
    QString m_accepted;
    QString m_excluded;
    std::uint8_t m_rejectDuplicates = 1;
    std::uint8_t m_dropIndicator = 0;
    QRect m_indicatorRect;
    int m_languageId = 0;
    BOOL m_dropTarget = 0;
    BOOL m_internalDrag = 0;
    std::int64_t m_lastScroll = 0;
    int m_moveTarget = -1;
    BOOL m_afterTarget = 0;
    QHash<QString, QIcon> m_icons;  // by extension
    QHash<QString, int> m_paths;    // the rows' paths, folded, with their count
};

// The list of a dialog of type Owner: the owner hears of every file added and every drop.
template <class Owner> class CGW_ListCtrl : public xlistctrl {
public:
    using BeforeAddFn = BOOL (*)(Owner* owner, const QString& path);
    using AfterAddFn = void (*)(Owner* owner, int row, const QString& path);
    using BeforeDropFn = void (*)(Owner* owner, QStringList& paths);
    using AfterDropFn = void (*)(Owner* owner, int added);

    explicit CGW_ListCtrl(QWidget* parent = nullptr)
        : xlistctrl(parent)
    {}

    int AddFile(const QString& path) override
    {
        if (m_beforeAdd && !m_beforeAdd(m_owner, path))
            return -1;
        const int row = xlistctrl::AddFile(path);
        if (row >= 0 && m_afterAdd)
            m_afterAdd(m_owner, row, path);
        return row;
    }

    BeforeAddFn m_beforeAdd = nullptr;
    AfterAddFn m_afterAdd = nullptr;
    BeforeDropFn m_beforeDrop = nullptr;
    AfterDropFn m_afterDrop = nullptr;
    Owner* m_owner = nullptr;

protected:
    void BeforeDrop(QStringList& paths) override
    {
        if (m_beforeDrop)
            m_beforeDrop(m_owner, paths);
    }
    void AfterDrop(int added) override
    {
        if (m_afterDrop)
            m_afterDrop(m_owner, added);
    }
};

}  // namespace vov
