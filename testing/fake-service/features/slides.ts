// Slide conversion: POST /self/slides/convert?fileName=<name> takes the presentation or document as
// raw bytes and answers a small PDF with one page that names the file and its size. Requests are
// logged, so tests can see the name and the body that arrived.
import { makePdf } from "../../media/pdf.ts";
import { HttpError, type ApiAnswer } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { FakeState } from "../state.ts";

export interface SlideConversion {
  fileName: string;
  contentType: string;
  sizeBytes: number;
}

interface SlidesData {
  conversions: SlideConversion[];
}

export const slidesData = (state: FakeState) => state.feature<SlidesData>("slides", () => ({ conversions: [] }));

export const slidesFeature: Feature = {
  name: "slides",
  routes(table, service) {
    table.post("/self/slides/convert", (request): ApiAnswer => {
      service.requireUser(request);
      const fileName = request.query.get("fileName") ?? "";
      if (fileName === "") throw new HttpError(400, "fileName is required");
      if (request.rawBody.length === 0) throw new HttpError(400, "The file is empty");
      slidesData(service.state).conversions.push({ fileName, contentType: String(request.headers["content-type"] ?? ""), sizeBytes: request.rawBody.length });
      return { status: 200, raw: makePdf([`${fileName} (${request.rawBody.length} bytes)`]), headers: { "content-type": "application/pdf" } };
    });
  },
  control(method, path, _body, service) {
    if (`${method} ${path}` !== "GET /__control/slides/conversions") return undefined;
    return { status: 200, body: slidesData(service.state).conversions };
  },
};
