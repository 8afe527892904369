#include "game/saved_game_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<SavedGameStep, SavedGameStepPlace> saved_game_step;
SavedSectionsRefusal                                   saved_sections_refusal;
SavedSectionsFound                                     saved_sections_found;

bool raise_saved_game_step(SavedGameStep::Stage stage, FILE* file) {
    saved_sections_refusal = {};
    if (stage == SavedGameStep::Stage::game_block_checked) {
        saved_sections_found = {};
    }
    saved_game_step.raise({stage, file});
    return !saved_sections_refusal.refused;
}
