// The host's microphone that matches the browser's choice: by id, else by label against the
// host's device names. An empty uid lets the host record its default microphone.
import { call } from "../../app/desktop/index.ts";

export interface NativeMicrophone {
  uid: string;
  /** Nothing could be matched: the recording will use the default microphone. */
  degraded: boolean;
}

export async function resolveNativeMicrophone(
  browserDeviceId: string | null,
  browserDevices: readonly Pick<MediaDeviceInfo, "deviceId" | "label">[],
): Promise<NativeMicrophone> {
  if (!browserDeviceId) return { uid: "", degraded: false };
  const outcome = await call("list_audio_input_devices");
  if (!outcome.ok) return { uid: "", degraded: true };
  const native = outcome.value;
  const byId = native.find((device) => device.uid === browserDeviceId);
  if (byId) return { uid: byId.uid, degraded: false };
  const label = browserDevices.find((device) => device.deviceId === browserDeviceId)?.label.trim().toLowerCase() ?? "";
  if (label === "") return { uid: "", degraded: true };
  const match = native.find((device) => {
    const name = device.name.trim().toLowerCase();
    return name !== "" && (name === label || label.includes(name) || name.includes(label));
  });
  return match ? { uid: match.uid, degraded: false } : { uid: "", degraded: true };
}
