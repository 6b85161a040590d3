// "Select Icon": picks an image file and previews it, its aspect kept, in the sample frame.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QRect>
#include <QSize>
#include <QString>

class QFrame;
class QLineEdit;
class QPushButton;

namespace qx::editing {
inline constexpr int kTextIconImageFilter = 6396;
}

class CPDE_CMDlg_BrowseImagDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_CMDlg_BrowseImagDlg(IPDE_App* app, PDE_HWND parent);

    // Where an image of `image` pixels is drawn in `area`: at most the area's height and its own
    // height, narrowed to the area's width, the aspect kept, centred.
    static QRect PreviewRect(const QSize& image, const QRect& area);
    // The open box's filter: the lines of the filter text joined, at most 511 characters.
    static QString JoinFilter(const QString& lines);

    void OnBrowse();
    void accept() override;

    QString m_path;

protected:
    // Draws the preview into the sample frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IPDE_App* m_app;
    QLineEdit* m_edit;
    QFrame* m_sample;
    QPushButton* m_ok;
};
