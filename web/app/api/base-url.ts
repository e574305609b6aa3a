// The API base URL, set once by the start-up before the first request; paths are appended as
// they are ("/auth/login").
let baseUrl = "";

export function setApiBaseUrl(url: string): void {
  baseUrl = url;
}

export function getApiBaseUrl(): string {
  return baseUrl;
}
