// The instructor podium page's state; the podium page drives it.
import { create } from "zustand";
import { registerStoreReset } from "../wipe/clear-user-data.ts";

export type InstructorPhase = "STANDBY" | "PREPARE_PREVIEW" | "PREVIEWING";

export interface PreviewCredentials {
  roomName: string;
  serverUrl: string;
  token: string;
}

interface InstructorState {
  phase: InstructorPhase;
  selectedPodiumId: string | null;
  selectedPodiumHardwareId: string | null;
  previewCredentials: PreviewCredentials | null;
  recordingId: string | null;
  streamName: string;
  isRecording: boolean;
  muted: boolean;
  error: string | null;
}

export interface InstructorStore extends InstructorState {
  setPhase(phase: InstructorPhase): void;
  selectPodium(podiumId: string | null, hardwareId: string | null): void;
  setPreviewCredentials(credentials: PreviewCredentials | null): void;
  setRecordingId(recordingId: string | null): void;
  setIsRecording(isRecording: boolean): void;
  setStreamName(streamName: string): void;
  setMuted(muted: boolean): void;
  toggleMuted(): void;
  setError(error: string | null): void;
  reset(): void;
}

const initialState = (): InstructorState => ({
  phase: "STANDBY",
  selectedPodiumId: null,
  selectedPodiumHardwareId: null,
  previewCredentials: null,
  recordingId: null,
  streamName: "",
  isRecording: false,
  muted: false,
  error: null,
});

export const useInstructorStore = create<InstructorStore>()((set) => ({
  ...initialState(),
  setPhase: (phase) => set({ phase }),
  selectPodium: (selectedPodiumId, selectedPodiumHardwareId) => set({ selectedPodiumId, selectedPodiumHardwareId }),
  setPreviewCredentials: (previewCredentials) => set({ previewCredentials }),
  setRecordingId: (recordingId) => set({ recordingId }),
  setIsRecording: (isRecording) => set({ isRecording }),
  setStreamName: (streamName) => set({ streamName }),
  setMuted: (muted) => set({ muted }),
  toggleMuted: () => set((state) => ({ muted: !state.muted })),
  setError: (error) => set({ error }),
  reset: () => set(initialState()),
}));

registerStoreReset("instructor", () => useInstructorStore.getState().reset());
