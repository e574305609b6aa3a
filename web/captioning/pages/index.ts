// The captioner's live and review pages and the public guest caption page.
export { CaptionerPage, TagMenu } from "./captioner-page.tsx";
export { CaptionerReviewPage } from "./captioner-review-page.tsx";
export { GuestCaptionPage } from "./guest-caption-page.tsx";
export { useCaptionerRecorder } from "./use-captioner-recorder.ts";
export { captionerRecoveryId } from "./captioner-submit.ts";
export { CAPTION_TAGS, guestLink, isSessionUuid, tagForKey, type CaptionTag } from "./caption-tables.ts";
export { CopyLinkButton } from "./caption-widgets.tsx";
