/*
 * Hands the command line to RunStation and returns its result as the process exit code.
 */
#include "app/uStartup.h"

int main(int argc, char** argv) {
    return RunStation(argc, argv);
}
