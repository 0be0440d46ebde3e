/*
 * Ties the scene to the views and runs the closing of an aircraft. UnloadAircraft calls its hooks
 * in a fixed order. It reloads the editor bitmap, asks about unsaved changes (stopping on Cancel
 * or a failed save), closes the editor, takes the model out of the views and deletes the
 * thumbnails. When a scene is open, it releases it between the releasing and released hooks. Last
 * it resets the open flag and the selected part and clears undo.
 */
#include "model3d/ui/SceneViews.h"

#include "controls/Messages.h"
#include "model3d/CDecompilaMdl.h"
#include "textures/TextureTable.h"

TextureTable AircraftTextures;

void AddModelToViews(const SceneData& scene, Visual3dInterface& views)
{
    // A scene without meshes, or whose first mesh has no visual, adds nothing.
    if (scene.MeshCount() > 0 && scene.meshTable[0].userVisual)
        views.AddVisual(scene.meshTable[0].userVisual);
}

void ReleaseScene(SceneData& scene, TextureTable& table)
{
    // Calls the scene module's one-argument release, then empties the texture table.
    ReleaseScene(scene);
    table.Clear();
    FreeDocument();
}

void ShowTextureTableMessages(TextureTable& table)
{
    for (const std::string& text : table.TakeMessages())
        MessageDlg(text, MsgIcon::Error, mbOK);
}

void ReportSceneFailure(SceneData& scene, TextureTable& table, const std::string& reason)
{
    // The table's messages come before the release and before the failure message.
    ShowTextureTableMessages(table);
    ReleaseScene(scene, table);
    MessageDlg(ModelFailureText(reason), MsgIcon::Error, mbOK);
}

bool UnloadAircraft(SceneData& scene, TextureTable& table, Visual3dInterface* views, bool& aircraftOpen,
                    int32_t& selectedPart, const UnloadHooks& hooks)
{
    if (hooks.reloadOutsideEditorBitmap)
        hooks.reloadOutsideEditorBitmap();
    if (hooks.texturesModified && hooks.texturesModified()) {
        const int answer = MessageDlg("The aircraft was modified!\nWould you like to save the changes?",
                                      MsgIcon::Warning, mbYes | mbNo | mbCancel);
        // Any answer other than Yes or No, Cancel included, stops the close with nothing changed.
        if (answer != mrYes && answer != mrNo)
            return false;
        // A save declined at its own question, or one that failed, keeps everything.
        if (answer == mrYes && !(hooks.save && hooks.save()))
            return false;
    }
    if (hooks.closeEditor)
        hooks.closeEditor();
    if (views)
        views->RemoveModel();
    if (hooks.deleteThumbnails)
        hooks.deleteThumbnails();
    if (aircraftOpen) {
        if (hooks.releasing)
            hooks.releasing();
        ReleaseScene(scene, table);
        if (hooks.released)
            hooks.released();
    }
    // Reset even when no aircraft was open.
    aircraftOpen = false;
    selectedPart = -1;
    if (hooks.clearUndo)
        hooks.clearUndo();
    return true;
}
