// The first steps of every viewer, written once so they are the same bytes wherever they appear.
#pragma once

#include "core/prg/asm.hpp"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kelvorin::core {

// The NMI vector ($FFFA) pointed at `nmi` and the IRQ vector ($FFFE) at `irq`, low byte first.
void emit_vectors(Asm& a, std::string_view nmi, std::string_view irq);

// Both CIAs' interrupts off, and what they hold pending read away.
void emit_cia_interrupts_off(Asm& a);

// The machine made quiet: the vectors (as emit_vectors), BASIC and the KERNAL switched out ($01 =
// $35, I/O in), both CIAs' interrupts off, then each register of `zeroed` written 0, in order.
void emit_quiet_machine(Asm& a, std::string_view nmi, std::string_view irq,
                        std::initializer_list<std::uint16_t> zeroed);

}  // namespace kelvorin::core
