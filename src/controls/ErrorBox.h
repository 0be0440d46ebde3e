#pragma once
// Failure reporting shared by every part of the program: the error box, the texts of
// the DirectDraw and Direct3D result codes, and the buffer holder release.

#include <cstdint>
#include <cstdlib>
#include <string>

// The text an error box shows: the given text unchanged (a '%' stays a '%'), cut to
// 253 characters, followed by "\r\n".
std::string ErrorBoxText(const std::string& text);

// A modal box with the error icon, no owner window, the caption and one OK button.
// Returns the button chosen.
int ErrorBox(const std::string& caption, const std::string& text);

// The English text of a DirectDraw, Direct3D or Retained Mode result code;
// "No error." for 0 and "Unrecognized error value." for a code it does not know.
const char* DirectDrawErrorText(uint32_t code);

// Every code DirectDrawErrorText knows, in table order (for tests and tools).
int DirectDrawErrorCount();
uint32_t DirectDrawErrorCode(int index);

// A record whose only field points at a block from malloc.
struct BufferHolder {
    void* data = nullptr;
};
// Frees the block and clears the pointer.
inline void ReleaseBuffer(BufferHolder& holder)
{
    std::free(holder.data);
    holder.data = nullptr;
}
