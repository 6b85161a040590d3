/*
 * Fills a read-only dialog about one signature field: a status line, the signature's details,
 * three validity rows and an optional trust note. A verification result is first flattened into an
 * SG_ResultFacts, so the code that picks texts and icons tests plain flags instead of walking the
 * result and its certificates. When the dialog is initialised, FillDetails gathers those facts and
 * hands them to FillValiditySummary if there is a verified result. Both routes store their choice
 * in m_rows and then call updateRows, which copies it to the widgets. The field may be null or
 * carry no value; the dialog then shows fallback texts.
 */
#include "security/signature/sig_prop_dlg.h"

#include "host/app.h"
#include "host/lang.h"
#include "pdfcore/bitmap_qimage.h"
#include "platform/cert_store.h"
#include "security/signature/cert_store.h"
#include "security/signature/sig_annot_handler.h"
#include "security/signature/sig_filler.h"
#include "security/signature/sig_module.h"
#include "security/signature/signature_handler.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

using qx::pdfcore::Bitmap;

namespace {

// Stores the id twice, as the Qt object name and as the host's control id, so the widget can be
// looked up either way. It returns the same pointer, which lets the constructor's initialisers
// create and tag a widget in one expression.
template <class W> W* withId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    qx::host::SetDlgCtrlID(widget, id);
    return widget;
}

// Replaces only the first "%s", so "A %s B" with the name "x" gives "A x B". A format without the
// marker comes back unchanged, and a "%s" inside the name itself is not expanded.
QString withName(QString format, const QString& name)
{
    const qsizetype at = format.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        format.replace(at, 2, name);
    return format;
}

QLineEdit* readOnlyEdit(QWidget* parent, int id)
{
    auto* edit = withId(new QLineEdit(parent), id);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// ---- Facts of a result ----

SG_ResultFacts SG_ResultFacts::Of(CSG_SignatureV* value, IPDE_App* app)
{
    // Facts start at their defaults and are filled in stages, each early return leaving the later
    // ones untouched. A null value gives defaults only; a value without a result gives just the
    // verified and certification flags.
    SG_ResultFacts f;
    if (!value)
        return f;
    f.verified = value->IsVerified() != 0;
    f.certification = value->IsCertification() != 0;
    const CSG_PKIVerifyResult* r = value->GetVerifyResult();
    if (!r)
        return f;
    f.hasResult = true;
    f.state = r->m_nState;
    f.reason = r->m_sReason;
    f.hasHandler = r->m_pHandler != nullptr;
    f.hasCertificates = r->m_CertStore.Count() > 0;
    // The first certificate is dereferenced below, so everything about the signer is read only
    // when the store is not empty. Code using trusted, expired or revoked must therefore check
    // hasCertificates too, because false can also mean that nothing was examined.
    if (f.hasCertificates) {
        f.trusted = r->AreCertificatesTrusted() != 0;
        // A call that succeeds but yields an empty name counts as not found, which keeps a blank
        // name out of the status line.
        f.signerFound = r->GetSignerName(f.signer, 1) != 0 && !f.signer.isEmpty();
        f.byCurrentUser = r->IsSignedByCurrentUser(app) != 0;
        f.expired = r->IsAnyCertificateExpired() != 0;
        // The certificate is judged by the result's purpose: a document timestamp needs one that
        // may stamp times, any other signature one that may sign documents.
        f.maySign = r->IsDocumentTimestamp()
            ? MayStampTimes(*r->m_CertStore.First())
            : CSG_CertStore::MaySignDocuments(*r->m_CertStore.First()) != 0;
        f.revoked = r->m_revocation.revoked;
        f.revokedText = r->RevokedText();
        for (const QString& note :
            {r->TimestampAuthorityText(), r->RevocationUncheckedText(), r->WeakDigestText()})
            if (!note.isEmpty())
                f.notes << note;
    }
    return f;
}

// ---- CSG_Static ----

CSG_Static::CSG_Static(QWidget* parent)
    : QWidget(parent)
{
    // Takes a single pixel in the layout until a bitmap gives the control its real size.
    setFixedSize(1, 1);
}

// Keeps the pointer without copying the pixels, so the bitmap must outlive its display here. The
// previous pointer is handed back and not deleted. A null bitmap clears the picture but leaves the
// control at its last size.
const Bitmap* CSG_Static::SetBitmap(const Bitmap* bitmap)
{
    const Bitmap* previous = m_bitmap;
    m_bitmap = bitmap;
    if (bitmap && !bitmap->isNull())
        setFixedSize(bitmap->width(), bitmap->height());
    update();
    return previous;
}

void CSG_Static::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (!m_bitmap || m_bitmap->isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.drawImage(QPoint(0, 0), qx::pdfcore::toQImage(*m_bitmap));
}

// ---- CSG_SigPropDlg ----

CSG_SigPropDlg::CSG_SigPropDlg(CSG_SignatureF* field, CSG_Module* module, QWidget* parent)
    : CPDE_DialogEx(kSigPropDlgId, parent, module ? module->GetApp() : nullptr, nullptr,
          QByteArrayLiteral("QelPDF"), 1, 0, 0)
    , m_field(field)
    , m_module(module)
    , m_icon(withId(new CSG_Static(this), 20157))
    , m_status(withId(new QLabel(QStringLiteral("Signature validity is UNKNOWN"), this), 20148))
    , m_signedBy(readOnlyEdit(this, 20150))
    , m_showCert(withId(new QPushButton(QStringLiteral("S&how Certificate..."), this), 20153))
    , m_reason(readOnlyEdit(this, 20151))
    , m_date(readOnlyEdit(this, 20152))
    , m_location(readOnlyEdit(this, 20154))
    , m_rowIcons {withId(new CSG_Static(this), 20174), withId(new CSG_Static(this), 20177),
          withId(new CSG_Static(this), 20178)}
    , m_rowTexts {withId(new QLabel(this), 20172), withId(new QLabel(this), 20176),
          withId(new QLabel(this), 20180)}
    , m_contact(readOnlyEdit(this, 20155))
    , m_noteIcon(withId(new CSG_Static(this), 20167))
    , m_noteArea(withId(new QLabel(this), 20156))
{
    setObjectName(QString::number(kSigPropDlgId));
    setWindowTitle(QStringLiteral("Signature Properties"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);
    m_status->setWordWrap(true);
    for (QLabel* row : m_rowTexts) {
        row->setWordWrap(true);
        row->setMinimumWidth(380);
    }
    // Reserves room for the trust note even when the label has no text, since paintEvent uses the
    // label's geometry as its drawing rectangle.
    m_noteArea->setMinimumSize(380, 48);

    auto* top = new QHBoxLayout;
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addWidget(m_status, 1);

    auto* details = withId(new QGroupBox(QStringLiteral("Details"), this), 20186);
    auto* grid = new QGridLayout(details);
    const std::pair<int, const char*> labels[] = {
        {20159, "Signed by:"}, {20162, "Reason:"}, {20160, "Date:"}, {20165, "Location:"}};
    // Matched with the labels by index, so both arrays must keep the same order: index 1 pairs
    // "Reason:" with m_reason.
    QLineEdit* edits[] = {m_signedBy, m_reason, m_date, m_location};
    for (int i = 0; i < 4; ++i) {
        auto* label =
            withId(new QLabel(QString::fromUtf8(labels[i].second), this), labels[i].first);
        label->setBuddy(edits[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    grid->addWidget(m_showCert, 0, 2);

    auto* summary = withId(new QGroupBox(QStringLiteral("Validity Summary"), this), 20188);
    auto* rows = new QGridLayout(summary);
    for (int i = 0; i < 3; ++i) {
        rows->addWidget(m_rowIcons[i], i, 0, Qt::AlignTop);
        rows->addWidget(m_rowTexts[i], i, 1);
    }
    rows->setColumnStretch(1, 1);

    auto* contactLabel =
        withId(new QLabel(QStringLiteral("Signer's Contact Information:"), this), 20169);
    contactLabel->setBuddy(m_contact);
    auto* note = new QHBoxLayout;
    note->addWidget(m_noteIcon, 0, Qt::AlignTop);
    note->addWidget(m_noteArea, 1);

    auto* close = withId(new QPushButton(QStringLiteral("Close"), this), 2);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showCert, &QPushButton::clicked, this, &CSG_SigPropDlg::OnShowCertificate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(details);
    layout->addWidget(summary);
    layout->addWidget(contactLabel);
    layout->addWidget(m_contact);
    layout->addLayout(note);
    layout->addLayout(buttons);
}

CSG_SigPropDlg::~CSG_SigPropDlg() = default;

// Gives an empty string when the dialog has no application to load from.
QString CSG_SigPropDlg::text(int id) const
{
    QString out;
    if (IPDE_App* app = GetApp())
        app->LoadString(out, nullptr, QByteArrayLiteral("QelPDF"), id);
    return out;
}

BOOL CSG_SigPropDlg::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    FillDetails();
    return 1;
}

QString CSG_SigPropDlg::GetStatusLine() const
{
    return m_status->text();
}

void CSG_SigPropDlg::updateRows()
{
    for (int i = 0; i < 3; ++i) {
        m_rowTexts[i]->setText(m_rows[i].text);
        // A negative index means no icon. Row 0 may be overridden by m_firstRowImage, which is an
        // image and not an index, and a row that ends up without a picture hides its icon control.
        const Bitmap* icon = m_rows[i].icon >= 0
            ? CSG_FieldCommands::GetIcon(m_module, m_rows[i].icon, true)
            : nullptr;
        if (i == 0 && m_firstRowImage)
            icon = m_firstRowImage;
        m_rowIcons[i]->SetBitmap(icon);
        m_rowIcons[i]->setVisible(icon != nullptr);
    }
    CSG_SignatureV* value = m_field ? m_field->GetSignatureV() : nullptr;
    CSG_PKIVerifyResult* result = value ? value->GetVerifyResult() : nullptr;
    // The large icon follows the field's state first: unsigned fields use state 1 when prepared
    // for signing, otherwise 0. A signed field gets a result icon only if it is verified and has a
    // result; everything else, a null field included, falls to state 2.
    const int kind = m_field && m_field->IsUnsigned()
        ? GetStateIconIndex(m_field->IsPreparedForSigning() ? 1 : 0)
        : (value && value->IsVerified() && result
                  ? GetResultIconIndex(result, value->IsCertification())
                  : GetStateIconIndex(2));
    m_icon->SetBitmap(CSG_FieldCommands::GetIcon(m_module, kind, false));
}

void CSG_SigPropDlg::FillDetails()
{
    CSG_SignatureV* value = m_field ? m_field->GetSignatureV() : nullptr;
    const SG_ResultFacts facts = SG_ResultFacts::Of(value, GetApp());
    if (facts.verified && facts.hasResult) {
        FillValiditySummary(facts);
    } else {
        // Without a verified result only the first two rows are set, and the status line keeps the
        // UNKNOWN text given in the constructor.
        m_rows[0] = {text(20042), 2};
        m_rows[1] = {text(20043), 2};
        updateRows();
    }
    // Disabled first and enabled again only when a handler and at least one certificate are
    // present, so the button has something to show.
    m_showCert->setEnabled(false);
    QString signer;
    if (facts.hasResult && facts.hasHandler && facts.hasCertificates) {
        m_showCert->setEnabled(true);
        if (facts.signerFound)
            signer = facts.signer;
    }
    // Falls back to the name held by the signature value when the certificates yielded none.
    if (signer.isEmpty() && value)
        value->GetName(signer);
    m_signedBy->setText(signer);
    const QString missing = text(kSigStrNotAvailable);
    const std::pair<QLineEdit*, BOOL (CSG_SignatureV::*)(QString&) const> entries[] = {
        {m_reason, &CSG_SignatureV::GetReason},
        {m_location, &CSG_SignatureV::GetLocation},
        {m_contact, &CSG_SignatureV::GetContactInfo},
    };
    // The "not available" text replaces an entry only when its getter reports failure. An entry
    // that is found but empty is shown empty.
    for (const auto& [edit, read] : entries) {
        QString entry;
        const bool found = value && (value->*read)(entry);
        edit->setText(found ? entry : missing);
    }
    SG_SigningTime when;
    int offset = 0;
    if (value)
        value->GetSigningTime(when, offset);
    int language = 0;
    if (IPDE_App* app = GetApp())
        app->QueryLanguageId(language);
    m_date->setText(FormatSigningTime(language, when, offset));

    if (NeedsTrustNote()) {
        IPDE_App* app = GetApp();
        m_noteImage = app ? app->LoadCachedImage(nullptr, kSigTrustNoteImage) : nullptr;
        m_trustNote = text(kSigStrTrustNote);
        m_noteIcon->SetBitmap(m_noteImage);
        // The note is painted over the hidden area; without its image the area shows it.
        m_noteArea->setWordWrap(true);
        // With an image the label stays blank, because paintEvent draws the note there and the
        // text would otherwise appear twice.
        m_noteArea->setText(m_noteImage ? QString() : m_trustNote);
    } else {
        m_noteIcon->hide();
        m_noteArea->hide();
    }
}

void CSG_SigPropDlg::FillValiditySummary(const SG_ResultFacts& f)
{
    // Cleared before the state is examined, as updateRows would otherwise let an image from an
    // earlier valid result override the new icon of row 0.
    m_firstRowImage = nullptr;
    IPDE_App* app = GetApp();
    // Shared by both valid states. Revocation is tested first, so it wins over trust. A trusted,
    // unexpired signer whose name was not found matches no branch, and neither does a result
    // without certificates; the status line then keeps its earlier text.
    auto statusOfValid = [&] {
        if (!f.hasCertificates)
            return;
        // VALID only for a trusted signer whose certificate was valid when it signed, and
        // never for a revoked one.
        if (f.revoked)
            m_status->setText(text(kSigRevokedStatusTextId));
        else if (f.trusted && !f.expired && f.signerFound)
            m_status->setText(withName(text(f.certification ? 20282 : 20025), f.signer));
        else if (!f.trusted || f.expired)
            m_status->setText(text(20033));
    };
    switch (f.state) {
    case kSigStateValid:
        statusOfValid();
        m_rows[0].text = text(20029);
        // The picture comes from the image cache here, so the index is switched off. If the image
        // cannot be had, the row shows text alone.
        m_rows[0].icon = -1;
        m_firstRowImage =
            app ? app->LoadCachedImage(nullptr, f.certification ? 20146 : 20113) : nullptr;
        break;
    case kSigStateValidChanged:
        statusOfValid();
        m_rows[0] = {text(20000), f.certification ? kSigIconCertified : kSigIconValidChanged};
        break;
    case kSigStateInvalid:
        m_status->setText(text(20032));
        m_rows[0] = {text(20030), kSigIconInvalid};
        break;
    case kSigStateRangeError:
        m_status->setText(text(20032));
        m_rows[0] = {text(20037), kSigIconInvalid};
        break;
    case kSigStateUnsafe:
        m_status->setText(text(20045));
        m_rows[0] = {text(20044), kSigIconInvalid};
        break;
    case kSigStateUnknown:
        // The handler could not check the signature's algorithm: the row says which.
        if (f.hasHandler && !f.reason.isEmpty()) {
            m_status->setText(text(20033));
            // The text is left empty so that the reason appended after the switch becomes the
            // whole row, without a leading line break.
            m_rows[0] = {QString(), kSigIconUnknown};
        } else {
            m_rows[0].icon = -1;
        }
        break;
    default:
        m_rows[0].icon = -1;
        break;
    }
    if (!f.reason.isEmpty())
        m_rows[0].text += (m_rows[0].text.isEmpty() ? QString() : QStringLiteral("\n")) + f.reason;
    if (!f.hasHandler) {
        m_rows[1] = {text(20043), 2};
    } else if (f.hasCertificates) {
        // The order is a priority: revocation hides every other finding, so a revoked certificate
        // of the current user still shows the revoked text. Trust is considered only once the
        // certificate is known to be fit for signing.
        if (f.revoked)
            m_rows[1] = {f.revokedText, kSigIconInvalid};
        else if (f.byCurrentUser)
            m_rows[1] = {text(f.certification ? 20286 : 20016), 3};
        else if (!f.maySign)
            m_rows[1] = {text(20037), 1};
        else if (f.trusted)
            m_rows[1] = {text(20026), 3};
        else
            m_rows[1] = {text(20031), 1};
        if (f.expired)
            m_rows[2] = {text(20046), 5};
        // Notes share row 2 with the expiry text, one per line: an expired certificate with two
        // notes gives three lines.
        for (const QString& note : f.notes) {
            m_rows[2].text += (m_rows[2].text.isEmpty() ? QString() : QStringLiteral("\n")) + note;
            m_rows[2].icon = 5;
        }
    }
    updateRows();
}

// Returns 0 only when a result, a handler, certificates and trust are all present; a missing one
// is enough to call for the note.
BOOL CSG_SigPropDlg::NeedsTrustNote() const
{
    CSG_SignatureV* value = m_field ? m_field->GetSignatureV() : nullptr;
    const SG_ResultFacts f = SG_ResultFacts::Of(value, GetApp());
    return f.hasResult && f.hasHandler && f.hasCertificates && f.trusted ? 0 : 1;
}

// The offset packs hours in the upper 16 bits and minutes in the lower 16: 0x0005001E is 5 hours
// and 30 minutes, printed as +05'30'. The language picks the date order. For 5 March 2024,
// 14:07:09, the default gives 2024/03/05 14:07:09, 49010 gives 5-3-2024 14:07:09, and the first
// group gives 2024/03/05 02:07:09 pm.
QString CSG_SigPropDlg::FormatSigningTime(int languageId, const SG_SigningTime& t, int offset)
{
    const int hours = offset >> 16;
    // The cast restores the sign of the lower half: 0xFFE2 becomes -30, not 65506.
    const int minutes = std::int16_t(offset & 0xFFFF);
    switch (languageId) {
    case 49008:
    case 49019:
    case 49033:
    case 49037: {
        const bool pm = t.hour >= 13;
        return QString::asprintf(pm ? "%4d/%02d/%02d %02d:%02d:%02d pm %+03d'%02d'"
                                    : "%4d/%02d/%02d %02d:%02d:%02d am %+03d'%02d'",
            t.year, t.month, t.day, pm ? t.hour - 12 : t.hour, t.minute, t.second, hours, minutes);
    }
    case 49010:
        return QString::asprintf("%d-%d-%04d %d:%02d:%02d %+03d'%02d'", t.day, t.month, t.year,
            t.hour, t.minute, t.second, hours, minutes);
    case 49014:
    case 49016:
    case 49018:
    case 49029:
    case 49039:
        return QString::asprintf("%2d/%02d/%04d %02d:%02d:%02d %+03d'%02d'", t.day, t.month, t.year,
            t.hour, t.minute, t.second, hours, minutes);
    default:
        return QString::asprintf("%4d/%02d/%02d %02d:%02d:%02d %+03d'%02d'", t.year, t.month, t.day,
            t.hour, t.minute, t.second, hours, minutes);
    }
}

void CSG_SigPropDlg::OnShowCertificate()
{
    // The result is fetched again at the click instead of being kept from FillDetails, so each
    // step is checked anew and a missing one ends the call silently.
    CSG_SignatureV* value = m_field ? m_field->GetSignatureV() : nullptr;
    CSG_PKIVerifyResult* result = value ? value->GetVerifyResult() : nullptr;
    if (!result || result->m_CertStore.Count() == 0)
        return;
    const CSG_Certificate* cert = result->m_CertStore.First();
    if (!cert)
        return;
    if (s_viewer) {
        s_viewer(*cert, this);
        return;
    }
    // Without a viewer installed: the certificate's main fields in a message.
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    // One arg call with all four values fills the placeholders in a single pass, so a certificate
    // name containing "%3" is not mistaken for a placeholder.
    const QString details =
        QStringLiteral("Issued to: %1\nIssued by: %2\nValid from %3 to %4 (UTC)")
            .arg(cert->simpleName(), cert->issuerSimpleName(), cert->notBefore().toString(format),
                cert->notAfter().toString(format));
    if (m_module)
        m_module->MessageBox(
            details, kSigMessageInformation, QStringLiteral("Certificate"), nullptr, 0, this);
}

CSG_SigPropDlg::CertificateViewer CSG_SigPropDlg::s_viewer;

// The viewer is static and so shared by every instance of the dialog. Setting an empty one brings
// back the plain message.
void CSG_SigPropDlg::SetCertificateViewer(CertificateViewer viewer)
{
    s_viewer = std::move(viewer);
}

void CSG_SigPropDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that its background cannot cover the note.
    CPDE_DialogEx::paintEvent(event);
    if (!m_noteImage || m_trustNote.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(
        m_noteArea->geometry(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_trustNote);
}
