// The API envelope: every JSON answer is `status` "success" and `data`; list
// answers add `meta`. A validated envelope requires `status` to be exactly "success".
import { z } from "zod";

export interface ApiEnvelope<T> {
  status: "success";
  data: T;
}

export interface ApiListEnvelope<T, M = ListMeta> extends ApiEnvelope<T> {
  meta: M;
}

export interface ListMeta {
  pagination?: Pagination;
  matchingFolderIds?: string[];
  [key: string]: unknown;
}

/** The pagination record of list answers. */
export interface Pagination {
  total: number;
  perPage: number;
  currentPage: number;
  lastPage: number;
  from: number;
  to: number;
  prevPage: number | null;
  nextPage: number | null;
}

/** A schema for the envelope around `data`; unknown envelope fields are dropped. */
export function envelopeSchema<T extends z.ZodType>(data: T) {
  return z.object({ status: z.literal("success"), data });
}
