// The File menu: new pictures, opening and saving, export, the source picture, the preferences and
// the way out.

import { SELMORPH_KEY } from "../paint/selection";
import { XFORM_KEY } from "../paint/transform_prefs";
import { SHAPES_KEY } from "../tools/shapes/shape_list";
import { recentFiles, recentItems } from "../files/recent";
import { defaultOptions } from "../paint/tool_state";
import { resetViews } from "../canvas/view_options";
import { PROJECTS_NEED_APP, SAVING_NEEDS_APP } from "../files/roads";
import type { Action, MenuEntry, Submenu } from "./action";
import { NO_PICTURE, type MenuContext } from "./menu_context";

export function fileMenu(m: MenuContext) {
  const { deps, doc, pic, hasPic, hasSource } = m;
  const { store, tools, brush, toasts } = deps;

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
      deps.sketch.settings.set({ show: true, under: true });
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
    deps.sketch.reset();
    deps.crt.reset();
    deps.preview.settings.reset();
    // The transform and shape choices are read afresh at each use: without their key they are the defaults.
    for (const key of [SELMORPH_KEY, XFORM_KEY, SHAPES_KEY, "kelvorin.pngScreen", "kelvorin.asm"]) deps.removePref(key);
    toasts.toast("Settings reset to their defaults.");
  }

  /** A browser's road can't open or save projects: there the item is off and says so. */
  const inShellOnly = (why: string): Partial<Action> =>
    deps.inShell ? {} : { enabled: () => false, why: () => why, notOffered: () => why };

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
    { id: "openProject", label: "Open project…", keys: "Ctrl+Shift+O", run: () => deps.files.openProject(), ...inShellOnly(PROJECTS_NEED_APP) },
    recentMenu,
    "-",
    { id: "save", label: "Save project", keys: "Ctrl+S", run: () => deps.files.saveProject(false), ...inShellOnly(SAVING_NEEDS_APP) },
    { id: "saveAs", label: "Save project as…", keys: "Ctrl+Shift+S", run: () => deps.files.saveProject(true), ...inShellOnly(SAVING_NEEDS_APP) },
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

  return { entries: file, recentMenu, removeSource };
}
