// The microphone list's rules and the preferred microphone kept on this device.
import type { TFunction } from "i18next";
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("AudioInputDevices");

export const PREFERRED_INPUT_DEVICE_KEY = "vt-preferred-input-device-id";
/** The platform's aliases of a real device: never listed. */
const ALIAS_IDS = new Set(["default", "communications"]);

export const isSelectableInputDevice = (deviceId: string | null | undefined): deviceId is string =>
  typeof deviceId === "string" && deviceId !== "" && !ALIAS_IDS.has(deviceId);

/** The device's label, or (before permission is granted, when labels are empty) one from its id. */
export function microphoneLabel(device: Pick<MediaDeviceInfo, "deviceId" | "label">, translate: TFunction): string {
  if (device.label !== "") return device.label;
  return translate("recording.unnamedMicrophone", { id: device.deviceId.slice(0, 8) });
}

export function readPreferredInputDevice(): string | null {
  try {
    return localStorage.getItem(PREFERRED_INPUT_DEVICE_KEY);
  } catch (error) {
    log.warn("localStorage unavailable", error);
    return null;
  }
}

export function writePreferredInputDevice(id: string): void {
  try {
    localStorage.setItem(PREFERRED_INPUT_DEVICE_KEY, id);
  } catch (error) {
    log.warn("localStorage unavailable", error);
  }
}

/** The stored id if listed, else the browser's pick if listed, else the first device, else "". */
export function choosePreferredInputDevice(
  devices: readonly Pick<MediaDeviceInfo, "deviceId">[],
  stored: string | null | undefined,
  reported: string | null | undefined,
): string {
  const listed = (id: string | null | undefined) => !!id && devices.some((device) => device.deviceId === id);
  if (listed(stored)) return stored!;
  if (listed(reported)) return reported!;
  return devices[0]?.deviceId ?? "";
}

/** Whether a voice connection on the browser's default microphone must move to the chosen one. */
export const shouldSwitchInputDevice = (selected: string, reportedDefault: string | null | undefined): boolean =>
  selected !== "" && (!isSelectableInputDevice(reportedDefault) || reportedDefault !== selected);

/** An error's `name` when it is a text ("NotFoundError", "NotAllowedError", ...), else "". */
export function errorName(error: unknown): string {
  if (error !== null && typeof error === "object" && typeof (error as { name?: unknown }).name === "string") return (error as { name: string }).name;
  return "";
}
