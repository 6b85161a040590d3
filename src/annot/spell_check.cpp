/*
 * Checks words and finds replacements with Hunspell, taking and giving UTF-8 whatever encoding a
 * dictionary uses. A call from an edit enters CPDE_AnnotSpellCheck, which looks up the engine and
 * passes the word on; CBA_SpellCheckEngine then asks its dictionaries in order. CBA_SpellCheckMgr
 * builds an engine on the first request and keeps it only if a dictionary was loaded. With no
 * engine or no dictionary, words count as correct. The list of system folders is shared by the
 * engines of the process and is read only while dictionaries are loaded.
 */
#include "annot/spell_check.h"

#include "annot/annot_services.h"
#include "host/app.h"
#include "host/registry_manager.h"
#include "platform/files/native_names.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>
#include <QStringList>

#include <hunspell/hunspell.hxx>

#include <string>

namespace qx::annot {

// One Hunspell dictionary with the encoding its affix file names.
class HunspellDictionary {
public:
    // The byte arrays from nativePath are temporaries that live until the Hunspell constructor has
    // returned, so their pointers are valid for as long as it needs them.
    HunspellDictionary(const QString& aff, const QString& dic)
        : m_hunspell(
              qx::platform::nativePath(aff).constData(), qx::platform::nativePath(dic).constData())
    {
        const QByteArray encoding = QByteArray::fromStdString(m_hunspell.get_dict_encoding());
        // A dictionary that names no encoding is treated as UTF-8, and its words pass through
        // unconverted.
        m_utf8 = encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
        m_encoding = encoding;
    }

    // The word in the dictionary's encoding; false when it cannot be written in it.
    bool encode(const QByteArray& utf8, std::string* out) const
    {
        if (m_utf8) {
            *out = utf8.toStdString();
            return true;
        }
        QStringEncoder encoder(m_encoding.constData());
        // When Qt has no converter for the encoding, spell answers false and suggest gives nothing
        // for this dictionary; another one can still accept the word.
        if (!encoder.isValid())
            return false;
        // Storing the result in a QByteArray is what runs the conversion, so hasError has to be
        // asked afterwards. A Cyrillic word fails here against a Latin-1 dictionary instead of
        // being checked with substituted characters.
        const QByteArray bytes = encoder.encode(QString::fromUtf8(utf8));
        if (encoder.hasError())
            return false;
        *out = bytes.toStdString();
        return true;
    }

    // Returns an empty array when there is no converter; suggest leaves such entries out.
    QByteArray decode(const std::string& word) const
    {
        if (m_utf8)
            return QByteArray::fromStdString(word);
        QStringDecoder decoder(m_encoding.constData());
        return decoder.isValid() ? QString(decoder.decode(QByteArray::fromStdString(word))).toUtf8()
                                 : QByteArray();
    }

    bool spell(const QByteArray& utf8)
    {
        std::string word;
        return encode(utf8, &word) && m_hunspell.spell(word);
    }

    std::vector<QByteArray> suggest(const QByteArray& utf8)
    {
        std::vector<QByteArray> out;
        std::string word;
        if (!encode(utf8, &word))
            return out;
        for (const std::string& s : m_hunspell.suggest(word)) {
            QByteArray text = decode(s);
            if (!text.isEmpty())
                out.push_back(std::move(text));
        }
        return out;
    }

private:
    Hunspell m_hunspell;
    QByteArray m_encoding;
    bool m_utf8 = true;
};

namespace {

// Handed out by reference so that SetSystemFolders can replace the list. The order counts: among
// equally good matches the earlier folder wins.
QStringList& systemFolders()
{
    static QStringList folders {QStringLiteral("/usr/share/hunspell"),
        QStringLiteral("/usr/share/myspell"), QStringLiteral("/usr/share/myspell/dicts")};
    return folders;
}

// The .aff/.dic pairs of a folder, in name order.
std::vector<std::pair<QString, QString>> dictionaryPairs(const QString& folder)
{
    std::vector<std::pair<QString, QString>> pairs;
    const QDir dir(folder);
    // The test for an empty name is needed because QDir takes an empty path as the working
    // directory, and GetEngine passes an empty folder when the application has none.
    if (folder.isEmpty() || !dir.exists())
        return pairs;
    const QStringList affs = dir.entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name);
    for (const QString& aff : affs) {
        // Swaps the four characters of the extension: "de_DE.aff" becomes "de_DE.dic". An affix
        // file without its word list is left out.
        const QString dic = aff.chopped(4) + QStringLiteral(".dic");
        if (dir.exists(dic))
            pairs.emplace_back(dir.filePath(aff), dir.filePath(dic));
    }
    return pairs;
}

// The system dictionary for a locale name: "de_DE", else any "de_*", else none.
std::pair<QString, QString> systemDictionary(const QString& language)
{
    const QString lang = language.section(u'_', 0, 0);
    std::pair<QString, QString> sameLanguage;
    for (const QString& folder : systemFolders()) {
        for (const auto& pair : dictionaryPairs(folder)) {
            const QString base = QFileInfo(pair.first).completeBaseName();
            if (base == language)
                return pair;
            // Remembers the first dictionary of the same language but keeps searching, so an exact
            // match in a later folder still wins. For "de_DE", a "de_AT" found first is returned
            // only if no folder has "de_DE".
            if (sameLanguage.first.isEmpty() && !lang.isEmpty() && base.section(u'_', 0, 0) == lang)
                sameLanguage = pair;
        }
    }
    return sameLanguage;
}

}  // namespace

}  // namespace qx::annot

using qx::annot::HunspellDictionary;

// Constructor and destructor are defined here, where HunspellDictionary is a complete type; the
// unique_ptr members could not delete it from the header.
CBA_SpellCheckEngine::CBA_SpellCheckEngine() = default;
CBA_SpellCheckEngine::~CBA_SpellCheckEngine() = default;

void CBA_SpellCheckEngine::SetSystemFolders(const QStringList& folders)
{
    // Takes effect at the next LoadDictionaries; dictionaries already loaded stay as they are.
    qx::annot::systemFolders() = folders;
}

bool CBA_SpellCheckEngine::LoadDictionaries(const QString& folder, const QString& language)
{
    m_dictionaries.clear();
    // Every pair in the folder is loaded, whatever its language; `language` matters only for the
    // system dictionaries.
    for (const auto& [aff, dic] : qx::annot::dictionaryPairs(folder))
        m_dictionaries.push_back(std::make_unique<HunspellDictionary>(aff, dic));
    if (m_dictionaries.empty()) {
        auto pair = qx::annot::systemDictionary(language);
        // Reached for a locale such as "C" that matches no dictionary. By the same-language rule,
        // this lookup also accepts another English one, such as "en_GB".
        if (pair.first.isEmpty())
            pair = qx::annot::systemDictionary(QStringLiteral("en_US"));
        if (!pair.first.isEmpty())
            m_dictionaries.push_back(std::make_unique<HunspellDictionary>(pair.first, pair.second));
    }
    return IsLoaded();
}

int CBA_SpellCheckEngine::CheckWord(const QByteArray& word)
{
    if (m_dictionaries.empty() || word.isEmpty())
        return 1;
    // One dictionary that accepts the word is enough: with "en_US" and "en_GB" both loaded,
    // "colour" passes although the first refuses it.
    for (const auto& dictionary : m_dictionaries)
        if (dictionary->spell(word))
            return 1;
    return 0;
}

int CBA_SpellCheckEngine::GetSuggestions(const QByteArray& word, std::vector<QByteArray>& out)
{
    out.clear();
    for (const auto& dictionary : m_dictionaries) {
        // Each result replaces the one before, so suggestions from several dictionaries are never
        // mixed.
        out = dictionary->suggest(word);
        if (!out.empty())
            break;
    }
    return int(out.size());
}

CBA_SpellCheckMgr::CBA_SpellCheckMgr(IPDE_App* app)
    : m_app(app)
{}

CBA_SpellCheckMgr::~CBA_SpellCheckMgr() = default;

CBA_SpellCheckEngine* CBA_SpellCheckMgr::GetEngine()
{
    if (m_downloadPending)
        return nullptr;
    if (m_loaded)
        return m_engine.get();
    if (m_tried)
        return nullptr;
    // Set before the attempt, so that a failure does not make later calls search the folders
    // again.
    m_tried = true;
    QString folder;
    if (m_app)
        m_app->GetAppFolder(folder);
    auto engine = std::make_unique<CBA_SpellCheckEngine>();
    if (engine->LoadDictionaries(
            folder.isEmpty() ? QString() : folder + QStringLiteral("/lex"), QLocale().name())) {
        // The engine is kept only after a successful load; otherwise the local pointer frees it on
        // return.
        m_engine = std::move(engine);
        m_loaded = true;
    }
    return nullptr;
}

CPDE_AnnotSpellCheck::CPDE_AnnotSpellCheck(IPDE_App* app, const QString& languageName)
    : m_app(app)
    , m_languageName(languageName)
{}

CBA_SpellCheckEngine* CPDE_AnnotSpellCheck::checker()
{
    // Only a found engine is stored. After a null answer the next call asks again, so an engine
    // that becomes available later is picked up. The pointer is not owned, so the engine must
    // outlive this adapter.
    if (!m_checker && m_app)
        if (IPDE_Annot* annot = GetBaseAnnotInterface(m_app))
            m_checker = annot->GetSpellChecker();
    return m_checker;
}

int CPDE_AnnotSpellCheck::CheckWord(const QByteArray& word)
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    // Read for each word, so a changed setting applies from the next check. A missing value or
    // registry means enabled. GetSuggestions does not look at this setting.
    if (registry &&
        registry->GetProfileInt(QStringLiteral("SpellCheck"), QStringLiteral("Enabled"), 1) == 0)
        return 1;
    CBA_SpellCheckEngine* engine = checker();
    return engine ? engine->CheckWord(word) : 1;
}

int CPDE_AnnotSpellCheck::GetSuggestions(const QByteArray& word, std::vector<QByteArray>& out)
{
    out.clear();
    CBA_SpellCheckEngine* engine = checker();
    return engine ? engine->GetSuggestions(word, out) : 0;
}

void CPDE_AnnotSpellCheck::SuggestWords(const QByteArray& word, std::vector<QByteArray>& out)
{
    GetSuggestions(word, out);
}
