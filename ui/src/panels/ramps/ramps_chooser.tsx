// "Ramps…": the chooser of ramps to load, which hands a copy of the one picked to its owner.

import { loadChoices, pickedRamp, type RampSources } from "../../paint/ramps/ramp_choices";
import type { SavedRampMap } from "../../paint/ramps/saved_ramps";
import { DropDown } from "../../view/controls";
import { rgbCss } from "../color_text";

export function RampsChooser(props: { sources: RampSources; saved: SavedRampMap; onPick(colors: number[], name: string, saved: boolean): void }) {
  const choices = loadChoices(props.sources, props.saved);
  return (
    <DropDown
      value={null as string | null}
      options={choices}
      placeholder="Ramps…"
      palette={props.sources.palette.map(rgbCss)}
      onChange={(value) => {
        const picked = value === null ? null : pickedRamp(value, choices);
        if (picked) props.onPick(picked.colors, picked.name, picked.saved);
      }}
    />
  );
}
