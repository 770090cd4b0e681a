/*
 * Forwards a request for data or a program to the function pointer in the format's row, or returns
 * an error naming the work and the format when that pointer is null. The null test has to come
 * before the call, and the driver builds its error for an empty solver slot with the same
 * function.
 */
#include "core/convert/format_code.hpp"

#include "core/catalogue/catalogue.hpp"
#include "core/prg/program.hpp"

#include <fmt/format.h>

namespace kelvorin::core {
namespace {

// What each kind of work is called in the stand-in sentence, before the format's name.
std::string_view work_subject(Work work) {
    switch (work) {
        case Work::convert: return "Converting to";
        case Work::data: return "The C64 data of";
        case Work::program: return "The C64 program of";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "Converting to";
}

}  // namespace

EngineError not_built(Work work, Format format) {
    return EngineError::msg(fmt::format("{} {} isn't available in this version yet: choose another format.",
                                        work_subject(work), describe_format(format).name));
}

Result<std::vector<std::uint8_t>> code_data(const FormatCode& code, const Picture& picture, const IndexImage& pixels) {
    if (!code.data) return std::unexpected(not_built(Work::data, code.format));
    return code.data(picture, pixels);
}

Result<Program> code_program(const FormatCode& code, const Picture& picture, const IndexImage& pixels,
                             OptionalColor border) {
    if (!code.program) return std::unexpected(not_built(Work::program, code.format));
    return code.program(picture, pixels, border);
}

}  // namespace kelvorin::core
