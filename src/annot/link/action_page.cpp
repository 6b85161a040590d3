/*
 * Shows the actions of the current selection as a tree of trigger, action and description lines,
 * and passes button presses to the handler registered for the property box's current type. Refresh
 * refills the two lists, then rebuilds the tree from what the handler's GetActions returns. The
 * page owns those entries while the tree items hold bare pointers to them, so a rebuild
 * invalidates every entry pointer obtained before it. Add builds a new request from the two lists;
 * Up, Down, Edit and Delete start from the selected item. Add and Edit refresh only when the
 * handler reports success, the others after each handler call.
 */
#include "annot/link/action_page.h"

#include "document/annot.h"
#include "host/lang.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDialogId = 2400;

// Indexed by trigger number, so the order must match the numbers the handlers use: the page
// handler offers 6 and 7, which read "Page Open" and "Page Close" here.
const char* const kTriggerNames[CPDE_PropertyActs::kTriggerCount] = {"Mouse Up", "Mouse Down",
    "Mouse Enter", "Mouse Exit", "Page Visible", "Page Invisible", "Page Open", "Page Close",
    "On Focus", "On Blur"};
// Index 0 labels an entry that stands for several different actions. CPDE_PageAct_HandlerBase
// supports types 1 to 9, so with its editors that text appears in the tree but not in the list for
// new actions.
const char* const kActionNames[CPDE_PropertyActs::kActionTypeCount] = {"Several actions",
    "Go to a page view", "Open a file", "Open a web link", "Show/hide a field",
    "Execute a menu item", "Submit a form", "Reset a form", "Import form data", "Run a JavaScript"};

// A null source or a null item gives an empty subtype, which matches none of the names compared
// below. The cast holds only for annotation selections, so both callers rule out other types
// first.
QByteArray subtypeAt(IRP_PropertySource* source, int index)
{
    auto* annot = static_cast<CReader_Annot*>(source ? source->GetAt(index) : nullptr);
    return annot ? annot->GetSubtype() : QByteArray();
}

}  // namespace

// ---- Window ----

CPDE_PropertyActsDlg::CPDE_PropertyActsDlg(IPDE_App* app, CPDE_PropertyActs* page, QWidget* parent)
    : CPDE_PageDialog(kDialogId, parent, app, nullptr, QByteArray(), 1, 0, 1)
{
    // A dialog is a window of its own by default; the plain widget flag lets it sit inside its
    // parent.
    setWindowFlags(Qt::Widget);
    auto* add = new QGroupBox(QStringLiteral("Add an Action"), this);
    qx::host::SetDlgCtrlID(add, CPDE_PropertyActs::kIdAddGroup);
    auto* triggerLabel = new QLabel(QStringLiteral("&Select Trigger:"), add);
    qx::host::SetDlgCtrlID(triggerLabel, CPDE_PropertyActs::kIdTriggerLabel);
    m_triggers = new QComboBox(add);
    qx::host::SetDlgCtrlID(m_triggers, CPDE_PropertyActs::kIdTriggerList);
    triggerLabel->setBuddy(m_triggers);
    auto* actionLabel = new QLabel(QStringLiteral("Select Actio&n:"), add);
    qx::host::SetDlgCtrlID(actionLabel, CPDE_PropertyActs::kIdActionLabel);
    m_actions = new QComboBox(add);
    qx::host::SetDlgCtrlID(m_actions, CPDE_PropertyActs::kIdActionList);
    actionLabel->setBuddy(m_actions);
    // Files each button under its control id, which the connections below and Button() rely on.
    // Auto-default is off so that Enter in another control does not press one of them.
    auto button = [this](QWidget* owner, int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), owner);
        b->setAutoDefault(false);
        qx::host::SetDlgCtrlID(b, id);
        m_buttons[id] = b;
        return b;
    };
    auto* addGrid = new QGridLayout(add);
    addGrid->addWidget(triggerLabel, 0, 0);
    addGrid->addWidget(m_triggers, 0, 1);
    addGrid->addWidget(actionLabel, 1, 0);
    addGrid->addWidget(m_actions, 1, 1);
    addGrid->addWidget(button(add, CPDE_PropertyActs::kIdAdd, "&Add..."), 1, 2);
    addGrid->setColumnStretch(1, 1);

    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    qx::host::SetDlgCtrlID(actions, CPDE_PropertyActs::kIdActionsGroup);
    m_tree = new QTreeWidget(actions);
    qx::host::SetDlgCtrlID(m_tree, CPDE_PropertyActs::kIdTree);
    m_tree->setHeaderHidden(true);
    auto* row = new QHBoxLayout;
    row->addWidget(button(actions, CPDE_PropertyActs::kIdUp, "&Up"));
    row->addWidget(button(actions, CPDE_PropertyActs::kIdDown, "Do&wn"));
    row->addWidget(button(actions, CPDE_PropertyActs::kIdEdit, "&Edit"));
    row->addWidget(button(actions, CPDE_PropertyActs::kIdDelete, "&Delete"));
    auto* actionsBox = new QVBoxLayout(actions);
    actionsBox->addWidget(m_tree, 1);
    actionsBox->addLayout(row);

    auto* top = new QVBoxLayout(this);
    top->addWidget(add);
    top->addWidget(actions, 1);
    resize(375, 346);

    // The buttons must exist by now, because operator[] on an unknown id would insert a null
    // pointer. The lambdas hold the page itself, whose destructor deletes this window and with it
    // the connections.
    connect(m_buttons[CPDE_PropertyActs::kIdAdd], &QPushButton::clicked, this,
        [page] { page->OnAdd(); });
    connect(
        m_buttons[CPDE_PropertyActs::kIdUp], &QPushButton::clicked, this, [page] { page->OnUp(); });
    connect(m_buttons[CPDE_PropertyActs::kIdDown], &QPushButton::clicked, this,
        [page] { page->OnDown(); });
    connect(m_buttons[CPDE_PropertyActs::kIdEdit], &QPushButton::clicked, this,
        [page] { page->OnEdit(); });
    connect(m_buttons[CPDE_PropertyActs::kIdDelete], &QPushButton::clicked, this,
        [page] { page->OnDelete(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [page] { page->UpdateButtons(); });
    // A double click on a trigger heading arrives here too; OnEdit finds no entry for it and does
    // nothing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [page] { page->OnEdit(); });
}

QPushButton* CPDE_PropertyActsDlg::Button(int id) const
{
    // Uses find rather than operator[], so an unknown id gives null and adds nothing to the map.
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// ---- Page ----

CPDE_PropertyActs::CPDE_PropertyActs(IPDE_App* app)
    : m_app(app)
{}

CPDE_PropertyActs::~CPDE_PropertyActs()
{
    clearEntries();
    // If the parent has already destroyed the window, the destroyed connection has set m_dialog to
    // null and this delete does nothing. The registered handlers are not deleted here.
    delete m_dialog;
}

QString CPDE_PropertyActs::TriggerName(int trigger)
{
    return trigger >= 0 && trigger < kTriggerCount ? QString::fromUtf8(kTriggerNames[trigger])
                                                   : QString();
}

QString CPDE_PropertyActs::ActionTypeName(int actionType)
{
    return actionType >= 0 && actionType < kActionTypeCount
        ? QString::fromUtf8(kActionNames[actionType])
        : QString();
}

IPDE_AnnotActPageHandler*& CPDE_PropertyActs::RegisterActPageHandler(
    int type, IPDE_AnnotActPageHandler* handler)
{
    // The handler receives the box known at this moment, and SetPropertyBox does not pass a later
    // one on, so the box has to be set before handlers are registered. A null handler skips Init
    // and empties the slot. A replaced handler is not deleted.
    if (handler)
        handler->Init(m_box);
    IPDE_AnnotActPageHandler*& slot = m_handlers[type];
    slot = handler;
    return slot;
}

IPDE_AnnotActPageHandler* CPDE_PropertyActs::GetActPageHandler(int type) const
{
    auto it = m_handlers.find(type);
    return it == m_handlers.end() ? nullptr : it->second;
}

int CPDE_PropertyActs::AppliesTo(int type, IRP_PropertySource* source)
{
    // Bookmarks and pages qualify without a look at the source. Annotations need exactly one
    // selected item, so two selected links give 0.
    if (type == 1 || type == 2)
        return 1;
    if (type != 0 || !source || source->GetCount() != 1)
        return 0;
    const QByteArray subtype = subtypeAt(source, 0);
    return subtype == "Link" || subtype == "Screen" || subtype.startsWith("Widget") ? 1 : 0;
}

QWidget* CPDE_PropertyActs::GetWindow()
{
    return m_dialog;
}

void CPDE_PropertyActs::CreatePageWindow(QWidget* parent)
{
    // A later call keeps the existing window, even when it names another parent.
    if (m_dialog)
        return;
    m_dialog = new CPDE_PropertyActsDlg(m_app, this, parent);
    // The parent may delete the window first; clearing the pointer keeps the null checks on
    // m_dialog valid and prevents a second delete.
    QObject::connect(m_dialog, &QObject::destroyed, [this] { m_dialog = nullptr; });
}

void CPDE_PropertyActs::OnUpdateUIText()
{
    if (m_dialog)
        m_dialog->TranslateTexts();
}

IPDE_AnnotActPageHandler* CPDE_PropertyActs::currentHandler() const
{
    return m_box ? GetActPageHandler(m_box->GetCurrentType()) : nullptr;
}

void CPDE_PropertyActs::fillList(
    QComboBox* list, int count, bool triggers, IPDE_AnnotActPageHandler* handler)
{
    // The choice is kept by row, not by value. If row 5 was selected and the new handler offers
    // only two triggers, the selection falls back to row 0.
    const int selected = list->currentIndex();
    list->clear();
    for (int i = 0; i < count; ++i) {
        const bool offered =
            triggers ? handler->IsTriggerOffered(i) : handler->IsActionTypeSupported(i);
        // The real number goes into the item data because rows and numbers drift apart when
        // something is left out: for pages, row 0 is "Page Open" and carries 6.
        if (offered)
            list->addItem(triggers ? TriggerName(i) : ActionTypeName(i), i);
    }
    list->setCurrentIndex(selected < 0 || selected >= list->count() ? 0 : selected);
}

void CPDE_PropertyActs::Refresh()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    if (!handler || !m_dialog)
        return;
    // The lists come before the tree, since the rebuild ends in UpdateButtons, which reads their
    // counts to enable Add.
    fillList(m_dialog->TriggerList(), kTriggerCount, true, handler);
    fillList(m_dialog->ActionList(), kActionTypeCount, false, handler);
    RebuildActionTree(handler);
}

// Frees what the handler allocated in GetActions. Any tree item that still points to an entry
// dangles afterwards.
void CPDE_PropertyActs::clearEntries()
{
    for (ActionEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
}

// Expects the window to exist, which Refresh checks. Entries are grouped by trigger in the order
// they arrive: triggers 0, 0, 6 give two headings, the first with two actions.
void CPDE_PropertyActs::RebuildActionTree(IPDE_AnnotActPageHandler* handler)
{
    QTreeWidget* tree = m_dialog->Tree();
    // The items point into the entries: empty the tree first.
    tree->clear();
    clearEntries();
    handler->GetActions(m_entries);
    for (ActionEntry* entry : m_entries) {
        // A skipped entry gets no item but stays in m_entries, so the next rebuild still frees it.
        if (!handler->IsTriggerSupported(entry->trigger))
            continue;
        QTreeWidgetItem* top = FindTriggerItem(entry->trigger);
        // The user role holds a trigger number on a heading and an entry pointer on an action
        // item, so the depth of an item decides how its data may be read.
        if (!top) {
            top = new QTreeWidgetItem(tree, QStringList {TriggerName(entry->trigger)});
            top->setData(0, Qt::UserRole, entry->trigger);
        }
        auto* child = new QTreeWidgetItem(top, QStringList {ActionTypeName(entry->actionType)});
        child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry)));
        for (const QString& line : entry->descriptionLines)
            new QTreeWidgetItem(child, QStringList {line});
        child->setExpanded(true);
        top->setExpanded(true);
    }
    // Selects a heading, not an action, so after each rebuild Up, Down, Edit and Delete stay
    // disabled until an action is picked.
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    // Called explicitly because a tree that stays empty has no change of current item to trigger
    // it.
    UpdateButtons();
}

QTreeWidgetItem* CPDE_PropertyActs::FindTriggerItem(int trigger) const
{
    QTreeWidget* tree = m_dialog ? m_dialog->Tree() : nullptr;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == trigger)
            return tree->topLevelItem(i);
    return nullptr;
}

// A heading gives null because its data is a number, not a pointer. A description line carries no
// data and gives null as well, so callers resolve it through selectedActionItem first.
ActionEntry* CPDE_PropertyActs::entryOf(QTreeWidgetItem* item)
{
    return item && item->parent()
        ? static_cast<ActionEntry*>(item->data(0, Qt::UserRole).value<void*>())
        : nullptr;
}

// The action item of the selection (a description line stands for its action).
QTreeWidgetItem* CPDE_PropertyActs::selectedActionItem() const
{
    QTreeWidgetItem* item = m_dialog ? m_dialog->Tree()->currentItem() : nullptr;
    // A heading has no parent and yields null. An action item has a parent but no grandparent and
    // is returned itself; a description line has both and yields its parent.
    if (!item || !item->parent())
        return nullptr;
    return item->parent()->parent() ? item->parent() : item;
}

void CPDE_PropertyActs::UpdateButtons()
{
    if (!m_dialog)
        return;
    QTreeWidgetItem* item = selectedActionItem();
    ActionEntry* entry = entryOf(item);
    QTreeWidgetItem* top = item ? item->parent() : nullptr;
    // The row counts only actions of the same trigger, so moves stay within one heading.
    const int row = top ? top->indexOfChild(item) : -1;
    // An entry of type 0 stands for several actions, so it can be deleted but neither edited nor
    // moved.
    const bool editable = entry && entry->actionType != 0;
    m_dialog->Button(kIdAdd)->setEnabled(
        m_dialog->TriggerList()->count() > 0 && m_dialog->ActionList()->count() > 0);
    // With three actions under a heading, row 0 can only go down, row 1 both ways and row 2 only
    // up. An entry without an action dictionary has nothing to exchange.
    m_dialog->Button(kIdUp)->setEnabled(editable && row > 0 && entry->action.isDictionary());
    m_dialog->Button(kIdDown)->setEnabled(
        editable && top && row + 1 < top->childCount() && entry->action.isDictionary());
    m_dialog->Button(kIdEdit)->setEnabled(editable);
    m_dialog->Button(kIdDelete)->setEnabled(entry != nullptr);
}

void CPDE_PropertyActs::OnAdd()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    if (!handler || !m_dialog)
        return;
    const QVariant trigger = m_dialog->TriggerList()->currentData();
    const QVariant type = m_dialog->ActionList()->currentData();
    // An empty list has no current item and so returns invalid data, which must not be read as
    // trigger or type 0.
    if (!trigger.isValid() || !type.isValid())
        return;
    ActionEntry request;
    request.trigger = trigger.toInt();
    request.actionType = type.toInt();
    // The request lives on the stack and ends with this call. A zero result leaves the tree and
    // its selection as they were.
    if (handler->AddAction(&request))
        Refresh();
}

void CPDE_PropertyActs::OnUp()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    QTreeWidgetItem* item = selectedActionItem();
    QTreeWidgetItem* top = item ? item->parent() : nullptr;
    const int row = top ? top->indexOfChild(item) : -1;
    if (!handler || row <= 0)
        return;
    ActionEntry* upper = entryOf(top->child(row - 1));
    ActionEntry* lower = entryOf(item);
    // UpdateButtons tests only the selected action; the neighbour may be an entry without a
    // dictionary, so both are tested here.
    if (!upper || !lower || !upper->action.isDictionary() || !lower->action.isDictionary())
        return;
    handler->MoveUp(upper, lower);
    // Deletes both entries, so upper and lower must not be used after it.
    Refresh();
}

void CPDE_PropertyActs::OnDown()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    QTreeWidgetItem* item = selectedActionItem();
    QTreeWidgetItem* top = item ? item->parent() : nullptr;
    const int row = top ? top->indexOfChild(item) : -1;
    if (!handler || row < 0 || row + 1 >= top->childCount())
        return;
    // The selected action is the upper one here. Moving row 0 down passes rows 0 and 1, the same
    // pair OnUp passes for row 1.
    ActionEntry* upper = entryOf(item);
    ActionEntry* lower = entryOf(top->child(row + 1));
    if (!upper || !lower || !upper->action.isDictionary() || !lower->action.isDictionary())
        return;
    handler->MoveDown(upper, lower);
    Refresh();
}

void CPDE_PropertyActs::OnEdit()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    ActionEntry* entry = entryOf(selectedActionItem());
    if (handler && entry && entry->actionType != 0 && handler->EditAction(entry))
        Refresh();
}

void CPDE_PropertyActs::OnDelete()
{
    IPDE_AnnotActPageHandler* handler = currentHandler();
    ActionEntry* entry = entryOf(selectedActionItem());
    if (!handler || !entry)
        return;
    // The handler reports no result, so the tree is rebuilt in any case. Entries of type 0 are
    // accepted here, unlike in OnEdit.
    handler->DeleteAction(entry);
    Refresh();
}

// ---- Link appearance ----

int CPDE_LinkAnnotDlgAppearance::AppliesTo(int type, IRP_PropertySource* source)
{
    // Unlike the Actions page, this accepts several links at once, while one item of another
    // subtype rejects the whole selection. With no items the loop finds nothing to reject and the
    // result is 1.
    if (type != 0)
        return 0;
    for (int i = 0, n = source ? source->GetCount() : 0; i < n; ++i)
        if (subtypeAt(source, i) != "Link")
            return 0;
    return 1;
}
