import { TriangleAlertIcon } from "lucide-react";
import { Component, Fragment, type ErrorInfo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../core/logger.ts";
import { Button } from "../ui/button.tsx";
import { IconTile } from "../ui/marks.tsx";

const log = createLogger("ErrorBoundary");

export interface ErrorBoundaryProps {
  children: ReactNode;
  /** Heading of the alert; "Something went wrong" when not given. */
  title?: ReactNode;
  /** Draws a replacement of its own instead of the standard alert. */
  fallback?: (error: Error, reset: () => void) => ReactNode;
  /** Shows "Go to dashboard", which resets and then calls this. */
  onNavigateHome?: () => void;
}

interface State {
  error: Error | null;
  /** Changes on every reset, so the children are drawn again from scratch. */
  generation: number;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, State> {
  override state: State = { error: null, generation: 0 };

  static getDerivedStateFromError(thrown: unknown): Partial<State> {
    return { error: thrown instanceof Error ? thrown : new Error(String(thrown)) };
  }

  override componentDidCatch(thrown: unknown, info: ErrorInfo): void {
    const message = thrown instanceof Error ? thrown.message : String(thrown);
    log.error(message, { error: thrown, componentStack: info.componentStack });
  }

  reset = (): void => {
    this.setState((state) => ({ error: null, generation: state.generation + 1 }));
  };

  goHome = (): void => {
    this.reset();
    this.props.onNavigateHome?.();
  };

  override render(): ReactNode {
    const { error, generation } = this.state;
    const { children, fallback, title, onNavigateHome } = this.props;
    if (!error) return <Fragment key={generation}>{children}</Fragment>;
    if (fallback) return fallback(error, this.reset);
    return <ErrorAlert title={title} onTryAgain={this.reset} onGoHome={onNavigateHome ? this.goHome : undefined} />;
  }
}

function ErrorAlert({ title, onTryAgain, onGoHome }: { title?: ReactNode; onTryAgain: () => void; onGoHome?: () => void }) {
  const { t } = useTranslation();
  return (
    <div data-slot="error-alert" role="alert" className="flex min-h-full flex-1 items-center justify-center p-6">
      <div className="flex max-w-md flex-col items-center gap-4 text-center">
        <IconTile className="self-center bg-status-error-subtle text-status-error-foreground">
          <TriangleAlertIcon aria-hidden />
        </IconTile>
        <h2 className="text-xl font-semibold">{title ?? t("common.somethingWentWrong")}</h2>
        <p className="text-sm text-muted-foreground">{t("common.unexpectedErrorBody")}</p>
        <div className="flex flex-wrap justify-center gap-2">
          <Button onClick={onTryAgain}>{t("common.tryAgain")}</Button>
          {onGoHome && (
            <Button variant="outline" onClick={onGoHome}>
              {t("nav.goToDashboard")}
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}
