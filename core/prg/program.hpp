// A viewer program: blocks at fixed addresses and its PRG bytes. The viewer builder defines it in
// full; until then the type exists so a picture object can answer for its program.
#pragma once

namespace kelvorin::core {

struct Program {};

}  // namespace kelvorin::core
