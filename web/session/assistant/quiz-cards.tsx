// The quiz panel: one question card at a time with its answer behind a toggle, moving by the
// buttons or the arrow keys, with copy and add-to-notes.
import { ChevronLeftIcon, ChevronRightIcon, CopyIcon, NotebookPenIcon } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button } from "../../app/ui/index.ts";

const log = createLogger("QuizCards");

export interface QuizCard {
  question: string;
  answer: string;
}

export interface QuizCardsProps {
  questions: readonly QuizCard[];
  onAddToNotes?: (card: QuizCard) => void;
}

export function QuizCards({ questions, onAddToNotes }: QuizCardsProps) {
  const { t } = useTranslation();
  const [index, setIndex] = useState(0);
  const [shown, setShown] = useState(false);

  if (questions.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center">
        <h3 className="text-base font-semibold">{t("session.quizEmptyTitle")}</h3>
        <p className="text-sm text-muted-foreground">{t("session.quizEmptyBody")}</p>
      </div>
    );
  }
  const current = Math.min(index, questions.length - 1);
  const card = questions[current]!;
  const move = (to: number) => {
    if (to < 0 || to >= questions.length) return;
    setIndex(to);
    setShown(false);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowLeft") move(current - 1);
    else if (event.key === "ArrowRight") move(current + 1);
    else return;
    event.preventDefault();
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(`${card.question}\n\n${card.answer}`);
      toast.success(t("session.quizCopied"));
    } catch (error) {
      log.warn("Failed to copy the quiz card", error);
      toast.error(t("session.quizCopyFailed"));
    }
  };
  const progress = t("session.quizProgress", { current: current + 1, total: questions.length });

  return (
    <div data-slot="quiz-cards" className="flex h-full flex-col gap-3 overflow-auto p-4" tabIndex={0} onKeyDown={onKeyDown} aria-label={t("session.quizGenerator")} role="group">
      <p className="text-xs font-medium text-muted-foreground">{progress}</p>
      <div aria-live="polite" className="sr-only">
        {progress}. {card.question}
      </div>
      <div className="flex flex-col gap-3 rounded-lg border border-border bg-card p-4 text-card-foreground">
        <p className="text-base font-medium">{card.question}</p>
        <Button variant="outline" size="sm" className="self-start" aria-expanded={shown} onClick={() => setShown(!shown)}>
          {shown ? t("session.quizHideAnswer") : t("session.quizShowAnswer")}
        </Button>
        {shown && (
          <div className="rounded-md bg-muted p-3 text-sm">
            <p className="mb-1 text-xs font-semibold uppercase text-muted-foreground">{t("session.quizAnswerLabel")}</p>
            <p>{card.answer}</p>
          </div>
        )}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <Button variant="ghost" size="icon-sm" aria-label={t("session.quizPrevious")} disabled={current === 0} onClick={() => move(current - 1)}>
          <ChevronLeftIcon aria-hidden />
        </Button>
        <Button variant="ghost" size="icon-sm" aria-label={t("session.quizNext")} disabled={current === questions.length - 1} onClick={() => move(current + 1)}>
          <ChevronRightIcon aria-hidden />
        </Button>
        <span className="flex-1" />
        <Button variant="ghost" size="sm" onClick={() => void copy()}>
          <CopyIcon aria-hidden />
          {t("session.quizCopyCard")}
        </Button>
        {onAddToNotes && (
          <Button variant="ghost" size="sm" onClick={() => onAddToNotes(card)}>
            <NotebookPenIcon aria-hidden />
            {t("session.quizAddToNotes")}
          </Button>
        )}
      </div>
    </div>
  );
}
