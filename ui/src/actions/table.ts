// The actions table and the six menus: the program's vocabulary of operations. Operations whose
// tools or engine parts are not in this build are listed all the same, disabled with the reason.

import { showsWelcome, type InterfaceStore } from "../client/interface_store";
import type { Questions } from "../client/question";
import type { Toasts } from "../client/toast";
import type { StateReply } from "../engine/shell";
import { readPreferences } from "../dialogs/preferences";
import type { FileRoads } from "../files/roads";
import { recentFiles, recentItems } from "../files/recent";
import { biggerBrush, smallerBrush, type BrushStateStore } from "../paint/brush";
import { useSelectionAsBrush, usualBrush } from "../paint/brush_actions";
import { familyOf, hasSprites, spritesOverBitmap as spritesOver } from "../engine/format_family";
import { CELL_MODES, type CellMode } from "../paint/cell_limit_model";
import { cellLimitNote, cellRule } from "../paint/cell_rules";
import { clearSelection, clearTargetLabel, fillWithSecondary, revertSelection } from "../paint/edit_actions";
import type { ClearTarget } from "../paint/paint_edits";
import { deselect, inverse, selectAll } from "../paint/selection";
import { defaultOptions, type MirrorMode, type ToolStateStore } from "../paint/tool_state";
import { NOT_YET } from "../tools/pencil";
import { available, toolById, type ToolRouter } from "../tools/registry";
import type { ToolContext } from "../tools/tool";
import type { Action, Menu, MenuEntry, Submenu } from "./action";
import { menuActions } from "./action";
import { actualPixels, actualPixelsTitle, setPixelAspect, zoomStep } from "../canvas/geometry";
import { resetViews, type ViewOptions, type ViewOptionFields } from "../canvas/view_options";

export const NO_PICTURE = "Open or start a picture first";
export const NO_FLOAT = "No floating piece: paste one, or drag the selection with the Move tool";
export const PLACE_FIRST = "Place the floating piece first";
export const HELP_PAGE = "https://kelvorin.app/help/";

export interface ActionDeps {
  store: InterfaceStore;
  tools: ToolStateStore;
  brush: BrushStateStore;
  router: ToolRouter;
  ctx: ToolContext;
  toasts: Toasts;
  questions: Questions;
  files: FileRoads;
  views: ViewOptions;
  inShell: boolean;
  requestClose(): void;
  openLink(address: string): void;
  /** Raises a window event ("kelvorin-new", ...). */
  emit(name: string, detail?: unknown): void;
  devicePixelRatio(): number;
  showKeys(text: string): string;
  removePref(key: string): void;
}

const MIRRORS: { mode: MirrorMode; name: string }[] = [
  { mode: "none", name: "off" },
  { mode: "h", name: "left ↔ right" },
  { mode: "v", name: "top ↕ bottom" },
  { mode: "hv", name: "four ways" },
  { mode: "r4", name: "turned 4 ways" },
  { mode: "r8", name: "turned 8 ways" },
];

const ASPECTS = [
  { id: "aspectSquare", label: "Square pixels", value: "square" },
  { id: "aspectPal", label: "PAL TV", value: "pal" },
  { id: "aspectNtsc", label: "NTSC TV", value: "ntsc" },
] as const;

const VIEWS = [
  { id: "viewResult", label: "Result", keys: "Alt+1", view: "result" },
  { id: "viewSource", label: "Source and frame", keys: "Alt+2", view: "source" },
  { id: "viewCompare", label: "Compare with source", keys: "Alt+3", view: "compare" },
  { id: "viewCrt", label: "CRT", keys: "Alt+4", view: "crt" },
] as const;

/** What a Clear to choice leaves, as its tooltip says. */
export function clearHint(target: ClearTarget, lines: boolean, source: boolean): string {
  switch (target) {
    case "lines":
      return lines
        ? "Each line’s own background, as the Line colors tool sets it (the picture’s background on lines that set none). The pixels stay that line’s background: they change with it."
        : "Only in formats with line backgrounds (Koala, Multicolor FLI, Multicolor FLI + sprites); here every line has the picture’s background.";
    case "background":
      return lines
        ? "The picture’s background ($D021, the Format panel’s Background) on every line, changing with it. It is free only on the lines that set no background of their own; on the others it takes one of the cell’s colors."
        : "The picture’s background ($D021, the Format panel’s Background; black in a format without one), changing with it.";
    case "secondary":
      return "The secondary color.";
    case "conversion":
      return source
        ? "The hand edits go: the conversion of the source picture shows there again, as Revert to conversion does."
        : "The hand edits go: the picture shows as it does where nothing is painted (each line’s background where lines set one), as Revert to conversion does.";
  }
}

/** The undo label of the newest done step, and the redo label of the next undone one. */
export function historyLabels(doc: Pick<StateReply, "history"> | null): { undo: string | null; redo: string | null } {
  const history = doc?.history ?? [];
  let last = -1;
  history.forEach((h, i) => h.done && (last = i));
  return { undo: history[last]?.label ?? null, redo: history.slice(last + 1).find((h) => !h.done)?.label ?? null };
}

export function createActions(deps: ActionDeps) {
  const { store, tools, brush, router, ctx, toasts } = deps;
  const sk = deps.showKeys;

  const doc = () => store.get().doc;
  const pic = () => store.get().pic;
  const info = () => {
    const d = doc();
    return d ? store.formatInfo(d.settings.format) : undefined;
  };
  const hasPic = () => pic() !== null;
  const floating = () => tools.get().sel.float != null;
  const hasSel = () => tools.get().sel.mask !== null || floating();
  const rule = () => {
    const p = pic();
    const d = doc();
    return p && d ? cellRule(p, d.settings, info()) : null;
  };
  const cellLimits = () => rule() !== null;
  const limitNote = () => cellLimitNote(doc()?.settings ?? null, info());
  const noSelection = () => (hasPic() ? sk("Select something first (Ctrl+A selects everything)") : NO_PICTURE);
  const lineBackgrounds = () => info()?.line_bg === true;
  const hasSource = () => doc()?.source != null;
  const welcome = () => showsWelcome(store.get());

  /** An action of a later part of the program: present, never enabled. */
  const later = (id: string, label: string, extra: Partial<Action> & { offWhy?: () => string | null } = {}): Action => {
    const { offWhy, ...rest } = extra;
    return { id, label, run: () => undefined, ...rest, enabled: () => false, why: () => offWhy?.() ?? NOT_YET };
  };
  /** A later action that needs a selection: without one it says so. */
  const laterSel = (id: string, label: string, extra: Partial<Action> = {}) =>
    later(id, label, { ...extra, offWhy: () => (hasSel() ? null : noSelection()) });

  const toggle = (id: string, label: string, get: () => boolean, set: (on: boolean) => void, extra: Partial<Action> = {}): Action => ({
    id,
    label,
    checked: get,
    run: () => set(!get()),
    ...extra,
  });

  type ViewSwitch = { [K in keyof ViewOptionFields]: ViewOptionFields[K] extends boolean ? K : never }[keyof ViewOptionFields];
  const viewToggle = (id: string, label: string, key: ViewSwitch, extra: Partial<Action> = {}): Action =>
    toggle(id, label, () => deps.views.get()[key], (on) => deps.views.set({ [key]: on }), extra);

  // Undo and redo.

  function undoTitle(): string {
    if (floating()) return "Undo: put the floating piece back";
    const label = historyLabels(doc()).undo;
    return label ? `Undo ${label}` : "Undo";
  }

  function redoTitle(): string {
    if (floating()) return "Redo: the floating piece back";
    const label = historyLabels(doc()).redo;
    return label ? `Redo ${label}` : "Redo";
  }

  const toolBusy = () => router.current().busy?.() === true;

  function undo(): void {
    if (router.dragging()) return router.cancel();
    if (toolBusy()) return void router.current().cancel?.(ctx);
    const toast = toasts.currentToast();
    if (toast?.ask) return toasts.dismissToast();
    toasts.dismissToast();
    if (floating()) return store.say(NOT_YET);
    void store.apply("undo");
  }

  function redo(): void {
    if (router.dragging()) return router.cancel();
    if (toolBusy()) return void router.current().cancel?.(ctx);
    toasts.dismissToast();
    if (!floating()) void store.apply("redo");
  }

  // File.

  async function removeSource(): Promise<void> {
    const d = doc();
    const p = pic();
    if (!d?.source) return;
    let freeze = false;
    if (!p || d.edits < p.w * p.h) {
      const answer = await deps.questions.askThree({
        title: "Remove the source picture?",
        text: "The conversion goes, and the picture keeps only your hand edits. Freeze and remove keeps the conversion as hand edits first.",
        ok: "Remove",
        danger: true,
        alt: "Freeze and remove",
      });
      if (answer === false) return;
      freeze = answer === "alt";
    }
    if (await store.apply("remove_source", { freeze })) store.say("Removed the source picture. Undo (Ctrl+Z) brings it back.");
  }

  async function traceConversion(): Promise<void> {
    if (!hasSource()) return;
    if (await store.apply("trace_conversion")) {
      store.say(
        "The conversion is the sketch layer now, under the picture: paint over it (Sketch ▸ Over the picture, or its opacity, in the Pencil’s Sketch pop-up). Undo (Ctrl+Z) brings the source back.",
      );
    }
  }

  async function resetSettings(): Promise<void> {
    const yes = await deps.questions.confirm({
      title: "Reset settings",
      text: "Every tool’s options and the View menu’s toggles go back to how a new install has them: Whole cells, Mirror, the brush, the fill styles, the cell limits, the guides, the sketch layer, the CRT and the preview’s look. The picture and its settings, the Preferences, the recent pictures, and your saved ramps, patterns and presets stay.",
      ok: "Reset",
      danger: true,
    });
    if (!yes) return;
    tools.setOptions({ ...defaultOptions(), spritesHidden: false });
    brush.set({ custom: null, round: false, center: null });
    resetViews(deps.views, store);
    for (const key of ["kelvorin.selmorph", "kelvorin.pngScreen", "kelvorin.asm"]) deps.removePref(key);
    toasts.toast("Settings reset to their defaults.");
  }

  const recentMenu: Submenu = {
    label: "Open recent",
    empty: "No recent files yet",
    items: () =>
      recentItems(recentFiles()).map((item, i) => ({
        id: `recent-${i}`,
        label: item.label,
        ...(item.note ? { note: item.note } : {}),
        why: () => item.path,
        run: () => deps.files.openRecent(item.path),
      })),
  };

  const file: MenuEntry[] = [
    { id: "new", label: "New picture…", keys: "Ctrl+N", run: () => deps.emit("kelvorin-new") },
    {
      id: "newFromClipboard",
      label: "New picture from clipboard",
      keys: "Ctrl+Shift+V",
      run: () => deps.files.newFromClipboard(),
      why: () => "The picture copied, to convert: from a browser, a paint program or a screenshot, or a picture file copied in a file manager",
    },
    { id: "openPicture", label: "Open picture…", keys: "Ctrl+O", run: () => deps.files.openPicture() },
    { id: "openProject", label: "Open project…", keys: "Ctrl+Shift+O", run: () => deps.files.openProject() },
    recentMenu,
    "-",
    { id: "save", label: "Save project", keys: "Ctrl+S", run: () => deps.files.saveProject(false) },
    { id: "saveAs", label: "Save project as…", keys: "Ctrl+Shift+S", run: () => deps.files.saveProject(true) },
    { id: "exportFile", label: "Export…", keys: "Ctrl+E", run: () => deps.emit("kelvorin-export"), enabled: hasPic, why: () => (hasPic() ? null : NO_PICTURE) },
    "-",
    {
      id: "removeSource",
      label: "Remove source picture",
      run: removeSource,
      enabled: hasSource,
      why: () =>
        hasSource()
          ? "The conversion goes, and the picture keeps only your hand edits (asked first: Freeze and remove keeps the conversion)"
          : "No source picture",
    },
    {
      id: "traceConversion",
      label: "Trace the conversion",
      run: traceConversion,
      enabled: hasSource,
      why: () =>
        hasSource()
          ? "The picture as it shows now goes on the sketch layer and the source goes: a blank picture to paint over it by hand (one step: Undo brings it back)"
          : "No source picture",
    },
    "-",
    { id: "prefs", label: "Preferences…", keys: "Ctrl+,", run: () => deps.emit("kelvorin-prefs") },
    { id: "resetSettings", label: "Reset settings…", run: resetSettings },
    "-",
    {
      id: "exit",
      label: "Exit",
      run: () => deps.requestClose(),
      enabled: () => deps.inShell,
      why: () => (deps.inShell ? null : "The browser preview: close its tab instead"),
    },
  ];

  // Edit.

  const clearTarget = (): ClearTarget => {
    const stored = tools.get().clearTo;
    return stored === "lines" && !lineBackgrounds() ? "background" : stored;
  };
  const clearLabel = () => {
    const label = clearTargetLabel(clearTarget(), lineBackgrounds());
    return `Clear to ${label.charAt(0).toLowerCase()}${label.slice(1)}`;
  };
  const hint = (target: ClearTarget) => () => clearHint(target, lineBackgrounds(), hasSource());
  const clearWhy = () =>
    hasSel() ? `${hint(clearTarget())()} Edit ▸ Clear to chooses; Cut and moving the selection leave the same.` : noSelection();
  const clear = () => void clearSelection(ctx);

  const clearToChecked = (target: ClearTarget) => () => {
    const stored = tools.get().clearTo;
    if (!lineBackgrounds()) {
      if (target === "lines") return false;
      if (target === "background") return stored === "lines" || stored === "background";
    }
    return stored === target;
  };
  const clearTo: Submenu = {
    label: "Clear to",
    radio: true,
    items: [
      {
        id: "clearTo-lines",
        label: "Each line’s background",
        run: () => tools.setOptions({ clearTo: "lines" }),
        checked: clearToChecked("lines"),
        enabled: lineBackgrounds,
        why: hint("lines"),
      },
      {
        id: "clearTo-background",
        label: "The background color",
        title: () => clearTargetLabel("background", lineBackgrounds()),
        // Without line backgrounds "lines" is the picture's background.
        run: () => tools.setOptions({ clearTo: lineBackgrounds() ? "background" : "lines" }),
        checked: clearToChecked("background"),
        why: hint("background"),
      },
      { id: "clearTo-secondary", label: "The secondary color", run: () => tools.setOptions({ clearTo: "secondary" }), checked: clearToChecked("secondary"), why: hint("secondary") },
      {
        id: "clearTo-conversion",
        label: "The conversion (no hand edits)",
        run: () => tools.setOptions({ clearTo: "conversion" }),
        checked: clearToChecked("conversion"),
        why: hint("conversion"),
      },
    ],
  };

  const selOnly = { enabled: hasSel, why: () => (hasSel() ? null : noSelection()) };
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
  const spritesOverBitmap = () => spritesOver(info());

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
      enabled: () => router.dragging() || toolBusy() || (!floating() && doc()?.can_redo === true),
      why: () => {
        if (router.dragging() || toolBusy()) return null;
        if (floating()) return PLACE_FIRST;
        return doc()?.can_redo ? null : "Nothing to redo";
      },
    },
    "-",
    laterSel("cut", "Cut", { keys: "Ctrl+X" }),
    laterSel("copy", "Copy", { keys: "Ctrl+C" }),
    {
      id: "paste",
      label: "Paste",
      title: () => (welcome() ? "Paste as a new picture" : "Paste"),
      keys: "Ctrl+V",
      native: true,
      run: () => (welcome() ? deps.files.newFromClipboard() : store.say(NOT_YET)),
      enabled: hasPic,
      why: () => (hasPic() ? null : NO_PICTURE),
    },
    { id: "deleteSel", label: "Clear", title: clearLabel, keys: "Del", run: clear, enabled: hasSel, why: clearWhy },
    clearTo,
    {
      id: "revertSel",
      label: "Revert to conversion",
      keys: "Shift+Del",
      run: () => void revertSelection(ctx),
      enabled: hasSel,
      why: () => (hasSel() ? "The hand edits in the selection go: the conversion shows there again" : noSelection()),
    },
    "-",
    {
      label: "Fill",
      items: [
        { id: "fillSecondary", label: "Fill with secondary", run: () => void fillWithSecondary(ctx), ...selOnly },
        later("fillSel", "Fill with fill style", {
          keys: "Alt+Backspace",
          offWhy: () => (hasSel() ? `The Fill tool's fill style, in the primary color first. ${NOT_YET}` : noSelection()),
        }),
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
        laterSel("flipH", "Flip horizontally", { keys: "Shift+H" }),
        laterSel("flipV", "Flip vertically", { keys: "Shift+V" }),
        laterSel("rotate", "Rotate 90° clockwise", { keys: "Shift+R" }),
        laterSel("rotateFree", "Rotate or scale freely…"),
        laterSel("scaleUp", "Scale 2×"),
        laterSel("scaleDown", "Scale ½"),
        laterSel("outline", "Outline"),
        laterSel("shadow", "Drop shadow"),
      ],
    },
    {
      label: "Effects",
      items: [laterSel("innerGlow", "Inner glow"), laterSel("outerGlow", "Outer glow"), "-", laterSel("innerShadow", "Inner shadow"), laterSel("outerShadow", "Outer shadow")],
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
        laterSel("patternFromSel", "Use selection as fill pattern", { keys: "Ctrl+Shift+B" }),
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
    later("cleanStrays", "Clean up strays", { offWhy: () => (!hasPic() ? NO_PICTURE : floating() ? PLACE_FIRST : null) }),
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
          run: () => void store.apply("resolve", { sprites: true }),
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

  // Select.

  const select: MenuEntry[] = [
    { id: "selectAll", label: "All", keys: "Ctrl+A", enabled: hasPic, run: () => pic() && selectAll(tools, pic()!.w, pic()!.h) },
    { id: "deselect", label: "Deselect", keys: "Ctrl+D", enabled: hasSel, run: () => deselect(tools), why: () => (hasSel() ? null : "Nothing is selected") },
    { id: "invertSel", label: "Inverse", keys: "Ctrl+Shift+I", enabled: hasPic, run: () => pic() && inverse(tools, pic()!.w, pic()!.h) },
    later("selTransparent", "Transparent in the source", { offWhy: () => (!hasPic() ? NO_PICTURE : !hasSource() ? "No source picture" : null) }),
    "-",
    laterSel("selGrow", "Grow…"),
    laterSel("selShrink", "Shrink…"),
    later("selCells", "Grow to whole cells", { offWhy: () => (!hasSel() ? noSelection() : !cellLimits() ? limitNote() : null) }),
    laterSel("warpSel", "Warp…", { keys: "Ctrl+T" }),
    "-",
    laterSel("saveSel", "Save selection…"),
    {
      label: "Load selection",
      empty: "No saved selections yet (Save selection… keeps one)",
      items: () => (doc()?.selections ?? []).map((s) => later(`loadSel-${s.name}`, s.name)),
    },
    "-",
    later("place", "Place the floating piece", { keys: "Enter", offWhy: () => (floating() ? null : NO_FLOAT) }),
    later("stamp", "Stamp a copy", { offWhy: () => (floating() ? null : NO_FLOAT) }),
    {
      id: "escape",
      label: "Put back / deselect",
      keys: "Esc",
      enabled: hasSel,
      run: () => (floating() ? store.say(NOT_YET) : deselect(tools)),
      why: () => (hasSel() ? null : "Nothing is selected or floating"),
    },
  ];

  // View.

  const zoomBy = (dir: 1 | -1) =>
    store.get().view === "crt" ? deps.emit("kelvorin-crt-zoom", dir) : zoomStep(store, dir, deps.devicePixelRatio());
  const sketchOff = { offWhy: () => (hasPic() ? null : NO_PICTURE) };

  const view: MenuEntry[] = [
    ...VIEWS.map((v): Action => ({ id: v.id, label: v.label, keys: v.keys, checked: () => store.get().view === v.view, run: () => store.set({ view: v.view }) })),
    "-",
    later("preview", "Preview window", { keys: "F3" }),
    later("previewOut", "Preview in its own window", { keys: "Shift+F3" }),
    later("ramps", "Ramps window", { keys: "F4", offWhy: () => (hasPic() ? null : "Open a picture or start painting first") }),
    viewToggle("sidePanels", "Side panels", "sidePanels", {
      keys: "Ctrl+\\",
      why: () => "Hidden, the canvas takes their room: a bigger Fit on a small screen",
    }),
    "-",
    {
      label: "Zoom",
      items: [
        { id: "zoomIn", label: "Zoom in", keys: "Ctrl+=", run: () => zoomBy(1) },
        { id: "zoomOut", label: "Zoom out", keys: "Ctrl+-", run: () => zoomBy(-1) },
        { id: "zoomFit", label: "Fit to window", keys: "Ctrl+0", run: () => store.set({ fit: true, pan: [0, 0] }) },
        {
          id: "zoom100",
          label: "Actual pixels (2×)",
          title: () => actualPixelsTitle(deps.devicePixelRatio()),
          keys: "Ctrl+1",
          run: () => actualPixels(store, deps.devicePixelRatio()),
        },
      ],
    },
    {
      label: "Pixel aspect",
      radio: true,
      items: ASPECTS.map((a): Action => ({
        id: a.id,
        label: a.label,
        checked: () => doc()?.settings.frame.aspect === a.value,
        run: () => setPixelAspect(store, a.value),
      })),
    },
    "-",
    viewToggle("screenBorder", "Border", "border", {
      enabled: () => !(hasPic() && pic()?.border == null),
      why: () =>
        hasPic() && pic()?.border == null
          ? "This format’s pictures have no border of their own"
          : "The C64’s screen around the picture: the border as its program shows it, the picture’s own and each line’s (Fit takes it in)",
    }),
    toggle("grid", "Pixel grid", () => store.get().grid, (on) => store.set({ grid: on }), { keys: "Ctrl+'" }),
    toggle("cells", "Format guides (cells, chars, sprites)", () => store.get().cells, (on) => store.set({ cells: on }), { keys: "Ctrl+;" }),
    toggle("spritesView", "Sprites", () => !tools.get().spritesHidden, (on) => tools.setOptions({ spritesHidden: !on }), {
      keys: "Q",
      enabled: () => hasSprites(info()),
      why: () =>
        hasSprites(info()) ? "Show the sprites, or the bitmap alone" : "Only the formats with sprites over or behind a bitmap have sprites to turn off",
    }),
    toggle("spriteBudget", "Sprite line budget", () => tools.get().ksBudget, (on) => tools.setOptions({ ksBudget: on }), {
      enabled: spritesOverBitmap,
      why: () =>
        spritesOverBitmap()
          ? "Each line’s sprites, of the 8 it can show, beside the picture: with the Sprites tool in hand, or while Cells is Recolor + sprites"
          : "Multicolor / Hires + sprites only",
    }),
    {
      label: "Guides",
      items: [
        later("guidesShow", "Show guides", { keys: "Ctrl+Shift+G" }),
        later("guidesSnap", "Snap to guides"),
        later("guidesLock", "Lock guides"),
        later("guideAddH", "Add horizontal guide", sketchOff),
        later("guideAddV", "Add vertical guide", sketchOff),
        later("guidesClear", "Clear guides", { offWhy: () => ((doc()?.guides.length ?? 0) === 0 ? "No guides yet" : null) }),
      ],
    },
    {
      label: "Sketch layer",
      items: [
        later("sketchDraw", "Draw on sketch layer", { keys: "S", ...sketchOff }),
        later("sketchShow", "Show sketch", { keys: "Shift+S" }),
        later("sketchOver", "Sketch over the picture"),
        later("sketchUnder", "Sketch under: shows through the background color"),
        {
          id: "sketchClear",
          label: "Clear sketch",
          run: () => void store.apply("sketch_clear"),
          enabled: () => (doc()?.sketch ?? 0) > 0,
          why: () => ((doc()?.sketch ?? 0) > 0 ? null : "The sketch layer is empty"),
        },
      ],
    },
    {
      label: "Checks",
      items: [
        {
          id: "lumaView",
          label: "Brightness only",
          keys: "Y",
          checked: () => deps.views.get().luma !== "off",
          run: () => deps.views.set({ luma: deps.views.get().luma === "off" ? "lstar" : "off" }),
          why: () => "The picture in brightness only, to check its contrast and readability; painting works as usual",
        },
        {
          id: "lumaLevels",
          label: "Luma levels (9)",
          keys: "Shift+Y",
          checked: () => deps.views.get().luma === "levels",
          run: () => deps.views.set({ luma: deps.views.get().luma === "levels" ? "off" : "levels" }),
          why: () => "The later VIC-II chips' 9 luma levels: colors the chip gives one brightness show as one gray",
        },
        later("strays", "Mark stray pixels"),
        later("jaggies", "Mark jaggies"),
        toggle("markEdits", "Mark hand edits", () => store.get().markEdits, (on) => store.set({ markEdits: on })),
        viewToggle("trace", "Trace the source", "trace", {
          keys: "Shift+O",
          enabled: hasSource,
          why: () => (hasSource() ? "The source picture over your painting, lined up with it" : "No source picture to trace"),
        }),
        viewToggle("clashOutlines", "Clash outlines", "clashes", {
          keys: "Shift+C",
          why: () => "Cells with more colors than the format allows outlined red (the status bar counts them either way)",
        }),
        later("resolvedPreview", "Preview resolved clashes", { keys: "P" }),
      ],
    },
  ];

  // Run.

  const raced = () => info()?.raced === true;
  const superCpu = () => info()?.group === "supercpu";
  const formatName = () => info()?.name ?? "This format";
  const run: MenuEntry[] = [
    later("runVice", "In VICE", {
      keys: "F5",
      title: () => (raced() ? "In VICE (not for Ultimate formats)" : superCpu() ? "In VICE (xscpu64, SuperCPU)" : "In VICE"),
      offWhy: () =>
        !hasPic()
          ? NO_PICTURE
          : raced()
            ? `${formatName()} is shown by racing the beam on a C64 Ultimate or Ultimate 64 in turbo mode; VICE can't show it. Use On C64 Ultimate.`
            : null,
    }),
    later("runUltimate", "On C64 Ultimate", {
      keys: "Shift+F5",
      title: () => {
        if (superCpu()) return "On C64 Ultimate (not for SuperCPU formats)";
        const host = readPreferences().run.host.trim();
        return host ? `On C64 Ultimate (${host})` : "On C64 Ultimate";
      },
      offWhy: () =>
        !hasPic()
          ? NO_PICTURE
          : superCpu()
            ? `${formatName()} needs a SuperCPU, which the C64 Ultimate doesn't have. Use In VICE (xscpu64).`
            : null,
    }),
  ];

  // Help.

  const help: MenuEntry[] = [
    { id: "help", label: "Kelvorin help", run: () => deps.openLink(HELP_PAGE), why: () => "The help pages, in your browser" },
    { id: "shortcuts", label: "Keyboard shortcuts", keys: "F1", run: () => deps.emit("kelvorin-keys") },
    "-",
    later("checkUpdates", "Check for updates…"),
    { id: "about", label: "About Kelvorin", run: () => deps.emit("kelvorin-about") },
  ];

  // Keys only.

  const takeTool = (id: string) => () => void tools.setTool(id);
  const keysOnly: Action[] = [
    later("nextShape", "Next shape", { keys: "Shift+U" }),
    later("ditherNext", "Next dither", { keys: "Shift+D", offWhy: () => (hasPic() ? null : NO_PICTURE) }),
    later("ditherPrev", "Previous dither", { keys: "Alt+Shift+D", offWhy: () => (hasPic() ? null : NO_PICTURE) }),
    { id: "gradientTool", label: "Gradient tool", keys: "Shift+G", run: takeTool("gradient") },
    {
      id: "linesTool",
      label: "Line colors tool",
      keys: "Shift+L",
      run: takeTool("lines"),
      enabled: () => available(toolById("lines"), info()),
      why: () => (available(toolById("lines"), info()) ? null : "Line colors: in Koala, multicolor FLI, hires and AFLI pictures"),
    },
    { id: "deleteBs", label: "Clear", title: clearLabel, keys: "Backspace", run: clear, enabled: hasSel, why: clearWhy },
  ];

  const menus: Menu[] = [
    { name: "File", entries: file },
    { name: "Edit", entries: edit },
    { name: "Select", entries: select },
    { name: "View", entries: view },
    { name: "Run", entries: run },
    { name: "Help", entries: help },
  ];

  const table = new Map<string, Action>();
  for (const a of [...menus.flatMap((m) => menuActions(m.entries)), ...keysOnly]) if (!table.has(a.id)) table.set(a.id, a);

  return { menus, table, keysOnly, recentMenu };
}

export type Actions = ReturnType<typeof createActions>;
