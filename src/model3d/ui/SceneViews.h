#pragma once
// The scene's place among the 3D views and the closing of an aircraft: handing the
// model's one visual to every view, the message after an open that gave nothing to
// draw, and the close with its question.

#include "model3d/Scene.h"
#include "model3d/ui/Visual3dInterface.h"

#include <functional>

class TextureTable;

// The texture table of the open aircraft (its scene is `Scene`, model3d/Scene.h).
extern TextureTable AircraftTextures;

// Adds the visual of the scene's first mesh to the model frame of every view.
void AddModelToViews(const SceneData& scene, Visual3dInterface& views);

// Shows what the texture table has to tell the user (a full table, a surface that
// could not be made), each once.
void ShowTextureTableMessages(TextureTable& table);

// After a failed open: releases what it loaded (meshes, textures, document) and tells
// the user "Tintora cannot read or display this aircraft!", with the reason (where the
// read failed) on a line of its own when there is one.
void ReportSceneFailure(SceneData& scene, TextureTable& table, const std::string& reason = {});

// Releases every mesh and texture and frees the document.
void ReleaseScene(SceneData& scene, TextureTable& table);

// What the close asks of the rest of the program; every hook may be left empty.
struct UnloadHooks {
    std::function<void()> reloadOutsideEditorBitmap;
    std::function<bool()> texturesModified;  // a texture or the paint editor has changes
    std::function<bool()> save;              // the save command: true when it saved
    std::function<void()> closeEditor;
    std::function<void()> deleteThumbnails;
    std::function<void()> clearUndo;
    // Around the release of an open scene: the wait window shows, then closes.
    std::function<void()> releasing;
    std::function<void()> released;
};

// Closes the aircraft. With changes the user is asked whether to save them; Cancel,
// a save that was declined or that failed keep the aircraft open with its changes
// (false). Otherwise the model leaves the views, the scene is released when one is
// open, the selected part goes back to -1, and the answer is true.
bool UnloadAircraft(SceneData& scene, TextureTable& table, Visual3dInterface* views, bool& aircraftOpen,
                    int32_t& selectedPart, const UnloadHooks& hooks);
