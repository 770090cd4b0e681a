// Counts in the interface's messages: thousands separators as in US English, the singular for one.

export function thousands(n: number): string {
  return n.toLocaleString("en-US");
}

export function counted(n: number, one: string, many: string): string {
  return `${thousands(n)} ${n === 1 ? one : many}`;
}
