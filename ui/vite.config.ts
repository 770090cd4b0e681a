import { defineConfig } from "vite";
import preact from "@preact/preset-vite";
import { siteHostDefine } from "./site_host.ts";

// The page is served by the program from its own origin, so every asset is addressed from the root.
export default defineConfig({
  plugins: [preact()],
  base: "/",
  define: siteHostDefine(),
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    cssCodeSplit: false,
    // Under the shell's content security policy a data: script would not run.
    assetsInlineLimit: 0,
  },
});
