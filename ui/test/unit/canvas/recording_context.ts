// A 2D context that records the calls and the style each was made with, for the overlay tests.

export interface Call {
  name: string;
  args: unknown[];
  strokeStyle: unknown;
  fillStyle: unknown;
  lineWidth: number;
  dash: number[];
  dashOffset: number;
}

export function recordingContext(): { g: CanvasRenderingContext2D; calls: Call[]; named(name: string): Call[] } {
  const calls: Call[] = [];
  const state = { strokeStyle: "#000" as unknown, fillStyle: "#000" as unknown, lineWidth: 1, dash: [] as number[], lineDashOffset: 0 };
  const stack: (typeof state)[] = [];
  const target: Record<string, unknown> = {
    save: () => stack.push({ ...state, dash: [...state.dash] }),
    restore: () => Object.assign(state, stack.pop()),
    setLineDash: (d: number[]) => void (state.dash = [...d]),
    measureText: (t: string) => ({ width: 6 * t.length }),
  };
  const g = new Proxy(target, {
    get(t, key: string) {
      if (key in t) return t[key];
      if (key in state) return state[key as keyof typeof state];
      return (...args: unknown[]) => {
        const { lineDashOffset, ...styles } = state;
        calls.push({ name: key, args, ...styles, dash: [...state.dash], dashOffset: lineDashOffset });
      };
    },
    set(t, key: string, value) {
      if (key in state) (state as Record<string, unknown>)[key] = value;
      else t[key] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
  return { g, calls, named: (name) => calls.filter((c) => c.name === name) };
}
