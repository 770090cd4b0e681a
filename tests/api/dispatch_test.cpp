#include "api/dispatch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kelvorin::api {
namespace {

// The keys of the interface's object `COMMANDS`, one command to a line, in the file's order.
std::vector<std::string> interface_command_names() {
    std::ifstream file(std::string(KELVORIN_SOURCE_DIR) + "/ui/src/engine/commands.ts");
    EXPECT_TRUE(file) << "ui/src/engine/commands.ts can't be read";
    std::vector<std::string> names;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
        if (!inside) {
            inside = line.starts_with("export const COMMANDS = {");
            continue;
        }
        if (line.starts_with("}")) break;
        // "  name: command<…>(),"; the lines that continue an entry are indented further.
        if (!line.starts_with("  ") || line.starts_with("   ")) continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos) names.push_back(line.substr(2, colon - 2));
    }
    return names;
}

TEST(Dispatch, TheInterfaceListsTheCommandsOfTheTableInItsOrder) {
    const std::vector<std::string> engine(COMMAND_NAMES.begin(), COMMAND_NAMES.end());
    EXPECT_EQ(interface_command_names(), engine);
}

}  // namespace
}  // namespace kelvorin::api
