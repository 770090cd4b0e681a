// The maker's site the page is built with: the build setting KELVORIN_SITE_HOST, as for the engine
// and the shell (their CMake cache entry has the same default). The addresses are whole literals in
// the built page, so that a test can check each against the shell's link opener.
export const DEFAULT_SITE_HOST = "kelvorin.invalid";

export function siteHostDefine(): Record<string, string> {
  const site = `https://${process.env.KELVORIN_SITE_HOST || DEFAULT_SITE_HOST}/kelvorin/`;
  return { __KELVORIN_SITE__: JSON.stringify(site), __KELVORIN_HELP_PAGE__: JSON.stringify(`${site}help/`) };
}
