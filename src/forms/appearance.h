// Appearance streams of form-field widgets, built from the PDF dictionaries alone (so they serve
// widgets without widget objects too): the look of a widget (rotation, rectangles, border and
// colours, default appearance), the edit engine's text as content, the push-button layout, and
// the six builders with the shared-stream rule and the font resources.
#pragma once

#include "pdfcore/form.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "widgets/edit_app_stream.h"
#include "widgets/widget_color.h"

#include <QByteArray>
#include <QString>

#include <set>

class IBaseForm;
class IFX_Edit;
class IPDE_PEPage;
class IPWL_FontMap;

namespace qx::forms {

using pdfcore::Matrix;
using pdfcore::Object;
using pdfcore::Rect;

// ---- The look of a widget dictionary ----

// /MK /R modulo 360; else from the /Matrix of /AP /N; 0 when neither says.
int WidgetRotation(const Object& widget);
Rect WidgetRotatedRect(const Object& widget);
Matrix WidgetMatrix(const Object& widget);
// A colour array of /MK (or of a default appearance): transparent when missing or empty.
CPWL_WidgetColor ColorOfArray(const Object& array);

// The default appearance string of a widget: its font resource name, size and fill colour.
struct DefaultAppearance {
    QByteArray fontName;
    float fontSize = 0;
    CPWL_WidgetColor color;  // transparent when the string sets none
    bool hasColor = false;
};
DefaultAppearance ParseDefaultAppearance(const QByteArray& da);
// The index in `map` of the font the widget's appearance uses: the map's choice for the
// widget, else the font of that name added to the map, else Helvetica.
int WidgetFontIndex(IPWL_FontMap* map, const Object& widget, const QByteArray& fontName);

// The border of a widget for normal and pushed ("down") appearances.
struct BorderParams {
    float width = 0;
    int style = 0;  // 0 solid, 1 dashed, 2 bevelled, 3 inset, 4 underline
    CPWL_WidgetColor color;
    CPWL_WidgetColor leftTop;
    CPWL_WidgetColor rightBottom;
    CPWL_DashPattern dash;
};
BorderParams WidgetBorder(const Object& widget, bool pushed);
// The rotated rectangle shrunk by the border width (doubled for bevelled and inset).
Rect WidgetClientRect(const Object& widget);

// ---- Builders ----

struct BuildContext {
    pdfcore::InterForm* form = nullptr;
    IBaseForm* service = nullptr;
    pdfcore::Document* document = nullptr;
    IPDE_PEPage* page = nullptr;
    Object widget;
};

void BuildPushButtonAppearance(const BuildContext& context, bool shared);
void BuildCheckBoxAppearance(const BuildContext& context, bool shared);
void BuildRadioButtonAppearance(const BuildContext& context, bool shared);
void BuildComboBoxAppearance(const BuildContext& context, const QString* value, bool shared);
void BuildListBoxAppearance(const BuildContext& context, bool shared);
void BuildTextFieldAppearance(
    const BuildContext& context, const QString* value, bool shared, bool reserved = false);
// The builder of the field kind (the push-button, check-box, radio-button and list-box
// builders without a value and with sharing respected; combo boxes and text fields with the
// value, `changed` deciding the sharing).
void BuildWidgetAppearance(
    const BuildContext& context, int kind, const QString* value, bool changed);
// The placeholder of a signature field.
void BuildSignatureAppearance(const BuildContext& context);
// Lists `image` in the resources of the widget's /AP `type` stream under its /Name ("IMG"
// without one).
void AddImageToAppearance(const Object& widget, const QByteArray& type, const Object& image);

// Whether more than one widget of the document uses the stream: the module's counts when it
// keeps them for the document, else a walk of every control's /AP.
bool IsStreamShared(IBaseForm* service, pdfcore::InterForm* form, pdfcore::Document* document,
    const Object& stream);
// Adds one to `counts` for every stream under the widget's /AP.
void CountAppearanceStreams(const Object& widget, std::map<int, int>& counts);

}  // namespace qx::forms
