// The support tab: how to reach the maker, its social profiles, and the replay of the tour.
import { AtSignIcon, BriefcaseIcon, CameraIcon, MailIcon, MessageCircleIcon, PhoneIcon, TvIcon, type LucideIcon } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { hasDesktopHost } from "../desktop/index.ts";
import { openContactLink } from "../bridges/external-links.ts";
import { Button, buttonVariants } from "../ui/button.tsx";
import { ExternalLink } from "../ui/external-link.tsx";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../ui/tooltip.tsx";
import { cn } from "../ui/cn.ts";
import { SectionHeading } from "./section-heading.tsx";
import { SUPPORT_CONTACTS, telHref, type SupportContacts } from "./support-contacts.ts";

const SOCIAL_ICONS: Readonly<Record<string, LucideIcon>> = { LinkedIn: BriefcaseIcon, Twitter: AtSignIcon, Instagram: CameraIcon, YouTube: TvIcon };
const linkText = "font-medium text-link";

/**
 * A mailto: or tel: link. In a browser the anchor itself reaches the system's handler; the
 * desktop host's web view refuses to leave the app, so there the host's opener takes it.
 */
function ContactLink({ href, children }: { href: string; children: ReactNode }) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!hasDesktopHost()) return;
    event.preventDefault();
    void openContactLink(href);
  };
  return (
    <a href={href} onClick={open} className={cn(linkText, "rounded-sm underline-offset-4 hover:underline")}>
      {children}
    </a>
  );
}

function ContactRow({ icon: Icon, label, children }: { icon: LucideIcon; label: string; children: ReactNode }) {
  return (
    <li className="flex items-start gap-3">
      <Icon aria-hidden className="mt-0.5 size-4 shrink-0 text-muted-foreground" />
      <div className="flex min-w-0 flex-col gap-0.5 text-sm">
        <span className="font-semibold">{label}</span>
        {children}
      </div>
    </li>
  );
}

export function SupportTab({ onReplayTour, contacts = SUPPORT_CONTACTS }: { onReplayTour?: () => void; contacts?: SupportContacts }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-8">
      <div className="flex flex-col gap-4">
        <SectionHeading title={t("settings.contactUs")} />
        <ul className="flex flex-col gap-4">
          {contacts.email && (
            <ContactRow icon={MailIcon} label={t("settings.emailLabel")}>
              <ContactLink href={`mailto:${contacts.email}`}>{contacts.email}</ContactLink>
            </ContactRow>
          )}
          {contacts.liveChatUrl && (
            <ContactRow icon={MessageCircleIcon} label={t("settings.liveChatLabel")}>
              <span className="text-muted-foreground">{t("settings.liveChatHours")}</span>
              <ExternalLink href={contacts.liveChatUrl} className={linkText}>
                {t("settings.liveChatLink")}
              </ExternalLink>
            </ContactRow>
          )}
          {contacts.phone && (
            <ContactRow icon={PhoneIcon} label={t("settings.phoneLabel")}>
              <span className="text-muted-foreground">{t("settings.liveChatHours")}</span>
              <ContactLink href={telHref(contacts.phone)}>{contacts.phone}</ContactLink>
            </ContactRow>
          )}
        </ul>
        <p className="text-sm whitespace-pre-line text-muted-foreground">{t("settings.companyAddress")}</p>
        {contacts.social.length > 0 && (
          <TooltipProvider delayDuration={300}>
            <ul className="flex gap-1">
              {contacts.social.map(({ name, url }) => {
                const Icon = SOCIAL_ICONS[name] ?? AtSignIcon;
                return (
                  <li key={name}>
                    <Tooltip>
                      <TooltipTrigger asChild>
                        <ExternalLink href={url} aria-label={name} className={buttonVariants({ variant: "ghost", size: "icon-lg" })}>
                          <Icon aria-hidden />
                        </ExternalLink>
                      </TooltipTrigger>
                      <TooltipContent>{name}</TooltipContent>
                    </Tooltip>
                  </li>
                );
              })}
            </ul>
          </TooltipProvider>
        )}
      </div>
      {onReplayTour && (
        <div className="flex flex-col items-start gap-3 border-t border-border pt-6">
          <SectionHeading title={t("settings.onboardingTour")} description={t("settings.onboardingTourDescription")} />
          <Button variant="outline" onClick={onReplayTour}>
            {t("settings.replayTour")}
          </Button>
        </div>
      )}
    </div>
  );
}
