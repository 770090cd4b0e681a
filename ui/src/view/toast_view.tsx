// The toast over the canvas: its text, its action buttons and the close button.

import type { Toasts } from "../client/toast";
import { useStore } from "./use_store";

export function ToastView({ toasts }: { toasts: Toasts }) {
  const toast = useStore(toasts.store, (s) => s.toast);
  if (!toast) return null;
  const many = toast.actions.length >= 3;
  return (
    <div
      class={`toast ${toast.kind}${many ? " many" : ""}`}
      role="status"
      onPointerDown={(e) => e.stopPropagation()}
      onPointerEnter={() => toasts.hold(true)}
      onPointerLeave={() => toasts.hold(false)}
      onFocusIn={() => toasts.hold(true)}
      onFocusOut={() => toasts.hold(false)}
    >
      <span class="text" title={toast.text}>
        {toast.text}
      </span>
      {toast.actions.length > 0 && (
        <span class="acts">
          {toast.actions.map((a) => (
            <button type="button" class="btn small" onClick={() => toasts.choose(a)}>
              {a.label}
            </button>
          ))}
        </span>
      )}
      <button type="button" class="close icon-btn" title="Dismiss" onClick={() => toasts.dismissToast()}>
        ×
      </button>
    </div>
  );
}
