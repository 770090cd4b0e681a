// The keyboard shortcuts dialog: every key the interface knows, in sections, each key once.

import type { ShortcutSection } from "../keys/shortcuts";
import { Modal } from "../view/modal";
import "./file_dialogs.css";

export function ShortcutsDialog({ sections, onClose }: { sections: ShortcutSection[]; onClose(): void }) {
  return (
    <Modal label="Keyboard shortcuts" class="keys-dialog" onClose={onClose}>
      <h3>Keyboard shortcuts</h3>
      <div class="keys-table" tabIndex={0} aria-label="The shortcuts" data-autofocus>
        <table>
          <colgroup>
            <col class="key-col" />
            <col />
          </colgroup>
          {sections.map((s) => (
            <tbody>
              <tr class="keys-head">
                <th colSpan={2}>{s.title}</th>
              </tr>
              {s.rows.map((r) =>
                // Marked as the tool bar marks a tool that isn't offered: dimmed, with the reason.
                r.why ? (
                  <tr class="off" aria-disabled="true" title={r.why}>
                    <td class="key">{r.key}</td>
                    <td>
                      {r.text} <span class="why">{r.why}</span>
                    </td>
                  </tr>
                ) : (
                  <tr>
                    <td class="key">{r.key}</td>
                    <td>{r.text}</td>
                  </tr>
                ),
              )}
            </tbody>
          ))}
        </table>
      </div>
      <div class="actions">
        <button type="button" class="btn primary" onClick={onClose}>
          Close
        </button>
      </div>
    </Modal>
  );
}
