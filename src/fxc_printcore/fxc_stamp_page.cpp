/*
 * Turns the sheet's paper into a one-page preview and keeps number edits within their limits.
 * Lengths travel as tenths of a millimetre: CurrentPaper reads them from the controls or the
 * device mode, MakePreviewDocument converts them to points, and ShowPreview sizes the label and
 * has RenderPreview draw the page. No state is kept between calls; the caller holds the paper and
 * the document. A failed preview comes back as an empty document or a null image, not as an
 * exception.
 */
#include "fxc_printcore/fxc_stamp_page.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_page_format.h"

#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx::fxc {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

FXC_Paper CurrentPaper(IFXC_CoreModule* core)
{
    FXC_Paper paper;
    if (!core)
        return paper;
    if (FXC_DEVMODE* dm = core->GetDevMode()) {
        paper.orientation = dm->pub.dmOrientation == 2 ? 2 : 1;
        if (dm->pub.dmPaperWidth > 0)
            paper.width = dm->pub.dmPaperWidth;
        if (dm->pub.dmPaperLength > 0)
            paper.height = dm->pub.dmPaperLength;
    }
    // An existing Layout window overrides all three values, because its controls may hold choices
    // not yet applied to the device mode. An edit that is missing or holds no number gives 0, not
    // the earlier value.
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    HWND layout = sheet ? sheet->GetPageWindow(kLayoutPage) : nullptr;
    if (!layout)
        return paper;
    auto* unit = qobject_cast<QComboBox*>(GetDlgItem(layout, 1807));
    const int factors[] = {254, 100, 10};
    const int index = unit ? std::clamp(unit->currentIndex(), 0, 2) : 0;
    auto value = [&](int id) {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(layout, id));
        // 8.5 in an edit shown in inches gives 8.5 * 254 = 2159; a fraction is cut off, not
        // rounded.
        return edit ? int(edit->text().toDouble() * factors[index]) : 0;
    };
    paper.height = value(1814);
    paper.width = value(1815);
    auto* portrait = qobject_cast<QAbstractButton*>(GetDlgItem(layout, 1816));
    paper.orientation = portrait && portrait->isChecked() ? 1 : 2;
    return paper;
}

bool GeneralPageForbidsStamps(IFXC_CoreModule* core)
{
    IFXC_PropertySheet* sheet = core ? core->GetPropertySheet() : nullptr;
    HWND general = sheet ? sheet->GetPageWindow(kGeneralPage) : nullptr;
    if (!general)
        return false;
    auto* pdfa = qobject_cast<QAbstractButton*>(GetDlgItem(general, 1712));
    if (pdfa && pdfa->isChecked())
        return true;
    auto* version = qobject_cast<QComboBox*>(GetDlgItem(general, 1717));
    // The list counts down from 17, so entry 4 gives 13 and is the first to forbid stamps; no
    // selection (-1) forbids nothing.
    return version && version->currentIndex() >= 0 && 17 - version->currentIndex() < 14;
}

double UnitFactor(int unit)
{
    return unit == 1 ? 100 : unit == 2 ? 10 : 254;
}

QString UnitShortName(int unit)
{
    CFXC_PrintModule* module = GetPrintModule();
    // Inch has no short string of its own: 2201 serves both names. A missing module or an empty
    // string falls back to the built-in text.
    const int id = unit == 1 ? 2204 : unit == 2 ? 2205 : 2201;
    const QString text = module ? module->Resources().String(id) : QString();
    if (!text.isEmpty())
        return text;
    return unit == 1 ? QStringLiteral("cm")
        : unit == 2  ? QStringLiteral("mm")
                     : QStringLiteral("Inch");
}

QString UnitName(int unit)
{
    CFXC_PrintModule* module = GetPrintModule();
    const QString text =
        module ? module->Resources().String(2201 + std::clamp(unit, 0, 2)) : QString();
    if (!text.isEmpty())
        return text;
    return unit == 1 ? QStringLiteral("Centimeter")
        : unit == 2  ? QStringLiteral("Millimeter")
                     : QStringLiteral("Inch");
}

double PaperInUnit(int tenths, int unit)
{
    // An A4 width of 2100 gives 8.27 inches, 21 cm or 210 mm.
    return unit == 0 ? tenths / 10.0 / 25.4 : unit == 1 ? tenths / 100.0 : tenths / 10.0;
}

QString FilterNumber(const QString& text, bool withPoint)
{
    QString out;
    bool point = false;
    // The minus sign counts only at index 0 of the unfiltered text, so "a-5" becomes "5"; a second
    // point is dropped, so "1.2.3" becomes "1.23". The test against 128 keeps out digits of other
    // scripts, which isDigit accepts.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == u'-' && i == 0)
            out += c;
        else if (c == u'.' && withPoint && !point) {
            point = true;
            out += c;
        }
    }
    return out;
}

bool ApplyNumberFilter(QLineEdit* edit, bool withPoint)
{
    if (!edit)
        return false;
    const QString filtered = FilterNumber(edit->text(), withPoint);
    if (filtered == edit->text())
        return false;
    // setText moves the caret to the end, so its old place is read first. setText also emits
    // textChanged, but a filtered text passes the filter unchanged, so a handler that calls this
    // again stops at the comparison above.
    const int caret = edit->cursorPosition();
    edit->setText(filtered);
    edit->setCursorPosition(std::max(0, caret - 1));
    return true;
}

double CheckLengthEdit(QLineEdit* edit, double limit)
{
    if (!edit)
        return 0;
    const QString text = edit->text();
    double value = text.toDouble();
    bool limited = false;
    // An empty edit counts as 0 but is not rewritten, so it can be cleared before a new number is
    // typed. A negative value does become "0.00".
    if (text.isEmpty() || value < -0.000001) {
        value = 0;
        limited = !text.isEmpty();
    } else if (value > limit + 0.000001) {
        value = limit;
        limited = true;
    }
    const QString shown = QString::asprintf("%.2f", value);
    if (limited && shown != text) {
        const QSignalBlocker block(edit);
        edit->setText(shown);
    }
    return value;
}

int CheckIntEdit(QLineEdit* edit, int low, int high, int empty)
{
    if (!edit)
        return empty;
    const QString text = edit->text();
    // A lone minus sign gives the substitute value too, yet stays in the edit, since it may be the
    // start of a negative number.
    if (text.isEmpty() || text == QLatin1String("-")) {
        if (text.isEmpty()) {
            const QSignalBlocker block(edit);
            edit->setText(QString::number(empty));
        }
        return empty;
    }
    int value = text.toInt();
    if (value < low || value > high) {
        value = std::clamp(value, low, high);
        const QSignalBlocker block(edit);
        edit->setText(QString::number(value));
    }
    return value;
}

QWidget* MakeSpinButtons(QWidget* parent, int id, const QString& name)
{
    auto* pair = new QWidget(parent);
    SetDlgCtrlID(pair, id);
    auto* layout = new QVBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int up = 1; up >= 0; --up) {
        auto* button = new QToolButton(pair);
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(16, 11);
        // ConnectSpinButtons tells the two buttons apart by these object names, so both places
        // must use the same ones.
        button->setObjectName(up ? QStringLiteral("up") : QStringLiteral("down"));
        button->setToolTip((up ? QStringLiteral("Increase ") : QStringLiteral("Decrease ")) + name);
        button->setAccessibleName(button->toolTip());
        layout->addWidget(button);
    }
    return pair;
}

void ConnectSpinButtons(QWidget* spin, std::function<void(int)> step)
{
    if (!spin)
        return;
    for (auto* button : spin->findChildren<QToolButton*>()) {
        const int delta = button->objectName() == QLatin1String("up") ? 1 : -1;
        QObject::connect(button, &QToolButton::clicked, spin, [step, delta] { step(delta); });
    }
}

Document MakePreviewDocument(const FXC_Paper& paper)
{
    // 254 tenths make one inch of 72 points: A4 becomes about 595.28 by 841.89. The paper's width
    // and height describe the upright sheet, so landscape swaps them here.
    float w = float(paper.width / 254.0 * 72);
    float h = float(paper.height / 254.0 * 72);
    if (paper.orientation == 2)
        std::swap(w, h);
    try {
        Document document = Document::createBlank();
        qx::pdfcore::insertBlankPage(document, 0, {0, 0, w, h});
        Object page = qx::pdfcore::pageDictionary(document, 0);
        auto box = [&] {
            Object a = Object::newArray(document);
            for (float v : {0.0f, 0.0f, w, h})
                a.append(Object::real(v));
            return a;
        };
        page.set("CropBox", box());
        page.set("ArtBox", box());
        page.set("Resources", Object::newDictionary(document));
        return document;
    } catch (...) {
        return {};
    }
}

QImage RenderPreview(const Document& document, int width)
{
    if (document.isNull() || width <= 0)
        return {};
    try {
        const qx::pdfcore::Rect box = qx::pdfcore::pageBox(document, 0, qx::pdfcore::PageBox::Crop);
        if (box.width() <= 0)
            return {};
        const float zoom = float(width) / box.width();
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(document, 0, zoom);
        QImage image = qx::pdfcore::toQImage(
            qx::pdfcore::renderPage(document, 0, options), QImage::Format_RGB32)
                           .copy();
        QPainter painter(&image);
        painter.setPen(Qt::black);
        // drawRect paints its right and bottom lines at x + width and y + height, hence the 1
        // taken off to keep them inside the image.
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
        return image;
    } catch (...) {
        return {};
    }
}

void ShowPreview(QLabel* preview, const FXC_Paper& paper, const Document& document)
{
    if (!preview)
        return;
    QWidget* group = preview->parentWidget();
    // Without a parent the area is 160 by 200 pixels. In a group 212 wide and 224 high it is 200
    // by 200, and upright A4 gets a label of 101 by 144: 194 * 0.525 and 194 * 0.7425, cut to
    // whole pixels.
    const int availableWidth = group ? std::max(40, group->width() - 12) : 160;
    const int availableHeight = group ? std::max(40, group->height() - 24) : 200;
    double pw = paper.width;
    double ph = paper.height;
    if (paper.orientation == 2)
        std::swap(pw, ph);
    // Against a 400 mm reference, so that a larger paper fills the area and a smaller one less.
    const int width = std::max(20, int((availableWidth - 6) * std::min(1.0, pw / 4000)));
    const int height = std::max(20, int((availableHeight - 6) * std::min(1.0, ph / 4000)));
    preview->setFixedSize(width, height);
    const QImage image = RenderPreview(document, width);
    preview->setPixmap(QPixmap::fromImage(image));
}

}  // namespace qx::fxc
