// The own-colour dither choice: a pop-up button whose panel picks how a true-colour piece's
// colours become the allowed ones (the method, and its amount and simplify where it has them).

import { ditherPopover } from "../paint/piece_dither/methods";
import { DropDown } from "./controls";
import { Popup } from "./option_controls";

export interface PieceDitherValue {
  method: string;
  amount: number;
  simplify: number;
}

function SliderRow(props: { label: string; title: string; min: number; max: number; step: number; value: number; text: string; onChange(v: number): void }) {
  return (
    <div class="row-line" title={props.title}>
      <span class="lbl">{props.label}</span>
      <input
        type="range"
        min={props.min}
        max={props.max}
        step={props.step}
        value={props.value}
        aria-label={props.label}
        onChange={(e) => props.onChange(Number((e.target as HTMLInputElement).value))}
      />
      <span class="num-readout">{props.text}</span>
    </div>
  );
}

export function PieceDitherChoice(props: { value: PieceDitherValue; title?: string; onChange(value: PieceDitherValue): void }) {
  const { value, onChange } = props;
  const pop = ditherPopover(value.method, value.amount, value.simplify, props.title);
  return (
    <Popup className="piece-dither-btn" width={pop.width} title={pop.title} label={pop.label}>
      {() => (
        <>
          <h3>{pop.heading}</h3>
          <div class="row-line">
            <span class="lbl">Dither</span>
            <DropDown
              value={value.method}
              options={pop.methods.map((m) => ({ value: m.value, label: `${m.group}: ${m.label}`, title: m.title }))}
              onChange={(method: string) => onChange({ ...value, method })}
            />
          </div>
          {pop.amount && (
            <SliderRow label="Amount" {...pop.amount} text={`${pop.amount.value}%`} onChange={(v) => onChange({ ...value, amount: v / 100 })} />
          )}
          {pop.simplify && (
            <SliderRow label="Simplify" {...pop.simplify} step={0.05} text={pop.simplify.value.toFixed(2)} onChange={(v) => onChange({ ...value, simplify: v })} />
          )}
          <p class="hint">{pop.hint}</p>
        </>
      )}
    </Popup>
  );
}
