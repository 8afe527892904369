/*
 * Runs a folder chooser as a child process on a detached thread and passes the first line of its
 * output to a callback. A shared atomic counter rises before the thread starts and falls after the
 * callback returns, so polling it tells whether a callback may still use its context.
 */
#include "platform/folder_dialog.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace plat {

namespace {
std::atomic<int> open_dialogs{0};
}  // namespace

int folder_dialogs_open() {
    return open_dialogs.load();
}

std::string folder_dialog_program() {
    const char* named = std::getenv("VANTRELL_FOLDER_DIALOG");
    return find_program_on_path(named != nullptr && *named != '\0' ? named : "zenity");
}

bool platform_pick_folder(const std::string& start_folder, const char* title, FolderDialogAnswer answer,
                          void* context) {
    const std::string program = folder_dialog_program();
    if (program.empty() || answer == nullptr) {
        return false;
    }
    std::vector<std::string> arguments = {program, "--file-selection", "--directory"};
    if (title != nullptr && *title != '\0') {
        arguments.push_back(std::string("--title=") + title);
    }
    if (!start_folder.empty()) {
        // A trailing slash makes zenity open the folder itself rather than select it in its parent.
        arguments.push_back("--filename=" + start_folder + (start_folder.back() == '/' ? "" : "/"));
    }
    // Counted before the thread exists, so a dialog that is just starting can't be missed; the
    // catch below takes it back.
    ++open_dialogs;
    try {
        std::thread([arguments = std::move(arguments), answer, context] {
            std::string output;
            int         code = -1;
            // A nonzero exit status discards partial output too, so a cancel reaches the callback
            // as null.
            if (!run_for_output(arguments, output, code) || code != 0) {
                output.clear();
            }
            // One folder, on the first line.
            const size_t end = output.find_first_of("\r\n");
            if (end != std::string::npos) {
                output.resize(end);
            }
            // The pointer leads into this thread's local string, so the callback must copy the
            // path to keep it.
            answer(context, output.empty() ? nullptr : output.c_str());
            --open_dialogs;
        }).detach();
    } catch (const std::exception&) {
        --open_dialogs;
        return false;
    }
    return true;
}

}  // namespace plat
