/*
 * Holds at most one language library at a time, parsed as a resource file, and answers from it for
 * the language id, accelerator tables and dialog texts. Loading replaces the held reader and
 * publishes library_resources and library_language_id along with it; unloading sets both back to
 * none and the default. Accelerator lookups fall through to built-in tables when the library has
 * no answer. run_classic_dialog turns a dialog template into a message box, or hands over to the
 * built-in warnings, and treats a missing answer as fatal.
 */
#include "shell/language_library.h"

#include "dialogs/dlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/message_box.h"
#include "port/data/port_builtin.h"
#include "port/formats/port_pe_resources.h"
#include "port/start/port_startup_log.h"
#include "shell/error.h"

namespace {

// Owns the reader. library_resources is a plain pointer to the same object, so each reset here
// must also clear that pointer, or it would dangle.
std::unique_ptr<PortPeResources> library;
uint32_t                         library_error = 0;

// Accelerator flags, as the resource format stores them.
constexpr uint16_t kAccelVirtualKey = 0x01;
constexpr uint16_t kAccelNoInvert   = 0x02;
constexpr uint16_t kAccelShift      = 0x04;
constexpr uint16_t kAccelLast       = 0x80;

// A name or ordinal field of a dialog template; false when it runs past the end.
bool skip_name(const uint8_t* d, uint32_t size, uint32_t* at, std::string* text, int* ordinal) {
    if (*at + 2 > size) {
        return false;
    }
    const uint16_t first = static_cast<uint16_t>(d[*at] | d[*at + 1] << 8);
    // 0xFFFF marks an ordinal in the next word: FF FF 80 00 gives 0x80 and takes 4 bytes. The text
    // is left untouched then, just as the ordinal is for a string.
    if (first == 0xFFFF) {
        if (*at + 4 > size) {
            return false;
        }
        if (ordinal != nullptr) {
            *ordinal = d[*at + 2] | d[*at + 3] << 8;
        }
        *at += 4;
        return true;
    }
    // Otherwise the field is UTF-16 up to a zero unit. An empty name is that zero alone, so the
    // loop stops at once and the field takes 2 bytes.
    uint32_t end = *at;
    while (end + 2 <= size && (d[end] | d[end + 1]) != 0) {
        end += 2;
    }
    // The loop ends at a terminator or at the end of the data; this tells the two apart, so an
    // unterminated string fails.
    if (end + 2 > size) {
        return false;
    }
    if (text != nullptr) {
        *text = utf16_to_utf8(d + *at, (end - *at) / 2);
    }
    *at = end + 2;
    return true;
}

// The language a library names in its string 3, in hexadecimal; the default without a library or a
// number there.
uint16_t language_of(const PortPeResources* resources) {
    std::string text;
    if (resources == nullptr || !resources->string_resource(3, &text) || text.empty()) {
        return kDefaultLanguageId;
    }
    text.resize(std::min<size_t>(text.size(), 15));
    char*               end = nullptr;
    // "409" reads as 0x409, which is 1033. No digits, zero or a value above 0xFFFF gives the
    // default, while text after valid digits is ignored.
    const unsigned long id  = std::strtoul(text.c_str(), &end, 16);
    return end == text.c_str() || id == 0 || id > 0xFFFF ? kDefaultLanguageId : static_cast<uint16_t>(id);
}

}  // namespace

bool load_language_library_file(const char* path) {
    // The old library goes before the new path is looked at, so a failed load leaves no library,
    // not the previous one.
    library.reset();
    library_resources   = nullptr;
    library_language_id = kDefaultLanguageId;
    if (path == nullptr || !plat::file_exists(plat::classic_to_native(path))) {
        library_error = kLibraryNotFound;
        return false;
    }
    auto        reader = std::make_unique<PortPeResources>();
    std::string error;
    if (!reader->open_file(plat::classic_to_native(path), &error)) {
        library_error = kLibraryBadFormat;
        return false;
    }
    library             = std::move(reader);
    library_resources   = library.get();
    library_error       = 0;
    library_language_id = language_of(library.get());
    return true;
}

// library_error is left alone, so it still tells how the last load went.
void unload_language_library(uint8_t) {
    library.reset();
    library_resources   = nullptr;
    library_language_id = kDefaultLanguageId;
}

bool language_library_loaded() {
    return library != nullptr;
}

uint32_t language_library_error() {
    return library_error;
}

uint16_t language_id() {
    return library_language_id;
}

uint32_t locale_code_of_language(uint32_t language) {
    auto code = [](const char* four) {
        // The first letter lands in the highest byte: "enUS" becomes 0x656E5553.
        return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
               uint32_t(uint8_t(four[2])) << 8 | uint32_t(uint8_t(four[3]));
    };
    // Each pair is a primary language and the same with sublanguage 1 in the bits from 10 up: 1033
    // is 1024 + 9. Another sublanguage, such as 2057 (2048 + 9), gives 0.
    switch (language) {
        case 7:
        case 1031:
            return code("deDE");
        case 9:
        case 1033:
            return code("enUS");
        case 10:
        case 1034:
            return code("esES");
        case 12:
        case 1036:
            return code("frFR");
        case 16:
        case 1040:
            return code("itIT");
        case 22:
        case 1046:
            return code("ptBR");
        default:
            return 0;
    }
}

const uint8_t* load_accelerator_resource(int number, uint32_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    if (library != nullptr && number >= 0) {
        uint32_t       bytes = 0;
        const uint8_t* data  = library->view(PePortKey::of(kPeResourceAccelerator),
                                             PePortKey::of(static_cast<uint32_t>(number)), &bytes);
        // An empty resource counts as missing, so the built-in tables get their turn.
        if (data != nullptr && bytes > 0) {
            if (size != nullptr) {
                *size = bytes;
            }
            return data;
        }
    }
    if (builtin_files_enabled()) {
        const uint8_t* data = builtin_accelerators(number, size);
        if (data != nullptr) {
            return data;
        }
    }
    if (number == 113) {
        return static_cast<const uint8_t*>(builtin_accelerator_table(113, size));
    }
    return nullptr;
}

// The program embeds no resource files in its binary: the icons, cursors and dialogs the classic program
// kept there come from the built-in files, so every resource of the program's own module is none.
const uint8_t* load_resource_data(void* module, int number, int type, uint32_t* size) {
    (void)module;
    (void)number;
    (void)type;
    if (size != nullptr) {
        *size = 0;
    }
    return nullptr;
}

// Appends to out's text and buttons without clearing them, and may have filled part of it before
// returning false, so pass a fresh object and drop it on failure.
bool read_dialog_template(const uint8_t* d, uint32_t size, ClassicDialogText* out) {
    if (d == nullptr || size < 18 || ((d[0] | d[1] << 8) == 1 && (d[2] | d[3] << 8) == 0xFFFF)) {
        return false;  // too short, or the extended form, which no classic library uses
    }
    const uint32_t style = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    const int      items = d[8] | d[9] << 8;
    uint32_t       at    = 18;
    // The three fields are the menu, the window class and the caption; the first two are walked
    // over just to find where the third starts.
    if (!skip_name(d, size, &at, nullptr, nullptr) || !skip_name(d, size, &at, nullptr, nullptr) ||
        !skip_name(d, size, &at, &out->caption, nullptr)) {
        return false;
    }
    if (style & 0x40) {  // a font: its size and face
        at += 2;
        if (!skip_name(d, size, &at, nullptr, nullptr)) {
            return false;
        }
    }
    for (int i = 0; i < items; ++i) {
        // Each item starts on a 4-byte boundary counted from the template's start: 45 moves up to
        // 48, and 48 stays.
        at = (at + 3) & ~3u;
        if (at + 18 > size) {
            return false;
        }
        const int   id    = d[at + 16] | d[at + 17] << 8;
        int         klass = 0;
        std::string title;
        at += 18;
        if (!skip_name(d, size, &at, nullptr, &klass) || !skip_name(d, size, &at, &title, nullptr) ||
            at + 2 > size) {
            return false;
        }
        // Skips the item's creation data, a byte count and that many bytes. A count that leads
        // past the end is caught by the next item's size check.
        at += 2 + static_cast<uint32_t>(d[at] | d[at + 1] << 8);
        // 0x80 is the button class and 0x82 static text. A class given by name leaves klass at 0,
        // so that item is passed over.
        if (klass == 0x80) {
            out->buttons.emplace_back(id, title);
        } else if (klass == 0x82 && !title.empty()) {
            out->text += (out->text.empty() ? "" : "\n") + title;
        }
    }
    return true;
}

int run_classic_dialog(int number, ClassicDialogProc procedure, intptr_t parameter) {
    const bool starting = startup_in_progress();
    if (starting) {
        log_startup_step("dialog", "1.17's dialog %d asks the player", number);
    }
    startup_pause(true);
    int answer = -1;
    // This path does not call the procedure; the parameter reaches the warnings as decimal text.
    if (builtin_files_enabled() || library == nullptr) {
        const std::string text = std::to_string(parameter);
        answer                 = show_startup_warnings(number, text.c_str());
    } else {
        uint32_t          size = 0;
        const uint8_t*    data = library->view(PePortKey::of(kPeResourceDialog),
                                               PePortKey::of(static_cast<uint32_t>(number)), &size);
        ClassicDialogText shown;
        if (data != nullptr && read_dialog_template(data, size, &shown)) {
            std::vector<plat::BoxButton> buttons;
            for (const auto& [id, title] : shown.buttons) {
                // buttons.empty() is read before the push, so it is true for the first button
                // alone. The last one later gets the escape key; a single button has both.
                buttons.push_back({id, title, buttons.empty(), false});
            }
            if (buttons.empty()) {
                buttons.push_back({1, "OK", true, true});
            } else {
                buttons.back().escape_key = true;
            }
            // The procedure gets the opening message before the box and the command after it, both
            // with a null window. Without an answer the command is not sent.
            if (procedure != nullptr) {
                procedure(nullptr, kDialogInitMessage, 0, parameter);
            }
            answer = plat::show_message_box(plat::BoxKind::warning, shown.caption, shown.text, buttons);
            if (answer != -1 && procedure != nullptr) {
                procedure(nullptr, kDialogCommandMessage, static_cast<uintptr_t>(answer), 0);
            }
        }
    }
    // The pause ends before the check for -1, so it is lifted on the fatal path too.
    startup_pause(false);
    if (starting) {
        log_startup_step("dialog", "1.17's dialog %d answered %d", number, answer);
    }
    if (answer == -1) {
        fatal_errorf("GdsDialogBoxParam: %d", number);
    }
    return answer;
}
