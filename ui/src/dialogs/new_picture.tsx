// The new-picture dialog: the formats of the catalogue by group; choosing one makes a blank picture.

import type { FormatGroup, FormatInfo } from "../engine/shell";
import { Modal } from "../view/modal";

export const GROUP_TITLES: readonly [FormatGroup, string][] = [
  ["standard", "Standard (any C64)"],
  ["enhanced", "Enhanced (sprites and FLI)"],
  ["borders", "Open borders"],
  ["elements", "Logos & sprites"],
  ["ultimate", "C64 Ultimate / U64 Elite-II (turbo: 64 or 48 MHz)"],
  ["supercpu", "SuperCPU (20 MHz)"],
];

export function NewPictureDialog({ formats, onClose, onChoose }: { formats: FormatInfo[]; onClose(): void; onChoose(format: FormatInfo): void }) {
  return (
    <Modal label="New picture" class="new-dialog" onClose={onClose}>
      <h3>New picture</h3>
      <p class="hint">
        A blank picture to paint on. To convert a picture instead, open it (File ▸ Open picture, or drop it on the window).
      </p>
      <div class="format-grid">
        {GROUP_TITLES.map(([group, title]) => {
          const members = formats.filter((f) => f.group === group);
          if (members.length === 0) return null;
          return (
            <>
              <div class="group-title">{title}</div>
              {members.map((f) => (
                <button type="button" class="format-option" onClick={() => onChoose(f)}>
                  <b class="name">{f.name}</b>
                  <span class="sum">{f.summary}</span>
                </button>
              ))}
            </>
          );
        })}
      </div>
      <div class="actions">
        <button type="button" class="btn" onClick={onClose}>
          Cancel
        </button>
      </div>
    </Modal>
  );
}
