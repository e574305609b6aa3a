// The microphone choice of the recorders and the study assistant: one select of the listed
// input devices, applied on submit; the recorders also choose where their control bar sits.
import { useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { FormDialog, Label, RadioGroup, RadioGroupItem, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";
import { microphoneLabel } from "../audio/preferred-input-device.ts";

export type ControlBarPosition = "docked" | "floating";

export interface MicrophoneSettingsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  devices: readonly MediaDeviceInfo[];
  selectedDeviceId: string;
  onDeviceChange(deviceId: string): void;
  /** The device is shown but cannot be changed (a recording in progress). */
  deviceChangeDisabled?: boolean;
  controlBarPosition?: { value: ControlBarPosition; onChange(position: ControlBarPosition): void };
}

export function MicrophoneSettingsDialog(props: MicrophoneSettingsDialogProps) {
  const { open, onOpenChange, devices, selectedDeviceId, onDeviceChange, deviceChangeDisabled = false, controlBarPosition } = props;
  const { t } = useTranslation();
  const id = useId();
  const whyId = `${id}-why`;
  const [draft, setDraft] = useState(selectedDeviceId);
  const [position, setPosition] = useState<ControlBarPosition>(controlBarPosition?.value ?? "docked");

  // Every opening starts from the choices in use.
  useEffect(() => {
    if (!open) return;
    setDraft(selectedDeviceId);
    if (controlBarPosition) setPosition(controlBarPosition.value);
  }, [open, selectedDeviceId, controlBarPosition?.value]);

  const submit = () => {
    if (!deviceChangeDisabled && draft !== "" && draft !== selectedDeviceId) onDeviceChange(draft);
    if (controlBarPosition && position !== controlBarPosition.value) controlBarPosition.onChange(position);
    onOpenChange(false);
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("recording.recordingSettings")}
      description={t("recording.selectMicrophoneDescription")}
      submitLabel={t("common.apply")}
      cancelLabel={t("common.cancel")}
      onSubmit={submit}
      contentAttributes={{ "data-slot": "microphone-settings-dialog" }}
    >
      <div className="flex flex-col gap-2">
        <Label htmlFor={`${id}-device`}>{t("recording.inputDevice")}</Label>
        <Select value={draft === "" ? undefined : draft} onValueChange={setDraft} disabled={deviceChangeDisabled || devices.length === 0}>
          <SelectTrigger id={`${id}-device`} className="w-full" aria-describedby={deviceChangeDisabled ? whyId : undefined}>
            <SelectValue placeholder={t("recording.noMicrophoneFound")} />
          </SelectTrigger>
          <SelectContent>
            {devices.map((device) => (
              <SelectItem key={device.deviceId} value={device.deviceId}>
                {microphoneLabel(device, t)}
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
      {controlBarPosition && (
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 text-sm font-medium">{t("recording.controlBar")}</legend>
          <p className="text-sm text-muted-foreground">{t("recording.controlBarDescription")}</p>
          <RadioGroup value={position} onValueChange={(value) => setPosition(value as ControlBarPosition)} className="gap-2">
            {(["docked", "floating"] as const).map((value) => (
              <div key={value} className="flex items-center gap-2">
                <RadioGroupItem value={value} id={`${id}-${value}`} />
                <Label htmlFor={`${id}-${value}`}>{t(value === "docked" ? "recording.controlBarDocked" : "recording.controlBarFloating")}</Label>
              </div>
            ))}
          </RadioGroup>
        </fieldset>
      )}
    </FormDialog>
  );
}
