#include "app/run_app.hpp"

#include "app/shell_config.hpp"
#include "app/engine_channel.hpp"
#include "app/gtk/clipboard.hpp"
#include "app/window_state.hpp"

#include <cstdio>
#include <cstdlib>

namespace kelvorin::app {

void on_window_event(Shell& shell, std::string_view label, std::string_view event) {
    if (label == main_window.label && event == "destroyed") shell.exit(0);
}

namespace {

int stop(const std::string& reason) {
    std::fprintf(stderr, "error while running Kelvorin: %s\n", reason.c_str());
    return 1;
}

std::optional<std::string> ui_dir() {
    const char* folder = std::getenv("KELVORIN_UI_DIR");
    if (folder == nullptr || folder[0] == '\0') return std::nullopt;
    return std::string(folder);
}

}  // namespace

int run_app() {
    ShellBuilder builder;
    builder.add_dialogs();
    builder.add_link_opener();
    // Present with any value, the empty text included, it leaves the service out.
    if (std::getenv("KELVORIN_NO_WINDOW_STATE") == nullptr) builder.add_window_state(window_state_file_name);
    EngineChannel channel;
    builder.manage(channel);
    builder.on_window_event(on_window_event);
    builder.serve_from(ui_dir());

    auto shell = builder.build();
    if (!shell) return stop(shell.error());
    // GTK's clipboard exists only once the shell has set GTK up.
    channel.use_clipboard(std::make_shared<Clipboard>());
    const auto code = (*shell)->run();
    if (!code) return stop(code.error());
    return *code;
}

}  // namespace kelvorin::app
