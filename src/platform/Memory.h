#pragma once
// What an allocation that cannot be had reports. Every step that turns a file into a
// texture (reading, decoding, the working surface, the mipmap levels, the thumbnails,
// the undo copies) catches std::bad_alloc and fails with a reason that starts with this
// text, so the texture is named in the open's message and the program goes on.

#include <string>

inline constexpr const char* kNotEnoughMemory = "Not enough memory";

inline bool IsNotEnoughMemory(const std::string& reason)
{
    return reason.rfind(kNotEnoughMemory, 0) == 0;
}
