/*
 * Hands the command line to run_shell and exits with its result.
 */
#include "shell_app.h"

int main(int argc, char** argv) { return orvella::run_shell(argc, argv); }
