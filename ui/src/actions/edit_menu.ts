// The Edit menu: undo and redo, the clipboard, clearing and filling the selection, transforms and
// effects, the cell limits, the brush, clashes and the hand edits.

import { resolveClashes } from "../canvas/sprite_previews";
import type { StateReply } from "../engine/shell";
import { familyOf, hasSprites } from "../engine/format_family";
import { biggerBrush, smallerBrush } from "../paint/brush";
import { useSelectionAsBrush, usualBrush } from "../paint/brush_actions";
import { CELL_MODES, type CellMode } from "../paint/cell_limit_model";
import { fillWithSecondary, revertSelection } from "../paint/edit_actions";
import { fillWithFillStyle } from "../paint/fill_actions";
import type { MirrorMode } from "../paint/tool_state";
import { GLOW_WHY, GLOWS, startGlow, type GlowId } from "../tools/glow";
import { liveGradient } from "../tools/live_gradient";
import { useSelectionAsFillPattern } from "../paint/fills/pattern_from_sel";
import { NOTHING_TO_REDO } from "../tools/warp/warp_state";
import type { Action, MenuEntry } from "./action";
import type { ClearActions } from "./clear_to";
import { NO_PICTURE, PLACE_FIRST, type MenuContext } from "./menu_context";

const MIRRORS: { mode: MirrorMode; name: string }[] = [
  { mode: "none", name: "off" },
  { mode: "h", name: "left ↔ right" },
  { mode: "v", name: "top ↕ bottom" },
  { mode: "hv", name: "four ways" },
  { mode: "r4", name: "turned 4 ways" },
  { mode: "r8", name: "turned 8 ways" },
];

/** The undo label of the newest done step, and the redo label of the next undone one. */
export function historyLabels(doc: Pick<StateReply, "history"> | null): { undo: string | null; redo: string | null } {
  const history = doc?.history ?? [];
  let last = -1;
  history.forEach((h, i) => h.done && (last = i));
  return { undo: history[last]?.label ?? null, redo: history.slice(last + 1).find((h) => !h.done)?.label ?? null };
}

export function editMenu(m: MenuContext, removeSource: () => Promise<void>, clearing: ClearActions) {
  const { deps, doc, pic, info, hasPic, floating, hasSel, cellLimits, limitNote, noSelection, hasSource, welcome, later, laterSel, spritesOverBitmap } = m;
  const { store, tools, brush, router, ctx, toasts } = deps;
  const { clearTo, clearAction } = clearing;
  const pieces = ctx.pieces;

  // Undo and redo.

  const live = liveGradient(ctx);
  const placing = () => (live.owner() === "light" ? "light" : "gradient");
  const warp = ctx.warp;
  const warping = () => warp?.isOpen() === true;

  function undoTitle(): string {
    if (live.live()) return `Undo: drop the ${placing()}`;
    if (warping()) return warp!.undoTitle()!;
    const piece = pieces.undoTitle();
    if (piece) return piece;
    const label = historyLabels(doc()).undo;
    return label ? `Undo ${label}` : "Undo";
  }

  function redoTitle(): string {
    if (warping()) return warp!.redoTitle() ?? "Redo";
    const piece = pieces.redoTitle();
    if (piece) return piece;
    const label = historyLabels(doc()).redo;
    return label ? `Redo ${label}` : "Redo";
  }

  const toolBusy = () => router.current().busy?.(ctx) === true;

  function undo(): void {
    if (router.dragging()) return router.cancel();
    if (warping()) return warp!.undo();
    if (live.live()) return live.drop();
    if (toolBusy()) return void router.current().cancel?.(ctx);
    const toast = toasts.currentToast();
    if (toast?.ask) return toasts.dismissToast();
    toasts.dismissToast();
    if (pieces.undo()) return;
    void store.apply("undo");
  }

  function redo(): void {
    if (router.dragging()) return router.cancel();
    if (live.live()) return;
    if (warping()) return warp!.redo();
    if (toolBusy()) return void router.current().cancel?.(ctx);
    toasts.dismissToast();
    if (!pieces.redo() && !floating()) void store.apply("redo");
  }

  const selOnly = { enabled: hasSel, why: () => (hasSel() ? null : noSelection()) };

  /** The Move tool with the selection lifted, its angle field asked to take the focus. */
  function rotateFreely(): void {
    if (tools.setTool("move") !== null) return;
    if (!pieces.liftSelection(false)) return;
    tools.setOptions({ angleFocus: true });
    deps.emit("kelvorin-rotate");
  }
  const limitsOn = () => cellLimits();
  const cellMode = (mode: CellMode): Action => {
    const entry = CELL_MODES.find((m) => m.value === mode)!;
    const spriteOk = () => limitsOn() && hasSprites(info());
    return {
      id: `cells-${mode === "recolor" ? "recolor" : mode}`,
      label: entry.label,
      run: () => tools.setOptions({ cellMode: mode }),
      checked: () => tools.get().cellMode === mode,
      enabled: mode === "sprites" ? spriteOk : limitsOn,
      why: () => {
        if (!limitsOn()) return limitNote();
        if (mode === "sprites" && !hasSprites(info()))
          return "The sprite formats only: sprites placed, or sprite colors set, where they let what you paint show as painted";
        return entry.tip;
      },
    };
  };

  const clashes = () => pic()?.clash?.length ?? 0;
  const glow = (id: GlowId): Action => ({
    id,
    label: GLOWS[id].name,
    run: () => void startGlow(ctx, id),
    enabled: hasSel,
    why: () => (hasSel() ? GLOW_WHY : noSelection()),
  });

  const edit: MenuEntry[] = [
    {
      id: "undo",
      label: "Undo",
      title: undoTitle,
      keys: "Ctrl+Z",
      run: undo,
      enabled: () => router.dragging() || toolBusy() || floating() || doc()?.can_undo === true,
      why: () => (router.dragging() || toolBusy() || floating() || doc()?.can_undo ? null : "Nothing to undo"),
    },
    {
      id: "redo",
      label: "Redo",
      title: redoTitle,
      keys: "Ctrl+Y",
      macKeys: "Ctrl+Shift+Z",
      run: redo,
      enabled: () =>
        live.live() ? router.dragging()
        : warping() ? warp!.redoTitle() !== null
        : router.dragging() || toolBusy() || pieces.redoTitle() !== null || (!floating() && doc()?.can_redo === true),
      why: () => {
        if (live.live()) return router.dragging() ? null : `Apply or drop the ${placing()} first (Enter or Esc)`;
        if (warping()) return warp!.redoTitle() === null ? NOTHING_TO_REDO : null;
        if (router.dragging() || toolBusy() || pieces.redoTitle() !== null) return null;
        if (floating()) return PLACE_FIRST;
        return doc()?.can_redo ? null : "Nothing to redo";
      },
    },
    "-",
    { id: "cut", label: "Cut", keys: "Ctrl+X", run: () => ctx.clipboard?.copyPiece(true), enabled: hasSel, why: () => (hasSel() ? null : noSelection()) },
    { id: "copy", label: "Copy", keys: "Ctrl+C", run: () => ctx.clipboard?.copyPiece(false), enabled: hasSel, why: () => (hasSel() ? null : noSelection()) },
    {
      id: "paste",
      label: "Paste",
      title: () => (welcome() ? "Paste as a new picture" : "Paste"),
      keys: "Ctrl+V",
      native: true,
      run: () => (welcome() ? deps.files.newFromClipboard() : ctx.clipboard?.pasteFromSystem()),
      enabled: hasPic,
      why: () => (hasPic() ? null : NO_PICTURE),
    },
    clearAction("deleteSel", "Del"),
    clearTo,
    {
      id: "revertSel",
      label: "Revert to conversion",
      keys: "Shift+Del",
      run: () => void (pieces.putBack() || revertSelection(ctx)),
      enabled: hasSel,
      why: () => (hasSel() ? "The hand edits in the selection go: the conversion shows there again" : noSelection()),
    },
    "-",
    {
      label: "Fill",
      items: [
        { id: "fillSecondary", label: "Fill with secondary", run: () => void fillWithSecondary(ctx), ...selOnly },
        {
          id: "fillSel",
          label: "Fill with fill style",
          keys: "Alt+Backspace",
          run: () => void fillWithFillStyle(ctx),
          enabled: hasSel,
          why: () => (hasSel() ? "The Fill tool's fill style, in the primary color first" : noSelection()),
        },
      ],
    },
    {
      id: "swapColors",
      label: "Swap colors",
      keys: "X",
      run: () => {
        const { primary, secondary } = store.get();
        store.set({ primary: secondary, secondary: primary });
      },
    },
    "-",
    {
      label: "Transform",
      items: [
        { id: "flipH", label: "Flip horizontally", keys: "Shift+H", run: () => void pieces.flipPiece(true), ...selOnly },
        { id: "flipV", label: "Flip vertically", keys: "Shift+V", run: () => void pieces.flipPiece(false), ...selOnly },
        { id: "rotate", label: "Rotate 90° clockwise", keys: "Shift+R", run: () => void pieces.turnPiece(), ...selOnly },
        {
          id: "rotateFree",
          label: "Rotate or scale freely…",
          run: rotateFreely,
          enabled: hasSel,
          why: () => (hasSel() ? "The Move tool: the angle, a turning handle and size handles on the floating piece" : noSelection()),
        },
        { id: "scaleUp", label: "Scale 2×", run: () => void pieces.scaleUp(), ...selOnly },
        {
          id: "scaleDown",
          label: "Scale ½",
          run: () => void pieces.scaleDown(),
          enabled: hasSel,
          why: () => (hasSel() ? "Each 2 × 2 block one color: the Move tool’s Scale down option" : noSelection()),
        },
        {
          id: "outline",
          label: "Outline",
          run: () => pieces.outline(),
          enabled: hasSel,
          why: () => (hasSel() ? "A 1-px outline in the secondary color (the Outline ▾ options)" : noSelection()),
        },
        {
          id: "shadow",
          label: "Drop shadow",
          run: () => pieces.shadow(),
          enabled: hasSel,
          why: () => (hasSel() ? "A shadow in the secondary color under it (the Shadow ▾ options)" : noSelection()),
        },
      ],
    },
    {
      label: "Effects",
      items: [glow("innerGlow"), glow("outerGlow"), "-", glow("innerShadow"), glow("outerShadow")],
    },
    {
      label: "Cell limits",
      radio: true,
      enabled: limitsOn,
      why: () => (limitsOn() ? null : limitNote()),
      items: [
        cellMode("recolor"),
        cellMode("keep"),
        cellMode("allow"),
        cellMode("sprites"),
        "-",
        {
          id: "wholeCells",
          label: "Whole cells",
          keys: "Shift+W",
          checked: () => tools.get().wholeCells,
          enabled: limitsOn,
          run: () => {
            const on = !tools.get().wholeCells;
            tools.setOptions({ wholeCells: on });
            toasts.toast(on ? "Whole cells: painting fills every cell it reaches." : "Whole cells off: painting goes pixel by pixel.");
          },
          why: () =>
            limitsOn()
              ? "Painting fills every cell it reaches, all of it, to block in the colors and paint the detail later: lines, outlines, the Pencil and the Eraser the cells they touch (the brush sized in cells); filled shapes, fills and gradients the cells they cover at least half of. FLI’s cells: the 8-line character."
              : limitNote(),
        },
      ],
    },
    {
      label: "Brush",
      items: [
        { id: "brushBigger", label: "Bigger brush", keys: "]", run: () => tools.setOptions({ brush: biggerBrush(tools.get().brush) }) },
        { id: "brushSmaller", label: "Smaller brush", keys: "[", run: () => tools.setOptions({ brush: smallerBrush(tools.get().brush) }) },
        {
          id: "roundBrush",
          label: "Usual brush",
          run: () => usualBrush(ctx),
          enabled: () => brush.get().custom !== null,
          why: () =>
            brush.get().custom ? "Back to the usual brush from one picked up from the selection" : "The Pencil paints with the usual brush already",
        },
        {
          id: "brushFromSel",
          label: "Use selection as brush",
          keys: "Ctrl+B",
          run: () => useSelectionAsBrush(ctx),
          enabled: hasSel,
          why: () => (hasSel() ? "The Pencil paints with the selected pixels" : noSelection()),
        },
        {
          id: "patternFromSel",
          label: "Use selection as fill pattern",
          keys: "Ctrl+Shift+B",
          run: () => useSelectionAsFillPattern(ctx),
          enabled: hasSel,
          why: () => (hasSel() ? "The selected pixels become the fill pattern, in their own colors, lined up with where they are" : noSelection()),
        },
        {
          id: "mirrorCycle",
          label: "Mirror painting: next",
          keys: "Shift+M",
          run: () => {
            const at = MIRRORS.findIndex((m) => m.mode === tools.get().mirror);
            const next = MIRRORS[(at + 1) % MIRRORS.length]!;
            tools.setOptions({ mirror: next.mode });
            toasts.toast(`Mirror: ${next.name}`);
          },
        },
      ],
    },
    {
      id: "cleanStrays",
      label: "Clean up strays",
      run: () => deps.checks.cleanUp(),
      enabled: () => hasPic() && !floating(),
      why: () =>
        !hasPic() ? NO_PICTURE
        : floating() ? PLACE_FIRST
        : "Each stray pixel takes the color most of its neighbors have, in the selection or the whole picture",
    },
    {
      label: "Clashes",
      items: [
        {
          id: "recolorClashes",
          label: "Recolor clashing cells",
          run: () => void store.placePendingPieces().then(() => store.apply("recolor_clashes")),
          enabled: () => clashes() > 0 && !floating() && familyOf(info()) !== "charset_logo",
          why: () => {
            if (floating()) return PLACE_FIRST;
            if (clashes() > 0)
              return "Every clashing cell in the picture, whatever is selected: each keeps the colors most of its pixels have and the rest take their nearest, as the C64 shows it and exports write it (one step)";
            return cellLimits() || familyOf(info()) === "sprite_sheet" ? "No cells clash" : "This format has no cell limits";
          },
        },
        {
          id: "resolveClashes",
          label: "Resolve clashes",
          run: () => void resolveClashes({ ...deps, reports: ctx.reports }, spritesOverBitmap()),
          enabled: () => spritesOverBitmap() && clashes() > 0 && !floating(),
          why: () => {
            if (!spritesOverBitmap()) return "Multicolor / Hires + sprites only (elsewhere, Recolor clashing cells does the same)";
            if (clashes() === 0) return "No cells clash";
            if (floating()) return PLACE_FIRST;
            return "Sprites placed and pinned where your painting needs them (the Format panel’s Kinds, outside the sprite-free zones), then every cell still clashing recolored as the C64 shows it (one step). View ▸ Checks ▸ Preview resolved clashes (P) shows it first.";
          },
        },
      ],
    },
    "-",
    {
      id: "bake",
      label: "Freeze conversion into edits",
      enabled: hasPic,
      run: async () => {
        const withSource = hasSource();
        if (!(await store.apply("bake")) || !withSource) return;
        toasts.toast(
          "Every pixel is a hand edit now. The source picture is still in the project; remove it when you no longer need it (File ▸ Remove source picture).",
          { actions: [{ label: "Remove source picture", run: () => void removeSource() }] },
        );
      },
      why: () =>
        hasPic()
          ? `Every pixel of the conversion becomes a hand edit, so changing the settings later leaves the picture as it is${hasSource() ? ". The source picture stays in the project: File ▸ Remove source picture lets it go" : ""}`
          : NO_PICTURE,
    },
    {
      id: "clearEdits",
      label: "Clear all hand edits",
      run: () => void store.apply("clear_edits"),
      enabled: () => (doc()?.edits ?? 0) > 0,
      why: () => ((doc()?.edits ?? 0) > 0 ? "Every hand edit goes: the conversion shows again (Undo brings them back)" : "No hand edits yet"),
    },
  ];

  return edit;
}
