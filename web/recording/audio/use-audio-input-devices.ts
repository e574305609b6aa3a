// The selectable microphones, kept current across plugging and unplugging, with the preferred one
// selected.
import { useCallback, useEffect, useRef, useState } from "react";
import { createLogger } from "../../app/core/logger.ts";
import {
  choosePreferredInputDevice,
  errorName,
  isSelectableInputDevice,
  readPreferredInputDevice,
  writePreferredInputDevice,
} from "./preferred-input-device.ts";

const log = createLogger("AudioInputDevices");

export type AudioInputDeviceStatus = "loading" | "ready" | "unavailable";

export interface AudioInputDevices {
  devices: MediaDeviceInfo[];
  selectedDeviceId: string;
  reportedDefaultDeviceId: string;
  status: AudioInputDeviceStatus;
  selectDevice(id: string): void;
}

async function selectableInputs(media: MediaDevices): Promise<MediaDeviceInfo[]> {
  const all = await media.enumerateDevices();
  return all.filter((device) => device.kind === "audioinput" && isSelectableInputDevice(device.deviceId));
}

export function useAudioInputDevices({ enabled = true }: { enabled?: boolean } = {}): AudioInputDevices {
  const [devices, setDevices] = useState<MediaDeviceInfo[]>([]);
  const [selectedDeviceId, setSelectedDeviceId] = useState("");
  const [reportedDefaultDeviceId, setReported] = useState("");
  const [status, setStatus] = useState<AudioInputDeviceStatus>("loading");
  const selectedRef = useRef("");
  const generation = useRef(0);

  const select = useCallback((id: string) => {
    selectedRef.current = id;
    setSelectedDeviceId(id);
  }, []);

  useEffect(() => {
    if (!enabled) return;
    const media = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    if (!media) {
      log.warn("navigator.mediaDevices unavailable - audio input selection disabled");
      setStatus("unavailable");
      return;
    }
    let live = true;
    let picked = "";
    let firstPassDone = false;
    // Every enumeration takes a generation; only the latest one's answer is used.
    const isCurrent = (mine: number) => live && mine === generation.current;

    const firstPass = async () => {
      const mine = ++generation.current;
      setStatus("loading");
      try {
        const stream = await media.getUserMedia({ audio: true });
        picked = stream.getAudioTracks()[0]?.getSettings().deviceId ?? "";
        for (const track of stream.getTracks()) track.stop();
        const listed = await selectableInputs(media);
        if (!isCurrent(mine)) return;
        setReported(picked);
        setDevices(listed);
        select(choosePreferredInputDevice(listed, readPreferredInputDevice(), picked));
        setStatus("ready");
        firstPassDone = true;
      } catch (error) {
        if (!isCurrent(mine)) return;
        log.warn("Failed to enumerate audio input devices", error);
        setStatus(errorName(error) === "NotFoundError" ? "ready" : "unavailable");
      }
    };

    const refresh = async () => {
      if (!firstPassDone) return;
      const mine = ++generation.current;
      try {
        const listed = await selectableInputs(media);
        if (!isCurrent(mine)) return;
        setDevices(listed);
        const current = selectedRef.current;
        if (!listed.some((device) => device.deviceId === current)) {
          select(choosePreferredInputDevice(listed, readPreferredInputDevice(), current === "" ? picked : null));
        }
        setStatus("ready");
      } catch (error) {
        if (isCurrent(mine)) log.warn("Failed to refresh audio input devices", error);
      }
    };

    void firstPass();
    const onChange = () => void refresh();
    media.addEventListener("devicechange", onChange);
    return () => {
      live = false;
      media.removeEventListener("devicechange", onChange);
    };
  }, [enabled, select]);

  const selectDevice = useCallback(
    (id: string) => {
      select(id);
      writePreferredInputDevice(id);
    },
    [select],
  );

  return { devices, selectedDeviceId, reportedDefaultDeviceId, status, selectDevice };
}
