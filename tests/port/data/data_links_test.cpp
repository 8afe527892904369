// The data layer's links to the program's start, which sits above it: the data layer masks what it logs and
// reads the launch options as the start itself does, the mod the command line names is the one the start
// wrote as it read its launch options, and the start's listeners hear the data layer's log lines and facts.
#include "port/data/port_data_links.h"

#include <gtest/gtest.h>

#include <string>

#include "port/data/port_install_kind.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_system_facts.h"

namespace {

TEST(DataStartLinks, TheDataLayerMasksAndReadsTheLaunchAsTheStartDoes) {
    const LaunchOptions& options = get_launch_options();
    EXPECT_NE(data_links::startup_step_taken.listener_at(data_links::StartupStepTakenPlace::start_log),
              nullptr);
    EXPECT_NE(data_links::system_fact_found.listener_at(data_links::SystemFactFoundPlace::facts), nullptr);
    const std::string command = "vantrell --room-key secret --data /home/player/d";
    EXPECT_EQ(data_links::mask_user_profile(command), mask_user_profile(command.c_str()));
    EXPECT_EQ(data_links::mask_user_profile(command).find("secret"), std::string::npos);
    EXPECT_EQ(data_links::program_folder(), get_program_folder());
    EXPECT_EQ(data_links::install_folder_option(), options.install_folder);
    EXPECT_EQ(data_links::install_kind_from_options(), static_cast<int>(install_kind_from_options()));
    EXPECT_EQ(data_links::install_kind_from_options(), static_cast<int>(install_kind_for_options(options)));
    EXPECT_EQ(data_links::mod_option(), options.mod);
}

TEST(DataStartLinks, ALineWithoutListenersGoesNowhereAndAWrittenModStaysForTheRun) {
    using data_links::StartupStepTakenPlace;
    using data_links::SystemFactFoundPlace;
    void* const step_context = data_links::startup_step_taken.context_at(StartupStepTakenPlace::start_log);
    void* const fact_context = data_links::system_fact_found.context_at(SystemFactFoundPlace::facts);
    const auto  step_heard = data_links::startup_step_taken.listen(StartupStepTakenPlace::start_log, nullptr);
    const auto  fact_heard = data_links::system_fact_found.listen(SystemFactFoundPlace::facts, nullptr);
    data_links::log_startup_step("data", "a line with nowhere to go");
    data_links::note_system_fact("data", "key", "a fact with nowhere to go");
    data_links::startup_step_taken.listen(StartupStepTakenPlace::start_log, step_heard, step_context);
    data_links::system_fact_found.listen(SystemFactFoundPlace::facts, fact_heard, fact_context);

    const std::string kept = data_links::mod_option();
    for (const std::string& id : {std::string("one"), std::string(), std::string(300, 'q')}) {
        data_links::set_mod_option(id);
        EXPECT_EQ(data_links::mod_option(), id);
        EXPECT_EQ(data_links::mod_option(), id) << "read again";
    }
    data_links::set_mod_option(kept);
}

}  // namespace
