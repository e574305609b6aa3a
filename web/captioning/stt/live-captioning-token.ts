// A short-lived token for the speech-to-text service, fetched from the Vantrel API per start.
import { z } from "zod";
import { apiJson } from "../../app/api/index.ts";

const tokenAnswer = z.object({ data: z.object({ token: z.string().min(1) }) });

export async function fetchLiveCaptioningToken(): Promise<string> {
  return tokenAnswer.parse(await apiJson("/self/tokens/live-captioning")).data.token;
}
