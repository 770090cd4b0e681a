// The page the shell's smoke test serves through KELVORIN_UI_DIR: it drives the shell through the
// interface's own bridge and client, and reports what it saw in the window's title, which the test
// reads from outside. The scenario comes from "scenario.json" beside it.
import { CommandError, pageCommandClient } from "../../../ui/src/client/command";
import {
  createPreviewWindow,
  createWindow,
  currentWindow,
  emitEvent,
  invoke,
  listen,
  onCloseRequested,
  onFileDrop,
  openDialog,
  openUrl,
  saveDialog,
  windowLabel,
} from "../../../ui/src/platform/index";

const me = currentWindow();
const sendCommand = pageCommandClient(location.search);

async function refused(run: () => Promise<unknown>): Promise<boolean> {
  try {
    await run();
    return false;
  } catch (error) {
    return !(error instanceof CommandError);
  }
}

async function commandError(run: () => Promise<unknown>): Promise<string> {
  try {
    await run();
    return "";
  } catch (error) {
    return error instanceof CommandError ? error.message : "";
  }
}

function frameError(raw: ArrayBuffer): string {
  const bytes = new Uint8Array(raw);
  const n = new DataView(raw).getUint32(0, true);
  return (JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n))) as { error?: string }).error ?? "";
}

async function basic(site: string): Promise<string> {
  const init = await sendCommand("init");
  const formats = (init.json as unknown as { formats: string[] }).formats;
  const checks: string[] = [String(formats.length)];

  const outside = await refused(() =>
    fetch("/ipc/shell", { method: "POST", body: JSON.stringify({ op: "window|set_size", args: {} }) }).then((r) => {
      if (!r.ok) throw new Error("refused");
    }),
  );
  const otherHost = await refused(() => openUrl("https://elsewhere.invalid/kelvorin/help"));
  if (outside && otherHost) checks.push("refused-ok");
  const opened = await openUrl(`https://${site}/kelvorin/help`).then(
    () => true,
    () => false,
  );
  if (opened) checks.push("open-ok");

  // An unconfigured build's site can't be reached: the check replies so rather than failing.
  const offThread = await sendCommand("check_update").then(
    (reply) => (reply.json as unknown as { status?: string }).status ?? "",
    () => "error",
  );
  const render = frameError(await invoke("off_thread", { "x-cmd": "render", "x-args": "%7B%7D" }, new Uint8Array()));
  // After the refusal the window's own commands still run.
  const later = await commandError(() => sendCommand("state"));
  if (
    offThread === "failed" &&
    render === "render doesn't run off the window's thread" &&
    later === ""
  )
    checks.push("off-ok");

  const heard = new Promise<boolean>((resolve) => {
    void listen<{ n: number }>("smoke-ping", (event) => resolve(event.payload.n === 7 && event.source === "main"));
    setTimeout(() => resolve(false), 3000);
  });
  await emitEvent("smoke-ping", { n: 7 });
  if (await heard) checks.push("event-ok");

  if (!(await me.isDecorated())) checks.push("undecorated-ok");

  // The policy came with the page: no inline script ran, no text runs as code, no other origin is
  // reached; the bridge object is there all the same, set by the shell's user script.
  let evaluated = true;
  try {
    evaluated = new Function("return true")() as boolean;
  } catch {
    evaluated = false;
  }
  const elsewhere = await fetch("http://127.0.0.1:9/").then(
    () => true,
    () => false,
  );
  const inline = (globalThis as { __inlineRan?: boolean }).__inlineRan === true;
  if (!inline && !evaluated && !elsewhere && windowLabel() === "main") checks.push("csp-ok");

  // The interface keeps its preferences in local storage, which needs an origin of its own.
  try {
    localStorage.setItem("kelvorin.smoke", "1");
    if (localStorage.getItem("kelvorin.smoke") === "1") checks.push("storage-ok");
  } catch {
    // reported by the missing check
  }

  await onCloseRequested(() => {
    void me.setTitle("closing").then(() => me.destroy());
  });
  await createWindow("stranger", { url: "index.html?stranger=1", title: "stranger", width: 400, height: 300 });
  await createPreviewWindow({ width: 500, height: 400 });
  return checks.join(" ");
}

async function maximize(): Promise<string> {
  const resized = new Promise<void>((resolve) => void listen("resized", () => resolve()));
  await me.toggleMaximize();
  await resized;
  for (let i = 0; i < 50 && !(await me.isMaximized()); ++i) await new Promise((r) => setTimeout(r, 100));
  return (await me.isMaximized()) ? "maximized-on" : "maximized-failed";
}

// Each question waits for the test to answer it from outside, as a user would.
async function dialogs(folder: string): Promise<string> {
  await me.setTitle("waiting-open");
  const opened = await openDialog({ title: "Smoke open", filters: [{ name: "Pictures", extensions: ["png"] }] });
  await me.setTitle("waiting-save");
  const saved = await saveDialog({ title: "Smoke save", defaultPath: `${folder}/out.kelvorin` });
  await me.setTitle("waiting-confirm");
  const confirmed = confirm("Go on?");
  return `dialogs ${JSON.stringify(opened)} ${saved} ${confirmed}`;
}

async function drops(): Promise<string> {
  const seen: string[] = [];
  return new Promise((resolve) => {
    void onFileDrop((drop) => {
      if (seen.at(-1) !== drop.type) seen.push(drop.type);
      if (drop.type === "drop") resolve(`drop ${seen.join(",")} ${JSON.stringify(drop.paths)}`);
    }).then(() => me.setTitle("waiting-drop"));
  });
}

// A page that paints nothing of its own: the window shows what the shell gives it before a page paints.
async function blank(): Promise<string> {
  return "blank";
}

// A list at the window's right edge, its options wider than it and in groups whose titles need
// escaping as markup: the test opens it, reads where its pop-up lies, and chooses an option.
async function options(): Promise<string> {
  const select = document.createElement("select");
  select.style.cssText = "position: fixed; top: 40px; right: 8px; width: 140px; font-size: 14px";
  const groups: [string, [string, string][]][] = [
    ["Standard (any C64)", [["koala", "Multicolor bitmap (Koala)"], ["hires", "Hires bitmap"]]],
    ["Logos & sprites", [["ecm", "Charset logo <ECM> with its own eight-by-eight characters"]]],
  ];
  for (const [label, rows] of groups) {
    const group = document.createElement("optgroup");
    group.label = label;
    for (const [value, text] of rows) group.append(new Option(text, value));
    select.append(group);
  }
  document.body.append(select);
  select.addEventListener("change", () => void me.setTitle(`chose ${select.value}`));
  const r = select.getBoundingClientRect();
  return `options ${Math.round(r.left)} ${Math.round(r.top)} ${Math.round(r.width)} ${Math.round(r.height)} ${devicePixelRatio}`;
}

// A list as the side panels hold one, 12 pixels from the window's right edge, its options narrower
// than it and each with a tooltip: the test opens it and hovers an option.
async function edgeList(): Promise<string> {
  const select = document.createElement("select");
  select.style.cssText = "position: fixed; top: 40px; right: 12px; width: 196px; font-size: 13px";
  for (const [value, text] of [["6569", "PAL (6569)"], ["6567r8", "NTSC (6567R8)"], ["6567r56a", "NTSC, early (6567R56A)"], ["old", "PAL, old"]]) {
    const option = new Option(text, value);
    option.title = `${text}: the VIC-II chip decides the TV standard, the clock and the dot crawl, which this long tooltip explains`;
    select.append(option);
  }
  document.body.append(select);
  const r = select.getBoundingClientRect();
  return `edge ${Math.round(r.left)} ${Math.round(r.top)} ${Math.round(r.width)} ${Math.round(r.height)} ${devicePixelRatio}`;
}

async function report(): Promise<string> {
  return `maximized ${await me.isMaximized()}`;
}

async function stranger(): Promise<void> {
  // A window the shell doesn't know: everything it asks for is refused, so its title stays.
  await me.setTitle("stranger-allowed").catch(() => undefined);
  await sendCommand("init").then(
    () => me.setTitle("stranger-called"),
    () => undefined,
  );
}

async function main(): Promise<void> {
  if (windowLabel() === "preview") return me.setTitle("preview-ready");
  if (windowLabel() !== "main") return stranger();
  const scenario = (await (await fetch("/scenario.json")).json()) as { name: string; folder: string; site: string };
  const run =
    { basic: () => basic(scenario.site), maximize, report, drops, dialogs: () => dialogs(scenario.folder), blank, options, edge: edgeList }[
      scenario.name
    ] ??
    (async () => "ready");
  let title: string;
  try {
    title = await run();
  } catch (error) {
    title = `failed: ${error instanceof Error ? error.message : String(error)}`;
  }
  await me.setTitle(title);
}

void main();
