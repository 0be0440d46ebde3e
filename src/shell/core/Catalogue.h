#pragma once
// The aircraft scan without any widget: walks the simulator's aircraft folders, reads
// every aircraft.cfg / sim.cfg and each variation's model.cfg, and yields the list of
// variations with the tree of nodes that shows them (sorted by text). The tree widget
// is filled from it in AircraftTree.

#include "platform/NameResolver.h"
#include "shell/core/AircraftInfo.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct CatalogueFile;
struct WalkedFolder;

struct CatalogueNode {
    std::string Text;
    int Index = -1;  // a variation node's index in the list; -1 for other nodes
    std::vector<CatalogueNode> Children;
};

struct [[nodiscard]] CatalogueResult {
    TAircraftList List;
    std::vector<CatalogueNode> Roots;
};

class AircraftCatalogue {
public:
    // fsxLayout: the newer layout (SimObjects\Airplanes and SimObjects\Rotorcraft);
    // logLines: write "Loading ->" / "Loaded  ->" lines to the debug log (the first
    // show of the main window): a settings file's first line is in the log before the
    // file is read, its second once the file is read, so a scan that stops names the
    // file it stopped at. The walk's threads read side by side, and their lines mix.
    AircraftCatalogue(bool fsxLayout, bool logLines) : fsx_(fsxLayout), log_(logLines) {}

    // Scans below the simulator folder and sorts the tree. A missing folder gives an
    // empty result (two empty root nodes in the newer layout).
    CatalogueResult Scan(const std::filesystem::path& fsPath);

    // Walks a folder at any depth (up to kMaxDepth levels), entries in name order
    // without regard to case. A link to a folder (an aircraft that an add-on manager
    // links in) is walked unless what it leads to lies in what is walked already; a
    // folder reached by an earlier way is left out of what it leads to, and the rest
    // of it is walked. Each real folder is walked once, by the way the walk reaches it
    // first: no aircraft is listed twice and no loop is walked.
    // The folders are listed and the settings files read by several threads; the
    // result is put together in the walk's order.
    void ScanAircraftFolder(CatalogueNode* parent, const std::filesystem::path& folder, int depth = 0);
    // Reads one settings file and adds its aircraft node and variations.
    void ReadAircraftCfg(CatalogueNode* parent, const std::filesystem::path& file);

    CatalogueResult Take();

    static constexpr int kMaxDepth = 32;

private:
    // Walks `path`, the way the walk reached the real folder starts_[start], with every
    // folder below it but those other walks cover.
    void WalkFrom(CatalogueNode* parent, const std::string& path, size_t start, int depth);
    // The start of the walk that covers a real folder, the innermost that holds it
    // (the first of equal ones); npos when none does.
    size_t CoveringStart(const std::filesystem::path& real) const;
    // The start a link's walk takes, when what it leads to is not covered yet; npos
    // when the walk does not go into it.
    size_t FollowLink(const std::string& link);
    // Adds what the walk found below a folder, in its order: the settings files' nodes
    // and variations, and the folders links lead to (walked now, when they are followed).
    // The folders in `skip` (paths the walk made) and all below them are left out.
    void Assemble(CatalogueNode* parent, const WalkedFolder& folder, const std::vector<std::string>& skip);
    // Adds a settings file's aircraft node and variations, numbering them in turn.
    void Add(CatalogueNode* parent, CatalogueFile& file);

    bool fsx_;
    bool log_;
    CatalogueResult r_;
    // The real folders the walks start at: the roots (noted before any is walked, so
    // that nothing below one is walked another way), then the folders links led to.
    std::vector<std::filesystem::path> starts_;
};

// Sorts every level by text without regard to ASCII case (ties by bytes, then in
// the order found).
void SortCatalogue(std::vector<CatalogueNode>& nodes);

// The number after the seven characters that begin at "FLTSIM" in an upper-case
// section name; 0 when that is no integer.
int32_t FltsimNumber(const std::string& upperSection);

// The texture folder a section names with its `texture` value ("texture." + value,
// or "texture" when empty), below the settings file's folder. Refused when the name
// is unsafe, leads outside, or comes back to the folder itself.
NameResolver::Resolved ResolveTextureFolder(const std::filesystem::path& cfgFolder, const std::string& textureValue);

// True when the bytes are valid UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view s);
// Whether an aircraft's settings file is written in UTF-8: it begins with the UTF-8
// byte-order mark, or holds UTF-8 sequences and nothing else. A file of ASCII alone
// is not: the simulators read Windows-1252.
bool CfgTextIsUtf8(std::string_view s);

// Why a model path that the scan made names no model file: the model folder or its
// model.cfg is missing or cannot be read, or model.cfg has no model name for it. Empty
// when the path names a file (whether that file exists or not).
std::string ModelFileNamingProblem(const std::string& modelFile, bool fsxLayout);

// The textual part of a value up to its first TAB.
std::string CutAtTab(const std::string& s);
