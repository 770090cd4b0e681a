// The Eyedropper: the pressed pixel's shown colour becomes the primary (left) or secondary (right).

import type { Pointer, Tool, ToolContext } from "./tool";

function pick(p: Pointer, { store }: ToolContext): void {
  const pic = store.get().pic;
  if (!pic || !p.inside) return;
  const color = (pic.shown[p.y * pic.w + p.x] ?? 0) & 15;
  store.set(p.button === 2 ? { secondary: color } : { primary: color });
}

export const picker: Tool = {
  id: "picker",
  icon: "picker",
  name: "Eyedropper",
  key: "I",
  tip: "Pick a color from the picture: left button the primary, right the secondary (or Alt-click with a paint tool)",
  down: pick,
  drag: pick,
};
