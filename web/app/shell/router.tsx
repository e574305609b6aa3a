// The route tree of the interface: guest screens under the guest layout, signed-in screens under
// the signed-in layout, and the public caption view and pop-out panels straight under the root.
import { createRootRoute, createRoute, createRouter, notFound, Outlet, useNavigate, useParams } from "@tanstack/react-router";
import { LoginPage } from "../signin/login-page.tsx";
import { MagicLinkLoginPage } from "../signin/magic-link-login-page.tsx";
import { MagicLinkPage } from "../signin/magic-link-page.tsx";
import { SignUpPage } from "../signin/sign-up-page.tsx";
import { WelcomePage } from "../signin/welcome-page.tsx";
import { AuthenticatedLayout } from "./authenticated-layout.tsx";
import { guestGuard, podiumGuard, signedInGuard } from "./guards.ts";
import { GuestLayout } from "./guest-layout.tsx";
import { useZoom } from "../bridges/use-zoom.ts";
import { useDeepLinkHandler } from "../deep-links/use-deep-link-handler.ts";
import { DashboardRoute } from "./dashboard-route.tsx";
import { textKeys } from "./search-params.ts";
import { ArchivePage } from "../../library/archive/archive-page.tsx";
import { InstructorPodiumPage } from "../../podium/page/index.ts";
import { SessionsAllPage } from "../../library/sessions/sessions-all-page.tsx";
import { FolderDetailPage } from "../../library/folder-pages/folder-detail-page.tsx";
import { FoldersAllView } from "../../library/folder-pages/folders-all-view.tsx";
import { SessionPage } from "../../session/session-page.tsx";
import { PopoutPage } from "../../session/popout/index.ts";
import { ProfilePage } from "../profile/profile-page.tsx";
import { ScreenRecordPage } from "../../recording/screen-page/screen-record-page.tsx";
import { CaptionerPage, CaptionerReviewPage, GuestCaptionPage, isSessionUuid } from "../../captioning/pages/index.ts";
import { NoteTakerDashboardPage } from "../../library/note-taker/note-taker-dashboard-page.tsx";
import { RecordPage } from "../../recording/audio-page/record-page.tsx";
import { RecoveryPage } from "../../upload/page/recovery-page.tsx";
import { UploadPage } from "../../upload/page/upload-page.tsx";

function RootOutlet() {
  const navigate = useNavigate();
  useDeepLinkHandler({ navigate: (path) => void navigate({ to: path }) });
  useZoom();
  return <Outlet />;
}

const rootRoute = createRootRoute({ component: RootOutlet });

const guestRoute = createRoute({ getParentRoute: () => rootRoute, id: "guest", beforeLoad: guestGuard, component: GuestLayout });
const guestPage = (path: string, component: () => React.ReactNode) => createRoute({ getParentRoute: () => guestRoute, path, component });

const magicLinkRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/magic-link",
  validateSearch: textKeys(["email"]),
  component: MagicLinkPage,
});

const authenticatedRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "authenticated",
  beforeLoad: signedInGuard,
  component: AuthenticatedLayout,
});

const recordRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/record",
  validateSearch: textKeys(["recover", "folderId"]),
  component: RecordPage,
});

const podiumRoute = createRoute({
  getParentRoute: () => authenticatedRoute,
  path: "/instructorpodium",
  validateSearch: textKeys(["sharedfolder", "resume"]),
  beforeLoad: podiumGuard,
  component: InstructorPodiumPage,
});

// Caption pages open only a session UUID: anything else is not found and connects to nothing.
const uuidOnly = ({ params }: { params: { sessionId: string } }) => {
  if (!isSessionUuid(params.sessionId)) throw notFound();
};

function sessionPage(Page: (props: { sessionId: string }) => React.ReactNode) {
  return function SessionIdPage() {
    const { sessionId } = useParams({ strict: false }) as { sessionId: string };
    return <Page key={sessionId} sessionId={sessionId} />;
  };
}

const joinRoute = createRoute({ getParentRoute: () => rootRoute, path: "/join/$sessionId", beforeLoad: uuidOnly, component: sessionPage(GuestCaptionPage) });

const popoutRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/popout/$sessionId/$panelId",
  beforeLoad: signedInGuard,
  component: PopoutPage,
});

export const routeTree = rootRoute.addChildren([
  guestRoute.addChildren([
    guestPage("/", WelcomePage),
    guestPage("/login", LoginPage),
    guestPage("/signup", SignUpPage),
    magicLinkRoute,
    guestPage("/magic-link/$token", MagicLinkLoginPage),
  ]),
  authenticatedRoute.addChildren([
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/dashboard", component: DashboardRoute }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/folder/$folderId", component: FolderDetailPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/profile", component: ProfilePage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/archive", component: ArchivePage }),
    recordRoute,
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/upload", component: UploadPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/session/$sessionId", component: SessionPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/screen-record", component: ScreenRecordPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/recovery", component: () => <RecoveryPage /> }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/notetaker-dashboard", component: NoteTakerDashboardPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/folders", component: () => <FoldersAllView shared={false} /> }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/sessions", component: SessionsAllPage }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/shared-folders", component: () => <FoldersAllView shared /> }),
    podiumRoute,
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/captioner/$sessionId", beforeLoad: uuidOnly, component: sessionPage(CaptionerPage) }),
    createRoute({ getParentRoute: () => authenticatedRoute, path: "/captioner/$sessionId/review", beforeLoad: uuidOnly, component: sessionPage(CaptionerReviewPage) }),
  ]),
  joinRoute,
  popoutRoute,
]);

export function createAppRouter() {
  return createRouter({ routeTree });
}

export const router = createAppRouter();

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}
