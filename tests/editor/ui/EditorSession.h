#pragma once
// An editor window over a fake texture host: one square texture (number 4, "wing.bmp"),
// the program's folder a fresh temporary one, the settings `config` adjusted before show.
// A session made with no size opens its window when Open is called.

#include "FakeTextureHost.h"
#include "support/TestProgramFolder.h"
#include "editor/ui/Eg_tela.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <functional>
#include <memory>

struct EditorSession {
    TempDir dir;
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    std::unique_ptr<TEditor> editor;

    // Lado 0: the window is opened later, by Open.
    explicit EditorSession(int32_t lado, const std::function<void(TEditorConfig&)>& ajusta = {})
    {
        ProgramFolder::Override(dir.path());
        if (ajusta)
            ajusta(config);
        if (lado > 0)
            Open(lado);
    }
    void Open(int32_t lado) { editor = host.OpenOne(config, 4, lado, names, numbers); }
    ~EditorSession()
    {
        editor.reset();
        UseTestProgramFolder();
    }
};
