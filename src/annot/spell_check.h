// Spell checking for the edits of annotations, form fields, notes and the content editor: the
// engine on Hunspell dictionaries, the module's record of it, and the adapter the edits receive.
#pragma once

#include "widgets/spell_check.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class IPDE_App;

namespace qx::annot {
class HunspellDictionary;
}

// Words checked against every loaded dictionary; suggestions from the first that has any.
class CBA_SpellCheckEngine {
public:
    CBA_SpellCheckEngine();
    ~CBA_SpellCheckEngine();
    CBA_SpellCheckEngine(const CBA_SpellCheckEngine&) = delete;
    CBA_SpellCheckEngine& operator=(const CBA_SpellCheckEngine&) = delete;

    // Loads the dictionaries (pairs of .aff and .dic files) of `folder`, then, when it holds
    // none, the system's dictionary for `language` (a locale name such as "en_US"), else the
    // system's English one. Answers whether any dictionary is loaded.
    bool LoadDictionaries(const QString& folder, const QString& language);
    bool IsLoaded() const { return !m_dictionaries.empty(); }
    // Non-zero when the UTF-8 `word` is spelled correctly (always without a dictionary).
    int CheckWord(const QByteArray& word);
    // The replacements offered for `word`, as UTF-8; answers their number.
    int GetSuggestions(const QByteArray& word, std::vector<QByteArray>& out);

    // Where the system's dictionaries are looked for (tests point it elsewhere).
    static void SetSystemFolders(const QStringList& folders);

private:
    std::vector<std::unique_ptr<qx::annot::HunspellDictionary>> m_dictionaries;
};

// The module's record of the engine: loaded once from the program's "lex" folder.
class CBA_SpellCheckMgr {
public:
    explicit CBA_SpellCheckMgr(IPDE_App* app);
    ~CBA_SpellCheckMgr();

    // The engine once its dictionaries are loaded. The first call tries to load them and
    // answers null either way; a failed load is not tried again.
    CBA_SpellCheckEngine* GetEngine();
    bool IsLoaded() const { return m_loaded; }
    bool IsDownloadPending() const { return m_downloadPending; }

private:
    IPDE_App* m_app;
    std::unique_ptr<CBA_SpellCheckEngine> m_engine;
    bool m_loaded = false;
    bool m_tried = false;
    bool m_downloadPending = false;
};

// The adapter handed to page-widget edits; the creator names it and owns it.
class CPDE_AnnotSpellCheck : public IPWL_SpellCheck {
public:
    CPDE_AnnotSpellCheck(IPDE_App* app, const QString& languageName);

    int CheckWord(const QByteArray& word) override;
    void SuggestWords(const QByteArray& word, std::vector<QByteArray>& out) override;
    int GetSuggestions(const QByteArray& word, std::vector<QByteArray>& out);

    const QString& GetLanguageName() const { return m_languageName; }

private:
    CBA_SpellCheckEngine* checker();

    IPDE_App* m_app;
    QString m_languageName;
    CBA_SpellCheckEngine* m_checker = nullptr;
};
