#include "forms/widget.h"

#include "annot/note/popup_hint.h"
#include "document/action_handler.h"
#include "document/core_annot.h"
#include "forms/appearance.h"
#include "forms/base_form.h"
#include "forms/inter_form.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/text_string.h"
#include "view/page_view.h"
#include "widgets/appearance_stream.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

using qx::pdfcore::Object;

namespace {

COLORREF colorRefOf(const CPWL_WidgetColor& color)
{
    int type = 0;
    float r = 0, g = 0, b = 0;
    ConvertColorToRGB(color, type, r, g, b);
    return MakeColorRef(int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f));
}

}  // namespace

CBF_Widget::CBF_Widget(
    CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page, CBF_InterForm* form, IBaseForm* service)
    : CPDE_Annot(coreAnnot, page)
    , m_service(service)
    , m_form(form)
    , m_document(page ? page->GetDocument() : nullptr)
{}

CBF_Widget::~CBF_Widget()
{
    CloseHint();
}

// ---- Control and field ----

CPDF_FormControl* CBF_Widget::FindFormControl(CPDF_InterForm* form, const Object& widget)
{
    if (!form || !widget.isDictionary())
        return nullptr;
    if (CPDF_FormControl* control = form->controlByWidget(widget))
        return control;
    return form->addControl(widget);
}

CPDF_FormControl* CBF_Widget::GetFormControl()
{
    return m_form ? FindFormControl(m_form->GetInterForm(), GetAnnotDict()) : nullptr;
}

CPDF_FormField* CBF_Widget::GetFormField()
{
    CPDF_FormControl* control = GetFormControl();
    return control ? control->field() : nullptr;
}

int CBF_Widget::GetFieldType()
{
    CPDF_FormField* field = GetFormField();
    return field ? int(field->type()) : 0;
}

QByteArray CBF_Widget::GetTypeName()
{
    static const char* const names[] = {"", "PushButton", "CheckBox", "RadioButton", "ComboBox",
        "ListBox", "TextField", "Signature"};
    const int kind = GetFieldType();
    return kind >= 0 && kind <= 7 ? QByteArray(names[kind]) : QByteArray();
}

int CBF_Widget::GetFieldFlags()
{
    CPDF_FormField* field = GetFormField();
    return field ? field->flags() : 0;
}

int CBF_Widget::GetMEOptions()
{
    return int(GetAnnotDict().get("MEOptions").toInt(0));
}

void CBF_Widget::GetFieldFullName(QString* out)
{
    CPDF_FormField* field = GetFormField();
    *out = field ? field->fullName() : QString();
}

void CBF_Widget::RenameField(const QString& name)
{
    CPDF_FormControl* control = GetFormControl();
    if (!control || !m_form)
        return;
    CPDF_InterForm* form = m_form->GetInterForm();
    for (int i = 0; i < form->countFields(); ++i) {
        CPDF_FormField* f = form->field(i);
        if (f->type() == qx::pdfcore::kFieldSignature && f->fullName() == name)
            return;
    }
    m_form->RenameControl(control, name);
}

QString CBF_Widget::GetValue()
{
    CPDF_FormField* field = GetFormField();
    return field ? field->value() : QString();
}

int CBF_Widget::GetMaxLen()
{
    CPDF_FormField* field = GetFormField();
    return field ? field->maxLen() : 0;
}

int CBF_Widget::GetAlignment()
{
    CPDF_FormControl* control = GetFormControl();
    return control ? control->alignment() : 0;
}

BOOL CBF_Widget::IsChecked()
{
    CPDF_FormControl* control = GetFormControl();
    return control && control->isChecked() ? 1 : 0;
}

#define QX_FIELD_CALL(expr, fallback)                                                              \
    CPDF_FormField* field = GetFormField();                                                        \
    return field ? (expr) : (fallback)

int CBF_Widget::CountOptions()
{
    QX_FIELD_CALL(field->countOptions(), 0);
}
QString CBF_Widget::GetOptionLabel(int index)
{
    QX_FIELD_CALL(field->optionLabel(index), QString());
}
QString CBF_Widget::GetOptionValue(int index)
{
    QX_FIELD_CALL(field->optionValue(index), QString());
}
BOOL CBF_Widget::IsOptionSelected(int index)
{
    QX_FIELD_CALL(field->isOptionSelected(index) ? 1 : 0, 0);
}
int CBF_Widget::CountSelectedOptions()
{
    QX_FIELD_CALL(field->countSelectedOptions(), 0);
}
int CBF_Widget::GetSelectedIndex(int n)
{
    QX_FIELD_CALL(field->selectedIndex(n), -1);
}
int CBF_Widget::GetTopVisibleIndex()
{
    QX_FIELD_CALL(field->topVisibleIndex(), 0);
}
QString CBF_Widget::GetAlternateName()
{
    QX_FIELD_CALL(field->alternateName(), QString());
}
#undef QX_FIELD_CALL

void CBF_Widget::SetTopVisibleIndex(int index)
{
    if (CPDF_FormField* field = GetFormField())
        field->setTopVisibleIndex(index);
}

void CBF_Widget::ClearSelection(bool notify)
{
    if (CPDF_FormField* field = GetFormField())
        field->clearSelection(notify);
}

void CBF_Widget::SetOptionSelection(int index, bool selected, bool notify)
{
    if (CPDF_FormField* field = GetFormField())
        field->setOptionSelection(index, selected, notify);
}

void CBF_Widget::SetRotation(int degrees)
{
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    if (!dict.get("MK").isDictionary())
        dict.set("MK", Object::newDictionary(dict.document()));
    dict.get("MK").set("R", Object::integer(degrees));
}

QString CBF_Widget::GetNormalCaption()
{
    return GetAnnotDict().get("MK").get("CA").toText();
}

void CBF_Widget::CheckControl(bool checked, bool notify)
{
    CPDF_FormControl* control = GetFormControl();
    if (!control)
        return;
    CPDF_FormField* field = control->field();
    field->checkControl(field->controlIndex(control), checked, notify);
    if (!IsAppearanceValid(0))
        ResetAppearanceWithValue();
}

void CBF_Widget::GetDisplayValue(QString* value, BOOL* formatted)
{
    CPDF_FormField* field = GetFormField();
    BOOL isFormatted = 0;
    *value = field && m_form ? m_form->GetDisplayValue(field, 0, &isFormatted) : QString();
    if (formatted)
        *formatted = isFormatted;
}

void CBF_Widget::SetFieldValue(const QString& value, bool notify, const QByteArray& richText)
{
    CPDF_FormField* field = GetFormField();
    if (!field)
        return;
    QString text;
    text.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\r') && text.endsWith(QLatin1Char('\r')))
            text += QLatin1Char(' ');
        text += c;
    }
    field->setValue(text, notify);
    if (!IsRichText())
        return;
    const QString rv = richText.isEmpty() ? text : QString::fromUtf8(richText);
    Object dict = field->dictionary();
    dict.set("RV", Object::textString(rv));
}

void CBF_Widget::ResetFieldAppearances(BOOL changed)
{
    if (CPDF_FormField* field = GetFormField(); field && m_form)
        m_form->ResetFieldAppearance(field, nullptr, changed);
}

void CBF_Widget::InvalidateFieldWidgets()
{
    if (CPDF_FormField* field = GetFormField(); field && m_form)
        m_form->UpdateField(field);
}

// ---- Geometry and look ----

int CBF_Widget::GetRotation()
{
    return qx::forms::WidgetRotation(GetAnnotDict());
}

CPDE_Annot::Rect CBF_Widget::GetRotatedRect()
{
    return qx::forms::WidgetRotatedRect(GetAnnotDict());
}

CPDE_Annot::Matrix CBF_Widget::GetMatrix()
{
    return qx::forms::WidgetMatrix(GetAnnotDict());
}

CPDE_Annot::Rect CBF_Widget::GetClientRect()
{
    return qx::forms::WidgetClientRect(GetAnnotDict());
}

CPWL_WidgetColor CBF_Widget::GetBorderPWLColor()
{
    return qx::forms::ColorOfArray(GetAnnotDict().get("MK").get("BC"));
}

CPWL_WidgetColor CBF_Widget::GetFillPWLColor()
{
    return qx::forms::ColorOfArray(GetAnnotDict().get("MK").get("BG"));
}

BOOL CBF_Widget::GetBorderColor(COLORREF* out)
{
    const CPWL_WidgetColor color = GetBorderPWLColor();
    if (color.nColorType == COLORTYPE_TRANSPARENT)
        return 0;
    *out = colorRefOf(color);
    return 1;
}

BOOL CBF_Widget::GetFillColor(COLORREF* out)
{
    const CPWL_WidgetColor color = GetFillPWLColor();
    if (color.nColorType == COLORTYPE_TRANSPARENT)
        return 0;
    *out = colorRefOf(color);
    return 1;
}

CPWL_WidgetColor CBF_Widget::GetTextPWLColor()
{
    CPDF_FormControl* control = GetFormControl();
    const qx::forms::DefaultAppearance da =
        qx::forms::ParseDefaultAppearance(control ? control->defaultAppearance() : QByteArray());
    return da.hasColor ? da.color : CPWL_WidgetColor(COLORTYPE_GRAY, 0);
}

QByteArray CBF_Widget::GetDAFontName()
{
    CPDF_FormControl* control = GetFormControl();
    return control ? qx::forms::ParseDefaultAppearance(control->defaultAppearance()).fontName
                   : QByteArray();
}

float CBF_Widget::GetFontSize()
{
    CPDF_FormControl* control = GetFormControl();
    return control ? qx::forms::ParseDefaultAppearance(control->defaultAppearance()).fontSize : 0;
}

QByteArray CBF_Widget::GetBackgroundAppStream()
{
    const CPWL_WidgetColor fill = GetFillPWLColor();
    return fill.nColorType == COLORTYPE_TRANSPARENT ? QByteArray()
                                                    : GetRectFillAppStream(GetRotatedRect(), fill);
}

QByteArray CBF_Widget::GetBorderAppStream()
{
    const qx::forms::BorderParams b = qx::forms::WidgetBorder(GetAnnotDict(), false);
    return ::GetBorderAppStream(
        GetRotatedRect(), b.width, b.color, b.leftTop, b.rightBottom, b.style, b.dash);
}

Object CBF_Widget::GetAppearanceStream(const QByteArray& type, const QByteArray& state)
{
    Object entry = GetAnnotDict().get("AP").get(type.toStdString());
    if (!state.isEmpty())
        entry = entry.isStream() ? Object() : entry.get(state.toStdString());
    return entry.isStream() ? entry : Object();
}

void CBF_Widget::RemoveAppearance(const QByteArray& type)
{
    Object ap = GetAnnotDict().get("AP");
    if (ap.isDictionary())
        ap.remove(type.toStdString());
}

void CBF_Widget::AddImageToAppearance(const QByteArray& type, const Object& image)
{
    qx::forms::AddImageToAppearance(GetAnnotDict(), type, image);
}

BOOL CBF_Widget::IsAppearanceValid(int mode)
{
    Object ap = GetAnnotDict().get("AP");
    if (!ap.isDictionary())
        return 0;
    const char* type = mode == 1 ? "R" : mode == 2 ? "D" : "N";
    Object entry = ap.get(type);
    if (entry.isNull())
        entry = ap.get("N");
    if (entry.isNull())
        return 0;
    switch (GetFieldType()) {
    case qx::pdfcore::kFieldCheckBox:
    case qx::pdfcore::kFieldRadioButton: {
        const std::string as = GetAnnotDict().get("AS").toName();
        return entry.isDictionary() && !entry.isStream() && !as.empty() && entry.get(as).isStream()
            ? 1
            : 0;
    }
    case qx::pdfcore::kFieldPushButton:
    case qx::pdfcore::kFieldComboBox:
    case qx::pdfcore::kFieldListBox:
    case qx::pdfcore::kFieldText:
    case qx::pdfcore::kFieldSignature:
        return entry.isStream() ? 1 : 0;
    default:
        return 1;
    }
}

// ---- CPDE_Annot ----

Object CBF_Widget::GetAAction(int trigger)
{
    if (trigger >= 0 && trigger <= 9)
        return CPDE_Annot::GetAAction(trigger);
    if (trigger >= 12 && trigger <= 15) {
        CPDF_FormField* field = GetFormField();
        Object aa = field ? field->additionalActions() : Object();
        if (aa.isDictionary()) {
            static const char* const keys[] = {"K", "F", "V", "C"};
            Object action = aa.get(keys[trigger - 12]);
            return action.isDictionary() ? action : Object();
        }
        return CPDE_Annot::GetAAction(trigger);
    }
    return {};
}

BOOL CBF_Widget::HasAppearance()
{
    const int xfa = m_document ? m_document->GetXFAType() : 0;
    if (xfa != 0 && xfa != 2 && xfa != -1)
        return 1;
    return CPDE_Annot::HasAppearance();
}

BOOL CBF_Widget::IsAppearanceShared(int objectNumber)
{
    qx::pdfcore::Document* doc = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!doc || objectNumber <= 0)
        return 0;
    const Object stream = qx::pdfcore::objectByNumber(*doc, objectNumber);
    return qx::forms::IsStreamShared(
               m_service, m_form ? m_form->GetInterForm() : nullptr, doc, stream)
        ? 1
        : 0;
}

BOOL CBF_Widget::IsSameRadioGroup(CPDE_Annot* other)
{
    auto* widget = dynamic_cast<CBF_Widget*>(other);
    if (!widget || other->GetSubtype() != "Widget")
        return 0;
    return GetFieldType() == qx::pdfcore::kFieldRadioButton &&
            widget->GetFieldType() == qx::pdfcore::kFieldRadioButton &&
            GetFormField() == widget->GetFormField()
        ? 1
        : 0;
}

BOOL CBF_Widget::DrawAppearance(
    QPainter* device, const Matrix& matrix, int mode, const ViewerRenderOptions* options)
{
    const int kind = GetFieldType();
    if (device && mode == 0 &&
        (kind == qx::pdfcore::kFieldCheckBox || kind == qx::pdfcore::kFieldRadioButton) &&
        !IsAppearanceValid(0)) {
        const Rect r = GetRect();
        QPainterPath path;
        const auto p0 = matrix.map(qx::pdfcore::Point {r.x0, r.y0}),
                   p1 = matrix.map(qx::pdfcore::Point {r.x1, r.y0});
        const auto p2 = matrix.map(qx::pdfcore::Point {r.x1, r.y1}),
                   p3 = matrix.map(qx::pdfcore::Point {r.x0, r.y1});
        path.moveTo(p0.x, p0.y);
        path.lineTo(p1.x, p1.y);
        path.lineTo(p2.x, p2.y);
        path.lineTo(p3.x, p3.y);
        path.closeSubpath();
        device->save();
        device->setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 0));
        device->setBrush(Qt::NoBrush);
        device->drawPath(path);
        device->restore();
        return 1;
    }
    const BOOL drawn = CPDE_Annot::DrawAppearance(device, matrix, mode, options);
    if (device && kind == qx::pdfcore::kFieldComboBox && GetPage() && GetPage()->GetPDFPage()) {
        // The drop button: gray face with a black triangle over the client rectangle's edge.
        Rect client = GetClientRect();
        if (GetMEOptions())
            client.x1 = std::min(client.x1, client.x0 + 13);
        else
            client.x0 = std::max(client.x0, client.x1 - 13);
        const Rect r = GetRect();
        const Matrix toPage = Matrix::concat(GetMatrix(), Matrix::translate(r.x0, r.y0));
        const Matrix full = Matrix::concat(toPage, matrix);
        auto pt = [&](float x, float y) {
            const auto p = full.map(qx::pdfcore::Point {x, y});
            return QPointF(p.x, p.y);
        };
        QPainterPath face;
        face.moveTo(pt(client.x0, client.y0));
        face.lineTo(pt(client.x1, client.y0));
        face.lineTo(pt(client.x1, client.y1));
        face.lineTo(pt(client.x0, client.y1));
        face.closeSubpath();
        const float cx = (client.x0 + client.x1) / 2, cy = (client.y0 + client.y1) / 2;
        QPainterPath arrow;
        arrow.moveTo(pt(cx - 3, cy + 1.5f));
        arrow.lineTo(pt(cx + 3, cy + 1.5f));
        arrow.lineTo(pt(cx, cy - 1.5f));
        arrow.closeSubpath();
        device->save();
        device->fillPath(face, QColor(0xC0, 0xC0, 0xC0));
        device->fillPath(arrow, Qt::black);
        device->restore();
    }
    return drawn;
}

// ---- Actions and tooltip ----

BOOL CBF_Widget::HasAAction(int trigger)
{
    return GetAAction(trigger).isDictionary() ? 1 : 0;
}

namespace {
PDE_FieldActionData* g_runningAction = nullptr;
}

PDE_FieldActionData* CBF_Widget::RunningActionData()
{
    return g_runningAction;
}

BOOL CBF_Widget::OnAAction(int trigger, PDE_FieldActionData* data)
{
    const Object action = GetAAction(trigger);
    if (!action.isDictionary() || !m_service || !m_service->GetApp())
        return 0;
    CPDE_ActionHandler* handler = m_service->GetApp()->GetActionHandler();
    if (!handler)
        return 0;
    PDE_FieldActionData* outer = g_runningAction;
    g_runningAction = data;
    const BOOL answer = handler->DoTriggeredAction(
        action, trigger, m_document, m_document ? m_document->GetCurrentDocView() : nullptr);
    g_runningAction = outer;
    return answer;
}

void CBF_Widget::DrawHighlight(const PDE_AnnotDrawArgs& args)
{
    if (!m_service || !m_service->IsHighlightFields() || !m_document || !args.pageView)
        return;
    if (!m_document->CheckPermission(0x20 | 0x08 | 0x100))
        return;
    const COLORREF color = (GetFieldFlags() & qx::pdfcore::kFieldFlagRequired)
        ? m_service->GetRequiredFieldColor()
        : m_service->GetHighlightColor();
    const QColor rgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    IntRect device;
    args.pageView->PageRectToDevice(GetRect(), &device);
    QRect rect(QPoint(std::min(device.x0, device.x1), std::min(device.y0, device.y1)),
        QPoint(std::max(device.x0, device.x1) - 1, std::max(device.y0, device.y1) - 1));
    // The colour darkens what is beneath on the window's own painter, then a translucent coat
    // goes onto the render device.
    if (args.dc && args.dc != args.device) {
        args.dc->save();
        args.dc->resetTransform();
        args.dc->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        args.dc->fillRect(rect, rgb);
        args.dc->restore();
    }
    if (QPainter* painter = args.device) {
        painter->save();
        painter->resetTransform();
        if (painter->hasClipping())
            rect = rect.intersected(painter->clipBoundingRect().toAlignedRect());
        QColor coat = rgb;
        coat.setAlpha(100);
        painter->fillRect(rect, coat);
        painter->restore();
    }
}

void CBF_Widget::ShowHint(IPDE_PageView* pageView, const QPoint& point, const QString& text)
{
    QString hint = text;
    if (hint.isEmpty())
        hint = GetAlternateName();
    const int kind = GetFieldType();
    if (hint.isEmpty() && kind != qx::pdfcore::kFieldCheckBox &&
        kind != qx::pdfcore::kFieldRadioButton)
        hint = GetNormalCaption();
    if (hint.isEmpty() || m_hint || !pageView)
        return;
    m_hint = CreatePopupHint(m_service ? m_service->GetApp() : nullptr, pageView->GetWindow());
    if (!m_hint)
        return;
    m_hint->SetText(hint);
    m_hint->SetPosition(point + QPoint(0, 20));
    m_hint->SetRightToLeft(GetMEOptions() != 0);
    m_hint->Show(true);
}

void CBF_Widget::CloseHint()
{
    if (m_hint) {
        DestroyPopupHint(m_hint);
        m_hint = nullptr;
    }
}

// ---- Appearance ----

void CBF_Widget::ResetAppearance(const QString* value, BOOL changed)
{
    ++m_appearanceAge;
    if (changed)
        ++m_valueAge;
    qx::forms::BuildContext context;
    context.form = m_form ? m_form->GetInterForm() : nullptr;
    context.service = m_service;
    context.document = m_document ? m_document->GetPDFDocument() : nullptr;
    context.page = GetPage();
    context.widget = GetAnnotDict();
    const int kind = GetFieldType();
    const Object mk = GetAnnotDict().get("MK");
    if (kind == qx::pdfcore::kFieldText && !value && GetValue().isEmpty() && !mk.contains("BC") &&
        !mk.contains("BG") && !HasAppearance() && context.document) {
        // Nothing to show: an empty normal appearance.
        WriteAnnotAppearanceStream(
            *context.document, context.widget, "N", GetRotatedRect(), GetMatrix(), {}, {}, 0);
    } else {
        qx::forms::BuildWidgetAppearance(context, kind, value, changed != 0);
    }
    ClearCachedAppearance();
}

void CBF_Widget::ResetAppearanceWithValue()
{
    const int kind = GetFieldType();
    if (kind == qx::pdfcore::kFieldComboBox || kind == qx::pdfcore::kFieldText) {
        QString value;
        BOOL formatted = 0;
        GetDisplayValue(&value, &formatted);
        ResetAppearance(formatted ? &value : nullptr, 1);
    } else {
        ResetAppearance(nullptr, 0);
    }
}

void CBF_Widget::BuildSignatureAppearance()
{
    qx::forms::BuildContext context;
    context.form = m_form ? m_form->GetInterForm() : nullptr;
    context.service = m_service;
    context.document = m_document ? m_document->GetPDFDocument() : nullptr;
    context.page = GetPage();
    context.widget = GetAnnotDict();
    qx::forms::BuildSignatureAppearance(context);
}
