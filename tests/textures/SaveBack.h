#pragma once
// A texture file opened as an open aircraft opens it (the program's lookup, the model's
// name for it in another letter case), optionally painted, written back by Save All and
// opened again the way the next open does: what each open held, and the file written.

#include "textures/TextureSave.h"
#include "textures/TextureTable.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

struct SavedBack {
    std::string error;  // empty when both opens and the save worked
    int width = 0, height = 0;
    std::vector<uint32_t> first, again;  // the slot's pixels at each open
    PcxLayout firstPcx, againPcx;
    TextureFormatKind firstKind = kKind32Bit, againKind = kKind32Bit;
    std::vector<uint8_t> written;  // the file after the save
};

inline SavedBack SaveBackThroughLookup(const std::filesystem::path& dir, const std::string& file,
                                       const std::string& modelName,
                                       const std::function<void(TextureSlot&)>& paint = {})
{
    SavedBack out;
    auto open = [&](TextureTable& table) -> TextureSlot* {
        TextureLookup lookup;
        lookup.modelFolder = dir;
        table.SetLookup(lookup);
        TextureRequest rq;
        rq.name = modelName;
        if (table.AddTexture(rq) != 0 || !table.Slot(0) || table.Slot(0)->Failed) {
            out.error = "the texture did not open: " + (table.Slot(0) ? table.Slot(0)->FailReason : "");
            return nullptr;
        }
        return table.Slot(0);
    };
    auto pixels = [](const TextureSlot& s) {
        const uint32_t* p = s.SystemSurface->pixels32();
        return std::vector<uint32_t>(p, p + size_t(s.Width) * size_t(s.Height));
    };
    TextureTable first;
    TextureSlot* s = open(first);
    if (!s)
        return out;
    out.width = s->Width;
    out.height = s->Height;
    out.first = pixels(*s);
    out.firstPcx = s->PcxFile;
    out.firstKind = s->Kind;
    if (paint)
        paint(*s);
    s->Modified = true;
    if (SaveAllTextures(first, nullptr, true, TextureSaveSettings{}, {}).written != 1) {
        out.error = "the save wrote nothing";
        return out;
    }
    std::ifstream f(dir / file, std::ios::binary);
    out.written.assign(std::istreambuf_iterator<char>(f), {});
    TextureTable next;
    TextureSlot* n = open(next);
    if (!n)
        return out;
    if (std::filesystem::path(n->FileName).filename() != file)
        out.error = "the next open found " + n->FileName;
    out.again = pixels(*n);
    out.againPcx = n->PcxFile;
    out.againKind = n->Kind;
    return out;
}
