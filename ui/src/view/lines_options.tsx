// The Line colors tool's bar: what a drag sets, Clear all, the picture's own border, and the hint.

import { listsSet, borderLabel } from "../paint/line_colors";
import type { ToolContext } from "../tools/tool";
import { Seg } from "./controls";
import { Separator, SwatchPicker } from "./option_controls";
import { useStore } from "./use_store";

const WHAT = [
  { value: "bg", label: "Background", title: "A drag sets the lines’ background ($D021): the color their cells have for free" },
  { value: "border", label: "Border", title: "A drag sets the border ($D020) beside the lines" },
  { value: "both", label: "Both", title: "A drag sets the lines’ background and border to the same color" },
];

const HINT = "Drag down the picture: the primary color · right button: the secondary · Alt: the picture’s · Shift+click: from the last line";

const PAIRS_TITLE =
  "Multicolor FLI + sprites: the background ($D021) alone, two lines at a time (lines 1-2, 3-4 … 197-198; lines 0 and 199 each their own). Its viewer has time for one write between lines, at the start of each odd line; a border written there would split the left border.";
const BORDER_ONLY_TITLE = "A hires picture shows no background ($D021): only the border beside its lines can change";

export function LinesOptions({ ctx }: { ctx: ToolContext }) {
  const { store } = ctx;
  const doc = useStore(store, (s) => s.doc);
  const pic = useStore(store, (s) => s.pic);
  const what = useStore(ctx.tools, (s) => s.lineWhat);
  const names = useStore(store, (s) => s.init?.color_names ?? []);
  const info = doc ? store.formatInfo(doc.settings.format) : undefined;
  if (!doc || !info) return <span class="hint">Converting…</span>;
  const { settings } = doc;
  const both = info.line_bg && info.line_border;
  const allowed = listsSet(info, "both");
  const anySet = allowed.some((w) => settings.lines[w].some((v) => v !== null && v !== undefined));
  const clearTitle = info.line_border ? "Every line back to the picture’s background and border" : "Every line back to the picture’s background";

  return (
    <>
      {both ? (
        <span class="opt-group">
          <Seg value={what} options={WHAT} onChange={(v) => ctx.tools.setOptions({ lineWhat: v })} />
        </span>
      ) : info.line_bg ? (
        <span class="opt-text lines-badge" title={PAIRS_TITLE}>
          Background · 2 lines
        </span>
      ) : (
        <span class="opt-text lines-badge" title={BORDER_ONLY_TITLE}>
          Border
        </span>
      )}
      <button
        type="button"
        class="btn small"
        disabled={!anySet}
        title={clearTitle}
        onClick={() =>
          store.updateSettings((s) => {
            for (const w of allowed) s.lines[w] = [];
          }, "Line colors: cleared")
        }
      >
        Clear all
      </button>
      <Separator />
      <span class="opt" title="The picture’s own border ($D020): beside the lines that set none, and above and below the picture (also: a click on the border there)">
        Picture border
        <SwatchPicker
          value={settings.border}
          auto={typeof pic?.border === "number" ? pic.border : undefined}
          text={settings.border === null && typeof pic?.border === "number" ? `${pic.border} ${names[pic.border] ?? ""}`.trim() : undefined}
          palette={pic?.palette ?? []}
          names={names}
          heading="The picture’s border"
          none="The format’s own"
          title="The picture’s own border ($D020): beside the lines that set none, and above and below the picture (also: a click on the border there)"
          onChange={(c) => {
            if (c !== settings.border) store.updateSettings((s) => void (s.border = c), borderLabel(c));
          }}
        />
      </span>
      {/* Long for a narrow bar: it shares the row with the border's picker, cut off with its text as tooltip. */}
      <span class="hint" title={HINT} style={{ flex: "1 1 160px" }}>
        {HINT}
      </span>
    </>
  );
}
