#pragma once
// Runs the station: the application, its main window, the event loop.
int RunStation(int argc, char** argv);
