// The microphone (and, on the recording page, the control bar's place) of an audio recording.
import { useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { FormDialog, Label, RadioGroup, RadioGroupItem, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";
import { microphoneLabel } from "../audio/preferred-input-device.ts";

export interface RecordingSettingsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  devices: readonly MediaDeviceInfo[];
  selectedDeviceId: string;
  onDeviceChange(deviceId: string): void;
  /** True while a recording is active: the microphone cannot change then. */
  deviceChangeDisabled?: boolean;
  /** Offered by the recording page only. */
  controlBar?: { docked: boolean; onDockedChange(docked: boolean): void };
}

export function RecordingSettingsDialog({ open, onOpenChange, devices, selectedDeviceId, onDeviceChange, deviceChangeDisabled = false, controlBar }: RecordingSettingsDialogProps) {
  const { t } = useTranslation();
  const deviceId = useId();
  const whyId = useId();
  const [device, setDevice] = useState(selectedDeviceId);
  const [docked, setDocked] = useState(controlBar?.docked ?? false);
  useEffect(() => {
    if (!open) return;
    setDevice(selectedDeviceId);
    setDocked(controlBar?.docked ?? false);
  }, [open, selectedDeviceId, controlBar?.docked]);

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("recording.recordingSettings")}
      description={t("recording.selectMicrophoneDescription")}
      submitLabel="Apply"
      cancelLabel={t("common.cancel")}
      onSubmit={() => {
        if (!deviceChangeDisabled && device && device !== selectedDeviceId) onDeviceChange(device);
        if (controlBar && docked !== controlBar.docked) controlBar.onDockedChange(docked);
        onOpenChange(false);
      }}
    >
      <div className="flex flex-col gap-2">
        <Label htmlFor={deviceId}>{t("recording.inputDevice")}</Label>
        <Select value={device || undefined} onValueChange={setDevice} disabled={deviceChangeDisabled || devices.length === 0}>
          <SelectTrigger id={deviceId} aria-describedby={deviceChangeDisabled ? whyId : undefined}>
            <SelectValue placeholder={t("recording.noMicrophoneFound")} />
          </SelectTrigger>
          <SelectContent>
            {devices.map((item) => (
              <SelectItem key={item.deviceId} value={item.deviceId}>
                {microphoneLabel(item, t)}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        {deviceChangeDisabled && (
          <p id={whyId} className="text-sm text-muted-foreground">
            {t("recording.whyDisabled")}
          </p>
        )}
      </div>
      {controlBar && (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 text-sm font-medium">{t("recording.controlBar")}</legend>
          <RadioGroup value={docked ? "docked" : "floating"} onValueChange={(value) => setDocked(value === "docked")}>
            {(["floating", "docked"] as const).map((value) => (
              <label key={value} className="flex items-center gap-2 text-sm">
                <RadioGroupItem value={value} />
                {value === "docked" ? t("recording.controlBarDocked") : t("recording.controlBarFloating")}
              </label>
            ))}
          </RadioGroup>
        </fieldset>
      )}
    </FormDialog>
  );
}

export { RecordingSettingsDialog as MicrophoneSettingsDialog };
