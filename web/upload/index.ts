// The upload engine: the service's upload calls, the multipart uploader, the upload errors and
// their kinds, the one-shot and cached uploads of the pages and the step machine's operations.
export * from "./upload-api.ts";
export * from "./upload-errors.ts";
export * from "./multipart-uploader.ts";
export * from "./upload-helpers.ts";
export * from "./upload-recovery.ts";
export * from "./upload-step-machine.ts";
export * from "./native-upload-dependencies.ts";
export * from "./file-labels.ts";
