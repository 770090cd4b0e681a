// The maker's web site, a setting of the build shared with the update check and the shell's link
// opener, which opens only "https://{host}/kelvorin*": every page the interface links to lies there.

declare const __KELVORIN_SITE_HOST__: string;

export const SITE_HOST: string = __KELVORIN_SITE_HOST__;
export const SITE = `https://${SITE_HOST}/kelvorin/`;
/** Where an update's "Download page" goes when the manifest names none. */
export const MAKER_PAGE = SITE;
export const HELP_PAGE = `${SITE}help/`;
