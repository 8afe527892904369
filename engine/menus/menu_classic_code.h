// The menu screens' rows of the classic code address table (console/classic_code.h): the table sits below
// the menus and cannot name their routines, so the menus put them into their rows at the program's start.
#pragma once

// register_menu_classic_routines: every menu screen routine that classic data names by its classic address
// put into its row; the number of rows filled. Idempotent; called before classic data is read.
int register_menu_classic_routines();
