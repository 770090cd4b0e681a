// The keys the painting core needs before the shortcut table arrives: undo and redo, the tool
// letters, X to swap the paint colours and Escape to call a stroke off.

import type { InterfaceStore } from "../client/interface_store";
import type { ToolStateStore } from "../paint/tool_state";
import { transformCustomBrush, useSelectionAsBrush } from "../paint/brush_actions";
import type { ToolContext } from "./tool";
import { available, toolGroups, type ToolRouter } from "./registry";

function typing(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(el.tagName));
}

export function attachToolKeys(store: InterfaceStore, tools: ToolStateStore, router: ToolRouter, ctx?: ToolContext): () => void {
  const key = (e: KeyboardEvent) => {
    if (typing(e.target)) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const k = e.key.toLowerCase();
    if (ctrl && !e.altKey && (k === "z" || k === "y")) {
      e.preventDefault();
      if (router.dragging()) return;
      void store.apply(k === "y" || e.shiftKey ? "redo" : "undo");
      return;
    }
    if (ctrl && !e.altKey && !e.shiftKey && k === "b" && ctx) {
      e.preventDefault();
      useSelectionAsBrush(ctx);
      return;
    }
    if (ctrl || e.altKey) return;
    if (e.shiftKey && ctx && tools.get().tool === "pencil") {
      const how = ({ h: "flipH", v: "flipV", r: "rotate" } as const)[k as "h" | "v" | "r"];
      if (how && transformCustomBrush(ctx, how)) return;
    }
    if (e.key === "Escape") {
      router.cancel();
      return;
    }
    if (e.shiftKey) return;
    if (k === "x") {
      const { primary, secondary } = store.get();
      store.set({ primary: secondary, secondary: primary });
      return;
    }
    const format = store.get().doc?.settings.format;
    const tool = toolGroups(format).flat().find((t) => t.key.toLowerCase() === k);
    if (tool && available(tool, format)) tools.setTool(tool.id);
  };
  window.addEventListener("keydown", key);
  return () => window.removeEventListener("keydown", key);
}
