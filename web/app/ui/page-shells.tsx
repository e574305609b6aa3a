// The pages of the sign-in screens and of the welcome screen.
import type { ReactNode } from "react";
import { ProductLogo } from "./marks.tsx";

const PRODUCT_NAME = "Vantrel";

export function AuthPageShell({ children, backSlot }: { children: ReactNode; backSlot?: ReactNode }) {
  return (
    <div data-slot="auth-page-shell" className="flex min-h-full flex-col bg-background text-foreground">
      <header className="flex h-16 items-center px-4">{backSlot ?? <ProductLogo label={PRODUCT_NAME} className="size-10" />}</header>
      <main className="flex flex-1 items-center justify-center px-4 pb-16">
        <div className="w-full max-w-md rounded-2xl border border-border bg-card p-8 text-card-foreground shadow-sm">{children}</div>
      </main>
    </div>
  );
}

export function WelcomeShell({ loginSlot, signUpSlot }: { loginSlot: ReactNode; signUpSlot: ReactNode }) {
  return (
    <div data-slot="welcome-shell" className="flex min-h-full flex-col items-center justify-center gap-10 bg-background px-4 text-foreground">
      <ProductLogo label={PRODUCT_NAME} className="size-16" />
      <h1 className="text-center font-heading text-4xl leading-tight">
        Welcome to
        <br />
        {PRODUCT_NAME}
      </h1>
      <div className="flex w-full max-w-sm flex-col gap-3 *:h-12 *:w-full *:text-base">
        <div className="*:size-full *:bg-surface-white *:text-pastel-foreground">{loginSlot}</div>
        <div className="*:size-full *:bg-primary *:text-primary-foreground">{signUpSlot}</div>
      </div>
    </div>
  );
}
