// A slider's gesture: its first change goes out unmerged, the rest merged into it, so that one drag
// is one undo step. A gesture begins at a pointer press on the slider and ends at a release
// anywhere; with the keyboard each key release or loss of focus ends it.

export const RESET_MERGE_MS = 600;

export function createSliderGesture(now: () => number) {
  let changed = false;
  let pointer = false;
  let lastChangeAt = -Infinity;

  return {
    /** Gives the merge flag of this change. */
    change(): boolean {
      const merge = changed;
      changed = true;
      lastChangeAt = now();
      return merge;
    },
    pointerDown(): void {
      pointer = true;
      changed = false;
    },
    pointerUp(): void {
      pointer = false;
      changed = false;
    },
    /** A key release or loss of focus. */
    keyUpOrBlur(): void {
      if (!pointer) changed = false;
    },
    /** A double-click reset merges into the change its clicks made. */
    resetMerges(): boolean {
      return now() - lastChangeAt < RESET_MERGE_MS;
    },
  };
}

/** The slider marks itself changed when its value is away from its reset value. */
export function sliderChanged(value: number, def: number | undefined): boolean {
  return def !== undefined && Math.abs(value - def) > 0.00001 * Math.max(1, Math.abs(def));
}
