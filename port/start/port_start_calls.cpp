// The start's side of port/base/port_start_calls.h: its own routines, for the folders below it.
#include "port/base/port_start_calls.h"

#include "port/start/port_launch_options.h"
#include "port/start/port_layers.h"
#include "port/start/port_observe.h"
#include "port/start/port_record_run.h"
#include "port/start/port_single_instance.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_survey.h"
#include "port/start/port_system_facts.h"

constinit const StartCalls start_calls = {
    .launch_options               = launch_setup_options,
    .maps_folders                 = maps_folders,
    .maps_folder_count            = maps_folder_count,
    .maps_folder_path             = maps_folder_path,
    .make_maps_relative_path      = make_maps_relative_path,
    .find_maps_file               = find_maps_file,
    .log_startup_step             = log_startup_step,
    .startup_in_progress          = startup_in_progress,
    .startup_first_frame          = startup_first_frame,
    .show_start_failure           = show_start_failure,
    .record_run_frame             = record_run_frame,
    .record_run_pass              = record_run_pass,
    .record_apm_action            = record_apm_action,
    .call_observe_frame_hook      = call_observe_frame_hook,
    .restart_self                 = restart_self,
    .get_explorer_path            = get_explorer_path,
    .register_layer               = register_layer,
    .layer_view_rect              = layer_view_rect,
    .layer_flag_active            = layer_flag_active,
    .offer_game_pointer_to_layers = offer_game_pointer_to_layers,
    .offer_pointer_to_layers      = offer_pointer_to_layers,
};
