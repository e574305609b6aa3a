// The interface's form of a room podium, produced by the podium API of
// subsystem 9 and read by the podium banner.

export type PodiumStatus = "standby" | "recording" | "paused" | "offline";

export interface PodiumDevice {
  id: string;
  name: string;
  isActive: boolean;
  type: "camera" | "microphone";
}

export interface PodiumActiveSession {
  sessionId: string;
  title: string | null;
  isMine: boolean;
  startedAt: string | null;
}

export interface PodiumDeviceError {
  sessionId: string;
  stage: string | null;
  message: string | null;
  at: string;
}

export interface PodiumRecord {
  id: string;
  orgId: string | null;
  hardwareId: string | null;
  needsRotating: boolean;
  name: string | null;
  description: string | null;
  localStreamId: string;
  status: PodiumStatus;
  isOnline: boolean;
  recordingStartedAt: string | null;
  activeSession: PodiumActiveSession | null;
  cameras?: PodiumDevice[];
  microphones?: PodiumDevice[];
  cameraPermission: string | null;
  microphonePermission: string | null;
  deviceError?: PodiumDeviceError | null;
}
