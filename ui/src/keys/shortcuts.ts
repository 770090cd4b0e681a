// The keyboard shortcuts dialog's table: the tools, each menu's keys, the other keys and the menus'
// own keys, every key text listed once.

import type { Action, Menu } from "../actions/action";
import { menuActions } from "../actions/action";
import type { Tool } from "../tools/tool";
import { showKeys, showShortcut } from "./key_text";

export interface ShortcutRow {
  key: string;
  text: string;
  /** Why it isn't offered here (a tool or an action not in this build yet): the row is marked. */
  why?: string;
}

function markedWith(why: string | null | undefined): Pick<ShortcutRow, "why"> {
  return why ? { why } : {};
}

export interface ShortcutSection {
  title: string;
  rows: ShortcutRow[];
}

export const MORE_KEYS: readonly ShortcutRow[] = [
  { key: "Backspace", text: "Clear the selection to the background color (as Del)" },
  { key: "Arrows", text: "Move the floating piece or the selected pixels a pixel (Move tool), or the selection outline" },
  { key: "Shift+arrows", text: "The same, a cell at a time" },
  { key: "Hold Space", text: "Pan the view by dragging (the Hand tool for a moment)" },
  {
    key: "Enter / Esc",
    text: "A gradient or a light being placed: put it in / drop it (Shift-drag: whole 15° angles; Ctrl-drag an end: a new line from there; drag the line: move it)",
  },
  { key: "Hold O", text: "Show the conversion without your hand edits" },
  { key: "Shift-drag / Alt-drag", text: "Add to / take away from the selection; both: keep what both have" },
  { key: "Ctrl-drag", text: "Move the selected pixels with a selection tool" },
  { key: "Shift-drag (Move, the turning handle)", text: "Turn the floating piece in 15° steps" },
  { key: "Shift-drag (Move, a size handle)", text: "Scale the floating piece keeping its shape" },
  { key: "Alt-drag (Move)", text: "Move a copy of the selected pixels" },
  { key: "Shift-click (Pencil)", text: "A straight line from where the last stroke ended" },
  { key: "Right button (Pencil, Shade)", text: "Shade darker (Alt+click picks a color, as in the other painting tools)" },
  { key: "Right button (Light)", text: "Darkness instead of light" },
  { key: "Shift+H / Shift+V / Shift+R (Pencil)", text: "Flip or turn the brush picked up from the selection (when nothing is selected)" },
  { key: "Drag the mirror center (Pencil, Eraser)", text: "Move the center the Mirror option mirrors and turns about" },
  { key: "Shift (Shapes)", text: "Clean-angle lines (the Angles option: even steps, slopes as seen), squares and circles" },
  {
    key: "Enter / Backspace / Esc (Polygon, Curve)",
    text: "Close the polygon (or double-click) or end the curve / take the last corner or bend back / drop it",
  },
  {
    key: "Enter / Backspace / Esc (Lasso, Magnetic)",
    text: "Close it along the edges (or double-click, or click the start) / take the last point back / drop it",
  },
  { key: "Shift+[ / Shift+]", text: "A dither mix a level less / more (Pencil, Fill, Shapes, Image stamp painting one)" },
  {
    key: "A",
    text: "Sprites tool (Multicolor / Hires + sprites, also with open borders and full screen): choose, drag, add sprites; Del takes the chosen one away. In FLI + sprites: a band and its colors",
  },
  {
    key: "N",
    text: "Snap tool (charset logo, pictures in characters): a cell takes the nearest character another cell has; Alt+click chooses its character (Characters panel)",
  },
  {
    key: "Shift+L",
    text: "Line colors tool (Koala, multicolor FLI, hires, AFLI): drag down the picture for the lines’ own background or border; right button: the secondary color; Alt: back to the picture’s; Shift+click: from the last line set",
  },
  { key: "1-4 / Shift+1-4", text: "A sprite sheet: its roles (transparent, $D025, own, $D026) as the primary / secondary color" },
];

const LAST_MORE: readonly ShortcutRow[] = [
  { key: "Wheel", text: "Zoom the view (with the Frame tool: scale the source on the screen; Ctrl+wheel zooms the view)" },
  {
    key: "Alt+wheel",
    text: "The brush a step bigger / smaller (the tools with a Size); the text (Text tool) or the stamp (Image stamp)",
  },
  { key: "Hold ` / 1", text: "With Click keys on (Preferences): the left / right mouse button over the picture" },
  { key: "Double-click a slider", text: "Reset it" },
];

/**
 * The dialog's sections. `toolWhy` gives a tool's reason as the tool bar shows it: tools and
 * actions that aren't offered are listed marked, with the reason.
 */
export function shortcutSections(
  menus: readonly Menu[],
  keysOnly: readonly Action[],
  tools: readonly Tool[],
  mac: boolean,
  toolWhy: (tool: Tool) => string | null = () => null,
): ShortcutSection[] {
  const more = new Map(MORE_KEYS.map((r) => [r.key.toLowerCase(), r.text]));
  const keysOf = (a: Action) => (mac && a.macKeys) || a.keys;
  const actionRow = (a: Action): ShortcutRow => ({ key: keysOf(a)!, text: a.label, ...markedWith(a.notOffered?.()) });
  const sections: ShortcutSection[] = [
    {
      title: "Tools",
      rows: tools.map((t) => {
        const key = t.key.length === 1 ? t.key.toUpperCase() : t.key;
        return { key, text: more.get(key.toLowerCase()) ?? t.name, ...markedWith(toolWhy(t)) };
      }),
    },
    ...menus.map((m) => ({
      title: `${m.name} menu`,
      rows: menuActions(m.entries)
        .filter((a) => keysOf(a))
        .map(actionRow),
    })),
    {
      title: "More keys",
      rows: [...MORE_KEYS, ...keysOnly.filter((a) => keysOf(a)).map(actionRow), ...LAST_MORE],
    },
    {
      title: "Menus",
      rows: [
        { key: mac ? "F10" : "F10 / Alt", text: "The menu bar (its File); again: back to the picture" },
        { key: menus.map((m) => `Alt+${m.name[0]}`).join(" / "), text: `That menu: ${menus.map((m) => m.name).join(", ")}` },
        { key: "Arrows / Enter / Esc", text: "In a menu: go through its rows and to the next menu, choose a row, close it" },
      ],
    },
  ];
  const seen = new Set<string>();
  return sections
    .map((s) => ({
      title: s.title,
      rows: s.rows
        .filter((r) => {
          const k = r.key.toLowerCase();
          if (seen.has(k)) return false;
          seen.add(k);
          return true;
        })
        .map((r) => ({ ...r, key: showShortcut(r.key, mac), text: showKeys(r.text, mac) })),
    }))
    .filter((s) => s.rows.length > 0);
}
