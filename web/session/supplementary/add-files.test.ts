import { describe, expect, it, vi } from "vitest";
import { addSupplementaryFiles, type AddFilesSteps } from "./add-files.ts";

const file = (name: string, type: string) => new File(["x"], name, { type });
const pdf = (name: string) => file(name, "application/pdf");

function run(files: File[], held: number, overrides: Partial<AddFilesSteps> = {}) {
  const events: string[] = [];
  const uploads: string[] = [];
  const steps: AddFilesSteps = {
    held,
    upload: vi.fn(async (chosen: File) => void uploads.push(`${chosen.name} ${chosen.type}`)),
    isHeic: (chosen) => /\.heic$/i.test(chosen.name),
    convertHeic: async (chosen) => new File(["jpeg"], chosen.name.replace(/\.heic$/i, ".jpg"), { type: "image/jpeg" }),
    onProgress: () => undefined,
    notify: ({ kind, name }) => void events.push(name ? `${kind} ${name}` : kind),
    ...overrides,
  };
  return addSupplementaryFiles(files, steps).then((count) => ({ count, events, uploads }));
}

describe("adding supplementary files", () => {
  it("uploads up to the limit, then says so once and skips the rest", async () => {
    const outcome = await run([pdf("a.pdf"), pdf("b.pdf"), pdf("c.pdf")], 4);
    expect(outcome).toEqual({ count: 1, events: ["uploaded a.pdf", "limit"], uploads: ["a.pdf application/pdf"] });
  });

  it("refuses audio and video and carries on with the next file", async () => {
    const outcome = await run([file("talk.mp4", "video/mp4"), file("voice.m4a", "audio/mp4"), pdf("a.pdf")], 0);
    expect(outcome.events).toEqual(["blocked talk.mp4", "blocked voice.m4a", "uploaded a.pdf"]);
    expect(outcome.uploads).toEqual(["a.pdf application/pdf"]);
  });

  it("uploads an iPhone photo as JPEG, or as it was when the conversion fails", async () => {
    expect((await run([file("IMG_1.HEIC", "image/heic")], 0)).uploads).toEqual(["IMG_1.jpg image/jpeg"]);
    const failed = await run([file("IMG_2.heic", "image/heic")], 0, { convertHeic: async () => Promise.reject(new Error("bad")) });
    expect(failed.uploads).toEqual(["IMG_2.heic image/heic"]);
    expect(failed.events).toEqual(["converting IMG_2.heic", "converted IMG_2.heic", "uploaded IMG_2.heic"]);
  });

  it("reports a failed upload under the uploaded name and counts only successes toward the limit", async () => {
    let calls = 0;
    const outcome = await run([pdf("bad.pdf"), pdf("good.pdf"), pdf("late.pdf")], 3, {
      upload: async () => {
        calls += 1;
        if (calls === 1) throw new Error("500");
      },
    });
    expect(outcome).toMatchObject({ count: 2, events: ["failed bad.pdf", "uploaded good.pdf", "uploaded late.pdf"] });
  });
});
