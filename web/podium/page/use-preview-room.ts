// Connects the live preview for the stored credentials: 250 ms after they arrive (leaving
// sooner cancels it), video into the page's element, audio into an element that follows the
// mute state and into an analyser for the level display.
import { useEffect, useRef, useState, type RefObject } from "react";
import { createLogger } from "../../app/core/logger.ts";
import type { PreviewCredentials } from "../../app/stores/instructor-store.ts";
import { createPreviewRoom, type PreviewTrack } from "./preview-room.ts";

const log = createLogger("PodiumPreview");

export const PREVIEW_CONNECT_DELAY_MS = 250;

let reportedNoWebRtc = false;

export const hasWebRtc = () => typeof (globalThis as { RTCPeerConnection?: unknown }).RTCPeerConnection === "function";

export interface PreviewRoomState {
  playing: boolean;
  failed: boolean;
  analyser: AnalyserNode | null;
}

export function usePreviewRoom(credentials: PreviewCredentials | null, video: RefObject<HTMLVideoElement | null>, muted: boolean): PreviewRoomState {
  const [state, setState] = useState<PreviewRoomState>({ playing: false, failed: false, analyser: null });
  const audioElements = useRef(new Set<HTMLMediaElement>());
  const mutedRef = useRef(muted);
  mutedRef.current = muted;

  useEffect(() => {
    for (const element of audioElements.current) element.muted = muted;
  }, [muted]);

  useEffect(() => {
    setState({ playing: false, failed: false, analyser: null });
    if (!credentials) return;
    if (!hasWebRtc()) {
      if (!reportedNoWebRtc) log.warn("Live preview unavailable: this window has no WebRTC");
      reportedNoWebRtc = true;
      setState({ playing: false, failed: true, analyser: null });
      return;
    }
    let live = true;
    const tracks = new Set<PreviewTrack>();
    let audioContext: AudioContext | null = null;
    const elements = audioElements.current;
    const room = createPreviewRoom({
      onTrackSubscribed(track) {
        if (!live) return;
        tracks.add(track);
        if (track.kind === "video" && video.current) {
          track.attach(video.current);
          setState((current) => ({ ...current, playing: true }));
        } else if (track.kind === "audio") {
          const element = track.attach();
          element.muted = mutedRef.current;
          element.hidden = true;
          document.body.append(element);
          elements.add(element);
          try {
            audioContext ??= new AudioContext();
            const analyser = audioContext.createAnalyser();
            analyser.fftSize = 256;
            analyser.smoothingTimeConstant = 0.8;
            audioContext.createMediaStreamSource(new MediaStream([track.mediaStreamTrack])).connect(analyser);
            setState((current) => ({ ...current, analyser }));
          } catch {
            log.warn("Preview level unavailable");
          }
        }
      },
      onTrackUnsubscribed(track) {
        tracks.delete(track);
        for (const element of track.detach()) {
          elements.delete(element);
          if (element !== video.current) element.remove();
        }
        if (track.kind === "video") setState((current) => ({ ...current, playing: false }));
        if (track.kind === "audio") setState((current) => ({ ...current, analyser: null }));
      },
      onDisconnected() {
        log.debug("Preview room disconnected");
      },
    });
    const timer = setTimeout(() => {
      room.connect(credentials.serverUrl, credentials.token).catch(() => {
        // Only the fact: the SDK's error carries the server address and token.
        log.warn("LiveKit preview error");
        if (live) setState((current) => ({ ...current, failed: true }));
      });
    }, PREVIEW_CONNECT_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
      for (const track of tracks) {
        for (const element of track.detach()) if (element !== video.current) element.remove();
      }
      for (const element of elements) element.remove();
      elements.clear();
      room.disconnect();
      void audioContext?.close().catch(() => {});
    };
  }, [credentials, video]);

  return state;
}
