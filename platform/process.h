// Processes, their arguments and their environment, in place of the Windows process calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

uint32_t current_process_id();

// Keeps the process's argument list as main received it, so that any part of the program can read the
// command line later (the classic code reads one command-line text).
void                            set_process_arguments(int argc, char** argv);
const std::vector<std::string>& process_arguments();

// The arguments joined into one command-line text: an argument that is empty or holds a blank or a tab is put
// between double quotes.
std::string process_command_line();

// True while a process with that id exists (a zombie counts as ended). It never reaps: a child of this
// process stays a zombie, its id its own, until its owner reaps it (reap_ended_child, or its own waitpid),
// so that an owner that still means to signal it by id never reaches a process that took the id over.
bool process_is_running(uint32_t pid);

// For the owner of a child of this process: true once the child has ended, reaping it then (its id is free
// for the system to give away after this call, so the owner forgets it), or when the id is no unreaped
// child of this process at all; false while it runs.
bool reap_ended_child(uint32_t pid);

// Waits up to timeout_ms for the process to end; true when it has ended (or never existed). It never reaps.
bool wait_for_process_exit(uint32_t pid, uint32_t timeout_ms);

// Starts a program with the given arguments (the program's path first), without waiting for it. The named
// environment variables are left out of the child's environment. Returns the child's id, or 0 on failure.
uint32_t start_process(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& drop_env = {});

// The desktop's opener of files and folders (xdg-open) as the first folder of PATH holding it gives it,
// looked for at each call (an opener installed while the program runs is found); /usr/bin/xdg-open when
// none is.
std::string get_explorer_path();

// The program of that name in the first folder of PATH that holds it as an executable file, looked for at
// each call; a name holding a slash is taken as a path. "" when there is none.
std::string find_program_on_path(const std::string& name);

// Runs a program (the program's path first in the arguments, no shell between) and waits for it to end,
// keeping what it writes on its standard output (at most max_output bytes; the rest is read and dropped).
// False when it could not start or was ended by a signal; else exit_code is its exit status.
bool run_for_output(const std::vector<std::string>& arguments, std::string& output, int& exit_code,
                    size_t max_output = 65536);

// The exit code a wait status of an ended child gives: its exit status, or as a shell tells an end by a
// signal, 128 + the signal. -1 for a status that tells no end (-1 itself: the child was reaped elsewhere).
int exit_code_of_wait_status(int status);

// Starts a program in a process group of its own (its id is the group's), so that ending the group ends
// whatever it started too and a terminal's Ctrl-C to this process does not reach it. No shell: argv (the
// program's path first) and envp reach it as given. Its standard input is /dev/null, none of this process's
// descriptors above 2 stays open in it, its signal mask is empty and the signals this process may catch or
// ignore (SIGTERM, SIGINT, SIGPIPE, SIGHUP, SIGCHLD) are at their defaults again. Returns the child's id, or
// 0 with the reason in error (an errno value).
int32_t start_process_group(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, int& error);

// Ends the process groups of the given children (ids start_process_group gave, not reaped yet): SIGTERM
// to each group, up to grace_ms for all their leaders to exit, then SIGKILL to every group (its stragglers
// go too, the leader exited or not) and each leader reaped. A 0 in the list is passed over, and so is an id
// that is no unreaped child of this process (reaped elsewhere already): its id may be another process's
// now, and the group of that id another's, so neither signal goes to it.
void end_process_groups(const std::vector<int32_t>& children, uint64_t grace_ms);

// signal_child: as kill(2) on a child of this process, or on the process group it leads (a negative id),
// while it is one not reaped yet; -1 with ESRCH when the id is not, or no longer, such a child: once reaped
// its id, and its group's, may be another process's.
int signal_child(int32_t pid, int signal_number);

// The process's environment as "NAME=value" entries, in the order the system keeps them.
std::vector<std::string> environment_entries();

// The login name and the machine's name ("" when unknown).
std::string user_name();
std::string computer_name();

// Ends the process at once with the code: no exit handlers, no flushing of the C++ runtime.
[[noreturn]] void terminate_process(int code);

// A short text of the last system error, for messages ("No such file or directory (2)").
std::string last_system_error_text(int error_code);

// The running process's start as seconds since 1970 (UTC), or -1 when the system does not say.
int64_t process_start_unix_time();

// Stop signals: SIGINT and SIGTERM ask the program to end cleanly (its game ended, its replay and settings
// kept); a second one ends the process at once with the shell's code for it. install_stop_signals takes
// both over; stop_signal gives the first one received (0: none).
void install_stop_signals();
int  stop_signal();
// The shell's exit code for the signal received (128 + its number), or code when none came.
int exit_code_after_stop(int code);
// For tests: forgets a received signal.
void forget_stop_signal();

}  // namespace plat
