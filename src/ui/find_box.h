// The find box of the main tool pane: a text field and three image buttons (search options,
// find previous, find next) that call the button descriptions of the text-search module.
#pragma once

#include "ui/tool_pane.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QLineEdit;
class IPDE_App;
struct PDE_ToolPaneButtonInfo;

class CPE_FindDlgBtn : public QAbstractButton {
public:
    explicit CPE_FindDlgBtn(QWidget* parent = nullptr);
    // Stores the id and loads the image.
    void SetImage(IPDE_App* app, int id);
    int ImageId() const { return m_imageId; }
    BOOL IsHovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    BOOL m_hover = 0;
    int m_imageId = 0;
    QImage m_image;
};

class CPE_MainToolPaneFindDlg : public QWidget, public IPE_ToolPaneCmdUIUpdater {
public:
    static constexpr int kDialogId = 3385;
    static constexpr int kEditId = 20239;
    static constexpr int kOptionsId = 2935;
    static constexpr int kPreviousId = 2936;
    static constexpr int kNextId = 2937;

    explicit CPE_MainToolPaneFindDlg(IPDE_App* app);
    BOOL Create(QWidget* parent);

    void EnableUI(BOOL enable) override;
    // The field's text when the field is enabled; `out` unchanged otherwise.
    void GetText(QString& out) const;

    // The search module's descriptions, set before Create (owned by the UI manager).
    PDE_ToolPaneButtonInfo* options = nullptr;
    PDE_ToolPaneButtonInfo* findNext = nullptr;
    PDE_ToolPaneButtonInfo* findPrevious = nullptr;

    QLineEdit* Edit() const { return m_edit; }
    CPE_FindDlgBtn* Button(int id) const;
    void OnOptions();
    void OnPrevious();
    void OnNext();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IPDE_App* m_app;
    QLineEdit* m_edit = nullptr;
    CPE_FindDlgBtn* m_buttons[3] = {nullptr, nullptr, nullptr};
};
