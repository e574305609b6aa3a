const pad2 = (n: number) => String(n).padStart(2, "0");

/** 4:05 below an hour, 01:02:03 from an hour on; fractions of a second are dropped. */
export function formatDuration(milliseconds: number): string {
  const totalSeconds = Math.max(0, Math.floor(milliseconds / 1000)) || 0;
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  const seconds = totalSeconds % 60;
  if (hours > 0) return `${pad2(hours)}:${pad2(minutes)}:${pad2(seconds)}`;
  return `${minutes}:${pad2(seconds)}`;
}

export function formatDurationSeconds(seconds: number): string {
  return formatDuration(seconds * 1000);
}
