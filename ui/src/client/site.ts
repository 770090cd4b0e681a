// The maker's web site, a setting of the build shared with the update check and the shell's link
// opener, which opens only "https://{site host}/kelvorin*": every page the interface links to lies there.

declare const __KELVORIN_SITE__: string;
declare const __KELVORIN_HELP_PAGE__: string;

/** The maker's web page, also where an update's "Download page" goes when the manifest names none. */
export const MAKER_PAGE: string = __KELVORIN_SITE__;
export const HELP_PAGE: string = __KELVORIN_HELP_PAGE__;
