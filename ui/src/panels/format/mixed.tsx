// The mixed format's options: the hires band's lines and the chunky blocks' size outside it.

import { NumberField, Row, Seg } from "../../view/controls";
import { bandLine, setBandEnd, setBandStart } from "../format_rules";
import type { FormatCtx } from "./format_ctx";

export function MixedOptions(ctx: FormatCtx) {
  const { settings, edit } = ctx;
  const h = settings.h || ctx.format.h;
  const band = { y0: settings.mixed.y0, y1: settings.mixed.y1 };
  return (
    <>
      <Row label="Hires lines">
        <NumberField
          value={band.y0}
          live={false}
          step={8}
          fix={(v) => bandLine(v, h)}
          title="The band's first line (a multiple of 8; Up and Down: 8 lines)"
          onChange={(v) => edit((s) => Object.assign(s.mixed, setBandStart(s.mixed, v, h)), "Hires lines")}
        />
        {" to "}
        <NumberField
          value={band.y1}
          live={false}
          step={8}
          fix={(v) => bandLine(v, h)}
          title="The line after the band (a multiple of 8; Up and Down: 8 lines)"
          onChange={(v) => edit((s) => Object.assign(s.mixed, setBandEnd(s.mixed, v, h)), "Hires lines")}
        />
      </Row>
      <Row label="Blocks">
        <Seg
          value={settings.mixed.chunky}
          options={[
            { value: "2x1" as const, label: "2×1" },
            { value: "2x2" as const, label: "2×2" },
            { value: "4x4" as const, label: "4×4" },
          ]}
          onChange={(v) => edit((s) => void (s.mixed.chunky = v), "Block size")}
        />
      </Row>
    </>
  );
}
