// For the viewer source's tests: a format's default settings, and the real ACME building a source
// as its own build line says, so a test can hold the rebuilt .prg against the program it came from.
#pragma once

#include "core/catalogue/catalogue.hpp"
#include "core/settings/settings.hpp"
#include "tests/core/run_tool.hpp"
#include "tests/core/temp_folder.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin::core::testing {

// The default settings of `format` at its own canvas.
inline Settings settings_of(Format format) {
    Settings s;
    s.format = format;
    s.w = describe_format(format).w;
    s.h = describe_format(format).h;
    return s;
}

struct AcmeBuild {
    ToolRun run;
    std::vector<std::uint8_t> prg;  // empty when ACME failed
};

// `acme -f cbm -o rebuilt.prg --strict-segments pic.viewer.asm` in `scratch`.
inline AcmeBuild acme_build(const std::string& source, const TempFolder& scratch) {
    put_file(scratch / "pic.viewer.asm", source);
    AcmeBuild out;
    out.run = run_tool({"acme", "-f", "cbm", "-o", scratch / "rebuilt.prg", "--strict-segments",
                        scratch / "pic.viewer.asm"},
                       scratch);
    if (out.run.ok()) {
        const std::string bytes = file_text(scratch / "rebuilt.prg");
        out.prg.assign(bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace kelvorin::core::testing
