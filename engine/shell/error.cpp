/*
 * Turns a fatal error raised in the program into a report and a process end with code 1, and turns
 * error numbers into readable text. A listener placed during static initialisation receives the
 * error and picks one of two non-returning paths, with or without a code. Both put the message in
 * one shared buffer, print and report it, leave the network game, and finish in fatal_exit. Which
 * thread failed matters throughout: sound is stopped and exit callbacks run only on the main
 * thread. The machine checks' questions are answered here too, by logging them and going on.
 */
#include "shell/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/error_log.h"
#include "base/exit_callbacks.h"
#include "base/globals_map.h"
#include "base/local_player.h"
#include "net/netapi.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "port/base/port_error.h"
#include "port/base/port_version.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_startup_log.h"
#include "port/svc/svc_crash.h"
#include "shell/appexi.h"
#include "sound/snd.h"

namespace {

constexpr uint32_t kEngineErrorCode = 0xE0520010u;

// Static storage keeps the pointer given out by last_fatal_text valid. It is empty until a fatal
// error arrives, and a later one overwrites it.
char g_fatal_text[512];

// Entries are matched on the whole 32-bit code by a linear search, so their order is free, and a
// code left out of a table costs only its name: error_code_text then prints the number.
struct CodeName {
    uint32_t    code;
    const char* name;
};

// DirectSound and DirectDraw results, by the numbers of those interfaces.
const CodeName kSoundCodes[] = {
    {0x8878000A, "DSERR_ALLOCATED"},          {0x8878001E, "DSERR_CONTROLUNAVAIL"},
    {0x88780032, "DSERR_INVALIDCALL"},        {0x88780046, "DSERR_PRIOLEVELNEEDED"},
    {0x88780064, "DSERR_BADFORMAT"},          {0x88780078, "DSERR_NODRIVER"},
    {0x88780082, "DSERR_ALREADYINITIALIZED"}, {0x88780096, "DSERR_BUFFERLOST"},
};

const CodeName kDrawCodes[] = {
    {0x88760005, "DDERR_ALREADYINITIALIZED"},
    {0x8876000A, "DDERR_CANNOTATTACHSURFACE"},
    {0x88760014, "DDERR_CANNOTDETACHSURFACE"},
    {0x88760028, "DDERR_CURRENTLYNOTAVAIL"},
    {0x88760037, "DDERR_EXCEPTION"},
    {0x8876005F, "DDERR_INCOMPATIBLEPRIMARY"},
    {0x88760078, "DDERR_INVALIDMODE"},
    {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
    {0x88760096, "DDERR_INVALIDRECT"},
    {0x887600A0, "DDERR_LOCKEDSURFACES"},
    {0x887600DE, "DDERR_NODIRECTDRAWSUPPORT"},
    {0x887600E1, "DDERR_NOEXCLUSIVEMODE"},
    {0x887600FF, "DDERR_NOTFOUND"},
    {0x8876017C, "DDERR_OUTOFVIDEOMEMORY"},
    {0x88760183, "DDERR_PALETTEBUSY"},
    {0x887601AE, "DDERR_SURFACEBUSY"},
    {0x887601B3, "DDERR_CANTLOCKSURFACE"},
    {0x887601C2, "DDERR_SURFACELOST"},
    {0x887601FE, "DDERR_UNSUPPORTEDFORMAT"},
    {0x88760219, "DDERR_VERTICALBLANKINPROGRESS"},
    {0x8876021C, "DDERR_WASSTILLDRAWING"},
    {0x88760231, "DDERR_INVALIDDIRECTDRAWGUID"},
    {0x88760232, "DDERR_DIRECTDRAWALREADYCREATED"},
    {0x88760233, "DDERR_NODIRECTDRAWHW"},
    {0x88760234, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {0x88760235, "DDERR_NOEMULATION"},
    {0x88760239, "DDERR_NOHWND"},
    {0x8876023A, "DDERR_HWNDSUBCLASSED"},
    {0x8876023B, "DDERR_HWNDALREADYSET"},
    {0x8876023C, "DDERR_NOPALETTEATTACHED"},
    {0x8876023D, "DDERR_NOPALETTEHW"},
    {0x88760245, "DDERR_EXCLUSIVEMODEALREADYSET"},
    {0x88760249, "DDERR_CANTCREATEDC"},
    {0x8876024A, "DDERR_NODC"},
    {0x8876024B, "DDERR_WRONGMODE"},
    {0x8876024D, "DDERR_NOTPALETTIZED"},
    {0x8876024E, "DDERR_UNSUPPORTEDMODE"},
};

// Before the engine records its main thread, the only thread that can end the program is the first one.
bool is_main_thread() {
    uint32_t id = main_thread_id();
    return id == 0 || plat::current_thread_id() == id;
}

// Runs after the report and before fatal_exit. The network game is left on whichever thread
// failed, but the sound device is left alone when that is not the main thread.
void fatal_clean_up() {
    netapi_leave_game(3);
    netapi_reset();
    if (is_main_thread()) {
        stop_sound_device();
    }
}

void report_fatal_message(const char* message) {
    if (startup_in_progress()) {
        startup_log().report_failure("1.17's error", message);
    } else {
        write_crash_report(kEngineErrorCode, std::string("1.17's error: ") + message);
    }
}

}  // namespace

//======================================================================================================
// Threads and fatal errors
//======================================================================================================
void record_main_thread() {
    record_main_thread_id();
    install_crash_handlers();
}

// The id is kept in the classic globals, not in a variable of this file; is_main_thread relies on
// it reading 0 until it has been recorded.
uint32_t main_thread_id() {
    return classic_u32(kMainThreadIdGlobal);
}

const char* last_fatal_text() {
    return g_fatal_text;
}

namespace {

// The program's report of a fatal error of any folder (base/fatal_error.h), placed before main.
[[noreturn]] void stop_with_text(const char* text) {
    // The text arrives already formatted, so it goes through "%s" here and below; a percent sign
    // in a file name would otherwise be read as a conversion.
    format_text(g_fatal_text, sizeof g_fatal_text, "%s", text);
    begin_error_log_entry();
    write_error_log("%s", g_fatal_text);
    write_error_log("\r\n");
    // The log is closed before reporting and clean-up, so the entry does not depend on those steps
    // finishing.
    close_error_log(true);
    std::fprintf(stderr, "Vantrell stopped: %s\n", g_fatal_text);
    report_fatal_message(g_fatal_text);
    fatal_clean_up();
    fatal_exit();
}

// Joins the message and the code's text with a line break: "Marrdat.mpq" with code 2 gives the
// file name on the first line and the text for 2 on the second. Unlike stop_with_text, it writes
// no error log entry itself.
[[noreturn]] void stop_with_code(const char* text, uint32_t code) {
    char code_text[256];
    error_code_text(code, code_text, sizeof code_text);
    format_text(g_fatal_text, sizeof g_fatal_text, "%s\n%s", text, code_text);
    std::fprintf(stderr, "Vantrell stopped: %s\n", g_fatal_text);
    report_fatal_message(g_fatal_text);
    fatal_clean_up();
    // During start-up the failure has already gone to the start-up log's own report, so a window
    // appears only afterwards. It comes after the clean-up, so the network game has been left
    // before the player sees it.
    if (!startup_in_progress()) {
        show_error_window("Vantrell", g_fatal_text, std::string(), std::string());
    }
    fatal_exit();
}

// The constant exists for its initialiser, which registers the listener before main; the comma
// expression makes it true whatever listen returns. Neither stop function returns, so the coded
// case cannot fall through to the plain one.
[[maybe_unused]] const bool kFatalErrorHeard =
    (fatal_error_reached.listen(FatalErrorReachedPlace::shell,
                                [](const FatalErrorReached& stop, void*) {
                                    if (stop.has_code) {
                                        stop_with_code(stop.text, stop.code);
                                    }
                                    stop_with_text(stop.text);
                                }),
     true);

}  // namespace

void fatal_exit() {
    if (is_main_thread()) {
        run_exit_callbacks(1);
    }
    log_program_end(1);
    plat::terminate_process(1);
}

//======================================================================================================
// error_code_text
//======================================================================================================
char* error_code_text(uint32_t code, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return buffer;
    }
    buffer[0]         = '\0';
    // Drops the top three bits and the low 16, leaving the number's family: 0x88780078 gives
    // 0x08780000, and the table then names it DSERR_NODRIVER. The tables compare the full code, so
    // 0x08780078 reaches the same branch but ends as "DSERR unknown 0x8780078".
    uint32_t facility = code & 0x1FFF0000u;
    if (facility == 0x08780000u) {
        for (const CodeName& c : kSoundCodes) {
            if (c.code == code) {
                format_text(buffer, size, "%s", c.name);
                return buffer;
            }
        }
        format_text(buffer, size, "DSERR unknown 0x%x", code);
        return buffer;
    }
    if (facility == 0x08760000u) {
        for (const CodeName& c : kDrawCodes) {
            if (c.code == code) {
                format_text(buffer, size, "%s", c.name);
                return buffer;
            }
        }
        format_text(buffer, size, "DDERR unknown 0x%x", code);
        return buffer;
    }
    if (facility == 0x06170000u) {
        format_text(buffer, size, "MMSYS error 0x%x", code);
        return buffer;
    }
    // The base library's own codes first, then the system's texts of its error numbers.
    std::string system_text;
    char        library_text[256];
    if (kovel_error_text(code, library_text, sizeof library_text) != 0 && library_text[0] != '\0') {
        system_text = library_text;
    } else if (code > 0 && code < 4096) {
        // This form of strerror_r returns the text's address, which need not be scratch, so only
        // the returned pointer is used. Its "Unknown error" placeholder is rejected in favour of
        // the hexadecimal form below. A code outside 1 to 4095 never gets here: 5000, if the
        // library has no text for it, becomes "unknown error 0x00001388".
        char        scratch[256];
        const char* text = ::strerror_r(static_cast<int>(code), scratch, sizeof scratch);
        if (text != nullptr && std::strncmp(text, "Unknown error", 13) != 0) {
            system_text = text;
        }
    }
    if (!system_text.empty()) {
        format_text(buffer, size, "%s", system_text.c_str());
    } else {
        format_text(buffer, size, "unknown error 0x%08x", code);
    }
    // Library and system texts may end in line breaks, which would spoil the joined message. Text
    // ending in "\r\n" loses both characters, and the n > 0 test stops the loop on an empty
    // buffer.
    size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) {
        buffer[--n] = '\0';
    }
    return buffer;
}

//======================================================================================================
// The machine checks' questions
//======================================================================================================
// The question dialogs belong to the classic dialog layer. Until it can show them the answer is the one
// the built-in dialogs give in quiet mode, "go on", and the question is logged so that it is never silent.
static bool ask_go_on(const char* question) {
    startup_log_line("question", std::string(question) + "; no dialog can ask it here, so the start goes on");
    return true;
}

// With 50 the logged question starts "little free disk space: 50 M". The temporary string lives
// until ask_go_on returns, so passing its c_str is enough.
bool ask_low_disk(int free_megabytes) {
    return ask_go_on(("little free disk space: " + std::to_string(free_megabytes) + " M").c_str());
}

bool ask_old_processor() {
    return ask_go_on("the processor is older than the game needs");
}

bool ask_little_memory() {
    return ask_go_on("less memory than the game needs");
}

bool ask_little_virtual_memory() {
    return ask_go_on("less virtual memory than the game needs");
}

namespace {

// The program's end closes the error log, and the start-up log's last line gives the code.
void close_logs_at_end(const ProgramEnding& ending, void*) {
    close_error_log(true);
    log_program_end(ending.exit_code);
}
[[maybe_unused]] const bool kProgramEndingListenerPlaced =
    (program_ending.listen(ProgramEndingPlace::shell, close_logs_at_end), true);

}  // namespace
