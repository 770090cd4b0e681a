// The transform options in the Move tool's and the selection tools' bars: the angle field with
// the rotation method, the scale pop-up, and the Outline and Shadow buttons with their pop-ups.

import { useEffect, useRef, useState } from "preact/hooks";
import { readTransformPrefs, writeTransformPrefs, type TransformPrefs } from "../paint/transform_prefs";
import { SCALE_FACTORS, scaleBy, SELECT_FIRST_TIP, shadowOffset } from "../tools/transform_options";
import type { ToolContext } from "../tools/tool";
import { DropDown, NumberField, Seg } from "./controls";
import { blurAfterPointer, Keep, Popup } from "./option_controls";
import { useStore } from "./use_store";

const ANGLE_TITLE =
  "Turn the floating piece by any angle clockwise, as seen on the screen (or drag its round handle; Shift: 15° steps). It turns from its pixels as they floated, in the pixels' real shape, until it is placed. Turn 90° (Shift+R) turns the format's pixels instead: exact, however wide they are.";
const ROT_TITLE =
  "Auto: RotSprite for line art, Nearest for a dithered or noisy piece (a photo), which RotSprite would smooth. RotSprite keeps pixel art's 1-px lines clean (scaled up 8× edge-aware, turned, scaled back, doubled steps taken out, lost single pixels put back); Nearest is a plain turn.";
const SCALE_TITLE = "Scale the floating piece (or drag its square handles; Shift keeps its shape): its size before it is turned, and how it scales down";

/** Whether something is selected or floating, and the floating piece's transform, kept fresh. */
function useSelection(ctx: ToolContext) {
  const sel = useStore(ctx.tools, (s) => s.sel);
  useStore(ctx.tools, (s) => s.selVersion);
  return { has: sel.mask !== null || sel.float != null, summary: sel.float ? ctx.pieces.summary() : null };
}

/** The remembered choices, written whole at each change and drawn again. */
function usePrefs(): [TransformPrefs, (change: Partial<TransformPrefs>) => void] {
  const [prefs, setPrefs] = useState(readTransformPrefs);
  return [prefs, (change) => setPrefs(writeTransformPrefs(change))];
}

export function AngleControls({ ctx }: { ctx: ToolContext }) {
  const { has, summary } = useSelection(ctx);
  const [prefs, setPref] = usePrefs();
  const field = useRef<HTMLSpanElement>(null);
  // "Rotate or scale freely…" asks for the focus: a request pending when the field is shown counts too.
  useEffect(() => {
    const take = () => {
      if (!ctx.tools.get().angleFocus) return;
      ctx.tools.setOptions({ angleFocus: false });
      const input = field.current?.querySelector("input");
      if (!input) return;
      input.focus();
      requestAnimationFrame(() => input.select());
    };
    take();
    window.addEventListener("kelvorin-rotate", take);
    return () => window.removeEventListener("kelvorin-rotate", take);
  }, []);
  const used = summary?.method === "rotsprite" ? "Auto: RotSprite" : summary?.method === "nearest" ? "Auto: Nearest" : "Auto";
  return (
    <Keep title={has ? ANGLE_TITLE : SELECT_FIRST_TIP}>
      <span class="lbl">Angle</span>
      {/* Enter in the bar's field gives the focus back, so that the keys reach the shortcuts. */}
      <span ref={field} class="angle-field" onKeyDownCapture={(e) => e.key === "Enter" && queueMicrotask(() => (e.target as HTMLElement).blur())}>
        <NumberField value={summary?.angle ?? 0} digits={1} live disabled={!has} title={has ? ANGLE_TITLE : SELECT_FIRST_TIP} onChange={(v, merge) => void ctx.pieces.rotatePiece(v, merge)} />
      </span>
      <span class="lbl">°</span>
      <DropDown
        value={prefs.rot}
        className="rot-select"
        title={ROT_TITLE}
        options={[
          { value: "auto" as const, label: used },
          { value: "rotsprite" as const, label: "RotSprite" },
          { value: "nearest" as const, label: "Nearest" },
        ]}
        onChange={(rot) => {
          setPref({ rot });
          ctx.pieces.rerender();
        }}
      />
    </Keep>
  );
}

export function ScaleControl({ ctx }: { ctx: ToolContext }) {
  const { has, summary } = useSelection(ctx);
  const [prefs, setPref] = usePrefs();
  return (
    <Popup label={summary ? `${summary.w} × ${summary.h}` : "Size"} title={has ? SCALE_TITLE : SELECT_FIRST_TIP} width={280}>
      {() => (
        <>
          <h3>Scale</h3>
          <div class="row-line">
            {SCALE_FACTORS.map((s) => (
              <button type="button" class="btn small" title={s.title} disabled={!has} onClick={(e) => (scaleBy(ctx.pieces, s.f), blurAfterPointer(e))}>
                {s.label}
              </button>
            ))}
          </div>
          {summary ? (
            <div class="row-line" title="The size before the turn, in the format's pixels">
              <span class="lbl">Size</span>
              <NumberField value={summary.w} live={false} onChange={(w) => void ctx.pieces.scalePiece(w, summary.h)} />
              <span class="lbl">×</span>
              <NumberField value={summary.h} live={false} onChange={(h) => void ctx.pieces.scalePiece(summary.w, h)} />
              <button type="button" class="btn small" title="Back to the size it floated at" onClick={(e) => (ctx.pieces.scalePiece(summary.srcW, summary.srcH), blurAfterPointer(e))}>
                1:1
              </button>
            </div>
          ) : (
            <p class="hint">Select something: scaling lifts it into a floating piece.</p>
          )}
          <div class="row-line" title="Scaling down by a whole fraction (½, ⅓): the palette is fixed, so each block takes one of its colors, not an average">
            <span class="lbl">Shrink</span>
            <DropDown
              value={prefs.down}
              options={[
                { value: "majority" as const, label: "Each block's most common color" },
                { value: "detail" as const, label: "Detail: its rarest color in the piece" },
              ]}
              onChange={(down) => {
                setPref({ down });
                ctx.pieces.rerender();
              }}
            />
          </div>
          <p class="hint">Other sizes (the handles) are nearest neighbor; only whole fractions take blocks.</p>
        </>
      )}
    </Popup>
  );
}

export function OutlineShadowControls({ ctx }: { ctx: ToolContext }) {
  const { has } = useSelection(ctx);
  const [prefs, setPref] = usePrefs();
  const outlineTitle = `A 1-px outline ${prefs.outlineWhere === "outside" ? "around" : "along the inside of"} the selected pixels (but the see-through color), ${prefs.outlineConn}-connected, in the secondary color`;
  const shadowTitle = `A drop shadow ${prefs.shadowDx}, ${prefs.shadowDy} pixels off, under the selected pixels, in the secondary color`;
  return (
    <>
      <Keep>
        <button type="button" class="btn small" disabled={!has} title={has ? outlineTitle : SELECT_FIRST_TIP} onClick={(e) => (void ctx.pieces.outline(), blurAfterPointer(e))}>
          Outline
        </button>
        <Popup label="" title="The outline's shape" width={280}>
          {() => (
            <>
              <h3>Outline</h3>
              <div class="row-line">
                <span class="lbl">Where</span>
                <Seg
                  value={prefs.outlineWhere}
                  options={[
                    { value: "outside" as const, label: "Outside (around it)" },
                    { value: "inside" as const, label: "Inside (its edge pixels)" },
                  ]}
                  onChange={(outlineWhere) => setPref({ outlineWhere })}
                />
              </div>
              <div class="row-line" title="4: pixels touching it across or down; 8: diagonally too (a rounder outline inside, a fuller one outside)">
                <span class="lbl">Touching</span>
                <Seg
                  value={prefs.outlineConn}
                  options={[
                    { value: 8 as const, label: "8 ways (diagonals too)" },
                    { value: 4 as const, label: "4 ways" },
                  ]}
                  onChange={(outlineConn) => setPref({ outlineConn })}
                />
              </div>
              <p class="hint">In the secondary color, as Text's and Image's outlines; the cell limits as for any painting.</p>
            </>
          )}
        </Popup>
      </Keep>
      <Keep>
        <button type="button" class="btn small" disabled={!has} title={has ? shadowTitle : SELECT_FIRST_TIP} onClick={(e) => (void ctx.pieces.shadow(), blurAfterPointer(e))}>
          Shadow
        </button>
        <Popup label="" title="The shadow's offset" width={240}>
          {() => (
            <>
              <h3>Drop shadow</h3>
              <div class="row-line" title="Pixels right (negative: left), at most 8">
                <span class="lbl">Across</span>
                <NumberField value={prefs.shadowDx} live={false} fix={shadowOffset} onChange={(v) => setPref({ shadowDx: shadowOffset(v) })} />
              </div>
              <div class="row-line" title="Pixels down (negative: up), at most 8">
                <span class="lbl">Down</span>
                <NumberField value={prefs.shadowDy} live={false} fix={shadowOffset} onChange={(v) => setPref({ shadowDy: shadowOffset(v) })} />
              </div>
            </>
          )}
        </Popup>
      </Keep>
    </>
  );
}
