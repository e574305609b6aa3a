// The AI text requests against the fake service: streaming and its throttle, the JSON answers and
// their missing fields, refused variants, aborts and odd define answers.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { aiTextSettings } from "../../../testing/fake-service/features/ai-text.ts";
import { requestedPaths, signInAs, startWorkspaceService, type FakeService } from "../testing/workspace-service.ts";
import { AiTextTools, definitionList, isAbort } from "./ai-text-tools.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  service.reset();
  await signInAs(service);
});

describe("streamed answers", () => {
  it("passes a simplify stream of 40 chunks on at most every 150 ms and ends with the full text", async () => {
    const full = "abcdefghij".repeat(40);
    Object.assign(aiTextSettings(service.state), { answerText: full, chunkSize: 10, intervalMs: 10 });
    const seen: { at: number; text: string }[] = [];
    const result = await AiTextTools.simplify("Mitosis is a process of cell division.", (text) => seen.push({ at: Date.now(), text }));

    expect(result).toEqual({ simplifiedText: full });
    expect(seen.at(-1)?.text).toBe(full);
    expect(seen.length).toBeLessThan(40);
    // Every update but the closing one waits out the interval; each one holds more text.
    for (let index = 1; index < seen.length - 1; index += 1) {
      expect(seen[index]!.at - seen[index - 1]!.at).toBeGreaterThanOrEqual(150);
      expect(seen[index]!.text.length).toBeGreaterThan(seen[index - 1]!.text.length);
    }
    expect(requestedPaths(service)).toContain("/self/openai/simplify?stream=true");
    expect(service.requests().at(-1)?.body).toEqual({ text: "Mitosis is a process of cell division." });
  });

  it.each([
    ["casual", "Casually: hi there"],
    ["formal", "Formally: hi there"],
  ])("streams the %s rewrite from its own path", async (variant, expected) => {
    const result = await AiTextTools.rewrite("hi there", variant, () => {});
    expect(result.rewrittenText).toBe(expected);
    expect(requestedPaths(service).at(-1)).toBe(`/self/openai/${variant}?stream=true`);
  });

  it("refuses a variant outside the five before any request", async () => {
    for (const variant of ["sarcastic", "../define", "Casual"]) {
      await expect(AiTextTools.rewrite("hi", variant, () => {})).rejects.toThrow(`Unknown rewrite variant "${variant}"`);
    }
    expect(service.requests().filter((request) => request.path.startsWith("/self/openai"))).toEqual([]);
  });

  it("stops on an abort, which is recognisable as one", async () => {
    Object.assign(aiTextSettings(service.state), { answerText: "x".repeat(200), chunkSize: 1, intervalMs: 20 });
    const controller = new AbortController();
    const seen: string[] = [];
    const request = AiTextTools.proofread("teh text", (text) => {
      seen.push(text);
      controller.abort();
    }, controller.signal);
    const error = await request.catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(Error);
    expect(isAbort(error, controller.signal)).toBe(true);
    expect(isAbort(new Error("offline"), new AbortController().signal)).toBe(false);
    expect(seen.length).toBeLessThanOrEqual(1);
  });
});

describe("JSON answers", () => {
  it("takes each tool's answer field", async () => {
    expect(await AiTextTools.simplify("a  hard text")).toEqual({ simplifiedText: "In simple words: a  hard text" });
    expect(await AiTextTools.rewrite("a text", "shorter")).toEqual({ rewrittenText: "In short: a text" });
    expect(await AiTextTools.proofread("teh cell divides")).toEqual({ correctedText: "The cell divides." });
    expect(requestedPaths(service).slice(-3)).toEqual(["/self/openai/simplify", "/self/openai/shorter", "/self/openai/proofread"]);
  });

  it.each([
    ["proofread", () => AiTextTools.proofread("text"), "corrected_text"],
    ["simplify", () => AiTextTools.simplify("text"), "simplified_text"],
    ["rewrite", () => AiTextTools.rewrite("text", "clearer"), "rewritten_text"],
  ])("fails a %s answer without its field", async (_name, call, field) => {
    aiTextSettings(service.state).dropAnswerField = true;
    await expect(call()).rejects.toThrow(`AI response is missing the "${field}" field`);
  });

  it("fails on a service fault", async () => {
    service.addFault({ path: "/self/openai/simplify", status: 503 });
    await expect(AiTextTools.simplify("text")).rejects.toMatchObject({ status: 503 });
    await expect(AiTextTools.simplify("text", () => {})).rejects.toMatchObject({ status: 503 });
  });
});

describe("define", () => {
  it("answers the word, its phonetics, class and definitions", async () => {
    const definition = await AiTextTools.define(" mitosis ");
    expect(definition).toMatchObject({ input: "mitosis", phonetics: "/mitosis/", type: "noun" });
    expect(definitionList(definition)).toEqual(["The first sense of mitosis.", "A second sense of mitosis.", "A rarer sense of mitosis."]);
  });

  it.each([
    ["no definitions", { input: "cell", type: "noun" }, { input: "cell", type: "noun", phonetics: "", list: [] }],
    ["definitions that are not texts", { input: "cell", definitions: { 1: 5, 2: "Second.", 3: null } }, { input: "cell", type: "", phonetics: "", list: ["Second."] }],
    ["no data at all", null, { input: "cell", type: "", phonetics: "", list: [] }],
  ])("takes an answer with %s", async (_name, data, expected) => {
    service.addFault({ path: "/self/openai/define", status: 200, body: { status: "success", data } });
    const definition = await AiTextTools.define("cell");
    expect({ input: definition.input, type: definition.type, phonetics: definition.phonetics, list: definitionList(definition) }).toEqual(expected);
  });
});
