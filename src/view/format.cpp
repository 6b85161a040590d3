#include "view/format.h"

#include "document/content_provider.h"
#include "host/app.h"
#include "host/lang.h"
#include "view/page_window.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

#include <cstdio>

namespace {

constexpr unsigned kMbIconInformation = 0x40;

QString langText(unsigned id)
{
    QString text;
    LoadLangString(text, qx::host::kProgramSection, id);
    return text;
}

}  // namespace

QString CReader_Format::FormatNumber(double value) const
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%lf", value);
    QString text = QString::fromLatin1(buffer);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString CReader_Format::FormatZoomPercent(double zoom) const
{
    int rounded = int(zoom * 10000);
    if (int(zoom * 100000) % 10 > 4)
        ++rounded;
    return FormatNumber(rounded / 10000.0 * 100) + QLatin1Char('%');
}

QString CReader_Format::FormatPageOfCount(int count, int index) const
{
    return QString::number(index + 1) + QLatin1String(" / ") + QString::number(count);
}

QString CReader_Format::FormatPageOfText(const QString& text, int index) const
{
    return QString::number(index + 1) + QLatin1String(" / ") + text;
}

void CReader_Format::FillZoomComboBox(QComboBox* combo, BOOL withNames) const
{
    if (!combo)
        return;
    for (int i = combo->count() - 1; i >= 0; --i)
        combo->removeItem(i);
    if (withNames) {
        for (unsigned id : {kTextActualSize, kTextFitPage, kTextFitWidth, kTextFitVisible})
            combo->addItem(langText(id));
    }
    IPDE_App* app = qx::host::ProcessApp();
    for (double zoom : qx::view::kZoomSteps) {
        QString text = FormatZoomPercent(zoom);
        if (app)
            app->LocalizeDecimalSeparator(&text, 0);
        combo->addItem(text);
    }
}

QString CReader_Format::NormalizeZoomText(const QString& text, int mode) const
{
    if (mode == 0)
        return {};
    if (text == QLatin1String("Actual Size") || text == QLatin1String("Fit Page") ||
        text == QLatin1String("Fit Width"))
        return {};
    QString number;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            continue;
        }
        if (c == QLatin1Char('.') && mode != 1) {
            // A point counts inside a number only; one followed by anything else is passed over.
            if (i > 0 && i + 1 < text.size() && text.at(i + 1).isDigit())
                number += c;
            continue;
        }
        break;
    }
    QString correction;
    if (!number.isEmpty()) {
        const double value = number.toDouble() / 100;
        if (value <= 0)
            correction = QStringLiteral("8.3");
        else if (value > qx::view::kZoomSteps.back())
            correction = QStringLiteral("6400");
    }
    if (mode == 3 && number.isEmpty()) {
        QString message = langText(kTextZoomRange);
        for (double limit : {qx::view::kZoomSteps.front(), qx::view::kZoomSteps.back()}) {
            const int at = message.indexOf(QLatin1String("%s"));
            if (at >= 0)
                message.replace(at, 2, FormatZoomPercent(limit));
        }
        qx::document::ShowMessageText(message, kMbIconInformation);
        return {};
    }
    if (mode == 2 && (number.isEmpty() || !correction.isEmpty()))
        return correction;
    return number;
}

bool qx::view::ZoomChoiceOfText(const QString& text, int nameIndex, int* zoomMode, double* zoom)
{
    static constexpr int kNameModes[] = {2, 3, 4, 7};
    if (nameIndex >= 0 && nameIndex < 4) {
        *zoomMode = kNameModes[nameIndex];
        *zoom = 1.0;
        return true;
    }
    QString typed = text.trimmed();
    if (IPDE_App* app = qx::host::ProcessApp())
        app->LocalizeDecimalSeparator(&typed, 1);
    const CReader_Format format;
    if (format.NormalizeZoomText(typed, 3).isEmpty())
        return false;
    const double percent = format.NormalizeZoomText(typed, 2).toDouble();
    *zoomMode = 1;
    *zoom = std::clamp(percent / 100.0, kZoomSteps.front(), kZoomSteps.back());
    return true;
}

bool qx::view::RunZoomComboDialog(QWidget* parent, double currentZoom, int* zoomMode, double* zoom)
{
    QDialog dialog(parent);
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("zoomCombo"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    const CReader_Format format;
    format.FillZoomComboBox(combo, 1);
    QString current = format.FormatZoomPercent(currentZoom);
    if (IPDE_App* app = qx::host::ProcessApp())
        app->LocalizeDecimalSeparator(&current, 0);
    combo->setCurrentText(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(combo);
    layout->addWidget(buttons);
    while (dialog.exec() == QDialog::Accepted) {
        const QString text = combo->currentText();
        const int index = combo->findText(text);
        if (ZoomChoiceOfText(text, index >= 0 && index < 4 ? index : -1, zoomMode, zoom))
            return true;
    }
    return false;
}
