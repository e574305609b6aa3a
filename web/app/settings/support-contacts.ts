// The maker's support contacts, as build settings; an absent one is left out of the support tab.
const setting = (value: unknown): string | undefined => (typeof value === "string" && value.trim() !== "" ? value.trim() : undefined);

export interface SupportContacts {
  email?: string;
  phone?: string;
  liveChatUrl?: string;
  social: { name: string; url: string }[];
}

const env = import.meta.env;

export const SUPPORT_CONTACTS: SupportContacts = {
  email: setting(env.VITE_SUPPORT_EMAIL),
  phone: setting(env.VITE_SUPPORT_PHONE),
  liveChatUrl: setting(env.VITE_SUPPORT_CHAT_URL),
  social: [
    { name: "LinkedIn", url: setting(env.VITE_SOCIAL_LINKEDIN_URL) },
    { name: "Twitter", url: setting(env.VITE_SOCIAL_TWITTER_URL) },
    { name: "Instagram", url: setting(env.VITE_SOCIAL_INSTAGRAM_URL) },
    { name: "YouTube", url: setting(env.VITE_SOCIAL_YOUTUBE_URL) },
  ].filter((entry): entry is { name: string; url: string } => entry.url !== undefined),
};

/** The dialling target of a telephone number: "+" and the digits only. */
export const telHref = (phone: string): string => `tel:${phone.replace(/[^+\d]/g, "")}`;
