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
            <div class="row-line" title={pop.amount.title}>
              <span class="lbl">Amount</span>
              <input
                type="range"
                min={pop.amount.min}
                max={pop.amount.max}
                step={pop.amount.step}
                value={pop.amount.value}
                aria-label="Amount"
                onChange={(e) => onChange({ ...value, amount: Number((e.target as HTMLInputElement).value) / 100 })}
              />
              <span class="num-readout">{`${pop.amount.value}%`}</span>
            </div>
          )}
          {pop.simplify && (
            <div class="row-line" title={pop.simplify.title}>
              <span class="lbl">Simplify</span>
              <input
                type="range"
                min={pop.simplify.min}
                max={pop.simplify.max}
                step={0.05}
                value={pop.simplify.value}
                aria-label="Simplify"
                onChange={(e) => onChange({ ...value, simplify: Number((e.target as HTMLInputElement).value) })}
              />
              <span class="num-readout">{pop.simplify.value.toFixed(2)}</span>
            </div>
          )}
          <p class="hint">{pop.hint}</p>
        </>
      )}
    </Popup>
  );
}
