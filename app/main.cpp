/*
 * The limit call runs before any shell code, and run_app's result becomes the exit code.
 */
#include "app/run_app.hpp"
#include "platform/file_size_limit.hpp"

int main() {
    kelvorin::platform::fail_writes_past_file_size_limit();
    return kelvorin::app::run_app();
}
