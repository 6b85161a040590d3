/*
 * Chooses the interface language, loads its encrypted XML file and puts its texts into strings,
 * dialogs and menus. The chosen id is kept in the settings and in one shared state, which also
 * owns the parsed language tree and the custom profile. Initialisation reads the id, then the
 * file; lookups walk the tree from section to category to element id, and from there to a control
 * or menu item. Without a tree, dialogs and menus keep the texts they have, and strings come from
 * a resource provider or the built-in table. Replaceable services stand before the application's
 * registry, log, message box and screen.
 */
#include "host/lang.h"

#include "host/app_impl.h"
#include "host/arc4.h"
#include "host/global_tables.h"
#include "host/lang_resource_provider.h"
#include "host/registry_manager.h"
#include "host/string_table.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtDebug>

#include <pugixml.hpp>

#include <climits>
#include <cstring>

// The empty u"" literal joins with the plain file name and makes the whole a char16_t string.
#define QX_LANG(id, name, file)                                                                    \
    {                                                                                              \
        id, name, u"" file                                                                         \
    }
// Two sets of the same 38 languages: the second set's ids are the first set's plus 49101, and its
// files carry an "mts_" prefix. English is 10 and 49111.
const std::array<LanguageTableEntry, kLanguageTableSize> g_languageTable = {{
    QX_LANG(1, "Arabic", "lang_ar_ae.xml"),
    QX_LANG(2, "Bulgarian", "lang_bg_bg.xml"),
    QX_LANG(3, "Hungarian", "lang_hu_hu.xml"),
    QX_LANG(4, "Catalan", "lang_ca_es.xml"),
    QX_LANG(5, "Czech", "lang_cz_cz.xml"),
    QX_LANG(6, "Chinese-Simplified", "lang_zh_cn.xml"),
    QX_LANG(7, "Chinese-Traditional", "lang_tw_cn.xml"),
    QX_LANG(8, "Danish", "lang_da_dk.xml"),
    QX_LANG(9, "Dutch", "lang_nl_nl.xml"),
    QX_LANG(10, "English", "lang_en_us.xml"),
    QX_LANG(11, "Estonian", "lang_et_ee.xml"),
    QX_LANG(12, "Finnish", "lang_fi_fi.xml"),
    QX_LANG(13, "French", "lang_fr_fr.xml"),
    QX_LANG(14, "Galician", "lang_gl_es.xml"),
    QX_LANG(15, "German", "lang_de_de.xml"),
    QX_LANG(16, "Greek", "lang_el_gr.xml"),
    QX_LANG(17, "Italian", "lang_it_it.xml"),
    QX_LANG(18, "Korean", "lang_ko_kr.xml"),
    QX_LANG(19, "Latvian", "lang_lv_lv.xml"),
    QX_LANG(20, "Lithuanian", "lang_lt_lt.xml"),
    QX_LANG(21, "Norwegian", "lang_nb_no.xml"),
    QX_LANG(22, "Polish", "lang_pl_pl.xml"),
    QX_LANG(23, "Portuguese", "lang_pt_pt.xml"),
    QX_LANG(24, "Portuguese_Brazilian", "lang_pt_br.xml"),
    QX_LANG(25, "Romanian", "lang_ro_ro.xml"),
    QX_LANG(26, "Russian", "lang_ru_ru.xml"),
    QX_LANG(27, "Slovenian", "lang_sl_si.xml"),
    QX_LANG(28, "Spanish", "lang_es_es.xml"),
    QX_LANG(29, "Swedish", "lang_sv_se.xml"),
    QX_LANG(30, "Turkish", "lang_tr_tr.xml"),
    QX_LANG(31, "Hebrew", "lang_he_il.xml"),
    QX_LANG(32, "Japanese", "lang_jp_jp.xml"),
    QX_LANG(33, "Thai", "lang_th_th.xml"),
    QX_LANG(34, "Valencian", "lang_va_es.xml"),
    QX_LANG(35, "Ireland", "lang_ga_ie.xml"),
    QX_LANG(36, "Hong Kong", "lang_hk_cn.xml"),
    QX_LANG(37, "Serbian", "lang_sr_rs.xml"),
    QX_LANG(38, "Spanish_Latin American", "lang_es_la.xml"),
    QX_LANG(49102, "Arabic", "mts_lang_ar_ae.xml"),
    QX_LANG(49103, "Bulgarian", "mts_lang_bg_bg.xml"),
    QX_LANG(49104, "Hungarian", "mts_lang_hu_hu.xml"),
    QX_LANG(49105, "Catalan", "mts_lang_ca_es.xml"),
    QX_LANG(49106, "Czech", "mts_lang_cz_cz.xml"),
    QX_LANG(49107, "Chinese-Simplified", "mts_lang_zh_cn.xml"),
    QX_LANG(49108, "Chinese-Traditional", "mts_lang_tw_cn.xml"),
    QX_LANG(49109, "Danish", "mts_lang_da_dk.xml"),
    QX_LANG(49110, "Dutch", "mts_lang_nl_nl.xml"),
    QX_LANG(49111, "English", "mts_lang_en_us.xml"),
    QX_LANG(49112, "Estonian", "mts_lang_et_ee.xml"),
    QX_LANG(49113, "Finnish", "mts_lang_fi_fi.xml"),
    QX_LANG(49114, "French", "mts_lang_fr_fr.xml"),
    QX_LANG(49115, "Galician", "mts_lang_gl_es.xml"),
    QX_LANG(49116, "German", "mts_lang_de_de.xml"),
    QX_LANG(49117, "Greek", "mts_lang_el_gr.xml"),
    QX_LANG(49118, "Italian", "mts_lang_it_it.xml"),
    QX_LANG(49119, "Korean", "mts_lang_ko_kr.xml"),
    QX_LANG(49120, "Latvian", "mts_lang_lv_lv.xml"),
    QX_LANG(49121, "Lithuanian", "mts_lang_lt_lt.xml"),
    QX_LANG(49122, "Norwegian", "mts_lang_nb_no.xml"),
    QX_LANG(49123, "Polish", "mts_lang_pl_pl.xml"),
    QX_LANG(49124, "Portuguese", "mts_lang_pt_pt.xml"),
    QX_LANG(49125, "Portuguese_Brazilian", "mts_lang_pt_br.xml"),
    QX_LANG(49126, "Romanian", "mts_lang_ro_ro.xml"),
    QX_LANG(49127, "Russian", "mts_lang_ru_ru.xml"),
    QX_LANG(49128, "Slovenian", "mts_lang_sl_si.xml"),
    QX_LANG(49129, "Spanish", "mts_lang_es_es.xml"),
    QX_LANG(49130, "Swedish", "mts_lang_sv_se.xml"),
    QX_LANG(49131, "Turkish", "mts_lang_tr_tr.xml"),
    QX_LANG(49132, "Hebrew", "mts_lang_he_il.xml"),
    QX_LANG(49133, "Japanese", "mts_lang_jp_jp.xml"),
    QX_LANG(49134, "Thai", "mts_lang_th_th.xml"),
    QX_LANG(49135, "Valencian", "mts_lang_va_es.xml"),
    QX_LANG(49136, "Ireland", "mts_lang_ga_ie.xml"),
    QX_LANG(49137, "Hong Kong", "mts_lang_hk_cn.xml"),
    QX_LANG(49138, "Serbian", "mts_lang_sr_rs.xml"),
    QX_LANG(49139, "Spanish_Latin American", "mts_lang_es_la.xml"),
}};
#undef QX_LANG

// Null for an id outside both sets, 0 included; callers treat that as "no language file".
const LanguageTableEntry* FindLanguageEntry(std::uint16_t id)
{
    for (const LanguageTableEntry& e : g_languageTable)
        if (e.id == id)
            return &e;
    return nullptr;
}

namespace qx::host {

// Owns the parsed document; nodes taken from it are valid only as long as the tree lives.
class LanguageTree {
public:
    pugi::xml_document doc;
    pugi::xml_node root() const { return doc.document_element(); }
};

// Defined where LanguageTree is complete, so holders of a LanguageTreePtr can do with a
// declaration of the class.
void LanguageTreeDeleter::operator()(LanguageTree* tree) const
{
    delete tree;
}

namespace {

// Names of the dynamic properties by which widgets and actions carry their numeric ids, a window
// class name and their untranslated text.
constexpr char kCtrlIdProperty[] = "qx_ctrl_id";
constexpr char kCmdIdProperty[] = "qx_cmd_id";
constexpr char kWindowClassProperty[] = "qx_window_class";
constexpr char kResourceTextProperty[] = "qx_resource_text";

// A null language means that no language file is in use. The flag initialised records that
// start-up was attempted, even if no file was loaded; dialogSelf is true only while
// TranslateDialogWindow handles the dialog itself rather than its children.
struct LanguageState {
    LanguageServices services;
    LanguageTreePtr language;
    LanguageTreePtr profile;
    std::uint16_t currentId = 0;
    bool initialised = false;
    bool dialogSelf = false;
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

// An installed service wins over the application's manager. The result is null when there is
// neither, and callers check for that.
IReader_RegistryManager* registry()
{
    if (state().services.registry)
        return state().services.registry;
    CPE_AppImpl* app = CPE_AppImpl::Get();
    return app ? app->GetRegistryManager() : nullptr;
}

QString programFolder()
{
    return state().services.programFolder ? state().services.programFolder()
                                          : qx::platform::programFolder();
}

void writeLog(const QString& text)
{
    // An installed log takes the message alone; otherwise it goes both to Qt's warning output and
    // to the application's log.
    if (state().services.log) {
        state().services.log(text);
        return;
    }
    qWarning("%s", qPrintable(text));
    if (CPE_AppImpl* app = CPE_AppImpl::Get())
        app->WriteLog(text);
}

int showMessage(const QString& text, unsigned flags)
{
    if (state().services.messageBox)
        return state().services.messageBox(text, flags);
    return qx::platform::messageBox(text, LoadResourceString(5238), flags);
}

int screenDpiX()
{
    if (state().services.screenDpiX)
        return state().services.screenDpiX();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 makes the scale in TranslateDialogControl exactly 1.
    return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

// Folds only A to Z, so the result does not depend on the system locale.
bool asciiEqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop ends when either string does; they match only if both ended together, so "Menu" and
    // "Menus" differ.
    return *a == *b;
}

// The files use element names that start with a digit (the custom profile's language ids), which
// XML does not allow; such names get this prefix before parsing.
constexpr char kNumericTagPrefix = '_';

// Turns "<10>" into "<_10>" and "</10>" into "</_10>", so that opening and closing tags still
// match. It scans bytes without parsing, so the data must already be decrypted.
void prefixNumericTags(QByteArray& xml)
{
    QByteArray out;
    out.reserve(xml.size() + 64);
    for (qsizetype i = 0; i < xml.size(); ++i) {
        out += xml[i];
        if (xml[i] != '<')
            continue;
        qsizetype j = i + 1;
        if (j < xml.size() && xml[j] == '/') {
            out += '/';
            ++j;
        }
        if (j < xml.size() && xml[j] >= '0' && xml[j] <= '9')
            out += kNumericTagPrefix;
        // The loop's own increment then lands on the character after '<' or '/', which is copied
        // in the normal way.
        i = j - 1;
    }
    xml = out;
}

// Finds the first direct child element with this name, ignoring ASCII case. A tag starting with a
// digit is compared against the prefixed form: "10" finds "_10".
pugi::xml_node childByTag(pugi::xml_node parent, const char* tag)
{
    const bool numeric = tag[0] >= '0' && tag[0] <= '9';
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = c.name();
        if (numeric) {
            if (name[0] != kNumericTagPrefix)
                continue;
            ++name;
        }
        if (asciiEqualNoCase(name, tag))
            return c;
    }
    return {};
}

QString attr(pugi::xml_node node, const char* name)
{
    // A missing attribute yields an empty string, since pugixml returns "" for it.
    return QString::fromUtf8(node.attribute(name).value());
}

bool attrEquals(pugi::xml_node node, const char* name, const QString& value)
{
    const pugi::xml_attribute a = node.attribute(name);
    // A missing attribute matches nothing, not even an empty value.
    return a && QString::fromUtf8(a.value()).compare(value, Qt::CaseInsensitive) == 0;
}

pugi::xml_node childById(pugi::xml_node parent, const QString& key)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && attrEquals(c, "id", key))
            return c;
    return {};
}

// In "All Attrib" mode an element with all four bounds gives one string, such as
// "OK|||10|||20|||75|||23|||", which TranslateDialogControl splits again. If any bound is absent,
// only the text is returned, without separators.
QString elementText(pugi::xml_node node, const QByteArray& mode)
{
    if (mode.compare("All Attrib", Qt::CaseInsensitive) == 0 && node.attribute("left") &&
        node.attribute("top") && node.attribute("width") && node.attribute("height")) {
        QString out;
        for (const char* name : {"text", "left", "top", "width", "height"})
            out += UnescapeLanguageText(attr(node, name)) + QStringLiteral("|||");
        return out;
    }
    return UnescapeLanguageText(attr(node, "text"));
}

QString findTextById(pugi::xml_node node, const QString& key, const QByteArray& mode)
{
    // Direct children come before deeper ones. A hit at this level ends the search here even if
    // its text is empty.
    if (pugi::xml_node hit = childById(node, key))
        return elementText(hit, mode);
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        QString text = findTextById(c, key, mode);
        // An empty answer from a subtree counts as not found, and the next sibling is tried.
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString resourceKey(unsigned id)
{
    return QString::number(id);
}

// The property lets a widget stand for a window class that Qt does not have, such as the IP
// address control tested for in TranslateDialogControl. Line edits report "Edit" because that test
// compares with this name.
QString windowClassOf(const QWidget* w)
{
    const QVariant v = w->property(kWindowClassProperty);
    if (v.isValid())
        return v.toString();
    if (qobject_cast<const QLineEdit*>(w))
        return QStringLiteral("Edit");
    return QString::fromLatin1(w->metaObject()->className());
}

void setWindowText(QWidget* w, const QString& text)
{
    if (w->isWindow()) {
        w->setWindowTitle(text);
        return;
    }
    // Labels and buttons have a "text" property, group boxes a "title"; the first one the class
    // declares is used.
    for (const char* name : {"text", "title"}) {
        if (w->metaObject()->indexOfProperty(name) >= 0) {
            w->setProperty(name, text);
            return;
        }
    }
    w->setWindowTitle(text);
}

void setActionText(QAction* action, const QString& text)
{
    // Saved only once. Saving again on a second translation would overwrite the original with a
    // translated text, and RestoreMenuTexts could no longer bring it back.
    if (!action->property(kResourceTextProperty).isValid())
        action->setProperty(kResourceTextProperty, action->text());
    action->setText(text);
}

}  // namespace

// Replaces the whole set at once; a service left empty falls back to the application or platform.
void SetLanguageServices(LanguageServices services)
{
    state().services = std::move(services);
}

// Drops the trees and the id in memory but keeps the installed services and the id stored in the
// settings.
void ResetLanguageState()
{
    LanguageState& s = state();
    s.language.reset();
    s.profile.reset();
    s.currentId = 0;
    s.initialised = false;
    s.dialogSelf = false;
}

// Reads a number at the start of a text and ignores what follows: "10d" gives 10, " -5x" gives -5,
// and a text without leading digits gives 0. Results outside the int range are clamped to its
// ends.
int LeadingDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() &&
        (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' ||
            text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at INT_MAX + 1 keeps a long row of digits from overflowing, yet leaves enough
        // room for INT_MIN once the sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return static_cast<int>(value);
}

// Turns the two-character sequences \t and \n into a tab and a line feed.
QString UnescapeLanguageText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (next == u't' || next == u'n') {
            out += next == u't' ? u'\t' : u'\n';
            ++i;
            continue;
        }
        // Any other backslash ends the conversion and the rest is copied as it stands: in
        // C:\dir\new the first backslash precedes a d, so the later \n stays two characters. A
        // backslash at the very end is kept too.
        out += QStringView(text).mid(i);
        break;
    }
    return out;
}

void SetDlgCtrlID(QWidget* widget, int id)
{
    if (widget)
        widget->setProperty(kCtrlIdProperty, id);
}

int GetDlgCtrlID(const QWidget* widget)
{
    // A widget without the property also gives 0, the value LookupLanguageText treats specially
    // while the dialog itself is handled.
    return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

void SetMenuCommandId(QAction* action, unsigned id)
{
    if (action)
        action->setProperty(kCmdIdProperty, id);
}

unsigned GetMenuCommandId(const QAction* action)
{
    // 0 means no command; TranslateMenuItems skips such entries unless they open a submenu.
    return action ? action->property(kCmdIdProperty).toUInt() : 0;
}

CPE_RestartDlg::CPE_RestartDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("QuorixPDF"));
    SetDlgCtrlID(this, 0);
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull())
        setWindowIcon(icon);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(254, 254, 254));
    pal.setColor(QPalette::Button, QColor(254, 254, 254));
    setPalette(pal);
    setAutoFillBackground(true);

    // The English texts stay wherever the language file has no entry for the control.
    m_text = new QLabel(
        QStringLiteral(
            "The language have been changed! Please restart QuorixPDF to apply this change."),
        this);
    m_text->setWordWrap(true);
    SetDlgCtrlID(m_text, kTextId);
    m_now = new QPushButton(QStringLiteral("Restart Now"), this);
    // Control ids are the keys by which the language file finds the label and the buttons.
    SetDlgCtrlID(m_now, qx::platform::IDOK);
    m_now->setDefault(true);
    m_later = new QPushButton(QStringLiteral("Restart Later"), this);
    SetDlgCtrlID(m_later, qx::platform::IDCANCEL);
    connect(m_now, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_now);
    buttons->addWidget(m_later);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);

    // Comes last because translation visits the children that exist at this moment and looks them
    // up by their ids.
    TranslateDialogWindow(kProgramSection, this, static_cast<unsigned>(kDialogId));
}

bool OnLanguageCommand(std::uint16_t id, QWidget* parent)
{
    // Stores the choice but leaves the loaded tree alone, so texts keep the former language until
    // the program starts again. Both buttons keep the choice; the result only tells whether the
    // user asked for the restart now.
    SetUILanguageId(id);
    CPE_RestartDlg dialog(parent);
    const int result =
        state().services.runDialog ? state().services.runDialog(dialog) : dialog.exec();
    return result == QDialog::Accepted;
}

}  // namespace qx::host

using qx::host::LanguageTree;
using qx::host::LanguageTreePtr;
using qx::host::state;

// ---- Start-up and files ----

void InitUILanguage()
{
    if (!state().language) {
        // The id must be in the state before loading, because GetLanguageFilePath takes the folder
        // from it. A tree that is already present is kept.
        state().currentId = GetUILanguageId();
        LoadUILanguage(state().currentId);
    }
    // Set even when no file could be loaded, so EnsureLanguageInitialized does not try again on
    // each call.
    state().initialised = true;
}

int EnsureLanguageInitialized()
{
    if (!state().initialised)
        InitUILanguage();
    return 1;
}

// Cuts the code out of the file name: "mts_lang_pt_br.xml" has "lang_" at 4, so the text from 9
// on, without ".xml", gives "pt_br". Both sets therefore share one code, and an unknown id gives
// "en_us".
QString GetLanguageCode(std::uint16_t id)
{
    const LanguageTableEntry* entry = FindLanguageEntry(id);
    QString file = QString::fromUtf16(entry ? entry->fileName : u"lang_en_us.xml");
    const qsizetype start = file.indexOf(QStringLiteral("lang_"));
    if (start >= 0)
        file = file.mid(start + 5);
    const qsizetype dot = file.indexOf(QStringLiteral(".xml"));
    if (dot >= 0)
        file.truncate(dot);
    return file;
}

// The folder follows the current id and the file name the given id. With 49111 as both, the path
// ends in /lang/en_us/mts_lang_en_us.xml. An unknown id gives an empty path.
QString GetLanguageFilePath(std::uint16_t id)
{
    const LanguageTableEntry* entry = FindLanguageEntry(id);
    if (!entry)
        return {};
    return qx::host::programFolder() + QStringLiteral("/lang/") +
        GetLanguageCode(state().currentId) + u'/' + QString::fromUtf16(entry->fileName);
}

// Returns null after logging the reason when the file cannot be opened, is empty or does not
// parse; the caller then goes on without a tree.
LanguageTreePtr LoadLanguageXml(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qx::host::writeLog(
            QStringLiteral("Cannot open the language file %1: %2").arg(path, file.errorString()));
        return nullptr;
    }
    QByteArray data = file.readAll();
    file.close();
    if (data.isEmpty()) {
        qx::host::writeLog(QStringLiteral("The language file %1 is empty").arg(path));
        return nullptr;
    }
    // The order matters: tags can be recognised only after decryption, and names starting with a
    // digit must be prefixed before the parser sees them.
    qx::host::arc4Crypt(data, key);
    qx::host::prefixNumericTags(data);
    LanguageTreePtr tree(new LanguageTree);
    // load_buffer parses its own copy, so the tree does not depend on the local byte array.
    const pugi::xml_parse_result result = tree->doc.load_buffer(data.constData(),
        static_cast<std::size_t>(data.size()), pugi::parse_default, pugi::encoding_utf8);
    // A parse can succeed and still leave no root element; that is reported as damaged as well.
    if (!result || !tree->root()) {
        qx::host::writeLog(
            QStringLiteral(
                "The language file %1 is damaged (%2 at byte %3); the built-in texts are used")
                .arg(path, QString::fromUtf8(result ? "no document element" : result.description()))
                .arg(static_cast<qlonglong>(result.offset)));
        return nullptr;
    }
    return tree;
}

// Takes ownership and frees the former tree; null switches the language file off.
void SetLanguageTree(LanguageTreePtr tree)
{
    state().language = std::move(tree);
}

void UnloadLanguageXml()
{
    state().language.reset();
}

void UnloadCustomProfile()
{
    state().profile.reset();
}

bool IsLanguageFileLoaded()
{
    return state().language != nullptr;
}

bool IsCustomProfileLoaded()
{
    return state().profile != nullptr;
}

void LoadUILanguage(std::uint16_t id)
{
    const QString path = GetLanguageFilePath(id);
    // No language chosen, or an id outside the table: the tree is dropped and 0 is stored.
    if (path.isEmpty() || id == 0) {
        UnloadLanguageXml();
        SetUILanguageId(0);
        return;
    }
    if (!QFile::exists(path)) {
        // Only a missing file of the second set is reported to the user; for the first set the id
        // just falls back to 0. A tree loaded earlier stays in place in both cases.
        if (id > qx::host::kSecondSetBase) {
            QString text;
            LoadLangString(text, qx::host::kProgramSection, qx::host::kMissingLanguageFileText);
            qx::host::showMessage(text, qx::platform::MB_OK | qx::platform::MB_ICONINFORMATION);
        }
        SetUILanguageId(0);
        return;
    }
    SetUILanguageId(id);
    UnloadLanguageXml();
    // If parsing fails the tree is null while the chosen id remains stored.
    state().language = LoadLanguageXml(path, qx::host::kLanguageFileKey);
}

void LoadCustomProfile()
{
    const QString path = qx::host::programFolder() + QStringLiteral("/profstore/CustomProfile.xml");
    // Dropped before the check, so a missing file leaves no profile rather than the old one.
    state().profile.reset();
    if (QFile::exists(path))
        state().profile = LoadLanguageXml(path, qx::host::kCustomProfileKey);
}

// Returns out itself, empty when there is no profile, language element or key.
QString& ReadCustomProfileValue(QString& out, int languageId, const QByteArray& key)
{
    out.clear();
    if (!state().profile)
        return out;
    // Ids up to 38 have an element of their own, and higher ones share element "0": 6 looks under
    // "6", 49107 under "0". The key is then compared without regard to case, and the first match
    // wins.
    const QByteArray tag = languageId <= 38 ? QByteArray::number(languageId) : QByteArray("0");
    const pugi::xml_node language = qx::host::childByTag(state().profile->root(), tag.constData());
    if (!language)
        return out;
    const QString wanted = QString::fromUtf8(key);
    for (pugi::xml_node c = language.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && qx::host::attrEquals(c, "key", wanted)) {
            out = qx::host::UnescapeLanguageText(qx::host::attr(c, "value"));
            break;
        }
    }
    return out;
}

// ---- Language ids ----

std::uint16_t GetUILanguageId()
{
    IReader_RegistryManager* reg = qx::host::registry();
    if (!reg)
        return 0;
    const QString text = reg->GetProfileString(QString::fromUtf16(qx::host::kLanguageGroup),
        QString::fromUtf16(qx::host::kLanguageValue), QString());
    // The stored text ends in a letter, as in "10d"; reading only the leading digits drops it. A
    // missing value gives 0.
    return static_cast<std::uint16_t>(qx::host::LeadingDecimal(text));
}

// Writes the id in the form GetUILanguageId reads back. The id in memory changes even when there
// is no registry to write to.
void SetUILanguageId(std::uint16_t id)
{
    if (IReader_RegistryManager* reg = qx::host::registry()) {
        const QString text = QString::number(id) + u'd';
        reg->WriteProfileString(QString::fromUtf16(qx::host::kLanguageGroup),
            QString::fromUtf16(qx::host::kLanguageValue), &text);
    }
    state().currentId = id;
}

std::uint16_t GetCurrentLanguageId()
{
    return state().currentId;
}

// Gives the id recorded at installation under the machine-wide key, or 0 if there is none.
std::uint16_t ReadInstallLanguageId()
{
    qx::platform::SettingsStore* store = &qx::platform::SettingsStore::instance();
    // Reads from the same store as the registry manager in use when it is of this class, otherwise
    // from the shared store.
    if (auto* manager = dynamic_cast<CReader_RegistryManager*>(qx::host::registry()))
        store = &manager->store();
    const QString text = store->readString(qx::platform::HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\QuorixSoft\\QuorixPDF"), QStringLiteral("installLangid"));
    return static_cast<std::uint16_t>(qx::host::LeadingDecimal(text));
}

int GetLanguageIdAndCode(std::uint16_t& id, QString& code)
{
    // The id is read from the settings, while the code follows the id in memory.
    id = GetUILanguageId();
    code = GetLanguageCode(state().currentId);
    return 1;
}

// ---- Lookups ----

QString& LookupLanguageText(QString& out, const LanguageTree* root, const QByteArray& section,
    const QByteArray& category, const QString& idKey, const QString& subKey, const QByteArray& mode)
{
    // Cleared before the keys are read, so out must not be the same string as idKey or subKey. Any
    // step that finds nothing leaves it empty.
    out.clear();
    if (!root || section.isEmpty() || category.isEmpty() || idKey.isEmpty())
        return out;
    const pugi::xml_node sectionNode = qx::host::childByTag(root->root(), section.constData());
    const pugi::xml_node categoryNode =
        sectionNode ? qx::host::childByTag(sectionNode, category.constData()) : pugi::xml_node();
    const pugi::xml_node element =
        categoryNode ? qx::host::childById(categoryNode, idKey) : pugi::xml_node();
    if (!element)
        return out;
    // With a subKey the search goes on below the element; without one the element's own text is
    // the answer. "0" also means the element itself while dialogSelf is set, which is how a dialog
    // gets its caption. For a child control without an id, "0" is searched for like any other id,
    // so the control does not receive the dialog's caption.
    if (!subKey.isEmpty() && (subKey != QStringLiteral("0") || !state().dialogSelf))
        out = qx::host::findTextById(element, subKey, mode);
    else
        out = qx::host::elementText(element, mode);
    return out;
}

QString& LoadLangStringEx(
    QString& out, IReader_ResourceProvider* provider, const QByteArray& section, unsigned id)
{
    out.clear();
    if (state().language) {
        // Held only for the lookup and released before a provider is called. A std::mutex is not
        // recursive, so the caller must not hold it already.
        std::lock_guard<std::mutex> lock(qx::host::LanguageMutex());
        LookupLanguageText(out, state().language.get(), section, "Strings", QString::number(id),
            QString(), "text");
    }
    // An empty text in the file counts as missing and lets the next source answer.
    if (!out.isEmpty())
        return out;
    if (provider)
        return provider->LoadString(out, id);
    out = qx::host::LoadResourceString(id);
    return out;
}

QString& LoadLangString(QString& out, const QByteArray& section, unsigned id)
{
    return LoadLangStringEx(out, nullptr, section, id);
}

// ---- Dialogs ----

void TranslateDialogControl(const QByteArray& section, const QString& dialogKey, QWidget* window)
{
    // Looks up one control by its id and applies what the file gives: bounds first, then text.
    // What the file leaves out stays unchanged on the control.
    if (!window || !state().language)
        return;
    // The edit boxes inside an IP address control keep their texts.
    const QWidget* parent = window->parentWidget();
    if (parent &&
        qx::host::windowClassOf(window).compare(QStringLiteral("Edit"), Qt::CaseInsensitive) == 0 &&
        qx::host::windowClassOf(parent).compare(
            QStringLiteral("SysIPAddress32"), Qt::CaseInsensitive) == 0)
        return;

    QString result;
    LookupLanguageText(result, state().language.get(), section, "Dialogs", dialogKey,
        QString::number(qx::host::GetDlgCtrlID(window)), "All Attrib");

    // text|||left|||top|||width|||height|||; a result without a separator is all text.
    QString pieces[5];
    // The separator after the last field yields an empty final part, so
    // "OK|||10|||20|||75|||23|||" splits into six parts, of which the first five are used.
    const QStringList parts = result.split(QStringLiteral("|||"));
    if (parts.size() == 1) {
        pieces[0] = result;
    } else {
        for (int i = 0; i < 5 && i < parts.size() - 1; ++i)
            pieces[i] = parts[i];
    }
    int bounds[4] = {0, 0, 0, 0};
    bool set[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        if (pieces[i + 1].isEmpty())
            continue;
        bounds[i] = qx::host::LeadingDecimal(pieces[i + 1]);
        // Zero is a valid left or top, but a width or height must be positive.
        set[i] = i < 2 ? bounds[i] >= 0 : bounds[i] > 0;
    }
    // Bounds apply only as a complete set; a single missing or invalid one leaves the control's
    // geometry alone.
    if (set[0] && set[1] && set[2] && set[3]) {
        // The file's bounds are meant for 96 dpi. At 120 dpi the factor is 1.25, and fractions are
        // cut off: a left of 10 becomes 12 and a width of 75 becomes 93.
        const float scale = static_cast<float>(qx::host::screenDpiX()) / 96.0f;
        int scaled[4];
        for (int i = 0; i < 4; ++i)
            scaled[i] = static_cast<int>(static_cast<float>(bounds[i]) * scale);
        // A position of (0, 0) means "do not move"; the size is still applied.
        if (scaled[0] != 0 || scaled[1] != 0)
            window->move(scaled[0], scaled[1]);
        window->resize(scaled[2], scaled[3]);
    }
    if (!pieces[0].isEmpty())
        qx::host::setWindowText(window, pieces[0]);
}

void TranslateDialogWindow(const QByteArray& section, QWidget* dialog, const QString& dialogKey)
{
    if (!dialog || !state().language)
        return;
    // Set for the dialog's own lookup only. If it stayed on for the children, each one without an
    // id would take the dialog's text and size.
    state().dialogSelf = true;
    TranslateDialogControl(section, dialogKey, dialog);
    state().dialogSelf = false;
    // The search is recursive, so controls inside group boxes and other containers are translated
    // too.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children)
        TranslateDialogControl(section, dialogKey, child);
}

void TranslateDialogWindow(const QByteArray& section, QWidget* dialog, unsigned dialogId)
{
    TranslateDialogWindow(section, dialog, qx::host::resourceKey(dialogId));
}

void LocalizeDialogWithProvider(IReader_ResourceProvider* provider, const QByteArray& section,
    QWidget* dialog, unsigned dialogId)
{
    if (!dialog)
        return;
    // A loaded language file takes precedence over the provider. With neither, the call changes
    // nothing.
    if (state().language || !provider) {
        TranslateDialogWindow(section, dialog, dialogId);
        return;
    }
    QString caption;
    QList<QPair<int, QString>> items;
    if (!provider->LoadDialogTexts(dialogId, &caption, &items))
        return;
    // The caption is set even when empty, whereas empty control texts are skipped.
    dialog->setWindowTitle(caption);
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (const auto& item : items) {
        if (item.second.isEmpty())
            continue;
        for (QWidget* child : children) {
            // Only the first child with the id receives the text; items whose id no child has are
            // ignored.
            if (qx::host::GetDlgCtrlID(child) == item.first) {
                qx::host::setWindowText(child, item.second);
                break;
            }
        }
    }
}

// ---- Menus ----

void RestoreMenuTexts(PDE_HINSTANCE module, QMenu* menu, const QString& menuKey)
{
    (void)module;
    (void)menuKey;
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        const QVariant original = action->property(qx::host::kResourceTextProperty);
        // Only actions that were translated before carry the saved text; the others still show
        // their original.
        if (original.isValid())
            action->setText(original.toString());
        if (action->menu())
            RestoreMenuTexts(module, action->menu(), menuKey);
    }
}

void TranslateMenuItems(
    QMenu* menu, const QByteArray& section, const QString& menuKey, const QString& parentKey)
{
    if (!menu || !state().language)
        return;
    const QList<QAction*> actions = menu->actions();
    // In these two menus a submenu is found by its text; in other menus by its position.
    const bool byText = menuKey == QStringLiteral("128") || menuKey == QStringLiteral("129");
    for (int p = 0; p < actions.size(); ++p) {
        QAction* action = actions[p];
        QMenu* submenu = action->menu();
        const unsigned id = qx::host::GetMenuCommandId(action);
        // Separators and plain entries without a command id have no key to look up. They still
        // count in p, so position keys include them.
        if (action->isSeparator() || (!submenu && id == 0))
            continue;
        QString itemKey;
        // A command is keyed by its id. A submenu is keyed by the path of positions: the third
        // entry of the top menu is "|2", and a submenu at position 4 inside it is "|2|4". Keys
        // made from text spell a tab as \t, and are taken before the text is replaced below.
        if (!submenu)
            itemKey = QString::number(id);
        else if (!byText)
            itemKey = parentKey + u'|' + QString::number(p);
        else
            itemKey = action->text().left(1024).replace(u'\t', QStringLiteral("\\t"));
        QString text;
        LookupLanguageText(
            text, state().language.get(), section, "Menus", menuKey, itemKey, "text");
        if (!text.isEmpty())
            qx::host::setActionText(action, text);
        // Entered even when the submenu's own title has no translation; its key becomes the start
        // of the position keys inside.
        if (submenu)
            TranslateMenuItems(submenu, section, menuKey, itemKey);
    }
}

void LocalizeMenuEx(BOOL skipRestore, PDE_HINSTANCE module, const QByteArray& section, QMenu* menu,
    const QString& menuKey)
{
    if (!menu)
        return;
    // Restoring first gives entries absent from the new language their original text, and gives
    // the lookup by text the untranslated titles it needs. Skip it only for a menu that still has
    // its original texts.
    if (!skipRestore)
        RestoreMenuTexts(module, menu, menuKey);
    if (state().language)
        TranslateMenuItems(menu, section, menuKey, QString());
}

void LocalizeMenuEx(
    BOOL skipRestore, PDE_HINSTANCE module, const QByteArray& section, QMenu* menu, unsigned menuId)
{
    // The number becomes a decimal key, so menus 128 and 129 reach the lookup by text in
    // TranslateMenuItems.
    LocalizeMenuEx(skipRestore, module, section, menu, qx::host::resourceKey(menuId));
}

void LocalizeToolPane(const QString& paneKey)
{
    (void)paneKey;
}
