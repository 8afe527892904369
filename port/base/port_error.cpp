/*
 * Keeps the library's last error and turns error codes into lines of text. kovel_set_last_error
 * writes a code to both the process-wide word and the system's, and kovel_get_last_error reads
 * only the first. kovel_error_text looks a code up in the two constant tables, asks the system
 * about one it does not find there, and passes the text to put_error_line, which copies it whole
 * or not at all. A failure to produce text can itself change the error words, so a caller takes
 * the code out before asking for its text.
 */
#include "port/base/port_error.h"

#include <atomic>
#include <cstring>

#include "platform/last_error.h"

namespace {

// One word for the whole process, as the classic library had it: a failure on the file layer's streaming
// thread is meant to be seen by the main thread. Atomic only so that such a cross-thread read is defined.
std::atomic<uint32_t> g_last_error{0};

// One row of a table. The text is a string literal, so a pointer to it stays valid for the whole
// run and nobody frees it.
struct ErrorName {
    uint32_t    code;
    const char* text;
};

// Texts for the library's own codes, in code order for the reader only, since the search does not
// need it. 0x85100074 to 0x85100076 share one text. A code without a row, such as 0x85100082, is
// handed to the system's messages, so a new library code needs a row here.
constexpr ErrorName kLibraryTexts[] = {
    {0x85100000, "ASSERTION!"},
    {0x85100065, "KOVEL_ERROR_BAD_ARGUMENT"},
    {0x85100066, "KOVEL_ERROR_GAME_ALREADY_STARTED"},
    {0x85100067, "KOVEL_ERROR_GAME_FULL"},
    {0x85100068, "KOVEL_ERROR_GAME_NOT_FOUND"},
    {0x85100069, "KOVEL_ERROR_GAME_TERMINATED"},
    {0x8510006A, "KOVEL_ERROR_INVALID_PLAYER"},
    {0x8510006B, "KOVEL_ERROR_NO_MESSAGES_WAITING"},
    {0x8510006C, "KOVEL_ERROR_NOT_ARCHIVE"},
    {0x8510006D, "KOVEL_ERROR_NOT_ENOUGH_ARGUMENTS"},
    {0x8510006E, "KOVEL_ERROR_NOT_IMPLEMENTED"},
    {0x8510006F, "KOVEL_ERROR_NOT_IN_ARCHIVE"},
    {0x85100070, "KOVEL_ERROR_NOT_IN_GAME"},
    {0x85100071, "KOVEL_ERROR_NOT_INITIALIZED"},
    {0x85100072, "KOVEL_ERROR_NOT_PLAYING"},
    {0x85100073, "KOVEL_ERROR_NOT_REGISTERED"},
    {0x85100074, "KOVEL_ERROR_REQUIRES_CODEC"},
    {0x85100075, "KOVEL_ERROR_REQUIRES_CODEC"},
    {0x85100076, "KOVEL_ERROR_REQUIRES_CODEC"},
    {0x85100077, "KOVEL_ERROR_REQUIRES_UPGRADE"},
    {0x85100078, "KOVEL_ERROR_STILL_ACTIVE"},
    {0x85100079, "KOVEL_ERROR_VERSION_MISMATCH"},
    {0x8510007A, "Attempt to free a memory block which is not currently allocated."},
    {0x8510007B, "This memory block has been corrupted by an out-of-bounds memory write."},
    {0x8510007C, "Attempt to free an invalid memory block."},
    {0x8510007D, "This function call is invalid because the memory manager is not currently initialized."},
    {0x8510007E, "A block of memory was allocated but never freed."},
    {0x8510007F, "A resource handle was obtained but never released."},
    {0x85100080, "Attempt to access beyond the bounds of an array."},
    {0x85100081, "Attempt to free a NULL pointer."},
    {0x85100083, "The file data is corrupt."},
    {0x85100084, "FATAL ERROR!"},
    {0x85100085, "The requested game type is temporarily unavailable."},
};

// The upper half of a DirectDraw failure code; the decimal number added in the table fills the
// lower half, so DDERR_SURFACELOST, 450 or 0x1C2, is 0x887601C2.
constexpr uint32_t kDirectDraw  = 0x88760000;
constexpr uint32_t kDirectSound = 0x88780000;

// The classic engine's error log names its video and sound failures by these; the values are the public
// ones of the two interfaces, kept because logs and support texts refer to them.
constexpr ErrorName kDirectXTexts[] = {
    {kDirectDraw + 5, "DDERR_ALREADYINITIALIZED"},
    {kDirectDraw + 10, "DDERR_CANNOTATTACHSURFACE"},
    {kDirectDraw + 20, "DDERR_CANNOTDETACHSURFACE"},
    {kDirectDraw + 40, "DDERR_CURRENTLYNOTAVAIL"},
    {kDirectDraw + 55, "DDERR_EXCEPTION"},
    {kDirectDraw + 90, "DDERR_HEIGHTALIGN"},
    {kDirectDraw + 95, "DDERR_INCOMPATIBLEPRIMARY"},
    {kDirectDraw + 100, "DDERR_INVALIDCAPS"},
    {kDirectDraw + 110, "DDERR_INVALIDCLIPLIST"},
    {kDirectDraw + 120, "DDERR_INVALIDMODE"},
    {kDirectDraw + 130, "DDERR_INVALIDOBJECT"},
    {kDirectDraw + 145, "DDERR_INVALIDPIXELFORMAT"},
    {kDirectDraw + 150, "DDERR_INVALIDRECT"},
    {kDirectDraw + 160, "DDERR_LOCKEDSURFACES"},
    {kDirectDraw + 170, "DDERR_NO3D"},
    {kDirectDraw + 180, "DDERR_NOALPHAHW"},
    {kDirectDraw + 205, "DDERR_NOCLIPLIST"},
    {kDirectDraw + 210, "DDERR_NOCOLORCONVHW"},
    {kDirectDraw + 212, "DDERR_NOCOOPERATIVELEVELSET"},
    {kDirectDraw + 215, "DDERR_NOCOLORKEY"},
    {kDirectDraw + 220, "DDERR_NOCOLORKEYHW"},
    {kDirectDraw + 222, "DDERR_NODIRECTDRAWSUPPORT"},
    {kDirectDraw + 225, "DDERR_NOEXCLUSIVEMODE"},
    {kDirectDraw + 230, "DDERR_NOFLIPHW"},
    {kDirectDraw + 240, "DDERR_NOGDI"},
    {kDirectDraw + 250, "DDERR_NOMIRRORHW"},
    {kDirectDraw + 255, "DDERR_NOTFOUND"},
    {kDirectDraw + 260, "DDERR_NOOVERLAYHW"},
    {kDirectDraw + 280, "DDERR_NORASTEROPHW"},
    {kDirectDraw + 290, "DDERR_NOROTATIONHW"},
    {kDirectDraw + 310, "DDERR_NOSTRETCHHW"},
    {kDirectDraw + 316, "DDERR_NOT4BITCOLOR"},
    {kDirectDraw + 317, "DDERR_NOT4BITCOLORINDEX"},
    {kDirectDraw + 320, "DDERR_NOT8BITCOLOR"},
    {kDirectDraw + 330, "DDERR_NOTEXTUREHW"},
    {kDirectDraw + 335, "DDERR_NOVSYNCHW"},
    {kDirectDraw + 340, "DDERR_NOZBUFFERHW"},
    {kDirectDraw + 350, "DDERR_NOZOVERLAYHW"},
    {kDirectDraw + 360, "DDERR_OUTOFCAPS"},
    {kDirectDraw + 380, "DDERR_OUTOFVIDEOMEMORY"},
    {kDirectDraw + 382, "DDERR_OVERLAYCANTCLIP"},
    {kDirectDraw + 384, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {kDirectDraw + 387, "DDERR_PALETTEBUSY"},
    {kDirectDraw + 400, "DDERR_COLORKEYNOTSET"},
    {kDirectDraw + 410, "DDERR_SURFACEALREADYATTACHED"},
    {kDirectDraw + 420, "DDERR_SURFACEALREADYDEPENDENT"},
    {kDirectDraw + 430, "DDERR_SURFACEBUSY"},
    {kDirectDraw + 435, "DDERR_CANTLOCKSURFACE"},
    {kDirectDraw + 440, "DDERR_SURFACEISOBSCURED"},
    {kDirectDraw + 450, "DDERR_SURFACELOST"},
    {kDirectDraw + 460, "DDERR_SURFACENOTATTACHED"},
    {kDirectDraw + 470, "DDERR_TOOBIGHEIGHT"},
    {kDirectDraw + 480, "DDERR_TOOBIGSIZE"},
    {kDirectDraw + 490, "DDERR_TOOBIGWIDTH"},
    {kDirectDraw + 510, "DDERR_UNSUPPORTEDFORMAT"},
    {kDirectDraw + 520, "DDERR_UNSUPPORTEDMASK"},
    {kDirectDraw + 537, "DDERR_VERTICALBLANKINPROGRESS"},
    {kDirectDraw + 540, "DDERR_WASSTILLDRAWING"},
    {kDirectDraw + 560, "DDERR_XALIGN"},
    {kDirectDraw + 561, "DDERR_INVALIDDIRECTDRAWGUID"},
    {kDirectDraw + 562, "DDERR_DIRECTDRAWALREADYCREATED"},
    {kDirectDraw + 563, "DDERR_NODIRECTDRAWHW"},
    {kDirectDraw + 564, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {kDirectDraw + 565, "DDERR_NOEMULATION"},
    {kDirectDraw + 566, "DDERR_REGIONTOOSMALL"},
    {kDirectDraw + 567, "DDERR_CLIPPERISUSINGHWND"},
    {kDirectDraw + 568, "DDERR_NOCLIPPERATTACHED"},
    {kDirectDraw + 569, "DDERR_NOHWND"},
    {kDirectDraw + 570, "DDERR_HWNDSUBCLASSED"},
    {kDirectDraw + 571, "DDERR_HWNDALREADYSET"},
    {kDirectDraw + 572, "DDERR_NOPALETTEATTACHED"},
    {kDirectDraw + 573, "DDERR_NOPALETTEHW"},
    {kDirectDraw + 574, "DDERR_BLTFASTCANTCLIP"},
    {kDirectDraw + 575, "DDERR_NOBLTHW"},
    {kDirectDraw + 576, "DDERR_NODDROPSHW"},
    {kDirectDraw + 577, "DDERR_OVERLAYNOTVISIBLE"},
    {kDirectDraw + 578, "DDERR_NOOVERLAYDEST"},
    {kDirectDraw + 579, "DDERR_INVALIDPOSITION"},
    {kDirectDraw + 580, "DDERR_NOTAOVERLAYSURFACE"},
    {kDirectDraw + 581, "DDERR_EXCLUSIVEMODEALREADYSET"},
    {kDirectDraw + 582, "DDERR_NOTFLIPPABLE"},
    {kDirectDraw + 583, "DDERR_CANTDUPLICATE"},
    {kDirectDraw + 584, "DDERR_NOTLOCKED"},
    {kDirectDraw + 585, "DDERR_CANTCREATEDC"},
    {kDirectDraw + 586, "DDERR_NODC"},
    {kDirectDraw + 587, "DDERR_WRONGMODE"},
    {kDirectDraw + 588, "DDERR_IMPLICITLYCREATED"},
    {kDirectDraw + 589, "DDERR_NOTPALETTIZED"},
    {kDirectDraw + 590, "DDERR_UNSUPPORTEDMODE"},
    {kDirectDraw + 591, "DDERR_NOMIPMAPHW"},
    {kDirectDraw + 592, "DDERR_INVALIDSURFACETYPE"},
    {kDirectDraw + 620, "DDERR_DCALREADYCREATED"},
    {kDirectDraw + 640, "DDERR_CANTPAGELOCK"},
    {kDirectDraw + 660, "DDERR_CANTPAGEUNLOCK"},
    {kDirectDraw + 680, "DDERR_NOTPAGELOCKED"},
    {kDirectSound + 10, "DSERR_ALLOCATED"},
    {kDirectSound + 30, "DSERR_CONTROLUNAVAIL"},
    {kDirectSound + 50, "DSERR_INVALIDCALL"},
    {kDirectSound + 70, "DSERR_PRIOLEVELNEEDED"},
    {kDirectSound + 100, "DSERR_BADFORMAT"},
    {kDirectSound + 120, "DSERR_NODRIVER"},
    {kDirectSound + 130, "DSERR_ALREADYINITIALIZED"},
    {kDirectSound + 150, "DSERR_BUFFERLOST"},
    {kDirectSound + 160, "DSERR_OTHERAPPHASPRIO"},
    {kDirectSound + 170, "DSERR_UNINITIALIZED"},
};
// Counts 95 DirectDraw rows and 10 DirectSound rows, so a row lost or added by mistake stops the
// build. It checks the number only, not the values; a deliberate change has to update the sum.
static_assert(sizeof(kDirectXTexts) / sizeof(kDirectXTexts[0]) == 95 + 10);

// Searches row by row and returns the first match, or null. The order of the two tables does not
// matter, as their codes differ in the upper half: 0x8510 against 0x8876 and 0x8878.
const char* find_name(uint32_t code) {
    for (const ErrorName& entry : kLibraryTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    for (const ErrorName& entry : kDirectXTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

// put_error_line
// The text and a line break, terminated, when all of it fits; 0 otherwise, with nothing written.
int put_error_line(const char* text, char* buffer, uint32_t size) {
    // The length leaves out the terminator. DDERR_NOGDI has 11 characters and so needs 14 bytes;
    // with 13 the call returns 0 rather than a shortened text.
    size_t length = std::strlen(text);
    // Room for the text, the line break and the terminator.
    if (size < length + 3) {
        // Only the system's word: the library's own word keeps the failure the caller is describing.
        plat::set_system_last_error(plat::kErrorInsufficientBuffer);
        // The buffer keeps the empty string that kovel_error_text stored before the call.
        return 0;
    }
    std::memcpy(buffer, text, length);
    // Three bytes from a two-character literal: CR, LF and the literal's own NUL, which ends the
    // string, as the copy above brings none.
    std::memcpy(buffer + length, "\r\n", 3);
    return 1;
}

}  // namespace

void kovel_set_last_error(uint32_t code) {
    // Relaxed order passes on the code alone: a thread that reads it may not conclude that other
    // data written before the store is visible to it.
    g_last_error.store(code, std::memory_order_relaxed);
    plat::set_system_last_error(code);
}

// Reading does not clear the word, so an old failure stays until the next store, and a non-zero
// value alone does not show that the latest call failed.
uint32_t kovel_get_last_error() {
    return g_last_error.load(std::memory_order_relaxed);
}

int kovel_error_text(uint32_t code, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        // This sets both words, unlike a buffer that is too small, which changes only the
        // system's. The failure being described is then gone from them, though the code argument
        // still holds it.
        kovel_set_last_error(plat::kErrorInvalidParameter);
        return 0;
    }
    // Stored before the lookup, so each later return of 0 leaves an empty string instead of the
    // buffer's old contents.
    buffer[0] = '\0';
    if (const char* name = find_name(code)) {
        return put_error_line(name, buffer, size);
    }
    const char* message = plat::system_error_message(code);
    // Neither source has a text: this path reports 0 and sets no error word itself.
    if (message == nullptr) {
        return 0;
    }
    return put_error_line(message, buffer, size);
}
