#pragma once
// A main window on the prop aircraft with the paint editor made as the program makes
// it (owned by the main window and wired to it), the file textures that loaded, and
// the reach into their pixels and the editor's drawing that the editing tests share.
#include "OpenTestSupport.h"

#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "textures/TextureTable.h"

#include <cstdint>
#include <vector>

class EditorWindowTest : public OpenWindowTest {
protected:
    void SetUp() override
    {
        OpenWindowTest::SetUp();
        Editor = new TEditor(window.get());
        window->WireEditor(*Editor);
        OpenProp();
        for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
            if (s != AircraftTextures.EnvSlot() && !AircraftTextures.Slot(s)->Failed)
                files.push_back(s);
    }
    void TearDown() override
    {
        delete Editor;
        Editor = nullptr;
        OpenWindowTest::TearDown();
    }
    static uint32_t Pixel(int slot, int x, int y)
    {
        const Surface& s = *AircraftTextures.Slot(slot)->SystemSurface;
        return s.pixels32()[size_t(y) * size_t(s.width()) + size_t(x)];
    }
    // A pencil stroke in the editor's drawing (zoom 1, image coordinates).
    static void Stroke(QPoint from, QPoint to)
    {
        Editor->FixaFerramenta(tfPencil);
        DragAreaMouse(*Editor->EdArea, {from, to});
    }
    std::vector<int> files;  // the file textures that loaded, in slot order
};
