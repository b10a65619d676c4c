#pragma once
// The program's main routine: start-up, event loop, tear-down. Returns the exit code.
// Plain declaration so that platform entry points can call it without Qt.
int tavimoMain(int argc, char *argv[]);
