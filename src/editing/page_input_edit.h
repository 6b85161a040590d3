// The page-range field of the page dialogs: page numbers and ranges separated by commas
// ("1-3,5,8-10"). Typing and pasting are filtered so that only such text arises and every number
// stays within the document's pages; refusals show a balloon tip. The owner reads the field as
// sorted 0-based page indexes and writes a list back as compact range text.
#pragma once

#include "editing/cmdlg_edits.h"
#include "host/host_types.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

class IPDE_App;
class QFrame;
class QLabel;
class QMenu;

namespace qx::pdfcore {
class Document;
}

// Texts of the field (section "QelPDF").
namespace qx::editing {
inline constexpr int kTextBalloonTitle = 6509;
inline constexpr int kTextInvalidRange = 6510;
inline constexpr int kTextBeyondScope = 6507;
inline constexpr int kTextNoPageSelected = 6481;
inline constexpr int kTextNoPageNumbered = 6479;
inline constexpr int kTextNoPageNumberedAlt = 6508;
// The balloon's icons.
inline constexpr int kBalloonIconWarning = 2;
inline constexpr int kBalloonIconError = 3;
// How long a balloon stays up (ms).
inline constexpr int kBalloonTimeout = 2000;
}  // namespace qx::editing

class CGW_PageInputEdit : public CPDE_CMDlg_CustomEdit {
    Q_OBJECT
public:
    using PageList = std::vector<int>;
    using ChangeCallback = void (*)(void* data);
    using DestroyCallback = void (*)(CGW_PageInputEdit* edit);

    explicit CGW_PageInputEdit(QWidget* parent = nullptr);
    ~CGW_PageInputEdit() override;

    // Binds the document whose pages are named: pages 1 to its page count.
    void SetDocument(IPDE_App* app, qx::pdfcore::Document* document, BOOL labelEntry);
    // Shows the list as range text with a trailing "," and the caret at the end.
    void SetPageList(const PageList& pages);
    // The 0-based indexes the text names, ascending and without repeats.
    void GetPageList(PageList& pages);
    // Reports a problem of the last parse; TRUE when a message was shown and answered with OK.
    BOOL ValidatePageList(int kind);

    // "1-3,5,7-9" for the indexes 0, 1, 2, 4, 6, 7, 8 (a repeat starts a run of its own).
    static QString FormatPageRanges(const PageList& pages);
    static void SortPageIndexes(PageList& pages);
    // Only digits, "," and "-", never two "," or two "-" in a row.
    static bool IsPageListText(const QString& text);

    // A typed character (WM_CHAR); Ctrl+C is 3, Backspace 8.
    void OnChar(QChar ch);
    // Keeps the number being edited within the pages.
    void ClampEditedNumber();
    // The run of characters around `pos` between the separators ("-" or ","): start and length.
    void GetNumberAt(int pos, int& start, int& length) const;
    void Paste();
    void Cut();
    // Puts `text` back and shows the balloon (error for kind 1, warning otherwise) unless one
    // is up.
    void ShowInputError(int kind, const QString& text);
    void HideBalloon();
    // The balloon's timer (id 0) went off.
    void OnTimer(int id);

    QMenu* CreateContextMenu(QWidget* parent) override;
    void OnMenuCommand(int command) override;

    int GetMaxPage() const { return m_maxPage; }
    int GetMinPage() const { return m_minPage; }
    bool IsBalloonShown() const { return m_balloon; }
    // The balloon window while it is up (its title, text and icon kind), else null.
    QWidget* GetBalloonWindow() const { return m_balloonWnd; }
    int GetBalloonIcon() const { return m_balloonIcon; }
    QString GetBalloonTitle() const;
    QString GetBalloonText() const;

    // Set by the owner.
    ChangeCallback m_changeCallback = nullptr;
    void* m_changeData = nullptr;
    DestroyCallback m_destroyCallback = nullptr;

protected:
    void CopyOut() override { CopySelectedText(); }
    void PasteIn() override { Paste(); }
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Selection start and length (length 0: the caret).
    void Selection(int& start, int& length) const;
    void SetSelection(int start, int length);
    void NotifyChange();
    // Replaces the whole numbers of `text` outside the pages by the nearest page; true when
    // anything changed.
    bool ClampAllNumbers(QString& text) const;
    QString ClampedNumber(QStringView number) const;

    qx::pdfcore::Document* m_document = nullptr;
    BOOL m_labelEntry = 0;
    QStringList m_invalidEntries;
    int m_maxPage = -1;
    int m_minPage = 0;
    bool m_balloon = false;
    int m_balloonIcon = 0;
    QFrame* m_balloonWnd = nullptr;
    QLabel* m_balloonTitle = nullptr;
    QLabel* m_balloonText = nullptr;
    QTimer m_balloonTimer;
};
