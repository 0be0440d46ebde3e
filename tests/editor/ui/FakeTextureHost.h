#pragma once
// The main window's side of the editor's protocol over memory surfaces: each texture
// number has its own buffer of width x height x 4 bytes, and every event is logged in order.

#include "editor/ui/Eg_tela.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeTextureHost {
    std::map<uint8_t, std::vector<uint8_t>> surfaces;
    std::vector<std::string> log;
    std::vector<std::pair<uint8_t, TRect>> written;
    int closed = 0;

    // Texture n of w x h, each pixel (blue, green, red, alpha) from a pattern of its position.
    void Add(uint8_t n, int32_t w, int32_t h, uint8_t alpha = 255)
    {
        auto& s = surfaces[n];
        s.resize(size_t(w) * size_t(h) * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &s[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(x * 3 + n), p[1] = uint8_t(y * 5), p[2] = uint8_t(n * 40), p[3] = alpha;
            }
    }

    void Bind(TEditor& e)
    {
        e.TravaSuperfice = [this](uint8_t n, uint8_t** ap) {
            log.push_back("lock " + std::to_string(n));
            auto it = surfaces.find(n);
            *ap = it == surfaces.end() ? nullptr : it->second.data();
        };
        e.DestravaSuperficie = [this](uint8_t n) { log.push_back("unlock " + std::to_string(n)); };
        e.AlteraSuperficie = [this](uint8_t n, TRect r) {
            if (n == 255) {
                ++closed;
                log.push_back("closed");
                return;
            }
            written.emplace_back(n, r);
            log.push_back("changed " + std::to_string(n));
        };
    }

    // A new editor over this host, shown and handed texture `n` of `w` x `h`.
    std::unique_ptr<TEditor> OpenOne(TEditorConfig& config, uint8_t n, int32_t w, int32_t h,
                                     const TNomesTextura& names, const TIndicesTextura& numbers)
    {
        auto editor = std::make_unique<TEditor>();
        editor->Config = &config;
        Add(n, w, h);
        Bind(*editor);
        editor->show();
        const Result r = editor->EditarSuperficie(1, w, h, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
        return editor;
    }
    // The same with a square texture of `lado` x `lado`.
    std::unique_ptr<TEditor> OpenOne(TEditorConfig& config, uint8_t n, int32_t lado, const TNomesTextura& names,
                                     const TIndicesTextura& numbers)
    {
        return OpenOne(config, n, lado, lado, names, numbers);
    }
};
