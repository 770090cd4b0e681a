// The Zoom tool: the canvas zooms in on a click, out on an Alt-click or a right-click.

import type { Tool } from "./tool";

export const zoom: Tool = {
  id: "zoom",
  icon: "zoom",
  name: "Zoom",
  key: "Z",
  tip: "Click to zoom in, Alt-click or right-click to zoom out",
  nav: true,
  cursor: () => "zoom-in",
};
