#include "shell/Forms.h"

#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_tela.h"
#include "shell/About.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindow.h"
#include "shell/OptionsCfg.h"
#include "shell/VariationDialog.h"

#include <functional>
#include <utility>

TFormShell::TFormShell(const char* name, const char* caption)
{
    setObjectName(name);
    setWindowTitle(caption);
}

namespace {
std::vector<std::pair<std::string, QWidget*>>& Created()
{
    static std::vector<std::pair<std::string, QWidget*>> forms;
    return forms;
}

struct FormMaker {
    const char* name;
    std::function<QWidget*()> make;
};

const std::vector<FormMaker>& Makers()
{
    static const std::vector<FormMaker> makers = {
        {"AboutBox", [] { return AboutBox = new TAboutBox; }},
        {"OptionsScreen", [] { return OptionsScreen = new TOptionsScreen; }},
        {"EdPalheta", [] { return new TFormShell("EdPalheta", "Colors"); }},
        {"Editor",
         [] {
             Editor = new TEditor(MainWindow);
             if (MainWindow)
                 MainWindow->WireEditor(*Editor);
             return Editor;
         }},
        {"FormBrush", [] { return new TFormShell("FormBrush", "Edit Brush"); }},
        {"LoadingWndZeltan", [] { return LoadingWndZeltan = new TLoadingWndZeltan; }},
        {"EdBC", [] { return new TFormShell("EdBC", "Brightness and Contrast"); }},
        {"EdLuz", [] { return new TFormShell("EdLuz", "Lights"); }},
        {"FmConvTexture", [] { return new TFormShell("FmConvTexture", "Texture Format"); }},
        {"SetOrder", [] { return new TFormShell("SetOrder", "Set Order"); }},
        {"TextureInfo", [] { return new TFormShell("TextureInfo", "Texture Information"); }},
        {"NewVariationDlg", [] { return NewVariationDlg = new TNewVariationDlg; }},
        {"EdLoadImage",
         [] {
             EdLoadImage = new TEdLoadImage(MainWindow);
             if (Editor)
                 Editor->JanelaLoadImage = EdLoadImage;
             return EdLoadImage;
         }},
    };
    return makers;
}
}  // namespace

const std::vector<std::string>& StartupFormNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& m : Makers())
            n.push_back(m.name);
        return n;
    }();
    return names;
}

void CreateStartupForms(const std::function<void(const std::string&)>& onCreated)
{
    for (const auto& m : Makers()) {
        Created().emplace_back(m.name, m.make());
        if (onCreated)
            onCreated(m.name);
    }
}

void DestroyStartupForms()
{
    auto& forms = Created();
    while (!forms.empty()) {
        delete forms.back().second;
        forms.pop_back();
    }
    AboutBox = nullptr;
    Editor = nullptr;
    EdLoadImage = nullptr;
    LoadingWndZeltan = nullptr;
    OptionsScreen = nullptr;
    delete ChooseFS;
    ChooseFS = nullptr;
    NewVariationDlg = nullptr;
}

QWidget* StartupForm(const std::string& name)
{
    for (const auto& [n, w] : Created())
        if (n == name)
            return w;
    return nullptr;
}
