// The machine's processor: the decode table, the NMOS 6510's cycle counts and one instruction step.
#include "core/prg/emu.hpp"

#include <fmt/format.h>


namespace kelvorin::core {

// Runs the emulated 6510 one instruction at a time. Two tables are built from OPCODE_TABLE on
// first use: one maps an opcode to its mnemonic and mode, the other turns that into an Op and a
// mode that the step can switch on. Each step first brings the video up to the current time, then
// either enters a pending interrupt or fetches, computes the effective address and executes by
// group. Cycles are charged through spend_cycles, whose result is the time handed to the data read
// or write, so the charge has to come before the access.
DecodeTable build_decode_table() {
    DecodeTable table{};
    for (const OpcodeRow& row : OPCODE_TABLE)
        for (std::uint8_t mode = 0; mode < row.opcodes.size(); ++mode) {
            const std::uint8_t opcode = row.opcodes[mode];
            // 0 is "no such mode", except for brk, whose opcode it is.
            if (opcode != 0 || (mode == 0 && row.mnemonic == "brk")) table[opcode] = {row.mnemonic, mode};
        }
    return table;
}

// The function-local static is built on the first call and shared from then on, so no other global
// has to be initialised before it.
const DecodeTable& DecodeTableRef::table() {
    static const DecodeTable table = build_decode_table();
    return table;
}

namespace {

// What the step does, one value a mnemonic; `sep` is the SuperCPU's reading of $E2.
enum class Op : std::uint8_t {
    // Marks an opcode with no instruction. The order of the values below matters: group_of
    // compares against the last value of each group, so a new operation must go inside its own
    // group's run.
    none,
    // read group
    lda, ldx, ldy, lax, and_, ora, eor, adc, sbc, cmp, cpx, cpy, bit, anc, alr, arr, sbx, dop, top, sep,
    // store group
    sta, stx, sty, sax,
    // read-modify-write group
    asl, lsr, rol, ror, inc, dec, slo, rla, sre, rra, dcp, isc,
    // the rest
    bpl, bmi, bvc, bvs, bcc, bcs, bne, beq, jmp, jsr, rts, rti, brk, pha, php, pla, plp,
    tax, tay, txa, tya, tsx, txs, inx, iny, dex, dey, clc, sec, cli, sei, clv, cld, sed, nop,
};

enum class Group : std::uint8_t { read, store, modify, other };

// Works by declaration order: everything up to sep, none included, counts as read, then up to sax
// as store, then up to isc as modify. The step rejects none before it asks for the group.
constexpr Group group_of(Op op) {
    if (op <= Op::sep) return Group::read;
    if (op <= Op::sax) return Group::store;
    if (op <= Op::isc) return Group::modify;
    return Group::other;
}

struct OpName {
    std::string_view name;
    Op op;
};

// Ties the opcode table's mnemonics to the operations. sep has no row because the step picks it by
// opcode; a mnemonic added to the opcode table needs a row here, or building the exec table fails
// its check.
constexpr std::array<OpName, 70> OP_NAMES{{
    {"lda", Op::lda}, {"ldx", Op::ldx}, {"ldy", Op::ldy}, {"lax", Op::lax}, {"and", Op::and_}, {"ora", Op::ora},
    {"eor", Op::eor}, {"adc", Op::adc}, {"sbc", Op::sbc}, {"cmp", Op::cmp}, {"cpx", Op::cpx}, {"cpy", Op::cpy},
    {"bit", Op::bit}, {"anc", Op::anc}, {"alr", Op::alr}, {"arr", Op::arr}, {"sbx", Op::sbx}, {"dop", Op::dop},
    {"top", Op::top}, {"sta", Op::sta}, {"stx", Op::stx}, {"sty", Op::sty}, {"sax", Op::sax}, {"asl", Op::asl},
    {"lsr", Op::lsr}, {"rol", Op::rol}, {"ror", Op::ror}, {"inc", Op::inc}, {"dec", Op::dec}, {"slo", Op::slo},
    {"rla", Op::rla}, {"sre", Op::sre}, {"rra", Op::rra}, {"dcp", Op::dcp}, {"isc", Op::isc}, {"bpl", Op::bpl},
    {"bmi", Op::bmi}, {"bvc", Op::bvc}, {"bvs", Op::bvs}, {"bcc", Op::bcc}, {"bcs", Op::bcs}, {"bne", Op::bne},
    {"beq", Op::beq}, {"jmp", Op::jmp}, {"jsr", Op::jsr}, {"rts", Op::rts}, {"rti", Op::rti}, {"brk", Op::brk},
    {"pha", Op::pha}, {"php", Op::php}, {"pla", Op::pla}, {"plp", Op::plp}, {"tax", Op::tax}, {"tay", Op::tay},
    {"txa", Op::txa}, {"tya", Op::tya}, {"tsx", Op::tsx}, {"txs", Op::txs}, {"inx", Op::inx}, {"iny", Op::iny},
    {"dex", Op::dex}, {"dey", Op::dey}, {"clc", Op::clc}, {"sec", Op::sec}, {"cli", Op::cli}, {"sei", Op::sei},
    {"clv", Op::clv}, {"cld", Op::cld}, {"sed", Op::sed}, {"nop", Op::nop},
}};

// Cycles by mode (Imp, Acc, Imm, Zp, Zpx, Zpy, Abs, Absx, Absy, Ind, Indx, Indy, Rel); the read
// group adds one for a page crossed in Absx, Absy and Indy.
constexpr std::array<std::uint8_t, 13> READ_CYCLES{2, 2, 2, 3, 4, 4, 4, 4, 4, 0, 6, 5, 0};
// Stores pay for indexing whether or not a page is crossed, so Absx is a flat 5 here where a read
// takes 4 or 5. A 0 stands for a mode the group doesn't have.
constexpr std::array<std::uint8_t, 13> STORE_CYCLES{0, 0, 0, 3, 4, 4, 4, 5, 5, 0, 6, 6, 0};
constexpr std::array<std::uint8_t, 13> MODIFY_CYCLES{0, 2, 0, 5, 6, 0, 6, 7, 7, 0, 8, 8, 0};
// Instruction length in bytes, in the same mode order as the cycle tables; the step adds it to the
// instruction's address before executing.
constexpr std::array<std::uint8_t, 13> LENGTH{1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2};

// The defaults matter: entries the table builder skips keep Op::none, which the step reports as an
// error.
struct Exec {
    Op op = Op::none;
    AddrMode mode = AddrMode::Imp;
};

// Resolves mnemonic strings once, so that a step costs an array lookup and not a search by name.
std::array<Exec, 256> build_exec_table() {
    std::array<Exec, 256> exec{};
    for (std::size_t opcode = 0; opcode < 256; ++opcode) {
        const DecodeEntry& entry = DECODE_TABLE[static_cast<std::uint8_t>(opcode)];
        if (!entry.is_opcode()) continue;
        for (const OpName& name : OP_NAMES)
            if (name.name == entry.mnemonic) exec[opcode] = {name.op, entry.addr_mode()};
        // Catches a mnemonic missing from OP_NAMES while the table is built; otherwise the opcode
        // would look unassigned at run time.
        ensure(exec[opcode].op != Op::none, "the timing model knows every mnemonic of the opcode table");
    }
    return exec;
}

const std::array<Exec, 256>& exec_table() {
    static const std::array<Exec, 256> table = build_exec_table();
    return table;
}

}  // namespace

// Binary add with carry in, also used for subtraction by passing the operand's complement: 5 - 3
// with carry set is $05 + $FC + 1 = $102, so A = 2 and carry stays set, meaning no borrow.
void Machine::add_with_carry(std::uint8_t value) {
    const unsigned sum = a + value + (p & FLAG_C);
    set_flag(FLAG_C, sum > 0xFF);
    // Overflow means both operands share a sign that the sum doesn't: $50 + $50 = $A0 sets V. This
    // needs the old A, so A is only replaced afterwards.
    set_flag(FLAG_V, (~(a ^ value) & (a ^ sum) & 0x80) != 0);
    a = static_cast<std::uint8_t>(sum);
    set_nz(a);
}

// Subtracts without storing: carry means reg >= m unsigned, Z means equal, and N is bit 7 of the
// wrapped difference. V is left alone.
void Machine::compare(std::uint8_t reg, std::uint8_t m) {
    set_flag(FLAG_C, reg >= m);
    set_nz(static_cast<std::uint8_t>(reg - m));
}

bool Machine::interrupt_due(std::uint64_t now) const {
    return !(p & FLAG_I) && (latch & vic[0x1A] & 0x0F) != 0 && raster_event_time_ + 1 < now;
}

// True when pc is at a jmp absolute to its own address and no interrupt is due at this moment. It
// reads RAM only and changes no state.
bool Machine::in_idle_loop() const {
    return ram[pc] == 0x4C && ram[static_cast<std::uint16_t>(pc + 1)] == (pc & 0xFF) &&
           ram[static_cast<std::uint16_t>(pc + 2)] == (pc >> 8) && !interrupt_due(phi2());
}

Result<void> Machine::step() {
    static const std::array<Exec, 256>& exec = exec_table();
    const std::uint64_t now = phi2();
    advance_video(now);
    // Cleared before either path below, so a value left by the previous step doesn't survive into
    // this one.
    last_io_write_.reset();

    // Entering the interrupt takes up the whole step; the handler's first instruction runs in the
    // next one. The pushed pc is the instruction not yet run, which is why rti adds nothing to it.
    if (interrupt_due(now)) {
        push(static_cast<std::uint8_t>(pc >> 8));
        push(static_cast<std::uint8_t>(pc));
        push(static_cast<std::uint8_t>((p & ~FLAG_B) | FLAG_5));
        p |= FLAG_I;
        pc = static_cast<std::uint16_t>(ram[0xFFFE] | (ram[0xFFFF] << 8));
        spend_cycles(7, 0, std::nullopt);
        return {};
    }

    const std::uint16_t at = pc;
    const std::uint8_t opcode = ram[at];
    // $E2 bypasses the table because its meaning depends on the machine: with scpu_ it ORs the
    // operand into P, otherwise it's a two-byte no-op.
    Exec e = opcode == 0xE2 ? Exec{scpu_ ? Op::sep : Op::dop, AddrMode::Imm} : exec[opcode];
    // pc hasn't moved yet, so after this error it still points at the offending opcode.
    if (e.op == Op::none) return std::unexpected(EngineError::msg(fmt::format("no opcode ${:02X} at ${:04X}", opcode, at)));

    // Both operand bytes are fetched whatever the length, directly from RAM; the casts wrap the
    // address from $FFFF to $0000.
    const std::uint8_t lo = ram[static_cast<std::uint16_t>(at + 1)];
    const std::uint8_t hi = ram[static_cast<std::uint16_t>(at + 2)];
    const auto mode = static_cast<std::size_t>(e.mode);
    // From here on pc is the next instruction, which branches and jsr rely on; code that needs
    // this instruction's own address uses `at`.
    pc = static_cast<std::uint16_t>(at + LENGTH[mode]);

    // The effective address; pointers come from RAM with no bus effects.
    std::uint16_t ea = 0;
    bool crossed = false;
    // Adds the index with 16-bit wrap and notes a change of page: $10F0 + $20 = $1110 crosses, so
    // an lda in Indy mode takes 6 cycles instead of 5.
    const auto indexed = [&](std::uint16_t base, std::uint8_t index) {
        ea = static_cast<std::uint16_t>(base + index);
        crossed = (ea & 0xFF00) != (base & 0xFF00);
    };
    const auto word = (std::uint16_t{hi} << 8) | lo;
    switch (e.mode) {
    case AddrMode::Zp: ea = lo; break;
    // The cast keeps the indexed address in page zero: $F0 + $20 gives $10, not $110.
    case AddrMode::Zpx: ea = static_cast<std::uint8_t>(lo + x); break;
    case AddrMode::Zpy: ea = static_cast<std::uint8_t>(lo + y); break;
    case AddrMode::Abs: ea = static_cast<std::uint16_t>(word); break;
    case AddrMode::Absx: indexed(static_cast<std::uint16_t>(word), x); break;
    case AddrMode::Absy: indexed(static_cast<std::uint16_t>(word), y); break;
    case AddrMode::Ind:
        // The pointer's high byte comes from the same page, as on the NMOS chip: jmp ($10FF) takes
        // its low byte from $10FF and its high byte from $1000.
        ea = static_cast<std::uint16_t>(ram[word] | (ram[(word & 0xFF00) | static_cast<std::uint8_t>(lo + 1)] << 8));
        break;
    case AddrMode::Indx: {
        const std::uint8_t zp = static_cast<std::uint8_t>(lo + x);
        ea = static_cast<std::uint16_t>(ram[zp] | (ram[static_cast<std::uint8_t>(zp + 1)] << 8));
        break;
    }
    case AddrMode::Indy:
        indexed(static_cast<std::uint16_t>(ram[lo] | (ram[static_cast<std::uint8_t>(lo + 1)] << 8)), y);
        break;
    default: break;
    }

    switch (group_of(e.op)) {
    case Group::read: {
        std::uint8_t m = lo;
        if (e.mode == AddrMode::Imm) {
            spend_cycles(2, 0, std::nullopt);
        } else {
            const unsigned n = READ_CYCLES[mode] + (crossed ? 1 : 0);
            // The cycles are spent first, and the read then happens at the time that spend_cycles
            // returns. dop and top with an address also pass through here, so their read still
            // takes place.
            m = read(ea, spend_cycles(n, 0, ea));
        }
        switch (e.op) {
        case Op::lda: set_nz(a = m); break;
        case Op::ldx: set_nz(x = m); break;
        case Op::ldy: set_nz(y = m); break;
        case Op::lax: set_nz(a = x = m); break;
        case Op::and_: set_nz(a &= m); break;
        case Op::ora: set_nz(a |= m); break;
        case Op::eor: set_nz(a ^= m); break;
        case Op::adc: add_with_carry(m); break;
        case Op::sbc: add_with_carry(static_cast<std::uint8_t>(~m)); break;
        case Op::cmp: compare(a, m); break;
        case Op::cpx: compare(x, m); break;
        case Op::cpy: compare(y, m); break;
        case Op::bit:
            // N and V are copied from bits 7 and 6 of the operand itself; only Z depends on A.
            p = (p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) | ((a & m) == 0 ? FLAG_Z : 0);
            break;
        case Op::anc:
            set_nz(a &= m);
            set_flag(FLAG_C, a & 0x80);
            break;
        case Op::alr: {
            const std::uint8_t t = a & m;
            set_flag(FLAG_C, t & 1);
            set_nz(a = t >> 1);
            break;
        }
        case Op::arr: {
            const std::uint8_t t = a & m;
            // The old carry enters at bit 7, so it has to be used before the next line replaces
            // it. With t = $80 and carry clear, A becomes $40, C is set and V is set, since bits 7
            // and 6 of t differ.
            set_nz(a = static_cast<std::uint8_t>(((p & FLAG_C) << 7) | (t >> 1)));
            set_flag(FLAG_C, t & 0x80);
            set_flag(FLAG_V, ((t >> 7) ^ (t >> 6)) & 1);
            break;
        }
        case Op::sbx: {
            const std::uint8_t t = a & x;
            // Compares and subtracts without using the incoming carry, unlike sbc.
            set_flag(FLAG_C, t >= m);
            set_nz(x = static_cast<std::uint8_t>(t - m));
            break;
        }
        case Op::sep: p |= m; break;
        default: break;  // dop, top: the read only
        }
        return {};
    }
    case Group::store: {
        const std::uint8_t v = e.op == Op::sta ? a : e.op == Op::stx ? x : e.op == Op::sty ? y : a & x;
        write(ea, v, spend_cycles(STORE_CYCLES[mode], 1, ea));
        return {};
    }
    case Group::modify: {
        const bool acc = e.mode == AddrMode::Acc;
        std::uint64_t t = 0;
        std::uint8_t v = a;
        if (acc) {
            spend_cycles(2, 0, std::nullopt);
        } else {
            // One time serves both the read and the later write-back, so the cycles are charged
            // only once.
            t = spend_cycles(MODIFY_CYCLES[mode], 2, ea);
            v = read(ea, t);
        }
        std::uint8_t r = v;
        const std::uint8_t carry = p & FLAG_C;
        switch (e.op) {
        case Op::asl:
        case Op::slo: r = static_cast<std::uint8_t>(v << 1); set_flag(FLAG_C, v & 0x80); break;
        case Op::lsr:
        case Op::sre: r = v >> 1; set_flag(FLAG_C, v & 1); break;
        case Op::rol:
        case Op::rla: r = static_cast<std::uint8_t>((v << 1) | carry); set_flag(FLAG_C, v & 0x80); break;
        case Op::ror:
        case Op::rra: r = static_cast<std::uint8_t>((v >> 1) | (carry << 7)); set_flag(FLAG_C, v & 1); break;
        case Op::inc:
        case Op::isc: r = static_cast<std::uint8_t>(v + 1); break;
        default: r = static_cast<std::uint8_t>(v - 1); break;  // dec, dcp
        }
        // The combined operations go on to use the shifted or counted value r on A, and their
        // flags come from that second part; the plain ones set N and Z from r.
        switch (e.op) {
        case Op::slo: set_nz(a |= r); break;
        case Op::rla: set_nz(a &= r); break;
        case Op::sre: set_nz(a ^= r); break;
        // The carry in is the bit just rotated out: v = $03 with carry clear gives r = $01 and
        // carry set, so A = $10 becomes $12.
        case Op::rra: add_with_carry(r); break;
        case Op::dcp: compare(a, r); break;
        case Op::isc: add_with_carry(static_cast<std::uint8_t>(~r)); break;
        default: set_nz(r); break;
        }
        if (acc) a = r;
        else write(ea, r, t);
        return {};
    }
    case Group::other: break;
    }

    const auto branch = [&](bool taken) {
        if (!taken) {
            spend_cycles(2, 0, std::nullopt);
            return;
        }
        // The offset is signed and counts from the next instruction: a branch at $10FD with offset
        // 2 goes from $10FF to $1101, another page, and takes 4 cycles.
        const auto target = static_cast<std::uint16_t>(pc + static_cast<std::int8_t>(lo));
        spend_cycles((target & 0xFF00) != (pc & 0xFF00) ? 4 : 3, 0, std::nullopt);
        pc = target;
    };
    const auto implied = [&](std::uint8_t& reg, std::uint8_t value) {
        set_nz(reg = value);
        spend_cycles(2, 0, std::nullopt);
    };
    const auto flag = [&](std::uint8_t f, bool on) {
        set_flag(f, on);
        spend_cycles(2, 0, std::nullopt);
    };
    switch (e.op) {
    case Op::bpl: branch(!(p & FLAG_N)); break;
    case Op::bmi: branch(p & FLAG_N); break;
    case Op::bvc: branch(!(p & FLAG_V)); break;
    case Op::bvs: branch(p & FLAG_V); break;
    case Op::bcc: branch(!(p & FLAG_C)); break;
    case Op::bcs: branch(p & FLAG_C); break;
    case Op::bne: branch(!(p & FLAG_Z)); break;
    case Op::beq: branch(p & FLAG_Z); break;
    case Op::jmp:
        spend_cycles(e.mode == AddrMode::Ind ? 5 : 3, 0, std::nullopt);
        pc = ea;
        break;
    case Op::jsr: {
        // jsr pushes the address of its own last byte and rts adds the 1 back: from $1000 it
        // pushes $1002, and rts resumes at $1003.
        const auto last_byte = static_cast<std::uint16_t>(pc - 1);
        push(static_cast<std::uint8_t>(last_byte >> 8));
        push(static_cast<std::uint8_t>(last_byte));
        spend_cycles(6, 0, std::nullopt);
        pc = ea;
        break;
    }
    case Op::rts: {
        const std::uint8_t l = pull();
        const std::uint8_t h = pull();
        pc = static_cast<std::uint16_t>(((h << 8) | l) + 1);
        spend_cycles(6, 0, std::nullopt);
        break;
    }
    case Op::rti: {
        // Pulls in the reverse of the push order: flags, low byte, high byte. B is dropped and bit
        // 5 forced on, as in plp.
        p = static_cast<std::uint8_t>((pull() & ~FLAG_B) | FLAG_5);
        const std::uint8_t l = pull();
        const std::uint8_t h = pull();
        pc = static_cast<std::uint16_t>((h << 8) | l);
        spend_cycles(6, 0, std::nullopt);
        break;
    }
    case Op::brk: {
        // The return address skips the byte after the opcode, although the length table counts brk
        // as one byte.
        const auto next = static_cast<std::uint16_t>(at + 2);
        push(static_cast<std::uint8_t>(next >> 8));
        push(static_cast<std::uint8_t>(next));
        push(p | FLAG_B | FLAG_5);
        p |= FLAG_I;
        pc = static_cast<std::uint16_t>(ram[0xFFFE] | (ram[0xFFFF] << 8));
        spend_cycles(7, 0, std::nullopt);
        break;
    }
    case Op::pha:
        push(a);
        spend_cycles(3, 1, std::nullopt);
        break;
    case Op::php:
        // B and bit 5 are set only in the pushed copy; P itself doesn't change.
        push(p | FLAG_B | FLAG_5);
        spend_cycles(3, 1, std::nullopt);
        break;
    case Op::pla:
        set_nz(a = pull());
        spend_cycles(4, 0, std::nullopt);
        break;
    case Op::plp:
        p = static_cast<std::uint8_t>((pull() & ~FLAG_B) | FLAG_5);
        spend_cycles(4, 0, std::nullopt);
        break;
    case Op::tax: implied(x, a); break;
    case Op::tay: implied(y, a); break;
    case Op::txa: implied(a, x); break;
    case Op::tya: implied(a, y); break;
    case Op::tsx: implied(x, s); break;
    case Op::inx: implied(x, static_cast<std::uint8_t>(x + 1)); break;
    case Op::iny: implied(y, static_cast<std::uint8_t>(y + 1)); break;
    case Op::dex: implied(x, static_cast<std::uint8_t>(x - 1)); break;
    case Op::dey: implied(y, static_cast<std::uint8_t>(y - 1)); break;
    // Unlike the other transfers, txs leaves N and Z alone, so it can't go through `implied`.
    case Op::txs:
        s = x;
        spend_cycles(2, 0, std::nullopt);
        break;
    case Op::clc: flag(FLAG_C, false); break;
    case Op::sec: flag(FLAG_C, true); break;
    case Op::cli: flag(FLAG_I, false); break;
    case Op::sei: flag(FLAG_I, true); break;
    case Op::clv: flag(FLAG_V, false); break;
    case Op::cld: flag(FLAG_D, false); break;
    case Op::sed: flag(FLAG_D, true); break;
    default: spend_cycles(2, 0, std::nullopt); break;  // nop
    }
    return {};
}

}  // namespace kelvorin::core
