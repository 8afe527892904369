// The program's entry after the operating system's: decides the process's role and runs it.
#pragma once

// Takes the argument list (the program's own path first); returns the process exit code.
int port_main(int argc, char** argv);
