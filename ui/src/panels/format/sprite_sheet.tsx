// The sprite sheet's options: automatic or hand-picked role colours, each column's own colour and
// what the source's transparent parts become.

import type { Rgb, Settings } from "../../engine/settings";
import { DropDown, Row } from "../../view/controls";
import { colorName, rgbCss } from "../color_text";
import { isSheetReport, setColumnColor, sheetColumns, sheetRoleEdit } from "../format_rules";
import { Check } from "../panel_controls";
import type { FormatCtx } from "./format_ctx";

function SwatchPicker(props: {
  heading: string;
  value: number;
  palette: readonly Rgb[];
  names: readonly string[];
  disabled?: ReadonlySet<number>;
  onChange(value: number): void;
}) {
  return (
    <div class="swatches role-picker" role="group" aria-label={props.heading}>
      {Array.from({ length: 16 }, (_, i) => {
        const off = props.disabled?.has(i) ?? false;
        return (
          <button
            type="button"
            class={`swatch-btn${i === props.value ? " on" : ""}`}
            style={{ background: rgbCss(props.palette[i]) }}
            disabled={off}
            title={off ? `${i} ${colorName(props.names, i)}: already a shared role color` : `${i} ${colorName(props.names, i)}`}
            onClick={() => props.onChange(i)}
          />
        );
      })}
    </div>
  );
}

export function SheetOptions(ctx: FormatCtx) {
  const { settings, pic, palette, names, deps } = ctx;
  const sheet = settings.sprites;
  const report = isSheetReport(pic?.report) ? pic.report : null;
  const colors = sheet.auto && report?.colors ? report.colors : sheet.colors;
  const owns = sheet.auto && report?.owns ? report.owns : sheet.owns;
  const roleEdit = (change: (s: Settings) => void, label: string) => {
    const { settings: next, asRoles } = sheetRoleEdit(settings, report, change);
    if (asRoles) void deps.store.apply("set_sheet_roles", { settings: next, label });
    else deps.store.updateSettings((s) => Object.assign(s, structuredClone(next)), label);
  };
  const roles: [string, number, string][] = [
    ["Transparent", 0, "The color transparent pixels are shown in here (on the C64 they show what is behind)"],
    ["Color 1 ($D025)", 1, "Shared by all sprites"],
    ["Color 2 ($D026)", 3, "Shared by all sprites"],
  ];
  const shared = new Set([colors[0], colors[1], colors[3]]);
  const columns = sheetColumns(settings.w || ctx.format.w);
  return (
    <>
      <Check
        label="Choose colors automatically"
        title="The converter picks the shared colors and each column's own color from the source"
        checked={sheet.auto}
        onChange={(on) => deps.store.updateSettings((s) => void (s.sprites.auto = on), on ? "Sprite colors: automatic" : "Sprite colors: by hand")}
      />
      {roles.map(([label, role, title]) => (
        <Row label={label} title={title}>
          <SwatchPicker
            heading={label}
            value={colors[role]!}
            palette={palette}
            names={names}
            onChange={(v) => roleEdit((s) => void (s.sprites.colors[role] = v), label)}
          />
        </Row>
      ))}
      <Row label="Own colors" title="Each sprite column's own color ($D027-$D02E)">
        <div class="own-columns">
          {Array.from({ length: columns }, (_, k) => (
            <div class="own-column" title={`Column ${k + 1}'s own color`}>
              <span class="hint">{`Column ${k + 1}`}</span>
              <SwatchPicker
                heading={`Column ${k + 1}`}
                value={owns[k] ?? colors[2]}
                palette={palette}
                names={names}
                disabled={shared}
                onChange={(v) => roleEdit((s) => setColumnColor(s, k, v), `Column ${k + 1} color`)}
              />
            </div>
          ))}
        </div>
      </Row>
      <Row label="See-through" title="What the source's transparent parts become">
        <DropDown
          value={sheet.clear}
          options={[
            { value: 0, label: "Transparent" },
            { value: 1, label: "Color 1 ($D025)" },
            { value: 3, label: "Color 2 ($D026)" },
            { value: 2, label: "Own color" },
          ]}
          onChange={(v) => roleEdit((s) => void (s.sprites.clear = v), "See-through parts")}
        />
      </Row>
    </>
  );
}
