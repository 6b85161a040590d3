/*
 * Runs the Add Digital ID wizard, which creates a self-signed ID or imports one from a PKCS#12
 * file. RunDigitalIDWizard builds one page at a time, waits for its result code and picks the next
 * step from that code and the choices made. A page is gone after its step, so whatever must last
 * lies in one DigitalIDWizardState, which the pages fill before closing and CPDE_CertCreator reads
 * at the end. The creator returns an in-memory CertStore; the wizard records it through
 * DigitalIDStore together with the file path and password, then hands it to the caller.
 */
#include "editing/digital_id_wizard.h"

#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_edits.h"
#include "editing/digital_id_store.h"
#include "host/app.h"
#include "host/lang.h"
#include "platform/files/native_names.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "ui/ui_manager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

using namespace qx::editing;
using qx::platform::Certificate;
using qx::platform::CertStore;

namespace {

constexpr char16_t kCaption[] = u"Add Digital ID";
// One description and its pattern, separated by a bar and closed by a double bar, as in Windows
// file dialogs.
constexpr char16_t kPfxFilter[] = u"Digital ID Files (*.pfx)|*.pfx||";
constexpr char16_t kFileMissing[] = u"File or folder does not exist.";
constexpr char16_t kEnterPassword[] = u"Enter a password to open the digital ID file.";
constexpr char16_t kNotAnId[] = u"The file is not a digital ID file, or it is damaged.";

// A file that cannot be opened and a file of no bytes both give an empty array, so callers cannot
// tell them apart and treat both as unreadable.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Radio buttons with the same parent exclude each other in Qt, so the pairs on a page need no
// button group.
QRadioButton* radio(int id, const QString& text, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    qx::host::SetDlgCtrlID(button, id);
    return button;
}

// Edit can be any control built from a parent widget that has SetApp; the pages use it for plain
// and password fields. It runs in their initializer lists, where the dialog base is already built
// and can serve as parent.
template <typename Edit> Edit* edit(int id, IPDE_App* app, QWidget* parent)
{
    auto* field = new Edit(parent);
    field->SetApp(app);
    qx::host::SetDlgCtrlID(field, id);
    return field;
}

// "%d-%d-%d %d:%d:%d" of a UTC time.
QString expiryText(const QDateTime& utc)
{
    // Numbers are not padded: 5 January 2030, 03:07:09 gives "2030-1-5 3:7:9". Each arg call fills
    // the lowest marker left, so the calls must stay in the order year to second.
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

const char16_t* const kCountries[] = {
    u"<none>",
    u"AD - ANDORRA",
    u"AE - UNITED ARAB EMIRATES",
    u"AF - AFGHANISTAN",
    u"AG - ANTIGUA AND BARBUDA",
    u"AI - ANGUILLA",
    u"AL - ALBANIA",
    u"AM - ARMENIA",
    u"AN - NETHERLANDS ANTILLES",
    u"AO - ANGOLA",
    u"AQ - ANTARCTICA",
    u"AR - ARGENTINA",
    u"AS - AMERICAN SAMOA",
    u"AT - AUSTRIA",
    u"AU - AUSTRALIA",
    u"AW - ARUBA",
    u"AZ - AZERBAIJAN",
    u"BA - BOSNIA AND HERZEGOVINA",
    u"BB - BARBADOS",
    u"BD - BANGLADESH",
    u"BE - BELGIUM",
    u"BF - BURKINA FASO",
    u"BG - BULGARIA",
    u"BH - BAHRAIN",
    u"BI - BURUNDI",
    u"BJ - BENIN",
    u"BM - BERMUDA",
    u"BN - BRUNEI DARUSSALAM",
    u"BO - BOLIVIA",
    u"BR - BRAZIL",
    u"BS - BAHAMAS",
    u"BT - BHUTAN",
    u"BV - BOUVET ISLAND",
    u"BW - BOTSWANA",
    u"BY - BELARUS",
    u"BZ - BELIZE",
    u"CA - CANADA",
    u"CC - COCOS (KEELING) ISLANDS",
    u"CD - CONGO, THE DEMOCRATIC REPUBLIC OF THE",
    u"CF - CENTRAL AFRICAN REPUBLIC",
    u"CG - CONGO",
    u"CH - SWITZERLAND",
    u"CI - COTE D'IVOIRE",
    u"CK - COOK ISLANDS",
    u"CL - CHILE",
    u"CM - CAMEROON",
    u"CN - CHINA",
    u"CO - COLOMBIA",
    u"CR - COSTA RICA",
    u"CU - CUBA",
    u"CV - CAPE VERDE",
    u"CX - CHRISTMAS ISLAND",
    u"CY - CYPRUS",
    u"CZ - CZECH REPUBLIC",
    u"DE - GERMANY",
    u"DJ - DJIBOUTI",
    u"DK - DENMARK",
    u"DM - DOMINICA",
    u"DO - DOMINICAN REPUBLIC",
    u"DZ - ALGERIA",
    u"EC - ECUADOR",
    u"EE - ESTONIA",
    u"EG - EGYPT",
    u"EH - WESTERN SAHARA",
    u"ER - ERITREA",
    u"ES - SPAIN",
    u"ET - ETHIOPIA",
    u"FI - FINLAND",
    u"FJ - FIJI",
    u"FK - FALKLAND ISLANDS (MALVINAS)",
    u"FM - MICRONESIA, FEDERATED STATES OF",
    u"FO - FAROE ISLANDS",
    u"FR - FRANCE",
    u"GA - GABON",
    u"GB - UNITED KINGDOM",
    u"GD - GRENADA",
    u"GE - GEORGIA",
    u"GF - FRENCH GUIANA",
    u"GH - GHANA",
    u"GI - GIBRALTAR",
    u"GL - GREENLAND",
    u"GM - GAMBIA",
    u"GN - GUINEA",
    u"GP - GUADELOUPE",
    u"GQ - EQUATORIAL GUINEA",
    u"GR - GREECE",
    u"GS - SOUTH GEORGIA AND THE SOUTH SANDWICH ISLANDS",
    u"GT - GUATEMALA",
    u"GU - GUAM",
    u"GW - GUINEA-BISSAU",
    u"GY - GUYANA",
    u"HK - HONG KONG",
    u"HM - HEARD ISLAND AND MCDONALD ISLANDS",
    u"HN - HONDURAS",
    u"HR - CROATIA",
    u"HT - HAITI",
    u"HU - HUNGARY",
    u"ID - INDONESIA",
    u"IE - IRELAND",
    u"IL - ISRAEL",
    u"IN - INDIA",
    u"IO - BRITISH INDIAN OCEAN TERRITORY",
    u"IQ - IRAQ",
    u"IR - IRAN, ISLAMIC REPUBLIC OF",
    u"IS - ICELAND",
    u"IT - ITALY",
    u"JM - JAMAICA",
    u"JO - JORDAN",
    u"JP - JAPAN",
    u"KE - KENYA",
    u"KG - KYRGYZSTAN",
    u"KH - CAMBODIA",
    u"KI - KIRIBATI",
    u"KM - COMOROS",
    u"KN - SAINT KITTS AND NEVIS",
    u"KP - KOREA, DEMOCRATIC PEOPLE'S REPUBLIC OF",
    u"KR - KOREA, REPUBLIC OF",
    u"KW - KUWAIT",
    u"KY - CAYMAN ISLANDS",
    u"KZ - KAZAKHSTAN",
    u"LA - LAO PEOPLE'S DEMOCRATIC REPUBLIC",
    u"LB - LEBANON",
    u"LC - SAINT LUCIA",
    u"LI - LIECHTENSTEIN",
    u"LK - SRI LANKA",
    u"LR - LIBERIA",
    u"LS - LESOTHO",
    u"LT - LITHUANIA",
    u"LU - LUXEMBOURG",
    u"LV - LATVIA",
    u"LY - LIBYAN ARAB JAMAHIRIYA",
    u"MA - MOROCCO",
    u"MC - MONACO",
    u"MD - MOLDOVA, REPUBLIC OF",
    u"MG - MADAGASCAR",
    u"MH - MARSHALL ISLANDS",
    u"MK - MACEDONIA, THE FORMER YUGOSLAV REPUBLIC OF",
    u"ML - MALI",
    u"MM - MYANMAR",
    u"MN - MONGOLIA",
    u"MO - MACAO",
    u"MP - NORTHERN MARIANA ISLANDS",
    u"MQ - MARTINIQUE",
    u"MR - MAURITANIA",
    u"MS - MONTSERRAT",
    u"MT - MALTA",
    u"MU - MAURITIUS",
    u"MV - MALDIVES",
    u"MW - MALAWI",
    u"MX - MEXICO",
    u"MY - MALAYSIA",
    u"MZ - MOZAMBIQUE",
    u"NA - NAMIBIA",
    u"NC - NEW CALEDONIA",
    u"NE - NIGER",
    u"NF - NORFOLK ISLAND",
    u"NG - NIGERIA",
    u"NI - NICARAGUA",
    u"NL - NETHERLANDS",
    u"NO - NORWAY",
    u"NP - NEPAL",
    u"NR - NAURU",
    u"NU - NIUE",
    u"NZ - NEW ZEALAND",
    u"OM - OMAN",
    u"PA - PANAMA",
    u"PE - PERU",
    u"PF - FRENCH POLYNESIA",
    u"PG - PAPUA NEW GUINEA",
    u"PH - PHILIPPINES",
    u"PK - PAKISTAN",
    u"PL - POLAND",
    u"PM - SAINT PIERRE AND MIQUELON",
    u"PN - PITCAIRN",
    u"PR - PUERTO RICO",
    u"PS - PALESTINIAN TERRITORY, OCCUPIED",
    u"PT - PORTUGAL",
    u"PW - PALAU",
    u"PY - PARAGUAY",
    u"QA - QATAR",
    u"RE - REUNION",
    u"RO - ROMANIA",
    u"RU - RUSSIAN FEDERATION",
    u"RW - RWANDA",
    u"SA - SAUDI ARABIA",
    u"SB - SOLOMON ISLANDS",
    u"SC - SEYCHELLES",
    u"SD - SUDAN",
    u"SE - SWEDEN",
    u"SG - SINGAPORE",
    u"SH - SAINT HELENA",
    u"SI - SLOVENIA",
    u"SJ - SVALBARD AND JAN MAYEN",
    u"SK - SLOVAKIA",
    u"SL - SIERRA LEONE",
    u"SM - SAN MARINO",
    u"SN - SENEGAL",
    u"SO - SOMALIA",
    u"SR - SURINAME",
    u"ST - SAO TOME AND PRINCIPE",
    u"SV - EL SALVADOR",
    u"SY - SYRIAN ARAB REPUBLIC",
    u"SZ - SWAZILAND",
    u"TC - TURKS AND CAICOS ISLANDS",
    u"TD - CHAD",
    u"TF - FRENCH SOUTHERN TERRITORIES",
    u"TG - TOGO",
    u"TH - THAILAND",
    u"TJ - TAJIKISTAN",
    u"TK - TOKELAU",
    u"TM - TURKMENISTAN",
    u"TN - TUNISIA",
    u"TO - TONGA",
    u"TP - EAST TIMOR",
    u"TR - TURKEY",
    u"TT - TRINIDAD AND TOBAGO",
    u"TV - TUVALU",
    u"TW - TAIWAN",
    u"TZ - TANZANIA, UNITED REPUBLIC OF",
    u"UA - UKRAINE",
    u"UG - UGANDA",
    u"UM - UNITED STATES MINOR OUTLYING ISLANDS",
    u"US - UNITED STATES",
    u"UY - URUGUAY",
    u"UZ - UZBEKISTAN",
    u"VA - HOLY SEE (VATICAN CITY STATE)",
    u"VC - SAINT VINCENT AND THE GRENADINES",
    u"VE - VENEZUELA",
    u"VG - VIRGIN ISLANDS, BRITISH",
    u"VI - VIRGIN ISLANDS, U.S.",
    u"VN - VIET NAM",
    u"VU - VANUATU",
    u"WF - WALLIS AND FUTUNA",
    u"WS - SAMOA",
    u"YE - YEMEN",
    u"YT - MAYOTTE",
    u"YU - YUGOSLAVIA",
    u"ZA - SOUTH AFRICA",
    u"ZM - ZAMBIA",
    u"ZW - ZIMBABWE",
};

}  // namespace

const QStringList& qx::editing::DigitalIDCountryRows()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList rows = [] {
        QStringList out;
        for (const char16_t* row : kCountries)
            out.append(QString::fromUtf16(row));
        return out;
    }();
    return rows;
}

// ---- CPDE_DigitalIDPage

CPDE_DigitalIDPage::CPDE_DigitalIDPage(
    int dialogId, IPDE_App* app, DigitalIDWizardState* state, QWidget* parent, BOOL localize)
    : CPDE_DialogEx(static_cast<std::uint32_t>(dialogId), parent, app, nullptr,
          qx::host::kProgramSection, 1, 0, localize)
    , m_app(app)
    , m_state(state)
{
    setWindowTitle(QString::fromUtf16(kCaption));
}

// Adds the row of Back, Next and Cancel at the bottom of the page, so constructors call it after
// adding their other widgets. It also creates m_next, whose text the identity page changes later.
// nextResult is both the control ID of the forward button and the code that the plain OnNext
// closes with.
void CPDE_DigitalIDPage::AddButtons(QVBoxLayout* layout, int nextResult, const QString& nextText)
{
    m_nextResult = nextResult;
    auto* box = new QDialogButtonBox(this);
    m_back =
        AddDialogButton(box, QDialogButtonBox::ActionRole, kWizardBack, QStringLiteral("< &Back"));
    m_next = AddDialogButton(box, QDialogButtonBox::ActionRole, nextResult, nextText);
    m_cancel =
        AddDialogButton(box, QDialogButtonBox::RejectRole, kIdCancel, QStringLiteral("Cancel"));
    // Enter in a field then acts as the forward button.
    m_next->setDefault(true);
    // Back and forward go through OnBack and OnNext, where a page can save its fields or refuse to
    // close. Cancel closes at once and stores nothing.
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
    layout->addWidget(box);
}

// Enough for a page that has nothing to check or save.
void CPDE_DigitalIDPage::OnNext()
{
    done(m_nextResult);
}

// Uses the message box of the program's UI manager when there is one. Without an app or a manager,
// the platform's box shows the same text, so an error is reported either way.
void CPDE_DigitalIDPage::ShowError(const QString& text)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (ui)
        ui->MessageBox(text, qx::platform::MB_ICONERROR, QString(), nullptr, 0, this);
    else
        qx::platform::messageBox(text, QString(), qx::platform::MB_ICONERROR, this);
}

// ---- CPDE_CertCreateModeDlg

CPDE_CertCreateModeDlg::CPDE_CertCreateModeDlg(
    IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent)
    , m_existing(radio(2840, QStringLiteral("&My existing digital ID from a file"), this))
    , m_create(radio(2841, QStringLiteral("A new digital ID I want to create now"), this))
{
    // The page starts from m_state->mode, so a user who comes back finds the earlier choice. A
    // mode other than 1 checks the existing-file button.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        wrappedLabel(QStringLiteral("I want to sign this document as following:"), this));
    layout->addWidget(m_existing);
    layout->addWidget(m_create);
    (m_state->mode == 1 ? m_create : m_existing)->setChecked(true);
    AddButtons(layout, kWizardNext, QStringLiteral("&Next >"));
}

void CPDE_CertCreateModeDlg::OnNext()
{
    // Testing one button is enough because the two exclude each other. 1 leads to the storage
    // page, 0 to the import page.
    m_state->mode = m_create->isChecked() ? 1 : 0;
    done(kWizardNext);
}

// ---- CPDE_CertStoreSelDlg

CPDE_CertStoreSelDlg::CPDE_CertStoreSelDlg(
    IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent)
    , m_file(radio(2848, QStringLiteral("New PKCS#12 digitial ID file"), this))
    , m_store(radio(2850, QStringLiteral("Windows Certificate Store"), this))
{
    // As on the first page, the checked button comes from the state: 1 for the certificate store,
    // anything else for a file.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Where would you like to store your self-signed digital ID?"), this));
    layout->addWidget(m_file);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Creates a new password-protected digital ID file in the standard PKCS#12 "
                       "format (.pfx), which most security software can read."),
        this));
    layout->addWidget(m_store);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Keeps the digital ID in your personal certificate store, protected by "
                       "your user account."),
        this));
    (m_state->storage == 1 ? m_store : m_file)->setChecked(true);
    AddButtons(layout, kWizardNext, QStringLiteral("&Next >"));
}

void CPDE_CertStoreSelDlg::OnNext()
{
    // This choice shapes the rest of the creation path. With 1 the identity page is the last one
    // and the key goes to the user's store; with 0 the file page follows and the name must also
    // serve as a file name.
    m_state->storage = m_store->isChecked() ? 1 : 0;
    done(kWizardNext);
}

// ---- CPDE_CertIdentityDlg

CPDE_CertIdentityDlg::CPDE_CertIdentityDlg(
    IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent)
    , m_name(edit<CPDE_CMDlg_EditCtrl>(21055, app, this))
    , m_unit(edit<CPDE_CMDlg_EditCtrl>(20241, app, this))
    , m_organization(edit<CPDE_CMDlg_EditCtrl>(20242, app, this))
    , m_email(edit<CPDE_CMDlg_EditCtrl>(20243, app, this))
    , m_country(new QComboBox(this))
    , m_algorithm(new QComboBox(this))
    , m_use(new QComboBox(this))
{
    qx::host::SetDlgCtrlID(m_country, 2852);
    qx::host::SetDlgCtrlID(m_algorithm, 2853);
    qx::host::SetDlgCtrlID(m_use, 2854);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(QStringLiteral("Enter you identify information to be used when "
                                                  "generating the self-signed certificate."),
        this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Na&me:"), m_name);
    form->addRow(QStringLiteral("Organizational &Unit:"), m_unit);
    form->addRow(QStringLiteral("&Organization Name:"), m_organization);
    form->addRow(QStringLiteral("&Email Address:"), m_email);
    form->addRow(QStringLiteral("&Country/Region:"), m_country);
    form->addRow(QStringLiteral("&Key Algorithm:"), m_algorithm);
    form->addRow(QStringLiteral("Use digital ID &for:"), m_use);
    layout->addLayout(form);
    AddButtons(layout, kWizardNext, QStringLiteral("&Next >"));
}

// Fills the lists first and selects rows afterwards, as a combo box can only select a row it
// already has. Values come from the state, then from the program's identity.
BOOL CPDE_CertIdentityDlg::OnInitDialog()
{
    CPDE_DigitalIDPage::OnInitDialog();
    // One program text holds all rows, separated by line feeds. Their order carries meaning:
    // CreateSelfSigned makes a 2048-bit key for the first algorithm and a 3072-bit key for the
    // second, and picks the key usage by the index of the use.
    m_algorithm->addItems(ProgramText(m_app, kTextKeyAlgorithms).split(u'\n'));
    m_use->addItems(ProgramText(m_app, kTextDigitalIDUses).split(u'\n'));
    m_country->addItems(DigitalIDCountryRows());
    m_country->setCurrentIndex(0);
    if (!m_state->country.isEmpty()) {
        const QString code = QString::fromLatin1(m_state->country);
        for (int i = 1; i < m_country->count(); ++i) {
            if (m_country->itemText(i).section(u' ', 0, 0) == code) {
                m_country->setCurrentIndex(i);
                break;
            }
        }
    }
    // Without an app the identity keeps its default values, and the fields show only what the
    // state holds.
    PDE_IdentityInfo identity;
    if (m_app)
        m_app->GetIdentity(identity);
    // What the user typed earlier wins over the program's identity. A field left empty counts as
    // not typed, so it is filled from the identity again when the page returns.
    auto orIdentity = [](const QString& value, const QString& fallback) {
        return value.isEmpty() ? fallback : value;
    };
    m_name->setText(orIdentity(m_state->name, identity.name));
    m_unit->setText(orIdentity(m_state->unit, identity.organizationUnit));
    m_organization->setText(orIdentity(m_state->organization, identity.organizationName));
    m_email->setText(orIdentity(m_state->email, identity.emailAddress));
    m_algorithm->setCurrentIndex(m_state->keyAlgorithm);
    m_use->setCurrentIndex(m_state->use);
    // With the certificate store no page follows: the wizard creates the ID as soon as this one
    // closes with Next, so the button says so.
    if (m_state->storage == 1)
        m_next->setText(QStringLiteral("Finish"));
    return 1;
}

// Each failed check reports, puts the cursor in the field at fault and leaves the page open. The
// fields other than the name reach the state only after the checks have passed.
void CPDE_CertIdentityDlg::OnNext()
{
    if (!IsValidEmailAddress(m_email->text())) {
        ShowError(ProgramText(m_app, kTextInvalidEmailAddress));
        m_email->setFocus();
        return;
    }
    m_state->name = m_name->text();
    if (m_state->name.isEmpty()) {
        ShowError(QStringLiteral("A name is required to create a self-signed digital ID."));
        m_name->setFocus();
        return;
    }
    // The file page builds its proposed path from this name, where a slash would start a
    // subfolder. The characters Windows forbids in file names become underscores too: "A/B:C"
    // turns into "A_B_C". The loop changes the state's name in place, so the certificate's CN,
    // taken from the same text, carries the underscores as well. For the certificate store the
    // name stays as typed.
    if (m_state->storage == 0) {
        for (QChar& c : m_state->name)
            if (QStringView(u"/\\:*?\"<>|.").contains(c))
                c = u'_';
    }
    SaveFields();
    done(kWizardNext);
}

// Going back checks nothing and keeps everything as typed, so an unfinished page can be left and
// taken up again. The name is stored here because SaveFields leaves it out.
void CPDE_CertIdentityDlg::OnBack()
{
    m_state->name = m_name->text();
    SaveFields();
    done(kWizardBack);
}

// Stores every field but the name, which OnNext may already have altered for use as a file name;
// writing it here again would undo that.
void CPDE_CertIdentityDlg::SaveFields()
{
    m_state->unit = m_unit->text();
    m_state->organization = m_organization->text();
    m_state->email = m_email->text();
    // Reduced to 0 or 1, so a list with no selection, index -1, counts as the first algorithm.
    m_state->keyAlgorithm = m_algorithm->currentIndex() > 0 ? 1 : 0;
    m_state->use = m_use->currentIndex();
    // Only the code is kept: "US - UNITED STATES" gives "US". Row 0 or no selection gives an empty
    // array, and Subject then leaves the country out.
    m_state->country = m_country->currentIndex() > 0
        ? m_country->currentText().section(u' ', 0, 0).toLatin1()
        : QByteArray();
}

// ---- CPDE_FinishCreateCertDlg

CPDE_FinishCreateCertDlg::CPDE_FinishCreateCertDlg(
    IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent)
    , m_file(edit<CPDE_CMDlg_EditCtrl>(20239, app, this))
    , m_password(edit<CPDE_CMDlg_PasswordEdit>(1003, app, this))
    , m_confirm(edit<CPDE_CMDlg_PasswordEdit>(1004, app, this))
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    qx::host::SetDlgCtrlID(browse, 2844);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    row->addWidget(browse);
    layout->addLayout(row);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Confirm Password:"), m_confirm);
    layout->addLayout(form);
    // This page closes with kIdOk instead of kWizardNext, and the wizard takes that code as the
    // order to create the file.
    AddButtons(layout, kIdOk, QStringLiteral("&Finish"));
}

BOOL CPDE_FinishCreateCertDlg::OnInitDialog()
{
    CPDE_DigitalIDPage::OnInitDialog();
    // The path is built afresh each time the page opens, so it follows a name changed on the
    // identity page: "A_B" gives A_B.pfx on the desktop. A path chosen on an earlier visit is not
    // restored.
    m_file->setText(desktopFolder() + u'/' + m_state->name + QStringLiteral(".pfx"));
    return 1;
}

void CPDE_FinishCreateCertDlg::OnBrowse()
{
    // The overwrite flag makes the dialog itself ask before an existing file is chosen.
    CPDE_CMDlg_FileDlg dialog(0, QStringLiteral(".pfx"), desktopFolder() + u'/' + m_state->name,
        OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, QString::fromUtf16(kPfxFilter), this, 88);
    if (dialog.DoModal() != kIdOk)
        return;
    m_file->setText(dialog.GetPathName());
    // Remembered so that OnNext does not ask a second time about a file the user has just agreed
    // to replace.
    m_confirmedPath = dialog.GetPathName();
}

// Checks the passwords, the path, an existing file and the folder, in that order. The state is
// written only when all have passed, so a refused attempt leaves no password or path in it.
void CPDE_FinishCreateCertDlg::OnNext()
{
    const QString password = m_password->text();
    if (password != m_confirm->text()) {
        ShowError(QStringLiteral("Passwords do not match!"));
        m_password->setFocus();
        return;
    }
    // The size counts UTF-16 units, so a character outside the basic plane counts as two. The
    // message spells the limit out, so it must change along with kMinPasswordLength.
    if (password.size() < kMinPasswordLength) {
        ShowError(QStringLiteral("Password must be at least 6 characters long."));
        m_password->setFocus();
        return;
    }
    const QString path = m_file->text();
    if (path.isEmpty()) {
        ShowError(QStringLiteral("Non-empty file name required"));
        m_file->setFocus();
        return;
    }
    // Another digital ID may live in that file: replace it only when the user says so.
    if (QFileInfo::exists(path) && !qx::platform::samePath(path, m_confirmedPath)) {
        // Reached for a path that was typed, or edited after browsing; a path taken unchanged from
        // the dialog has had its question there.
        const QString question =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path);
        IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
        const unsigned style = qx::platform::MB_YESNO | qx::platform::MB_ICONWARNING;
        const int answer = ui ? ui->MessageBox(question, style, QString(), nullptr, 0, this)
                              : qx::platform::messageBox(question, QString(), style, this);
        // Any answer but Yes, a closed box included, keeps the page open so that another name can
        // be given.
        if (answer != qx::platform::IDYES) {
            m_file->setFocus();
            return;
        }
    }
    // A folder that does not exist yet (a fresh home has no Desktop) is made, the user's own.
    const QString folder = QFileInfo(path).absolutePath();
    // Runs after the replace question, so a user who declines there causes no folder to be made.
    if (!QFileInfo(folder).isDir()) {
        // mkpath makes missing parent folders too. A folder whose permissions cannot be set counts
        // as a failure, just like one that cannot be made.
        if (!QDir().mkpath(folder) ||
            !QFile::setPermissions(
                folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            ShowError(QStringLiteral("The folder %1 does not exist and cannot be created.")
                          .arg(QDir::toNativeSeparators(folder)));
            m_file->setFocus();
            return;
        }
    }
    m_state->newFilePassword = password;
    m_state->newFilePath = path;
    done(kIdOk);
}

// ---- CPDE_CertImportDlg

CPDE_CertImportDlg::CPDE_CertImportDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent)
    , m_file(edit<CPDE_CMDlg_EditCtrl>(20251, app, this))
    , m_password(edit<CPDE_CMDlg_PasswordEdit>(1003, app, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Browse for a digital ID file. Digital ID files are password protected "
                       "and require your password in order to be opened."),
        this));
    auto* row = new QHBoxLayout;
    row->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    qx::host::SetDlgCtrlID(browse, 2844);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    row->addWidget(browse);
    layout->addLayout(row);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Password:"), m_password);
    layout->addLayout(form);
    AddButtons(layout, kWizardNext, QStringLiteral("&Next >"));
}

BOOL CPDE_CertImportDlg::OnInitDialog()
{
    CPDE_DigitalIDPage::OnInitDialog();
    // Only the path comes back; the password has to be typed again each time the page opens.
    m_file->setText(m_state->importPath);
    return 1;
}

void CPDE_CertImportDlg::OnBrowse()
{
    CPDE_CMDlg_FileDlg dialog(1, QStringLiteral(".pfx"), QString(), OFN_HIDEREADONLY,
        QString::fromUtf16(kPfxFilter), this, 88);
    // A cancelled dialog leaves the typed path alone.
    if (dialog.DoModal() == kIdOk)
        m_file->setText(dialog.GetPathName());
}

// Goes on only when the file opens with the password, so the details page normally has something
// to list. Empty fields are caught first, without reading the file.
void CPDE_CertImportDlg::OnNext()
{
    const QString path = m_file->text();
    const QString password = m_password->text();
    if (path.isEmpty()) {
        ShowError(QString::fromUtf16(kFileMissing));
        m_file->setFocus();
        return;
    }
    if (password.isEmpty()) {
        ShowError(QString::fromUtf16(kEnterPassword));
        m_password->setFocus();
        return;
    }
    // VerifyFile reads the state and not the fields, so both values must be stored before the
    // call. They stay there after a failed check, and the next attempt overwrites them.
    m_state->importPassword = password;
    m_state->importPath = path;
    // 1 means the file opened. 0 asks for the password again. Other verdicts, such as the -1 for
    // an unreadable or empty file, put the cursor in the path field.
    switch (VerifyFile()) {
    case 1:
        done(kWizardNext);
        return;
    case 0:
        ShowError(QString::fromUtf16(kEnterPassword));
        m_password->setFocus();
        return;
    default:
        // A file that is there but does not read as a digital ID is not a missing one.
        ShowError(
            QString::fromUtf16(QFileInfo(m_state->importPath).isFile() ? kNotAnId : kFileMissing));
        m_file->setFocus();
        return;
    }
}

// Keeps the path for the next visit; the typed password is dropped with the page.
void CPDE_CertImportDlg::OnBack()
{
    m_state->importPath = m_file->text();
    done(kWizardBack);
}

// The -1 here covers a missing, unreadable or empty file. Other results come straight from the
// PKCS#12 check, and OnNext sorts them.
int CPDE_CertImportDlg::VerifyFile()
{
    const QByteArray data = readWholeFile(m_state->importPath);
    if (data.isEmpty())
        return -1;
    return qx::platform::verifyPkcs12(data, m_state->importPassword);
}

// ---- CPDE_CertDetailDlg

CPDE_CertDetailDlg::CPDE_CertDetailDlg(IPDE_App* app, DigitalIDWizardState* state, QWidget* parent)
    : CPDE_DigitalIDPage(kDialogId, app, state, parent, 0)
    , m_list(new QTreeWidget(this))
{
    qx::host::SetDlgCtrlID(m_list, 2367);
    // The rows have no children, so the space for expand arrows is not needed.
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Issuer"), QStringLiteral("Expires")});
    const int widths[] = {80, 160, 240};
    for (int i = 0; i < 3; ++i) {
        m_list->setColumnWidth(i, widths[i]);
        m_list->headerItem()->setTextAlignment(i, Qt::AlignLeft);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        wrappedLabel(QStringLiteral("The following digital IDs will be added to your list of "
                                    "digital IDs that you can use for signing or encryption:"),
            this));
    layout->addWidget(m_list);
    AddButtons(layout, kWizardFinish, QStringLiteral("&Finish"));
}

// Reads the file again although the import page has checked it, so a file changed or removed in
// between is noticed here.
BOOL CPDE_CertDetailDlg::OnInitDialog()
{
    CPDE_DigitalIDPage::OnInitDialog();
    const int result = ListFile();
    if (result != 1) {
        // The page is still being shown: report and go back once it is up.
        const QString text = result < 0 ? QStringLiteral("File does not exist.")
                                        : QStringLiteral("The file or password is invalid.");
        // The call is queued, so it runs from the event loop after this method has returned. The
        // text is captured by value because the local is gone by then, and with the dialog as
        // context Qt drops the call if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                ShowError(text);
                done(kWizardBack);
            },
            Qt::QueuedConnection);
    }
    return 1;
}

// Fills the list from the file named in the state. It gives 1 when the rows are in place, -1 for a
// file without readable bytes, 0 when the import yields nothing, and otherwise the verdict of the
// check. OnInitDialog tells a missing file from a bad one by the sign.
int CPDE_CertDetailDlg::ListFile()
{
    m_list->clear();
    const QByteArray data = readWholeFile(m_state->importPath);
    if (data.isEmpty())
        return -1;
    const int verdict = qx::platform::verifyPkcs12(data, m_state->importPassword);
    if (verdict != 1)
        return verdict;
    const auto contents = qx::platform::importPkcs12(data, m_state->importPassword);
    if (!contents)
        return 0;
    // The certificate belonging to the key comes first when there is one; the others in the file
    // follow in their own order.
    std::vector<Certificate> certs;
    if (!contents->certificate.isNull())
        certs.push_back(contents->certificate);
    certs.insert(certs.end(), contents->other.begin(), contents->other.end());
    for (const Certificate& cert : certs) {
        // Building the item with the list as parent appends it and gives the list ownership, so
        // clear() deletes it.
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, cert.simpleName());
        row->setText(1, cert.issuerSimpleName());
        row->setText(2, expiryText(cert.notAfter()));
    }
    return 1;
}

// Gives the reason why a certificate cannot sign, or an empty text when it can; callers test for
// empty and need no separate flag.
QString qx::editing::SigningIdRefusal(IPDE_App* app, const Certificate& cert)
{
    using qx::platform::SigningUse;
    // Each refusing verdict below sets its own text ID. A new SigningUse value needs a case here,
    // or the lookup runs with 0.
    int id = 0;
    switch (qx::platform::signingIdUse(cert)) {
    case SigningUse::Allowed:
        return {};
    case SigningUse::KeyUsage:
        id = kTextIdKeyUsage;
        break;
    case SigningUse::ExtendedKeyUsage:
        id = kTextIdExtendedKeyUsage;
        break;
    case SigningUse::Authority:
        id = kTextIdAuthority;
        break;
    case SigningUse::Unreadable:
        id = kTextIdNoKey;
        break;
    }
    QString text = ProgramText(app, id);
    // Only the first "%s" is replaced by the certificate's name: "ID %s refused" has it at 3, and
    // with the name Test it becomes "ID Test refused". A text without the marker is used
    // unchanged.
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, cert.simpleName());
    return text;
}

// Decides whether the file's own ID may be added; an empty text means yes. Without a key or a
// certificate there is nothing to sign or decrypt with, so this is tested before the certificate
// is looked at.
QString CPDE_CertDetailDlg::Refusal(IPDE_App* app, const qx::platform::Pkcs12Contents& contents)
{
    if (contents.key.isNull() || contents.certificate.isNull())
        return ProgramText(app, kTextIdNoKey);
    // An encryption ID is offered for encryption.
    const Certificate& cert = contents.certificate;
    // Only the key usage verdict is excused this way. An ID refused as an authority, or for its
    // extended key usage, is turned down even if it allows encipherment.
    if (qx::platform::signingIdUse(cert) == qx::platform::SigningUse::KeyUsage &&
        qx::platform::allowsEncipherment(cert))
        return {};
    return SigningIdRefusal(app, cert);
}

// Looks at the file's own ID only; the other listed certificates are not tested. A refusal leaves
// the page open, so the user can go back to another file or cancel.
void CPDE_CertDetailDlg::OnNext()
{
    const QByteArray data = readWholeFile(m_state->importPath);
    const auto contents = qx::platform::importPkcs12(data, m_state->importPassword);
    const QString refusal = contents ? Refusal(m_app, *contents) : QString();
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    CPDE_DigitalIDPage::OnNext();
}

// ---- CPDE_CertCreator

QString CPDE_CertCreator::MakeContainerName()
{
    // 8 random bytes become 16 hexadecimal digits, so with the fixed 8 characters before and 2
    // after, a name has 26. The random part keeps the names of two IDs apart even when their
    // owners have the same name.
    const QByteArray random = qx::platform::randomBytes(8);
    return QStringLiteral("QelCerts") + QString::fromLatin1(random.toHex()) + QStringLiteral("64");
}

// Lists the parts of the subject name in the order they are passed to the certificate. Country,
// unit and organization are left out when empty, while CN and E are put in without a test. Name
// Test, country DE, no unit and organization Lab give CN, C, O, E.
QList<QPair<QString, QString>> CPDE_CertCreator::Subject(const DigitalIDWizardState& state)
{
    QList<QPair<QString, QString>> subject {{QStringLiteral("CN"), state.name}};
    if (!state.country.isEmpty())
        subject.append({QStringLiteral("C"), QString::fromLatin1(state.country)});
    if (!state.unit.isEmpty())
        subject.append({QStringLiteral("OU"), state.unit});
    if (!state.organization.isEmpty())
        subject.append({QStringLiteral("O"), state.organization});
    subject.append({QStringLiteral("E"), state.email});
    return subject;
}

// Puts the certificate and its key into the user's store, then returns a separate in-memory store
// holding just this certificate. Null means that nothing was stored.
std::unique_ptr<CertStore> CPDE_CertCreator::StoreInPersonalStore(
    const Certificate& cert, const qx::platform::PrivateKey& key, const QString& containerName)
{
    const QString file = qx::platform::addToUserStore(QString::fromUtf16(kPersonalStoreName), cert,
        key, containerName, qx::platform::AddMode::AddNew);
    if (file.isEmpty())
        return nullptr;
    // The argument is const, so the property naming the key file goes on a copy, and that copy is
    // what the caller receives.
    Certificate stored = cert;
    stored.setProperty(
        QString::fromLatin1(qx::platform::kCertPropKeyFile), qx::platform::nativePath(file));
    auto store = std::make_unique<CertStore>();
    store->add(stored, qx::platform::AddMode::AddNew);
    return store;
}

// Makes the key, then the certificate, then stores both in the place chosen on the storage page. A
// failed step returns null, and nothing is written to disk before key and certificate both exist.
std::unique_ptr<CertStore> CPDE_CertCreator::CreateSelfSigned()
{
    if (!m_state)
        return nullptr;
    const QString container = MakeContainerName();
    // Algorithm 1 gives a 3072-bit RSA key, any other value 2048 bits.
    const qx::platform::PrivateKey key =
        qx::platform::PrivateKey::generateRsa(m_state->keyAlgorithm == 1 ? 3072 : 2048);
    if (key.isNull())
        return nullptr;
    qx::platform::SelfSignedRequest request;
    request.subject = Subject(*m_state);
    // The first use gives 0x80, the second 0x10, and any other index 0x90, which is the two
    // combined.
    request.keyUsageByte = m_state->use == 0 ? 0x80 : (m_state->use == 1 ? 0x10 : 0x90);
    request.years = 5;
    const Certificate cert = qx::platform::createSelfSigned(key, request);
    if (cert.isNull())
        return nullptr;

    if (m_state->storage == 1) {
        std::unique_ptr<CertStore> store = StoreInPersonalStore(cert, key, container);
        if (!store)
            return nullptr;
        // The wizard reads the new path and password after this call. Left empty, they make AddIDs
        // return at once, so an ID in the user's store gets no index entry. Values from an import
        // tried earlier in the same run are dropped as well.
        m_state->newFilePath.clear();
        m_state->newFilePassword.clear();
        m_state->importPath.clear();
        m_state->importPassword.clear();
        return store;
    }

    // The file's content is complete in memory before the disk is touched, so a failed export
    // leaves an existing file as it was.
    const QByteArray p12 = qx::platform::exportPkcs12(cert, key, m_state->newFilePassword);
    if (p12.isEmpty())
        return nullptr;
    // The file is the user's only; one being replaced is narrowed first, as the replacement
    // keeps the mode of the file it replaces.
    const QByteArray local = qx::platform::nativePath(m_state->newFilePath);
    if (QFileInfo::exists(m_state->newFilePath))
        ::chmod(local.constData(), 0600);
    if (!qx::platform::replaceFileAtomically(m_state->newFilePath, p12, 0600))
        return nullptr;
    // As for the user's store, the returned certificate says where its key lies; here that is the
    // new PKCS#12 file.
    Certificate stored = cert;
    stored.setProperty(QString::fromLatin1(qx::platform::kCertPropKeyFile), local);
    auto store = std::make_unique<CertStore>();
    store->add(stored, qx::platform::AddMode::AddNew);
    return store;
}

// Reads and opens the file once more, because the state carries only its path and password and not
// what the pages have read. Null means that the file is unreadable, empty or does not open with
// the password.
std::unique_ptr<CertStore> CPDE_CertCreator::ImportFile()
{
    if (!m_state)
        return nullptr;
    const QByteArray data = readWholeFile(m_state->importPath);
    if (data.isEmpty())
        return nullptr;
    const auto contents = qx::platform::importPkcs12(data, m_state->importPassword);
    if (!contents)
        return nullptr;
    auto store = std::make_unique<CertStore>();
    // Only this certificate is marked with the key file, as the key in the file belongs to it.
    if (!contents->certificate.isNull()) {
        Certificate cert = contents->certificate;
        cert.setProperty(QString::fromLatin1(qx::platform::kCertPropKeyFile),
            qx::platform::nativePath(m_state->importPath));
        store->add(cert, qx::platform::AddMode::ReplaceExisting);
    }
    // The others go in without that mark. AddIDs later walks the whole store, so they also get
    // index entries naming this file.
    for (const Certificate& other : contents->other)
        store->add(other, qx::platform::AddMode::ReplaceExisting);
    return store;
}

// ---- The wizard

std::unique_ptr<CertStore> qx::editing::RunDigitalIDWizard(
    IPDE_App* app, QWidget* parent, QString* filePath, QString* password)
{
    enum class Step { Mode, Storage, Identity, File, Import, Details };
    // Declared outside the loop, so it outlives the pages that point to it and carries the choices
    // back and forth between steps.
    DigitalIDWizardState state;
    // The store of the new or imported IDs; the outputs take the path and password of the try.
    auto finish = [&](std::unique_ptr<CertStore> store, const QString& path, const QString& pass) {
        // Either output may be null when the caller does not want it. Both are set even if the
        // store is null, whereas a cancelled wizard leaves them untouched.
        if (filePath)
            *filePath = path;
        if (password)
            *password = pass;
        // The answer of AddIDs does not change what is returned; the caller gets the store either
        // way.
        if (store)
            DigitalIDStore().AddIDs(path, pass, store.get());
        return store;
    };
    auto create = [&] {
        // Must be a statement of its own before the path and password are read, because
        // CreateSelfSigned clears both for an ID kept in the user's store. Inside the argument
        // list the order of evaluation would not be fixed.
        std::unique_ptr<CertStore> store = CPDE_CertCreator(&state).CreateSelfSigned();
        return finish(std::move(store), state.newFilePath, state.newFilePassword);
    };
    Step step = Step::Mode;
    // Ends only through the returns below. Creating an ID in a file goes through Mode, Storage,
    // Identity and File; importing goes through Mode, Import and Details.
    for (;;) {
        switch (step) {
        case Step::Mode: {
            CPDE_CertCreateModeDlg page(app, &state, parent);
            // Nothing comes before the first page, so any code but Next ends the wizard.
            if (page.DoModal() != kWizardNext)
                return nullptr;
            step = state.mode == 1 ? Step::Storage : Step::Import;
            break;
        }
        case Step::Storage: {
            CPDE_CertStoreSelDlg page(app, &state, parent);
            const int r = page.DoModal();
            // Cancel and a closed window both land here: a code that is neither Back nor Next ends
            // the wizard with null, before anything has been created.
            if (r != kWizardBack && r != kWizardNext)
                return nullptr;
            step = r == kWizardBack ? Step::Mode : Step::Identity;
            break;
        }
        case Step::Identity: {
            CPDE_CertIdentityDlg page(app, &state, parent);
            const int r = page.DoModal();
            if (r != kWizardBack && r != kWizardNext)
                return nullptr;
            // The storage choice is tested together with Next, so Back still leads to the storage
            // page, where the choice can be changed.
            if (r == kWizardNext && state.storage == 1)
                return create();
            step = r == kWizardBack ? Step::Storage : Step::File;
            break;
        }
        case Step::File: {
            CPDE_FinishCreateCertDlg page(app, &state, parent);
            const int r = page.DoModal();
            // The page has already stored the checked path and password, so the ID can be made
            // now. A failure returns null to the caller instead of showing this page again.
            if (r == kIdOk)
                return create();
            if (r != kWizardBack)
                return nullptr;
            step = Step::Identity;
            break;
        }
        case Step::Import: {
            CPDE_CertImportDlg page(app, &state, parent);
            const int r = page.DoModal();
            if (r != kWizardBack && r != kWizardNext)
                return nullptr;
            // Back leads to the first page, since the storage and identity pages belong only to
            // creating an ID.
            step = r == kWizardBack ? Step::Mode : Step::Details;
            break;
        }
        case Step::Details: {
            CPDE_CertDetailDlg page(app, &state, parent);
            const int r = page.DoModal();
            // Only Finish imports. Until then the pages have merely read the file, so cancelling
            // here leaves the store and index unchanged.
            if (r == kWizardFinish) {
                std::unique_ptr<CertStore> store = CPDE_CertCreator(&state).ImportFile();
                return finish(std::move(store), state.importPath, state.importPassword);
            }
            if (r != kWizardBack)
                return nullptr;
            // Also taken when the details page closes itself after failing to list the file, so
            // the user can correct the path or password.
            step = Step::Import;
            break;
        }
        }
    }
}
