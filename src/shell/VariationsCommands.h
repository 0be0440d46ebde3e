#pragma once
// The three variation commands of the aircraft tree's menu, as the main window runs
// them: questions, the dialog, the work on disk (Variations.h), the messages and the
// rescan. The main window's own parts come in through VariationUi.

#include "shell/core/AircraftInfo.h"

#include <QString>
#include <functional>

class QTreeWidgetItem;
class TNewVariationDlg;

struct VariationUi {
    std::function<bool(const QString&)> Ask;       // warning icon, Yes and No
    std::function<void(const QString&)> Inform;    // warning icon, OK
    std::function<void(const QString&)> Error;     // error icon, OK
    std::function<bool(TNewVariationDlg&)> RunDialog;  // shows it modally; true on OK
    // Clears the pick and closes the open aircraft (the user may cancel: false), turns
    // Animate Mode off, disables the save and close commands and redraws.
    std::function<bool()> CloseOpenAircraft;
    std::function<void()> AfterDelete;  // the caption becomes "Tintora"
    std::function<void()> Rescan;
};

// The program's message boxes (shell/Messages.h) and QDialog::exec; the main-window
// parts do nothing until the caller sets them.
VariationUi DefaultVariationUi();

extern const char* const kCreateQuestion;
extern const char* const kDeleteQuestion;
extern const char* const kCreatedText;
extern const char* const kSavedText;
extern const char* const kDeletedText;

// Tree menu "Create New Variation" on an aircraft node: its variations are the sources.
void CreateNewVariationCommand(QTreeWidgetItem* aircraftNode, const TAircraftList* list, TNewVariationDlg& dlg,
                               const VariationUi& ui);
// Tree menu "Properties" on a variation node.
void VariationPropertiesCommand(QTreeWidgetItem* variationNode, const TAircraftList* list, TNewVariationDlg& dlg,
                                const VariationUi& ui);
// Tree menu "Delete Variation" (and the Delete key) on a variation node.
void DeleteVariationCommand(QTreeWidgetItem* variationNode, const TAircraftList* list, const VariationUi& ui);
