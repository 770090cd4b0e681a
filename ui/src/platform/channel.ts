// The interface command a request travels as: `call` for every command but the two that may wait
// on the network or the clipboard, which go `off_thread`.

export type ShellChannel = "call" | "off_thread";
