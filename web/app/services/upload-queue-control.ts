// Pausing the background upload queue around a sign-out that keeps recordings. The queue hook
// registers how to abort its pass and how to ask for one; until then pausing only sets the flag.
export interface UploadQueueHandle {
  abortRunningPass(): void;
  requestPass(): void;
}

let paused = false;
let handle: UploadQueueHandle | null = null;

export const isUploadQueuePaused = (): boolean => paused;

/** Called by the queue hook when it mounts (which also lifts a pause) and with null at unmount. */
export function registerUploadQueue(next: UploadQueueHandle | null): void {
  handle = next;
  if (next) paused = false;
}

export function pauseUploadQueue(): void {
  paused = true;
  handle?.abortRunningPass();
}

export function resumeUploadQueue(): void {
  paused = false;
  handle?.requestPass();
}
