// The site host the page is built with: the build setting KELVORIN_SITE_HOST, as for the engine
// and the shell (their CMake cache entry has the same default).
export const DEFAULT_SITE_HOST = "kelvorin.invalid";

export function siteHostDefine(): Record<string, string> {
  return { __KELVORIN_SITE_HOST__: JSON.stringify(process.env.KELVORIN_SITE_HOST || DEFAULT_SITE_HOST) };
}
