// What the localisation and image routines need of a resource provider: resources by id and
// type, strings by id, and the texts of a dialog template.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

inline constexpr int kResourceTypeDialog = 5;
inline constexpr int kResourceTypeRawData = 10;

class IReader_ResourceProvider {
public:
    virtual ~IReader_ResourceProvider() = default;

    // The bytes of the resource (found, loaded, locked, copied, unlocked and freed); empty when
    // there is none.
    virtual QByteArray LoadResourceData(unsigned id, int type) = 0;
    // The string of `id`; empty when there is none.
    virtual QString& LoadString(QString& out, unsigned id) = 0;
    // The caption and the (control id, title) items of the dialog template `id`; false when the
    // provider has no such dialog.
    virtual bool LoadDialogTexts(unsigned id, QString* caption, QList<QPair<int, QString>>* items)
    {
        (void)id;
        (void)caption;
        (void)items;
        return false;
    }
};
