// "Fit into" so many characters and how many to keep free: the charset logo's and the character
// formats' shared rows.

import type { Settings } from "../../engine/settings";
import { CheckBox } from "../panel_controls";
import { NumberField, Row } from "../../view/controls";
import type { FormatCtx } from "./format_ctx";

const hold = (v: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(v)));

/** "Fit into" so many characters, and how many to keep free at the charset's start. */
export function CharsetFit(props: {
  settings: Settings;
  edit: FormatCtx["edit"];
  part(s: Settings): { reduce: boolean; limit: number; reserved: number };
  fitTitle: string;
  least: number;
  most: number;
  limitTitle: string;
  mostFree: number;
}) {
  const { edit, part, least, most, mostFree } = props;
  const shown = part(props.settings);
  return (
    <>
      <Row label="Fit into" title={props.fitTitle}>
        <CheckBox checked={shown.reduce} label="Fit into the charset" onChange={(on) => edit((s) => void (part(s).reduce = on), "Fit into the charset")} />
        <NumberField
          value={hold(shown.limit, least, most)}
          live={false}
          disabled={!shown.reduce}
          fix={(v) => hold(v, least, most)}
          title={props.limitTitle}
          onChange={(v) => edit((s) => void (part(s).limit = v), "Fit into")}
        />{" "}
        characters
      </Row>
      <Row label="Keep free" title="Characters at the start of the charset left blank for your program's own use">
        <NumberField
          value={shown.reserved}
          live={false}
          fix={(v) => hold(v, 0, mostFree)}
          title={`0 to ${mostFree} characters`}
          onChange={(v) => edit((s) => void (part(s).reserved = v), "Keep free")}
        />
      </Row>
    </>
  );
}
