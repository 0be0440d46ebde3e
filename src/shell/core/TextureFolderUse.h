#pragma once
// Whether the variations of an aircraft still use one of its texture folders: a
// section names it as its texture folder, or a variation reads a texture from it
// through the lookup the open uses (a repaint that ships only the textures it changes
// takes the others from the base "texture" folder beside its model folder).

#include "platform/IniFile.h"

#include <filesystem>
#include <string>
#include <vector>

struct TextureFolderUse {
    bool used = false;
    // The variations that use it: their titles (a section without one by its name, a
    // settings file that cannot be read by its path and why).
    std::vector<std::string> by;
};

// A change of one settings file not yet written: its text after the change, and the
// section the change removes (whose variation no longer counts).
struct PendingSettings {
    std::filesystem::path file;
    const IniFile* after = nullptr;
    std::string removedSection;
};

// Who uses `folder` among the variations of the settings files (aircraft.cfg,
// sim.cfg) in `aircraftFolder`: every section, shadowed ones included, that names it;
// every variation the program lists whose lookup finds one of its model's textures in
// it; in the newer layout also the variations of other aircraft below
// `simulatorFolder` whose texture.cfg falls back to it. A variation whose model cannot
// be found or read (no model.cfg, one naming no model or a model outside the aircraft,
// a missing model file), or whose texture.cfg cannot be read, counts when the folder
// lies on its lookup at all; a settings file that cannot be read counts for every
// folder (by its path in `by`). The lookup is the open's, in the layout `fsxLayout`,
// with the simulator folder `simulatorFolder`. `pending` stands for the file it names,
// as it will be.
TextureFolderUse UseOfTextureFolder(const std::filesystem::path& aircraftFolder, const std::filesystem::path& folder,
                                    bool fsxLayout, const std::filesystem::path& simulatorFolder,
                                    const PendingSettings* pending = nullptr);

// The settings files of an aircraft's folder, in this order: aircraft.cfg, sim.cfg
// (found without regard to case).
std::vector<std::filesystem::path> SettingsFilesIn(const std::filesystem::path& aircraftFolder);
