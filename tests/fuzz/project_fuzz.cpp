// A project file, read from a file as the program opens one.
#include "core/project/project.hpp"
#include "tests/fuzz/fuzz.hpp"

using namespace kelvorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)core::read_project(fuzz::input_file(fuzz::bytes_of(data, size), "input.kelvorin"));
    return 0;
}
