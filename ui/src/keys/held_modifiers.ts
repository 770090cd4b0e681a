// Which of Shift and Alt are held, as the last key or pointer event said: a menu choice made with
// the keyboard or the pointer has no event of its own to ask.

export interface HeldModifiers {
  held(): { shiftKey: boolean; altKey: boolean };
  stop(): void;
}

export function watchModifiers(target: Pick<Window, "addEventListener" | "removeEventListener">): HeldModifiers {
  let now = { shiftKey: false, altKey: false };
  const seen = (e: Event) => {
    const { shiftKey, altKey } = e as KeyboardEvent | PointerEvent;
    now = { shiftKey: !!shiftKey, altKey: !!altKey };
  };
  const lost = () => void (now = { shiftKey: false, altKey: false });
  const names = ["keydown", "keyup", "pointerdown", "pointermove"] as const;
  for (const name of names) target.addEventListener(name, seen, true);
  target.addEventListener("blur", lost);
  return {
    held: () => now,
    stop() {
      for (const name of names) target.removeEventListener(name, seen, true);
      target.removeEventListener("blur", lost);
    },
  };
}
