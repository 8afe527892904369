/*
 * Reads a zip archive that lies whole in memory, in two stages. The first finds the end record by
 * scanning backwards and walks the central directory it points to, making one entry per record.
 * The second takes such an entry, goes to its local header for the start of the data, then copies
 * or inflates it. No state is kept between calls, so an entry only has meaning with the archive it
 * was read from.
 */
#include "port/data/port_zip.h"

#include <zlib.h>

#include <cstring>

#include "platform/little_endian.h"

namespace {

// Compared with little-endian reads, so 0x06054B50 stands in the file as the bytes 50 4B 05 06.
constexpr uint32_t kEndSignature     = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature   = 0x04034B50;
constexpr size_t   kEndRecordSize    = 22;
constexpr size_t   kCentralSize      = 46;
constexpr size_t   kLocalSize        = 30;
// The end record plus the longest comment it may carry.
constexpr size_t kEndSearchRoom = kEndRecordSize + 65535;

size_t zip_size(const PortZip& zip) {
    return zip.begin != nullptr && zip.end > zip.begin ? static_cast<size_t>(zip.end - zip.begin) : 0;
}

}  // namespace

bool zip_read_directory(const PortZip& zip, std::vector<PortZipEntry>& entries) {
    const size_t   size = zip_size(zip);
    const uint8_t* data = zip.begin;
    if (size < kEndRecordSize) {
        return false;
    }
    // The lowest offset at which an end record can start. For 100,000 bytes it is 100,000 - 65,557
    // = 34,443, and the scan runs down to it from 99,978.
    const size_t lowest = size > kEndSearchRoom ? size - kEndSearchRoom : 0;
    size_t       at     = size - kEndRecordSize;
    while (plat::read_le32(data + at) != kEndSignature) {
        if (at == lowest) {
            return false;
        }
        --at;
    }
    const uint32_t count = plat::read_le16(data + at + 10);
    size_t         pos   = plat::read_le32(data + at + 16);
    for (uint32_t i = 0; i < count; ++i) {
        // The test of pos against size comes first: the subtraction is unsigned and would wrap if
        // pos were past the end. It also catches a pos that the previous record's lengths pushed
        // too far.
        if (pos > size || size - pos < kCentralSize || plat::read_le32(data + pos) != kCentralSignature) {
            return false;
        }
        const uint8_t* r        = data + pos;
        const size_t   name_len = plat::read_le16(r + 28);
        if (size - pos - kCentralSize < name_len) {
            return false;
        }
        PortZipEntry e;
        e.name.assign(reinterpret_cast<const char*>(r + kCentralSize), name_len);
        e.method              = plat::read_le16(r + 10);
        e.compressed_size     = plat::read_le32(r + 20);
        e.size                = plat::read_le32(r + 24);
        e.local_header_offset = plat::read_le32(r + 42);
        entries.push_back(std::move(e));
        pos += kCentralSize + name_len + plat::read_le16(r + 30) + plat::read_le16(r + 32);
    }
    return true;
}

bool zip_extract(const PortZip& zip, const PortZipEntry& entry, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const size_t   size = zip_size(zip);
    const uint8_t* data = zip.begin;
    const size_t   at   = entry.local_header_offset;
    if (at > size || size - at < kLocalSize || plat::read_le32(data + at) != kLocalSignature) {
        return false;
    }
    // The name and extra lengths are taken from the local header, since its extra field may differ
    // in length from the central one.
    const size_t start = at + kLocalSize + plat::read_le16(data + at + 26) + plat::read_le16(data + at + 28);
    if (start > size || size - start < entry.compressed_size || entry.size > kZipMaxEntrySize) {
        return false;
    }
    const uint8_t* in = data + start;
    if (entry.method == 0) {
        bytes.assign(in, in + entry.compressed_size);
        return entry.size == entry.compressed_size;
    }
    // Deflate gives at most 1,032 bytes for each byte it reads: a size past that is refused before room is
    // made for it.
    constexpr uint64_t kDeflateBestRatio = 1032;
    // The product is made in 64 bits, as 32 could overflow. Ten compressed bytes allow a size of
    // at most 10,320.
    if (entry.method != 8 || entry.size > uint64_t{entry.compressed_size} * kDeflateBestRatio) {
        return false;
    }
    bytes.resize(entry.size);
    z_stream stream{};
    // Negative window bits select raw deflate: zip data has no zlib header or checksum around it.
    if (inflateInit2(&stream, -15) != Z_OK) {
        bytes.clear();
        return false;
    }
    uint8_t none       = 0;
    stream.next_in     = const_cast<Bytef*>(in);
    stream.avail_in    = entry.compressed_size;
    // An empty entry leaves the vector without storage, and inflate refuses a null output pointer
    // even when there is no room to fill.
    stream.next_out    = entry.size != 0 ? bytes.data() : &none;
    stream.avail_out   = entry.size;
    const int   result = inflate(&stream, Z_FINISH);
    const uLong out    = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || out != entry.size) {
        // After a failure the bytes inflated so far are kept, cut to their real length.
        bytes.resize(out <= bytes.size() ? out : bytes.size());
        return false;
    }
    return true;
}
