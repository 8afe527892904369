// The data layer's links to the program's start, which sits above it: the start fills the table and places
// its listeners before main, so the data layer masks, logs and reads the launch options as the start itself
// does; an empty table finds nothing, and a text to mask is dropped rather than logged unmasked.
#include "port/data/port_data_links.h"

#include <gtest/gtest.h>

#include <string>

#include "port/start/port_launch_options.h"
#include "port/start/port_system_facts.h"

namespace {

TEST(DataStartLinks, TheStartFillsTheLinksBeforeMain) {
    const data_links::StartLinks& links = data_links::start_links;
    EXPECT_NE(links.install_kind_from_options, nullptr);
    EXPECT_NE(links.install_folder_option, nullptr);
    EXPECT_NE(data_links::startup_step_taken.listener_at(data_links::StartupStepTakenPlace::start_log),
              nullptr);
    EXPECT_NE(data_links::system_fact_found.listener_at(data_links::SystemFactFoundPlace::facts), nullptr);
    EXPECT_NE(links.mask_user_profile, nullptr);
    const std::string command = "vantrell --room-key secret --data /home/player/d";
    EXPECT_EQ(data_links::mask_user_profile(command), mask_user_profile(command.c_str()));
    EXPECT_EQ(data_links::program_folder(), get_program_folder());
    EXPECT_EQ(data_links::install_folder_option(), get_launch_options().install_folder);
    EXPECT_NE(links.mod_option, nullptr);
    EXPECT_EQ(data_links::mod_option(), get_launch_options().mod);
}

TEST(DataStartLinks, AnEmptyTableFindsNothingAndMasksNothingThrough) {
    using data_links::StartupStepTakenPlace;
    using data_links::SystemFactFoundPlace;
    const data_links::StartLinks filled = data_links::start_links;
    data_links::start_links             = {};
    const std::string masked            = data_links::mask_user_profile("vantrell --room-key secret");
    const std::string folder            = data_links::install_folder_option();
    const int         kind              = data_links::install_kind_from_options();
    void* const step_context = data_links::startup_step_taken.context_at(StartupStepTakenPlace::start_log);
    void* const fact_context = data_links::system_fact_found.context_at(SystemFactFoundPlace::facts);
    const auto  step_heard = data_links::startup_step_taken.listen(StartupStepTakenPlace::start_log, nullptr);
    const auto  fact_heard = data_links::system_fact_found.listen(SystemFactFoundPlace::facts, nullptr);
    data_links::log_startup_step("data", "a line with nowhere to go");
    data_links::note_system_fact("data", "key", "a fact with nowhere to go");
    data_links::startup_step_taken.listen(StartupStepTakenPlace::start_log, step_heard, step_context);
    data_links::system_fact_found.listen(SystemFactFoundPlace::facts, fact_heard, fact_context);
    data_links::start_links = filled;
    EXPECT_EQ(masked, "");
    EXPECT_EQ(folder, "");
    EXPECT_EQ(kind, 0);
}

}  // namespace
