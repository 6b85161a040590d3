/*
 * Turns the facts of a signature check into a worded report and shows it beside a status icon. The
 * constructor only builds the widgets. OnInitDialog gathers the facts, has ReportText compose the
 * text and fits the height to it, so the stored report is empty until the dialog is initialised.
 * ReportText is static and works from the facts alone, loading its sentences by string id. The
 * properties button ends the dialog as accepted and leaves a flag for the caller to read.
 */
#include "security/signature/sig_check_status_dlg.h"

#include "host/app.h"
#include "host/lang.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_filler.h"
#include "security/signature/sig_module.h"
#include "security/signature/signature_handler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Without an app this gives an empty string, so a report built that way holds just line breaks and
// the texts carried by the facts themselves.
QString load(IPDE_App* app, int id)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

// Replaces the first "%s" only: "Signed by %s" with "Ann" gives "Signed by Ann". A format without
// the mark comes back unchanged, and the name is then not shown. The name is inserted as plain
// text, so percent signs in it have no effect.
QString withName(QString format, const QString& name)
{
    const qsizetype at = format.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        format.replace(at, 2, name);
    return format;
}

// Stores the id twice, as object name and as dialog control id, and returns the widget with its
// own type so that the call fits into an initialiser list.
template <class W> W* withId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

}  // namespace

// The field and the module are kept as plain pointers and read again in OnInitDialog, so both must
// still exist then. A null module gives the dialog a null app.
CSG_SigCheckStatusDlg::CSG_SigCheckStatusDlg(
    CSG_SignatureF* field, CSG_Module* module, QWidget* parent)
    : CPDE_DialogEx(kSigCheckStatusDlgId, parent, module ? module->GetApp() : nullptr, nullptr,
          QByteArrayLiteral("QelPDF"), 1, 0, 0)
    , m_field(field)
    , m_module(module)
    , m_icon(withId(new CSG_Static(this), 20157))
    , m_text(withId(new QLabel(this), 20158))
{
    setObjectName(QString::number(kSigCheckStatusDlgId));
    setWindowTitle(QStringLiteral("Signature Validation Status"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(360);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* properties = withId(new QPushButton(QStringLiteral("Signature Properties..."), this), 1);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), 2);
    properties->setDefault(true);
    connect(properties, &QPushButton::clicked, this, [this] {
        // Set before accept(), so the flag already holds when the dialog reports that it has
        // finished.
        m_propertiesRequested = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(properties);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

// The state picks the opening sentences; reason, identity, expiry and notes follow in that order.
// For kSigStateInvalid with a reason and no certificates the result is 20032, a blank line, 20030,
// the reason on the next line, a blank line and 20043. Text 20027 is put before the detail lines.
QString CSG_SigCheckStatusDlg::ReportText(IPDE_App* app, const SG_ResultFacts& f)
{
    const QString d = load(app, 20027);
    const QString gap = QStringLiteral("\r\n\r\n");
    // The result ends with the blank line, so a caller appends the next sentence directly. Without
    // certificates it is wholly empty, gap included.
    auto validity = [&] {
        QString out;
        if (!f.hasCertificates)
            return out;
        // VALID only for a trusted signer whose certificate was valid when it signed, and
        // never for a revoked one.
        if (f.revoked) {
            out = load(app, kSigRevokedStatusTextId);
        } else if (f.trusted && !f.expired) {
            if (f.signerFound)
                out = withName(load(app, f.certification ? 20282 : 20025), f.signer);
        } else {
            out = load(app, 20033);
        }
        return out + gap;
    };
    QString text;
    switch (f.state) {
    case kSigStateValid:
        text = validity() + d + load(app, f.certification ? 20283 : 20015);
        break;
    case kSigStateInvalid:
        text = load(app, 20032) + gap + d + load(app, 20030);
        break;
    case kSigStateRangeError:
        text = load(app, 20034) + gap + d + load(app, 20035) + QStringLiteral("\r\n") + d +
            load(app, 20036);
        break;
    case kSigStateValidChanged:
        text = validity() + d + load(app, 20000);
        break;
    case kSigStateUnsafe:
        text = load(app, 20044);
        // Without a handler this one sentence is the whole report; the reason and identity lines
        // below are left out.
        if (!f.hasHandler)
            return text;
        break;
    case kSigStateUnknown:
        // The handler could not check the signature's algorithm: the reason follows.
        if (f.hasHandler && !f.reason.isEmpty())
            text = load(app, 20033);
        break;
    default:
        break;
    }
    // The reason of a broken signature, or the line that unsigned data follows.
    if (!f.reason.isEmpty())
        text += QStringLiteral("\r\n") + d + f.reason;
    if (f.hasCertificates) {
        text += gap + d;
        // The first match wins, so a revoked certificate of the current user gets the revocation
        // text and not 20016 or 20286.
        if (f.revoked)
            text += f.revokedText;
        else if (f.byCurrentUser)
            text += load(app, f.certification ? 20286 : 20016);
        else if (!f.maySign)
            text += load(app, 20037);
        else if (f.trusted)
            text += load(app, 20026);
        else
            text += load(app, 20031);
        // Expiry is added to the identity line and does not replace it: a trusted but expired
        // signer gets 20026 and then 20046.
        if (f.expired)
            text += gap + d + load(app, 20046);
        for (const QString& note : f.notes)
            text += gap + d + note;
    } else {
        text += gap + d + load(app, 20043);
    }
    return text;
}

BOOL CSG_SigCheckStatusDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    IPDE_App* app = GetApp();
    CSG_SignatureV* value = m_field ? m_field->GetSignatureV() : nullptr;
    const SG_ResultFacts facts = SG_ResultFacts::Of(value, app);
    m_report = ReportText(app, facts);
    // replace() works in place, so it is run on a copy and m_report keeps its "\r\n" breaks.
    QString shown = m_report;
    m_text->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The wrapped report is given the height it needs at its width.
    m_text->setMinimumHeight(m_text->heightForWidth(m_text->minimumWidth()));
    adjustSize();
    CSG_PKIVerifyResult* result = value ? value->GetVerifyResult() : nullptr;
    // An unsigned field shows state 1 when prepared for signing, else 0. A signed one shows its
    // result icon only when it is verified and a result exists; a null field, a null value or a
    // missing result ends at state 2, so no null result is read.
    const int kind = m_field && m_field->IsUnsigned()
        ? GetStateIconIndex(m_field->IsPreparedForSigning() ? 1 : 0)
        : (value && value->IsVerified() && result
                  ? GetResultIconIndex(result, value->IsCertification())
                  : GetStateIconIndex(2));
    m_icon->SetBitmap(CSG_FieldCommands::GetIcon(m_module, kind, false));
    return 1;
}
