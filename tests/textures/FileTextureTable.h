#pragma once
// A texture table read from files as an open aircraft has it: `files` 32-bit BMP files
// of 8 x 8 in a folder of their own, texture i filled with the pixel base + i, then a
// 4 x 4 environment picture in the last slot.

#include "fixtures/ImageFixtures.h"
#include "support/TempDir.h"
#include "textures/TextureTable.h"

#include <cstdio>
#include <string>
#include <vector>

struct FileTextureTable {
    TempDir dir;
    TextureTable table;
    // `name` formats each file's name from its number ("t%d.bmp").
    FileTextureTable(int files, uint32_t base, const char* name)
    {
        TextureLookup lookup;
        lookup.modelFolder = dir.path();
        table.SetLookup(lookup);
        for (int i = 0; i < files; ++i) {
            fixtures::BmpSpec s;
            s.width = s.height = 8;
            s.bpp = 32;
            s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(64, base + uint32_t(i)), 8, 8, 32);
            char file[64];
            std::snprintf(file, sizeof file, name, i);
            fixtures::WriteFile(dir / file, fixtures::BuildBmp(s));
            TextureRequest rq;
            rq.name = file;
            rq.listIndex = i;
            table.AddTexture(rq);
        }
        auto env = Surface::Create(SurfaceFormat::Argb32, 4, 4);
        table.AddEnvironment(*env);
    }
};
