// Invites one person by name and e-mail address, filled in from what was typed in the picker.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { FormDialog, Input, isValidEmail, Label, normaliseEmail, parseNameOrEmail } from "../../app/ui/index.ts";
import type { StudentRecord } from "../folders/access-records.ts";
import type { InviteFunction } from "./access-functions.ts";

const log = createLogger("InviteUserDialog");

export interface InviteUserDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  query: string;
  invite: InviteFunction;
  onInvited: (person: StudentRecord) => void;
  onAlreadyInOrganisation: () => void;
}

export function InviteUserDialog({ open, onOpenChange, query, invite, onInvited, onAlreadyInOrganisation }: InviteUserDialogProps) {
  const { t } = useTranslation();
  const [fields, setFields] = useState({ firstName: "", lastName: "", email: "" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setFields(parseNameOrEmail(query));
    setError(null);
    // Filled once per opening, from the query of that moment.
  }, [open]);

  const email = normaliseEmail(fields.email);
  const ready = fields.firstName.trim() !== "" && fields.lastName.trim() !== "" && isValidEmail(email);

  const close = () => {
    setFields({ firstName: "", lastName: "", email: "" });
    onOpenChange(false);
  };

  const send = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    const student = { email, firstName: fields.firstName.trim(), lastName: fields.lastName.trim() };
    try {
      const answer = await invite({ students: [student] });
      const first = answer.results[0];
      if (first?.status === "invited") {
        onInvited(first.student);
        toast.success(t("folder.share.inviteSuccess", { name: `${first.student.firstName} ${first.student.lastName}`.trim() }));
        close();
        return;
      }
      if (first?.status === "already_in_org") {
        onAlreadyInOrganisation();
        toast.info(t("folder.share.inviteAlreadyInOrg"));
        close();
        return;
      }
      setError(t("folder.share.inviteError"));
    } catch (failure) {
      log.warn("Failed to invite user", failure);
      setError(t("folder.share.inviteError"));
    } finally {
      setBusy(false);
    }
  };

  const field = (name: keyof typeof fields, label: string, extra: { autoFocus?: boolean; type?: string } = {}) => (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={`invite-${name}`}>{label}</Label>
      <Input id={`invite-${name}`} required disabled={busy} value={fields[name]} onChange={(event) => setFields((current) => ({ ...current, [name]: event.target.value }))} {...extra} />
    </div>
  );

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={t("folder.share.inviteTitle")}
      submitLabel={t("folder.share.inviteSend")}
      loadingLabel={t("folder.share.inviting")}
      cancelLabel={t("folder.share.cancel")}
      loading={busy}
      submitDisabled={!ready}
      onSubmit={() => void send()}
    >
      {field("firstName", t("folder.share.inviteFirstName"), { autoFocus: true })}
      {field("lastName", t("folder.share.inviteLastName"))}
      {field("email", t("folder.share.inviteEmail"), { type: "email" })}
      {error && (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      )}
    </FormDialog>
  );
}
