// The launch options: the command line read once into one record that every part of the program reads and
// nobody changes, with the folders that follow from it (program folder, data folder, maps folders) and the
// small path services built on them.
//
// Everything the program writes goes below the data folder: `--data` when given, else "Data/" beside the
// program ("Vantrell/" when the program lies inside a Vividset install, which has ".build.info"). Check runs
// (`--mod-check`, `--mode-roll`) write into a tool folder inside it, so that their logs never mix with a
// player's. Words the parser does not take are left, verbatim, for the engine's classic command line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/svc/svc_missing.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_start_hooks.h"

// The options table: the parse takes the words it lists and `--help` prints them, from one place.
enum class LaunchOptionKind : uint8_t {
    kValued,       // a value after "=" or in the next word
    kSecondValue,  // a value and an optional second one that does not begin with "-"
    kFlag,         // the whole word, no value
    kFixed,        // the bare word gives a fixed value, "NAME=" the rest
    kMaps,         // valued, into the next free maps folder
    kTool,         // a tool mode run before the start; taken here so that it is no unknown option
};
enum class LaunchOptionGroup : uint8_t {
    kInstall,
    kDirectStart,
    kReplays,
    kWindow,
    kTools,
    kProgram,
    kHidden
};

struct LaunchOptionSpec {
    const char*       name;
    LaunchOptionKind  kind;
    LaunchOptionGroup group;
    const char*       value_hint;  // "" for a flag
    const char*       help;        // one line
    std::string LaunchOptions::*text;
    bool LaunchOptions::*flag;
    size_t               limit;
    const char*          bare_value = "";  // what the bare word gives (kFixed)
};

// The table in the parse's order.
std::span<const LaunchOptionSpec> launch_option_table();

// An option that waits for a subsystem still to come: its name and the subsystem it waits for, as the
// README's list of what is still to come names it. Given, it ends the program with kExitNotBuilt
// (port_main.h).
struct WaitingOption {
    const char* name;
    NotBuilt    subsystem;
    const char* subsystem_name;
};
std::span<const WaitingOption> waiting_option_table();
// The row of the option, or null when it is built.
const WaitingOption* waiting_option(std::string_view name);

// One word of a command line as the parse takes it.
struct LaunchWord {
    const LaunchOptionSpec* option = nullptr;       // null: a word the table does not take
    std::string             text;                   // the word, without its quotes
    std::string             value;                  // its value, when the option takes one
    bool                    value_missing = false;  // a valued option as the line's last word
};
// launch_words: the words after the program's path, up to and with the first tool mode: the words after
// a tool mode are the tool's own, whatever they look like.
std::vector<LaunchWord> launch_words(std::string_view command_line);
// launch_value_problem: what is wrong with the first option whose value is missing or not of its form
// ("--seed abc"), as one line without the program's name; empty when every value reads.
std::string launch_value_problem(const std::vector<LaunchWord>& words);
// The first tool mode among the arguments (the program's path first): its index, 0 when there is none.
size_t tool_mode_index(const std::vector<std::string>& args);
// is_terminal_tool_option: the option runs a tool whose whole answer goes to a terminal (a tool mode, or a
// tool that takes a report file after its value), never a shown program.
bool is_terminal_tool_option(std::string_view name);
// What `--help` prints: the options grouped, one line each.
std::string launch_options_help();
// What `--version` prints: the release, its build number, the compiler and the build type.
std::string program_version_text();

// The words of a command-line text, one at a time. A word ends at a blank or tab outside double quotes; the
// quotes switch the quoted state and are not part of the word.
class CommandWords {
public:
    explicit CommandWords(std::string_view line) : line_(line) {}

    struct Word {
        std::string_view raw;   // the word as written, quotes included
        std::string_view lead;  // the blanks and tabs before it
        std::string      text;  // without its quotes, whole (callers cut it to their limit)
    };

    // The next word, or nothing at the end of the line.
    std::optional<Word> next();
    // The next word without taking it.
    std::optional<Word> peek() const;

private:
    std::string_view line_;
    size_t           pos_ = 0;
};

//======================================================================================================
// parse_launch_options
//   Fills the record and the classic command line from a command-line text whose first word is the
//   program's path. Never fails: untaken words go to the classic command line, missing values are empty.
//======================================================================================================
void parse_launch_options(std::string_view command_line, std::string& classic_command,
                          LaunchOptions& options);

//======================================================================================================
// match_option
//   True when the word is the option (its name in any case, then the word's end or "="); the value is then
//   in out: the rest after "=", or the next word, which is consumed from the cursor.
//======================================================================================================
bool match_option(const std::string& word, std::string_view name, CommandWords& cursor, std::string& out,
                  size_t limit = kOptionTextLimit);

// Takes the room key, room password and child token from the environment (removing them from it, so that
// this process's own children never inherit them) into the record, as a parent hands them to its child.
void take_room_secrets_from_environment(LaunchOptions& options);

// Everything the start-up works out from a command line and the program's folder.
struct LaunchSetup {
    LaunchOptions options;
    std::string   classic_command;
    std::string   program_folder;  // with its trailing separator
    std::string   data_subfolder;  // "Data/" or "Vantrell/"
    std::string   data_folder;     // full path with a trailing separator

    // The data folder, the tool folder of a check run, then the name; the name itself when too long.
    std::string data_path(std::string_view name) const;
    // The folders as port/base keeps them for the folders below the start.
    StartFolders folders() const;
};

//======================================================================================================
// make_launch_setup
//   Parses, takes the environment's secrets, makes paths full, fixes the data folder (creating it) and
//   moves an older "Vantrell" data folder beside the program into it. The program's own one-time build.
//   default_data_folder, when given, is the data folder used when the command line names none, in place
//   of the one beside the program.
//======================================================================================================
LaunchSetup make_launch_setup(std::string_view command_line, const std::string& program_folder,
                              std::string_view default_data_folder = {});

// --- the process's one record ----------------------------------------------------------------------------
// build_launch_options: the start's first step, once the command line is known to read: the process's
// record from its command line, with the data folder made, set with its `--maps` folders in port/base's
// records (get_launch_options and maps_folders of port/base/port_launch_record.h) and its folders in
// port/base/port_start_hooks.h's, for the folders below.
bool build_launch_options();
// Points this process's data folder at another folder, so that each test writes only into its own; the
// process's record is made around it when it does not exist yet, and no folder beside the program is made.
// The folders below read the new folder in port/base's record.
void               set_data_folder(const std::string& folder);
const std::string& classic_command_line();
const std::string& get_program_folder();

// True when the data source is the Vividset storage alone.
bool uses_casc_data();

// --- small file services
// ------------------------------------------------------------------------------------- Moves the entries of
// source into destination: missing ones move, folders merge, identical files are deleted from source;
// anything else stays. The source folder is removed when it ends empty.
void merge_folder(const std::string& source, const std::string& destination, const char* skip_name);
bool files_identical(const std::string& a, const std::string& b);
// Creates or replaces the file with the text (through a temporary name); true when every byte was written.
bool write_text_file(const std::string& path, std::string_view text);
