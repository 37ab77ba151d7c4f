// Addresses fixed when the app is built, kept in one place.

/** Anthropic's API domain: an endpoint at this host (or under it) is Claude. */
export const ANTHROPIC_API_DOMAIN = 'api.anthropic.com';

/** The product's download site; its "images/latest/" folder holds the newest sandbox images. */
export const DOWNLOAD_SITE = 'https://downloads.vantrel.app';
