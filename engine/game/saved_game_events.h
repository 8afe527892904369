// What a saved game's writing and reading tell the folders above the game: one record for each step of a
// save or a restore around the classic tables, where the program's own sections are written, read, applied
// or dropped (base/event_list.h). The game raises it and never names who hears. A listener that cannot do
// its part of a step that can fail (a write, a read, the lists' apply) leaves why in
// saved_sections_refusal, which the game clears before each raise and reads after it; the save or the
// restore is then refused with that reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/event_list.h"

struct SavedGameStep {
    enum class Stage : uint8_t {
        saving,              // a save begins: the state the sections keep is the game's as it runs
        game_block_written,  // the game-state block is written: the sections that follow it go to `file`
        view_written,        // the view is written: the state section goes to `file`
        saved,               // the save file is complete
        game_block_checked,  // a save's game-state block is checked: the sections after it are read from
                             // `file`
        header_read,         // the header is read for a restore: the sections' options come first
        view_read,           // the view is read back: the state section is read from `file`
        units_restored,      // the units finished their restore: the saved lists are applied
        looks_rebuilt,       // a restored game's looks are rebuilt: its saved colours go back first
        opening_refused,     // the save named did not open: what was read of its sections is dropped
        restore_abandoned,   // a restore stopped: the sections read and their options are dropped
    };
    Stage stage = Stage::saving;
    FILE* file  = nullptr;  // the save being written or read (null at the stages that touch no file)
};
enum class SavedGameStepPlace {
    replays,  // the program's own sections: the state record, the extended tables, the lists and colours
    count
};
extern EventList<SavedGameStep, SavedGameStepPlace> saved_game_step;

struct SavedSectionsRefusal {
    bool        refused = false;
    std::string reason;
};
extern SavedSectionsRefusal saved_sections_refusal;

// What the readers found of the program's own sections when a save's game block was checked: whether they
// followed it (a save of the program's own form then must hold its state section after the view).
struct SavedSectionsFound {
    bool own_sections = false;
};
extern SavedSectionsFound saved_sections_found;

// raise_saved_game_step: the step raised with the refusal cleared first; false when a listener refused it
// (the reason is saved_sections_refusal's).
bool raise_saved_game_step(SavedGameStep::Stage stage, FILE* file = nullptr);
