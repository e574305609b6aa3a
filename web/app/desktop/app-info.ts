// What the host reports about the application.
import { call, valueOrThrow } from "./call.ts";

export const getName = async () => valueOrThrow(await call("plugin:app|name"));
export const getVersion = async () => valueOrThrow(await call("plugin:app|version"));
export const getIdentifier = async () => valueOrThrow(await call("plugin:app|identifier"));
