// The base library's last error and the texts of error codes.
//
// The library keeps a last-error word of its own beside the system's: the engine reads it after a failed
// base-library or network call, and the codes of the library itself (0x85100000 upwards) never reach the
// system's word on their own. Setting it sets both, so code that asks the system sees the same failure.
#pragma once

#include <cstdint>

// The base library's own codes.
inline constexpr uint32_t KOVEL_ERROR_ASSERTION             = 0x85100000;
inline constexpr uint32_t KOVEL_ERROR_BAD_ARGUMENT          = 0x85100065;
inline constexpr uint32_t KOVEL_ERROR_GAME_ALREADY_STARTED  = 0x85100066;
inline constexpr uint32_t KOVEL_ERROR_GAME_FULL             = 0x85100067;
inline constexpr uint32_t KOVEL_ERROR_GAME_NOT_FOUND        = 0x85100068;
inline constexpr uint32_t KOVEL_ERROR_GAME_TERMINATED       = 0x85100069;
inline constexpr uint32_t KOVEL_ERROR_INVALID_PLAYER        = 0x8510006A;
inline constexpr uint32_t KOVEL_ERROR_NO_MESSAGES_WAITING   = 0x8510006B;
inline constexpr uint32_t KOVEL_ERROR_NOT_ARCHIVE           = 0x8510006C;
inline constexpr uint32_t KOVEL_ERROR_NOT_ENOUGH_ARGUMENTS  = 0x8510006D;
inline constexpr uint32_t KOVEL_ERROR_NOT_IMPLEMENTED       = 0x8510006E;
inline constexpr uint32_t KOVEL_ERROR_NOT_IN_ARCHIVE        = 0x8510006F;
inline constexpr uint32_t KOVEL_ERROR_NOT_IN_GAME           = 0x85100070;
inline constexpr uint32_t KOVEL_ERROR_NOT_INITIALIZED       = 0x85100071;
inline constexpr uint32_t KOVEL_ERROR_NOT_PLAYING           = 0x85100072;
inline constexpr uint32_t KOVEL_ERROR_NOT_REGISTERED        = 0x85100073;
inline constexpr uint32_t KOVEL_ERROR_REQUIRES_CODEC        = 0x85100074;
inline constexpr uint32_t KOVEL_ERROR_REQUIRES_UPGRADE      = 0x85100077;
inline constexpr uint32_t KOVEL_ERROR_STILL_ACTIVE          = 0x85100078;
inline constexpr uint32_t KOVEL_ERROR_VERSION_MISMATCH      = 0x85100079;
inline constexpr uint32_t KOVEL_ERROR_BLOCK_NOT_ALLOCATED   = 0x8510007A;
inline constexpr uint32_t KOVEL_ERROR_BLOCK_CORRUPT         = 0x8510007B;
inline constexpr uint32_t KOVEL_ERROR_INVALID_BLOCK         = 0x8510007C;
inline constexpr uint32_t KOVEL_ERROR_MEMORY_NOT_READY      = 0x8510007D;
inline constexpr uint32_t KOVEL_ERROR_BLOCK_LEAKED          = 0x8510007E;
inline constexpr uint32_t KOVEL_ERROR_HANDLE_LEAKED         = 0x8510007F;
inline constexpr uint32_t KOVEL_ERROR_OUT_OF_BOUNDS         = 0x85100080;
inline constexpr uint32_t KOVEL_ERROR_FREE_NULL             = 0x85100081;
inline constexpr uint32_t KOVEL_ERROR_FILE_CORRUPT          = 0x85100083;
inline constexpr uint32_t KOVEL_ERROR_FATAL                 = 0x85100084;
inline constexpr uint32_t KOVEL_ERROR_GAME_TYPE_UNAVAILABLE = 0x85100085;

/*
====================
kovel_set_last_error

Stores the code as the library's last error and as the calling thread's system last error.
====================
*/
void kovel_set_last_error(uint32_t code);

/*
====================
kovel_get_last_error

Returns the code stored last by kovel_set_last_error (0 before the first).
====================
*/
uint32_t kovel_get_last_error();

/*
====================
kovel_error_text

Writes the text of an error code with a line break ("\r\n") into the buffer: the library's codes and the
DirectDraw and DirectSound codes by their names, any other code by the system's message. Returns 1 when a
text was written; 0 with an empty buffer when the code has no text or the text does not fit.
====================
*/
int kovel_error_text(uint32_t code, char* buffer, uint32_t size);
