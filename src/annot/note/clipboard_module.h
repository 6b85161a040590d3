// The "Clipboard" module: one shared way for every module to put copied objects on the system
// clipboard and take them off again, in the program's private format "QELPDEDATA". The data is
// one UTF-8 XML document (root "QelPDF", one child per copied object, no declaration, each
// element followed by CR LF) and one zero byte.
#pragma once

#include "host/clipboard.h"
#include "host/module.h"

#include <QByteArray>

#include <memory>

class IPDE_App;

// The clipboard transactions behind the module.
class CPDE_Clipboard {
public:
    static constexpr char kFormat[] = "QELPDEDATA";
    static constexpr char kRootTag[] = "QelPDF";

    explicit CPDE_Clipboard(IPDE_App* app);
    virtual ~CPDE_Clipboard();
    CPDE_Clipboard(const CPDE_Clipboard&) = delete;
    CPDE_Clipboard& operator=(const CPDE_Clipboard&) = delete;

    BOOL Open(int forWrite);
    BOOL Close();
    int CountItems();
    pugi::xml_node GetItem(int index);
    void AddItem(pugi::xml_node item);
    BOOL RemoveItem(pugi::xml_node item);
    QByteArray GetContentDigest();

    // The held tree's text as the clipboard receives it (without the zero byte); empty without
    // a tree.
    QByteArray XmlText();

    // A tree's text in the clipboard's form; the tree that a clipboard text spells (its text
    // ends at the first zero byte), null when it does not parse.
    static QByteArray WriteXml(const pugi::xml_document& tree);
    static std::unique_ptr<pugi::xml_document> ParseXml(const QByteArray& data);

private:
    void readFormat(const QByteArray& data);
    void putOnClipboard(const QByteArray& text);

    IPDE_App* m_app;
    std::unique_ptr<pugi::xml_document> m_tree;
    bool m_formatSet = false;  // the transaction uses the private format
    int m_mode = 1;            // nonzero for a write transaction
    bool m_open = false;
    bool m_removed = false;  // a read transaction dropped items
    QByteArray m_readText;   // the items' text as a read transaction found them
};

class CPDE_ClipboardModule : public IPDE_Module, public IPDE_Clipboard {
public:
    CPDE_ClipboardModule() = default;
    ~CPDE_ClipboardModule() override;
    CPDE_ClipboardModule(const CPDE_ClipboardModule&) = delete;
    CPDE_ClipboardModule& operator=(const CPDE_ClipboardModule&) = delete;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("Clipboard"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    // IPDE_Clipboard
    BOOL Open(int forWrite) override;
    BOOL Close() override;
    int CountItems() override;
    pugi::xml_node GetItem(int index) override;
    void AddItem(pugi::xml_node item) override;
    BOOL RemoveItem(pugi::xml_node item) override;
    QByteArray GetContentDigest() override;
    QByteArray GetItemSubtype(pugi::xml_node item) override;
    QByteArray GetItemKind(pugi::xml_node item) override;
    qx::pdfcore::Rect GetItemRect(pugi::xml_node item) override;

    CPDE_Clipboard* GetClipboard() const { return m_clipboard.get(); }

private:
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    std::unique_ptr<CPDE_Clipboard> m_clipboard;
};

// The factory of the host's "Clipboard" row.
IPDE_Module* CreateClipboardModule(PDE_HINSTANCE instance, IPDE_App* app);
