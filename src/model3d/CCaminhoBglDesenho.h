#pragma once
// The walker's opcode handlers that build the document: transforms, point lists,
// polygons, colours and materials, textures. Each reads its operands after the
// opcode word and writes its listing line.

#include <cstdint>

class CCaminhoBgl;

namespace BglDesenho {

using Handler = void (*)(CCaminhoBgl& w, const char* name, uint16_t opcode);

void TransformMat(CCaminhoBgl& w, const char* name, uint16_t opcode);
void TransformEnd(CCaminhoBgl& w, const char* name, uint16_t opcode);
void Animate(CCaminhoBgl& w, const char* name, uint16_t opcode);
void ZBias(CCaminhoBgl& w, const char* name, uint16_t opcode);
void Points(CCaminhoBgl& w, const char* name, uint16_t opcode);
void VecPoints(CCaminhoBgl& w, const char* name, uint16_t opcode);
void VertexList(CCaminhoBgl& w, const char* name, uint16_t opcode);
void Poly(CCaminhoBgl& w, const char* name, uint16_t opcode);
void TexPoly(CCaminhoBgl& w, const char* name, uint16_t opcode);
void DrawTriangleList(CCaminhoBgl& w, const char* name, uint16_t opcode);
void DrawLineList(CCaminhoBgl& w, const char* name, uint16_t opcode);
void ColourCode(CCaminhoBgl& w, const char* name, uint16_t opcode);
// VSCOLOR, VGCOLOR, VLCOLOR: the colour code a variable holds (mid grey when it holds
// none).
void VariableColour(CCaminhoBgl& w, const char* name, uint16_t opcode);
void RgbColour(CCaminhoBgl& w, const char* name, uint16_t opcode);
void MaterialList(CCaminhoBgl& w, const char* name, uint16_t opcode);
void SetMaterial(CCaminhoBgl& w, const char* name, uint16_t opcode);
void Bitmap(CCaminhoBgl& w, const char* name, uint16_t opcode);
void LoadBitmap(CCaminhoBgl& w, const char* name, uint16_t opcode);
void TextureList(CCaminhoBgl& w, const char* name, uint16_t opcode);

}  // namespace BglDesenho
