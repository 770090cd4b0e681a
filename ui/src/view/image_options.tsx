// The Image stamp's options: the picture, its size (W, H, 1:1), the style of see-through, edges,
// outline and shadow, its colours (its own, with their dither, or the fill style) and the cells.

import { useEffect, useRef, useState } from "preact/hooks";
import { ditherPopover } from "../paint/piece_dither/methods";
import { cutOf, imageOptions, imageSession, loadPicture, showImagePreview, type ImageOptions } from "../tools/image/image_stamp";
import { oneToOne, screenAspect, sizeFromHeight, sizeFromWidth } from "../tools/image/stamp_picture";
import type { ToolContext } from "../tools/tool";
import { DropDown, Seg } from "./controls";
import { FillStyleChoice } from "./fill_style_choice";
import { Keep, Popup, Separator, Stepper } from "./option_controls";
import type { RowView } from "./selection_controls";
import { StylePopover } from "./text_options";
import { useStore } from "./use_store";

function ImageStyle({ o, set }: { o: ImageOptions; set(over: Partial<ImageOptions>): void }) {
  return (
    <StylePopover o={o} edgesOffered set={(over) => set(over as Partial<ImageOptions>)}>
      <div class="row-line" title="Its own: the picture's alpha channel. From its background: that color becomes transparent, and soft edges fade into it">
        <span class="lbl">See-through</span>
        <Seg
          value={o.alpha}
          options={[
            { value: "auto", label: "Its background color" },
            { value: "own", label: "Its own transparency" },
          ]}
          onChange={(alpha) => set({ alpha: alpha as ImageOptions["alpha"] })}
        />
      </div>
      {o.alpha === "auto" && (
        <div class="row-line" title="The color that becomes transparent">
          <span class="lbl">Background</span>
          <Seg
            value={o.bg}
            options={[
              { value: "auto", label: "The commonest round its edges" },
              { value: "black", label: "Black" },
              { value: "white", label: "White" },
            ]}
            onChange={(bg) => set({ bg: bg as ImageOptions["bg"] })}
          />
        </div>
      )}
    </StylePopover>
  );
}

function OwnDither({ o, set }: { o: ImageOptions; set(over: Partial<ImageOptions>): void }) {
  const d = ditherPopover(o.dither, o.ditherAmount, o.ditherSimplify, "How its own colors become the allowed ones: the nearest, or dithered");
  return (
    <Popup label={d.label} title={d.title} width={d.width}>
      {() => (
        <>
          <h3>{d.heading}</h3>
          <DropDown value={o.dither} options={d.methods.map((m) => ({ value: m.value, label: m.label, title: m.title }))} onChange={(dither) => set({ dither })} />
          {d.amount && (
            <div class="row-line" title={d.amount.title}>
              <span class="lbl">Amount</span>
              <input type="range" min={d.amount.min} max={d.amount.max} step={d.amount.step} value={d.amount.value} aria-label="Amount" onInput={(e) => set({ ditherAmount: Number((e.target as HTMLInputElement).value) / 100 })} />
            </div>
          )}
          {d.simplify && (
            <div class="row-line" title={d.simplify.title}>
              <span class="lbl">Simplify</span>
              <input type="range" min={d.simplify.min} max={d.simplify.max} step={0.05} value={d.simplify.value} aria-label="Simplify" onInput={(e) => set({ ditherSimplify: Number((e.target as HTMLInputElement).value) })} />
            </div>
          )}
          <p class="hint">{d.hint}</p>
        </>
      )}
    </Popup>
  );
}

export function ImageOptionsView({ ctx, Row }: { ctx: ToolContext; Row: RowView }) {
  const o = useStore(ctx.tools, (s) => s.image) as unknown as ImageOptions;
  const pic = useStore(ctx.store, (s) => s.pic);
  const aspectSetting = useStore(ctx.store, (s) => s.doc?.settings.frame.aspect);
  const file = useRef<HTMLInputElement>(null);
  const [, loaded] = useState(0);
  const picture = imageSession(ctx).picture;
  const set = (over: Partial<ImageOptions>) => ctx.tools.setOptions({ image: { ...ctx.tools.get().image, ...over } });
  useEffect(() => showImagePreview(ctx), [JSON.stringify(o), JSON.stringify(ctx.tools.get().fills.image)]);
  const cut = picture ? cutOf(picture, o) : null;
  const px = pic?.px ?? [1, 1];
  const aspect = screenAspect(px, aspectSetting);
  const r = cut ? cut.h / cut.w : 1;
  return (
    <>
      <input
        ref={file}
        type="file"
        accept="image/png,image/jpeg,image/webp,image/gif,image/bmp"
        hidden
        aria-label="Picture file"
        onChange={async (e) => {
          const chosen = (e.target as HTMLInputElement).files?.[0];
          if (chosen && (await loadPicture(ctx, chosen))) loaded((n) => n + 1);
          (e.target as HTMLInputElement).value = "";
        }}
      />
      <button type="button" class="btn small" title="A picture to place: PNG, JPEG, WebP, GIF, BMP" onClick={() => file.current?.click()}>
        Picture…
      </button>
      <span
        class="image-name"
        title={picture ? `${picture.name}: ${picture.full.w} × ${picture.full.h}${picture.ownAlpha ? ", transparency of its own" : ""}` : undefined}
      >
        {picture?.name ?? "None chosen"}
      </span>
      {picture && (
        <>
          <Keep title="In the picture's pixels; the height follows (Alt+wheel over the picture: a step bigger or smaller)">
            <span class="lbl">W</span>
            <Stepper value={o.w} min={1} max={1024} onChange={(typed) => {
                const [w, h] = sizeFromWidth(typed, r, aspect);
                set({ w, h });
              }} />
          </Keep>
          <Keep title="In lines; the width follows">
            <span class="lbl">H</span>
            <Stepper value={o.h} min={1} max={1024} onChange={(typed) => {
                const [w, h] = sizeFromHeight(typed, r, aspect);
                set({ w, h });
              }} />
          </Keep>
          {pic && cut && (
            <button
              type="button"
              class="btn small"
              title="Its size as drawn: one of its pixels a pixel of the picture's (on wide pixels, two of its own where it was drawn with doubled pixels)"
              onClick={() => {
                const [w, h] = oneToOne(cut, px);
                set({ w, h });
              }}
            >
              1:1
            </button>
          )}
          <ImageStyle o={o} set={set} />
        </>
      )}
      <Separator />
      <Keep title="Its own colors (each the nearest allowed), or the fill style through its shape (a stencil)">
        <span class="lbl">Colors</span>
        <Seg
          value={o.colors}
          options={[
            { value: "own", label: "Its own" },
            { value: "fill", label: "The fill style" },
          ]}
          onChange={(colors) => set({ colors: colors as ImageOptions["colors"] })}
        />
      </Keep>
      {o.colors === "own" ? <OwnDither o={o} set={set} /> : <FillStyleChoice ctx={ctx} owner="image" sketch={false} />}
      <Row row={{ kind: "shared", id: "cells", disabled: null }} ctx={ctx} />
    </>
  );
}
