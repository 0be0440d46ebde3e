#pragma once
// The 3D document of an open model: its object, its material list and its texture
// list, plus the program-wide pointers to the open document.
//
// Both lists keep each distinct entry once and a slot map beside it: every Add gives
// a new slot, and the slot map says which unique entry the slot stands for.

#include "model3d/Objeto3d.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Material colours are 32-bit values with red in bits 0-7, green 8-15, blue 16-23
// and alpha 24-31 (not the blue-low layout of texture pixels).
using MaterialColour = uint32_t;

constexpr MaterialColour PackARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return static_cast<MaterialColour>(red) | (static_cast<MaterialColour>(green) << 8) |
           (static_cast<MaterialColour>(blue) << 16) | (static_cast<MaterialColour>(alpha) << 24);
}

struct UnpackedARGB {
    uint8_t red, green, blue, alpha;
};

constexpr UnpackedARGB UnpackARGB(MaterialColour value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Positions in CMaterial::textures.
enum MaterialTexture : int {
    kMatTexFirst = 0,        // compared and carried into the mesh, not drawn
    kMatTexSecond = 1,       // compared and carried into the mesh, not drawn
    kMatTexNight = 2,        // drawn under night lighting
    kMatTexEnvironment = 3,  // 255 = the environment picture (last TextureTable slot)
    kMatTexFifth = 4,        // neither compared nor drawn
};

constexpr int32_t kEnvironmentPicture = 255;

class CMaterial {
public:
    virtual ~CMaterial() = default;
    // Equal in everything but the name and the fifth texture index.
    bool IsEqual(const CMaterial& other) const;
    // The name is a 32-byte field: at most 31 characters are kept.
    void SetName(const std::string& text) { name = text.substr(0, 31); }

    std::string name = "DEFAULT";
    double power = 0;
    MaterialColour emissive = 0xFF000000;
    MaterialColour specular = 0xFF000000;
    MaterialColour ambient = 0xFF404040;
    MaterialColour diffuse = 0xFFC0C0C0;
    int32_t sourceBlend = 0;       // Direct3D blend factor
    int32_t destinationBlend = 0;  // Direct3D blend factor
    int32_t alphaFunction = 0;     // Direct3D comparison function
    float alphaReference = 0;
    float further = 0;
    uint8_t blending = 0;
    std::array<int32_t, 5> textures{-1, -1, -1, -1, -1};
};

class CMaterialList {
public:
    virtual ~CMaterialList() = default;
    // Adds a slot for the material (stored once); returns the unique index.
    int32_t Add(const CMaterial& material);
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
    int32_t GetUniqueCount() const { return static_cast<int32_t>(materials_.size()); }
    // The unique index of a slot; -1 for a slot that does not exist.
    int32_t MapSlot(int32_t slot) const;
    // The stored material, or none.
    const CMaterial* GetMaterial(int32_t uniqueIndex) const;

private:
    std::vector<CMaterial> materials_;
    std::vector<int32_t> slots_;
};

class CTextureList {
public:
    virtual ~CTextureList() { DeleteAll(); }
    // Adds a slot for the reference. The list takes it over; when an entry of the same
    // name exists already, that entry's index is used and the new one is discarded.
    int32_t Add(std::unique_ptr<CFSBitmap> bitmap);
    // Index of the last entry whose list name equals the name without regard to case;
    // -1 when none does.
    int32_t Find(const std::string& name) const;
    int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
    CFSBitmap* Get(int32_t index) const;
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
    // The unique index of a slot; -1 for a slot that does not exist.
    int32_t MapSlot(int32_t slot) const;
    // Deletes every entry; the slot map is left as it is.
    void DeleteAll() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<CFSBitmap>> entries_;
    std::vector<int32_t> slots_;
};

// Model kinds.
enum : int32_t {
    kModelResource = 0,  // drawing code in a resource of a program image
    kModelSection = 1,   // drawing code in a section of a program image
    kModelRiffBgl = 2,   // RIFF model with a drawing-code chunk
    kModelMdlx = 6,      // chunked "MDLX" model
};

class CPelmarDoc {
public:
    CPelmarDoc();
    virtual ~CPelmarDoc() = default;
    CPelmarDoc(const CPelmarDoc&) = delete;
    CPelmarDoc& operator=(const CPelmarDoc&) = delete;

    CFSObject* FirstObject() const { return first_; }

    int32_t kind = 0;
    std::string name;
    std::vector<std::unique_ptr<CFSObject>> objects;
    CMaterialList materials;
    CTextureList textures;

private:
    CFSObject* first_ = nullptr;
};

// The open document and its first object. The document's `kind` is the one record of
// which model kind is open.
extern std::unique_ptr<CPelmarDoc> CurrentDoc;
extern CFSObject* CurrentObject;

// The newer (MDLX) models' textures store the rows of their DXT data top-down: the
// textures of such a document are read and written that way.
inline bool TexturesTopDown(const CPelmarDoc& doc) { return doc.kind == kModelMdlx; }

// Frees the open document and clears both pointers.
void FreeDocument();

// ASCII comparison without regard to case (names in model files are ANSI bytes;
// bytes above 127 must match exactly).
bool SameTextNoCase(const std::string& a, const std::string& b);
