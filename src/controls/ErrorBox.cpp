/*
 * Builds the text of error boxes, shows them, and maps DirectDraw, Direct3D and Retained Mode
 * result codes to English texts. ErrorBoxText trims a message and ends it with "\r\n". ErrorBox
 * passes that text to ShowMessage with the error icon and one OK button, so an installed message
 * sink and BeforeModalMessage apply to it as to every other box. The codes live in one constant
 * table that is searched linearly. DirectDrawErrorCount and DirectDrawErrorCode expose the table
 * by index, so callers can walk every known code and fetch its text.
 */
#include "controls/ErrorBox.h"

#include "controls/Messages.h"

#include <QString>

std::string ErrorBoxText(const std::string& text)
{
    // QString holds UTF-16 code units, so the limit of 253 counts units, not bytes of the UTF-8
    // input. A character outside the Basic Multilingual Plane counts as two.
    QString s = QString::fromStdString(text);
    if (s.size() > 253) {
        int cut = 253;
        // Example: a 300-unit text whose unit at index 252 is the first half of a pair cuts at
        // 252. The whole pair is dropped rather than half of it kept.
        if (s.at(cut - 1).isHighSurrogate())
            --cut;  // never split a character in two
        s.truncate(cut);
    }
    // Back to UTF-8. ShowBox later turns this trailing "\r\n" into "\n".
    return s.toStdString() + "\r\n";
}

int ErrorBox(const std::string& caption, const std::string& text)
{
    // Without a sink the result is always mrOK: OK is the only button, and a box closed any other
    // way also maps to mrOK in ShowBox.
    return ShowMessage({caption, ErrorBoxText(text), MsgIcon::Error, mbOK});
}

namespace {

// One table row: a result code and the fixed text reported for it.
struct CodeText {
    uint32_t code;
    const char* text;
};

// Every DirectDraw, Direct3D and Retained Mode row adds n to one fixed base, so DD(5) is
// 0x88760005.
constexpr uint32_t DD(uint32_t n) { return 0x88760000u + n; }

// The sentences describe what each result code reports.
const CodeText kTable[] = {
    {0, "No error."},
    {0x80004001u, "Action not supported."},
    {0x80004005u, "Generic failure."},
    {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation."},
    {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
    // DirectDraw
    {DD(5), "This object is already initialized."},
    {DD(10), "This surface can not be attached to the requested surface."},
    {DD(20), "This surface can not be detached from the requested surface."},
    {DD(40), "Support is currently not available."},
    {DD(55), "An exception was encountered while performing the requested operation."},
    {DD(90), "The height of the given rectangle is not a multiple of the required alignment."},
    {DD(95), "Unable to match the format of the primary surface."},
    {DD(100), "One or more of the capability bits passed to the function are incorrect."},
    {DD(110), "The clip list given to DirectDraw is not valid."},
    {DD(120), "DirectDraw does not support the requested display mode."},
    {DD(130), "DirectDraw received a pointer to an object that is not valid."},
    {DD(145), "The pixel format given is not valid."},
    {DD(150), "The rectangle given is not valid."},
    {DD(160), "The operation cannot be done because one or more surfaces are locked."},
    {DD(170), "No 3D hardware or emulation is present."},
    {DD(180), "No alpha blending hardware is present or available."},
    {DD(205), "No clip list is available."},
    {DD(210), "No hardware for colour conversion is present or available."},
    {DD(212), "The cooperative level has not been set before an operation that needs it."},
    {DD(215), "The surface has no colour key set."},
    {DD(220), "No hardware support for colour keys is present or available."},
    {DD(225), "The operation needs exclusive mode, which the application does not hold."},
    {DD(230), "Flipping surfaces is not possible: no flipping hardware is present."},
    {DD(240), "No Windows display support (GDI) is present."},
    {DD(250), "No mirroring hardware is present or available."},
    {DD(255), "The requested item was not found."},
    {DD(260), "No overlay hardware is present or available."},
    {DD(280), "No hardware for the requested raster operation is present or available."},
    {DD(290), "No rotation hardware is present or available."},
    {DD(310), "No hardware for stretching is present or available."},
    {DD(316), "The surface is not a 4-bit palette-indexed surface, as the operation requires."},
    {DD(317), "The surface is not a 4-bit surface indexed into an 8-bit palette, as the operation requires."},
    {DD(320), "The surface is not an 8-bit palette-indexed surface, as the operation requires."},
    {DD(330), "No texture mapping hardware is present or available."},
    {DD(335), "No hardware support for waiting on the vertical blank is present or available."},
    {DD(340), "No Z-buffer hardware is present or available."},
    {DD(350), "The overlay surfaces cannot be Z-ordered: the hardware does not support it."},
    {DD(360), "The hardware needed for the operation is already in use."},
    {DD(380), "There is not enough display memory to perform the operation."},
    {DD(382), "The hardware cannot clip an overlay."},
    {DD(384), "Only one colour key may be active on an overlay at a time."},
    {DD(387), "Access to this palette is refused because another thread holds its lock."},
    {DD(400), "No source colour key was set for the operation."},
    {DD(410), "This surface is already attached to the surface it is being attached to."},
    {DD(420), "This surface already depends on the surface it is being made dependent on."},
    {DD(430), "Access to this surface is refused because another thread holds its lock."},
    {DD(440), "Access to this surface is refused because it is hidden behind another window."},
    {DD(450),
     "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object "
     "representing this surface should have Restore called on it."},
    {DD(460), "The surface to be detached is not attached."},
    {DD(470), "The requested height is larger than the hardware allows."},
    {DD(480), "The requested size is larger than the hardware allows."},
    {DD(490), "The requested width is larger than the hardware allows."},
    {DD(510), "The pixel format is not supported by DirectDraw."},
    {DD(520), "The bit mask of the pixel format is not supported by DirectDraw."},
    {DD(537), "The vertical blank is in progress."},
    {DD(540),
     "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is "
     "incomplete."},
    {DD(560), "The rectangle is not aligned on the boundary the hardware requires."},
    {DD(561), "The identifier of the DirectDraw driver given is not valid."},
    {DD(562), "A DirectDraw object for this driver has already been created in this process."},
    {DD(563), "The operation needs display hardware, and none is present."},
    {DD(564), "This process has already created a primary surface."},
    {DD(565), "Software emulation is not available."},
    {DD(566), "The region passed to the clipper is too small."},
    {DD(567), "A clip list cannot be set on a clipper that clips a window."},
    {DD(568), "No clipper is attached to this surface."},
    {DD(569), "The clipper or the cooperative level has no window."},
    {DD(570), "The window used by DirectDraw has been subclassed, so its state cannot be restored."},
    {DD(571), "The window cannot be changed while the cooperative level uses it or surfaces exist."},
    {DD(572), "No palette is attached to this surface."},
    {DD(573), "No hardware support for 16 or 256 colour palettes is present."},
    {DD(574), "A clipper is attached to the destination surface, so the fast blit cannot be used."},
    {DD(575), "No blitter hardware is present or available."},
    {DD(576), "No DirectDraw raster operation hardware is present or available."},
    {DD(577), "The position of an overlay was asked for while the overlay is hidden."},
    {DD(578), "The position of an overlay was asked for before the overlay was given a destination."},
    {DD(579), "The position given for the overlay is not valid."},
    {DD(580), "An overlay operation was asked of a surface that is not an overlay."},
    {DD(581), "Exclusive mode is already held by another application."},
    {DD(582), "The surface being flipped is not part of a flipping chain."},
    {DD(583), "Surfaces that were created together as a chain cannot be duplicated."},
    {DD(584), "The surface to be unlocked is not locked."},
    {DD(585), "A device context cannot be created for this surface."},
    {DD(586), "The surface has no device context."},
    {DD(587), "The surface belongs to a display mode other than the current one and cannot be restored."},
    {DD(588), "The surface was created implicitly as part of a chain and cannot be released or restored on its own."},
    {DD(589), "The surface is not attached to a palette, as the operation requires."},
    // Direct3D
    {DD(700), "D3DERR_BADMAJORVERSION"},
    {DD(701), "D3DERR_BADMINORVERSION"},
    {DD(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {DD(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {DD(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {DD(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {DD(714), "D3DERR_EXECUTE_LOCKED"},
    {DD(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {DD(716), "D3DERR_EXECUTE_FAILED"},
    {DD(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {DD(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {DD(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {DD(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {DD(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {DD(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {DD(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {DD(727), "D3DERR_TEXTURE_LOCKED"},
    {DD(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {DD(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {DD(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {DD(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {DD(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {DD(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {DD(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {DD(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {DD(750), "D3DERR_LIGHT_SET_FAILED"},
    // Direct3D Retained Mode
    {DD(781), "D3DRMERR_BADOBJECT"},
    {DD(782), "D3DRMERR_BADTYPE"},
    {DD(783), "D3DRMERR_BADALLOC"},
    {DD(784), "D3DRMERR_FACEUSED"},
    {DD(785), "D3DRMERR_NOTFOUND"},
    {DD(786), "D3DRMERR_NOTDONEYET"},
    {DD(787), "The file was not found."},
    {DD(788), "D3DRMERR_BADFILE"},
    {DD(789), "D3DRMERR_BADDEVICE"},
    {DD(790), "D3DRMERR_BADVALUE"},
    {DD(791), "D3DRMERR_BADMAJORVERSION"},
    {DD(792), "D3DRMERR_BADMINORVERSION"},
    {DD(793), "D3DRMERR_UNABLETOEXECUTE"},
};

}  // namespace

// Linear search in table order, where the first row with an equal code wins. The pointer is to a
// string literal, so it stays valid for the whole run and must not be freed.
const char* DirectDrawErrorText(uint32_t code)
{
    for (const auto& e : kTable)
        if (e.code == code)
            return e.text;
    // Reached for every code not in the table. This includes 0xFFFFFFFF, which DirectDrawErrorCode
    // returns for a bad index and which no row holds.
    return "Unrecognized error value.";
}

// Derived from the array size at compile time, so adding or removing a row needs no other change.
int DirectDrawErrorCount() { return static_cast<int>(sizeof kTable / sizeof kTable[0]); }

uint32_t DirectDrawErrorCode(int index)
{
    // Any index below 0 or at or past the count gives 0xFFFFFFFF. Index 0 gives 0, the "No error."
    // row.
    return (index >= 0 && index < DirectDrawErrorCount()) ? kTable[index].code : 0xFFFFFFFFu;
}
