import { render } from "preact";
import { App } from "./app";
import { appParts } from "./page/wiring";
import "./style.css";

const root = document.getElementById("root");
if (root) render(<App parts={appParts} />, root);
