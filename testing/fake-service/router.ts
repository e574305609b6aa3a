// A tiny method + path-pattern router ("/self/sessions/:id").
import type { ApiAnswer, ApiRequest } from "./http-types.ts";
import type { ServiceContext } from "./service-context.ts";

export type RouteHandler = (request: ApiRequest, service: ServiceContext) => ApiAnswer | Promise<ApiAnswer>;

interface Route {
  method: string;
  pattern: string;
  matcher: RegExp;
  names: string[];
  handler: RouteHandler;
  feature: string;
}

export interface RouteTable {
  get(pattern: string, handler: RouteHandler): void;
  post(pattern: string, handler: RouteHandler): void;
  put(pattern: string, handler: RouteHandler): void;
  patch(pattern: string, handler: RouteHandler): void;
  delete(pattern: string, handler: RouteHandler): void;
}

function compile(pattern: string): { matcher: RegExp; names: string[] } {
  const names: string[] = [];
  const source = pattern
    .split("/")
    .map((part) => {
      if (part.startsWith(":")) {
        names.push(part.slice(1));
        return "([^/]+)";
      }
      return part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    })
    .join("/");
  return { matcher: new RegExp(`^${source}$`), names };
}

export class Router {
  private readonly routes: Route[] = [];

  /** The route table a feature registers into; each route remembers its feature's name. */
  tableFor(feature: string): RouteTable {
    const add = (method: string) => (pattern: string, handler: RouteHandler) => {
      const { matcher, names } = compile(pattern);
      const clash = this.routes.find((route) => route.method === method && route.pattern === pattern);
      if (clash) throw new Error(`fake-service: ${method} ${pattern} is registered by both ${clash.feature} and ${feature}`);
      this.routes.push({ method, pattern, matcher, names, handler, feature });
    };
    return { get: add("GET"), post: add("POST"), put: add("PUT"), patch: add("PATCH"), delete: add("DELETE") };
  }

  /** The handler and path parameters for a request, or why none matched. */
  match(method: string, path: string): { handler: RouteHandler; params: Record<string, string> } | "not-found" | "method-not-allowed" {
    let pathMatched = false;
    for (const route of this.routes) {
      const found = route.matcher.exec(path);
      if (!found) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      const params: Record<string, string> = {};
      route.names.forEach((name, index) => {
        params[name] = decodeURIComponent(found[index + 1] ?? "");
      });
      return { handler: route.handler, params };
    }
    return pathMatched ? "method-not-allowed" : "not-found";
  }

  list(): { method: string; pattern: string; feature: string }[] {
    return this.routes.map(({ method, pattern, feature }) => ({ method, pattern, feature }));
  }
}
