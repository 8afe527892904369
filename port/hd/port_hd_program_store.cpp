// The program's HD art store over the Vividset storage, apart from the store itself so that the store and
// its tests build without the storage.
#include "engine/base/exit_callbacks.h"
#include "port/data/port_casc.h"
#include "port/data/port_modtileset.h"
#include "port/hd/port_hd_store.h"

namespace {

void stop_program_store(uint8_t) {
    program_hd_art_store().stop();
}

}  // namespace

PortHdArtStore& program_hd_art_store() {
    // Never destroyed: art handed out stays valid to the end of the process. The loader is stopped by the
    // exit callback instead, before the program's statics go.
    static PortHdArtStore* store = [] {
        auto* made = new PortHdArtStore(
            casc_hd_source(), [] { return casc_available(); }, hd_art_scale());
        add_exit_callback(stop_program_store);
        return made;
    }();
    return *store;
}

bool open_hd_art_store() {
    return program_hd_art_store().open();
}

bool hd_art_available() {
    return program_hd_art_store().open();
}

const PortHdAnim* request_hd_image(int32_t image) {
    return program_hd_art_store().request_image(image);
}

const PortHdTilesetArt* request_hd_tileset(int32_t tileset) {
    // The HD terrain is drawn from the classic pictures: a tileset the mods recoloured or repictured shows
    // in its classic terrain, which carries the change.
    if (mod_tileset_look_changed(tileset)) {
        return nullptr;
    }
    return program_hd_art_store().request_tileset(tileset);
}

const PortHdConsoleArt* request_hd_console(int32_t console) {
    return program_hd_art_store().request_console(console);
}

const PortHdConsoleContents* request_hd_console_contents(int32_t kind) {
    return program_hd_art_store().request_console_contents(kind);
}
