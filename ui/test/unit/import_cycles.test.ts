// The interface's modules import one another without a circle: each part can be read, tested and
// set up without the parts that use it. Type-only and dynamic imports count too.

import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "../../src");

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

function isFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

function resolved(from: string, spec: string): string | null {
  if (!spec.startsWith(".")) return null;
  const base = resolve(dirname(from), spec);
  for (const path of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (/\.tsx?$/.test(path) && isFile(path)) return path;
  }
  return null;
}

/** Each module's imports among the interface's own modules. */
function importGraph(files: string[]): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const text = readFileSync(file, "utf8");
    const found = ts.preProcessFile(text, true, true).importedFiles.map((f) => f.fileName);
    // `typeof import("./x")` names a module too, though it loads nothing.
    for (const m of text.matchAll(/import\(\s*["']([^"']+)["']\s*\)/g)) found.push(m[1]!);
    graph.set(file, [...new Set(found.map((spec) => resolved(file, spec)).filter((p): p is string => p !== null))]);
  }
  return graph;
}

/** The circles of the graph: its strongly connected parts of more than one module, and modules importing themselves. */
function circles(graph: Map<string, string[]>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const out: string[][] = [];
  const visit = (v: string): void => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) !== index.get(v)) return;
    const part: string[] = [];
    let w: string;
    do {
      w = stack.pop()!;
      onStack.delete(w);
      part.push(w);
    } while (w !== v);
    if (part.length > 1 || (graph.get(v) ?? []).includes(v)) out.push(part.map((p) => relative(SRC, p)).sort());
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return out;
}

describe("the interface's imports", () => {
  it("form no circle", () => {
    const files = sources(SRC);
    expect(files.length).toBeGreaterThan(50);
    expect(circles(importGraph(files))).toEqual([]);
  });

  it("are all found: a circle can't hide behind an import the walk doesn't resolve", () => {
    const unresolved: string[] = [];
    for (const file of sources(SRC)) {
      for (const { fileName } of ts.preProcessFile(readFileSync(file, "utf8"), true, true).importedFiles) {
        // Style sheets and data files import nothing.
        if (fileName.startsWith(".") && !/\.(css|json)$/.test(fileName) && resolved(file, fileName) === null) unresolved.push(`${relative(SRC, file)}: ${fileName}`);
      }
    }
    expect(unresolved).toEqual([]);
  });
});
