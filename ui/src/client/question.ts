// The question store: at most one question per window, answered through the ask dialog. A new
// question replaces a pending one, whose asker hears Cancel.

import { createStore, type Store } from "./store";

export type Answer = boolean | "alt";

export interface Question {
  title: string;
  text: string;
  /** The yes button's label. */
  ok: string;
  /** A third answer's label. */
  alt?: string;
  danger?: boolean;
  input?: { value: string; label: string };
}

export interface PendingQuestion extends Question {
  answer(answer: Answer, text?: string): void;
}

export interface QuestionState {
  question: PendingQuestion | null;
}

export interface Questions {
  store: Store<QuestionState>;
  ask(question: Question): Promise<{ answer: Answer; text: string }>;
  confirm(question: Question): Promise<boolean>;
  askText(question: Question & { input: { value: string; label: string } }): Promise<string | undefined>;
  askThree(question: Question & { alt: string }): Promise<Answer>;
}

export function createQuestions(): Questions {
  const store = createStore<QuestionState>({ question: null });

  function ask(question: Question): Promise<{ answer: Answer; text: string }> {
    store.get().question?.answer(false);
    return new Promise((resolve) => {
      const pending: PendingQuestion = {
        ...question,
        answer(answer, text) {
          if (store.get().question === pending) store.set({ question: null });
          resolve({ answer, text: text ?? question.input?.value ?? "" });
        },
      };
      store.set({ question: pending });
    });
  }

  return {
    store,
    ask,
    confirm: async (question) => (await ask(question)).answer === true,
    async askText(question) {
      const { answer, text } = await ask(question);
      const trimmed = text.trim();
      return answer === true && trimmed !== "" ? trimmed : undefined;
    },
    askThree: async (question) => (await ask(question)).answer,
  };
}

/** What the save question needs to know and do. */
export interface SaveRoad {
  dirty(): boolean;
  hasPendingPieces(): boolean;
  hasProjectPath(): boolean;
  /** Whether this road can save a project at all (a browser's can't). */
  canSave(): boolean;
  /** Saves the project, asking for a path when it has none. */
  saveProject(): Promise<unknown>;
}

export const SAVE_TITLE = "Save changes first?";

export function saveQuestionText(action: string, closing: boolean): string {
  return closing
    ? "The picture has unsaved changes (settings and hand edits). They will be lost unless you save them."
    : `${action} replaces the current picture. Its unsaved changes (settings and hand edits) will be lost unless you save them.`;
}

/** Whether a road that replaces or closes the picture may go on. */
export async function saveChangesFirst(
  questions: Pick<Questions, "confirm" | "askThree">,
  road: SaveRoad,
  action: string,
  closing = false,
): Promise<boolean> {
  if (!road.dirty() && !road.hasPendingPieces()) return true;
  const question = { title: SAVE_TITLE, text: saveQuestionText(action, closing), ok: "Don't save", danger: true };
  // Where saving can't be done, the question offers only what can.
  if (!road.canSave()) return questions.confirm(question);
  const answer = await questions.askThree({ ...question, alt: road.hasProjectPath() ? "Save" : "Save…" });
  if (answer === false) return false;
  if (answer === true) return true;
  try {
    await road.saveProject();
  } catch {
    return false;
  }
  return !road.dirty();
}
