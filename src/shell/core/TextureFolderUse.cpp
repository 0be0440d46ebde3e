#include "shell/core/TextureFolderUse.h"

#include "model3d/CDecompilaMdl.h"
#include "platform/AsciiCase.h"
#include "platform/NameResolver.h"
#include "shell/core/Catalogue.h"
#include "shell/core/VariationNumbers.h"
#include "textures/TextureFallbacks.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

bool Overlap(const fs::path& a, const fs::path& b)
{
    return !a.empty() && !b.empty() && (NameResolver::IsInside(a, b) || NameResolver::IsInside(b, a));
}

void AddUser(TextureFolderUse& use, const std::string& who)
{
    use.used = true;
    if (std::find(use.by.begin(), use.by.end(), who) == use.by.end())
        use.by.push_back(who);
}

// The names of the textures a model asks for, as the open reads them; nothing (not
// known) when the model cannot be read, or for the exterior model when model.cfg names
// none (its file name is ".mdl" alone) or its file is missing. An interior model that is
// not there asks for none: the exterior is what every variation shows.
std::optional<std::vector<std::string>> ModelTextureNames(const std::string& model, bool interior)
{
    std::error_code ec;
    if (model.empty() || fs::path(model).filename() == ".mdl" || !fs::is_regular_file(model, ec))
        return interior ? std::optional<std::vector<std::string>>(std::vector<std::string>{}) : std::nullopt;
    CDecompilaMdl reader{fs::path(model)};
    std::unique_ptr<CPelmarDoc> doc;
    CFSObject* object = nullptr;
    if (reader.Decompila(doc, object) != 1 || !doc)
        return std::nullopt;
    std::vector<std::string> names;
    for (int32_t i = 0; i < doc->textures.GetCount(); ++i)
        if (const CFSBitmap* b = doc->textures.Get(i); b && !b->GetName().empty())
            names.push_back(b->GetName());
    return names;
}

// The models' texture names, each model read once.
using ModelNames = std::map<std::pair<std::string, bool>, std::optional<std::vector<std::string>>>;

// Whether the variation `e` reads a texture from `folder` (adding it to `use` when it
// does): it names the folder, or its lookup, the open's, finds one of its model's
// textures there. Where what it reads is not known (its model cannot be found or read,
// its texture.cfg cannot be read), every folder on its lookup counts. With
// `throughFallbacks` (a variation of another aircraft) only its fallbacks can lead to
// the folder.
void CheckVariation(const CAircraftInfo& e, const fs::path& folder, bool fsxLayout, const fs::path& simulatorFolder,
                    bool throughFallbacks, ModelNames& models, TextureFolderUse& use)
{
    if (SameFolder(e.TextureFolder, folder)) {
        AddUser(use, e.Title);
        return;
    }
    TextureLookup lookup;
    // A model that cannot be found still has its folder beside the others: the base
    // "texture" folder next to it stays on the lookup.
    lookup.modelFolder =
        e.ModelFile.empty() ? fs::path(e.CfgFolder) / "model" : fs::path(e.ModelFile).parent_path();
    lookup.currentTextureFolder = e.TextureFolder;
    lookup.fsPath = simulatorFolder;
    lookup.fsxLayout = fsxLayout;
    bool unknown = !e.ModelSafe || e.ModelFile.empty();
    if (fsxLayout && !e.TextureFolder.empty()) {
        TextureFallbacks fallbacks = ReadTextureFallbacks(e.TextureFolder, simulatorFolder);
        if (throughFallbacks && !fallbacks.unreadable &&
            std::none_of(fallbacks.folders.begin(), fallbacks.folders.end(),
                         [&](const fs::path& f) { return Overlap(folder, f); }))
            return;
        unknown = unknown || fallbacks.unreadable;
        lookup.fallbacks = std::move(fallbacks.folders);
    } else if (throughFallbacks) {
        return;
    } else {
        lookup.fallbacks.emplace();
    }
    // Only a folder on the variation's lookup can give it a texture.
    const auto onLookup = TextureLookupFolders(lookup);
    if (std::none_of(onLookup.begin(), onLookup.end(), [&](const auto& f) { return Overlap(folder, f.second); }))
        return;
    bool reads = unknown;
    for (const auto& [model, interior] : {std::pair{e.ModelFile, false}, std::pair{e.VcModelFile, true}}) {
        if (reads)
            break;
        auto [known, fresh] = models.try_emplace(std::pair{model, interior});
        if (fresh)
            known->second = ModelTextureNames(model, interior);
        reads = !known->second || std::any_of(known->second->begin(), known->second->end(), [&](const std::string& n) {
                    const fs::path found = FindTexture(lookup, n);
                    return !found.empty() && NameResolver::IsInside(folder, found);
                });
    }
    if (reads)
        AddUser(use, e.Title);
}

// Every section of the file, shadowed ones too, whose texture value names `folder`.
void SectionsNaming(const IniFile& ini, const fs::path& aircraftFolder, const fs::path& folder, TextureFolderUse& use)
{
    const std::string text = ini.Text();
    const std::vector<SectionHeading> headings = SectionHeadings(text);
    std::vector<std::string> seen;
    for (const SectionHeading& h : headings) {
        if (AsciiCase::ToUpper(h.name).find("FLTSIM") == std::string::npos)
            continue;
        const bool first = std::none_of(seen.begin(), seen.end(),
                                        [&](const std::string& s) { return IniFile::EqualNoCase(s, h.name); });
        seen.push_back(h.name);
        // A shadowed section is read on its own, as it would be once it came first.
        const IniFile own = first ? IniFile() : IniFile::FromBytes(text.substr(h.begin, h.end - h.begin));
        const IniFile& from = first ? ini : own;
        const NameResolver::Resolved r = ResolveTextureFolder(aircraftFolder, from.ReadString(h.name, "texture"));
        if (r.found() && SameFolder(r.path, folder)) {
            const std::string title = from.ReadString(h.name, "title");
            AddUser(use, title.empty() ? "[" + h.name + "]" : title);
        }
    }
}

}  // namespace

std::vector<fs::path> SettingsFilesIn(const fs::path& aircraftFolder)
{
    std::vector<fs::path> files;
    for (const char* name : {"aircraft.cfg", "sim.cfg"}) {
        const fs::path f = NameResolver::FindEntry(aircraftFolder, name);
        std::error_code ec;
        if (!f.empty() && fs::is_regular_file(f, ec))
            files.push_back(f);
    }
    return files;
}

TextureFolderUse UseOfTextureFolder(const fs::path& aircraftFolder, const fs::path& folder, bool fsxLayout,
                                    const fs::path& simulatorFolder, const PendingSettings* pending)
{
    TextureFolderUse use;
    ModelNames models;
    const std::vector<fs::path> files = SettingsFilesIn(aircraftFolder);
    for (const fs::path& file : files) {
        const bool isPending = pending && pending->after && SameFolder(file.parent_path(), pending->file.parent_path()) &&
                               IniFile::EqualNoCase(file.filename().string(), pending->file.filename().string());
        IniFile onDisk;
        // A settings file that cannot be read may list any variation: each folder of
        // the aircraft may be one that it reads.
        if (!isPending) {
            if (const Result r = onDisk.Load(file); !r) {
                AddUser(use, file.string() + " (it cannot be read: " + r.error + ")");
                continue;
            }
        }
        SectionsNaming(isPending ? *pending->after : onDisk, aircraftFolder, folder, use);

        // The variations the program lists from the file as it is on disk; a pending
        // change only takes one away.
        AircraftCatalogue catalogue(fsxLayout, false);
        catalogue.ReadAircraftCfg(nullptr, file);
        for (const auto& e : catalogue.Take().List) {
            if (isPending && IniFile::EqualNoCase(e->Section, pending->removedSection))
                continue;
            CheckVariation(*e, folder, fsxLayout, simulatorFolder, false, models, use);
        }
    }
    // In the newer layout a variation of another aircraft may fall back to the folder
    // through its texture.cfg.
    if (fsxLayout && !simulatorFolder.empty()) {
        AircraftCatalogue catalogue(fsxLayout, false);
        for (const auto& e : catalogue.Scan(simulatorFolder).List) {
            if (std::any_of(files.begin(), files.end(), [&](const fs::path& f) {
                    std::error_code ec;
                    return fs::equivalent(f, e->CfgFile, ec);
                }))
                continue;
            CheckVariation(*e, folder, fsxLayout, simulatorFolder, true, models, use);
        }
    }
    return use;
}
