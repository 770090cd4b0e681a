// The View menu: the views, the windows, zoom, the pixel aspect, the border and the guides, the
// sketch layer and the checks.

import { actualPixels, actualPixelsTitle, setPixelAspect, zoomStep } from "../canvas/geometry";
import { familyOf, hasSprites } from "../engine/format_family";
import { toggleResolvedPreview, toggleSprites } from "../canvas/sprite_previews";
import { DRAWING_ON_PICTURE, DRAWING_ON_SKETCH } from "../canvas/sketch_stroke";
import type { Action, MenuEntry } from "./action";
import { NO_PICTURE, type MenuContext } from "./menu_context";
import { NO_PAINTING, toggleRampsWindow } from "../panels/ramps/window_state";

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


export function viewMenu(m: MenuContext): MenuEntry[] {
  const { deps, doc, pic, info, hasPic, hasSource, later, toggle, viewToggle, spritesOverBitmap, cellLimits, limitNote } = m;
  const { store, tools, preview } = deps;

  const zoomBy = (dir: 1 | -1) =>
    store.get().view === "crt" ? deps.emit("kelvorin-crt-zoom", dir) : zoomStep(store, dir, deps.devicePixelRatio());
  const look = deps.sketch.settings;
  const withPicture = { enabled: hasPic };

  const view: MenuEntry[] = [
    ...VIEWS.map((v): Action => ({ id: v.id, label: v.label, keys: v.keys, checked: () => store.get().view === v.view, run: () => store.set({ view: v.view }) })),
    "-",
    {
      id: "preview",
      label: "Preview window",
      keys: "F3",
      checked: () => preview.settings.get().open && hasPic(),
      run: () => preview.togglePreview(),
    },
    {
      id: "previewOut",
      label: "Preview in its own window",
      keys: "Shift+F3",
      checked: () => preview.settings.get().poppedOut,
      run: () => preview.openOwn(),
    },
    {
      id: "ramps",
      label: "Ramps window",
      keys: "F4",
      checked: () => deps.rampsWindow.get().open && hasPic(),
      enabled: hasPic,
      why: () => (hasPic() ? null : NO_PAINTING),
      run: () => toggleRampsWindow(preview.panels, deps.rampsWindow),
    },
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
    toggle("spritesView", "Sprites", () => !tools.get().spritesHidden, (on) =>
      toggleSprites({ tools, previewOn: deps.views.get().resolved, say: (t) => void deps.toasts.toast(t), redraw: () => deps.ctx.canvas?.redraw() }, on), {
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
        viewToggle("guidesShow", "Show guides", "guides", {
          keys: "Ctrl+Shift+G",
          why: () => "Lines placed over the picture to line things up: saved with the project, never exported",
        }),
        viewToggle("guidesSnap", "Snap to guides", "snapGuides", {
          why: () =>
            "Rectangle selections, shapes, moved pixels, text and stamps snap to a guide near the pointer (hold Ctrl while dragging to place freely)",
        }),
        viewToggle("guidesLock", "Lock guides", "guidesLocked", {
          why: () => "The guides stay put: dragging doesn’t move or remove them (new ones still come out of the rulers)",
        }),
        {
          id: "guideAddH",
          label: "Add horizontal guide",
          run: () => deps.guides.addFromMenu("y"),
          ...withPicture,
          why: () => (hasPic() ? "On the character row edge nearest the middle; drag it with the Move tool (or Ctrl+drag) to place it" : NO_PICTURE),
        },
        {
          id: "guideAddV",
          label: "Add vertical guide",
          run: () => deps.guides.addFromMenu("x"),
          ...withPicture,
          why: () => (hasPic() ? "On the character column edge nearest the middle; drag it with the Move tool (or Ctrl+drag) to place it" : NO_PICTURE),
        },
        {
          id: "guidesClear",
          label: "Clear guides",
          run: () => deps.guides.clear(),
          enabled: () => deps.guides.list().length > 0,
          why: () => (deps.guides.list().length > 0 ? "Every guide goes (Undo brings them back)" : "No guides yet"),
        },
      ],
    },
    {
      label: "Sketch layer",
      items: [
        toggle("sketchDraw", "Draw on sketch layer", () => look.get().draw, (on) => {
          if (deps.router.dragging()) return;
          deps.sketch.setDraw(on);
          deps.toasts.toast(on ? DRAWING_ON_SKETCH : DRAWING_ON_PICTURE);
        }, {
          keys: "S",
          ...withPicture,
          why: () => (hasPic() ? "Construction lines and rough sketches in a free color: saved with the project, never exported or sent to a C64" : NO_PICTURE),
        }),
        toggle("sketchShow", "Show sketch", () => look.get().show, (on) => look.set({ show: on }), { keys: "Shift+S" }),
        {
          id: "sketchOver",
          label: "Sketch over the picture",
          checked: () => !look.get().under,
          run: () => look.set({ under: false, show: true }),
        },
        {
          id: "sketchUnder",
          label: "Sketch under: shows through the background color",
          checked: () => look.get().under,
          run: () => look.set({ under: true, show: true }),
          why: () =>
            "The sketch under the picture: it shows through the pixels in the background color (the format’s background, else the picture’s most common color), so painting over a line hides it",
        },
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
        viewToggle("strays", "Mark stray pixels", "strays"),
        viewToggle("jaggies", "Mark jaggies", "jaggies"),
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
        {
          id: "resolvedPreview",
          label: "Preview resolved clashes",
          keys: "P",
          checked: () => deps.views.get().resolved,
          enabled: () => deps.views.get().resolved || cellLimits() || familyOf(info()) === "sprite_sheet",
          run: () => toggleResolvedPreview(deps, !deps.views.get().resolved),
          why: () => {
            if (spritesOverBitmap())
              return "The picture as Edit ▸ Clashes ▸ Resolve clashes would make it: sprites placed where your painting needs them, the rest recolored. Nothing changes until you apply it; painting works as usual";
            if (cellLimits() || familyOf(info()) === "sprite_sheet")
              return "The picture with its clashing cells recolored, as Edit ▸ Clashes ▸ Recolor clashing cells and an export make it. Nothing changes until you apply it; painting works as usual";
            return limitNote() || "This format has no cell limits";
          },
        },
      ],
    },
  ];

  return view;
}
