// The report of a fault the program cannot go on from. Its text always goes to standard error; a program with
// a window also shows it in a box, through the shower it sets at its start (platform/message_box.h has the
// one on SDL's boxes). A command-line tool sets none, so that it neither links nor loads the window's
// libraries for a report it would never show.
#pragma once

namespace plat {

enum class BoxKind { error, warning, information };

// Shows a fault on the screen after its text went to standard error. Must allocate nothing: it also reports
// running out of memory.
using FaultBoxShower = void (*)(BoxKind kind, const char* title, const char* text);

// Sets the shower show_fault_box calls; nullptr (the default) leaves standard error alone. Safe from any
// thread.
void set_fault_box_shower(FaultBoxShower shower);

// Writes "title: text" to standard error, then hands the fault to the shower, if one is set. Allocates
// nothing.
void show_fault_box(BoxKind kind, const char* title, const char* text);

}  // namespace plat
