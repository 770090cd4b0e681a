// Lets a component draw from a store: it redraws whenever the chosen part of the state changes.

import { useEffect, useState } from "preact/hooks";
import type { Store } from "../client/store";

export function useStore<T extends object, S>(store: Pick<Store<T>, "get" | "subscribe">, pick: (state: T) => S): S {
  const [value, setValue] = useState(() => pick(store.get()));
  useEffect(() => {
    setValue(() => pick(store.get()));
    return store.subscribe((state) => setValue(() => pick(state)));
  }, [store]);
  return value;
}
