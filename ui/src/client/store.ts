// The interface's small stores: one state object, read whole, changed by partial states, watched
// by listeners that see the new and the previous state.

export type Listener<T> = (state: T, previous: T) => void;

export interface Store<T extends object> {
  get(): T;
  /** Its keys replace those of the state; listeners hear only when a value changed. */
  set(partial: Partial<T>): void;
  /** Gives the function that ends the subscription. */
  subscribe(listener: Listener<T>): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let state = initial;
  const listeners = new Set<Listener<T>>();
  return {
    get: () => state,
    set(partial) {
      const keys = Object.keys(partial) as (keyof T)[];
      if (keys.every((k) => Object.is(state[k], partial[k]))) return;
      const previous = state;
      state = { ...state, ...partial };
      for (const listener of [...listeners]) listener(state, previous);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
