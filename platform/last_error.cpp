/*
 * Keeps one error word per thread and finds fixed English texts for known codes in a constant
 * table. Setting and reading touch only the calling thread's word, so they need no lock, and a
 * code set on one thread has to be read on that same thread. The text lookup does not use that
 * word: it takes the code as an argument and changes nothing.
 */
#include "platform/last_error.h"

namespace plat {

namespace {

// Reading does not clear it, so a reader gets the code of the latest set call on its thread,
// however old.
thread_local uint32_t t_last_error = kErrorSuccess;

struct SystemMessage {
    uint32_t    code;
    const char* text;
};

// Our own wording of the codes above; an error log shows them beside the number, so they only need to tell
// a reader what went wrong.
constexpr SystemMessage kMessages[] = {
    {kErrorSuccess, "The operation succeeded."},
    {kErrorFileNotFound, "The file was not found."},
    {kErrorPathNotFound, "The path was not found."},
    {kErrorAccessDenied, "Access was denied."},
    {kErrorInvalidHandle, "The handle is not valid."},
    {kErrorNotEnoughMemory, "There is not enough memory for this command."},
    {kErrorInvalidData, "The data is not valid."},
    {kErrorOutOfMemory, "There is not enough memory to finish this operation."},
    {kErrorHandleEof, "The end of the file was reached."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorDupName, "The name is already in use on the network."},
    {kErrorTooManyNames, "The network has no room for more names."},
    {kErrorInvalidParameter, "A parameter is not valid."},
    {kErrorBrokenPipe, "The other end of the pipe was closed."},
    {kErrorDiskFull, "The disk is full."},
    {kErrorInsufficientBuffer, "The buffer is too small for the data."},
    {kErrorAlreadyExists, "The object already exists."},
    {kErrorMoreData, "More data is waiting."},
    {kErrorNotOwner, "The caller does not own the lock it tried to release."},
    {kErrorFileInvalid, "The file is no longer valid."},
    {kErrorBadProvider, "The network provider is not valid."},
    {kErrorNoNetwork, "The network is not available."},
    {kErrorCancelled, "The user cancelled the operation."},
    {kErrorFileCorrupt, "The file is corrupt and cannot be read."},
};

}  // namespace

void set_system_last_error(uint32_t code) {
    t_last_error = code;
}

uint32_t system_last_error() {
    return t_last_error;
}

// Scans the table from the top: code 5 matches the fourth row and gives "Access was denied." The
// texts are string literals, so the pointer stays valid and must not be freed.
const char* system_error_message(uint32_t code) {
    for (const SystemMessage& message : kMessages) {
        if (message.code == code) {
            return message.text;
        }
    }
    // A code without a row, such as 1, ends here; test for null before printing.
    return nullptr;
}

}  // namespace plat
