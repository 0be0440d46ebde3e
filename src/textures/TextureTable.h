#pragma once
// The texture table: every texture of the open aircraft lives in one numbered slot.
// The scene build fills slot k from entry k of the document's texture list (a failed
// load keeps its slot, marked Failed, so the numbering holds), then the environment
// picture goes into a slot of its own (EnvSlot). File textures stop at
// kMaxFileTextures, so the environment picture never takes the place of a file
// texture, and every file texture keeps its save and its modified flag.
//
// A slot holds the working surface (32-bit, blue green red alpha bytes, rows top-down,
// pitch = width x 4; the paint editor writes it, the savers read it) and the drawn
// texture of the 3D layer, which uploads straight from the working surface.
//
// No widget code lives here: messages go to the hook the caller installs.

#include "platform/Result.h"
#include "platform/Surface.h"
#include "platform/render3d/Resources.h"
#include "textures/Bmpdxt.h"
#include "textures/Pcx.h"
#include "textures/TextureDiskState.h"
#include "textures/TextureFormatKind.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr int kTextureSlots = 100;
constexpr int kMaxFileTextures = kTextureSlots - 1;

// The message shown once when the table is full.
extern const char* const kTextureTableFullText;

// What the model says about one texture of its list.
struct TextureReference {
    std::string listName;    // the name the model gives
    bool reflective = false;
    int nightIndex = -1;     // the list index of this texture's night texture, -1 for none
    bool isNight = false;    // this texture is the night texture of another entry
    bool environment = false;  // the model's environment picture, which the simulator has of its own
};

// Where file textures are looked for, in this order: the variation's texture folder,
// in the newer layout the folders its texture.cfg falls back to (TextureFallbacks.h),
// the model's folder, the texture folder beside the model's folder, the simulator's
// texture folder. Empty folders are skipped. The variation's own folder comes first, as
// the simulator takes it: a texture painted there shows at the next open.
//
// At each place a name is tried as given first, then a ".dds" name as ".bmp" and the
// reverse. In the older layout, whose simulator reads BMP only and whose saves write a
// DDS texture to its ".bmp" sibling, a ".dds" name takes that sibling first. A texture
// file that is a link is followed wherever it leads inside the simulator folder.
//
// Saves write only into the variation's own folder (see SaveFileFor).
struct TextureLookup {
    std::filesystem::path modelFolder;
    std::filesystem::path currentTextureFolder;
    std::filesystem::path fsPath;
    bool fsxLayout = true;
    // The aircraft's folder (where its aircraft.cfg lies): a missing variation folder
    // is made inside it at the first save. Empty: none is made.
    std::filesystem::path aircraftFolder{};
    // Why the variation's own folder cannot be used (it leads outside the aircraft):
    // nothing of it is saved. Empty when it can.
    std::string textureFolderRefused{};
    // The folders the variation folder's texture.cfg falls back to. Unset: read from
    // the folder at each lookup (TextureTable::SetLookup reads them once).
    std::optional<std::vector<std::filesystem::path>> fallbacks{};
};

// Reads the fallbacks of the lookup's variation folder into `fallbacks` (none in the
// older layout); with `log`, the fallbacks not followed go to the debug log.
void ReadLookupFallbacks(TextureLookup& lookup, bool log);

// The places of the lookup, in its order.
enum class TexturePlace { Variation, Fallback, Model, Base, Simulator };

// The folders the lookup looks in, in its order, each with its place; only those that
// exist. A folder a variation reads no texture from lies on none of them.
std::vector<std::pair<TexturePlace, std::filesystem::path>> TextureLookupFolders(const TextureLookup& lookup);

// A pixel rectangle of a slot (x, y of its top-left corner).
struct TextureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What a texture read from DXT data or a DDS file keeps of its file: the data as the
// file holds it (every mip level and cube face) and the pixels of the top level as last
// decoded or saved (rows top-down, pitch width x 4). A save in the same format re-encodes
// only the blocks whose pixels differ from these and writes every other block back byte
// for byte.
struct DxtSaveState {
    std::shared_ptr<const DxtStoredBlocks> stored;
    // Per top-level block (picture order): a hash of the pixels its stored block was last
    // encoded from, or 0 for a block as the file had it (its pixels are what it decodes
    // to). Empty until a save writes the file.
    std::vector<uint64_t> sourceHash;
    // The pixels of the smaller levels from mipKeptFrom on, as the last save made them
    // from those pixels; empty until then, or where no level is kept.
    int mipKeptFrom = 0;
    std::vector<std::vector<uint32_t>> mipKept;
};

struct TextureSlot {
    std::unique_ptr<Surface> SystemSurface;          // the working surface (Argb32)
    std::shared_ptr<render3d::Texture> D3DTexture;   // the drawn texture
    std::string ThumbName;  // the path under which the file was found
    // Where saves write (SaveFileFor): the found file when it lies in the variation's
    // own folder, else a new file there under the name the model uses.
    std::string FileName;
    // Why a save of this texture to FileName is refused; empty when it may be written.
    std::string SaveRefused;
    int Width = 0, Height = 0;  // the size after rounding each side to a power of two
    bool HasAlpha = false;
    bool Reflective = false;
    TextureFormatKind Kind = kKind32Bit;
    bool Modified = false;
    bool Failed = false;
    bool IsNight = false;
    int NightSlot = -1;
    int ListIndex = 0;
    uint32_t FS70Value = 0;
    bool HasFS70 = false;
    // A 32-bit BMP without an FS70 block whose fourth bytes were all 0: it carries no
    // alpha, loads opaque and is saved as it was unless its alpha was painted.
    bool ZeroAlphaBytes = false;
    // How a PCX file held its pixels (0 planes for other files).
    PcxLayout PcxFile;
    // The file's data; null unless it is DXT data or a DDS file of the slot's own size.
    std::shared_ptr<DxtSaveState> DxtState;
    // The file as it was read or last written, to tell when another program changes it.
    TextureDiskState DiskState;
    // Why the load of a Failed slot failed ("File not found", "Not enough memory", the
    // reader's reason); empty for a slot that loaded.
    std::string FailReason;
};

// A texture of the list that did not load: its file name and why.
struct TextureFailure {
    std::string name;
    std::string reason;
    // Told to the user. A texture the simulator makes itself when no file is found is
    // not: a "$" name (a panel the simulator draws, "$PAN4") or the model's environment
    // picture. The debug log has every line.
    bool shown = true;
};

// The one message that lists every texture of an open that did not load, one line each
// ("name: reason"), leaving out those not shown; empty for none.
std::string TextureFailureText(const std::vector<TextureFailure>& failures);

// One texture to add: the list entry's name and what the model says of it.
struct TextureRequest {
    std::string name;
    std::optional<TextureReference> reference;
    int listIndex = 0;
    bool topDown = false;  // rows of DXT data are stored top-down (MDLX models)
};

class TextureTable {
public:
    TextureTable();

    // Releases every slot: surfaces, drawn textures, texts, flags; the count goes to 0.
    void Clear();

    // The lookup of the open variation; its fallbacks are read here when unset (and
    // those not followed logged).
    void SetLookup(TextureLookup lookup);
    const TextureLookup& Lookup() const { return lookup_; }
    // The texts the user must be told, handed over once: the full-table message, then
    // one message listing every texture that did not load since the last call (whose
    // lines also go to the debug log). The caller shows them through the program's
    // message boxes.
    std::vector<std::string> TakeMessages();
    // The textures that did not load since the last TakeMessages, in list order.
    const std::vector<TextureFailure>& Failures() const { return failures_; }

    // Slots in use, failed ones and the environment picture's included.
    int TextureCount() const { return count_; }
    // The environment picture's slot, -1 when none was added.
    int EnvSlot() const { return envSlot_; }

    // The slot numbered n, or nullptr when n is not a slot in use.
    TextureSlot* Slot(int n);
    const TextureSlot* Slot(int n) const;
    // The drawn texture of file texture n; nullptr ("no texture") for a number outside
    // the file textures, a failed slot or the environment slot.
    std::shared_ptr<render3d::Texture> DrawnTexture(int n) const;
    // The environment picture's drawn texture, nullptr when there is none.
    std::shared_ptr<render3d::Texture> EnvironmentTexture() const;

    // Fills the next slot from one list entry; the slot, or -1 when the load failed (the
    // slot stays counted and Failed) or the file textures are full (nothing written).
    int AddTexture(const TextureRequest& request);
    // The same for a whole list, the files read and decoded in parallel; the slots are
    // filled in list order, so the result equals calling AddTexture for each in turn.
    std::vector<int> AddTextures(const std::vector<TextureRequest>& requests);
    // Puts the environment picture (any size, any format Blt reads) into its own slot,
    // opaque, under the name "imgEnv"; the slot, or -1.
    int AddEnvironment(const Surface& picture);

    // True while a file texture (or, with `environment`, the environment picture) has
    // room. The first refusal sends the full-table message; later ones are silent until
    // a check finds room again.
    bool CheckTextureTableSpace(bool environment = false);

    // Some pixel of the slot's working surface has alpha below 255; a kind 4 slot
    // without an FS70 block answers false without looking.
    bool TextureHasAlpha(int slot) const;
    // Some file texture has Modified set (the environment slot never counts).
    bool AnyTextureModified() const;

    // Copies the slot's working surface into its drawn texture: the whole surface, or
    // only `changed` (clipped to the surface) when given.
    void UpdateTextureSurface(int slot, const std::optional<TextureRect>& changed = std::nullopt);

    // Finds the file of `name` along the lookup; empty when it is nowhere.
    std::filesystem::path FindTextureFile(const std::string& name) const;

private:
    struct Decoded;
    Decoded Decode(const TextureRequest& request) const;
    int Place(const TextureRequest& request, Decoded&& decoded);

    std::array<TextureSlot, kTextureSlots> slots_;
    int count_ = 0;
    int envSlot_ = -1;
    bool fullShown_ = false;
    TextureLookup lookup_;
    std::vector<std::string> messages_;
    std::vector<TextureFailure> failures_;
};

// A texture file the lookup found, and at which of its places.
struct FoundTexture {
    std::filesystem::path path;  // empty when it is nowhere
    TexturePlace place = TexturePlace::Variation;
};

// Finds the file of `name` along the lookup's places, each name through the resolver
// (letter case ignored); at each place a missing ".dds" name is tried as ".bmp" and the
// reverse before the next place (in the older layout a ".dds" name tries ".bmp" first).
FoundTexture LookUpTexture(const TextureLookup& lookup, const std::string& name);
// The same, the file only; empty when it is nowhere.
std::filesystem::path FindTexture(const TextureLookup& lookup, const std::string& name);

// Where a save of a texture that the model names `modelName` and that the lookup found
// writes. A file of the variation's own folder is written where it is; a file found
// anywhere else (a fallback folder, the model's folder, the base texture folder, the
// simulator's texture folder) is left as it is, and the save writes a new file into the
// variation's folder under the model's name with the found file's extension (so in its
// format). Without a variation folder the found file is written. `refused` is set, and
// nothing may be written, when the variation's folder cannot be used.
struct TextureSaveFile {
    std::filesystem::path path;
    std::string refused;
};
TextureSaveFile SaveFileFor(const TextureLookup& lookup, const std::string& modelName, const FoundTexture& found);

// Fills one slot for a request: finds the file, reads it, rounds its size to powers of
// two, creates the working surface and stretches the picture in, and makes the drawn
// texture (its smaller mipmap levels made on the calling thread). Sets what the file
// tells; the table sets the numbering and the model's flags. Thread-safe for distinct
// slots: the table runs it in parallel for a whole list. Never throws: memory that
// cannot be had at any step fails the load with "Not enough memory" and leaves the slot
// without surfaces (FileName still names the file found).
Result LoadTexture(const TextureLookup& lookup, const TextureRequest& request, TextureSlot& slot);

// As LoadTexture, for the file `file` itself (a texture loaded again from the file it
// was read from): no other folder is looked in; a link on the way is followed as far
// as the lookup's folders allow, as at the first load.
Result LoadTextureFile(const TextureLookup& lookup, const std::filesystem::path& file, const TextureRequest& request,
                       TextureSlot& slot);

// The power of two a texture side rounds to (300 -> 256, 362 -> 256, 363 -> 512).
int RoundToPowerOfTwo(int size);

// Nearest-neighbour stretch of 32-bit pixels, alpha kept, rows `pitch` bytes apart.
void StretchNearest(const uint8_t* src, int srcWidth, int srcHeight, size_t srcPitch, uint8_t* dst, int dstWidth,
                    int dstHeight, size_t dstPitch);

// The width of a bit-field mask, and in *shift the zero bits below it; 0 for a zero mask.
int AnalyseColorMask(uint32_t mask, int* shift);

// The red, green and blue bit-field masks a kind's pixels are packed with: 4-4-4-4 for
// kKind16Bit4444, 8-8-8 for kKind32Bit, else 5-6-5.
struct ColorMasks {
    uint32_t red, green, blue;
};
constexpr ColorMasks MasksOfKind(TextureFormatKind kind)
{
    if (kind == kKind32Bit)
        return {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (kind == kKind16Bit4444)
        return {0x0F00u, 0x00F0u, 0x000Fu};
    return {0xF800u, 0x07E0u, 0x001Fu};
}

// Packs 32-bit pixels (rows top-down) into 16- or 32-bit words for a BMP file (rows
// bottom-up, width words each). With alpha, the alpha field is the bits the three
// masks leave free. False for a bit count other than 16 or 32 or a zero mask.
bool ConvertToMaskedFormat(int width, int height, const uint8_t* bgra, size_t pitch, uint8_t* dst, int bitCount,
                           bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// Unpacks such words (rows bottom-up, width words each) into 32-bit pixels, rows
// top-down; without alpha every alpha byte is 255.
bool ConvertFromMaskedFormat(int width, int height, const uint8_t* src, uint8_t* bgra, size_t pitch, int bitCount,
                             bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
