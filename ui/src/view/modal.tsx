// The modal frame every dialog is shown in: a backdrop that closes it when pressed, focus taken
// inside on opening and given back on closing, Escape for the topmost dialog.

import type { ComponentChildren, JSX } from "preact";
import { createContext } from "preact";
import { useContext, useEffect, useRef } from "preact/hooks";

export const FOCUSABLE = "button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex='-1'])";

export function modalOpen(): boolean {
  return document.querySelector(".modal-back") !== null;
}

/** Keeps Tab and Shift+Tab among the dialog's own focusable elements. */
function keepTabInside(e: KeyboardEvent, dialog: HTMLElement): void {
  if (e.key !== "Tab") return;
  const inside = [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.offsetParent !== null);
  const first = inside[0];
  const last = inside.at(-1);
  if (!first || !last) {
    e.preventDefault();
    return;
  }
  const at = document.activeElement;
  if (e.shiftKey && (at === first || at === dialog)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && at === last) {
    e.preventDefault();
    first.focus();
  }
}

/** What a press on the strip along a backdrop's top does: in the own frame, it moves the window. */
export const ModalDrag = createContext<() => void>(() => undefined);

export interface ModalProps {
  label: string;
  onClose(): void;
  children?: ComponentChildren;
  class?: string;
  style?: JSX.CSSProperties;
  role?: string;
  escapeCloses?: boolean;
  ready?: boolean;
}

export function Modal(props: ModalProps) {
  const { escapeCloses = true, ready = true } = props;
  const dragWindow = useContext(ModalDrag);
  const dialog = useRef<HTMLDivElement>(null);
  const back = useRef<HTMLDivElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    return () => {
      if (!before || !before.isConnected) return;
      const other = [...document.querySelectorAll<HTMLElement>(".modal")].filter((m) => m !== dialog.current);
      if (other.length > 0 && !other.some((m) => m.contains(before))) return;
      before.focus({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    const node = dialog.current;
    if (!node || node.contains(document.activeElement)) return;
    const target = ready
      ? (node.querySelector<HTMLElement>("[data-autofocus]") ?? node.querySelector<HTMLElement>(FOCUSABLE) ?? node)
      : node;
    target.focus({ preventScroll: true });
  }, [ready]);

  useEffect(() => {
    if (!escapeCloses) return;
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      const backs = document.querySelectorAll(".modal-back");
      if (backs[backs.length - 1] !== back.current) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      onClose.current();
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, [escapeCloses]);

  return (
    <div ref={back} class="modal-back" onPointerDown={(e) => e.target === back.current && onClose.current()}>
      <div class="modal-drag" onPointerDown={(e) => (e.stopPropagation(), dragWindow())} />
      <div
        ref={dialog}
        class={`modal${props.class ? ` ${props.class}` : ""}`}
        style={props.style}
        role={(props.role ?? "dialog") as "dialog"}
        aria-modal="true"
        aria-label={props.label}
        tabIndex={-1}
        onPointerDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => dialog.current && keepTabInside(e, dialog.current)}
      >
        {props.children}
      </div>
    </div>
  );
}
