// The export dialog: the targets the command layer offers for the picture, grouped by kind, with
// the options of the chosen one; Export hands them to the export road.

import { useEffect, useRef, useState } from "preact/hooks";
import type { SendCommand } from "../client/command";
import { messageOf } from "../client/command";
import type { InterfaceStore } from "../client/interface_store";
import type { ExportOptions, ExportTarget } from "../engine/export";
import type { CharsReport } from "../engine/shell";
import { exportStem, kindTitle } from "../files/paths";
import { assemblerFor, readAssembler, readPngScreen, writeAssembler, writePngScreen, type Aspect, type Assembler } from "../files/export_prefs";
import { Modal } from "../view/modal";
import "./file_dialogs.css";
import { useStore } from "../view/use_store";

export const NO_TARGETS = "Nothing to export to yet: this build of the engine offers no export targets.";

function plural(n: number, one: string, many: string): string {
  return n === 1 ? one : many;
}

/** The warnings above the list that apply to the picture. */
export function exportWarnings(
  clashes: number,
  formatName: string | undefined,
  report: CharsReport | null,
  targets: readonly ExportTarget[],
): string[] {
  const out: string[] = [];
  const n = report ? 0 : clashes;
  if (n > 0) {
    out.push(
      `${n} ${plural(n, "cell uses", "cells use")} more colors than ${formatName ?? "the format"} allows. Exported files recolor them to the nearest colors the cell can have.`,
    );
  }
  if (report && report.over > 0) {
    out.push(
      `The picture needs ${report.over} more ${plural(report.over, "character", "characters")} than its charset holds: its data, program and CharPad file can't be exported until it fits (the Characters panel, the Snap tool).`,
    );
  }
  if (report && report.over <= 0 && !report.per_char && targets.length > 0 && !targets.some((t) => t.id === "charpad")) {
    out.push(
      "No CharPad project: a character shows in more than one color, and CharPad colors each character once. With Format ▸ Colors ▸ Per character, every character has one color.",
    );
  }
  return out;
}

/** The targets by kind, the kinds in the order they first occur. */
export function groupTargets(targets: readonly ExportTarget[]): { title: string; targets: ExportTarget[] }[] {
  const groups = new Map<string, ExportTarget[]>();
  for (const t of targets) groups.set(t.kind, [...(groups.get(t.kind) ?? []), t]);
  return [...groups].map(([kind, list]) => ({ title: kindTitle(kind), targets: list }));
}

export interface ExportDialogProps {
  store: InterfaceStore;
  send: SendCommand;
  onClose(): void;
  saveExport(target: ExportTarget, opts: ExportOptions, fallbackName: string): Promise<boolean>;
}

export function ExportDialog({ store, send, onClose, saveExport }: ExportDialogProps) {
  const doc = useStore(store, (s) => s.doc);
  const pic = useStore(store, (s) => s.pic);
  const info = doc ? store.formatInfo(doc.settings.format) : undefined;
  const [targets, setTargets] = useState<ExportTarget[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [png, setPng] = useState(() => {
    const stored = readPngScreen();
    const framing = doc?.settings.frame.aspect;
    return framing && framing !== "square" ? { ...stored, aspect: framing as Aspect } : stored;
  });
  const [asm, setAsm] = useState<Assembler>(readAssembler);
  const [ntsc, setNtsc] = useState(info?.video === "ntsc");
  const [border, setBorder] = useState<number>(pic?.border ?? 0);
  const list = useRef<HTMLDivElement>(null);
  const [moreBelow, setMoreBelow] = useState(false);

  useEffect(() => {
    let gone = false;
    send("export_targets").then(
      (reply) => {
        if (gone) return;
        const got = reply.json.targets ?? [];
        setTargets(got);
        setChosen(got[0]?.id ?? null);
      },
      (e: unknown) => {
        if (gone) return;
        setTargets([]);
        setError(messageOf(e));
      },
    );
    return () => void (gone = true);
  }, []);

  const scrolled = () => {
    const el = list.current;
    setMoreBelow(!!el && el.scrollTop + el.clientHeight < el.scrollHeight - 2);
  };
  useEffect(scrolled, [targets]);

  const target = targets?.find((t) => t.id === chosen) ?? null;
  const display = target?.id === "png-display" || target?.id === "gif-display";

  const run = async (t: ExportTarget | null) => {
    if (!t || busy || !doc) return;
    setBusy(true);
    setError(null);
    const opts: ExportOptions = {
      scale: png.scale,
      aspect: png.aspect,
      border: display ? border : null,
      ntsc: display ? ntsc : null,
      asm: assemblerFor(t.id, asm),
    };
    try {
      if (await saveExport(t, opts, `${exportStem(doc)}.${t.ext}`)) onClose();
    } catch (e) {
      setError(messageOf(e));
    } finally {
      setBusy(false);
    }
  };

  const report = pic?.report && (pic.report as { kind?: string }).kind === "chars" ? (pic.report as CharsReport) : null;
  const warnings = targets ? exportWarnings(pic?.clash?.length ?? 0, info?.name, report, targets) : [];
  const names = store.get().init?.color_names ?? [];
  const video = info?.video ?? null;

  return (
    <Modal label="Export" class="export" onClose={onClose} ready={targets !== null}>
      <h3>{`Export ${info?.name ? `· ${info.name}` : ""}`.trim()}</h3>
      {targets === null && <p class="hint">Finding what this picture can be saved as…</p>}
      {warnings.map((w) => (
        <p class="warn">{w}</p>
      ))}
      {error && <p class="error-line">{error}</p>}
      {targets !== null && targets.length === 0 && !error && <p class="hint no-targets">{NO_TARGETS}</p>}
      {targets !== null && targets.length > 0 && (
        <div ref={list} class={`target-list${moreBelow ? " more-below" : ""}`} role="listbox" aria-label="Export as" onScroll={scrolled}>
          {groupTargets(targets).map((g) => (
            <>
              <div class="group-title">{g.title}</div>
              {g.targets.map((t) => (
                <div
                  role="option"
                  aria-selected={t.id === chosen}
                  class={`target${t.id === chosen ? " chosen" : ""}`}
                  onClick={() => setChosen(t.id)}
                  onDblClick={() => void run(t)}
                >
                  <b>{`${t.name} .${t.ext}`}</b>
                  <span class="sum">{t.description}</span>
                </div>
              ))}
            </>
          ))}
        </div>
      )}
      {targets !== null && targets.length > 0 && (
        <div class="export-opts">
          {target?.kind === "source" && (
            <label class="row" title={target.id === "viewer-asm" ? "The assembler the source is for: it builds the same program with either" : "The syntax of the source: labels, byte directives and comments"}>
              <span class="lbl">Assembler</span>
              <select
                value={assemblerFor(target.id, asm)}
                onChange={(e) => {
                  const v = (e.target as HTMLSelectElement).value as Assembler;
                  setAsm(v);
                  writeAssembler(v);
                }}
              >
                <option value="kickass">KickAssembler</option>
                <option value="acme">ACME</option>
                <option
                  value="ca65"
                  disabled={target.id === "viewer-asm"}
                  title={target.id === "viewer-asm" ? "Not for the viewer source: it is checked byte for byte with KickAssembler and ACME only" : undefined}
                >
                  64tass / ca65
                </option>
              </select>
            </label>
          )}
          {target?.id === "png-screen" && (
            <>
              <label class="row">
                <span class="lbl">Scale</span>
                <select
                  value={String(png.scale)}
                  onChange={(e) => {
                    const next = { ...png, scale: Number((e.target as HTMLSelectElement).value) };
                    setPng(next);
                    writePngScreen(next);
                  }}
                >
                  {[1, 2, 3, 4].map((n) => (
                    <option value={String(n)}>{`${n}×`}</option>
                  ))}
                </select>
              </label>
              <label class="row">
                <span class="lbl">Pixel shape</span>
                <select
                  value={png.aspect}
                  onChange={(e) => {
                    const next = { ...png, aspect: (e.target as HTMLSelectElement).value as Aspect };
                    setPng(next);
                    writePngScreen(next);
                  }}
                >
                  <option value="square">Square</option>
                  <option value="pal">PAL</option>
                  <option value="ntsc">NTSC</option>
                </select>
              </label>
            </>
          )}
          {display && (
            <>
              <label
                class="row"
                title={
                  video
                    ? `Its viewer runs on ${video === "ntsc" ? "NTSC" : "PAL"} only`
                    : "PAL: 384 × 272, lines 16-287. NTSC: 384 × 247, lines 28-274 (as VICE shows them). At first the one the preview shows"
                }
              >
                <span class="lbl">Screen</span>
                <select value={ntsc ? "ntsc" : "pal"} onChange={(e) => setNtsc((e.target as HTMLSelectElement).value === "ntsc")}>
                  <option value="pal" disabled={video === "ntsc"}>
                    PAL
                  </option>
                  <option value="ntsc" disabled={video === "pal"}>
                    NTSC
                  </option>
                </select>
              </label>
              <label
                class="row"
                title="The border's color around the picture, beside the lines that set none (at first the picture's own, as the preview shows it; for a format without one the CRT view's Border)"
              >
                <span class="lbl">Border</span>
                <select value={String(border)} onChange={(e) => setBorder(Number((e.target as HTMLSelectElement).value))}>
                  {Array.from({ length: 16 }, (_, i) => (
                    <option value={String(i)}>{`${i} ${names[i] ?? ""}`.trim()}</option>
                  ))}
                </select>
              </label>
            </>
          )}
        </div>
      )}
      <div class="actions">
        <button type="button" class="btn" onClick={onClose}>
          Cancel
        </button>
        <button type="button" class="btn primary" disabled={!target || busy} onClick={() => void run(target)}>
          {busy ? "Exporting…" : "Export…"}
        </button>
      </div>
    </Modal>
  );
}
