import { useNavigate } from "@tanstack/react-router";
import { useAuthStore } from "../auth/auth-store.ts";
import { signedInUserId, useSignOut } from "../shell/use-sign-out.ts";
import { useLogoutGuard } from "../wipe/logout-guard.tsx";
import { ProfileView } from "./profile-view.tsx";

export function ProfilePage() {
  const navigate = useNavigate();
  const user = useAuthStore((state) => state.user);
  const { requestLogout, dialog } = useLogoutGuard(useSignOut(), signedInUserId);
  if (!user) return null;
  return (
    <>
      <ProfileView user={user} onNavigateHome={() => void navigate({ to: "/dashboard" })} onLogout={requestLogout} />
      {dialog}
    </>
  );
}
