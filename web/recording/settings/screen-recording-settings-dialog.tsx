// What a screen recording records and how: system audio, microphone, the input device and the
// quality preset with its size per hour on this display. Locked while a recording runs.
import { useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Label,
  RadioGroup,
  RadioGroupItem,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Switch,
  useRestoreFocusOnClose,
} from "../../app/ui/index.ts";
import { microphoneLabel } from "../audio/preferred-input-device.ts";
import {
  displaySizeInDevicePixels,
  estimateBytesPerHour,
  formatRecordingSize,
  QUALITY_PRESETS,
  RECORDING_QUALITIES,
  type FrameSize,
  type RecordingQuality,
} from "./quality-presets.ts";

export interface ScreenRecordingSettings {
  systemAudio: boolean;
  micEnabled: boolean;
  selectedDeviceId: string;
  quality: RecordingQuality;
}

export interface ScreenRecordingSettingsDialogProps extends ScreenRecordingSettings {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  devices: readonly MediaDeviceInfo[];
  /** A recording is running: everything is locked. */
  isActive: boolean;
  /** The native engine caps the frame size, which the estimate follows. */
  capsResolution: boolean;
  onApply: (settings: ScreenRecordingSettings) => void;
}

function useDisplaySize(open: boolean): FrameSize {
  const [size, setSize] = useState(displaySizeInDevicePixels);
  useEffect(() => {
    if (!open) return;
    const read = () => setSize(displaySizeInDevicePixels());
    read();
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, [open]);
  return size;
}

export function ScreenRecordingSettingsDialog(props: ScreenRecordingSettingsDialogProps) {
  const { open, onOpenChange, devices, isActive, capsResolution, onApply } = props;
  const { t, i18n } = useTranslation();
  const id = useId();
  const given: ScreenRecordingSettings = {
    systemAudio: props.systemAudio,
    micEnabled: props.micEnabled,
    selectedDeviceId: props.selectedDeviceId,
    quality: props.quality,
  };
  const [draft, setDraft] = useState(given);
  const display = useDisplaySize(open);
  const restoreFocus = useRestoreFocusOnClose(open);

  // Every opening starts from the settings in use.
  useEffect(() => {
    if (open) setDraft({ systemAudio: props.systemAudio, micEnabled: props.micEnabled, selectedDeviceId: props.selectedDeviceId, quality: props.quality });
  }, [open, props.systemAudio, props.micEnabled, props.selectedDeviceId, props.quality]);

  const changed = (Object.keys(given) as (keyof ScreenRecordingSettings)[]).some((key) => given[key] !== draft[key]);
  const update = (fields: Partial<ScreenRecordingSettings>) => setDraft((current) => ({ ...current, ...fields }));

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-lg" onCloseAutoFocus={restoreFocus}>
        <DialogHeader>
          <DialogTitle>{t("recording.recordingSettings")}</DialogTitle>
        </DialogHeader>
        {isActive && (
          <p role="status" className="rounded-md bg-muted px-3 py-2 text-sm text-muted-foreground">
            {t("recording.settingsLockedWhileRecording")}
          </p>
        )}
        <div className="flex items-center justify-between gap-4">
          <Label htmlFor={`${id}-system`}>{t("session.systemAudio")}</Label>
          <Switch id={`${id}-system`} checked={draft.systemAudio} disabled={isActive} onCheckedChange={(systemAudio) => update({ systemAudio })} />
        </div>
        <div className="flex items-center justify-between gap-4">
          <Label htmlFor={`${id}-mic`}>{t("session.microphone")}</Label>
          <Switch id={`${id}-mic`} checked={draft.micEnabled} disabled={isActive} onCheckedChange={(micEnabled) => update({ micEnabled })} />
        </div>
        {draft.micEnabled && devices.length > 0 && (
          <div className="flex flex-col gap-2">
            <Label htmlFor={`${id}-device`}>{t("recording.inputDevice")}</Label>
            <Select value={draft.selectedDeviceId} onValueChange={(selectedDeviceId) => update({ selectedDeviceId })} disabled={isActive}>
              <SelectTrigger id={`${id}-device`} className="w-full">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {devices.map((device) => (
                  <SelectItem key={device.deviceId} value={device.deviceId}>
                    {microphoneLabel(device, t)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        )}
        <fieldset className="flex flex-col gap-2" disabled={isActive}>
          <legend className="mb-2 text-sm font-medium">{t("recording.qualityLegend")}</legend>
          <RadioGroup value={draft.quality} onValueChange={(quality) => update({ quality: quality as RecordingQuality })} disabled={isActive} className="gap-3">
            {RECORDING_QUALITIES.map((quality) => {
              const preset = QUALITY_PRESETS[quality];
              const bytes = estimateBytesPerHour({ display, quality, systemAudio: draft.systemAudio, microphone: draft.micEnabled, capsResolution });
              const itemId = `${id}-${quality}`;
              return (
                <div key={quality} className="flex items-start gap-3">
                  <RadioGroupItem value={quality} id={itemId} className="mt-0.5" aria-describedby={`${itemId}-about`} />
                  <div className="flex flex-col gap-0.5">
                    <Label htmlFor={itemId}>{t(preset.labelKey)}</Label>
                    <span id={`${itemId}-about`} className="text-sm text-muted-foreground">
                      {t(preset.descriptionKey)}{" "}
                      <span data-testid={`estimate-${quality}`}>{t("recording.qualityEstimate", { size: formatRecordingSize(bytes, i18n.language) })}</span>
                    </span>
                  </div>
                </div>
              );
            })}
          </RadioGroup>
        </fieldset>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t("common.cancel")}
          </Button>
          <Button
            disabled={!changed || isActive}
            onClick={() => {
              onApply(draft);
              onOpenChange(false);
            }}
          >
            {t("common.apply")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
