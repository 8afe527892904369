// Feeds arbitrary bytes to the saved-game reader as a save file: the record a save list reads, the open that
// checks the header and walks every section before it takes the file, and the header step that applies the
// player slots and the game-state block. Nothing may read or write outside its buffers, and a file the open
// took must give a header step that either applies it or refuses it, whatever its blocks claim.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/engine_main.h"
#include "fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& folder = fuzz_support::run_folder("vantrell-save-fuzz");
    if (folder.empty()) {
        return 0;
    }
    expansion_mode         = 1;
    multiplayer_game       = false;
    const std::string path = folder + "input.snx";
    FILE*             file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);

    uint8_t record[kSavedRecordSize];
    read_saved_game_record(path.c_str(), record);
    if (open_saved_game_path(path.c_str()) == 1) {
        if (!is_restoring_saved_game()) {
            std::abort();
        }
        read_saved_game_header();
        close_saved_game();
        clear_restoring_flag();
    } else if (saved_game_error()[0] == '\0') {
        std::abort();  // a refusal always says why
    }
    return 0;
}
