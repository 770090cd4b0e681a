// The character formats' options: the shared colour registers, colours per cell or per character,
// and the charset's fit.

import { isMulticolor } from "../../engine/format_family";
import type { CharsReport } from "../../engine/shell";
import type { Settings } from "../../engine/settings";
import { Row, Seg } from "../../view/controls";
import { autoText, ColorSelect } from "../color_select";
import { charLimits, ecmCharacters } from "../format_rules";
import { CharsetFit } from "./charset_fit";
import { colorRow } from "./color_rows";
import type { FormatCtx } from "./format_ctx";

const HIRES_REGISTERS: [string, string][] = [["Background", "The color of every glyph’s 0 bits ($D021), the same in every cell"]];
const MULTICOLOR_REGISTERS: [string, string][] = [
  ["Background", "The %00 pixels’ color ($D021), the same in every cell"],
  ["Color 1", "The %01 pixels’ color ($D022), the same in every cell"],
  ["Color 2", "The %10 pixels’ color ($D023), the same in every cell"],
];
const ECM_REGISTERS: [string, string][] = [
  ["Background 1", "The first of the four backgrounds ($D021): each cell shows one of them in its 0 bits"],
  ["Background 2", "The second background ($D022)"],
  ["Background 3", "The third background ($D023)"],
  ["Background 4", "The fourth background ($D024)"],
];

const isCharsReport = (r: unknown): r is CharsReport => typeof r === "object" && r !== null && (r as CharsReport).kind === "chars";

export function CharOptions(ctx: FormatCtx) {
  const { settings, format, pic, palette, names, edit } = ctx;
  const chars = settings.chars;
  const report = isCharsReport(pic?.report) ? pic.report : null;
  const { c, least } = charLimits(format.id, chars.reserved);
  const ecm = ecmCharacters(format.id);
  const registers = ecm ? ECM_REGISTERS : isMulticolor(format) ? MULTICOLOR_REGISTERS : HIRES_REGISTERS;
  return (
    <>
      {registers.map(([label, title], entry) => {
        const value = chars.colors[entry] ?? null;
        const shared = report?.shared?.[entry] ?? null;
        return colorRow(
          ctx,
          label,
          title,
          <ColorSelect
            value={value}
            shown={shared}
            noneText={shared !== null && value === null ? autoText(shared, names) : "Automatic"}
            palette={palette}
            names={names}
            onChange={(v) =>
              edit((s) => {
                const colors = [...s.chars.colors];
                while (colors.length < 4) colors.push(null);
                colors[entry] = v;
                s.chars.colors = colors as Settings["chars"]["colors"];
              }, label)
            }
          />,
        );
      })}
      <Row
        label="Colors"
        title={`Each cell's own color: per cell (color RAM, any cell any color), or per character (each character always in its color${ecm ? " on each background" : ""}, as CharPad's per-character coloring has it; then a glyph in two colors${ecm ? " on one background" : ""} is two characters)`}
      >
        <Seg
          value={chars.per_char}
          options={[
            { value: false, label: "Per cell", title: "Each cell its own color (color RAM): cells of one shape in different colors share a character" },
            {
              value: true,
              label: "Per character",
              title: ecm
                ? "Each character in one color on each background (CharPad’s per-character coloring): the CharPad export always fits"
                : "Each character in one color everywhere (CharPad’s per-character coloring): the CharPad export always fits",
            },
          ]}
          onChange={(v) => edit((s) => void (s.chars.per_char = v), v ? "One color per character" : "Colors per cell")}
        />
      </Row>
      <CharsetFit
        settings={settings}
        edit={edit}
        part={(s) => s.chars}
        fitTitle="Merge the rarest characters until the picture fits this many"
        least={least}
        most={c}
        limitTitle={`${least} to ${c} characters (the ones kept free and the blank one count)`}
        mostFree={c - 1}
      />
    </>
  );
}
