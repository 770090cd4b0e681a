// The program's entry: builds the shell with its services and the command channel, opens "main"
// and runs until "main" is destroyed.
#pragma once

#include "app/shell.hpp"

#include <string_view>

namespace kelvorin::app {

// The process's exit code: 0 after "main" is destroyed; 1, after saying why, when the shell cannot run.
int run_app();

// Ends the program when the window "main" is destroyed; every other window and event is left alone.
void on_window_event(Shell& shell, std::string_view label, std::string_view event);

}  // namespace kelvorin::app
