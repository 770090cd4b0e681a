import { inShell, openTab, openUrl } from "../platform";

/** Opens a web address in the user's browser: through the shell's opener, or as a new tab. */
export async function openLink(address: string): Promise<void> {
  if (inShell()) await openUrl(address);
  else openTab(address);
}
