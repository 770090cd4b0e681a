// The action record behind menus, keys and the shortcuts dialog, and the menus built of them.

export interface Action {
  id: string;
  label: string;
  /** The menu's text when it depends on the state ("Undo Pencil"). */
  title?: () => string;
  keys?: string;
  macKeys?: string;
  run: () => unknown;
  enabled?: () => boolean;
  checked?: () => boolean;
  /** The tooltip: what it does, or why it can't run now. */
  why?: () => string | null | undefined;
  /** The key is left to the web view (Paste: its paste event runs it). */
  native?: boolean;
  /**
   * Why this build or this road doesn't offer it at all (a later part of the program; projects in a
   * browser), or null: a press of its key says so, where an action that is only off now does nothing.
   */
  notOffered?: () => string | null;
  /** Shown beside the label (a recent file's folder). */
  note?: string;
}

export interface Submenu {
  label: string;
  items: MenuEntry[] | (() => MenuEntry[]);
  radio?: boolean;
  enabled?: () => boolean;
  why?: () => string | null | undefined;
  /** The tooltip when it has no items. */
  empty?: string;
}

export type MenuEntry = Action | "-" | Submenu;

export interface Menu {
  name: string;
  entries: MenuEntry[];
}

export function isSubmenu(entry: MenuEntry): entry is Submenu {
  return typeof entry === "object" && "items" in entry;
}

export function isAction(entry: MenuEntry): entry is Action {
  return typeof entry === "object" && "run" in entry;
}

export function itemsOf(sub: Submenu): MenuEntry[] {
  return typeof sub.items === "function" ? sub.items() : sub.items;
}

export function actionEnabled(action: Action): boolean {
  return action.enabled?.() ?? true;
}

export function submenuEnabled(sub: Submenu): boolean {
  const items = itemsOf(sub);
  return items.length > 0 && (sub.enabled?.() ?? true);
}

/** A submenu can be entered from the keyboard when one of its items is enabled. */
export function submenuEnterable(sub: Submenu): boolean {
  return submenuEnabled(sub) && itemsOf(sub).some((e) => (isAction(e) ? actionEnabled(e) : isSubmenu(e) && submenuEnabled(e)));
}

/** What a press of the action's key says while the action is off, or null. */
export function offKeyText(action: Action): string | null {
  return actionEnabled(action) ? null : (action.notOffered?.() ?? null);
}

export function shownLabel(action: Action): string {
  return action.title?.() ?? action.label;
}

/** Every action of the menus, submenus included, in menu order. */
export function menuActions(entries: readonly MenuEntry[], open = false): Action[] {
  const out: Action[] = [];
  for (const e of entries) {
    if (isAction(e)) out.push(e);
    else if (isSubmenu(e) && (open || Array.isArray(e.items))) out.push(...menuActions(itemsOf(e), open));
  }
  return out;
}

/** The first action whose keys equal the key text, ignoring case. */
export function actionForKey(actions: Iterable<Action>, text: string): Action | undefined {
  const wanted = text.toLowerCase();
  for (const a of actions) if (a.keys?.toLowerCase() === wanted) return a;
  return undefined;
}
