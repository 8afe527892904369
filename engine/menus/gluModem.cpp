/*
 * Runs the modem screen: a stored phone book to dial from, or, when a look-up finds a waiting
 * game, an answer mode that joins it. Device listing, look-up, joining and cancelling go through a
 * replaceable provider table, which defaults to functions over the program's network API.
 * modem_callback drives the screen; modem_connect starts a worker thread for the join while a
 * modal status popup polls the shared dialling state. The book lives in memory between load_book
 * and save_book, and deletions are only marked until then. Popups share one runner and one common
 * event routine, and reach their data through file-level pointers that their openers set and
 * restore or clear.
 */
#include "menus/gluModem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/fatal_error.h"
#include "base/input_events.h"
#include "dialogs/dlg.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "net/CommandExec.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "platform/ascii.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "sprites/gamepics.h"

namespace {

constexpr const char* kTag = "gluModem";

// Controls of the screen.
constexpr int kConnectButton = 5;
// The button ids double as results: modem_callback switches on them in dialog_result, and
// glue_modem maps the screen's result to the next glue_screen.
constexpr int kCancelButton  = 6;
constexpr int kNewButton     = 7;
constexpr int kDeleteButton  = 8;
constexpr int kCreateButton  = 9;
constexpr int kBookList      = 11;
constexpr int kCaptionLabel  = 13;
// Of the popups.
constexpr int kEntryName   = 1;
constexpr int kEntryNumber = 2;
constexpr int kEntryOk     = 3;
constexpr int kStatusText  = 1;
constexpr int kStatusBar   = 2;
constexpr int kDeviceList  = 1;

constexpr uint16_t kWaitingTimer      = 56;
// 200 ms between look-ups is at most five a second while answer mode lasts.
constexpr uint32_t kWaitingMs         = 200;
constexpr uint32_t kPauseMs           = 400;
constexpr uint32_t kNoNetwork         = 1222;
constexpr uint32_t kCancelled         = 1223;
constexpr uint32_t kProviderModem     = 0x4D4F444D;  // "MODM"
constexpr uint32_t kProviderAppleTalk = 0x41544C4B;  // "ATLK"
constexpr char     kAlignRight        = 18;
// Characters of one stored "name/number" value, without the NUL. The entry popup allows 13 and 20
// characters, so the longest typed entry takes 13 + 1 + 20 = 34 and fits.
constexpr size_t   kStoredRoom        = 36;

// Glue strings.
constexpr int kTextBookKey      = 68;
constexpr int kTextBookValue    = 69;
constexpr int kTextDelete       = 71;
constexpr int kTextReplace      = 72;
constexpr int kTextBookFull     = 73;
constexpr int kTextDeviceFailed = 74;
constexpr int kTextNoDevice     = 75;
constexpr int kTextLeaveAnswer  = 82;
constexpr int kTextCaption      = 83;

// The place in the table is the control id less one: places 4 to 8 serve the buttons 5 to 9. The
// 13 places must agree with the count modem_callback gives glue_dialog_init.
const ControlProc kHandlers[13] = {nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};

// The count is given again as 4 in the glue_slide_in_begin call, so a row added here must be
// counted there too.
const GlueSlideItem kSlides[4] = {{1, 0}, {2, 3}, {3, 2}, {4, 3}};

// --- the program's network API as the provider ---
struct WaitingGame {
    // An id of 0 means that no game has been taken yet; api_take_game relies on this to keep the
    // first game only.
    uint32_t id               = 0;
    char     name[25]         = {};
    uint8_t  description[141] = {};
};
// Filled by api_find_waiting_game and read by api_join, which runs on the worker thread.
// modem_connect stops the look-up timer first, so the two do not touch it at once.
WaitingGame api_waiting;

// The state of one enumeration: the API's callback receives just a device name, so the sink, its
// user pointer and the next id travel through this.
struct DeviceListing {
    ModemProvider::DeviceSink sink;
    void*                     user;
    uint32_t                  next;
};
// Points at a local of api_list_devices and is set only while the enumeration runs; outside it
// api_device does nothing.
DeviceListing*           device_listing = nullptr;
// The names of the latest listing. A device's id is its index here, which is how
// api_configure_device finds the name again.
std::vector<std::string> api_device_names;

bool api_device(const char* device) {
    if (device_listing != nullptr && device != nullptr) {
        // The name is stored and the id counted up together, and a null device does neither, so
        // ids and indexes stay equal: the third name listed gets id 2 and lies at index 2.
        api_device_names.emplace_back(device);
        device_listing->sink(device_listing->next++, device, "", device_listing->user);
    }
    return true;
}

bool api_list_devices(uint32_t, ModemProvider::DeviceSink sink, void* user) {
    DeviceListing listing{sink, user, 0};
    device_listing = &listing;
    // Emptying the names makes the ids of an earlier listing meaningless; an id is good only until
    // the next call.
    api_device_names.clear();
    const bool listed = netapi_enum_devices(&api_device);
    device_listing    = nullptr;
    return listed;
}

bool api_configure_device(uint32_t, uint32_t device) {
    // An id past the latest listing answers false without calling the API.
    return device < api_device_names.size() && netapi_connect_device(api_device_names[device].c_str());
}

bool api_take_game(const NetGameListing* listing) {
    // Answering true lets the enumeration go on; once a game is held, the later ones are passed
    // over.
    if (listing == nullptr || api_waiting.id != 0) {
        return true;
    }
    // The game must enter the program's own list first, because its description is copied from the
    // record kept there. If either step fails, the id stays 0 and the next listing gets its
    // chance.
    if (add_listed_game(listing)) {
        if (const ListedGame* game = find_listed_game(listing->game_id)) {
            api_waiting.id = listing->game_id;
            std::snprintf(api_waiting.name, sizeof api_waiting.name, "%s",
                          listing->name != nullptr ? listing->name : "");
            std::memcpy(api_waiting.description, &game->record, sizeof api_waiting.description);
        }
    }
    return true;
}

bool api_find_waiting_game(char* name, uint8_t* description, uint32_t* error) {
    api_waiting = WaitingGame{};
    // Cleared beforehand, so that a failure which sets no error of its own does not report one
    // left by an earlier call.
    kovel_set_last_error(0);
    if (!netapi_enum_games(0, 0, &api_take_game, nullptr)) {
        *error = kovel_get_last_error();
        return false;
    }
    // An enumeration that worked but found nothing answers false with error 0.
    // modem_find_waiting_game takes that as neither found nor lost, and leaves the mode as it is.
    if (api_waiting.id == 0) {
        *error = 0;
        return false;
    }
    // The caller's buffers must be as large as these fields, 25 and 141 bytes;
    // modem_find_waiting_game and ModemState use the same sizes, and they have to change together.
    std::memcpy(name, api_waiting.name, sizeof api_waiting.name);
    std::memcpy(description, api_waiting.description, sizeof api_waiting.description);
    return true;
}

bool api_join(const char* number, uint32_t* error) {
    // The API joins listed games by id: an answer joins the waiting game; a number cannot be dialled.
    uint32_t own = kNoNetSlot;
    kovel_set_last_error(0);
    // In answer mode modem_connect passes the waiting game's name as the number, and a match gives
    // the id to join. Anything else is passed on as id 0.
    const uint32_t id = std::strcmp(number, api_waiting.name) == 0 ? api_waiting.id : 0;
    if (!netapi_join_game(id, 0, "", network_player_name, "", &own)) {
        *error = kovel_get_last_error();
        return false;
    }
    // Set only after a successful join, and on the worker thread; the main thread goes on with the
    // result after worker.join().
    local_network_id = own;
    return true;
}

// Nothing here can break off a join under way, so after a cancelled popup modem_connect waits
// until netapi_join_game returns by itself.
void api_cancel() {}

const ModemProvider kApiProvider{&api_list_devices, &api_configure_device, &api_find_waiting_game, &api_join,
                                 &api_cancel};

// --- the screen's state ---
struct ModemState {
    // Never null: set_modem_provider puts the default table back for a null argument, so callers
    // use it unchecked.
    const ModemProvider*    provider = &kApiProvider;
    PortSettings*           store    = nullptr;
    // In list order, deleted entries included. An index into it is what the list items carry as
    // their data, so entries are marked deleted instead of being taken out while the list still
    // refers to them.
    std::vector<ModemEntry> book;
    bool                    answer_mode              = false;
    char                    waiting_name[25]         = {};
    uint8_t                 waiting_description[141] = {};
    DialogControl*          dialog                   = nullptr;
};
ModemState modem;

// The dialling attempt: the worker writes only result, error and done; the provider's status under the lock.
struct Dialling {
    // Guards status, progress and total, which the provider may update from another thread through
    // modem_status_update. Result and error are published by done instead.
    std::mutex        lock;
    std::string       status;
    uint32_t          progress = 0;
    uint32_t          total    = 0;
    // Stored with release after result and error are written, and loaded with acquire, so whoever
    // sees true also sees both values.
    std::atomic<bool> done{false};
    bool              result     = false;
    uint32_t          error      = 0;
    DialogControl*    popup      = nullptr;
    // The text now on the popup, kept apart from status so that status_pass can tell when a new
    // one has come, and so that the control never shows a string another thread may change.
    char              shown[128] = {};
};
Dialling dialling;

// Looked up at each call, so a store given by set_modem_store counts from the next load or save.
PortSettings& store() {
    return modem.store != nullptr ? *modem.store : program_settings();
}

std::string book_key() {
    return std::string("Dunmarrow\\") + glue_string(kTextBookKey);
}

// The value name is the glue string followed by the position, counted from 0. That string is
// therefore part of the storage format: with another text, values stored before are not found.
std::string book_value(size_t position) {
    return std::string(glue_string(kTextBookValue)) + std::to_string(position);
}

// Builds the line the list shows. It must run again after each change of name or number, since
// rebuild_list adds e.text as it stands.
void make_text(ModemEntry& e) {
    std::snprintf(e.text, sizeof e.text, "%s%c%s", e.name, kAlignRight, e.number);
}

DialogControl* find(DialogControl* dialog, int id) {
    return dialog != nullptr ? dialog_find_control(dialog, id) : nullptr;
}

// Connect and Delete need an item to act on, so both follow whether the list has one. Call it
// after anything that adds or removes items.
void follow_list(DialogControl* dialog) {
    DialogControl* list  = find(dialog, kBookList);
    const bool     items = list != nullptr && list_box_get_count(list) > 0;
    control_set_disabled(find(dialog, kConnectButton), !items);
    control_set_disabled(find(dialog, kDeleteButton), !items);
}

// The list from the entries that are not deleted, selecting one entry (or the first item).
void rebuild_list(DialogControl* dialog, int select_entry) {
    DialogControl* list = find(dialog, kBookList);
    if (list == nullptr) {
        return;
    }
    list_box_clear(list);
    int selected = kNoItem;
    for (size_t i = 0; i < modem.book.size(); ++i) {
        ModemEntry& e = modem.book[i];
        if (e.deleted) {
            continue;
        }
        const int item = list_box_add_item(list, e.text, 0);
        if (item == kNoItem) {
            break;
        }
        // Deleted entries are skipped, so item numbers and book indexes drift apart: with entry 1
        // of three deleted, items 0 and 1 carry the indexes 0 and 2. modem_connect and the Delete
        // button read the index back from here.
        list_box_set_item_data(list, item, i);
        if (static_cast<int>(i) == select_entry) {
            selected = item;
        }
    }
    // The entry asked for may be deleted, or the book empty: the first item then stands in, or
    // kNoItem is selected when there is none.
    if (selected == kNoItem && list_box_get_count(list) > 0) {
        selected = 0;
    }
    list_box_select(list, selected);
    follow_list(dialog);
}

// Replaces the book in memory with the stored one. Positions with no value or an empty one are
// skipped, so gaps close: values at 0 and 2 become entries 0 and 1.
void load_book(DialogControl* dialog) {
    modem.book.clear();
    for (size_t p = 0; p < kPhoneBookEntries; ++p) {
        char value[kStoredRoom + 1] = {};
        if (kovel_reg_load_string(store(), book_key().c_str(), book_value(p).c_str(), 0, value,
                                  sizeof value) == 0 ||
            value[0] == '\0') {
            continue;
        }
        ModemEntry   e;
        const char*  slash       = std::strchr(value, '/');
        // Split at the first slash: "Ann/555" gives the name "Ann" and the number "555". A value
        // without a slash is all name, with an empty number.
        const size_t name_length = slash != nullptr ? static_cast<size_t>(slash - value) : std::strlen(value);
        std::snprintf(e.name, sizeof e.name, "%.*s", static_cast<int>(name_length), value);
        std::snprintf(e.number, sizeof e.number, "%s", slash != nullptr ? slash + 1 : "");
        make_text(e);
        modem.book.push_back(e);
    }
    rebuild_list(dialog, 0);
}

// The book back into the store: each entry at its position (a deleted one's value removed), and the values
// past the book removed, so that an entry never comes back twice after a deletion moved the others.
void save_book() {
    const std::string key = book_key();
    for (size_t p = 0; p < kPhoneBookEntries; ++p) {
        const std::string value = book_value(p);
        // The entry's index is its position in the store, and a deleted entry leaves a gap there
        // that the next load_book closes.
        if (p < modem.book.size() && !modem.book[p].deleted) {
            char stored[kStoredRoom + 1];
            std::snprintf(stored, sizeof stored, "%s/%s", modem.book[p].name, modem.book[p].number);
            kovel_reg_save_string(store(), key.c_str(), value.c_str(), 0, stored);
        } else {
            kovel_reg_remove_value(store(), key.c_str(), value.c_str(), 0);
        }
    }
    // The entries are gone from memory after this, so it belongs at the end of the screen.
    modem.book.clear();
}

// Shows the waiting game as the list's only item. The item gets no book index, so modem_connect
// takes modem.waiting_name in this mode and leaves the item data alone.
void enter_answer_mode(DialogControl* dialog) {
    modem.answer_mode   = true;
    DialogControl* list = find(dialog, kBookList);
    if (list != nullptr) {
        list_box_clear(list);
        list_box_add_item(list, modem.waiting_name, 0);
        list_box_select(list, 0);
    }
    control_enable(find(dialog, kConnectButton));
    control_disable(find(dialog, kNewButton));
    control_disable(find(dialog, kDeleteButton));
    // The repeated look-up keeps the waiting game's data fresh and notices when the network goes.
    // The check keeps a timer that already runs from being set again.
    if (!dialog_timer_exists(dialog, kWaitingTimer)) {
        dialog_set_timer(dialog, kWaitingTimer, kWaitingMs, nullptr);
    }
}

void leave_answer_mode(DialogControl* dialog) {
    // Stopped even when the mode is already off, so no further look-ups come from a network that
    // is gone.
    dialog_kill_timer(dialog, kWaitingTimer);
    if (!modem.answer_mode) {
        return;
    }
    // The waiting game went with the network: the book is shown again.
    modem.answer_mode = false;
    // Only New is enabled here; load_book ends in follow_list, which sets Connect and Delete by
    // the number of entries.
    control_enable(find(dialog, kNewButton));
    load_book(dialog);
}

// --- popups ---

struct PopupRun {
    const char* picture;
    CBitmap     background{};
};
PopupRun* popup_run = nullptr;

// The common events of the modem's popups: the screen's look, the background of the art folder, centred.
int popup_common(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserBeforeOpen:
                glue_popup_centre(dialog);
                return 1;
            case kUserOpen:
                glue_dialog_init(dialog, nullptr, 0, nullptr);
                if (popup_run != nullptr && popup_run->background.data != nullptr) {
                    // The picture changes owner here: the dialog gets it with the shared flag
                    // cleared, and the run's copy is emptied so that run_modem_popup does not free
                    // the same memory.
                    dialog->picture = popup_run->background;
                    dialog->flags &= ~kCtrlPictureShared;
                    popup_run->background = {};
                }
                break;
            case kUserDestroy:
                glue_dialog_destroy(dialog);
                // Another popup may have become the current one by now; only this dialog's own
                // registration is cleared.
                if (glue_current_popup() == dialog) {
                    glue_set_current_popup(nullptr, 0);
                }
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

int16_t run_modem_popup(const char* file, const char* picture, ControlProc handler) {
    glue_close_popup_now();
    PopupRun run{picture};
    char     folder[260];
    glue_art_folder(folder, sizeof folder);
    char name[300];
    std::snprintf(name, sizeof name, "%s\\%s", folder, picture);
    load_pcx_image(name, &run.background, nullptr, kTag);
    DialogControl* dialog = glue_load_patch_dialog(file);
    if (dialog == nullptr) {
        if (run.background.data != nullptr) {
            kovel_free(run.background.data, kTag, __LINE__, 0);
        }
        fatal_errorf("the modem popup \"%s\" is not in the game data", file);
    }
    // The outer run is kept and put back, so a popup opened from within another does not leave the
    // pointer on a dead stack frame.
    PopupRun* outer = popup_run;
    popup_run       = &run;
    glue_set_current_popup(dialog, 0);
    const int16_t result = dialog_run_modal(dialog, handler);
    popup_run            = outer;
    // Still filled only if the dialog never reached kUserOpen and so never took the picture.
    if (run.background.data != nullptr) {
        kovel_free(run.background.data, kTag, __LINE__, 0);
    }
    return result;
}

// The entry popup: the fields' texts while it runs.
struct EntryEdit {
    char name[14];
    char number[21];
};
// entry_popup_callback uses it unchecked, so it must be set before the popup runs; modem_new_entry
// does this and restores the outer value afterwards.
EntryEdit* editing = nullptr;

// A missing control counts as empty, which keeps OK disabled.
bool field_empty(DialogControl* dialog, int id) {
    DialogControl* c = find(dialog, id);
    return c == nullptr || c->text == nullptr || c->text[0] == '\0';
}

void entry_update_ok(DialogControl* dialog) {
    control_set_disabled(find(dialog, kEntryOk),
                         field_empty(dialog, kEntryName) || field_empty(dialog, kEntryNumber));
}

// The field that takes what is typed: the menus keep no focus, so each key goes to the first field that
// takes it; a click (or the focus step of Tab) chooses the field, and the other one lets keys pass.
int entry_typing_field = kEntryName;

int entry_field_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventLeftDown || (event->type == kEventUser && event->user_code == kUserGainFocus)) {
        entry_typing_field = c->id;
    }
    if (event->type == kEventChar) {
        // Answering 0 leaves the key unhandled, so it can reach the field that is chosen.
        if (c->id != entry_typing_field) {
            return 0;
        }
        const char   ch     = static_cast<char>(event->key);
        const size_t length = c->text != nullptr ? std::strlen(c->text) : 0;
        const size_t room   = c->id == kEntryName ? sizeof(EntryEdit::name) : sizeof(EntryEdit::number);
        // 8 is backspace and must pass even when the field is full. In the name field the 13th
        // character still goes in (12 + 1 < 14) and the 14th is refused (13 + 1 >= 14). A refused
        // key answers 1, so no other control gets it.
        if (ch != 8 && (modem_field_refuses(ch, length) || length + 1 >= room)) {
            return 1;
        }
        const int result = edit_box_proc(c, event);
        entry_update_ok(dialog_of(c));
        return result;
    }
    const int result = edit_box_proc(c, event);
    // Keys that arrive without a character can change the text as well, so OK is brought up to
    // date here too.
    if (event->type == kEventKeyDown) {
        entry_update_ok(dialog_of(c));
    }
    return result;
}

int entry_popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                // Reset at each opening, since the choice from the last popup would otherwise
                // carry over.
                entry_typing_field    = kEntryName;
                DialogControl* name   = find(dialog, kEntryName);
                DialogControl* number = find(dialog, kEntryNumber);
                if (name != nullptr) {
                    name->handler = &entry_field_proc;
                    edit_box_set_text(name, editing->name);
                }
                if (number != nullptr) {
                    number->handler = &entry_field_proc;
                    edit_box_set_text(number, editing->number);
                }
                entry_update_ok(dialog);
                if (DialogControl* ok = find(dialog, kEntryOk)) {
                    ok->flags |= kCtrlEnter;
                }
                break;
            }
            case kUserActivate:
                if (dialog_result == kEntryOk) {
                    // The texts are copied out before the close, while the controls still hold
                    // them; modem_new_entry reads them from its EntryEdit once the popup has
                    // ended.
                    control_get_text(find(dialog, kEntryName), editing->name, sizeof editing->name);
                    control_get_text(find(dialog, kEntryNumber), editing->number, sizeof editing->number);
                    dialog_close(dialog);
                    return 1;
                }
                break;
            default:
                break;
        }
    }
    return popup_common(dialog, event);
}

// The status popup of one dialling attempt.
void status_bar_draw(DialogControl* c, int x, int y, const DlgRect*) {
    uint32_t progress = 0, total = 0;
    {
        // Both numbers are copied under one lock so that they belong together, and the drawing
        // happens after the lock is released, so a provider is not held up by it.
        std::lock_guard<std::mutex> guard(dialling.lock);
        progress = dialling.progress;
        total    = dialling.total;
    }
    // A total of 0 means no progress is known yet, and no bar is drawn.
    if (total == 0) {
        return;
    }
    DlgRect r{static_cast<int16_t>(c->rect.left + x), static_cast<int16_t>(c->rect.top + y),
              static_cast<int16_t>(c->rect.right + x), static_cast<int16_t>(c->rect.bottom + y)};
    // Progress past the total is cut to it: 12 of 10 draws as 10 of 10.
    draw_skin_progress_bar(&r, total, std::min(progress, total));
}

// The popup's update routine. It closes the popup once the worker is done, with the result 1 by
// which modem_connect tells this from a close by the user; until then it carries new status to the
// controls.
void status_pass(DialogControl* dialog) {
    if (dialling.done.load(std::memory_order_acquire)) {
        dialog_result = 1;
        dialog_close(dialog);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(dialling.lock);
        if (dialling.status != dialling.shown) {
            std::snprintf(dialling.shown, sizeof dialling.shown, "%s", dialling.status.c_str());
            glue_set_control_text(dialog, kStatusText, dialling.shown);
        }
    }
    if (DialogControl* bar = find(dialog, kStatusBar)) {
        control_invalidate(bar);
    }
}

int status_popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                dialling.popup = dialog;
                glue_set_control_text(dialog, kStatusText, dialling.shown);
                if (DialogControl* bar = find(dialog, kStatusBar)) {
                    bar->draw = &status_bar_draw;
                }
                // The update routine is cleared again on kUserDestroy, before popup_common takes
                // the dialog apart, so no pass reaches controls that are going away.
                dialog->dialog.update = &status_pass;
                break;
            case kUserDestroy:
                dialog->dialog.update = nullptr;
                if (DialogControl* text = find(dialog, kStatusText)) {
                    text->text = nullptr;
                }
                dialling.popup = nullptr;
                break;
            default:
                break;
        }
    }
    return popup_common(dialog, event);
}

// The device popup: the names listed; OK takes the selected one.
struct DeviceEntry {
    uint32_t    id;
    std::string name;
    std::string description;
};
std::vector<DeviceEntry>* devices_shown = nullptr;
int                       device_chosen = -1;

int device_popup_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                if (DialogControl* list = find(dialog, kDeviceList)) {
                    // Added in the order of the vector, so the selected item's number serves as
                    // the index into devices in modem_choose_device.
                    for (const DeviceEntry& d : *devices_shown) {
                        list_box_add_item(list, d.name.c_str(), 0);
                    }
                    list_box_select(list, 0);
                }
                break;
            case kUserActivate:
                // The selection is read while the list still exists. On Cancel device_chosen keeps
                // the -1 that modem_choose_device set.
                if (dialog_result != kIdCancel) {
                    DialogControl* list = find(dialog, kDeviceList);
                    device_chosen       = list != nullptr ? list_box_get_selection(list) : -1;
                }
                break;
            default:
                break;
        }
    }
    return popup_common(dialog, event);
}

void device_sink(uint32_t id, const char* name, const char* description, void* user) {
    // Copies the strings, so the listing may reuse its buffers; null texts become empty ones.
    static_cast<std::vector<DeviceEntry>*>(user)->push_back(
        {id, name != nullptr ? name : "", description != nullptr ? description : ""});
}

void pause_ms(uint32_t ms) {
    glue_pause(ms);
}

}  // namespace

// --- the interface ---------------------------------------------------------------------------------------

void set_modem_provider(const ModemProvider* provider) {
    // The table is not copied: it has to outlive its use, including a join still running on the
    // worker thread.
    modem.provider = provider != nullptr ? provider : &kApiProvider;
}

void set_modem_store(PortSettings* s) {
    // The store is borrowed, not owned, and null selects the program's settings.
    modem.store = s;
}

bool modem_answer_mode() {
    return modem.answer_mode;
}

const std::vector<ModemEntry>& modem_phone_book() {
    return modem.book;
}

// Position is where the character would go: a space is refused only at the start.
bool modem_field_refuses(char ch, size_t position) {
    return (ch == ' ' && position == 0) ||
           (ch != '\0' && std::strchr(kModemRefusedCharacters, ch) != nullptr);
}

// Answers the number of the glue string for a failed join, or 0 for no message, as after a cancel.
// Unlisted errors, 0 among them, get string 81.
int modem_error_text(uint32_t error) {
    switch (error) {
        case 54:
            return 79;
        case 1204:
            return 80;
        case kNoNetwork:
            return 78;
        case 2250:
            return 77;
        case 0x85100079u:
            return 76;
        case kCancelled:
            return 0;
        default:
            return 81;
    }
}

void modem_status_update(const char* text, uint32_t progress, uint32_t total) {
    std::lock_guard<std::mutex> guard(dialling.lock);
    // Before the popup is up, the first text is held and later updates are dropped, progress
    // included. modem_connect empties the status, so each attempt starts by accepting one.
    if (dialling.popup == nullptr && !dialling.status.empty()) {
        return;
    }
    dialling.status   = text != nullptr ? text : "";
    dialling.progress = progress;
    dialling.total    = total;
}

void modem_find_waiting_game(DialogControl* dialog) {
    char     name[25]         = {};
    uint8_t  description[141] = {};
    uint32_t error            = 0;
    if (modem.provider->find_waiting_game(name, description, &error)) {
        std::memcpy(modem.waiting_name, name, sizeof modem.waiting_name);
        // A provider may fill all 25 bytes without a NUL, and the name is later used as a C
        // string.
        modem.waiting_name[sizeof modem.waiting_name - 1] = '\0';
        std::memcpy(modem.waiting_description, description, sizeof modem.waiting_description);
        if (!modem.answer_mode) {
            enter_answer_mode(dialog);
        }
    } else if (error == kNoNetwork) {
        leave_answer_mode(dialog);
    }
}

void modem_new_entry(DialogControl* dialog) {
    DialogControl* list = find(dialog, kBookList);
    if (list == nullptr) {
        return;
    }
    // Counts the items shown, so entries marked deleted do not fill the book.
    if (list_box_get_count(list) >= kPhoneBookEntries) {
        glue_popup_ok(glue_string(kTextBookFull));
        return;
    }
    EntryEdit  edit{};
    EntryEdit* outer     = editing;
    editing              = &edit;
    const int16_t result = run_modem_popup(kModemEntryFile, "pEntry.pcx", &entry_popup_callback);
    editing              = outer;
    // Checked again although OK is disabled while a field is empty: an entry needs both parts.
    if (result != kEntryOk || edit.name[0] == '\0' || edit.number[0] == '\0') {
        return;
    }
    int chosen = -1;
    for (size_t i = 0; i < modem.book.size(); ++i) {
        // Case is ignored and deleted entries are searched too, so "ann" finds "ANN" and a name
        // cannot appear twice through this popup.
        if (plat::ascii_iequal(modem.book[i].name, edit.name)) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    if (chosen >= 0) {
        ModemEntry& e = modem.book[static_cast<size_t>(chosen)];
        char        question[256];
        format_named_line(question, sizeof question, glue_string(kTextReplace), edit.name);
        // A deleted entry of that name is brought back without asking, since nothing the user can
        // see is replaced.
        if (!e.deleted && !glue_popup_ok_cancel(question)) {
            return;
        }
        std::snprintf(e.name, sizeof e.name, "%s", edit.name);
        std::snprintf(e.number, sizeof e.number, "%s", edit.number);
        e.deleted = false;
        make_text(e);
    } else {
        ModemEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", edit.name);
        std::snprintf(e.number, sizeof e.number, "%s", edit.number);
        make_text(e);
        // A full book of positions gives a deleted entry's place up, so no live entry falls past the last.
        if (modem.book.size() >= kPhoneBookEntries) {
            const auto gone = std::find_if(modem.book.rbegin(), modem.book.rend(),
                                           [](const ModemEntry& m) { return m.deleted; });
            if (gone != modem.book.rend()) {
                // A reverse iterator's base lies one past its element, so it is stepped on once
                // first: for the element at index 3, gone.base() is at 4 and
                // std::next(gone).base() at 3. The search runs from the back, so the last deleted
                // entry goes.
                modem.book.erase(std::next(gone).base());
            }
        }
        modem.book.insert(modem.book.begin(), e);
        chosen = 0;
    }
    // The argument is an index into the book, not an item number; the list is built anew because
    // the insertion moved all indexes.
    rebuild_list(dialog, chosen);
}

// Joins the selected entry's number or the waiting game, and answers whether the join worked. It
// returns only after the worker has ended, so one attempt at most uses the shared dialling state.
bool modem_connect(DialogControl* dialog) {
    DialogControl* list = find(dialog, kBookList);
    const int      item = list != nullptr ? list_box_get_selection(list) : kNoItem;
    if (item == kNoItem) {
        return false;
    }
    std::string number;
    if (modem.answer_mode) {
        number = modem.waiting_name;
    } else {
        const size_t entry = static_cast<size_t>(list_box_get_item_data(list, item));
        if (entry >= modem.book.size()) {
            return false;
        }
        number = modem.book[entry].number;
    }
    // The waiting-game look-up stays off the provider while the worker uses it.
    const bool had_timer = dialog_timer_exists(dialog, kWaitingTimer);
    dialog_kill_timer(dialog, kWaitingTimer);
    {
        // The state of the last attempt is cleared before the thread starts; a done left at true
        // would close the new popup on its first pass.
        std::lock_guard<std::mutex> guard(dialling.lock);
        dialling.status.clear();
        dialling.progress = 0;
        dialling.total    = 0;
        dialling.shown[0] = '\0';
    }
    dialling.done.store(false);
    dialling.result               = false;
    dialling.error                = 0;
    const ModemProvider* provider = modem.provider;
    // Number and provider are copied into the thread, so it depends on neither the book nor a
    // later set_modem_provider.
    std::thread          worker([provider, number] {
        uint32_t   error  = 0;
        const bool joined = provider->join(number.c_str(), &error);
        dialling.result   = joined;
        dialling.error    = joined ? 0 : error;
        dialling.done.store(true, std::memory_order_release);
    });
    const int16_t        closed = run_modem_popup(kModemStatusFile, "pStatus.pcx", &status_popup_callback);
    // The popup was closed by the user while the join still ran: the provider is told to stop
    // after a short pause. If done is already true there is nothing to cancel.
    if (closed != 1 && !dialling.done.load(std::memory_order_acquire)) {
        pause_ms(kPauseMs);
        provider->cancel();
    }
    // Must come before result and error are read and before the thread object goes out of scope,
    // which would end the program if it were still joinable. A join that succeeds despite the
    // cancel counts as a success.
    worker.join();
    if (had_timer && modem.answer_mode) {
        dialog_set_timer(dialog, kWaitingTimer, kWaitingMs, nullptr);
    }
    if (dialling.result) {
        if (modem.answer_mode) {
            // The description was stored by the look-up that found the game; a dialled game has
            // none yet, so the other branch looks for it.
            take_game_description(modem.waiting_description);
        } else {
            modem_find_waiting_game(dialog);
        }
        return true;
    }
    if (glue_screen == 20) {
        const int text = modem_error_text(dialling.error);
        if (text != 0) {
            glue_popup_ok(glue_string(text));
        }
    }
    return false;
}

// Answers whether the provider is ready for use. With one device there is no question: it is
// configured straight away.
bool modem_choose_device(uint32_t provider) {
    std::vector<DeviceEntry> devices;
    modem.provider->list_devices(provider, &device_sink, &devices);
    if (devices.empty()) {
        // An empty list is a failure only for the modem; other providers go on without a device.
        if (provider == kProviderModem) {
            glue_popup_ok(glue_string(kTextNoDevice));
            return false;
        }
        return true;
    }
    size_t chosen = 0;
    if (devices.size() > 1) {
        devices_shown = &devices;
        device_chosen = -1;
        const int16_t result =
            run_modem_popup(provider == kProviderAppleTalk ? kModemZoneFile : kModemListFile, "pSelect.pcx",
                            &device_popup_callback);
        devices_shown = nullptr;
        // device_chosen is still -1 when nothing was selected, and the upper check keeps the index
        // inside the vector.
        if (result == kIdCancel || result == 3 || device_chosen < 0 ||
            device_chosen >= static_cast<int>(devices.size())) {
            return false;
        }
        chosen = static_cast<size_t>(device_chosen);
    }
    if (!modem.provider->configure_device(provider, devices[chosen].id)) {
        glue_popup_ok(glue_string(kTextDeviceFailed));
        return false;
    }
    return true;
}

int modem_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                modem.dialog = dialog;
                glue_slide_in_begin(dialog, kSlides, 4, 0);
                glue_dialog_init(dialog, kHandlers, 13, nullptr);
                break;
            case kUserInit:
                glue_set_control_text(dialog, kCaptionLabel, glue_string(kTextCaption));
                // Disabled until the look-up or load_book, through follow_list, finds something to
                // connect to.
                control_disable(find(dialog, kConnectButton));
                control_disable(find(dialog, kDeleteButton));
                // Cleared before the look-up, because a true value left by an earlier visit would
                // stop enter_answer_mode from filling the list.
                modem.answer_mode = false;
                modem_find_waiting_game(dialog);
                if (modem.answer_mode) {
                    control_disable(find(dialog, kNewButton));
                    control_disable(find(dialog, kDeleteButton));
                } else {
                    load_book(dialog);
                }
                glue_dialog_activate(dialog);
                break;
            case kUserTimer:
                if (event->value == kWaitingTimer) {
                    modem_find_waiting_game(dialog);
                    return 1;
                }
                break;
            // Returning 1 in a case keeps the screen open; leaving the inner switch starts the
            // slide out. Create has no case of its own and leaves through the default.
            case kUserActivate:
                switch (dialog_result) {
                    case kConnectButton:
                        if (!modem_connect(dialog)) {
                            return 1;
                        }
                        break;
                    case kCancelButton:
                        if (modem.answer_mode && !glue_popup_ok_cancel(glue_string(kTextLeaveAnswer))) {
                            return 1;
                        }
                        break;
                    case kNewButton:
                        modem_new_entry(dialog);
                        return 1;
                    case kDeleteButton: {
                        DialogControl* list = find(dialog, kBookList);
                        const int      item = list != nullptr ? list_box_get_selection(list) : kNoItem;
                        if (item == kNoItem || modem.answer_mode ||
                            !glue_popup_ok_cancel(glue_string(kTextDelete))) {
                            return 1;
                        }
                        const size_t entry = static_cast<size_t>(list_box_get_item_data(list, item));
                        if (entry < modem.book.size()) {
                            // Only marked, so the book indexes held by the other items stay right;
                            // save_book removes the value when the screen closes.
                            modem.book[entry].deleted = true;
                        }
                        list_box_remove_item(list, item);
                        // The item above the removed one is selected: removing item 2 selects 1,
                        // and removing item 0 selects the new item 0. An empty list selects none.
                        list_box_select(list,
                                        list_box_get_count(list) == 0 ? kNoItem : std::max(item - 1, 0));
                        follow_list(dialog);
                        return 1;
                    }
                    default:
                        break;
                }
                glue_slide_out_begin(dialog);
                return 1;
            case kUserDestroy:
                pause_ms(kPauseMs);
                // Stopped before the list is cleared and the book saved, so no look-up can refill
                // them during the teardown.
                dialog_kill_timer(dialog, kWaitingTimer);
                if (DialogControl* list = find(dialog, kBookList)) {
                    list_box_clear(list);
                }
                if (DialogControl* label = find(dialog, kCaptionLabel)) {
                    label->text = nullptr;
                }
                save_book();
                modem.dialog = nullptr;
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

// Runs the screen and turns the button that ended it into the next glue_screen; any other result
// gives 0. The value is set before glue_screen_leave is called.
void glue_modem() {
    const int result = glue_run_screen(kModemFile, "modem screen", &modem_callback);
    switch (result) {
        case kConnectButton:
            glue_screen = 3;
            break;
        case kCancelButton:
            glue_screen = 2;
            break;
        case kCreateButton:
            glue_screen = 11;
            break;
        default:
            glue_screen = 0;
            break;
    }
    glue_screen_leave();
}
