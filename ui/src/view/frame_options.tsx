// The Frame tool's options: Crop to fill or Fit inside, the free placement's badge or the Scale
// field, Reset, and the hint.

import type { Settings } from "../engine/settings";
import { FRAME_HINT, framingChoices, freeBadge, RESET_TITLE, SCALE_TITLE, scaleValue } from "../tools/frame";
import type { ToolContext } from "../tools/tool";
import { NumberField, Seg } from "./controls";
import { Keep, Separator } from "./option_controls";
import { useStore } from "./use_store";

export function FrameOptions({ ctx }: { ctx: ToolContext }) {
  const { store } = ctx;
  const doc = useStore(store, (s) => s.doc);
  if (!doc) return <span class="hint">{FRAME_HINT}</span>;
  const settings = doc.settings;
  const frame = settings.frame;
  const free = !!frame.place && frame.place.length === 4;
  const info = store.formatInfo(settings.format);
  const edit = (run: (s: Settings) => void, label: string) => store.updateSettings(run, label);
  const choices = framingChoices(free);
  const badge = free ? freeBadge(frame.place!, settings.w, settings.h, info?.band ?? 0, info?.px ?? [1, 1]) : null;
  return (
    <>
      <span class="opt-group">
        <Seg
          value={free ? "" : frame.mode}
          options={choices.map((c) => ({ value: c.value, label: c.label, title: c.title }))}
          onChange={(mode) => {
            const choice = choices.find((c) => c.value === mode)!;
            edit((s) => {
              s.frame.mode = choice.value;
              if (free) {
                s.frame.place = null;
                s.frame.zoom = 1;
                s.frame.pan = [0.5, 0.5];
              }
            }, choice.edit);
          }}
        />
      </span>
      <Separator />
      {badge ? (
        <span class="opt-text frame-badge" title={badge.title}>
          {badge.text}
        </span>
      ) : (
        <Keep title={SCALE_TITLE}>
          <span class="lbl">Scale</span>
          <NumberField
            value={frame.zoom}
            digits={2}
            step={0.05}
            live={false}
            title={SCALE_TITLE}
            fix={scaleValue}
            onChange={(v) => edit((s) => void (s.frame.zoom = scaleValue(v)), "Scale")}
          />
        </Keep>
      )}
      <Separator />
      <button
        type="button"
        class="btn small"
        title={RESET_TITLE}
        onClick={() =>
          edit((s) => {
            s.frame.zoom = 1;
            s.frame.pan = [0.5, 0.5];
            s.frame.place = null;
            s.frame.rotate = 0;
            s.frame.flip_h = false;
            s.frame.flip_v = false;
          }, "Reset frame")
        }
      >
        Reset
      </button>
      <Separator />
      <span class="hint" title={FRAME_HINT}>
        {FRAME_HINT}
      </span>
    </>
  );
}
