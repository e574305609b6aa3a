// The preview room of the e2e build (swapped in by fake-room-alias.ts): no media server, a
// video track drawn on a canvas and a tone as the audio track. A test steers it through
// window.__vtFakePreviewRoom ({ failConnect }) and reads window.__vtFakePreviewRoomLog.
import type { CreatePreviewRoom, PreviewTrack } from "../../podium/page/preview-room.ts";

interface FakeRoomWindow {
  __vtFakePreviewRoom?: { failConnect?: boolean };
  __vtFakePreviewRoomLog?: { event: string; url?: string; token?: string; at: number }[];
}

const win = window as unknown as FakeRoomWindow;
const record = (event: string, extra: { url?: string; token?: string } = {}) => {
  (win.__vtFakePreviewRoomLog ??= []).push({ event, ...extra, at: performance.now() });
};

function canvasTrack(): MediaStreamTrack {
  const canvas = document.createElement("canvas");
  canvas.width = 320;
  canvas.height = 180;
  const context = canvas.getContext("2d")!;
  let frame = 0;
  const draw = () => {
    frame += 1;
    context.fillStyle = "#3b2a4d";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = "#f0e6ff";
    context.fillRect((frame * 4) % canvas.width, 70, 40, 40);
  };
  draw();
  const timer = setInterval(draw, 100);
  const track = canvas.captureStream(10).getVideoTracks()[0]!;
  track.addEventListener("ended", () => clearInterval(timer));
  return track;
}

function toneTrack(): MediaStreamTrack | null {
  try {
    const context = new AudioContext();
    const oscillator = context.createOscillator();
    const destination = context.createMediaStreamDestination();
    oscillator.connect(destination);
    oscillator.start();
    return destination.stream.getAudioTracks()[0] ?? null;
  } catch {
    return null;
  }
}

function track(kind: "video" | "audio", media: MediaStreamTrack): PreviewTrack {
  const attached = new Set<HTMLMediaElement>();
  return {
    kind,
    mediaStreamTrack: media,
    attach(element) {
      const target = element ?? document.createElement(kind);
      target.srcObject = new MediaStream([media]);
      target.autoplay = true;
      attached.add(target);
      return target;
    },
    detach() {
      const elements = [...attached];
      for (const element of elements) element.srcObject = null;
      attached.clear();
      return elements;
    },
  };
}

export const createPreviewRoom: CreatePreviewRoom = (events) => {
  const tracks: PreviewTrack[] = [];
  let left = false;
  record("create");
  return {
    async connect(url, token) {
      record("connect", { url, token });
      if (win.__vtFakePreviewRoom?.failConnect) throw new Error("fake room: connection refused");
      await new Promise((resolve) => setTimeout(resolve, 50));
      if (left) return;
      tracks.push(track("video", canvasTrack()));
      const tone = toneTrack();
      if (tone) tracks.push(track("audio", tone));
      for (const item of tracks) events.onTrackSubscribed(item);
    },
    disconnect() {
      left = true;
      record("disconnect");
      for (const item of tracks) item.mediaStreamTrack.stop();
    },
  };
};
