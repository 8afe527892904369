// The system's last-error word and the texts of its codes, in place of SetLastError, GetLastError and
// FormatMessage. The codes keep their Windows numbers because the engine stores, compares and logs them
// (network failures, file lookups); on Linux nothing sets them but our own code.
#pragma once

#include <cstdint>

namespace plat {

// System error codes the program uses, by their Windows numbers.
inline constexpr uint32_t kErrorSuccess            = 0;
inline constexpr uint32_t kErrorFileNotFound       = 2;
inline constexpr uint32_t kErrorPathNotFound       = 3;
inline constexpr uint32_t kErrorAccessDenied       = 5;
inline constexpr uint32_t kErrorInvalidHandle      = 6;
inline constexpr uint32_t kErrorNotEnoughMemory    = 8;
inline constexpr uint32_t kErrorInvalidData        = 13;
inline constexpr uint32_t kErrorOutOfMemory        = 14;
inline constexpr uint32_t kErrorHandleEof          = 38;
inline constexpr uint32_t kErrorNotSupported       = 50;
inline constexpr uint32_t kErrorDupName            = 52;
inline constexpr uint32_t kErrorTooManyNames       = 68;
inline constexpr uint32_t kErrorInvalidParameter   = 87;
inline constexpr uint32_t kErrorBrokenPipe         = 109;
inline constexpr uint32_t kErrorDiskFull           = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorAlreadyExists      = 183;
inline constexpr uint32_t kErrorMoreData           = 234;
inline constexpr uint32_t kErrorNotOwner           = 288;
inline constexpr uint32_t kErrorFileInvalid        = 1006;
inline constexpr uint32_t kErrorBadProvider        = 1204;
inline constexpr uint32_t kErrorNoNetwork          = 1222;
inline constexpr uint32_t kErrorCancelled          = 1223;
inline constexpr uint32_t kErrorFileCorrupt        = 1392;

// The calling thread's system last error, as the Windows one: per thread, 0 until something sets it.
void     set_system_last_error(uint32_t code);
uint32_t system_last_error();

// The system's message text of a code (without a line break), or null when the code has none.
const char* system_error_message(uint32_t code);

}  // namespace plat
