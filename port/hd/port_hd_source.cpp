/*
 * Helpers shared by the sources of HD art: copies of files held in memory, formatted log lines and
 * file names by scale.
 */
#include "port/hd/port_hd_source.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

PortHdFile hd_file_from_bytes(const uint8_t* bytes, size_t size) {
    auto       copy = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
    PortHdFile file;
    file.data  = copy->data();
    file.size  = copy->size();
    file.owner = std::move(copy);
    return file;
}

void hd_logf(const PortHdSource& source, const char* format, ...) {
    if (!source.log) {
        return;
    }
    // A longer message is cut to the 511 characters that fit before the terminator; a negative
    // length means the formatting failed, and nothing is logged.
    char    line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length >= 0) {
        source.log(line);
    }
}

std::string hd_scale_name(int32_t scale, const std::string& name) {
    return scale == 2 ? "HD2/" + name : name;
}
