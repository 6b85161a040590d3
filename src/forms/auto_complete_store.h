// The auto-complete store: the values typed into text fields, kept per field name in the file
// "AutoFnsd.vfd" (UTF-16LE, hexadecimal texts), and the pop-up list that offers the stored
// values matching what is being typed.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class IGW_AutoCompleteDataSource {
public:
    virtual ~IGW_AutoCompleteDataSource() = default;
    virtual QString GetName() = 0;
    virtual void GetFieldNames(QStringList& out) = 0;
    virtual bool GetMatches(const QString& field, const QString& typed, QStringList& out) = 0;
    virtual bool AddValue(const QString& field, const QString& value) = 0;
    virtual void RemoveValue(const QString& field, const QString& value) = 0;
    virtual void RemoveField(const QString& field) = 0;
};

struct ATCTDS_VALUE {
    int count = 0;
    QString text;
};

class CGW_AutoCompleteDefaultDS : public IGW_AutoCompleteDataSource {
public:
    explicit CGW_AutoCompleteDefaultDS(const QString& path);

    QString GetName() override { return m_name; }
    void GetFieldNames(QStringList& out) override;
    bool GetMatches(const QString& field, const QString& typed, QStringList& out) override;
    bool AddValue(const QString& field, const QString& value) override;
    void RemoveValue(const QString& field, const QString& value) override;
    void RemoveField(const QString& field) override;

    bool Load(bool createIfMissing, const QString& name);
    // Writes a new file and renames it over the old one, readable by its owner only; false when
    // nothing changed or the file cannot be written.
    bool Save();
    void SetName(const QString& name) { m_name = name; }
    void Clear();

    bool IsDirty() const { return m_dirty; }
    bool IsEmpty() const { return m_fields.empty(); }
    const std::vector<ATCTDS_VALUE>* Entries(const QString& field) const;
    // True when `a` ranks before `b` in a field's list.
    static bool RanksHigher(const ATCTDS_VALUE& a, const ATCTDS_VALUE& b);
    static QString DecodeHex(const QString& hex);
    static QString EncodeHex(const QString& text);

private:
    void addValue(const QString& key, const QString& value, int count);

    bool m_dirty = false;
    QString m_path;
    QString m_name;
    std::map<QString, std::vector<ATCTDS_VALUE>> m_fields;
};

class IGW_AutoCompleteNotify {
public:
    virtual ~IGW_AutoCompleteNotify() = default;
    virtual void OnAutoCompleteEvent() {}
    virtual void OnSelect(int index, const QString& text) = 0;
    virtual void OnReposition() = 0;
};

// The pop-up list: a frameless tool window that never takes the activation from the page.
class CGW_AutoCompleteWnd : public QListWidget {
public:
    CGW_AutoCompleteWnd();

    void Create(const QString& name, const QRect& rect, QWidget* parent);
    void SetDataSource(IGW_AutoCompleteDataSource* source) { m_source = source; }
    void SetNotify(IGW_AutoCompleteNotify* notify) { m_notify = notify; }
    void Refresh(const QString& field, const QString& typed);
    void Hide() { hide(); }
    void ShowList();
    // Sizes the window to its items, keeping its top-left corner.
    void Fit();
    // Reports the selected item to the owner after hiding; false when none is selected.
    bool PickSelected();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IGW_AutoCompleteDataSource* m_source = nullptr;
    IGW_AutoCompleteNotify* m_notify = nullptr;
};
