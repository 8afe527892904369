/*
 * Runs the menu screen where the player picks a network provider and, for the online service, a
 * gateway. glue_connection runs the dialog with connection_callback, whose init step collects the
 * providers into a shared vector before it activates the dialog, since the list handler fills
 * itself from that vector. Each selection passes through apply_selection, which records the chosen
 * code and updates the labels, the OK button and the gateway controls. The chosen code outlives
 * the dialog: other providers are started while it is still open, the online service after it has
 * closed, and the outcome decides the value of glue_screen.
 */
#include "menus/gluConn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dlg.h"
#include "game/gametype.h"
#include "menus/ZoloGW.h"
#include "menus/glue.h"
#include "menus/menu_network.h"
#include "net/net_glue.h"
#include "net/netapi.h"
#include "sound/snd_music.h"

namespace {

constexpr int      kProviderList  = 5;
constexpr int      kNameLabel     = 6;
constexpr int      kLimitLabel    = 7;
constexpr int      kDescription   = 8;
constexpr int      kOkButton      = 9;
constexpr int      kCancelButton  = 10;
constexpr int      kGatewayPanel  = 11;
constexpr int      kGatewayList   = 12;
constexpr int      kGatewayTitle  = 13;
constexpr int      kGatewayPart   = 14;
constexpr int      kLimitText     = 104;
constexpr int      kGatewayText   = 185;
constexpr int      kMenuMusic     = 22;
constexpr uint32_t kMostPlayers   = 8;
constexpr int      kLoginScreen   = 5;
constexpr int      kServiceScreen = 4;

// The known providers' descriptions: the game's own texts in place of the provider's.
constexpr struct {
    uint32_t code;
    int      text;
} kKnownProviders[] = {{kProviderOnline, 103},
                       {0x4D4F444D, 100},  // "MODM"
                       {0x4950584E, 102},  // "IPXN"
                       {kProviderLocalNetwork, 190},
                       {0x5343424C, 101}};  // "SCBL"

// Filled during the dialog's init and emptied when it is destroyed, so pointers into it must not
// be kept beyond the screen.
std::vector<ProviderEntry> providers;
uint32_t                   selected_code   = 0;
// The code chosen before the current one; comparing the two shows the gateway controls on a change
// to the online service and not on each repeated selection of it.
uint32_t                   previous_code   = 0;
// Not reset when the screen opens, so the same list position is chosen again on the next visit. It
// is a position and not a provider code, so it follows the order of the list.
int                        remembered_item = 0;
int                        next_screen     = 0;
ZoloGatewayList            gateways;
char                       limit_text[128];
char                       gateway_title[256];
ProviderLister             lister  = &netapi_enum_providers;
ProviderStarter            starter = &start_chosen_provider;

// Indexed by control id minus one: the provider list, id 5, is entry 4, and the gateway list, id
// 12, is entry 11. A null entry names no handler for that control. The length must match the 14
// passed to glue_dialog_init.
const ControlProc kHandlers[14] = {nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &connection_list_callback,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   nullptr,
                                   &gateway_list_callback,
                                   nullptr,
                                   nullptr};

// Panel 11 (the gateways) takes part only while the online service is chosen.
const GlueSlideItem kSlides[4] = {{1, 0}, {2, 3}, {3, 2}, {4, 3}};

// The game's text with the first whole-number conversion replaced by the number; any other "%" is shown
// as it stands, so that a text from the data can never read arguments that are not there.
void format_with_number(char* out, size_t room, const char* text, uint32_t number) {
    // With the number 8, "%d of %d" becomes "8 of %d", and "%2d" stays as written because the
    // letter must directly follow the percent sign. A null text gives an empty string, and the
    // result is cut to the room given.
    std::string result;
    bool        done = false;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (!done && p[0] == '%' && (p[1] == 'd' || p[1] == 'u' || p[1] == 'i')) {
            result += std::to_string(number);
            done = true;
            // Steps over the conversion letter as well, which would otherwise be copied after the
            // number.
            ++p;
        } else {
            result += *p;
        }
    }
    std::snprintf(out, room, "%s", result.c_str());
}

void show_gateway_controls(DialogControl* dialog, bool on) {
    for (int id : {kGatewayList, kGatewayTitle, kGatewayPart}) {
        if (DialogControl* c = dialog_find_control(dialog, id)) {
            if (on) {
                control_show(c);
            } else {
                control_hide(c);
            }
        }
    }
}

// Turns the list's selection into the chosen provider. Nothing changes when no item is selected or
// no provider bears the item's name; OK then keeps the state it had.
void apply_selection(DialogControl* list) {
    DialogControl* dialog = dialog_of(list);
    const int      item   = list_box_get_selection(list);
    if (item == kNoItem) {
        return;
    }
    const char*          text  = list_box_get_item_text(list, item);
    const ProviderEntry* entry = nullptr;
    // The item is matched by its text, not by its position, so the result does not depend on the
    // order of the vector. The loop runs to the end, so of two equal names the later entry is
    // taken.
    for (const ProviderEntry& p : providers) {
        if (text != nullptr && std::strcmp(p.name, text) == 0) {
            entry = &p;
        }
    }
    if (entry == nullptr) {
        return;
    }
    remembered_item = item;
    if (DialogControl* ok = dialog_find_control(dialog, kOkButton)) {
        control_set_disabled(ok, false);
    }
    // The old code must be saved before it is overwritten, because the test for a change to the
    // online service below needs both.
    previous_code = selected_code;
    selected_code = entry->code;
    glue_set_control_text(dialog, kNameLabel, entry->name);
    glue_set_control_text(dialog, kDescription, entry->description);
    format_with_number(limit_text, sizeof limit_text, glue_string(kLimitText), entry->player_limit);
    glue_set_control_text(dialog, kLimitLabel, limit_text);
    if (selected_code == kProviderOnline && previous_code != kProviderOnline) {
        if (DialogControl* panel = dialog_find_control(dialog, kGatewayPanel)) {
            control_show(panel);
        }
        show_gateway_controls(dialog, true);
    } else if (selected_code != kProviderOnline) {
        if (DialogControl* panel = dialog_find_control(dialog, kGatewayPanel)) {
            control_hide(panel);
        }
        show_gateway_controls(dialog, false);
    }
}

}  // namespace

// A null argument restores the network layer's own function, so a replaced call can be undone by
// passing null.
void set_connection_provider_calls(ProviderLister l, ProviderStarter s) {
    lister  = l != nullptr ? l : &netapi_enum_providers;
    starter = s != nullptr ? s : &start_chosen_provider;
}

int connection_provider_count() {
    return static_cast<int>(providers.size());
}

const ProviderEntry* connection_provider(int index) {
    return index >= 0 && index < connection_provider_count() ? &providers[static_cast<size_t>(index)]
                                                             : nullptr;
}

uint32_t connection_selected_code() {
    return selected_code;
}

// Called by the lister once per provider found. Without caps the entry gets a limit of 0 and no
// capability; otherwise the limit is capped, so 16 players become 8 and 4 stay 4.
bool add_provider_entry(uint32_t code, const char* name, const char* description, const NetCaps* caps) {
    ProviderEntry e{};
    e.code         = code;
    e.capability   = caps != nullptr && (caps->flags & 2) != 0;
    e.player_limit = std::min(caps != nullptr ? caps->max_players : 0u, kMostPlayers);
    std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "");
    std::snprintf(e.description, sizeof e.description, "%s", description != nullptr ? description : "");
    // Runs after the provider's own description has been copied, so a known code replaces it and
    // an unknown one keeps it.
    for (const auto& known : kKnownProviders) {
        if (known.code == code) {
            std::snprintf(e.description, sizeof e.description, "%s", glue_string(known.text));
        }
    }
    providers.push_back(e);
    return true;
}

int connection_list_callback(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                // The standard list handling comes first, so that items are added to a list that
                // has already had its own init.
                const int result = list_box_proc(list, event);
                if (DialogControl* ok = dialog_find_control(dialog_of(list), kOkButton)) {
                    // OK stays disabled until apply_selection finds a provider, so an empty list
                    // leaves it that way.
                    control_set_disabled(ok, true);
                }
                for (const ProviderEntry& p : providers) {
                    list_box_add_item(list, p.name, 0);
                }
                // The list may be shorter than on the last visit; a remembered position of 3 is
                // skipped when there are just 3 items, 0 to 2.
                if (remembered_item < list_box_get_count(list)) {
                    list_box_select(list, remembered_item);
                }
                apply_selection(list);
                return result;
            }
            case kUserSetValue: {
                // The list must take the new value first, because apply_selection reads the
                // selection back from it.
                const int result = list_box_proc(list, event);
                apply_selection(list);
                return result;
            }
            case kUserDestroy:
                list_box_clear(list);
                break;
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int gateway_list_callback(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                const int result = list_box_proc(list, event);
                load_gateways(gateways);
                for (int n = 1; n <= gateways.count; ++n) {
                    // The name's string may end with this statement, so the item is added with the
                    // flag that gives the list ownership of its text.
                    list_box_add_item(list, gateway_name(gateways, n).c_str(), kItemOwnsText);
                }
                // Gateways count from 1 and list items from 0: gateway 3 is item 2. A stored
                // choice outside the list selects nothing here.
                if (gateways.selected >= 1 && gateways.selected <= list_box_get_count(list)) {
                    list_box_select(list, gateways.selected - 1);
                }
                return result;
            }
            case kUserDestroy: {
                // The selection has to be read before the list is cleared. The choice is saved
                // whenever the list is destroyed, whether the screen was left with OK or not.
                const int item = list_box_get_selection(list);
                if (item != kNoItem) {
                    gateway_select(gateways, item + 1);
                }
                gateway_list_save(gateways);
                list_box_clear(list);
                break;
            }
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int connection_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_slide_in_begin(dialog, kSlides, 4, 0);
                glue_dialog_init(dialog, kHandlers, 14, nullptr);
                break;
            case kUserInit:
                stop_network_provider();
                std::snprintf(gateway_title, sizeof gateway_title, "%s", glue_string(kGatewayText));
                glue_set_control_text(dialog, kGatewayTitle, gateway_title);
                // The vector and both codes start afresh for each visit. A code left over from an
                // earlier visit would make the first selection of the online service look like a
                // repeat, and its gateway controls would not be shown.
                providers.clear();
                selected_code = 0;
                previous_code = 0;
                {
                    const uint32_t size = kNetCapsSize;
                    lister(&size, &add_provider_entry);
                }
                if (!music_playing()) {
                    play_music_track(kMenuMusic);
                }
                free_game_templates(0);
                load_game_templates();
                glue_dialog_activate(dialog);
                // Covers the case where activation selected no provider: apply_selection then
                // returned early and did not hide the gateway controls.
                if (selected_code != kProviderOnline) {
                    if (DialogControl* panel = dialog_find_control(dialog, kGatewayPanel)) {
                        control_hide(panel);
                    }
                    show_gateway_controls(dialog, false);
                }
                break;
            case kUserActivate:
                if (dialog_result == kOkButton) {
                    // The online service is not started here, just marked with its next screen;
                    // glue_connection starts it once the dialog has ended.
                    if (selected_code == kProviderOnline) {
                        next_screen = kServiceScreen;
                    } else if (starter(selected_code) != 0) {
                        next_screen = kLoginScreen;
                    } else {
                        // The network layer has said why; the player may choose again.
                        return 1;
                    }
                }
                glue_slide_out_begin(dialog);
                return 1;
            case kUserDestroy:
                providers.clear();
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void glue_connection() {
    next_screen      = 0;
    const int result = glue_run_screen(kConnectionFile, "connection screen", &connection_callback);
    if (result == kOkButton) {
        if (selected_code == kProviderOnline) {
            music_fade_out();
            // Screen 4, set when OK was pressed, is used if the start succeeds; a result of 0
            // leads to screen 2 instead.
            glue_screen = starter(selected_code) != 0 ? next_screen : 2;
        } else {
            glue_screen = next_screen;
        }
    } else {
        // Reached for any result other than OK.
        glue_screen = 0;
    }
    glue_screen_leave();
}
