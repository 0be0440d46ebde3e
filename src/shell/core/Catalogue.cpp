#include "shell/core/Catalogue.h"

#include "platform/AsciiCase.h"
#include "platform/DebugLog.h"
#include "platform/FolderListing.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>

namespace fs = std::filesystem;

namespace {

using AsciiCase::ToUpper;

bool NameBefore(const std::string& a, const std::string& b)
{
    int c = AsciiCase::Compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

bool CfgTextIsUtf8(std::string_view s)
{
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF")
        return true;
    bool multiByte = false;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    return multiByte && IsValidUtf8(s);
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (follow == 4 || i + follow >= s.size() + (follow == 0 ? 1 : 0))
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += follow + 1;
    }
    return true;
}

namespace {

std::string WithSeparator(const fs::path& p)
{
    std::string s = p.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// The model files a section's `model` value leads to.
struct ModelFiles {
    bool safe = true;
    std::string normal, interior;
};

// The model folder, model.cfg and the model names in it, all inside the aircraft's
// folder; the interior model only in the newer layout.
ModelFiles ResolveModelFiles(const fs::path& cfgFolder, const std::string& model, bool fsx)
{
    ModelFiles out;
    const std::string modelFolder = model.empty() ? std::string("model") : "model." + model;
    if (NameResolver::Resolve(cfgFolder, modelFolder).refused()) {
        out.safe = false;
        return out;
    }
    IniFile modelCfg;
    NameResolver::Resolved mc = NameResolver::Resolve(cfgFolder, modelFolder + "\\model.cfg");
    // An unreadable model.cfg reads as empty, as a missing one does.
    if (mc.found())
        (void)modelCfg.Load(mc.path);
    auto modelPath = [&](const std::string& key, std::string& path) {
        const std::string name = modelCfg.ReadString("models", key) + ".mdl";
        NameResolver::Resolved m = NameResolver::Resolve(cfgFolder, modelFolder + "\\" + name);
        if (m.refused() || !NameResolver::IsSafeName(name))
            out.safe = false;
        else
            path = m.path.string();
    };
    modelPath("normal", out.normal);
    if (fsx)
        modelPath("interior", out.interior);
    if (!out.safe)
        out.normal.clear(), out.interior.clear();
    return out;
}

}  // namespace

std::string CutAtTab(const std::string& s)
{
    size_t t = s.find('\t');
    return t == std::string::npos ? s : s.substr(0, t);
}

int32_t FltsimNumber(const std::string& upperSection)
{
    size_t at = upperSection.find("FLTSIM");
    if (at == std::string::npos || at + 7 >= upperSection.size())
        return 0;
    std::string_view text(upperSection);
    text.remove_prefix(at + 7);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        return 0;
    return v;
}

NameResolver::Resolved ResolveTextureFolder(const fs::path& cfgFolder, const std::string& textureValue)
{
    NameResolver::Resolved r =
        NameResolver::Resolve(cfgFolder, textureValue.empty() ? std::string("texture") : "texture." + textureValue);
    // Only through a link can the folder be the aircraft's folder itself (or one above it).
    if (!r.refused() && r.linked && NameResolver::IsInside(r.path, cfgFolder))
        r = NameResolver::Resolved{};
    return r;
}

void SortCatalogue(std::vector<CatalogueNode>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const CatalogueNode& a, const CatalogueNode& b) { return NameBefore(a.Text, b.Text); });
    for (auto& n : nodes)
        SortCatalogue(n.Children);
}

CatalogueResult AircraftCatalogue::Take() { return std::move(r_); }

CatalogueResult AircraftCatalogue::Scan(const fs::path& fsPath)
{
    r_ = CatalogueResult();
    walked_.clear();
    auto walk = [&](CatalogueNode* parent, const char* name) {
        if (fsPath.empty())
            return;
        NameResolver::Resolved root = NameResolver::Resolve(fsPath, name);
        if (!root.found())
            return;
        std::error_code ec;
        if (fs::path real = fs::canonical(root.path, ec); !ec)
            walked_.push_back(std::move(real));
        ScanAircraftFolder(parent, root.path);
    };
    if (fsx_) {
        r_.Roots.push_back({"Airplanes", -1, {}});
        r_.Roots.push_back({"Rotorcraft", -1, {}});
        walk(&r_.Roots[0], "SimObjects\\Airplanes");
        walk(&r_.Roots[1], "SimObjects\\Rotorcraft");
    } else {
        walk(nullptr, "Aircraft");
    }
    for (auto& info : r_.List)
        info->SimulatorFolder = fsPath.string();
    SortCatalogue(r_.Roots);
    return Take();
}

void AircraftCatalogue::ScanAircraftFolder(CatalogueNode* parent, const fs::path& folder, int depth)
{
    if (depth > kMaxDepth)
        return;
    struct Entry {
        std::string name;
        bool dir;
        bool link;
    };
    std::vector<Entry> entries;
    // The listing gives each entry's kind: a folder of textures costs no call per file,
    // and no path is made for a file that is not a settings file.
    ListFolder(folder.string(), [&](std::string_view name, EntryKind kind) {
        const bool cfg = AsciiCase::Equal(name, "aircraft.cfg") || AsciiCase::Equal(name, "sim.cfg");
        const bool dir = !cfg && (kind == EntryKind::Folder || kind == EntryKind::LinkToFolder);
        if (!cfg && !dir)
            return;
        if (dir && name == "RECYCLED")
            return;
        entries.push_back({std::string(name), dir, kind == EntryKind::LinkToFolder});
    });
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return NameBefore(a.name, b.name); });
    for (const auto& e : entries) {
        const fs::path path = folder / e.name;
        if (e.dir && e.link && !FollowLink(path))
            continue;
        if (e.dir) {
            ScanAircraftFolder(parent, path, depth + 1);
            continue;
        }
        foldersBeside_.clear();
        for (const auto& f : entries)
            if (f.dir && !f.link)
                foldersBeside_.push_back(f.name);
        ReadAircraftCfg(parent, path);
        foldersBeside_.clear();
    }
}

bool AircraftCatalogue::FollowLink(const fs::path& link)
{
    std::error_code ec;
    fs::path real = fs::canonical(link, ec);
    if (ec)
        return false;
    // Both are real paths already: whether one holds the other is a matter of names.
    auto holds = [](const fs::path& outer, const fs::path& inner) {
        auto o = outer.begin(), i = inner.begin();
        for (; o != outer.end(); ++o, ++i)
            if (i == inner.end() || *o != *i)
                return false;
        return true;
    };
    for (const fs::path& w : walked_)
        if (holds(w, real) || holds(real, w))
            return false;
    walked_.push_back(std::move(real));
    return true;
}

void AircraftCatalogue::ReadAircraftCfg(CatalogueNode* parent, const fs::path& file)
{
    if (log_)
        DebugLog::Line("Loading ->  " + file.string());
    IniFile ini;
    (void)ini.Load(file);  // unreadable: every value is empty and nothing is added
    std::string manufacturer = ini.ReadString("fltsim.0", "ui_manufacturer", "Unspecified");
    std::string type = ini.ReadString("fltsim.0", "ui_type");
    std::string title = ini.ReadString("fltsim.0", "title");
    manufacturer = CutAtTab(manufacturer);
    type = CutAtTab(type);

    if (!title.empty()) {
        std::vector<CatalogueNode>& level = parent ? parent->Children : r_.Roots;
        level.push_back({manufacturer + " " + (type.empty() ? title : type), -1, {}});
        CatalogueNode& aircraft = level.back();

        std::vector<std::string> sections;
        int32_t highest = 0;
        for (const std::string& s : ini.SectionNames()) {
            std::string upper = ToUpper(s);
            if (upper.find("FLTSIM") == std::string::npos)
                continue;
            sections.push_back(s);
            highest = std::max(highest, FltsimNumber(upper));
        }
        const fs::path cfgFolder = file.parent_path();
        const std::string cfgFolderText = WithSeparator(cfgFolder);
        const bool utf8 = CfgTextIsUtf8(ini.Text());
        // Variations mostly share a model: its files are looked up once per value.
        std::map<std::string, ModelFiles> models;

        for (const std::string& s : sections) {
            std::string vTitle = ini.ReadString(s, "title");
            if (vTitle.empty())
                continue;
            auto info = std::make_unique<CAircraftInfo>();
            info->Section = ToUpper(s);
            info->NextNumber = highest == INT32_MAX ? INT32_MAX : highest + 1;
            info->CfgFolder = cfgFolderText;
            info->CfgFile = file.string();
            info->Utf8 = utf8;
            for (const auto& [k, v] : ini.SectionValues(s))
                info->Keys.push_back(k + "=" + v);

            std::string model = ini.ReadString(s, "model");
            std::string texture = ini.ReadString(s, "texture");

            auto [known, fresh] = models.try_emplace(model);
            if (fresh)
                known->second = ResolveModelFiles(cfgFolder, model, fsx_);
            info->ModelSafe = known->second.safe;
            info->ModelFile = known->second.normal;
            info->VcModelFile = known->second.interior;

            // A texture folder of that very name that the walk listed beside the file is
            // what the lookup would find; any other name goes through the lookup.
            const std::string texName = texture.empty() ? std::string("texture") : "texture." + texture;
            NameResolver::Resolved tex;
            if (texName.find_first_of("\\/") == std::string::npos && NameResolver::IsSafeName(texName) &&
                std::find(foldersBeside_.begin(), foldersBeside_.end(), texName) != foldersBeside_.end()) {
                tex.status = NameResolver::Status::Found;
                tex.path = cfgFolder / texName;
            } else {
                tex = ResolveTextureFolder(cfgFolder, texture);
            }
            if (tex.refused()) {
                info->TextureFolderSafe = false;
            } else {
                info->TextureFolder = tex.path.string();
                while (info->TextureFolder.size() > 1 && info->TextureFolder.back() == '/')
                    info->TextureFolder.pop_back();
            }

            std::string variation = CutAtTab(ini.ReadString(s, "ui_variation"));
            info->Variation = variation.empty() ? "Default" : variation;
            info->AtcId = ini.ReadString(s, "atc_id");
            info->AtcAirline = ini.ReadString(s, "atc_airline");
            info->AtcFlightNumber = ini.ReadString(s, "atc_flight_number");
            info->Description = ini.ReadString(s, "description");
            info->Title = vTitle;
            info->NodeText = aircraft.Text;

            aircraft.Children.push_back({info->Variation, static_cast<int>(r_.List.size()), {}});
            r_.List.push_back(std::move(info));
        }
    }
    if (log_)
        DebugLog::Line("Loaded  ->  " + file.string());
}
