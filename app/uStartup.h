#pragma once
// Runs the station: the command line, the application, its main window, the event
// loop. Returns the program's exit code: 0, 1 when start-up could not reach the
// database, 2 for a command line it does not understand.
int RunStation(int argc, char** argv);
