// Feeds arbitrary bytes to the readers of the edition's text and picture files: the DDS decoder, the
// classic string-table reader (whose strings must write back into a table that reads the same), and the
// XML and JSON text unescaping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/data/port_dds.h"
#include "port/data/port_tbl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbaPicture picture;
    if (decode_dds(data, size, &picture) &&
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height) * 4) {
        std::abort();
    }
    const auto strings = read_tbl_strings(data, size);
    if (strings.size() < 0x8000) {
        const auto written = write_tbl_strings(strings);
        if (written.size() <= 0xFFFF && read_tbl_strings(written.data(), written.size()) != strings) {
            std::abort();
        }
    }
    unescape_xml_text(reinterpret_cast<const char*>(data), size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    unescape_json_text(text, true);
    unescape_json_text(text, false);
    return 0;
}
