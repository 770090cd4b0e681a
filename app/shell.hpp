// The program's window layer: native windows with one web view each, the page served from the
// program's own origin, the command channel and the shell's own operations, dialogs, the link
// opener and the window-state service. This header is free of any toolkit; one implementation per
// platform lies behind it (GTK 3 and WebKitGTK in app/gtk/).
#pragma once

#include "app/command_channel.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvorin::app {

class Shell;

// Called for every window event the shell reports ("destroyed", ...), by window label.
using WindowEventHandler = std::function<void(Shell& shell, std::string_view label, std::string_view event)>;

class ShellBuilder {
public:
    ShellBuilder();
    ~ShellBuilder();
    ShellBuilder(ShellBuilder&&) noexcept;

    // Native open and save dialogs, and the page's alert and confirm as native message boxes.
    ShellBuilder& add_dialogs();
    // Links that would open a new window go to the system's handler; the page may ask to open
    // addresses of the maker's site.
    ShellBuilder& add_link_opener();
    // Size, position and maximised state of "main" kept in the named file of the configuration folder.
    ShellBuilder& add_window_state(std::string file_name);
    // The command layer that answers `call` and `off_thread`; it must outlive the shell.
    ShellBuilder& manage(CommandChannel& channel);
    ShellBuilder& on_window_event(WindowEventHandler handler);
    // The interface's files from this folder instead of those compiled into the program.
    ShellBuilder& serve_from(std::optional<std::string> folder);

    // The shell from its fixed configuration, or the reason it cannot be built.
    std::expected<std::unique_ptr<Shell>, std::string> build();

    struct Options;

private:
    std::unique_ptr<Options> options_;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the declared window and runs the event loop on this thread until `exit`; gives the exit code.
    virtual std::expected<int, std::string> run() = 0;
    // Asks the event loop to end; `run` then gives this code.
    virtual void exit(int code) = 0;
};

}  // namespace kelvorin::app
