// The Hand: the canvas pans the view while it is the tool.

import type { Tool } from "./tool";

export const hand: Tool = {
  id: "hand",
  icon: "hand",
  name: "Hand",
  key: "H",
  tip: "Pan the view (or hold Space with any tool)",
  nav: true,
  cursor: () => "grab",
};
