// What every conversion panel is handed: the interface store and the roads to the engine.

import type { InterfaceStore } from "../client/interface_store";
import type { SendCommand } from "../client/command";
import type { RunInTurn } from "../client/turn";

export interface PanelDeps {
  store: InterfaceStore;
  send: SendCommand;
  inTurn: RunInTurn;
  /** Key names as the platform writes them. */
  adaptKeys(text: string): string;
  /** Opens a picture as the new source (keep) or as a new document. */
  openSource(keep: boolean): void;
}
