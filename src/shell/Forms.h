#pragma once
// The forms the start-up creates after the main window, in their fixed order, and
// their release at the end. Forms whose windows are built elsewhere replace their
// shell here when they arrive; until then each is an empty dialog with its name.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

// An empty dialog standing for a form that is not built yet.
class TFormShell : public QDialog {
    Q_OBJECT
public:
    TFormShell(const char* name, const char* caption);
};

// The names of the forms after the main window, in creation order.
const std::vector<std::string>& StartupFormNames();

// Creates the forms in order; `onCreated` hears each name as it is created.
void CreateStartupForms(const std::function<void(const std::string&)>& onCreated = {});
// Deletes them in the opposite order.
void DestroyStartupForms();
// A created form by name, or null.
QWidget* StartupForm(const std::string& name);
