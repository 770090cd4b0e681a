// Running the picture on a C64: VICE and the Ultimate.

export interface RunViceArgs {
  ntsc: boolean;
  /** VICE's program, or null to search for it. */
  vice: string | null;
}

export interface RunViceReply {
  /** Begins "Launched" when VICE was started. */
  how: string;
  ms: number;
  vice: string;
  machine: "x64sc" | "xscpu64";
  /** The video standard the picture forced. */
  forced: "ntsc" | "pal" | null;
}

export interface ViceFindArgs {
  vice: string | null;
}

export interface ViceFindReply {
  vice: string | null;
}

export interface HostArgs {
  host: string;
}

export interface UltimateInfoReply {
  product?: string;
  firmware_version?: string;
  turbo_control: string | null;
  [key: string]: unknown;
}

export interface RunUltimateReply {
  ms: number;
}
