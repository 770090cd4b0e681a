// The about box.

import { MAKER_PAGE } from "../client/site";
import { Modal } from "../view/modal";

export function AboutBox({ version, palettes, onClose, openLink }: { version: string; palettes: string[]; onClose(): void; openLink(url: string): void }) {
  return (
    <Modal label="About Kelvorin" style={{ width: "460px" }} onClose={onClose}>
      <h3>Kelvorin {version}</h3>
      <p>Pictures into Commodore 64 picture formats, with the best pixels each format allows.</p>
      <p class="hint">
        The built-in palettes are {palettes.join(", ")}, after the measurements and emulators they are named for.
        Pictures run in VICE and on the C64 Ultimate / Ultimate 64. The 8×8 font is Kelvorin's own; no Commodore ROM is
        included.
      </p>
      <p>
        <button type="button" class="linkish" onClick={() => openLink(MAKER_PAGE)}>
          {MAKER_PAGE}
        </button>
      </p>
      <div class="actions">
        <button type="button" class="btn primary" data-autofocus onClick={onClose}>
          Close
        </button>
      </div>
    </Modal>
  );
}
