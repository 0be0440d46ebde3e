#include "shell/core/Catalogue.h"

#include "platform/AsciiCase.h"
#include "platform/DebugLog.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"
#include "shell/core/CatalogueWalk.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <sys/stat.h>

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
    // Eight bytes at a time while they are ASCII, as most files are from end to end.
    size_t i = 0;
    for (uint64_t word; i + 8 <= s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    bool multiByte = false;
    for (; i < s.size() && !multiByte; ++i)
        multiByte = static_cast<unsigned char>(s[i]) >= 0x80;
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

// The path of `name` below `folder` the short way, when every component of it is a
// plain name that exists in exactly that letter case and is no link: then it is what
// the lookup (NameResolver::Resolve) finds, and a look at each component is all it
// takes. Nothing otherwise, and the lookup decides.
std::optional<std::string> PlainPathBelow(const std::string& folder, std::string_view name)
{
    if (folder.empty() || name.empty() || name.front() == '\\' || name.front() == '/')
        return std::nullopt;
    std::string path = folder;
    for (size_t pos = 0; pos <= name.size();) {
        size_t end = name.find_first_of("\\/", pos);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view c = name.substr(pos, end - pos);
        pos = end + 1;
        if (c.empty() || c.size() > 255 || c.find_first_not_of('.') == std::string_view::npos ||
            c.find(':') != std::string_view::npos || c.find('\0') != std::string_view::npos)
            return std::nullopt;
        if (path.back() != '/')
            path += '/';
        path += c;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            return std::nullopt;
    }
    return path;
}

struct Lookup {
    NameResolver::Status status = NameResolver::Status::Refused;
    std::string path;  // empty when refused
};

Lookup LookUp(const std::string& folder, const fs::path& folderPath, const std::string& name)
{
    if (std::optional<std::string> plain = PlainPathBelow(folder, name))
        return {NameResolver::Status::Found, std::move(*plain)};
    NameResolver::Resolved r = NameResolver::Resolve(folderPath, name);
    return {r.status, r.refused() ? std::string() : r.path.string()};
}

// The model folder, model.cfg and the model names in it, all inside the aircraft's
// folder; the interior model only in the newer layout.
ModelFiles ResolveModelFiles(const fs::path& cfgFolder, const std::string& model, bool fsx)
{
    ModelFiles out;
    const std::string folder = cfgFolder.string();
    const std::string modelFolder = model.empty() ? std::string("model") : "model." + model;
    if (LookUp(folder, cfgFolder, modelFolder).status == NameResolver::Status::Refused) {
        out.safe = false;
        return out;
    }
    IniFile modelCfg;
    const Lookup mc = LookUp(folder, cfgFolder, modelFolder + "\\model.cfg");
    // An unreadable model.cfg reads as empty, as a missing one does.
    if (mc.status == NameResolver::Status::Found)
        (void)modelCfg.Load(mc.path);
    auto modelPath = [&](const std::string& key, std::string& path) {
        const std::string name = modelCfg.ReadString("models", key) + ".mdl";
        Lookup m = LookUp(folder, cfgFolder, modelFolder + "\\" + name);
        if (m.status == NameResolver::Status::Refused || !NameResolver::IsSafeName(name))
            out.safe = false;
        else
            path = std::move(m.path);
    };
    modelPath("normal", out.normal);
    if (fsx)
        modelPath("interior", out.interior);
    if (!out.safe)
        out.normal.clear(), out.interior.clear();
    return out;
}

}  // namespace

std::string ModelFileNamingProblem(const std::string& modelFile, bool fsxLayout)
{
    const fs::path model(modelFile);
    if (modelFile.empty() || model.filename() != ".mdl")
        return {};
    const fs::path folder = model.parent_path();
    const std::string shown = "\"" + folder.string() + "\"";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return "The model folder " + shown + " does not exist: there is no model.cfg to name the model file";
    const NameResolver::Resolved cfg = NameResolver::Resolve(folder, "model.cfg");
    if (!cfg.found())
        return "The model folder " + shown + " holds no model.cfg to name the model file";
    IniFile modelCfg;
    if (const Result r = modelCfg.Load(cfg.path); !r)
        return "The model.cfg that names the model file cannot be read: " + r.error;
    const bool normal = !modelCfg.ReadString("models", "normal").empty();
    const bool interior = !modelCfg.ReadString("models", "interior").empty();
    // The path is made from the one of the two names that is empty.
    const char* lacks = !fsxLayout || (!normal && interior) ? "no normal= value"
                        : normal                           ? "no interior= value (the virtual cockpit's model)"
                                                           : "neither a normal= nor an interior= value";
    return "The model.cfg in " + shown + " names no model file: its [models] section has " + lacks;
}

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

namespace {

// The variation's keys that the catalogue reads, among all its keys.
struct VariationKeys {
    std::string_view title, model, texture, variation, atcId, atcAirline, atcFlightNumber, description;

    void Take(std::string_view key, std::string_view value)
    {
        std::string_view* slot = nullptr;
        switch (key.size()) {
        case 5:
            slot = AsciiCase::Equal(key, "title") ? &title : AsciiCase::Equal(key, "model") ? &model : nullptr;
            break;
        case 6:
            slot = AsciiCase::Equal(key, "atc_id") ? &atcId : nullptr;
            break;
        case 7:
            slot = AsciiCase::Equal(key, "texture") ? &texture : nullptr;
            break;
        case 11:
            slot = AsciiCase::Equal(key, "atc_airline") ? &atcAirline : AsciiCase::Equal(key, "description") ? &description
                                                                                                               : nullptr;
            break;
        case 12:
            slot = AsciiCase::Equal(key, "ui_variation") ? &variation : nullptr;
            break;
        case 17:
            slot = AsciiCase::Equal(key, "atc_flight_number") ? &atcFlightNumber : nullptr;
            break;
        default:
            break;
        }
        if (slot)
            *slot = value;
    }
};

// What the first step of reading a settings file keeps for the second: the parsed
// file, and for each titled variation section its values and the files they lead to.
struct CfgSource {
    IniFile ini;
    std::string manufacturer, type, title;
    std::string cfgFolderPath, cfgFolderText;
    bool utf8 = false;
    int32_t highest = 0;
    struct Variation {
        std::string section;
        VariationKeys keys;
        size_t count = 0;
        const ModelFiles* model = nullptr;
        std::string texName;
        bool listed = false;            // the walk listed the texture folder beside the file
        NameResolver::Resolved texture;  // else what the lookup found
    };
    std::vector<Variation> variations;
    std::map<std::string, ModelFiles, std::less<>> models;  // by `model` value
};

// The second step: the variations as the catalogue keeps them.
void MakeEntries(const CfgSource& src, CatalogueFile& out)
{
    out.nodeText = src.manufacturer + " " + (src.type.empty() ? src.title : src.type);
    out.entries.reserve(src.variations.size());
    for (const CfgSource::Variation& var : src.variations) {
        const VariationKeys& v = var.keys;
        auto info = std::make_unique<CAircraftInfo>();
        info->Keys.reserve(var.count);
        src.ini.ForEachValue(var.section, [&](std::string_view key, std::string_view value) {
            std::string& kv = info->Keys.emplace_back();
            kv.reserve(key.size() + 1 + value.size());
            kv.append(key).append(1, '=').append(value);
        });
        info->Section = ToUpper(var.section);
        info->NextNumber = src.highest == INT32_MAX ? INT32_MAX : src.highest + 1;
        info->CfgFolder = src.cfgFolderText;
        info->CfgFile = out.path;
        info->Utf8 = src.utf8;
        info->ModelSafe = var.model->safe;
        info->ModelFile = var.model->normal;
        info->VcModelFile = var.model->interior;
        std::string& t = info->TextureFolder;
        if (var.listed) {
            t.reserve(src.cfgFolderPath.size() + 1 + var.texName.size());
            t = src.cfgFolderPath;
            if (!t.empty() && t.back() != '/')
                t += '/';
            t += var.texName;
        } else if (var.texture.refused()) {
            info->TextureFolderSafe = false;
        } else {
            t = var.texture.path.string();
        }
        while (t.size() > 1 && t.back() == '/')
            t.pop_back();

        std::string variation = CutAtTab(std::string(v.variation));
        info->Variation = variation.empty() ? "Default" : std::move(variation);
        info->AtcId = v.atcId;
        info->AtcAirline = v.atcAirline;
        info->AtcFlightNumber = v.atcFlightNumber;
        info->Description = v.description;
        info->Title = v.title;
        info->NodeText = out.nodeText;
        out.entries.push_back(std::move(info));
    }
}

// The first step of reading a settings file whose folder the walk listed (`beside`: the
// folder's entries; none when the file is read on its own): the file read and parsed,
// and the model and texture folders its variations name looked up.
std::unique_ptr<CatalogueFile> ReadCfgFile(const std::string& file, const std::vector<WalkedFolder::Entry>* beside,
                                           bool fsx)
{
    auto out = std::make_unique<CatalogueFile>();
    out->path = file;
    auto src = std::make_shared<CfgSource>();
    IniFile& ini = src->ini;
    (void)ini.Load(file);  // unreadable: every value is empty and nothing is added
    src->title = ini.ReadString("fltsim.0", "title");
    if (src->title.empty())
        return out;
    out->titled = true;
    src->manufacturer = CutAtTab(ini.ReadString("fltsim.0", "ui_manufacturer", "Unspecified"));
    src->type = CutAtTab(ini.ReadString("fltsim.0", "ui_type"));

    std::vector<std::string> sections;
    for (std::string& s : ini.SectionNames()) {
        std::string upper = ToUpper(s);
        if (upper.find("FLTSIM") == std::string::npos)
            continue;
        sections.push_back(std::move(s));
        src->highest = std::max(src->highest, FltsimNumber(upper));
    }
    const fs::path cfgFolder = fs::path(file).parent_path();
    src->cfgFolderPath = cfgFolder.string();
    src->cfgFolderText = WithSeparator(cfgFolder);
    src->utf8 = CfgTextIsUtf8(ini.Text());

    for (std::string& s : sections) {
        CfgSource::Variation var;
        ini.ForEachValue(s, [&](std::string_view key, std::string_view value) {
            var.keys.Take(key, value);
            ++var.count;
        });
        if (var.keys.title.empty())
            continue;
        var.section = std::move(s);
        // Variations mostly share a model: its files are looked up once per value.
        auto known = src->models.find(var.keys.model);
        if (known == src->models.end())
            known = src->models
                        .emplace(std::string(var.keys.model), ResolveModelFiles(cfgFolder, std::string(var.keys.model), fsx))
                        .first;
        var.model = &known->second;
        // A texture folder of that very name that the walk listed beside the file is
        // what the lookup would find; any other name goes through the lookup.
        var.texName = var.keys.texture.empty() ? std::string("texture") : "texture." + std::string(var.keys.texture);
        if (beside && var.texName.find_first_of("\\/") == std::string::npos && NameResolver::IsSafeName(var.texName))
            for (const auto& e : *beside)
                if (e.folder && !e.link && e.name == var.texName) {
                    var.listed = true;
                    break;
                }
        if (!var.listed)
            var.texture = ResolveTextureFolder(cfgFolder, std::string(var.keys.texture));
        src->variations.push_back(std::move(var));
    }
    out->finish = [src](CatalogueFile& f) { MakeEntries(*src, f); };
    return out;
}

}  // namespace

CatalogueResult AircraftCatalogue::Take() { return std::move(r_); }

namespace {

// Whether the real path `outer` holds `inner` or is it. Both are real paths already:
// it is a matter of names.
bool Holds(const fs::path& outer, const fs::path& inner)
{
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i)
            return false;
    return true;
}

size_t Depth(const fs::path& p) { return static_cast<size_t>(std::distance(p.begin(), p.end())); }

// Whether a folder the walk made the path of is one of `skip` or lies below one.
bool Skipped(std::string_view folder, const std::vector<std::string>& skip)
{
    for (const std::string& s : skip)
        if (folder.size() >= s.size() && folder.compare(0, s.size(), s) == 0 &&
            (folder.size() == s.size() || folder[s.size()] == '/'))
            return true;
    return false;
}

fs::path RealPath(const fs::path& p)
{
    std::error_code ec;
    fs::path real = fs::canonical(p, ec);
    return ec ? p.lexically_normal() : real;
}

}  // namespace

CatalogueResult AircraftCatalogue::Scan(const fs::path& fsPath)
{
    r_ = CatalogueResult();
    starts_.clear();
    struct Root {
        CatalogueNode* parent;
        std::string path;
    };
    std::vector<Root> roots;
    // Every root is noted before any is walked: what lies below one is walked from it.
    auto note = [&](CatalogueNode* parent, const char* name) {
        if (fsPath.empty())
            return;
        NameResolver::Resolved root = NameResolver::Resolve(fsPath, name);
        if (!root.found())
            return;
        roots.push_back({parent, root.path.string()});
        starts_.push_back(RealPath(root.path));
    };
    if (fsx_) {
        r_.Roots.push_back({"Airplanes", -1, {}});
        r_.Roots.push_back({"Rotorcraft", -1, {}});
        note(&r_.Roots[0], "SimObjects\\Airplanes");
        note(&r_.Roots[1], "SimObjects\\Rotorcraft");
    } else {
        note(nullptr, "Aircraft");
    }
    for (size_t i = 0; i < roots.size(); ++i)
        if (CoveringStart(starts_[i]) == i)  // else the same folder as an earlier root
            WalkFrom(roots[i].parent, roots[i].path, i, 0);
    const std::string simulator = fsPath.string();
    for (auto& info : r_.List)
        info->SimulatorFolder = simulator;
    SortCatalogue(r_.Roots);
    return Take();
}

void AircraftCatalogue::ScanAircraftFolder(CatalogueNode* parent, const fs::path& folder, int depth)
{
    const fs::path real = RealPath(folder);
    if (CoveringStart(real) != std::string::npos)
        return;
    starts_.push_back(real);
    WalkFrom(parent, folder.string(), starts_.size() - 1, depth);
}

size_t AircraftCatalogue::CoveringStart(const fs::path& real) const
{
    size_t best = std::string::npos, bestDepth = 0;
    for (size_t i = 0; i < starts_.size(); ++i)
        if (const size_t d = Depth(starts_[i]); Holds(starts_[i], real) && (best == std::string::npos || d > bestDepth))
            best = i, bestDepth = d;
    return best;
}

void AircraftCatalogue::WalkFrom(CatalogueNode* parent, const std::string& path, size_t start, int depth)
{
    if (depth > kMaxDepth)
        return;
    // The starts of other walks inside this one, as the paths this walk makes: what
    // lies there is (or is to be) walked from them.
    const fs::path real = starts_[start];
    std::vector<std::string> skip;
    for (size_t i = 0; i < starts_.size(); ++i)
        if (i != start && Holds(real, starts_[i]) && Depth(starts_[i]) > Depth(real))
            skip.push_back((fs::path(path) / starts_[i].lexically_relative(real)).string());
    const bool fsx = fsx_, log = log_;
    const std::unique_ptr<WalkedFolder> walked =
        WalkFolders(path, depth, kMaxDepth, [&](const WalkedFolder& f, const std::string& name) {
            auto out = std::make_unique<CatalogueFile>();
            out->path = f.PathOf(name);
            if (Skipped(f.path, skip))
                return out;  // never added
            // Each line is in the file before what it tells of begins.
            if (log)
                DebugLog::Line("Loading ->  " + out->path);
            out = ReadCfgFile(out->path, &f.entries, fsx);
            if (log && out->finish)
                out->finish = [finish = std::move(out->finish)](CatalogueFile& file) {
                    finish(file);
                    DebugLog::Line("Loaded  ->  " + file.path);
                };
            else if (log)
                DebugLog::Line("Loaded  ->  " + out->path);
            return out;
        });
    Assemble(parent, *walked, skip);
}

void AircraftCatalogue::Assemble(CatalogueNode* parent, const WalkedFolder& folder, const std::vector<std::string>& skip)
{
    size_t below = 0, file = 0;
    for (const auto& e : folder.entries) {
        if (!e.folder) {
            Add(parent, *folder.files[file++]);
        } else if (!e.link) {
            const WalkedFolder& sub = *folder.below[below++];
            if (!Skipped(sub.path, skip))
                Assemble(parent, sub, skip);
        } else if (const std::string path = folder.PathOf(e.name); !Skipped(path, skip)) {
            if (const size_t start = FollowLink(path); start != std::string::npos)
                WalkFrom(parent, path, start, folder.depth + 1);
        }
    }
}

size_t AircraftCatalogue::FollowLink(const std::string& link)
{
    std::error_code ec;
    fs::path real = fs::canonical(link, ec);
    if (ec || CoveringStart(real) != std::string::npos)
        return std::string::npos;
    starts_.push_back(std::move(real));
    return starts_.size() - 1;
}

void AircraftCatalogue::ReadAircraftCfg(CatalogueNode* parent, const fs::path& file)
{
    if (log_)
        DebugLog::Line("Loading ->  " + file.string());
    std::unique_ptr<CatalogueFile> read = ReadCfgFile(file.string(), nullptr, fsx_);
    if (read->finish)
        read->finish(*read);
    if (log_)
        DebugLog::Line("Loaded  ->  " + read->path);
    Add(parent, *read);
}

void AircraftCatalogue::Add(CatalogueNode* parent, CatalogueFile& file)
{
    if (!file.titled)
        return;
    std::vector<CatalogueNode>& level = parent ? parent->Children : r_.Roots;
    CatalogueNode& aircraft = level.emplace_back();
    aircraft.Text = std::move(file.nodeText);
    aircraft.Children.reserve(file.entries.size());
    for (auto& info : file.entries) {
        aircraft.Children.push_back({info->Variation, static_cast<int>(r_.List.size()), {}});
        r_.List.push_back(std::move(info));
    }
}
