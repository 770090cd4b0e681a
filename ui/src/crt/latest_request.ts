// A request sent a while after the last change, and only its newest: a change within the wait, or
// closing, cancels the waiting one; the reply to one that a newer change overtook is dropped.

export interface Timers {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export interface LatestRequest {
  /** Another change: starts the wait again. */
  schedule(): void;
  cancel(): void;
}

export function createLatestRequest<T>(
  timers: Timers,
  delay: number,
  send: () => Promise<T>,
  handle: { reply(value: T): void; failure(error: unknown): void },
): LatestRequest {
  let timer: unknown = null;
  let generation = 0;
  const cancel = () => {
    generation++;
    if (timer !== null) timers.clearTimer(timer);
    timer = null;
  };
  return {
    schedule() {
      cancel();
      const mine = generation;
      timer = timers.setTimer(() => {
        timer = null;
        send().then(
          (value) => mine === generation && handle.reply(value),
          (error: unknown) => mine === generation && handle.failure(error),
        );
      }, delay);
    },
    cancel,
  };
}
