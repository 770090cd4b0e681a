import { render } from "preact";
import { App } from "./app";
import { createPage, inspectPage } from "./page/wiring";
import "./style.css";

const root = document.getElementById("root");
if (root) {
  const page = createPage();
  inspectPage(page);
  render(<App parts={page} />, root);
}
