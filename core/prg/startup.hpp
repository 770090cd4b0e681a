// The first steps of every viewer, written once so they are the same bytes wherever they appear.
#pragma once

#include "core/prg/asm.hpp"

#include <string_view>

namespace kelvorin::core {

// The NMI vector ($FFFA) pointed at `nmi` and the IRQ vector ($FFFE) at `irq`, low byte first.
void emit_vectors(Asm& a, std::string_view nmi, std::string_view irq);

// Both CIAs' interrupts off, and what they hold pending read away.
void emit_cia_interrupts_off(Asm& a);

}  // namespace kelvorin::core
