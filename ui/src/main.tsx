import { render } from "preact";
import { App } from "./app";
import { createPage, createPreviewPage, inspectPage } from "./page/wiring";
import { isPreviewWindow, PreviewApp } from "./preview/preview_app";
import "./style.css";

const root = document.getElementById("root");
if (root && isPreviewWindow(location.search)) {
  const preview = createPreviewPage();
  render(<PreviewApp {...preview} />, root);
} else if (root) {
  const page = createPage();
  inspectPage(page);
  render(<App parts={page} />, root);
}
