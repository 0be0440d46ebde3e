#include "shell/VariationsCommands.h"

#include "shell/AircraftTree.h"
#include "controls/Messages.h"
#include "shell/VariationDialog.h"

#include <QComboBox>
#include <QTreeWidget>

const char* const kCreateQuestion =
    "You are about to create a new painting variation for this aircraft. This operation cannot be undone. Proceed?";
const char* const kDeleteQuestion =
    "You are about to exclude the selected aircraft variation. This operation cannot be undone. Proceed?";
const char* const kCreatedText = "The new variation was created.";
const char* const kSavedText = "All changes were saved to this variation.";
const char* const kDeletedText = "Variation deleted.";

namespace {

const CAircraftInfo* EntryOf(const QTreeWidgetItem* node, const TAircraftList* list)
{
    return AircraftEntry(list, AircraftIndexOf(node));
}

QString Text(const std::string& s) { return QString::fromUtf8(s.c_str()); }

void Run(const std::function<void()>& f)
{
    if (f)
        f();
}

void Select(const VariationUi& ui, const TreeSelection& s)
{
    if (ui.Select)
        ui.Select(s);
}

// What stays selected once a variation is gone: the next variation, else the one
// before, else its aircraft.
QStringList NeighbourPath(const QTreeWidgetItem* node)
{
    const QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return {};
    const int i = parent->indexOfChild(const_cast<QTreeWidgetItem*>(node));
    if (i + 1 < parent->childCount())
        return TreePath(parent->child(i + 1));
    if (i > 0)
        return TreePath(parent->child(i - 1));
    return TreePath(parent);
}

}  // namespace

QString DeleteQuestionText(const VariationDeletePlan& plan)
{
    QString text = kDeleteQuestion;
    if (plan.folder.empty())
        return text;
    const QString folder = "\"" + Text(plan.folder) + "\"";
    if (!plan.keepsFolder)
        return text + "\n\nIts texture folder " + folder + " is deleted with it.";
    QStringList users;
    for (const std::string& t : plan.usedBy)
        users << "\"" + Text(t) + "\"";
    return text + "\n\nIts texture folder " + folder + " stays: " +
           (users.size() == 1 ? "the variation " : "the variations ") + users.join(", ") + " still " +
           (users.size() == 1 ? "uses" : "use") + " it.";
}

QStringList TreePath(const QTreeWidgetItem* node)
{
    QStringList path;
    for (; node; node = node->parent())
        path.prepend(node->text(0));
    return path;
}

VariationUi DefaultVariationUi()
{
    VariationUi ui;
    ui.Ask = [](const QString& t) { return MessageDlg(t.toStdString(), MsgIcon::Warning, mbYes | mbNo) == mrYes; };
    ui.Inform = [](const QString& t) { MessageDlg(t.toStdString(), MsgIcon::Information, mbOK); };
    ui.Error = [](const QString& t) { MessageDlg(t.toStdString(), MsgIcon::Error, mbOK); };
    ui.RunDialog = [](TNewVariationDlg& d) { return d.exec() == QDialog::Accepted; };
    ui.CloseOpenAircraft = [] { return true; };
    return ui;
}

void CreateNewVariationCommand(QTreeWidgetItem* aircraftNode, const TAircraftList* list, TNewVariationDlg& dlg,
                               const VariationUi& ui)
{
    if (!aircraftNode || !list)
        return;
    dlg.Mode = 0;
    dlg.List = list;
    dlg.cbSource->clear();
    for (int i = 0; i < aircraftNode->childCount(); ++i) {
        QTreeWidgetItem* c = aircraftNode->child(i);
        if (EntryOf(c, list))
            dlg.AddSource(c->text(0), AircraftIndexOf(c));
    }
    if (dlg.cbSource->count() == 0)
        return;
    const CAircraftInfo* source = nullptr;
    VariationResult r;
    while (!r.ok) {
        if (!ui.RunDialog(dlg) || !ui.Ask(kCreateQuestion))
            return;
        source = dlg.Source();
        if (!source)
            return;
        r = CreateVariation(*source, dlg.Fields());
        if (!r.ok) {
            // Nothing was changed (no rescan needed): the dialog comes back with what the
            // user typed, to try again or cancel.
            ui.Error(Text(r.error));
            dlg.KeepTyped();
        }
    }
    const std::string cfgFile = source->CfgFile;  // the list goes with the rescan
    ui.Inform(kCreatedText);
    Run(ui.Rescan);
    Select(ui, {cfgFile, "FLTSIM." + std::to_string(r.number), {}});
}

void VariationPropertiesCommand(QTreeWidgetItem* variationNode, const TAircraftList* list, TNewVariationDlg& dlg,
                                const VariationUi& ui)
{
    const CAircraftInfo* e = EntryOf(variationNode, list);
    if (!e)
        return;
    dlg.Mode = 1;
    dlg.List = list;
    dlg.cbSource->clear();
    dlg.AddSource(variationNode->text(0), AircraftIndexOf(variationNode));
    if (!ui.RunDialog(dlg))
        return;
    VariationResult r = SaveVariationProperties(*e, dlg.Fields());
    if (!r.ok) {
        ui.Error(Text(r.error));
        return;
    }
    const TreeSelection same{e->CfgFile, e->Section, {}};
    ui.Inform(kSavedText);
    Run(ui.Rescan);
    Select(ui, same);
}

void DeleteVariationCommand(QTreeWidgetItem* variationNode, const TAircraftList* list, const VariationUi& ui)
{
    const CAircraftInfo* e = EntryOf(variationNode, list);
    if (!e)
        return;
    // What the delete would do is known before the question: one that cannot be done
    // is told at once, and the question says which folder goes and which stays.
    const VariationDeletePlan plan = PlanVariationDelete(*e, ui.FsxLayout);
    if (!plan.ok) {
        ui.Error(Text(plan.error));
        return;
    }
    if (!ui.Ask(DeleteQuestionText(plan)))
        return;
    if (ui.CloseOpenAircraft && !ui.CloseOpenAircraft())
        return;
    const QStringList own = TreePath(variationNode), neighbour = NeighbourPath(variationNode);
    VariationResult r = DeleteVariation(*e, ui.FsxLayout);
    if (!r.ok) {
        ui.Error(Text(r.error));
        Run(ui.Rescan);  // the open aircraft was closed; the tree shows the files as they are
        Select(ui, {{}, {}, own});
        return;
    }
    ui.Inform(r.note.empty() ? QString(kDeletedText) : QString(kDeletedText) + "\n" + Text(r.note));
    Run(ui.AfterDelete);
    Run(ui.Rescan);
    Select(ui, {{}, {}, neighbour});
}
