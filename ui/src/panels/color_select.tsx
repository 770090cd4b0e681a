// The colour chooser of the format options: a swatch and a list of "none", an optional "picked"
// entry, and the 16 colours by index and name.

import type { OptionalColor, Rgb } from "../engine/settings";
import { DropDown, type DropOption } from "../view/controls";
import { colorName, rgbCss } from "./color_text";

export interface ColorSelectProps {
  value: OptionalColor;
  noneText: string;
  /** What the converter chose, shown while the value is null. */
  shown?: OptionalColor;
  picked?: string;
  palette: readonly Rgb[];
  names: readonly string[];
  onChange(value: OptionalColor): void;
  title?: string;
}

export const autoText = (index: number, names: readonly string[]) => `Auto (${index} ${colorName(names, index)})`;
export const pickedText = (index: number, names: readonly string[]) => `${index} ${colorName(names, index)} · picked`;

const HATCH = "repeating-linear-gradient(45deg, #555 0 3px, #333 3px 6px)";

export function ColorSelect(props: ColorSelectProps) {
  const { value, palette, names, picked } = props;
  const shown = value === null ? (props.shown ?? null) : value;
  const swatch: Record<string, string> = { background: shown === null ? HATCH : rgbCss(palette[shown]) };
  if (value === null && shown !== null && picked === undefined) swatch.outline = "1px dashed var(--text3)";
  const options: DropOption<string>[] = [{ value: "", label: props.noneText }];
  if (picked !== undefined) options.push({ value: "picked", label: picked });
  for (let i = 0; i < 16; i++) options.push({ value: String(i), label: `${i} ${colorName(names, i)}` });
  const chosen = value === null ? (picked !== undefined ? "picked" : "") : String(value);
  return (
    <span class="color-select">
      <span class="swatch" style={swatch} aria-hidden="true" />
      <DropDown
        value={chosen}
        options={options}
        // While the value is null the chosen entry is the picked or the "none" text, which the
        // list's tooltip leads with already.
        title={props.title}
        onChange={(v) => {
          if (v === "picked") return;
          props.onChange(v === "" ? null : Number(v));
        }}
      />
    </span>
  );
}
