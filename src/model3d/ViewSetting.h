#pragma once
// The view setting kept in the configuration and handed to the model reader
// (variable 0x68 of the drawing code).
#include <cstdint>

enum : int32_t {
    kViewVirtualCockpit = 4097,
    kViewExternal = 4098,
};
