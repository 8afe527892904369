// The name mapping lands with the storage reader; until then the storage "archive" answers nothing.
#include "port/data/port_datasource.h"

#include "port/data/port_casc.h"

DataSource get_data_source() {
    return kDataClassic;
}
void* load_mapped_file(const char* name, uint32_t* out_size) {
    (void)name;
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}
void* convert_mapped_file(const char*, uint32_t* out_size, bool* out_handled) {
    if (out_size) {
        *out_size = 0;
    }
    if (out_handled) {
        *out_handled = false;
    }
    return nullptr;
}
void* load_localised_file(const char*, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}
void* load_edition_file(const char*, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}
bool find_vividset_local_library(char*, size_t) {
    return false;
}
void* load_hd_video_file(const char*, int, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    return nullptr;
}
