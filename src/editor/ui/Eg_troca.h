#pragma once
// The picture handed to an outside editor, as a BMP file. The edited bitmap is either the
// colour plane (pixel values, fourth byte unused) or the alpha plane (one byte a pixel).
//
// Written either as a 24-bit picture (alpha as the grey (a, a, a)), which every editor
// opens, or in the edited bitmap's own format: 32-bit colour (fourth byte 255) or 8-bit
// with a grey palette. Read back from any BMP the reader takes, bounded by the edited
// size, so that a group of textures side by side (ten of 2048 pixels make 20480) goes out
// and comes back. An alpha plane takes each pixel's nearest grey, the rounded mean of red,
// green and blue, which gives an unchanged picture back exactly.

#include "platform/Raster.h"
#include "platform/Result.h"

#include <filesystem>

enum class TFormatoTroca { Rgb24, Proprio };

// Writes `cor`, or when it is null `alfa`, to `file`: an old file of that name is removed
// first; a failure leaves no new file.
Result GravaBitmapTroca(const std::filesystem::path& file, const Plane32* cor, const Plane8* alfa,
                        TFormatoTroca formato);

// Reads `file` into `cor`, or when it is null into `alfa`, which keep their size: a
// picture of another size, or a file that is not a whole BMP, changes nothing and fails.
Result LeBitmapTroca(const std::filesystem::path& file, Plane32* cor, Plane8* alfa);
