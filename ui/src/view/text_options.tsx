// The Text tool's options: Paints or Selects, the text, the font picker with its preview, the size,
// spacing and bold, the style of edges, outline and shadow, the fill style, and the drawing's size.

import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import type { FontInfo } from "../engine/tools";
import { builtinHeight, fontScale, isBuiltin, type TextOptions } from "../tools/text/text_drawing";
import { fontGroups, fontLabel, NO_FONT, previewSample, searchPlaceholder } from "../tools/text/font_list";
import { askText, TEXT_EVENT, textSession } from "../tools/text/text_tool";
import type { ToolContext } from "../tools/tool";
import type { RowView } from "./selection_controls";
import { Seg } from "./controls";
import { FillStyleChoice } from "./fill_style_choice";
import { Check, Keep, Popup, Separator, Stepper } from "./option_controls";
import { useStore } from "./use_store";

const PREVIEW_MS = 80;
const PREVIEW_W = 200;
const PREVIEW_H = 64;

/** The style pop-up's label: "Edges: …", outline and shadow as they are on. */
export function styleLabel(o: Pick<TextOptions, "edges" | "outline" | "shadow">, edgesOffered: boolean): string {
  const edges = { hard: "hard", dither: "dithered", blend: "blended" }[o.edges] ?? "hard";
  const parts = [...(edgesOffered ? [`Edges: ${edges}`] : []), ...(o.outline ? ["outline"] : []), ...(o.shadow ? ["shadow"] : [])];
  return parts.length > 0 ? parts.join(", ") : "Outline, shadow";
}

/** The style pop-up of the Text tool and the Image stamp; `children` go first (the stamp's see-through). */
export function StylePopover(props: {
  o: Pick<TextOptions, "edges" | "outline" | "shadow">;
  edgesOffered: boolean;
  set(over: Partial<Pick<TextOptions, "edges" | "outline" | "shadow">>): void;
  children?: ComponentChildren;
}) {
  const { o, edgesOffered, set } = props;
  return (
    <Popup label={styleLabel(o, edgesOffered)} title="Edges, outline and shadow" width={300}>
      {() => (
        <>
          <h3>Style</h3>
          {props.children}
          {edgesOffered && (
            <div class="row-line" title="How the edges land on whole pixels">
              <span class="lbl">Edges</span>
              <Seg
                value={o.edges}
                options={[
                  { value: "hard", label: "Hard (whole pixels)" },
                  { value: "dither", label: "Smooth, dithered" },
                  { value: "blend", label: "Smooth, blended to the nearest color" },
                ]}
                onChange={(edges) => set({ edges })}
              />
            </div>
          )}
          <Check label="Outline" title="An outline all round, in the secondary color" value={o.outline} onChange={(outline) => set({ outline })} />
          <Check label="Shadow" title="A shadow down and right, in the secondary color" value={o.shadow} onChange={(shadow) => set({ shadow })} />
        </>
      )}
    </Popup>
  );
}

/** The font's preview: its sample drawn white by the engine, scaled to fit. */
function FontPreview({ ctx, font, fonts, sample, o }: { ctx: ToolContext; font: string; fonts: readonly FontInfo[]; sample: string; o: TextOptions }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    const timer = setTimeout(() => {
      const size = builtinHeight(font) ?? 28;
      const send = ctx.send;
      if (!send) return setFailed(true);
      send("text", { text: sample, font, size, spacing: o.spacing, bold: o.bold, px: [1, 1] })
        .then(({ json, bytes }) => {
          if (!live) return;
          const g = canvas.current?.getContext("2d");
          if (json.w <= 0 || json.h <= 0 || !g) return setFailed(true);
          setFailed(false);
          const ratio = globalThis.devicePixelRatio || 1;
          const [cw, ch] = [PREVIEW_W * ratio, PREVIEW_H * ratio];
          const art = new ImageData(json.w, json.h);
          for (let i = 0; i < json.w * json.h; i++) art.data.set([255, 255, 255, bytes[i]!], 4 * i);
          const fit = Math.min(cw / json.w, ch / json.h);
          const factor = isBuiltin(font) ? Math.max(1, Math.floor(fit)) : Math.min(fit, ratio);
          const off = new OffscreenCanvas(json.w, json.h);
          off.getContext("2d")!.putImageData(art, 0, 0);
          g.clearRect(0, 0, cw, ch);
          g.imageSmoothingEnabled = !isBuiltin(font);
          const [w, h] = [json.w * factor, json.h * factor];
          g.drawImage(off, (cw - w) / 2, (ch - h) / 2, w, h);
        })
        .catch(() => live && setFailed(true));
    }, PREVIEW_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [font, sample, o.spacing, o.bold]);
  const ratio = globalThis.devicePixelRatio || 1;
  return (
    <div class="font-preview">
      <canvas ref={canvas} width={PREVIEW_W * ratio} height={PREVIEW_H * ratio} style={{ width: `${PREVIEW_W}px`, height: `${PREVIEW_H}px` }} aria-label="The font's preview" />
      <div class="font-preview-name">{failed ? "This font can't be drawn." : fontLabel(fonts, font)}</div>
    </div>
  );
}

function FontPicker({ ctx, o, set }: { ctx: ToolContext; o: TextOptions; set(over: Partial<TextOptions>): void }) {
  const [fonts, setFonts] = useState<FontInfo[]>([]);
  useEffect(() => void textSession(ctx).drawings.fonts().then(setFonts), []);
  return (
    <Popup className="font-btn" label={<span class="font-name">{fontLabel(fonts, o.font)}</span>} title="The font" width={520}>
      {(close) => <FontList ctx={ctx} o={o} fonts={fonts} choose={(font) => (set({ font }), close())} />}
    </Popup>
  );
}

function FontList({ ctx, o, fonts, choose }: { ctx: ToolContext; o: TextOptions; fonts: FontInfo[]; choose(font: string): void }) {
  const [search, setSearch] = useState("");
  const [hot, setHot] = useState(-1);
  const [pointed, setPointed] = useState<string | null>(null);
  const groups = fontGroups(fonts, search);
  const listed = groups.flatMap((g) => g.fonts);
  const highlighted = listed[hot]?.id ?? null;
  const shown = pointed ?? highlighted ?? o.font;
  return (
    <div class="font-list">
      <input
        type="search"
        class="font-search"
        placeholder={searchPlaceholder(fonts.length)}
        ref={(el) => el?.focus()}
        value={search}
        onInput={(e) => (setSearch((e.target as HTMLInputElement).value), setHot(0))}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            setHot((h) => Math.min(listed.length - 1, Math.max(0, h + (e.key === "ArrowDown" ? 1 : -1))));
          } else if (e.key === "Enter" && highlighted) choose(highlighted);
          else return;
          e.stopPropagation();
        }}
      />
      <div class="font-groups">
        {groups.length === 0 && <p class="hint">{NO_FONT}</p>}
        {groups.map((g) => (
          <div class="font-group">
            <h4>{g.label}</h4>
            {g.fonts.map((f) => (
              <button
                type="button"
                class={`font-entry${f.id === o.font ? " on" : ""}${f.id === highlighted ? " hot" : ""}`}
                onClick={() => choose(f.id)}
                onMouseEnter={() => setPointed(f.id)}
                onMouseLeave={() => setPointed(null)}
              >
                {f.name}
              </button>
            ))}
          </div>
        ))}
      </div>
      <FontPreview ctx={ctx} font={shown} fonts={fonts} sample={previewSample(o.text)} o={o} />
    </div>
  );
}

export function TextOptionsView({ ctx, Row }: { ctx: ToolContext; Row: RowView }) {
  const o = useStore(ctx.tools, (s) => s.text) as unknown as TextOptions;
  const px = useStore(ctx.store, (s) => s.pic?.px);
  const drawing = ctx.sketch ? useStore(ctx.sketch.settings, (s) => s.draw) : false;
  const [size, setSize] = useState<[number, number] | null>(null);
  const set = (over: Partial<TextOptions>) => ctx.tools.setOptions({ text: { ...ctx.tools.get().text, ...over } });
  useEffect(() => askText(ctx), [JSON.stringify(o), px?.[0], px?.[1]]);
  useEffect(() => {
    const drawn = () => {
      const d = textSession(ctx).drawings.kept();
      setSize(d ? [d.w, d.h] : null);
    };
    drawn();
    globalThis.addEventListener(TEXT_EVENT, drawn);
    return () => globalThis.removeEventListener(TEXT_EVENT, drawn);
  }, []);
  const lines = o.text.replace(/\\n/g, "\n").split("\n").length;
  const builtin = isBuiltin(o.font);
  const height = builtinHeight(o.font) ?? 8;
  const sketch = drawing && !!ctx.sketch?.drawsWith("text");
  return (
    <>
      <Seg
        value={o.selects}
        options={[
          { value: false, label: "Paints", title: "A click paints the text" },
          {
            value: true,
            label: "Selects",
            title: "A click makes the text the selection (Shift: adds it), to warp, extrude and fill: an installed font keeps its outlines, so a warp bends its curves",
          },
        ]}
        onChange={(selects) => set({ selects })}
      />
      <span class="text-field">
        <textarea
          class="text-input"
          rows={1}
          placeholder="Text"
          aria-label="Text"
          title={`The text (Enter: a new line${lines > 1 ? `; ${lines} lines` : ""})`}
          value={o.text}
          onInput={(e) => set({ text: (e.target as HTMLTextAreaElement).value })}
          onKeyDown={(e) => e.stopPropagation()}
        />
        {lines > 1 && (
          <span class="text-lines" title="The text's lines: the field shows the one being typed, the canvas all of them">
            {`${lines} lines`}
          </span>
        )}
      </span>
      <FontPicker ctx={ctx} o={o} set={set} />
      <Keep>
        <span class="lbl">Size</span>
        {builtin ? (
          <span title={`The built-in font at a whole multiple of its size (1×: ${height} pixels high; Alt+wheel over the picture)`}>
            <Seg
              value={fontScale(o)}
              options={[1, 2, 3, 4].map((k) => ({ value: k, label: `${k}×`, title: `${k * height} pixels high` }))}
              onChange={(k) => set({ scales: { ...o.scales, [o.font]: k } })}
            />
          </span>
        ) : (
          <Stepper
            value={o.size}
            min={4}
            max={200}
            title="The font size in pixels (hires pixels: a wide-pixel picture gets it half as wide; Alt+wheel over the picture)"
            onChange={(size) => set({ size })}
          />
        )}
      </Keep>
      {/* The rarer options fold into More, as the other tools' do, so the bar keeps to two rows. */}
      <Popup label="More" title={`More options: Spacing, Bold${o.selects || sketch ? "" : ", Cells"}`} className="more-btn" width={300}>
        {() => (
          <div class="tool-opts more-opts">
            <Keep title="Extra pixels between letters">
              <span class="lbl">Spacing</span>
              <Stepper value={o.spacing} min={-4} max={16} title="Extra pixels between letters" onChange={(spacing) => set({ spacing })} />
            </Keep>
            <Check label=" Bold" value={o.bold} onChange={(bold) => set({ bold })} />
            {!o.selects && !sketch && <Row row={{ kind: "shared", id: "cells", disabled: null }} ctx={ctx} />}
          </div>
        )}
      </Popup>
      {!o.selects && (
        <>
          <Separator />
          <StylePopover o={o} edgesOffered={!builtin} set={set} />
          <FillStyleChoice ctx={ctx} owner="text" sketch={sketch} />
        </>
      )}
      {size && <span class="num-readout" title="The text's size, in pixels">{`${size[0]} × ${size[1]}`}</span>}
    </>
  );
}
