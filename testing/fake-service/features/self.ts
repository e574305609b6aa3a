// The signed-in user's own record: GET /self.
import { ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";

export const selfFeature: Feature = {
  name: "self",
  routes(table, service) {
    table.get("/self", (request) => ok(service.requireUser(request)));
  },
};
