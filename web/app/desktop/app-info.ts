// What the host reports about the application.
import { pluginInvoke } from "./invoke.ts";

export const getName = () => pluginInvoke<string>("app", "name");
export const getVersion = () => pluginInvoke<string>("app", "version");
export const getIdentifier = () => pluginInvoke<string>("app", "identifier");
