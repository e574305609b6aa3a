// The worker that parses one spreadsheet and answers once.
import { parseWorkbook } from "./parse-workbook.ts";

self.onmessage = (event: MessageEvent<ArrayBuffer>) => {
  self.postMessage(parseWorkbook(event.data));
};
