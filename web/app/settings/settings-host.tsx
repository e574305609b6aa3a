// The settings dialog as the signed-in layout hosts it: opened from the UI store, fed by the
// preference stores, its changes sent through the account requests.
import { useLocation, useNavigate } from "@tanstack/react-router";
import { useCallback, useMemo } from "react";
import { setDisplayLanguage } from "../../i18n/index.ts";
import { DISPLAY_LANGUAGES, isDisplayLanguageTag } from "../../i18n/languages.ts";
import { DEFAULT_VOICE_ID, getVoiceSampleUrl, listVoices, randomSampleNumber, useReadingVoiceStore } from "../../session/voices/index.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import { useZoomStore } from "../bridges/zoom-store.ts";
import { ZOOM_PRESETS } from "../bridges/zoom-levels.ts";
import { RELEASES } from "../release-notes/index.ts";
import { DATE_FORMATS, normaliseDateFormatChoice, resolveDateFormat } from "../stores/date-format.ts";
import { useOnboardingStore } from "../stores/onboarding-store.ts";
import { BULLET_STYLES, TEXT_SIZES, useUiPreferencesStore, type BulletStyle, type TextSize } from "../stores/ui-preferences-store.ts";
import type { ReadingVoiceList } from "./reading-voice-card.tsx";
import { ReadingVoiceChooser } from "./reading-voice-chooser.tsx";
import { SettingsDialog } from "./settings-dialog.tsx";
import { changePasswordOrExplain, updateLocationAndKeep } from "./settings-requests.ts";

const TEXT_SIZE_VALUES = Object.keys(TEXT_SIZES) as TextSize[];
const BULLET_STYLE_VALUES = Object.keys(BULLET_STYLES) as BulletStyle[];

export function SettingsHost() {
  const navigate = useNavigate();
  const pathname = useLocation({ select: (location) => location.pathname });
  const user = useAuthStore((state) => state.user);
  const prefs = useUiPreferencesStore();
  const zoomLevel = useZoomStore((state) => state.zoomLevel);
  const tourRunning = useOnboardingStore((state) => state.running);
  const readingVoiceId = useReadingVoiceStore((state) => (Object.hasOwn(state.voiceByLanguage, prefs.displayLanguage) ? state.voiceByLanguage[prefs.displayLanguage] : null));
  const uploadId = prefs.currentSessionUploadId;

  const getReadingVoices = useMemo(
    () =>
      uploadId === null
        ? undefined
        : async (): Promise<ReadingVoiceList> => ({
            voices: (await listVoices(uploadId)).map((voice) => ({ voiceId: voice.voiceId, name: voice.name ?? voice.voiceId, description: voice.description })),
            defaultVoiceId: DEFAULT_VOICE_ID,
          }),
    [uploadId],
  );
  const previewVoice = useCallback((voiceId: string) => getVoiceSampleUrl(voiceId, randomSampleNumber()), []);

  const replayTour = () => {
    prefs.setSettingsOpen(false);
    if (pathname !== "/dashboard") void navigate({ to: "/dashboard" });
    useOnboardingStore.getState().reset();
  };

  if (!user) return null;
  return (
    <SettingsDialog
      open={prefs.settingsOpen}
      onOpenChange={(open) => prefs.setSettingsOpen(open)}
      initialTab={prefs.settingsTab}
      user={user}
      releases={RELEASES}
      dismissalLocked={tourRunning}
      onChangePassword={(current, next) => changePasswordOrExplain(current, next)}
      onUpdateLocation={(country) => updateLocationAndKeep(country)}
      onReplayTour={replayTour}
      displayLanguage={prefs.displayLanguage}
      displayLanguages={DISPLAY_LANGUAGES}
      onDisplayLanguageChange={(tag) => {
        if (!isDisplayLanguageTag(tag)) return;
        prefs.setDisplayLanguage(tag);
        setDisplayLanguage(tag);
      }}
      dateFormat={prefs.dateFormat}
      resolvedDateFormat={resolveDateFormat("auto", { location: user.location })}
      dateFormats={DATE_FORMATS}
      onDateFormatChange={(value) => prefs.setDateFormat(normaliseDateFormatChoice(value))}
      textSize={prefs.textSize}
      textSizes={TEXT_SIZE_VALUES}
      onTextSizeChange={(value) => prefs.setTextSize(value as TextSize)}
      bulletStyle={prefs.bulletStyle}
      bulletStyles={BULLET_STYLE_VALUES}
      onBulletStyleChange={(value) => prefs.setBulletStyle(value as BulletStyle)}
      zoomLevel={zoomLevel}
      zoomLevels={ZOOM_PRESETS}
      onZoomLevelChange={(level) => useZoomStore.getState().setZoomLevel(level)}
      readingVoiceId={readingVoiceId}
      onReadingVoiceChange={(voiceId) => useReadingVoiceStore.getState().setVoiceForLanguage(prefs.displayLanguage, voiceId)}
      onGetReadingVoices={getReadingVoices}
      onPreviewVoice={previewVoice}
      voiceChooser={(slot) => (
        <ReadingVoiceChooser
          open={slot.open}
          onClose={() => slot.onOpenChange(false)}
          voices={slot.voices}
          defaultVoiceId={slot.defaultVoiceId}
          selectedVoiceId={slot.selectedVoiceId}
          displayLanguageName={slot.languageLabel}
          onConfirm={slot.onConfirm}
          onPreviewVoice={previewVoice}
        />
      )}
    />
  );
}
