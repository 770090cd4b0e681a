// The preferences dialog: VICE, the Ultimate's address, new pictures, click keys and updates.

import type { ComponentChildren } from "preact";
import { useEffect, useMemo, useState } from "preact/hooks";
import type { SendCommand } from "../client/command";
import { messageOf } from "../client/command";
import { Modal } from "../view/modal";
import { Row, Seg } from "../view/controls";
import {
  createViceSearch,
  readPreferences,
  savePreferences,
  ultimateAnswer,
  viceHint,
  type Preferences,
  type ViceFound,
} from "./preferences";

export interface PreferencesDialogProps {
  send: SendCommand;
  onClose(): void;
  /** The native open dialog, inside the shell only. */
  browse?: (title: string) => Promise<string | null>;
}

const VICE_TITLE = "The x64sc program. Leave empty to find it (the PATH and the usual install folders).";
const HOST_TITLE =
  "The address of your C64 Ultimate or Ultimate 64 on the network (its Web Remote Control Service on, no Network Password)";
const AUTO_TONE_TITLE =
  "A picture opened to convert starts from Auto tone (Adjustments panel): its tones stretched where they stop short of black and white, a colorful picture's saturation raised a little. The last picture's Hue and Sharpen stay. Pixel art starts from no adjustments instead (Hue and Sharpen kept); a picture already in a C64 format opens with none; a preset for new pictures that sets the adjustments goes over Auto.";
const CLICK_KEYS_TITLE =
  "For a trackpad: with the pointer over the picture, hold ` (the key left of 1) for the left mouse button and 1 for the right, and move the pointer to drag. Shift and Alt+` work as with a click; Alt+1 and the Ctrl keys stay shortcuts.";
const UPDATES_TITLE =
  "Once a day, Kelvorin asks the website for its newest version's number (a plain request: nothing about you or your pictures) and says when there is a newer one. Help ▸ Check for updates… asks at any time.";

function Check({ checked, onChange, children }: { checked: boolean; onChange(on: boolean): void; children: ComponentChildren }) {
  return (
    <label class="check">
      <input type="checkbox" checked={checked} onChange={(e) => onChange((e.target as HTMLInputElement).checked)} />
      {children}
    </label>
  );
}

export function PreferencesDialog({ send, onClose, browse }: PreferencesDialogProps) {
  const before = useMemo(readPreferences, []);
  const [prefs, setPrefs] = useState<Preferences>(before);
  const [vice, setVice] = useState<ViceFound>({ searching: true });
  const [ultimate, setUltimate] = useState<string | null>(null);
  const search = useMemo(
    () =>
      createViceSearch({
        find: async (path) => (await send("vice_find", { vice: path })).json.vice,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
        found: setVice,
      }),
    [send],
  );
  useEffect(() => search(before.run.vice), [search]);

  const run = (change: Partial<Preferences["run"]>) => setPrefs((p) => ({ ...p, run: { ...p.run, ...change } }));
  const setViceText = (text: string) => {
    run({ vice: text });
    search(text);
  };

  async function test(): Promise<void> {
    setUltimate("Asking…");
    try {
      setUltimate(ultimateAnswer((await send("ultimate_info", { host: prefs.run.host })).json));
    } catch (error) {
      setUltimate(messageOf(error));
    }
  }

  return (
    <Modal label="Preferences" style={{ width: "520px" }} onClose={onClose}>
      <h3>Preferences</h3>
      <div class="prefs">
        <Row label="VICE" title={VICE_TITLE}>
          <div class="field-row">
            <input value={prefs.run.vice} placeholder="Found automatically" onInput={(e) => setViceText((e.target as HTMLInputElement).value)} />
            {browse && (
              <button
                type="button"
                class="btn small"
                onClick={() => void browse("Where is VICE (x64sc)?").then((path) => path && setViceText(path))}
              >
                Browse…
              </button>
            )}
          </div>
        </Row>
        <p class="hint">{viceHint(vice)}</p>
        <Row label="VICE runs">
          <Seg
            value={prefs.run.ntsc}
            options={[
              { value: false, label: "PAL" },
              { value: true, label: "NTSC" },
            ]}
            onChange={(ntsc) => run({ ntsc })}
          />
        </Row>
        <Row label="C64 Ultimate" title={HOST_TITLE}>
          <div class="field-row">
            <input value={prefs.run.host} placeholder="e.g. 192.168.1.64" onInput={(e) => run({ host: (e.target as HTMLInputElement).value })} />
            <button type="button" class="btn small" disabled={prefs.run.host.trim() === ""} onClick={() => void test()}>
              Test
            </button>
          </div>
        </Row>
        {ultimate !== null && <p class="hint">{ultimate}</p>}
        <Row label="New pictures" title={AUTO_TONE_TITLE}>
          <Check checked={prefs.autoTone} onChange={(autoTone) => setPrefs({ ...prefs, autoTone })}>
            Auto tone new pictures
          </Check>
        </Row>
        <Row label="Click keys" title={CLICK_KEYS_TITLE}>
          <Check checked={prefs.clickKeys} onChange={(clickKeys) => setPrefs({ ...prefs, clickKeys })}>
            Hold <span class="keycap">`</span> <span class="keycap">1</span> for the left and right mouse buttons
          </Check>
        </Row>
        <Row label="Updates" title={UPDATES_TITLE}>
          <Check checked={prefs.daily} onChange={(daily) => setPrefs({ ...prefs, daily })}>
            Check for updates daily
          </Check>
        </Row>
      </div>
      <div class="actions">
        <button type="button" class="btn" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          class="btn primary"
          onClick={() => {
            savePreferences(prefs, before, (name) => window.dispatchEvent(new CustomEvent(name)));
            onClose();
          }}
        >
          Save
        </button>
      </div>
    </Modal>
  );
}
