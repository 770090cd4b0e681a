// The export commands as the interface sends them.

export type ExportKind = "bin" | "standardfile" | "png" | "prg" | "source";

/** One form the picture can be exported as; look it up by `id`. */
export interface ExportTarget {
  id: string;
  name: string;
  ext: string;
  kind: ExportKind;
  description: string;
}

/** Target ids the interface treats specially. */
export const SPECIAL_TARGETS = ["png-screen", "png-display", "gif-display", "viewer-asm", "charpad"] as const;

export interface ExportTargetsReply {
  targets: ExportTarget[];
}

export interface ExportOptions {
  scale?: number;
  aspect?: string;
  /** The border colour of the display pictures; null for the other targets. */
  border?: number | null;
  /** The display pictures' screen; null for the other targets. */
  ntsc?: boolean | null;
  asm?: string;
}

export interface ExportArgs {
  target: string;
  opts?: ExportOptions;
  stem?: string;
  /** Reply only the proposed file name. */
  name_only?: boolean;
  /** Where to write; without it (and without `name_only`) the file comes as the reply's bytes. */
  path?: string;
}

export interface ExportReply {
  /** The proposed file name. */
  name: string;
  /** Cells recoloured to fit, when any. */
  clash: number | null;
  /** Where the file was written, with `path`. */
  path?: string;
  /** The file's length, when it was made. */
  size?: number;
}
