// The few Playwright methods the fake host uses, typed structurally (and loosely, as Playwright's
// own generic signatures do not match a structural copy) so testing/ needs no Playwright install
// of its own: web/ has it and passes its BrowserContext and Page in.
/* eslint-disable @typescript-eslint/no-explicit-any */

export interface BindingSourceLike {
  page: PageLike;
}

export interface PageLike {
  addInitScript(script: (arg: any) => void, arg: any): Promise<unknown>;
  evaluate(fn: (arg: any) => unknown, arg: any): Promise<any>;
  on(event: "close", listener: () => void): unknown;
  isClosed(): boolean;
  goto(url: string, options?: any): Promise<unknown>;
  url(): string;
  close(): Promise<unknown>;
}

export interface BrowserContextLike<P extends PageLike = PageLike> {
  exposeBinding(name: string, callback: (source: any, ...args: any[]) => unknown): Promise<unknown>;
  newPage(): Promise<P>;
}
