// The format table: for every format, the code that converts it and answers its data and program,
// and the conversion that goes through it.
//
// A format's code lives in its family's folder; core/formats/table.cpp is the one file that names
// every family and fills the table, so a new format is a catalogue row, a folder and a table row.
// It stands at the top of the engine, above the families, the export and the conversion driver it
// hands each row to.
#pragma once

#include "core/convert/format_code.hpp"
#include "core/convert/prepare.hpp"

namespace kelvorin::core {

// The row of `format`.
const FormatCode& format_code(Format format);

// Converts from scratch: the settings fitted to their format, and the conversion handed to that
// format's code; a solver's failure comes back unchanged.
Result<Conversion> convert_picture(const Settings& settings, const PreparedSource* source);

}  // namespace kelvorin::core
