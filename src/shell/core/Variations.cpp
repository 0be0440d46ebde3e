#include "shell/core/Variations.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"
#include "platform/ShellOps.h"
#include "shell/core/Catalogue.h"
#include "shell/core/TextureFolderUse.h"
#include "shell/core/VariationNumbers.h"

#include <algorithm>
#include <climits>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

const char* const kNeedTitle = "You must enter a variation title!";
const char* const kDuplicateTitle =
    "This variation title is already defined!\nPlease, choose a unique variation title for this new painting.";
const char* const kNeedName = "You must enter a variation name!";

namespace {

VariationResult Failed(std::string why)
{
    VariationResult r;
    r.error = std::move(why);
    return r;
}

const char* const kUnsafeFolder =
    "The texture folder of this variation lies outside the aircraft's folder. Tintora does not change it.";

// The keys of the six fields, in the order they are written.
struct FieldKey {
    const char* key;
    std::string VariationFields::*field;
};
constexpr FieldKey kFieldKeys[] = {
    {"title", &VariationFields::Title},
    {"ui_variation", &VariationFields::Name},
    {"atc_id", &VariationFields::AtcId},
    {"atc_airline", &VariationFields::AtcAirline},
    {"atc_flight_number", &VariationFields::AtcFlightNumber},
    {"description", &VariationFields::Description},
};

// Writes the fields into the section; with `shown`, only those whose value differs
// from what the dialog showed. The tree's stand-in for a variation without a name is
// never written as one.
void WriteFields(IniFile& ini, const std::string& section, const VariationFields& f, const CAircraftInfo& from,
                 const VariationFields* shown)
{
    const VariationFields was = ShownFields(from);
    for (const FieldKey& k : kFieldKeys) {
        const std::string& value = f.*k.field;
        if (shown && value == shown->*k.field)
            continue;
        if (k.field == &VariationFields::Name && NameIsStandIn(from) && value == was.Name)
            continue;
        ini.WriteString(section, k.key,
                        k.field == &VariationFields::Description ? DescriptionToValue(value) : value);
    }
}

// Reads the entry's settings file; with `needSection`, its section must be there.
bool LoadCfg(const CAircraftInfo& e, IniFile& ini, std::string& error, bool needSection = false)
{
    if (e.CfgFile.empty()) {
        error = "The variation's settings file is not known.";
        return false;
    }
    if (Result r = ini.Load(e.CfgFile); !r) {
        error = "Cannot read the settings file: " + r.error;
        return false;
    }
    if (needSection && !ini.HasSection(e.Section)) {
        error = "The section [" + e.Section + "] is no longer in the settings file.";
        return false;
    }
    return true;
}

// The folder a section of the file names as its texture folder.
NameResolver::Resolved SectionTextureFolder(const IniFile& ini, const std::string& section, const fs::path& cfgFolder)
{
    return ResolveTextureFolder(cfgFolder, ini.ReadString(section, "texture"));
}

bool IsVariationSection(const std::string& name)
{
    return AsciiCase::ToUpper(name).find("FLTSIM") != std::string::npos;
}

// The names a new variation's texture folder must not take, folded to lower case:
// every file and folder in the aircraft's folder, and every folder a section's
// `texture` value names, whether it exists or not.
std::set<std::string> TakenFolderNames(const IniFile& ini, const fs::path& cfgFolder)
{
    std::set<std::string> taken;
    std::error_code ec;
    for (fs::directory_iterator it(cfgFolder, ec), end; !ec && it != end; it.increment(ec))
        taken.insert(AsciiCase::ToLower(it->path().filename().string()));
    for (const std::string& s : ini.SectionNames()) {
        if (!IsVariationSection(s))
            continue;
        std::string value = ini.ReadString(s, "texture");
        while (!value.empty() && (value.back() == '\\' || value.back() == '/'))
            value.pop_back();
        taken.insert(AsciiCase::ToLower(value.empty() ? std::string("texture") : "texture." + value));
    }
    return taken;
}

// The text with every occurrence of `from` replaced by `to`: a reason told of a
// folder under its temporary name is told of it under its own.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "the variation "A"", "the variations "A", "B"".
std::string VariationsText(const std::vector<std::string>& titles)
{
    std::string out = titles.size() == 1 ? "the variation " : "the variations ";
    for (size_t i = 0; i < titles.size(); ++i)
        out += (i ? ", \"" : "\"") + titles[i] + "\"";
    return out;
}

// The delete as planned: the plan, the file as it will be, the folder that goes.
struct DeleteWork {
    VariationDeletePlan plan;
    IniFile ini;
    fs::path folder;
};

DeleteWork PrepareDelete(const CAircraftInfo& entry, bool fsxLayout)
{
    DeleteWork w;
    auto fail = [&](std::string why) {
        w.plan.error = std::move(why);
        return std::move(w);
    };
    if (!entry.TextureFolderSafe)
        return fail(kUnsafeFolder);
    std::string error;
    if (!LoadCfg(entry, w.ini, error, true))
        return fail(error);
    const fs::path cfgFolder = fs::path(entry.CfgFile).parent_path();
    // The file as it is now decides, not the scan.
    const NameResolver::Resolved named = SectionTextureFolder(w.ini, entry.Section, cfgFolder);
    if (named.refused())
        return fail(kUnsafeFolder);
    if (named.found())
        w.folder = named.path;
    std::error_code ec;
    if (!w.folder.empty() && !fs::is_directory(fs::symlink_status(w.folder, ec)))
        return fail("The texture folder could not be deleted: \"" + w.folder.string() + "\" is not a folder.");
    if (Result erased = EraseVariationSection(w.ini, entry.Section); !erased)
        return fail(erased.error);
    if (!w.folder.empty()) {
        const PendingSettings pending{entry.CfgFile, &w.ini, entry.Section};
        const TextureFolderUse use = UseOfTextureFolder(cfgFolder, w.folder, fsxLayout, entry.SimulatorFolder, &pending);
        w.plan.folder = w.folder.string();
        w.plan.keepsFolder = use.used;
        w.plan.usedBy = use.by;
    }
    w.plan.ok = true;
    return w;
}

// The room a file of `bytes` takes on a file system of `block`-byte blocks, with two
// blocks over for its folder's entry and the file system's own records.
uint64_t RoomFor(uint64_t bytes, uint64_t block)
{
    return (bytes + block - 1) / block * block + 2 * block;
}

// The room deleting `folder` gives back on the file system `device`: the blocks of its
// folders and of every file in it that no other name holds.
uint64_t RoomHeldBy(const fs::path& folder, dev_t device)
{
    uint64_t room = 0;
    auto add = [&](const fs::path& p) {
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && st.st_dev == device &&
            (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1)))
            room += uint64_t(st.st_blocks) * 512;
    };
    add(folder);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        add(it->path());
    return room;
}

std::string NoRoomText(const std::string& cfgFile, const std::string& folder)
{
    return "There is not enough room on the disk to write the settings file \"" + cfgFile + "\"" +
           (folder.empty() ? std::string() : ", even with the texture folder \"" + folder + "\" deleted") +
           ". Nothing was changed.";
}

// The delete on a disk too full to write the settings file: the room comes from the
// texture folder the delete removes anyway, which goes first (moved aside, then
// removed, never half deleted under its name); the settings file is written once it is
// gone. A stop in between leaves the section naming a folder that is gone, which a
// second delete settles; every other variation stays whole.
VariationResult DeleteOnAFullDisk(const CAircraftInfo& entry, const DeleteWork& w, bool dropFolder,
                                  const FreeRoom& room, uint64_t needed)
{
    const fs::path cfgFolder = fs::path(entry.CfgFile).parent_path();
    struct stat st;
    const uint64_t freed = dropFolder && ::stat(cfgFolder.c_str(), &st) == 0 ? RoomHeldBy(w.folder, st.st_dev) : 0;
    if (!dropFolder || room.bytes + freed < needed)
        return Failed(NoRoomText(entry.CfgFile, dropFolder ? w.folder.string() : std::string()));
    const std::string shown = w.folder.string();
    if (Result gone = ShellOps::DiscardFolder(w.folder); !gone) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(w.folder, ec)))
            return Failed("The texture folder \"" + shown + "\" could not be deleted to make room on the disk: " +
                          gone.error + ". Nothing was changed.");
        // Gone from its name; what is left lies under a temporary name the next open removes.
    }
    WriteResult saved = w.ini.Save(entry.CfgFile, entry.SimulatorFolder);
    if (!saved)
        return Failed("The texture folder \"" + shown +
                      "\" was deleted to make room on the disk, but the settings file could not be written: " +
                      saved.error + ". The variation stays in the file without its textures; delete it again once "
                      "the disk has room.");
    FileStep("delete: settings written");
    FileStep("delete: done");
    VariationResult r;
    r.ok = true;
    return r;
}

// What an older version's variation command left when it was stopped: a folder under
// the older temporary form holding the unfinished mark (as ShellOps writes it) that
// names the folder the command meant; the name alone tells nothing.
bool IsOlderCommandsFolder(const fs::path& folder)
{
    std::string target;
    if (!IsOlderTemporaryName(folder.filename().string(), &target))
        return false;
    const std::string expected = "A variation command is working on this folder: " + target + "\n";
    const fs::path mark = folder / ShellOps::kUnfinishedFolderMark;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(mark, ec)))
        return false;
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    return ReadFileStart(mark, expected.size() + 1, bytes, size) && std::string(bytes.begin(), bytes.end()) == expected;
}

}  // namespace

std::string DescriptionToValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string ValueToDescription(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

VariationFields ShownFields(const CAircraftInfo& entry)
{
    return {entry.Title, entry.Variation, entry.AtcId, entry.AtcAirline, entry.AtcFlightNumber,
            ValueToDescription(entry.Description)};
}

bool NameIsStandIn(const CAircraftInfo& entry)
{
    for (const std::string& kv : entry.Keys) {
        const size_t eq = kv.find('=');
        if (eq != std::string::npos && IniFile::EqualNoCase(std::string_view(kv).substr(0, eq), "ui_variation"))
            return CutAtTab(kv.substr(eq + 1)).empty();
    }
    return true;
}

std::string CheckVariationInput(int mode, const std::string& title, const std::string& name,
                                const std::vector<std::string>& listedTitles)
{
    // The title as the settings file will give it back: a title of blanks, or of a
    // pair of quotes around nothing, is no title.
    const std::string stored = IniFile::ReadBack(title);
    if (stored.find_first_not_of(" \t") == std::string::npos)
        return kNeedTitle;
    if (mode == 0)
        for (const auto& t : listedTitles)
            if (t == stored)
                return kDuplicateTitle;
    if (name.empty())
        return kNeedName;
    return {};
}

VariationResult CreateVariation(const CAircraftInfo& source, const VariationFields& fields)
{
    if (!source.TextureFolderSafe || source.TextureFolder.empty())
        return Failed(kUnsafeFolder);
    std::error_code ec;
    if (!fs::is_directory(source.TextureFolder, ec))
        return Failed("The texture folder \"" + source.TextureFolder + "\" of the source variation does not exist.");
    IniFile ini;
    std::string error;
    if (!LoadCfg(source, ini, error))
        return Failed(error);

    const fs::path cfgFolder = fs::path(source.CfgFile).parent_path();
    // The simulators read the sections up to the first missing number: the new one is
    // that number.
    int32_t n = 0;
    while (ini.HasSection("fltsim." + std::to_string(n))) {
        if (n == INT32_MAX)
            return Failed("No free variation number is left in this aircraft.");
        ++n;
    }
    // Its folder: the section's number when that name is free, else the next free one.
    const std::set<std::string> taken = TakenFolderNames(ini, cfgFolder);
    long long suffix = n;
    while (taken.count("texture." + std::to_string(suffix)))
        ++suffix;
    const std::string section = "fltsim." + std::to_string(n);
    const fs::path folder = cfgFolder / ("texture." + std::to_string(suffix));

    for (const std::string& kv : source.Keys) {
        size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        ini.WriteString(section, kv.substr(0, eq), kv.substr(eq + 1));
    }
    ini.WriteString(section, "texture", std::to_string(suffix));
    WriteFields(ini, section, fields, source, nullptr);

    // The textures are copied under a temporary name, held by this command, and the
    // folder takes its own name once it is whole, marked unfinished; the settings file
    // names it last, then the mark goes. A kill leaves a temporary folder, or a whole
    // marked folder no section names, or a marked folder the file names: the removal
    // of leftovers knows each of them.
    std::string why;
    ShellOps::FolderHold hold;
    const fs::path copy = ShellOps::MakeTemporaryFolder(folder, &why, &hold);
    if (copy.empty())
        return Failed("Cannot create the folder \"" + folder.string() + "\": " + why);
    FileStep("create: folder made");
    auto told = [&](const std::string& text) { return Replaced(text, copy.string(), folder.string()); };
    // A copy that cannot be removed now is a temporary folder nothing holds once this
    // command ends: the next open removes it.
    auto dropCopy = [&] { (void)ShellOps::DeleteFolder(copy); };
    if (Result marked = ShellOps::MarkFolderUnfinished(copy, folder.filename().string()); !marked) {
        dropCopy();
        return Failed("Cannot create the folder \"" + folder.string() + "\": " + told(marked.error));
    }
    if (Result copied = ShellOps::CopyFolderContents(source.TextureFolder, copy); !copied) {
        dropCopy();
        return Failed("The textures could not be copied: " + told(copied.error));
    }
    if (!ShellOps::RenameFolder(copy, folder, &why)) {
        dropCopy();
        return Failed("The textures could not be put in place: " + why);
    }
    WriteResult w = ini.Save(source.CfgFile, source.SimulatorFolder);
    if (!w) {
        // The folder is still marked unfinished: one that cannot be discarded now is
        // removed by the next open, as no section names it.
        (void)ShellOps::DiscardFolder(folder);
        return Failed("The settings file could not be written: " + w.error);
    }
    FileStep("create: settings written");
    (void)ShellOps::ClearFolderUnfinished(folder);  // a mark left is settled with the file later
    FileStep("create: done");
    VariationResult r;
    r.ok = true;
    r.number = n;
    r.folder = folder.string();
    return r;
}

VariationResult SaveVariationProperties(const CAircraftInfo& entry, const VariationFields& fields)
{
    IniFile ini;
    std::string error;
    if (!LoadCfg(entry, ini, error, true))
        return Failed(error);
    const VariationFields shown = ShownFields(entry);
    const IniFile before = ini;
    WriteFields(ini, entry.Section, fields, entry, &shown);
    VariationResult r;
    r.ok = true;
    if (ini.Bytes() == before.Bytes())
        return r;  // nothing changed: the file is not touched
    WriteResult w = ini.Save(entry.CfgFile, entry.SimulatorFolder);
    if (!w)
        return Failed("The settings file could not be written: " + w.error);
    return r;
}

VariationDeletePlan PlanVariationDelete(const CAircraftInfo& entry, bool fsxLayout)
{
    return PrepareDelete(entry, fsxLayout).plan;
}

VariationResult DeleteVariation(const CAircraftInfo& entry, bool fsxLayout)
{
    DeleteWork w = PrepareDelete(entry, fsxLayout);
    if (!w.plan.ok)
        return Failed(w.plan.error);
    const bool dropFolder = !w.folder.empty() && !w.plan.keepsFolder;
    const std::string shown = w.folder.string();
    ShellOps::FolderHold hold;
    if (dropFolder) {
        hold = ShellOps::FolderHold::Take(w.folder);
        if (hold.state() == ShellOps::FolderHold::State::HeldElsewhere)
            return Failed("The texture folder \"" + shown + "\" is in use by another command. Nothing was changed.");
    }
    // A delete needs no room of its own: where the disk has none for the settings file
    // and the mark, the folder makes it.
    const FreeRoom room = FreeRoomFor(fs::path(entry.CfgFile).parent_path());
    const uint64_t needed = RoomFor(w.ini.Bytes().size(), room.block);
    if (room.bytes < needed + (dropFolder ? room.block : 0))
        return DeleteOnAFullDisk(entry, w, dropFolder, room, needed);
    // The folder is marked before the settings file drops the section, so a kill after
    // that write leaves a whole folder that says it is to go.
    if (dropFolder)
        if (Result marked = ShellOps::MarkFolderUnfinished(w.folder, w.folder.filename().string()); !marked)
            return Failed("The texture folder \"" + shown + "\" cannot be deleted: " + marked.error);
    // The settings file goes first: a failed write leaves both the section and its
    // folder, never a section that names a deleted folder.
    WriteResult saved = w.ini.Save(entry.CfgFile, entry.SimulatorFolder);
    if (!saved) {
        if (dropFolder)
            (void)ShellOps::ClearFolderUnfinished(w.folder);
        return Failed("The settings file could not be written: " + saved.error);
    }
    FileStep("delete: settings written");
    VariationResult r;
    r.ok = true;
    if (w.plan.keepsFolder) {
        r.note = "The texture folder \"" + shown + "\" stays: " + VariationsText(w.plan.usedBy) + " still " +
                 (w.plan.usedBy.size() == 1 ? "uses" : "use") + " it.";
    } else if (dropFolder) {
        if (Result gone = ShellOps::DiscardFolder(w.folder); !gone) {
            (void)ShellOps::ClearFolderUnfinished(w.folder);  // still whole where the move aside failed
            r.note = "The texture folder \"" + shown + "\" could not be deleted: " + gone.error;
        }
        FileStep("delete: done");
    }
    return r;
}

std::vector<std::string> RemoveVariationLeftovers(const fs::path& aircraftFolder, bool fsxLayout,
                                                  const fs::path& simulatorFolder)
{
    std::vector<std::string> lines;
    for (const fs::path& p : RemoveStaleTemporaryFiles(aircraftFolder))
        lines.push_back("Removed what an unfinished command left: " + p.string());
    std::vector<fs::path> marked, older;
    std::error_code ec;
    for (fs::directory_iterator it(aircraftFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_directory(e) || it->is_symlink(e))
            continue;
        if (ShellOps::IsFolderMarkedUnfinished(it->path()))
            marked.push_back(it->path());
        else if (IsOlderCommandsFolder(it->path()))
            older.push_back(it->path());
    }
    for (const fs::path& folder : older) {
        ShellOps::FolderHold hold = ShellOps::FolderHold::Take(folder);
        if (hold.state() == ShellOps::FolderHold::State::Held && ShellOps::DiscardFolder(folder))
            lines.push_back("Removed what an unfinished command of an older version left: " + folder.string());
    }
    for (const fs::path& folder : marked) {
        ShellOps::FolderHold hold = ShellOps::FolderHold::Take(folder);
        if (hold.state() != ShellOps::FolderHold::State::Held)
            continue;  // a running command's, or one that cannot be told apart from it
        if (UseOfTextureFolder(aircraftFolder, folder, fsxLayout, simulatorFolder).used) {
            if (ShellOps::ClearFolderUnfinished(folder))
                lines.push_back("Kept a texture folder an unfinished command left, which a variation uses: " +
                                folder.string());
        } else if (ShellOps::DiscardFolder(folder)) {
            lines.push_back("Removed a texture folder an unfinished command left: " + folder.string());
        }
    }
    return lines;
}
