// The modem screen (screen 20 of the menu loop): a phone book of up to ten entries kept in the settings
// store, dialling an entry, answering a game that calls in, and creating a game; and beside it the device
// choice that every provider start runs. The program's network API lists only the local-network provider,
// which has no devices, so its start never shows the device popup and the connection screen never leads
// here; the screen runs over whatever provider the caller gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DialogControl;
struct DialogEvent;
class PortSettings;

inline constexpr const char* kModemFile        = "rez\\gluModem.bin";
inline constexpr const char* kModemEntryFile   = "rez\\gluModemEntry.bin";
inline constexpr const char* kModemStatusFile  = "rez\\gluModemStatus.bin";
inline constexpr const char* kModemListFile    = "rez\\gluModemList.bin";
inline constexpr const char* kModemZoneFile    = "rez\\gluATZoneList.bin";
inline constexpr int         kPhoneBookEntries = 10;
// Characters the name and number fields refuse (a blank too, as a field's first character).
inline constexpr const char* kModemRefusedCharacters = "\\/|&+^?";

// One phone book entry: its display text (name, the alignment code 18, number), name, number and whether
// it was deleted (its position stays taken until the book is saved).
struct ModemEntry {
    char text[36]   = {};
    char name[14]   = {};
    char number[21] = {};
    bool deleted    = false;
};

// The provider's side the screen uses: the program's network API by default; tests give a scripted one.
struct ModemProvider {
    // The devices a provider lists (the callback takes an id, a name and a description each).
    using DeviceSink = void (*)(uint32_t id, const char* name, const char* description, void* user);
    bool (*list_devices)(uint32_t provider, DeviceSink sink, void* user);
    bool (*configure_device)(uint32_t provider, uint32_t device);
    // A game waiting for an answer: true with its name (24 characters) and its 141-byte description;
    // false with the provider's error (1222: no network) when none is listed.
    bool (*find_waiting_game)(char* name, uint8_t* description, uint32_t* error);
    // Dials (or answers) the number; runs on the modem's worker thread. False with the provider's error.
    bool (*join)(const char* number, uint32_t* error);
    // The status popup's Cancel: the provider gives up dialling.
    void (*cancel)();
};
void set_modem_provider(const ModemProvider* provider);
// The store the phone book lives in (the program's settings by default; null restores it).
void set_modem_store(PortSettings* store);

void glue_modem();
int  modem_callback(DialogControl* dialog, DialogEvent* event);

/*
==========
modem_choose_device

The device choice of a provider start: the provider's devices listed; none is fine except for "MODM" (a
notice, false); one is used; several are offered in a popup (Cancel: false). The chosen device configures the
provider (a failure: a notice, false).
==========
*/
bool modem_choose_device(uint32_t provider);
// modem_status_update: the provider's dialling status (any thread); shown only while the status popup is
// open.
void modem_status_update(const char* text, uint32_t progress, uint32_t total);

// The screen's own steps, for tests.
bool modem_connect(DialogControl* dialog);
void modem_new_entry(DialogControl* dialog);
void modem_find_waiting_game(DialogControl* dialog);
bool modem_answer_mode();
// The phone book as the screen holds it (deleted entries included).
const std::vector<ModemEntry>& modem_phone_book();
// modem_field_refuses: whether a name or number field refuses this character at this position.
bool modem_field_refuses(char ch, size_t position);
// modem_error_text: the glue string shown for a provider's dialling error (0: nothing, a cancel).
int modem_error_text(uint32_t error);
