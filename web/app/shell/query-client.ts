// The page's one server-state cache; never persisted, so nothing of it survives a reload.
import { QueryClient } from "@tanstack/react-query";

export const queryClient = new QueryClient();
