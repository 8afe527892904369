// The campaign screen's ties to the classic menus above it, filled once at the program's start.
#pragma once

// install_campaign_hooks: the campaign screen's hook table, over the classic campaign tables, profiles,
// data sets and single-player start; and its place among the listeners of the profile store's changes.
void install_campaign_hooks();
