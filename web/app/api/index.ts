export * from "./client.ts";
export { isApiError } from "./api-error.ts";
export { REFRESH_PATH } from "./renewal.ts";
