// The action layer of links, form fields, bookmarks and pages: trigger and type vocabularies,
// hanging and unhanging actions in their chains, the writers of the eleven editable action types,
// the readers and descriptions, destinations and the URL of a submit action. Actions are PDF
// dictionaries; an owner is the annotation, outline item or page dictionary that holds a chain in
// its "A" or in one "AA" entry. Nothing here shows a window.
#pragma once

#include "host/host_types.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class IPDE_App;
class IPDE_PEDocument;
struct PDE_ViewDest;

namespace qx::annot::link {
// Action type indices of the editors.
enum ActionTypeIndex {
    kActIndexGoTo = 1,
    kActIndexLaunch = 2,
    kActIndexURI = 3,
    kActIndexHide = 4,
    kActIndexNamed = 5,
    kActIndexSubmitForm = 6,
    kActIndexResetForm = 7,
    kActIndexImportData = 8,
    kActIndexJavaScript = 9,
};
// URL kinds of the submit dialog.
enum UrlKind { kUrlMail = 0, kUrlFtp = 1, kUrlWeb = 2, kUrlFile = 3 };
// Additional-action types and their keys.
inline constexpr const char* kAAKeys[12] = {
    "E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI", "O", "C"};
inline constexpr int kAATypeMouseUp = 3;
}  // namespace qx::annot::link

// ---- Vocabularies ----
// The additional-action type (index into kAAKeys) of a trigger index.
int GetAATypeForTrigger(int trigger, BOOL annotation);
// The key of a trigger index ("U" for any unknown one).
QByteArray GetAAKeyForTrigger(int trigger, BOOL annotation);
// 1 go-to (GoTo, GoToR, GoToE), 2 Launch, 3 URI, 4 Hide, 5 Named, 6 SubmitForm, 7 ResetForm,
// 8 ImportData, 9 JavaScript; -1 for any other type.
int GetActionTypeIndex(const qx::pdfcore::Object& action);
// The trigger index of an additional-action key; -1 for any other key.
int GetTriggerIndex(const QByteArray& key);

// ---- Chains ----
// The first action of `next` (a dictionary, or an array's first dictionary); null otherwise.
qx::pdfcore::Object FirstNextAction(const qx::pdfcore::Object& next);
// `lower` follows `upper`; afterwards `lower` stands where `upper` stood. Further elements of an
// array `Next` of `lower` stay behind `upper`.
void ExchangeActions(const qx::pdfcore::Document& document, qx::pdfcore::Object owner,
    qx::pdfcore::Object parent, qx::pdfcore::Object upper, qx::pdfcore::Object lower);
// A document opened from another document keeps only its file name with extension.
void ReducePathToFileName(IPDE_PEDocument* document, QString& path);

// A new indirect action {Type Action, S type}.
qx::pdfcore::Object NewActionDict(const qx::pdfcore::Document& document, const char* type);
// Hangs `action` on the trigger `key` of the owner (the owner's "A" for "U" unless its "AA" has
// a "U"): at the end of the chain in append mode, at its head otherwise. Answers the action it
// was appended to, or null.
qx::pdfcore::Object PlaceAction(const qx::pdfcore::Document& document, qx::pdfcore::Object owner,
    const QByteArray& key, qx::pdfcore::Object action, BOOL append);
// `other` follows `action`, and the former follower of `action` follows `other`.
void InsertActionAfter(
    const qx::pdfcore::Document& document, qx::pdfcore::Object action, qx::pdfcore::Object other);
// Takes `action` out of its place (under `parent`, or under the owner's "A" or first "AA" entry
// holding it). With keepRest its follower takes its place. The action keeps its own "Next".
void UnlinkAction(const qx::pdfcore::Document& document, qx::pdfcore::Object owner,
    qx::pdfcore::Object parent, qx::pdfcore::Object action, BOOL keepRest);

// ---- Writers ----
// With no existing action each creates one and appends it to the trigger `key` of the owner
// (*outParent: the action it was appended to); then writes its entries, marks the document
// modified and answers the action through *outAction.
struct ActionWriteTarget {
    IPDE_PEDocument* document = nullptr;
    qx::pdfcore::Object owner;
    QByteArray key = "U";
    qx::pdfcore::Object existing;
    qx::pdfcore::Object* outAction = nullptr;
    qx::pdfcore::Object* outParent = nullptr;
};
// A destination of a page of `document`: its page number made a reference to the page object.
qx::pdfcore::Object LocalDestination(
    const qx::pdfcore::Document& document, const qx::pdfcore::Object& dest);
void WriteGoToAction(const ActionWriteTarget& target, const qx::pdfcore::Object& dest);
void WriteGoToRAction(
    const ActionWriteTarget& target, const QString& path, const qx::pdfcore::Object& dest);
// The route to `targetDoc` found among the open documents; without one "T" holds "R" alone.
void WriteGoToEAction(const ActionWriteTarget& target, IPDE_PEDocument* targetDoc,
    const QString& targetPath, const qx::pdfcore::Object& dest);
void WriteLaunchAction(const ActionWriteTarget& target, const QString& path);
void WriteURIAction(const ActionWriteTarget& target, const QString& url);
void WriteHideAction(const ActionWriteTarget& target, BOOL show, const qx::pdfcore::Object& field);
void WriteNamedAction(const ActionWriteTarget& target, const QByteArray& menuItem);
struct SubmitFormValues {
    int format = 0;
    int urlKind = qx::annot::link::kUrlWeb;
    QString address;
    BOOL allFields = 1;
    QList<qx::pdfcore::Object> fields;
    BOOL anonymous = 1;
    QString user;
    QString password;
    // The user agreed that a typed FTP password is stored readable in the file.
    BOOL storePassword = 0;
};
void WriteSubmitFormAction(const ActionWriteTarget& target, const SubmitFormValues& values);
void WriteResetFormAction(
    const ActionWriteTarget& target, BOOL allFields, const QList<qx::pdfcore::Object>& fields);
void WriteImportDataAction(const ActionWriteTarget& target, const QString& path);
void WriteJavaScriptAction(const ActionWriteTarget& target, const QString& script);

// ---- Readers ----
// The "F" path of GoToR, Launch (else its "Win" "F"), SubmitForm and ImportData actions.
QString GetActionFilePath(const qx::pdfcore::Object& action);
// The URI of a URI action, the catalog's base URI before one without a scheme.
QString GetActionURI(IPDE_PEDocument* document, const qx::pdfcore::Object& action);
// The lines shown under an action in the Actions page.
void GetActionDescription(
    IPDE_PEDocument* document, const qx::pdfcore::Object& action, QStringList& lines);
// The fields a hide, submit or reset action designates (the others, in form order, for an
// exclude list; push buttons and no-export fields left out then with skipButtons).
void CollectActionFields(IPDE_PEDocument* document, const qx::pdfcore::Object& action,
    QList<qx::pdfcore::Object>& out, BOOL skipButtons);
int GetSubmitFormatIndex(int flags);
int GetSubmitFlags(int formatIndex);
BOOL IsHideTrue(const qx::pdfcore::Object& action);

// ---- Destinations and URLs ----
// [page /Fit...] from a view: XYZ three numbers, FitH FitV FitBH one, FitR four, else Fit.
qx::pdfcore::Object BuildDestArray(
    const qx::pdfcore::Document& document, int pageIndex, const PDE_ViewDest& view);
// Only "%HH" with two hexadecimal digits is decoded (as UTF-8).
QString DecodePercentEscapes(const QString& text);
void ParseURL(const QString& url, int* kind, QString* address, BOOL* anonymous, QString* user,
    QString* password);
QString ComposeURL(int kind, const QString& address, BOOL anonymous, const QString& user,
    const QString& password, BOOL storePassword);
// The text cut at line feeds, empty pieces dropped.
void SplitLines(const QString& text, QStringList& out);
// The program's built-in text of a string id (the language file is not consulted).
QString LoadStringTableText(int id);

// ---- Network paths ----
struct MountEntry {
    QString source;      // "//server/share" or "server:/export"
    QString mountPoint;  // "/mnt/share"
    QString type;        // "cifs", "smb3", "smbfs", "nfs", "nfs4"
};
// The network name "\server\share\rest" of a local path under one of the network mounts;
// empty when it lies under none.
QString MapNetworkPath(const QString& localPath, const std::vector<MountEntry>& mounts);
// Whether the file system of the path is NFS, CIFS or SMB (statfs).
bool IsNetworkPath(const QString& path);
// The network name of an open file ("\server\share\rest"), from the mount table; false when the
// file is empty or on no network mount.
BOOL GetMappedFilePath(int fd, QString* out);
