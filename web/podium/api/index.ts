export { ActivePodiumBanner, SINCE_REFRESH_MS, useMinuteClock, type ActivePodiumBannerProps } from "./active-podium-banner.tsx";
export * from "./podium-records.ts";
export * from "./podiums-api.ts";
