// The customisation tab: theme, zoom (desktop host), reading voice (a session open), display
// language, date format, text size and bullet style. Every change applies at once.
import { CalendarIcon, LanguagesIcon, ListIcon, MonitorIcon, MoonIcon, SunIcon, TypeIcon, ZoomInIcon, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { hasDesktopHost } from "../desktop/index.ts";
import { DATE_FORMAT_EXAMPLES, type DateFormat } from "../stores/date-format.ts";
import { BULLET_STYLES } from "../stores/ui-preferences-store.ts";
import { cn } from "../ui/cn.ts";
import { focusRing } from "../ui/styles.ts";
import { ReadingVoiceCard, type ReadingVoiceCardProps } from "./reading-voice-card.tsx";
import { SectionHeading } from "./section-heading.tsx";
import { SettingsSelectRow } from "./settings-select-row.tsx";
import { applyTheme, DARK_SCHEME_QUERY, readStoredTheme, type ThemeChoice } from "./theme.ts";

const THEME_CARDS: readonly { value: ThemeChoice; icon: LucideIcon; label: string; description: string }[] = [
  { value: "light", icon: SunIcon, label: "settings.light", description: "settings.lightDescription" },
  { value: "dark", icon: MoonIcon, label: "settings.dark", description: "settings.darkDescription" },
  { value: "system", icon: MonitorIcon, label: "settings.system", description: "settings.systemDescription" },
];

function ThemeCards() {
  const { t } = useTranslation();
  const [theme, setTheme] = useState<ThemeChoice>(readStoredTheme);
  useEffect(() => {
    if (theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const follow = () => applyTheme("system");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);
  const choose = (value: ThemeChoice) => {
    setTheme(value);
    applyTheme(value);
  };
  return (
    <div className="flex flex-col gap-3">
      <h4 className="text-sm font-semibold">{t("settings.theme")}</h4>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
        {THEME_CARDS.map(({ value, icon: Icon, label, description }) => (
          <button
            key={value}
            type="button"
            aria-pressed={theme === value}
            onClick={() => choose(value)}
            className={cn(
              "flex cursor-pointer flex-col items-start gap-1 rounded-xl border border-border bg-card p-4 text-left transition-colors hover:bg-accent aria-pressed:border-primary aria-pressed:ring-2 aria-pressed:ring-primary/30",
              focusRing,
            )}
          >
            <Icon aria-hidden className="size-5" />
            <span className="text-sm font-semibold">{t(label)}</span>
            <span className="text-xs text-muted-foreground">{t(description)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

export interface CustomisationTabProps extends Partial<Omit<ReadingVoiceCardProps, "languageLabel" | "readingVoiceId">> {
  displayLanguage: string;
  displayLanguages: readonly { tag: string; label: string }[];
  onDisplayLanguageChange(tag: string): void;
  dateFormat: string;
  resolvedDateFormat: string;
  dateFormats: readonly DateFormat[];
  onDateFormatChange(value: string): void;
  textSize: string;
  textSizes: readonly string[];
  onTextSizeChange(value: string): void;
  bulletStyle: string;
  bulletStyles: readonly string[];
  onBulletStyleChange(value: string): void;
  zoomLevel: number;
  zoomLevels: readonly number[];
  onZoomLevelChange(level: number): void;
  readingVoiceId?: string | null;
}

const glyphOf = (style: string): string => (Object.hasOwn(BULLET_STYLES, style) ? BULLET_STYLES[style as keyof typeof BULLET_STYLES].glyph : "");

export function CustomisationTab(props: CustomisationTabProps) {
  const { t } = useTranslation();
  const languageLabel = props.displayLanguages.find((language) => language.tag === props.displayLanguage)?.label ?? props.displayLanguage;
  const withExample = (label: string, example: string) => (
    <span className="flex items-baseline gap-2">
      {label}{" "}
      <span className="text-xs text-muted-foreground">{example}</span>
    </span>
  );
  return (
    <div className="flex flex-col gap-8">
      <SectionHeading title={t("settings.customisationTitle")} description={t("settings.customisationDescription")} />
      <ThemeCards />
      {hasDesktopHost() && (
        <SettingsSelectRow
          icon={<ZoomInIcon />}
          title={t("settings.appZoom")}
          description={t("settings.appZoomDescription")}
          ariaLabel={t("settings.selectAppZoom")}
          value={String(props.zoomLevel)}
          onValueChange={(value) => props.onZoomLevelChange(Number(value))}
          options={props.zoomLevels.map((level) => ({ value: String(level), label: t("settings.appZoomPercent", { percent: level }) }))}
        />
      )}
      {props.onGetReadingVoices && props.onReadingVoiceChange && (
        <ReadingVoiceCard
          readingVoiceId={props.readingVoiceId ?? null}
          languageLabel={languageLabel}
          onGetReadingVoices={props.onGetReadingVoices}
          onPreviewVoice={props.onPreviewVoice}
          onReadingVoiceChange={props.onReadingVoiceChange}
          voiceChooser={props.voiceChooser}
        />
      )}
      <SettingsSelectRow
        icon={<LanguagesIcon />}
        title={t("settings.displayLanguage")}
        description={t("settings.displayLanguageDescription")}
        ariaLabel={t("settings.selectDisplayLanguage")}
        value={props.displayLanguage}
        onValueChange={props.onDisplayLanguageChange}
        options={props.displayLanguages.map((language) => ({ value: language.tag, label: withExample(language.label, language.tag) }))}
      />
      <SettingsSelectRow
        icon={<CalendarIcon />}
        title={t("settings.dateFormat")}
        description={`${t("settings.dateFormatDescription")} ${t("settings.dateFormatAutomaticDescription")}`}
        ariaLabel={t("settings.selectDateFormat")}
        value={props.dateFormat}
        onValueChange={props.onDateFormatChange}
        options={[
          { value: "auto", label: withExample(t("settings.dateFormatAutomatic"), props.resolvedDateFormat) },
          ...props.dateFormats.map((format) => ({ value: format, label: withExample(format, DATE_FORMAT_EXAMPLES[format]) })),
        ]}
      />
      <div className="grid grid-cols-[repeat(auto-fit,minmax(200px,1fr))] gap-6">
        <SettingsSelectRow
          icon={<TypeIcon />}
          title={t("settings.textSize")}
          description={t("settings.textSizeDescription")}
          ariaLabel={t("settings.selectTextSize")}
          value={props.textSize}
          onValueChange={props.onTextSizeChange}
          options={props.textSizes.map((size) => ({ value: size, label: t(`settings.textSize_${size}`) }))}
        />
        <SettingsSelectRow
          icon={<ListIcon />}
          title={t("settings.bulletStyle")}
          description={t("settings.bulletStyleDescription")}
          ariaLabel={t("settings.selectBulletStyle")}
          value={props.bulletStyle}
          onValueChange={props.onBulletStyleChange}
          options={props.bulletStyles.map((style) => ({
            value: style,
            label: (
              <span className="flex items-center gap-2">
                <span aria-hidden className="w-3 text-center">
                  {glyphOf(style)}
                </span>
                {t(`settings.bulletStyle_${style}`)}
              </span>
            ),
          }))}
        />
      </div>
    </div>
  );
}
