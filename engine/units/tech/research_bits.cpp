#include "units/tech/research_bits.h"

#include <atomic>
#include <cstring>

#include "base/player_slot.h"
#include "base/state_regions.h"
#include "platform/threads.h"
#include "port/game/port_extended_state.h"
#include "port/svc/svc_modes.h"

uint8_t tech_research_bits[kClassicBitPlayers][kTechBitBytes]       = {};
uint8_t upgrade_research_bits[kClassicBitPlayers][kUpgradeBitBytes] = {};

namespace {

constexpr int kExtendedBitPlayers = kMaxPlayerSlots - kClassicBitPlayers;  // 53
// The mod tables' per-player byte that holds the research state.
constexpr int kModByteInResearch = 2;

// An extended array is registered once, however many threads first reach it together (the state hash
// and the recording runs read it off the main thread); the plain flag keeps later calls off the lock.
template <int Bytes>
struct ExtendedBits {
    uint8_t           rows[kExtendedBitPlayers][Bytes] = {};
    plat::InitOnce    once;
    std::atomic<bool> ready{false};
    uint8_t*          row(int player) {
                 if (!ready.load(std::memory_order_acquire)) {
                     once.run([this] {
                register_state_region(rows, sizeof rows);
                ++registrations;
                ready.store(true, std::memory_order_release);
            });
        }
                 return rows[player - kClassicBitPlayers];
    }
    int registrations = 0;
};

ExtendedBits<kTechBitBytes>    extended_tech;
ExtendedBits<kUpgradeBitBytes> extended_upgrade;

template <int Bytes>
uint8_t* bits_of(uint8_t (&classic)[kClassicBitPlayers][Bytes], ExtendedBits<Bytes>& extended, int player) {
    if (player >= 0 && player < kClassicBitPlayers) {
        return classic[player];
    }
    if (extended_players_enabled && player >= kClassicBitPlayers && player < kMaxPlayerSlots) {
        return extended.row(player);
    }
    return nullptr;
}

// One of the two families: its bit-set limit, its rows and the mod tables' byte for ids past the limit.
struct ResearchFamily {
    int limit;
    uint8_t* (*row)(int player);
    uint8_t* (*mod_byte)(int id, int player, int kind);
};

uint8_t in_progress(const ResearchFamily& family, int id, int player) {
    if (id < 0) {
        return 0;
    }
    if (id >= family.limit) {
        const uint8_t* byte = family.mod_byte(id, player, kModByteInResearch);
        return byte != nullptr ? *byte : 0;
    }
    const uint8_t* row = family.row(player);
    return row != nullptr ? static_cast<uint8_t>(row[id / 8] & (1u << (id % 8))) : 0;
}

void change(const ResearchFamily& family, int id, int player, bool on) {
    if (id < 0) {
        return;
    }
    if (id >= family.limit) {
        uint8_t* byte = family.mod_byte(id, player, kModByteInResearch);
        if (byte != nullptr) {
            *byte = on ? 1 : 0;
        }
        return;
    }
    uint8_t* row = family.row(player);
    if (row == nullptr) {
        return;
    }
    const auto mask = static_cast<uint8_t>(1u << (id % 8));
    row[id / 8]     = static_cast<uint8_t>(on ? row[id / 8] | mask : row[id / 8] & ~mask);
}

}  // namespace

uint8_t* tech_research_bits_of(int player) {
    return bits_of(tech_research_bits, extended_tech, player);
}

uint8_t* upgrade_research_bits_of(int player) {
    return bits_of(upgrade_research_bits, extended_upgrade, player);
}

namespace {
const ResearchFamily kTechs{kTechBitLimit, &tech_research_bits_of, &mod_tech_byte};
const ResearchFamily kUpgrades{kUpgradeBitLimit, &upgrade_research_bits_of, &mod_upgrade_byte};
}  // namespace

uint8_t is_tech_in_progress(int tech, int player) {
    return in_progress(kTechs, tech, player);
}
uint8_t is_upgrade_in_progress(int upgrade, int player) {
    return in_progress(kUpgrades, upgrade, player);
}
void set_tech_in_progress(int tech, int player) {
    change(kTechs, tech, player, true);
}
void set_upgrade_in_progress(int upgrade, int player) {
    change(kUpgrades, upgrade, player, true);
}
void clear_tech_in_progress(int tech, int player) {
    change(kTechs, tech, player, false);
}
void clear_upgrade_in_progress(int upgrade, int player) {
    change(kUpgrades, upgrade, player, false);
}

void reset_research_bits() {
    std::memset(tech_research_bits, 0, sizeof tech_research_bits);
    std::memset(upgrade_research_bits, 0, sizeof upgrade_research_bits);
    // The extended rows are cleared without registering them: a game that never uses them keeps them out
    // of its snapshots.
    std::memset(extended_tech.rows, 0, sizeof extended_tech.rows);
    std::memset(extended_upgrade.rows, 0, sizeof extended_upgrade.rows);
}

int extended_research_regions_registered() {
    return extended_tech.registrations + extended_upgrade.registrations;
}
