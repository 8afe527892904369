/*
 * Holds one text table in a static pointer: loading frees the previous table first, freeing nulls
 * the pointer so a second free does nothing, and lookups in the mod range need no table.
 */
#include "base/game_texts.h"

#include "base/gamedata.h"
#include "base/tbl.h"
#include "port/data/port_moddata.h"

namespace {

constexpr const char* kTag = "game_texts.cpp";

StringTable* stat_txt = nullptr;

}  // namespace

void load_stat_txt() {
    free_stat_txt();
    stat_txt = tbl_load("rez\\stat_txt.tbl", &load_file_whole, kTag, __LINE__);
}

void free_stat_txt() {
    if (stat_txt != nullptr) {
        tbl_free(stat_txt, kTag);
        stat_txt = nullptr;
    }
}

const char* stat_txt_string(uint16_t n) {
    if (n >= 0xF000) {
        return mod_string(n);
    }
    if (stat_txt == nullptr) {
        return nullptr;
    }
    return tbl_string(stat_txt, n);
}
