// Debian's Chromium, driven headless through playwright-core; nothing is downloaded.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";

function chromiumPath(): string {
  const path = execFileSync("which", ["chromium"], { encoding: "utf8" }).trim();
  if (!path) throw new Error("chromium is not on the PATH: run scripts/setup");
  return path;
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "kelvorin-e2e-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The browser a test file's tests share: launched before its first test and closed after its last;
 * `afterEachTest` runs after every test (to close what the test opened and stop its engine). A getter,
 * as the browser exists only once the file's tests begin.
 */
export function browserForFile(afterEachTest?: () => Promise<void>): () => Browser {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  if (afterEachTest) afterEach(afterEachTest);
  return () => {
    if (!browser) throw new Error("the browser is launched when the file's tests begin");
    return browser;
  };
}
