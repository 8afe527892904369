// The computer players' domain of the state hash: the AI chunk of saved games, part by part in the order it
// is saved (captains with the soldier pool, guard posts, towns with their worker and building pools, the AI
// records, the script threads, the resource areas). The saved form already names every reference by its
// table number and keeps the pools' free-list order, which is game state; so a game hashes alike in any
// process, after a load and after a rewind, and whatever a later change adds to the chunk is hashed with it.
//
// The AI records are the one part fed otherwise: each is encoded on its own with its request entries at and
// beyond the count cleared, because those entries are left over from served requests and the game never
// reads them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/pathing/Sai_path_areas.h"
#include "port/base/port_log.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

using SavePart = int (*)(FILE* file);

struct AiPart {
    const char* name;
    SavePart    save;
};

constexpr AiPart kPartsBeforeRecords[] = {
    {"captains", save_captains},
    {"guard posts", save_guards},
    {"safe routes", save_safe_routes},
    {"towns", save_towns},
};
constexpr AiPart kPartsAfterRecords[] = {
    {"script threads", save_ai_threads},
    {"resource areas", save_region_ai},
};

// A saved part written to memory and fed as one block. A part that cannot be written feeds the words of a
// failure (its number and all ones) in place of its bytes, and says so: two copies that both fail still
// compare, and the failure is never taken for an empty part.
void feed_part(StateHasher* hasher, uint32_t number, const AiPart& part) {
    hasher_mark(hasher, kWalkAiParts, number);
    char*  bytes = nullptr;
    size_t size  = 0;
    FILE*  file  = open_memstream(&bytes, &size);
    bool   saved = false;
    if (file != nullptr) {
        saved = part.save(file) == 1;
        saved = std::fclose(file) == 0 && saved;
    }
    if (saved) {
        hasher_feed_bytes(hasher, bytes, size);
    } else {
        log_printf(replay_log(),
                   "state hash: the computer players' %s could not be written; hashed as a failure",
                   part.name);
        hasher_feed(hasher, number);
        hasher_feed(hasher, ~uint64_t{0});
    }
    std::free(bytes);
}

void feed_ai_records(StateHasher* hasher) {
    const int players = ai_players_in_play();
    for (int p = 0; p < players; ++p) {
        AiPlayer record = *ai_player(p);
        for (int i = record.request_count; i < kAiRequestSlots; ++i) {
            record.requests[i] = AiRequest{};
        }
        uint8_t form[kSavedAiPlayerSize];
        encode_ai_player(record, form);
        hasher_mark(hasher, kWalkAiRecords, static_cast<uint32_t>(p));
        hasher_feed_bytes(hasher, form, sizeof form);
    }
}

}  // namespace

void hash_ai_domain(StateHasher* hasher) {
    uint32_t number = 0;
    for (const AiPart& part : kPartsBeforeRecords) {
        feed_part(hasher, number++, part);
    }
    feed_ai_records(hasher);
    for (const AiPart& part : kPartsAfterRecords) {
        feed_part(hasher, number++, part);
    }
}
