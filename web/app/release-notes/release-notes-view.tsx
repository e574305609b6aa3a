// The "What's New" content: the newest release in full, the older ones below it.
import { useTranslation } from "react-i18next";
import { stripInlineMarkdown, type Release, type ReleaseSection } from "./parse.ts";
import { sectionBadgeFor } from "./section-badge.ts";

const pill = "inline-flex items-center gap-1.5 rounded-full bg-muted px-2.5 py-0.5 text-xs font-semibold text-muted-foreground";

function Paragraphs({ paragraphs }: { paragraphs: string[] }) {
  return paragraphs.map((paragraph, index) => (
    <p key={index} className="text-sm leading-relaxed">
      {stripInlineMarkdown(paragraph)}
    </p>
  ));
}

function Items({ items }: { items: string[] }) {
  if (items.length === 0) return null;
  return (
    <ul className="list-disc space-y-1 pl-5 text-sm leading-relaxed">
      {items.map((item, index) => (
        <li key={index}>{stripInlineMarkdown(item)}</li>
      ))}
    </ul>
  );
}

function Section({ section }: { section: ReleaseSection }) {
  const Icon = sectionBadgeFor(section.title);
  return (
    <section data-slot="release-section" className="space-y-2">
      <span className={pill}>
        <Icon aria-hidden className="size-3.5" />
        {section.title}
      </span>
      <Paragraphs paragraphs={section.body} />
      <Items items={section.items} />
    </section>
  );
}

function ReleaseContent({ release }: { release: Release }) {
  return (
    <div className="space-y-4">
      <Paragraphs paragraphs={release.intro} />
      <Items items={release.highlights} />
      {release.sections.map((section, index) => (
        <Section key={index} section={section} />
      ))}
    </div>
  );
}

export function ReleaseNotesView({ releases }: { releases: readonly Release[] }) {
  const { t } = useTranslation();
  const [newest, ...older] = releases;
  if (!newest) {
    return (
      <p role="status" className="text-sm text-muted-foreground">
        {t("settings.releaseNotesUnavailable")}
      </p>
    );
  }
  return (
    <div data-slot="release-notes" className="space-y-6 text-foreground">
      <div className="space-y-4">
        <div className="space-y-1">
          <div className="flex items-center gap-2">
            <h2 className="text-lg font-semibold">{t("settings.whatsNew")}</h2>
            <span className={pill}>v{newest.version}</span>
          </div>
          <p className="text-sm text-muted-foreground">{t("settings.released", { date: newest.date })}</p>
        </div>
        <ReleaseContent release={newest} />
      </div>
      {older.length > 0 && (
        <div className="space-y-6 border-t border-border pt-6">
          <h3 className="text-base font-semibold">{t("settings.previousUpdates")}</h3>
          {older.map((release) => (
            <div key={release.version} className="space-y-3">
              <div className="flex items-baseline gap-2">
                <h4 className="font-semibold">v{release.version}</h4>
                <span className="text-xs text-muted-foreground">{release.date}</span>
              </div>
              <ReleaseContent release={release} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
