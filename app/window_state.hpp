// The main window's size, position and maximised state, kept between runs in ".window-state.json"
// in the configuration folder ($XDG_CONFIG_HOME/Kelvorin, else ~/.config/Kelvorin). Its visibility,
// decorations and full-screen state are not kept.
#pragma once

#include <optional>
#include <string>

namespace kelvorin::app {

struct WindowState {
    int width = 0;
    int height = 0;
    std::optional<int> x;
    std::optional<int> y;
    bool maximized = false;
};

inline constexpr const char* window_state_file_name = ".window-state.json";

// The program's configuration folder ($XDG_CONFIG_HOME/Kelvorin, else $HOME/.config/Kelvorin; an
// empty or relative XDG_CONFIG_HOME is ignored); none when neither gives a folder.
std::optional<std::string> config_folder();

// The state kept for a window label; none when there is no file, it can't be read, or the sizes
// are not usable.
std::optional<WindowState> read_window_state(const std::string& path, std::string_view label);

// Keeps the label's state, leaving other labels' entries as they were; written through
// "{name}.tmp" and a rename so a crash never leaves half a file. False when it could not be written.
bool write_window_state(const std::string& path, std::string_view label, const WindowState& state);

}  // namespace kelvorin::app
