#include "port/hud/port_hud_settings.h"

#include <cmath>
#include <optional>

#include "engine/base/local_player.h"
#include "platform/folders.h"
#include "platform/numbers.h"
#include "port/base/port_settings.h"
#include "port/hud/port_hud_catalogue.h"
#include "port/hud/port_hud_replay_layout.h"
#include "port/view/port_frame_clock.h"

namespace {

constexpr const char* kSection = "hud";
// The settings store is read through a buffer of this size, as the settings dialog writes them.
constexpr size_t kSettingRoom = 512;
// How long a read record stands before the next call reads the store again.
constexpr uint64_t kRereadMs    = 1000;
constexpr double   kMapRaiseMax = 200;

struct SettingsCache {
    bool            read       = false;
    uint64_t        read_at_ms = 0;
    PortHudSettings settings;
};

SettingsCache& cache() {
    static SettingsCache value;
    return value;
}

uint64_t now_ms() {
    return counter_to_ms(clock_counter(), clock_frequency());
}

// The floor of a C number text, limited to 0..200; the limits come before the conversion, so that a huge
// or NaN value never reaches it.
double read_map_raise(const std::string& text) {
    char*        end    = nullptr;
    const double number = plat::strtod_classic(text.c_str(), &end);
    if (end == text.c_str() || !(number > 0)) {
        return 0;
    }
    if (number > kMapRaiseMax) {
        return kMapRaiseMax;
    }
    return std::floor(number);
}

// The slot kinds a player may never hide: without them a design could lock the player out of the game's
// menu, its diplomacy, messages and the replay's speed. Terrain stands among them and may go.
bool may_hide(int kind) {
    return kind < kHudSlotMenu || kind > kHudSlotFaster || kind == kHudSlotTerrain;
}

}  // namespace

std::string hud_setting_text(std::string_view key, std::string_view fallback) {
    char buffer[kSettingRoom];
    if (!settings_get_text(kSection, key, buffer, sizeof buffer)) {
        return std::string(fallback);
    }
    return buffer;
}

PortHudSettings read_hud_settings() {
    PortHudSettings settings;
    settings.mapRaise = read_map_raise(hud_setting_text("mapRaise", "0"));

    const std::optional<std::string> forced = plat::get_env("VANTRELL_HUD");
    if (forced && !forced->empty()) {
        const size_t split  = forced->find(';');
        settings.layoutFile = forced->substr(0, split);
        if (split != std::string::npos) {
            settings.styleFile = forced->substr(split + 1);
        }
        use_replay_layout(settings, "");
        return settings;
    }

    const std::string design = hud_setting_text("design", "classic");
    if (is_r9_design(design)) {
        // The settings play no design for "r9": that value keeps the classic console.
        return settings;
    }
    const std::string material = hud_setting_text("material", "gunmetal");
    const std::string size     = hud_setting_text("size", "full");
    const std::string layout   = hud_setting_text("layout", "span");
    if (!resolve_hud_design(design, layout, size, material, settings.layoutFile, settings.styleFile,
                            &settings.packageFile)) {
        settings.layoutFile.clear();
        settings.styleFile.clear();
        return settings;
    }
    settings.light        = hud_setting_text(design + ".light", "");
    settings.hasOptions   = true;
    settings.optionPrefix = design + ".option.";
    use_replay_layout(settings, design);
    for (int kind = 0; kind < kHudSlotKindCount; ++kind) {
        if (may_hide(kind)) {
            const std::string key = design + ".hide." + std::string(hud_slot_kind_name(kind));
            settings.hiddenSlots[static_cast<size_t>(kind)] = hud_setting_text(key, "") == "1";
        }
    }
    settings.soundOn    = hud_setting_text("sound", "off") == "on";
    settings.tooltipsOn = hud_setting_text("tooltips", "on") != "off";
    settings.selection  = hud_setting_text(design + ".selection", "");
    return settings;
}

const PortHudSettings& hud_settings() {
    SettingsCache& held = cache();
    const uint64_t now  = now_ms();
    if (!held.read || now - held.read_at_ms >= kRereadMs || replay_playing != held.settings.readInReplay) {
        held.read_at_ms = now;
        held.settings   = read_hud_settings();
        held.read       = true;
    }
    return held.settings;
}

void forget_hud_settings() {
    cache().read = false;
}

std::string hud_design_key(const PortHudSettings& settings) {
    std::string key = settings.layoutFile + "|" + settings.styleFile + "|" + settings.light;
    key += settings.soundOn ? "|s" : "|q";
    key += settings.tooltipsOn ? "|t" : "|b";
    key += "|" + settings.selection;
    for (size_t kind = 0; kind < settings.hiddenSlots.size(); ++kind) {
        key += settings.hiddenSlots[kind] ? '1' : '0';
    }
    return key;
}

std::string hud_option_value(const PortHudSettings& settings, std::string_view option) {
    std::string value = hud_setting_text(settings.optionPrefix + std::string(option), "");
    if (value.empty() && !settings.fallbackOptionPrefix.empty()) {
        value = hud_setting_text(settings.fallbackOptionPrefix + std::string(option), "");
    }
    return value;
}
