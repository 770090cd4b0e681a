// The chain that runs the commands which read or change the document strictly one after another,
// so that each reply is installed before the next such command is sent.

export type RunInTurn = <T>(job: () => Promise<T> | T) => Promise<T>;

/**
 * A chain: each job runs after every job handed in before has settled, and its caller gets the
 * job's own outcome. The page has one (`runInTurn`), tests make their own. A job must never wait on
 * the chain itself (it would wait for its own end): inside a job, commands go straight to the
 * command client.
 */
export function createTurnChain(): RunInTurn {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(job: () => Promise<T> | T): Promise<T> => {
    const outcome = tail.then(job);
    // A failed job must not stop the chain: the next one runs after it all the same.
    tail = outcome.then(
      () => undefined,
      () => undefined,
    );
    return outcome;
  };
}
