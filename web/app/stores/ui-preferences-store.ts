// The interface preferences, kept under "vt-ui" (version 1).
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { DISPLAY_LANGUAGES, type DisplayLanguageTag } from "../../i18n/languages.ts";
import { registerStoreReset } from "../wipe/clear-user-data.ts";
import { isDateFormatChoice, type DateFormatChoice } from "./date-format.ts";

export const SIDEBAR_MIN_WIDTH = 260;
export const SIDEBAR_MAX_WIDTH = 640;

export const TEXT_SIZES = { small: 0.875, medium: 1, large: 1.25, "x-large": 1.5 } as const;
export type TextSize = keyof typeof TEXT_SIZES;

export const BULLET_STYLES = {
  disc: { glyph: "●", listStyle: "disc", content: null },
  circle: { glyph: "○", listStyle: "circle", content: null },
  square: { glyph: "▪", listStyle: "square", content: null },
  dash: { glyph: "–", listStyle: "none", content: "–  " },
} as const;
export type BulletStyle = keyof typeof BULLET_STYLES;

export { DISPLAY_LANGUAGES };

interface StoredPreferences {
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  displayLanguage: DisplayLanguageTag;
  dateFormat: DateFormatChoice;
  textSize: TextSize;
  bulletStyle: BulletStyle;
}

interface PreferencesState extends StoredPreferences {
  settingsOpen: boolean;
  settingsTab: string | null;
  currentSessionUploadId: string | null;
}

export interface UiPreferencesStore extends PreferencesState {
  setSidebarWidth(px: number): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setDisplayLanguage(language: DisplayLanguageTag): void;
  setDateFormat(format: DateFormatChoice): void;
  setTextSize(size: TextSize): void;
  setBulletStyle(style: BulletStyle): void;
  setSettingsOpen(open: boolean, tab?: string | null): void;
  setCurrentSessionUploadId(uploadId: string | null): void;
  reset(): void;
}

const DEFAULTS: StoredPreferences = {
  sidebarWidth: 320,
  sidebarCollapsed: false,
  displayLanguage: "en-US",
  dateFormat: "auto",
  textSize: "medium",
  bulletStyle: "disc",
};

const initialState = (): PreferencesState => ({ ...DEFAULTS, settingsOpen: false, settingsTab: null, currentSessionUploadId: null });

export const clampSidebarWidth = (px: number): number =>
  Number.isFinite(px) ? Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, px)) : DEFAULTS.sidebarWidth;

/**
 * Older entries: "DD/MM/YYYY" was once stored as the default rather than chosen, so it becomes
 * "auto" like any value that is no longer a choice.
 */
export function migrateUiPreferences(stored: unknown, version: number): StoredPreferences {
  if (version >= 1) return stored as StoredPreferences;
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return { ...DEFAULTS };
  const fields = stored as Record<string, unknown>;
  const dateFormat = isDateFormatChoice(fields.dateFormat) && fields.dateFormat !== "DD/MM/YYYY" ? fields.dateFormat : "auto";
  return { ...(fields as unknown as StoredPreferences), dateFormat };
}

const isOneOf = <T extends string>(value: unknown, choices: readonly T[]): value is T => typeof value === "string" && (choices as readonly string[]).includes(value);
const LANGUAGE_TAGS = DISPLAY_LANGUAGES.map((language) => language.tag);

/** The stored fields as the store can use them: each one that is out of range or of the wrong kind is its default. */
export function sanitiseUiPreferences(stored: unknown): StoredPreferences {
  const fields = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  return {
    sidebarWidth: typeof fields.sidebarWidth === "number" ? clampSidebarWidth(fields.sidebarWidth) : DEFAULTS.sidebarWidth,
    sidebarCollapsed: typeof fields.sidebarCollapsed === "boolean" ? fields.sidebarCollapsed : DEFAULTS.sidebarCollapsed,
    displayLanguage: isOneOf(fields.displayLanguage, LANGUAGE_TAGS) ? fields.displayLanguage : DEFAULTS.displayLanguage,
    dateFormat: isDateFormatChoice(fields.dateFormat) ? fields.dateFormat : DEFAULTS.dateFormat,
    textSize: isOneOf(fields.textSize, Object.keys(TEXT_SIZES) as TextSize[]) ? fields.textSize : DEFAULTS.textSize,
    bulletStyle: isOneOf(fields.bulletStyle, Object.keys(BULLET_STYLES) as BulletStyle[]) ? fields.bulletStyle : DEFAULTS.bulletStyle,
  };
}

export const useUiPreferencesStore = create<UiPreferencesStore>()(
  persist(
    (set) => ({
      ...initialState(),
      setSidebarWidth: (px) => set({ sidebarWidth: clampSidebarWidth(px) }),
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      setDisplayLanguage: (displayLanguage) => set({ displayLanguage }),
      setDateFormat: (dateFormat) => set({ dateFormat }),
      setTextSize: (textSize) => set({ textSize }),
      setBulletStyle: (bulletStyle) => set({ bulletStyle }),
      setSettingsOpen: (settingsOpen, tab = null) => set({ settingsOpen, settingsTab: settingsOpen ? tab : null }),
      setCurrentSessionUploadId: (currentSessionUploadId) => set({ currentSessionUploadId }),
      reset: () => set(initialState()),
    }),
    {
      name: "vt-ui",
      version: 1,
      storage: createJSONStorage(() => localStorage),
      migrate: migrateUiPreferences,
      // The stored text may come from another build or a hand edit: only usable values are taken.
      merge: (stored, current) => ({ ...current, ...sanitiseUiPreferences(stored) }),
      partialize: ({ sidebarWidth, sidebarCollapsed, displayLanguage, dateFormat, textSize, bulletStyle }): StoredPreferences => ({
        sidebarWidth,
        sidebarCollapsed,
        displayLanguage,
        dateFormat,
        textSize,
        bulletStyle,
      }),
    },
  ),
);

registerStoreReset("UI preferences", () => useUiPreferencesStore.getState().reset());
