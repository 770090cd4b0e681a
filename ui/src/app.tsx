// The main window: its layout, and the lifecycle that boots it, offers recovery, autosaves, keeps
// the title and opens the application dialogs.

import { useEffect } from "preact/hooks";
import { actionEnabled } from "./actions/action";
import { ChecksCard } from "./canvas/checks_card";
import { PictureCanvas } from "./canvas/picture_canvas_view";
import { CrtPanels } from "./crt/crt_panels";
import { CrtView } from "./crt/crt_view_box";
import { PreviewPanel } from "./preview/preview_panel";
import { RampsWindowPanel } from "./panels/ramps/ramps_window";
import { toggleRampsWindow } from "./panels/ramps/window_state";
import { fliBands } from "./tools/fli_band";
import { renderErrorText, showsWelcome, type InterfaceStore } from "./client/interface_store";
import { BROWSER_DROP_TEXT, DIALOG_EVENTS, DROP_TEXT } from "./client/main_window";
import { AboutBox } from "./dialogs/about";
import { ExportDialog } from "./dialogs/export_dialog";
import { GrowShrinkDialog } from "./dialogs/grow_shrink_dialog";
import { morphSelection } from "./paint/selection";
import { NewPictureDialog } from "./dialogs/new_picture";
import { PreferencesDialog } from "./dialogs/preferences_dialog";
import { ShortcutsDialog } from "./dialogs/shortcuts_dialog";
import { isMac, showKeys } from "./keys/key_text";
import { shortcutSections } from "./keys/shortcuts";
import { attachPageKeys } from "./page/input";
import type { PageParts } from "./page/parts";
import type { PanelDeps } from "./panels/panel_deps";
import { ConversionPanels } from "./panels/side_panels";
import { reason, TOOLS } from "./tools/registry";
import type { Tool } from "./tools/tool";
import { AskDialog } from "./view/ask_dialog";
import { MenuBar } from "./view/menu_bar";
import { ModalDrag } from "./view/modal";
import { StatusBar } from "./view/status_bar";
import { ownFrame, TitleBar } from "./view/title_bar";
import { ToastView } from "./view/toast_view";
import { UpdateNotice } from "./view/update_notice";
import { OptionsBar } from "./view/options_bar";
import { ToolBar } from "./view/toolbar";
import { useStore } from "./view/use_store";
import { resolveClashes } from "./canvas/sprite_previews";
import { spritesOverBitmap } from "./engine/format_family";

export const RECENT_ON_WELCOME = 5;

/** A path's file name and its folder. */
export function splitPath(path: string): { name: string; dir: string } {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return { name: path.slice(at + 1), dir: at > 0 ? path.slice(0, at) : at === 0 ? path.slice(0, 1) : "" };
}

function Recent({ parts }: { parts: PageParts }) {
  // An opening leaves a message; the list may have changed with it.
  useStore(parts.store, (s) => s.message);
  const recent = parts.recentFiles().slice(0, RECENT_ON_WELCOME);
  if (recent.length === 0) return null;
  return (
    <div class="recent">
      <div class="group-title">Recent</div>
      {recent.map((path) => {
        const { name, dir } = splitPath(path);
        return (
          <button type="button" class="recent-item" title={path} onClick={() => void parts.files.openRecent(path)}>
            <span class="name">{name}</span>
            {/* Left-to-right marks keep a path's separators in order whatever its script. */}
            <span class="dir">{`\u200e${dir}\u200e`}</span>
          </button>
        );
      })}
    </div>
  );
}

function watchPointer(store: InterfaceStore): () => void {
  const down = () => store.setPointerDown(true);
  const up = () => store.setPointerDown(false);
  // Capture, so that the flow hears the button before any element can stop the event.
  window.addEventListener("pointerdown", down, true);
  window.addEventListener("pointerup", up, true);
  window.addEventListener("pointercancel", up, true);
  window.addEventListener("blur", up);
  return () => {
    window.removeEventListener("pointerdown", down, true);
    window.removeEventListener("pointerup", up, true);
    window.removeEventListener("pointercancel", up, true);
    window.removeEventListener("blur", up);
  };
}

const TEXT_INPUT_TYPES = new Set(["checkbox", "radio", "range", "button", "submit", "color", "file"]);

function keepContextMenuForText(e: MouseEvent): void {
  const target = e.target as HTMLElement;
  if (target instanceof HTMLTextAreaElement) return;
  if (target instanceof HTMLInputElement && !TEXT_INPUT_TYPES.has(target.type)) return;
  e.preventDefault();
}

function StartFailure({ message }: { message: string }) {
  return (
    <div class="empty-state">
      <div class="empty-card">
        <h2>Kelvorin couldn't start</h2>
        <p class="start-error">{message}</p>
        <p class="hint">
          In a browser, start the command layer first (tools/kelvorin-serve), then open this page with ?api= and the
          port it listens on.
        </p>
      </div>
    </div>
  );
}

function RenderError({ store }: { store: InterfaceStore }) {
  const error = useStore(store, (s) => s.renderError);
  const formatName = useStore(store, (s) => (s.doc ? store.formatInfo(s.doc.settings.format)?.name : undefined));
  const shown = useStore(store, (s) => s.pic !== null);
  if (error === null) return null;
  return (
    <div class="render-error" role="alert">
      <b>Couldn't convert the picture</b> {renderErrorText(error, formatName)}
      {shown && " The picture shown is the last one that worked."}
    </div>
  );
}

function Welcome({ parts }: { parts: PageParts }) {
  const { store, adaptKeys } = parts;
  const shown = useStore(store, showsWelcome);
  if (!shown) return null;
  return (
    <div class="empty-state">
      <div class="empty-card">
        <h2>Welcome to Kelvorin</h2>
        <p>Turn any picture into a real Commodore 64 picture, with the best pixels each format allows. Then touch it up by hand.</p>
        <div class="actions">
          <button type="button" class="btn primary" onClick={() => void parts.files.openPicture()}>
            Open a picture…
          </button>
          <button type="button" class="btn" onClick={() => window.dispatchEvent(new CustomEvent("kelvorin-new"))}>
            New blank picture…
          </button>
          <button type="button" class="btn" onClick={() => store.set({ welcomed: true })}>
            Just paint
          </button>
        </div>
        <p class="hint">{`Or drop a picture anywhere on the window, or paste one (${adaptKeys("Ctrl+V")}).`}</p>
        <Recent parts={parts} />
      </div>
    </div>
  );
}

function DropZone({ store, inShell }: { store: InterfaceStore; inShell: boolean }) {
  const dropping = useStore(store, (s) => s.dropping);
  if (!dropping) return null;
  return (
    <div class="dropzone">
      <span class="drop-text">{inShell ? DROP_TEXT : BROWSER_DROP_TEXT}</span>
    </div>
  );
}

function panelDeps(parts: PageParts): PanelDeps {
  const { store, shell } = parts;
  return {
    store,
    send: parts.send,
    inTurn: parts.inTurn,
    questions: parts.questions,
    tools: parts.tools,
    brush: parts.brush,
    selections: parts.selections,
    sheetRoles: parts.sheetRoles,
    chars: parts.chars,
    canvas: parts.canvasState,
    reports: parts.reports,
    views: parts.views,
    sketch: parts.sketchLayer,
    adaptKeys: parts.adaptKeys,
    rampsWindow: parts.rampsWindow,
    toggleRamps: () => toggleRampsWindow(parts.preview.panels, parts.rampsWindow),
    fliFollow: () => fliBands(parts.toolContext).get().follow,
    openSource(keep) {
      if (!keep) return void parts.files.openPicture();
      // A replaced source keeps the document, its hand edits and its history.
      if (!shell.inShell) return;
      void shell.pickFile("Open a picture", []).then(
        (path) => path !== null && store.apply("open_file", { path, keep: true }),
        (error: unknown) => store.say(error instanceof Error ? error.message : String(error), "error"),
      );
    },
  };
}

function SidePanels({ parts }: { parts: PageParts }) {
  const crt = useStore(parts.store, (s) => s.view === "crt");
  const deps = panelDeps(parts);
  return (
    <>
      <CrtPanels crt={parts.crt} deps={deps} shown={crt} />
      <ConversionPanels deps={deps} />
    </>
  );
}

function AppDialogs({ parts }: { parts: PageParts }) {
  const { store, win } = parts;
  const dialog = useStore(win.state, (s) => s.dialog);
  const init = useStore(store, (s) => s.init);
  if (!init) return null;
  const close = () => win.closeDialog();
  if (dialog === "new") {
    return (
      <NewPictureDialog
        formats={init.formats}
        onClose={close}
        onChoose={(format) => {
          close();
          void win.saveFirst("A new picture").then((go) => go && store.newPicture(format.id));
        }}
      />
    );
  }
  if (dialog === "about") {
    return <AboutBox version={init.version} palettes={init.palettes.map((p) => p.name)} onClose={close} openLink={parts.openLink} />;
  }
  if (dialog === "prefs") {
    const browse = parts.shell.inShell ? (title: string) => parts.shell.pickFile(title, []) : undefined;
    return <PreferencesDialog send={parts.send} onClose={close} browse={browse} />;
  }
  if (dialog === "keys") {
    const { menus, keysOnly } = parts.actions;
    const toolWhy = (tool: Tool) => reason(tool, parts.toolContext);
    return <ShortcutsDialog sections={shortcutSections(menus, keysOnly, TOOLS, isMac(), toolWhy)} onClose={close} />;
  }
  if (dialog === "export") {
    return <ExportDialog store={store} send={parts.send} onClose={close} saveExport={(t, o, n) => parts.files.saveExport(t, o, n)} crt={parts.crt} />;
  }
  return null;
}

const windows = /Windows/.test(navigator.userAgent);

function PageMenuBar({ parts }: { parts: PageParts }) {
  return (
    <MenuBar
      menus={parts.actions.menus}
      mac={isMac()}
      windows={windows}
      showKeys={(t) => showKeys(t)}
      modalOpen={parts.modalOpen}
      closer={parts.menuCloser}
      watch={(changed) => {
        const stops = [parts.store.subscribe(changed), parts.tools.subscribe(changed), parts.brush.subscribe(changed)];
        return () => stops.forEach((stop) => void stop());
      }}
    />
  );
}

/** The window's close button runs Exit, as the File menu does. */
function exitPage(parts: PageParts): void {
  const exit = parts.actions.table.get("exit");
  if (exit && actionEnabled(exit)) void exit.run();
}

function BusyDot({ store }: { store: InterfaceStore }) {
  const busy = useStore(store, (s) => s.busy);
  return <div class={`busy-dot${busy ? " on" : ""}`} title="Converting…" aria-hidden="true" />;
}

export function App({ parts }: { parts: PageParts }) {
  const { store, win, messages, toasts, shell } = parts;
  const failure = useStore(win.state, (s) => s.failure);

  useEffect(() => {
    const stops = [win.start(), watchPointer(store), attachPageKeys(parts), parts.updates.startUpdateTimers()];
    stops.push(store.subscribe((s, previous) => s.message !== previous.message && messages.arrived(s.message)), messages.dispose);
    stops.push(store.subscribe((s, previous) => s.doc?.settings !== previous.doc?.settings && toasts.settingsChanged()));
    stops.push(parts.reports.connect({ toast: (text, options) => toasts.toast(text, options).id, dismiss: (id) => toasts.dismissToast(id) }));
    const opens = Object.entries(DIALOG_EVENTS).map(([name, dialog]) => {
      const open = () => win.openDialog(dialog);
      window.addEventListener(name, open);
      return () => window.removeEventListener(name, open);
    });
    stops.push(...opens);
    if (shell.inShell) {
      window.addEventListener("contextmenu", keepContextMenuForText);
      stops.push(() => window.removeEventListener("contextmenu", keepContextMenuForText));
    }
    if (ownFrame(shell)) document.body.classList.add("own-frame");
    stops.push(
      parts.preview.hearKeys((key) => {
        const action = parts.actions.table.get(key);
        if (action && actionEnabled(action) && !parts.modalOpen()) void action.run();
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [parts]);

  const { views } = parts;
  const sidePanels = useStore(views, (v) => v.sidePanels);
  if (failure !== null) return <StartFailure message={failure} />;
  const drag = () => void (shell.inShell ? shell.startDrag().catch(() => undefined) : undefined);
  return (
    <ModalDrag.Provider value={drag}>
      <div class={sidePanels ? "app" : "app side-hidden"}>
        <TitleBar store={store} win={win} shell={shell} onClose={() => exitPage(parts)} closeMenus={() => parts.menuCloser.close()}>
          <PageMenuBar parts={parts} />
        </TitleBar>
        <OptionsBar
          store={store}
          ctx={parts.toolContext}
          router={parts.router}
          sketch={parts.sketchLayer}
          adaptKeys={parts.adaptKeys}
          ratio={() => window.devicePixelRatio || 1}
        />
        <ToolBar ctx={parts.toolContext} tools={parts.tools} />
        <div class="canvas-area">
          <PictureCanvas
            store={store}
            views={views}
            state={parts.canvasState}
            router={parts.router}
            ctx={parts.toolContext}
            send={parts.send}
            inTurn={parts.inTurn}
            sketch={parts.sketch}
            guides={parts.guides}
            checks={parts.checks}
            crt={parts.crt}
            handle={parts.canvas}
          />
          <CrtView store={store} crt={parts.crt} send={parts.send} handle={parts.crtView} />
          <ChecksCard
            store={store}
            views={views}
            tools={parts.tools}
            checks={parts.checks}
            canvas={parts.canvas}
            previews={parts.toolContext.previews}
            resolve={() => void resolveClashes({ ...parts, ctx: parts.toolContext }, spritesOverBitmap(store.formatInfo(String(store.get().doc?.settings.format ?? ""))))}
          />
          <Welcome parts={parts} />
          <RenderError store={store} />
          <DropZone store={store} inShell={shell.inShell} />
          <BusyDot store={store} />
          <ToastView toasts={toasts} />
          <UpdateNotice updates={parts.updates} panels={parts.preview.panels} />
          <PreviewPanel
            store={store}
            settings={parts.preview.settings}
            panels={parts.preview.panels}
            crt={parts.crt}
            send={parts.send}
            popOut={parts.preview.popOut}
            canvas={parts.canvas}
            openOwn={() => void parts.preview.openOwn()}
            showCrtPanels={() => {
              store.set({ view: "crt" });
              views.set({ sidePanels: true });
            }}
          />
          <RampsWindowPanel
            store={store}
            window={parts.rampsWindow}
            panels={parts.preview.panels}
            ramps={parts.toolContext.ramps}
            sheetRoles={parts.sheetRoles}
          />
          {!sidePanels && (
            <button type="button" class="side-show" title={"Show the side panels (Ctrl+\\)"} onClick={() => views.set({ sidePanels: true })}>
              ‹
            </button>
          )}
        </div>
        <aside class="side">
          <SidePanels parts={parts} />
        </aside>
        <StatusBar store={store} messages={messages} buttons={parts.statusButtons} />
        <AppDialogs parts={parts} />
        <GrowShrinkDialog
          dialog={parts.morph}
          onApply={(kind, prefs) => {
            const deps = { store, tools: parts.tools, pieces: parts.toolContext.pieces };
            void morphSelection(deps, kind === "grow", prefs, (text) => void toasts.toast(showKeys(text), { kind: "warn" }));
          }}
        />
        <AskDialog questions={parts.questions} />
      </div>
    </ModalDrag.Provider>
  );
}
