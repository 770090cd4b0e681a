// The bitmap-with-sprites formats' options: how many sprites and of which kinds, the edge blend and
// the sprites' two shared colours.

import type { OptionalColor } from "../../engine/settings";
import type { SpriteBitmapReport } from "../../engine/shell";
import { Row, Seg, Slider } from "../../view/controls";
import { autoText, ColorSelect } from "../color_select";
import { colorRow } from "./color_rows";
import type { FormatCtx } from "./format_ctx";

const isSpriteReport = (r: unknown): r is SpriteBitmapReport =>
  typeof r === "object" && r !== null && Array.isArray((r as SpriteBitmapReport).sprites) && Array.isArray((r as SpriteBitmapReport).dropped);

export function KsOptions(ctx: FormatCtx) {
  const { settings, pic, palette, names, edit } = ctx;
  const report = isSpriteReport(pic?.report) ? pic.report : null;
  const shared = (slot: 0 | 1): OptionalColor => report?.shared?.[slot] ?? null;
  const sharedSelect = (slot: 0 | 1, label: string, title: string) => {
    const value = slot === 0 ? settings.ks.d025 : settings.ks.d026;
    const seen = shared(slot);
    return colorRow(
      ctx,
      label,
      title,
      <ColorSelect
        value={value}
        shown={seen}
        noneText={seen !== null ? autoText(seen, names) : "Automatic"}
        palette={palette}
        names={names}
        onChange={(v) =>
          edit((s) => {
            if (slot === 0) s.ks.d025 = v;
            else s.ks.d026 = v;
          }, "Sprite shared color")
        }
      />,
    );
  };
  return (
    <>
      <Slider
        label="Sprites"
        title="The most sprites the converter may place"
        value={settings.ks.auto}
        min={0}
        max={64}
        step={1}
        def={64}
        format={(v) => `≤ ${v}`}
        parse={(v) => Math.round(v)}
        onChange={(v, merge) => edit((s) => void (s.ks.auto = v), "Sprite count", merge)}
      />
      <Row
        label="Kinds"
        title="The sprites the converter may place: hires (one color of its own, sharp pixels), multicolor (two shared colors and its own, wide pixels), or both"
      >
        <Seg
          value={settings.ks.kinds}
          options={[
            { value: "both" as const, label: "Both" },
            { value: "hires" as const, label: "Hires" },
            { value: "mc" as const, label: "Multicolor" },
          ]}
          onChange={(v) => edit((s) => void (s.ks.kinds = v), "Sprite kinds")}
        />
      </Row>
      <Slider
        label="Edge blend"
        title="How far in a sprite's edge is dithered into the cells under it (0: a hard edge), and how much sprites keep out of even areas, where an edge would show"
        value={settings.ks.blend}
        min={0}
        max={1}
        def={0.5}
        onChange={(v, merge) => edit((s) => void (s.ks.blend = v), "Edge blend", merge)}
      />
      {sharedSelect(0, "Sprite color 1", "Sprite multicolor 1 ($D025), shared by all sprites")}
      {sharedSelect(1, "Sprite color 2", "Sprite multicolor 2 ($D026), shared by all sprites")}
    </>
  );
}
