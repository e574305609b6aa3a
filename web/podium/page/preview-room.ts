// The live preview's media room. The page only sees this seam; the media server's SDK is
// loaded when a room first connects, and its own console output is silenced because its
// messages carry the server address and token.
export interface PreviewTrack {
  kind: string;
  mediaStreamTrack: MediaStreamTrack;
  attach(element?: HTMLMediaElement): HTMLMediaElement;
  detach(): HTMLMediaElement[];
}

export interface PreviewRoomEvents {
  onTrackSubscribed(track: PreviewTrack): void;
  onTrackUnsubscribed(track: PreviewTrack): void;
  onDisconnected(): void;
}

export interface PreviewRoom {
  connect(serverUrl: string, token: string): Promise<void>;
  disconnect(): void;
}

export type CreatePreviewRoom = (events: PreviewRoomEvents) => PreviewRoom;

export const createPreviewRoom: CreatePreviewRoom = (events) => {
  let room: { disconnect(): Promise<void> } | null = null;
  let left = false;
  return {
    async connect(serverUrl, token) {
      const sdk = await import("livekit-client");
      sdk.setLogLevel(sdk.LogLevel.silent);
      if (left) return;
      const created = new sdk.Room({ adaptiveStream: true });
      room = created;
      created
        .on(sdk.RoomEvent.TrackSubscribed, (track) => events.onTrackSubscribed(track))
        .on(sdk.RoomEvent.TrackUnsubscribed, (track) => events.onTrackUnsubscribed(track))
        .on(sdk.RoomEvent.Disconnected, () => events.onDisconnected());
      await created.connect(serverUrl, token);
    },
    disconnect() {
      left = true;
      void room?.disconnect();
    },
  };
};
