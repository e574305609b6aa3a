// The captioner's live and review pages and the public guest caption page.
export { CaptionerPage } from "./captioner-page.tsx";
export { CaptionerReviewPage } from "./captioner-review-page.tsx";
export { GuestCaptionPage } from "./guest-caption-page.tsx";
export { useCaptionerRecorder } from "./use-captioner-recorder.ts";
export { captionerRecoveryId } from "./captioner-submit.ts";
export { guestLink, isSessionUuid } from "./caption-tables.ts";
export { CopyLinkButton } from "./caption-widgets.tsx";
