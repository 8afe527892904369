#include "port/data/port_mpq.h"

#include <StormLib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/data/port_data_links.h"
#include "port/data/port_mpq_check.h"

namespace {

// StormLib keeps its last error beside ours; every wrapper puts it back as it found it.
class KeepStormError {
public:
    KeepStormError() : saved_(GetLastError()) {}
    ~KeepStormError() { SetLastError(saved_); }

private:
    DWORD saved_;
};

// StormLib on Linux reports errno values and numbers of its own; the engine expects Windows numbers.
uint32_t windows_error_of(DWORD storm_error) {
    switch (storm_error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
            return data_links::kErrorFileNotFound;
        case ERROR_ACCESS_DENIED:
            return data_links::kErrorAccessDenied;
        case ERROR_INVALID_PARAMETER:
            return data_links::kErrorInvalidParameter;
        case ERROR_HANDLE_EOF:
            return data_links::kErrorHandleEof;
        case ERROR_FILE_CORRUPT:
        case ERROR_CHECKSUM_ERROR:
            return data_links::kErrorFileCorrupt;
        case ERROR_BAD_FORMAT:
            return 11;  // ERROR_BAD_FORMAT
        case ERROR_NOT_ENOUGH_MEMORY:
            return 8;
        default:
            return static_cast<uint32_t>(storm_error);
    }
}

void set_out(uint32_t* out, uint32_t value) {
    if (out) {
        *out = value;
    }
}

// StormLib makes room for the hash and block tables the archive's header claims before it reads them: a
// damaged or crafted map claiming hundreds of millions of entries would have it ask for gigabytes. No map
// or data archive holds tables near this size (StormLib itself makes none above half a million entries).
constexpr uint32_t kMostTableEntries = 1u << 22;
constexpr uint16_t kMostSectorShift  = 15;

// Why the first archive header in the file, where StormLib looks for it (at every 512-byte step, or where a
// user-data header points), claims tables or sectors of a size no archive has; empty when it does not. A
// file without a header passes: StormLib refuses it itself.
std::string header_refusal(int fd) {
    off_t at = 0;
    for (int steps = 0; steps < (1 << 20); ++steps, at += 512) {
        uint8_t header[32];
        if (::pread(fd, header, sizeof header, at) != static_cast<ssize_t>(sizeof header)) {
            break;
        }
        if (std::memcmp(header, "MPQ\x1B", 4) == 0) {
            const off_t inner = at + static_cast<off_t>(plat::read_le32(header + 8));
            if (::pread(fd, header, sizeof header, inner) != static_cast<ssize_t>(sizeof header) ||
                std::memcmp(header, "MPQ\x1A", 4) != 0) {
                continue;
            }
        } else if (std::memcmp(header, "MPQ\x1A", 4) != 0) {
            continue;
        }
        // The sector size is 512 shifted by the header's word at 14: past 2^15 it is no sector size an
        // archive uses, and from 2^23 on it wraps to 0, which StormLib then divides by.
        if (plat::read_le32(header + 24) > kMostTableEntries) {
            return "the header claims a hash table larger than any archive holds";
        }
        if (plat::read_le32(header + 28) > kMostTableEntries) {
            return "the header claims a block table larger than any archive holds";
        }
        if (plat::read_le16(header + 14) > kMostSectorShift) {
            return "the header's sector size is none an archive uses";
        }
        break;
    }
    return {};
}

// An open archive: StormLib's handle, and a descriptor of the same file with the layout checked from it,
// against which each file is checked before StormLib reads it.
struct ArchiveState {
    HANDLE            storm = nullptr;
    int               fd    = -1;
    mpq_check::Layout layout;
};

ArchiveState* state_of(MpqArchive archive) {
    return static_cast<ArchiveState*>(archive);
}

void set_reason(std::string* out, std::string text) {
    if (out) {
        *out = std::move(text);
    }
}

}  // namespace

MpqKeepDescriptorZero::MpqKeepDescriptorZero()
    : saved_(fcntl(0, F_GETFD) != -1 ? fcntl(0, F_DUPFD_CLOEXEC, 3) : -1) {}

MpqKeepDescriptorZero::~MpqKeepDescriptorZero() {
    if (saved_ >= 0) {
        // Put back only into a free 0: an archive StormLib itself opened at 0 stays.
        if (fcntl(0, F_GETFD) == -1) {
            dup2(saved_, 0);
        }
        close(saved_);
    }
}

MpqArchive mpq_open_archive(const char* path, uint32_t* out_error, std::string* out_reason) {
    KeepStormError        keep;
    MpqKeepDescriptorZero zero;
    set_reason(out_reason, {});
    const DWORD flags =
        STREAM_FLAG_READ_ONLY | MPQ_OPEN_NO_LISTFILE | MPQ_OPEN_NO_ATTRIBUTES | MPQ_OPEN_FORCE_MPQ_V1;
    // Our own descriptor of the file, above the standard three: StormLib may close 0 when an open fails.
    int fd = -1;
    if (path != nullptr) {
        const int opened = ::open(path, O_RDONLY | O_CLOEXEC);
        if (opened >= 0) {
            fd = ::fcntl(opened, F_DUPFD_CLOEXEC, 3);
            ::close(opened);
        }
    }
    auto refuse = [&](std::string why) {
        if (fd >= 0) {
            ::close(fd);
        }
        set_out(out_error, data_links::kErrorFileCorrupt);
        set_reason(out_reason, std::move(why));
        return nullptr;
    };
    if (fd >= 0) {
        if (std::string why = header_refusal(fd); !why.empty()) {
            return refuse(why);
        }
    }
    HANDLE archive = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (!SFileOpenArchive(path, 0, flags, &archive)) {
        if (fd >= 0) {
            ::close(fd);
        }
        set_out(out_error, windows_error_of(GetLastError()));
        return nullptr;
    }
    // The tables are checked where StormLib found the header, so that both read the same ones.
    ULONGLONG header_at = 0;
    auto*     state     = new ArchiveState;
    state->storm        = archive;
    std::string why     = "the archive cannot be read again to be checked";
    if (fd >= 0 && SFileGetFileInfo(archive, SFileMpqHeaderOffset, &header_at, sizeof header_at, nullptr)) {
        why = mpq_check::check_tables(fd, header_at, &state->layout);
    }
    if (!why.empty()) {
        SFileCloseArchive(archive);
        delete state;
        return refuse(why);
    }
    state->fd = fd;
    set_out(out_error, 0);
    return state;
}

void mpq_close_archive(MpqArchive archive) {
    KeepStormError keep;
    if (ArchiveState* state = state_of(archive)) {
        SFileCloseArchive(state->storm);
        ::close(state->fd);
        delete state;
    }
}

MpqFile mpq_open_file(MpqArchive archive, const char* name, uint16_t locale, uint32_t* out_error,
                      std::string* out_reason) {
    KeepStormError keep;
    set_reason(out_reason, {});
    ArchiveState* state = state_of(archive);
    if (state == nullptr || name == nullptr) {
        set_out(out_error, data_links::kErrorInvalidParameter);
        return nullptr;
    }
    SFileSetLocale(locale);
    HANDLE file = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (!SFileOpenFileEx(state->storm, name, SFILE_OPEN_FROM_MPQ, &file)) {
        set_out(out_error, windows_error_of(GetLastError()));
        return nullptr;
    }
    // The block StormLib found for the name is checked before any of its data is read.
    DWORD       index = 0;
    std::string why   = "the file's block cannot be found to be checked";
    if (SFileGetFileInfo(file, SFileInfoFileIndex, &index, sizeof index, nullptr)) {
        why = mpq_check::check_block(state->fd, state->layout, index, name);
    }
    if (!why.empty()) {
        SFileCloseFile(file);
        set_out(out_error, data_links::kErrorFileCorrupt);
        set_reason(out_reason, std::move(why));
        return nullptr;
    }
    set_out(out_error, 0);
    return file;
}

void mpq_close_file(MpqFile file) {
    KeepStormError keep;
    if (file) {
        SFileCloseFile(file);
    }
}

uint32_t mpq_file_size(MpqFile file) {
    KeepStormError keep;
    return SFileGetFileSize(file, nullptr);
}

void mpq_seek_file(MpqFile file, uint32_t position) {
    KeepStormError keep;
    SFileSetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
}

bool mpq_read_file(MpqFile file, void* buffer, uint32_t count, uint32_t* out_read, uint32_t* out_error) {
    KeepStormError keep;
    DWORD          read = 0;
    SetLastError(ERROR_SUCCESS);
    bool ok = SFileReadFile(file, buffer, count, &read, nullptr);
    set_out(out_read, read);
    if (!ok) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            set_out(out_error, 0);
            return true;
        }
        set_out(out_error, windows_error_of(error));
        return false;
    }
    set_out(out_error, 0);
    return true;
}

bool mpq_file_info(MpqArchive archive, MpqFile file, uint32_t* out_flags, uint32_t* out_data_position) {
    KeepStormError keep;
    DWORD          flags       = 0;
    ULONGLONG      byte_offset = 0;
    ULONGLONG      header      = 0;
    if (state_of(archive) == nullptr ||
        !SFileGetFileInfo(file, SFileInfoFlags, &flags, sizeof(flags), nullptr) ||
        !SFileGetFileInfo(file, SFileInfoByteOffset, &byte_offset, sizeof(byte_offset), nullptr) ||
        !SFileGetFileInfo(state_of(archive)->storm, SFileMpqHeaderOffset, &header, sizeof(header), nullptr)) {
        return false;
    }
    set_out(out_flags, flags);
    set_out(out_data_position, static_cast<uint32_t>(byte_offset + header));
    return true;
}

namespace {

bool write_archive(const char* archive_path, uint32_t count, const char* const* names,
                   const void* const* data, const uint32_t* sizes, uint32_t max_files, bool implode) {
    KeepStormError        keep;
    MpqKeepDescriptorZero zero;
    if (archive_path == nullptr || *archive_path == 0) {
        return false;
    }
    // Built under a temporary name and renamed, so that a crash never leaves half an archive at the path.
    const std::string temporary = std::string(archive_path) + ".new";
    plat::remove_file(temporary);
    HANDLE archive = nullptr;
    if (!SFileCreateArchive(temporary.c_str(), MPQ_CREATE_LISTFILE | MPQ_CREATE_ARCHIVE_V1, max_files,
                            &archive)) {
        plat::remove_file(temporary);
        return false;
    }
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i) {
        if (implode && sizes[i] == 0) {
            continue;
        }
        HANDLE      handle = nullptr;
        const DWORD flags  = (implode ? MPQ_FILE_IMPLODE : 0) | MPQ_FILE_REPLACEEXISTING;
        ok                 = SFileCreateFile(archive, names[i], 0, sizes[i], 0, flags, &handle);
        if (ok && sizes[i] > 0) {
            ok = SFileWriteFile(handle, data[i], sizes[i], implode ? MPQ_COMPRESSION_PKWARE : 0);
        }
        if (handle) {
            ok = SFileFinishFile(handle) && ok;
        }
    }
    ok = SFileCloseArchive(archive) && ok;
    if (ok) {
        ok = plat::rename_file(temporary, archive_path);
    }
    if (!ok) {
        plat::remove_file(temporary);
    }
    return ok;
}

}  // namespace

bool mpq_write_single_file(const char* archive_path, const char* name, const void* data, uint32_t size) {
    if (name == nullptr || (data == nullptr && size > 0)) {
        return false;
    }
    return write_archive(archive_path, 1, &name, &data, &size, 16, false);
}

bool mpq_write_files(const char* archive_path, uint32_t count, const char* const* names,
                     const void* const* data, const uint32_t* sizes) {
    if (count > 0 && (names == nullptr || data == nullptr || sizes == nullptr)) {
        return false;
    }
    return write_archive(archive_path, count, names, data, sizes, 2 * count + 16, true);
}
