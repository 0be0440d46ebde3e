#pragma once
// The render and texture-stage states of the 3D device. The device keeps one
// persistent block of them: a value set stays until it is set again, across
// meshes, frames and views, exactly as drawing code that sets only what changes
// expects. The block starts with the defaults below.
//
// The numeric codes of blend factors, compare functions and cull modes are the ones
// that model files carry (a material's blend factors and alpha-test function are
// stored as these numbers), so they are kept as they are.

#include <cstdint>

namespace render3d {

enum class RenderState : int {
    ZEnable,          // 0/1, default 1
    ZWriteEnable,     // 0/1, default 1
    ZFunc,            // CompareFunc, default LessEqual
    AlphaBlendEnable, // 0/1, default 0; reset to 0 at the start of every viewport render
    SrcBlend,         // Blend, default SrcAlpha
    DestBlend,        // Blend, default InvSrcAlpha
    AlphaTestEnable,  // 0/1, default 0
    AlphaFunc,        // CompareFunc, default Always
    AlphaRef,         // 0..255, default 0
    ZBias,            // 0..16 (larger values clamp to 16), default 0; reset to 0 at every viewport render
    TextureFactor,    // 0xAARRGGBB, default 0xFFFFFFFF
    TextureMapBlend,  // TextureMapBlend; setting it rewrites stage 0 (below)
    SpecularEnable,   // 0/1, default 0
    CullMode,         // Cull, default Ccw (counter-clockwise faces are culled)
    Count
};

enum class StageState : int {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,
    MagFilter,
    MinFilter,
    Count
};

enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
    BlendSrcAlphaSat = 11,
    BlendBothSrcAlpha = 12,    // source SrcAlpha and destination InvSrcAlpha
    BlendBothInvSrcAlpha = 13, // source InvSrcAlpha and destination SrcAlpha
};

enum CompareFunc : uint32_t {
    CmpNever = 1,
    CmpLess = 2,
    CmpEqual = 3,
    CmpLessEqual = 4,
    CmpGreater = 5,
    CmpNotEqual = 6,
    CmpGreaterEqual = 7,
    CmpAlways = 8,
};

enum Cull : uint32_t {
    CullNone = 1,
    CullCw = 2,  // faces clockwise on the screen are culled
    CullCcw = 3, // faces counter-clockwise on the screen are culled (front = clockwise)
};

// Legacy blend shortcut; ModulateAlpha (4) sets stage 0 to colour MODULATE(TEXTURE,
// DIFFUSE) and alpha MODULATE(TEXTURE, DIFFUSE); Modulate (2) to colour MODULATE and
// alpha SELECTARG2 (the diffuse alpha); Decal (3) to SELECTARG1 of the texture.
enum TextureMapBlend : uint32_t {
    TmbDecal = 3,
    TmbModulate = 2,
    TmbModulateAlpha = 4,
};

enum TextureOp : uint32_t {
    TopDisable = 1,           // the cascade ends here; stage 0 disabled gives the diffuse colour
    TopSelectArg1 = 2,
    TopSelectArg2 = 3,
    TopModulate = 4,
    TopModulate2x = 5,
    TopAdd = 7,
    TopAddSigned = 8,
    TopSubtract = 10,
    TopBlendDiffuseAlpha = 12,
    TopBlendTextureAlpha = 13,
    TopBlendCurrentAlpha = 16, // arg1 * alpha + arg2 * (1 - alpha), alpha of the incoming colour
};

enum TextureArg : uint32_t {
    TaDiffuse = 0,
    TaCurrent = 1,   // the previous stage's result (the diffuse colour at stage 0)
    TaTexture = 2,   // the stage's texture; white when the stage has none
    TaTFactor = 3,
    TaSpecular = 4,
};

enum TextureFilter : uint32_t {
    FilterDefault = 0, // follows the device's texture quality
    FilterPoint = 1,
    FilterLinear = 2,
};

// The device's texture quality (the Retained Mode setting): 0 nearest, 5 linear
// filtering between linear-filtered mip levels. The stages' filters follow it until
// a stage's own filters are set.
enum TextureQuality : int {
    QualityNearest = 0,
    QualityLinear = 1,
    QualityMipNearest = 2,
    QualityMipLinear = 3,
    QualityLinearMipNearest = 4,
    QualityLinearMipLinear = 5,
};

constexpr int kStageCount = 3;

struct StateBlock {
    uint32_t render[int(RenderState::Count)];
    uint32_t stage[kStageCount][int(StageState::Count)];

    static StateBlock Defaults()
    {
        StateBlock b{};
        b.render[int(RenderState::ZEnable)] = 1;
        b.render[int(RenderState::ZWriteEnable)] = 1;
        b.render[int(RenderState::ZFunc)] = CmpLessEqual;
        b.render[int(RenderState::AlphaBlendEnable)] = 0;
        b.render[int(RenderState::SrcBlend)] = BlendSrcAlpha;
        b.render[int(RenderState::DestBlend)] = BlendInvSrcAlpha;
        b.render[int(RenderState::AlphaTestEnable)] = 0;
        b.render[int(RenderState::AlphaFunc)] = CmpAlways;
        b.render[int(RenderState::AlphaRef)] = 0;
        b.render[int(RenderState::ZBias)] = 0;
        b.render[int(RenderState::TextureFactor)] = 0xFFFFFFFFu;
        b.render[int(RenderState::TextureMapBlend)] = TmbModulate;
        b.render[int(RenderState::SpecularEnable)] = 0;
        b.render[int(RenderState::CullMode)] = CullCcw;
        for (int s = 0; s < kStageCount; ++s) {
            uint32_t* st = b.stage[s];
            st[int(StageState::ColorOp)] = s == 0 ? TopModulate : TopDisable;
            st[int(StageState::ColorArg1)] = TaTexture;
            st[int(StageState::ColorArg2)] = TaCurrent;
            st[int(StageState::AlphaOp)] = s == 0 ? TopSelectArg1 : TopDisable;
            st[int(StageState::AlphaArg1)] = TaTexture;
            st[int(StageState::AlphaArg2)] = TaCurrent;
            st[int(StageState::TexCoordIndex)] = uint32_t(s);
            st[int(StageState::MagFilter)] = FilterDefault;
            st[int(StageState::MinFilter)] = FilterDefault;
        }
        return b;
    }
};

}  // namespace render3d
