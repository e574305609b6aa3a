// The keyboard-shortcut reference; the keys themselves are bound where they act.
import { KeyboardIcon } from "lucide-react";
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { SectionHeading } from "./section-heading.tsx";
import { keyCapsOf, visibleShortcutGroups, type ShortcutViewer } from "./shortcuts.ts";

export function ShortcutsTab({ viewer, mac }: { viewer: ShortcutViewer; mac: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <SectionHeading icon={<KeyboardIcon />} title={t("settings.keyboardShortcuts")} />
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        {visibleShortcutGroups(viewer).map((group) => {
          const title = group.groupKey ? t(group.groupKey) : group.group;
          return (
            <section key={group.group} aria-label={title} className="rounded-xl border border-border bg-card p-4">
              <h4 className="mb-3 text-sm font-semibold">{title}</h4>
              <dl className="flex flex-col gap-2">
                {group.rows.map((row, index) => (
                  <div key={index} data-slot="shortcut-row" className="flex items-center justify-between gap-4 text-sm">
                    <dt className="text-muted-foreground">{row.descriptionKey ? t(row.descriptionKey) : row.description}</dt>
                    <dd className="flex shrink-0 items-center gap-1">
                      {keyCapsOf(row, mac).map((cap, capIndex) => (
                        <Fragment key={capIndex}>
                          {capIndex > 0 && <span className="text-xs text-muted-foreground">then</span>}
                          <kbd className="rounded-md border border-border bg-muted px-1.5 py-0.5 font-mono text-xs">{cap}</kbd>
                        </Fragment>
                      ))}
                    </dd>
                  </div>
                ))}
              </dl>
            </section>
          );
        })}
      </div>
    </div>
  );
}
