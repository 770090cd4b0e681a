import { render } from "preact";
import { App } from "./app";
import { interfaceStore } from "./page_store";
import "./style.css";

const root = document.getElementById("root");
if (root) render(<App store={interfaceStore} />, root);
