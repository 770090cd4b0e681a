// The SuperCPU format's options: the shared colour and the VIC-II its viewer is made for.

import { Row, Seg } from "../../view/controls";
import { SharedOption } from "./color_rows";
import type { FormatCtx } from "./format_ctx";

export function ScpuOptions(ctx: FormatCtx) {
  const { settings, edit } = ctx;
  return (
    <>
      {SharedOption(
        ctx,
        "A color every 4 × 8 cell has (the color RAM filled with one color): each cell then picks only two of its own, besides its lines' backgrounds. Usually leave it off.",
      )}
      <Row
        label="VIC-II"
        title="The C64C's VIC-II (8565 / 8562) shows a light gray dot for one hires pixel at each background write, where that pixel shows the background: on each 4 × 1 cell's last pixel and the picture's first column. For a C64C the converter keeps the background off those pixels, and the preview shows the dots that remain."
      >
        <Seg
          value={settings.scpu.vic ?? "c64"}
          options={[
            { value: "c64" as const, label: "C64", title: "The C64's VIC-II (6569 PAL, 6567 NTSC)" },
            { value: "c64c" as const, label: "C64C", title: "The C64C's VIC-II (8565 PAL, 8562 NTSC)" },
          ]}
          onChange={(v) => edit((s) => void (s.scpu.vic = v), `VIC-II: ${v === "c64c" ? "C64C" : "C64"}`)}
        />
      </Row>
    </>
  );
}
