// The charset logo's options: ECM or plain characters, what the letters are, the threshold, the
// specks, and the charset's fit.

import { DropDown, Row, Seg, Slider } from "../../view/controls";
import { Check } from "../panel_controls";
import { CharsetFit } from "./charset_fit";
import type { FormatCtx } from "./format_ctx";

export function EcmOptions(ctx: FormatCtx) {
  const { settings, edit } = ctx;
  const ecm = settings.ecm;
  const c = ecm.mode === "charset" ? 256 : 64;
  return (
    <>
      <Row label="Mode" title="Extended color mode: 64 characters, the background shows one of four colors. Plain characters: 256 characters.">
        <Seg
          value={ecm.mode}
          options={[
            { value: "ecm" as const, label: "ECM (64)" },
            { value: "charset" as const, label: "Charset (256)" },
          ]}
          onChange={(v) =>
            edit((s) => {
              s.ecm.mode = v;
              s.ecm.limit = v === "charset" ? 256 : 64;
            }, `Charset mode: ${v}`)
          }
        />
      </Row>
      <Row label="Letters are" title="Which part of the source is the logo">
        <DropDown
          value={ecm.shape}
          options={[
            { value: "auto" as const, label: "Found automatically" },
            { value: "alpha" as const, label: "The opaque parts" },
            { value: "dark" as const, label: "The dark parts" },
            { value: "light" as const, label: "The light parts" },
          ]}
          onChange={(v) => edit((s) => void (s.ecm.shape = v), "Letter shape")}
        />
      </Row>
      <Slider
        label="Threshold"
        title="How much of a pixel must be letter to count"
        value={ecm.cut}
        min={0.05}
        max={0.95}
        def={0.5}
        format={(v) => `${Math.round(v * 100)}%`}
        parse={(v) => v / 100}
        onChange={(v, merge) => edit((s) => void (s.ecm.cut = v), "Threshold", merge)}
      />
      <Check label="Clean single-pixel specks" checked={ecm.clean} onChange={(on) => edit((s) => void (s.ecm.clean = on), "Clean specks")} />
      <CharsetFit
        settings={settings}
        edit={edit}
        part={(s) => s.ecm}
        fitTitle="Merge the rarest character patterns until the logo fits this many characters"
        least={2}
        most={c}
        limitTitle={`2 to ${c} characters`}
        mostFree={c - 2}
      />
    </>
  );
}
