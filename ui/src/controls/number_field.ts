// The number field's edit: live (every change goes out at once) or on Enter. The component hands
// in what happens; the edit keeps the draft and says what to send.

import { readNumber, writeNumber } from "./number_text";

export interface NumberFieldProps {
  value: number;
  onChange(value: number, merge: boolean, settle: boolean): void;
  digits?: number;
  live?: boolean;
  step?: number;
  fix?: (value: number) => number;
}

export interface NumberFieldState {
  draft: string | null;
  start: number;
  sent: number | null;
}

export function createNumberEdit(props: () => NumberFieldProps) {
  let state: NumberFieldState = { draft: null, start: props().value, sent: null };

  const digits = () => props().digits ?? 0;
  const live = () => props().live ?? true;
  const fixed = (n: number) => props().fix?.(n) ?? n;

  function send(n: number, merge: boolean, settle: boolean): number {
    const value = fixed(n);
    props().onChange(value, merge, settle);
    return value;
  }

  function sendLive(n: number): void {
    if (n === state.sent) return;
    const value = send(n, state.sent !== null, false);
    state = { ...state, sent: value };
  }

  function step(up: boolean, shift: boolean): void {
    const delta = (props().step ?? 1) * (shift ? 10 : 1) * (up ? 1 : -1);
    if (live()) {
      const from = readNumber(state.draft ?? "") ?? props().value;
      const n = from + delta;
      state = { ...state, draft: writeNumber(n, digits()) };
      sendLive(n);
      return;
    }
    const typed = readNumber(state.draft ?? "");
    const from = typed !== null && typed !== state.start ? typed : (state.sent ?? props().value);
    const value = send(from + delta, false, false);
    state = { draft: null, start: value, sent: value };
  }

  function commitOnEnter(): void {
    const typed = readNumber(state.draft ?? "");
    if (typed !== null && typed !== state.start) {
      const value = send(typed, false, false);
      state = { draft: null, start: value, sent: value };
    } else {
      state = { ...state, draft: null };
    }
  }

  /** Live: goes back to the value at the focus as one undo step. */
  function escape(): void {
    if (live() && state.sent !== null) send(state.start, true, true);
    state = { ...state, draft: null, sent: null };
  }

  return {
    state: () => state,
    /** What the field shows. */
    text: () => state.draft ?? writeNumber(props().value, digits()),
    focus(): void {
      const value = props().value;
      state = { draft: writeNumber(value, digits()), start: value, sent: null };
    },
    type(text: string): void {
      state = { ...state, draft: text };
      if (!live()) return;
      const n = readNumber(text);
      if (n !== null) sendLive(n);
    },
    arrow: step,
    enter(): void {
      if (live()) {
        state = { draft: null, start: readNumber(state.draft ?? "") ?? props().value, sent: null };
      } else {
        commitOnEnter();
      }
    },
    escape,
    blur(): void {
      if (live()) state = { ...state, draft: null, sent: null };
      else commitOnEnter();
    },
    /** A new value from outside. */
    outsideValue(): void {
      if (!live()) state = { ...state, sent: null };
    },
    /** Whether Ctrl+Z inside the field only undoes the field's own edit. */
    holdsOwnEdit(): boolean {
      if (live()) return state.sent !== null;
      const typed = readNumber(state.draft ?? "");
      return typed !== null && typed !== state.start;
    },
  };
}

export type NumberEdit = ReturnType<typeof createNumberEdit>;
