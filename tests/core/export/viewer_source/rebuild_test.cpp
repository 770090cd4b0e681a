// Every viewer builder's program, written as ACME source and assembled by the real ACME, rebuilds
// the "C64 program" export byte for byte.
#include "core/export/program.hpp"
#include "core/export/viewer_source/viewer_source.hpp"
#include "tests/core/export/converted.hpp"
#include "tests/core/export/viewer_source/acme_build.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kelvorin::core {
namespace {

struct Case {
    std::string name;
    std::function<Conversion()> convert;
};

Conversion photo(Format format, std::function<void(Settings&)> adjust = {}) {
    return testing::converted_photo(format, adjust);
}

TEST(ViewerSourceRebuild, AcmeBuildsTheSamePrgForEveryFormat) {
    testing::TempFolder scratch;
    if (!testing::tool_runs("acme", "--version", scratch)) GTEST_SKIP() << "acme is not installed (scripts/setup)";
    std::vector<Case> cases;
    for (std::size_t f = 0; f < 29; ++f) {
        const Format format = static_cast<Format::Value>(f);
        cases.push_back({std::string(format.name()), [format] { return photo(format); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion conversion;
        try {
            conversion = c.convert();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const Result<Program> program = export_program(conversion, conversion.pixels);
        if (!program) {
            ADD_FAILURE() << "no program: " << program.error().display();
            continue;
        }
        const Result<std::string> source = write_viewer_source(conversion.settings, *program, Assembler::acme, "pic.viewer.asm");
        ASSERT_TRUE(source) << source.error().display();
        const testing::AcmeBuild built = testing::acme_build(*source, scratch);
        EXPECT_TRUE(built.run.ok()) << built.run.out << built.run.err;
        EXPECT_TRUE(built.prg == program->prg) << "rebuilt " << built.prg.size() << " bytes, want " << program->prg.size();
    }
}

}  // namespace
}  // namespace kelvorin::core
