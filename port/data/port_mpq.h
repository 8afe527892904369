// Thin wrappers over StormLib for MPQ archives. StormLib's own error numbers never leak out: each wrapper
// hands a failure back as a Windows error number through its out argument, and the caller's last error is
// left as it was.
#pragma once

#include <cstdint>
#include <string>

using MpqArchive = void*;
using MpqFile    = void*;

// Opens an archive read-only, without its list file or attributes, as format version 1. Its header, hash
// and block tables are checked from the file's bytes first (port_mpq_check.h); an archive they refuse is
// not opened: the error is ERROR_FILE_CORRUPT and *out_reason, when given, says why.
// MpqKeepDescriptorZero: StormLib closes descriptor 0 when its first open of an archive fails (0 is its
// closed-handle value on POSIX), which would close whatever uses 0 then: the standard input, or, once that
// was closed, an archive or file opened later. A copy is held while StormLib opens or creates an archive
// and put back at 0 afterwards; keep it alive until the archive is closed.
class MpqKeepDescriptorZero {
public:
    MpqKeepDescriptorZero();
    ~MpqKeepDescriptorZero();
    MpqKeepDescriptorZero(const MpqKeepDescriptorZero&)            = delete;
    MpqKeepDescriptorZero& operator=(const MpqKeepDescriptorZero&) = delete;

private:
    int saved_;
};

MpqArchive mpq_open_archive(const char* path, uint32_t* out_error, std::string* out_reason = nullptr);
void       mpq_close_archive(MpqArchive archive);

// Opens a file of an archive as StormLib finds it for the locale. Its block's sectors are checked first; a
// file they refuse is not opened: the error is ERROR_FILE_CORRUPT and *out_reason, when given, says why.
MpqFile  mpq_open_file(MpqArchive archive, const char* name, uint16_t locale, uint32_t* out_error,
                       std::string* out_reason = nullptr);
void     mpq_close_file(MpqFile file);
uint32_t mpq_file_size(MpqFile file);
void     mpq_seek_file(MpqFile file, uint32_t position);

// Reads from the file's position. Reaching the end of the file counts as success with the short count.
bool mpq_read_file(MpqFile file, void* buffer, uint32_t count, uint32_t* out_read, uint32_t* out_error);

// The file's flags and the position of its data in the archive file (low 32 bits).
bool mpq_file_info(MpqArchive archive, MpqFile file, uint32_t* out_flags, uint32_t* out_data_position);

// Writes a new archive holding one file, stored uncompressed. On any failure the new archive is deleted.
bool mpq_write_single_file(const char* archive_path, const char* name, const void* data, uint32_t size);

// Writes a new archive holding count files, each imploded; files of size 0 are left out. On any failure
// the new archive is deleted.
bool mpq_write_files(const char* archive_path, uint32_t count, const char* const* names,
                     const void* const* data, const uint32_t* sizes);
