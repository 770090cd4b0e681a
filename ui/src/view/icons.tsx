// The tool and shape icons: line drawings in a 24-unit square, stroked in the text colour.

import type { JSX } from "preact";

const ICONS = {
  frame: (
    <>
      <path d="M7 3v14h14" />
      <path d="M3 7h14v14" />
    </>
  ),
  hand: (
    <path d="M8 12V5.5a1.5 1.5 0 0 1 3 0V11m0-6.5a1.5 1.5 0 0 1 3 0V11m0-5a1.5 1.5 0 0 1 3 0v6.5M8 12l-1.6-1.8a1.6 1.6 0 0 0-2.4 2.1L8 17.5c1.2 1.6 2.6 3 5 3h1c3.2 0 5-2.5 5-6V8.5a1.5 1.5 0 0 0-2-1.4" />
  ),
  zoom: (
    <>
      <circle cx="10.5" cy="10.5" r="6" />
      <path d="M15 15l5.5 5.5M8 10.5h5M10.5 8v5" />
    </>
  ),
  move: <path d="M12 3v18M3 12h18M12 3l-2.5 2.5M12 3l2.5 2.5M12 21l-2.5-2.5M12 21l2.5-2.5M3 12l2.5-2.5M3 12l2.5 2.5M21 12l-2.5-2.5M21 12l-2.5 2.5" />,
  marquee: <rect x="4" y="5" width="16" height="14" stroke-dasharray="3 2.4" />,
  lasso: (
    <>
      <path d="M7.5 16.5C4.5 15 3 13 3 10.5 3 6.4 7 3.5 12 3.5s9 2.9 9 7-4 7-9 7c-1 0-2-.1-2.9-.3" stroke-dasharray="3 2.4" />
      <path d="M7.5 16.5c-1.2 1.5-1 3.5 1 4" />
    </>
  ),
  wand: (
    <>
      <path d="M4 20l11-11" />
      <path d="M15 3v3M15 12v3M18 9h3M9 9h3M17.5 6.5l2-2M17.5 11.5l2 2M12.5 6.5l-2-2" />
    </>
  ),
  pencil: (
    <>
      <path d="M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z" />
      <path d="M14 6.5l3 3" />
    </>
  ),
  eraser: (
    <>
      <path d="M8.5 20H20M4.3 14.7l9.4-9.4a2 2 0 0 1 2.8 0l3.2 3.2a2 2 0 0 1 0 2.8L11.5 19.5H9.1l-4.8-4.8z" />
      <path d="M9 10l5 5" />
    </>
  ),
  fill: (
    <>
      <path d="M11 3.5L3.5 11l7 7 7.5-7.5z" />
      <path d="M3.5 11h14.5M20 14.5s1.5 2 1.5 3a1.5 1.5 0 0 1-3 0c0-1 1.5-3 1.5-3z" />
    </>
  ),
  gradient: (
    <>
      <rect x="3.5" y="3.5" width="17" height="17" rx="2" />
      <path d="M7.5 16.5l9-9M7.5 12l4.5-4.5M12 16.5l4.5-4.5" stroke-width="1.2" />
    </>
  ),
  light: (
    <>
      <circle cx="12" cy="10" r="4.5" />
      <path d="M10 18.5h4M10.5 21h3M12 2v1.5M4 10h1.5M18.5 10H20M6.3 4.3l1 1M17.7 4.3l-1 1" />
    </>
  ),
  warp: <path d="M4 5c4 2 12 2 16 0M4 19c4-2 12-2 16 0M4 5c2 4 2 10 0 14M20 5c-2 4-2 10 0 14M8 8.5v7M12 8v8M16 8.5v7" />,
  replace: (
    <>
      <rect x="3.5" y="3.5" width="8" height="8" rx="1" />
      <rect x="12.5" y="12.5" width="8" height="8" rx="1" />
      <path d="M15 4h3.5a2 2 0 0 1 2 2v3.5M18.5 7.5l2 2 2-2M9 20H5.5a2 2 0 0 1-2-2v-3.5M5.5 16.5l-2-2-2 2" />
    </>
  ),
  line: <path d="M4.5 19.5l15-15" />,
  rect: <rect x="4" y="6" width="16" height="12" />,
  box: <rect x="4" y="6" width="16" height="12" fill="currentColor" />,
  ellipse: <ellipse cx="12" cy="12" rx="8.5" ry="6" />,
  disc: <ellipse cx="12" cy="12" rx="8.5" ry="6" fill="currentColor" />,
  curve: <path d="M4 18C6 6 18 18 20 6" />,
  rrect: <rect x="4" y="6" width="16" height="12" rx="3.5" />,
  rbox: <rect x="4" y="6" width="16" height="12" rx="3.5" fill="currentColor" />,
  poly: <path d="M12 3.5l8.5 6.2-3.2 10H6.7l-3.2-10z" />,
  polyfill: <path d="M12 3.5l8.5 6.2-3.2 10H6.7l-3.2-10z" fill="currentColor" />,
  text: <path d="M5 6V4.5h14V6M12 4.5v15M9 19.5h6" />,
  image: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2" />
      <circle cx="9" cy="9.5" r="1.8" />
      <path d="M3.5 17l5-4.5 4 3.5 3-2.5 5 4" />
    </>
  ),
  sprites: (
    <>
      <path d="M8 4h8M6 6h12M5 8h3M11 8h2M16 8h3M5 10h14M7 12h2M15 12h2M6 14h3M15 14h3" />
      <path d="M4 18h16" stroke-dasharray="2 2" />
    </>
  ),
  snap: (
    <>
      <rect x="3.5" y="3.5" width="7" height="7" />
      <rect x="13.5" y="13.5" width="7" height="7" />
      <path d="M13 7h4.5a2 2 0 0 1 2 2v2M17.5 9l2 2 2-2" />
    </>
  ),
  lines: <path d="M3.5 5h17M3.5 9h17M3.5 13h17M3.5 17h17" />,
  picker: (
    <>
      <path d="M14.5 9.5l-8.5 8.5-1.5 3 3-1.5 8.5-8.5" />
      <path d="M12.5 7.5l4 4M14 6l1.8-1.8a2.5 2.5 0 0 1 3.5 3.5L17.5 9.5" />
    </>
  ),
  dark: <path d="M19 14.5A8 8 0 1 1 9.5 5a6.5 6.5 0 0 0 9.5 9.5z" />,
  reverse: <path d="M4 9h14l-3.5-3.5M20 15H6l3.5 3.5" />,
  apply: <path d="M4.5 12.5l5 5 10-11" />,
  cancel: <path d="M6 6l12 12M18 6L6 18" />,
  flipH: <path d="M12 3v18M9 6L3.5 18H9zM15 6l5.5 12H15z" />,
  flipV: <path d="M3 12h18M6 9L18 3.5V9zM6 15l12 5.5V15z" />,
  rotate: (
    <>
      <path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" />
      <path d="M19.5 3.5v4h-4" />
    </>
  ),
  selNew: <rect x="5" y="5" width="14" height="14" />,
  selAdd: (
    <>
      <rect x="3.5" y="3.5" width="11" height="11" />
      <rect x="9.5" y="9.5" width="11" height="11" fill="currentColor" fill-opacity=".35" />
    </>
  ),
  selSub: (
    <>
      <rect x="3.5" y="3.5" width="11" height="11" fill="currentColor" fill-opacity=".35" />
      <rect x="9.5" y="9.5" width="11" height="11" stroke-dasharray="2.5 2" />
    </>
  ),
  selAnd: (
    <>
      <rect x="9.5" y="9.5" width="5" height="5" fill="currentColor" stroke="none" />
      <rect x="3.5" y="3.5" width="11" height="11" stroke-dasharray="2.5 2" />
      <rect x="9.5" y="9.5" width="11" height="11" stroke-dasharray="2.5 2" />
    </>
  ),
  popOut: (
    <>
      <path d="M10 5H5.5A1.5 1.5 0 0 0 4 6.5v12A1.5 1.5 0 0 0 5.5 20h12a1.5 1.5 0 0 0 1.5-1.5V14" />
      <path d="M14 4h6v6M20 4l-8.5 8.5" />
    </>
  ),
} satisfies Record<string, JSX.Element>;

export type IconName = keyof typeof ICONS;

export const ICON_NAMES = Object.keys(ICONS) as IconName[];

export function Icon({ name, size = 20 }: { name: IconName; size?: number }) {
  return (
    <svg
      class="icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.7"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {ICONS[name]}
    </svg>
  );
}
