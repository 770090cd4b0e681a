// The update check: once a day and when the user asks, whether the maker's site offers a newer
// Kelvorin, shown in a small notice over the canvas. A newer version is announced once.

import { UPDATE_KEY } from "../dialogs/preferences";
import type { UpdateReply } from "../engine/shell";
import type { SendCommand } from "./command";
import { messageOf } from "./command";
import { createStore, type Store } from "./store";

export const DAY_MS = 86_400_000;
export const HOUR_MS = 3_600_000;
export const FIRST_CHECK_MS = 8_000;
export const NOTICE_MS = 8_000;

export interface UpdatePrefs {
  daily: boolean;
  /** When the last check that counted ran, in milliseconds since 1970. */
  last: number;
  /** The newest version already announced. */
  announced: string;
}

const DEFAULTS: UpdatePrefs = { daily: true, last: 0, announced: "" };

const VERSION = /^(\d+)\.(\d+)\.(\d+)$/;

/** Whether `a` is newer than `b`: only a well-formed version is, and it is newer than a malformed one. */
export function isNewer(a: string, b: string): boolean {
  const x = VERSION.exec(a);
  if (!x) return false;
  const y = VERSION.exec(b);
  if (!y) return true;
  for (let i = 1; i <= 3; i++) {
    const d = Number(x[i]) - Number(y[i]);
    if (d !== 0) return d > 0;
  }
  return false;
}

/** Drops a message's own final full stop, for a sentence that adds its own. */
export const withoutStop = (message: string) => message.replace(/\.\s*$/, "");

interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export type UpdatePrefStore = ReturnType<typeof createUpdatePrefs>;

/**
 * The update preferences over a storage that may throw: what could not be stored stays in memory
 * and is laid over what is read, except that a newer stored `announced` (another window's) wins.
 */
export function createUpdatePrefs(storage: () => KeyValueStorage | null) {
  let lastRead: Record<string, unknown> = {};
  let unsaved: Partial<UpdatePrefs> = {};

  function stored(): Record<string, unknown> {
    try {
      const value: unknown = JSON.parse(storage()?.getItem(UPDATE_KEY) ?? "null");
      lastRead = typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
    } catch {
      // Storage that can't be read at all leaves the last value read standing.
    }
    return lastRead;
  }

  function validated(o: Record<string, unknown>): UpdatePrefs {
    return {
      daily: typeof o.daily === "boolean" ? o.daily : DEFAULTS.daily,
      last: typeof o.last === "number" && Number.isFinite(o.last) ? o.last : DEFAULTS.last,
      announced: typeof o.announced === "string" ? o.announced : DEFAULTS.announced,
    };
  }

  function read(): UpdatePrefs {
    const fromStorage = validated(stored());
    const prefs = { ...fromStorage, ...unsaved };
    if (unsaved.announced !== undefined && isNewer(fromStorage.announced, unsaved.announced)) prefs.announced = fromStorage.announced;
    return prefs;
  }

  function write(changes: Partial<UpdatePrefs>): void {
    const next = { ...read(), ...changes };
    try {
      const place = storage();
      if (!place) throw new Error("no storage");
      place.setItem(UPDATE_KEY, JSON.stringify({ ...lastRead, ...next }));
      unsaved = {};
    } catch {
      unsaved = { ...unsaved, ...changes };
    }
  }

  return { read, write };
}

export interface Newer {
  version: string;
  download: string | null;
  whatsNew: string | null;
}

export interface Notice {
  id: number;
  text: string;
  busy?: boolean;
  stay?: boolean;
  newer?: Newer;
}

export interface UpdateDeps {
  send: SendCommand;
  prefs: UpdatePrefStore;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  /** Whether the timers run: inside the shell, or with the page's `updates` parameter. */
  timersOn: boolean;
  openLink(address: string): Promise<void>;
  /** Where "Download page" goes when the manifest names no download page. */
  makerPage: string;
}

export type Updates = ReturnType<typeof createUpdates>;

type NewerReply = Extract<UpdateReply, { status: "newer" }>;

export function createUpdates(deps: UpdateDeps) {
  const { prefs } = deps;
  const notices: Store<{ notice: Notice | null }> = createStore<{ notice: Notice | null }>({ notice: null });
  let shown = 0;
  let closer: unknown = null;
  let dailyRunning = false;

  function show(fields: Omit<Notice, "id">): void {
    if (closer !== null) deps.clearTimer(closer);
    closer = null;
    const notice: Notice = { id: ++shown, ...fields };
    notices.set({ notice });
    if (!notice.busy && !notice.newer && !notice.stay) {
      closer = deps.setTimer(() => {
        closer = null;
        if (notices.get().notice?.id === notice.id) notices.set({ notice: null });
      }, NOTICE_MS);
    }
  }

  function close(): void {
    if (closer !== null) deps.clearTimer(closer);
    closer = null;
    notices.set({ notice: null });
  }

  const showNewer = (reply: NewerReply) =>
    show({
      text: `Kelvorin ${reply.version} is available (you have ${reply.current}).`,
      newer: { version: reply.version, download: reply.download, whatsNew: reply.whats_new },
    });

  function markAnnounced(version: string): void {
    if (isNewer(version, prefs.read().announced)) prefs.write({ announced: version });
  }

  async function checkIfDue(): Promise<void> {
    if (dailyRunning) return;
    const before = prefs.read();
    const now = deps.now();
    // A clock that went back before the last check makes it due as well.
    if (!before.daily || !(now - before.last >= DAY_MS || now < before.last)) return;
    dailyRunning = true;
    try {
      const reply = (await deps.send("check_update")).json;
      // A failure that never reached the site is tried again at the next hourly tick.
      if (!(reply.status === "failed" && !reply.reached)) prefs.write({ last: deps.now() });
      if (reply.status !== "newer") return;
      const p = prefs.read();
      const current = notices.get().notice;
      const room = current === null || (current.newer !== undefined && isNewer(reply.version, current.newer.version));
      if (isNewer(reply.version, p.announced) && p.daily && room) showNewer(reply);
    } catch {
      // The daily check fails silently.
    } finally {
      dailyRunning = false;
    }
  }

  async function checkNow(): Promise<void> {
    show({ text: "Checking for updates…", busy: true });
    try {
      const reply = (await deps.send("check_update")).json;
      if (reply.status === "newer") {
        showNewer(reply);
        markAnnounced(reply.version);
      } else if (reply.status === "latest") {
        show({ text: `You have the latest version (${reply.current}).` });
      } else {
        show({ text: `Couldn't check for updates: ${reply.why}.` });
      }
    } catch (error) {
      show({ text: `Couldn't check for updates: ${withoutStop(messageOf(error))}.` });
    }
  }

  /** Opens the newer notice's download page ("download") or its list of changes ("whatsNew"). */
  async function openFromNotice(which: "download" | "whatsNew"): Promise<void> {
    const newer = notices.get().notice?.newer;
    if (!newer) return;
    const address = which === "download" ? (newer.download ?? deps.makerPage) : newer.whatsNew;
    if (!address) return;
    markAnnounced(newer.version);
    try {
      await deps.openLink(address);
      close();
    } catch (error) {
      show({ text: `Couldn't open ${address} in your browser: ${withoutStop(messageOf(error))}.`, stay: true });
    }
  }

  function dismiss(): void {
    const newer = notices.get().notice?.newer;
    if (newer) markAnnounced(newer.version);
    close();
  }

  /** Starts the daily check's timers: 8 seconds after start, then every hour. Gives their stop. */
  function startUpdateTimers(): () => void {
    if (!deps.timersOn) return () => undefined;
    let timer: unknown = null;
    const tick = (ms: number) => {
      timer = deps.setTimer(() => {
        void checkIfDue();
        tick(HOUR_MS);
      }, ms);
    };
    tick(FIRST_CHECK_MS);
    return () => deps.clearTimer(timer);
  }

  return { notices, checkIfDue, checkNow, markAnnounced, openFromNotice, dismiss, startUpdateTimers };
}
