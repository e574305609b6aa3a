// The study assistant's two requests: a conversation token for a session the user may see, and
// the voices the agent may speak with.
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import { sessionVisibleTo } from "./uploads.ts";

export const AGENT_VOICES = [
  { voiceId: "agent-voice-iris", name: "Iris", description: "Bright and friendly", accents: ["American"] },
  { voiceId: "agent-voice-otto", name: "Otto", description: "Low and calm", accents: ["British"] },
] as const;
export const DEFAULT_AGENT_VOICE_ID = "agent-voice-iris";

/** The token the service hands out for a session. */
export const agentTokenFor = (sessionId: string) => `agent-token-${sessionId}`;

export const assistantFeature: Feature = {
  name: "assistant",
  routes(table, service) {
    table.get("/self/agents/voices/:language", (request) => {
      service.requireUser(request);
      if (request.params.language !== "eng") return ok({ voices: [], defaultVoiceId: null });
      return ok({ voices: AGENT_VOICES.map((voice) => ({ ...voice, accents: [...voice.accents] })), defaultVoiceId: DEFAULT_AGENT_VOICE_ID });
    });

    table.get("/self/agents/:id", (request) => {
      const user = service.requireUser(request);
      const session = service.state.sessions.find((item) => item.id === request.params.id && item.deletedAt === null);
      if (!session || !sessionVisibleTo(session, user.id)) throw new HttpError(404, "Session not found");
      return ok({ token: agentTokenFor(session.id), agent: { elevenLabsAgentId: "agent-study-assistant" } });
    });
  },
};
