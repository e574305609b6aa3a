// Links that leave the app; they live beside the host's door so the kit's link can use them.
export { ALLOWED_EXTERNAL_SCHEMES, CONTACT_LINK_SCHEMES, openContactLink, openExternalUrl } from "../desktop/external-url.ts";
