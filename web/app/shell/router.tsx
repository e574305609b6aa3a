// The route tree of the interface: guest screens under the guest layout, signed-in screens under
// the signed-in layout, and the public caption view and pop-out panels straight under the root.
import { createRootRoute, createRoute, createRouter, lazyRouteComponent, notFound, Outlet, useNavigate, useParams } from "@tanstack/react-router";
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
import { isSessionUuid } from "../../captioning/pages/caption-tables.ts";

// Every page past the sign-in screens and the dashboard loads its code when first visited, so
// the start-up fetches and parses only what the first screen needs.
const ArchivePage = lazyRouteComponent(() => import("../../library/archive/archive-page.tsx"), "ArchivePage");
const InstructorPodiumPage = lazyRouteComponent(() => import("../../podium/page/index.ts"), "InstructorPodiumPage");
const SessionsAllPage = lazyRouteComponent(() => import("../../library/sessions/sessions-all-page.tsx"), "SessionsAllPage");
const FolderDetailPage = lazyRouteComponent(() => import("../../library/folder-pages/folder-detail-page.tsx"), "FolderDetailPage");
const FoldersAllView = lazyRouteComponent(() => import("../../library/folder-pages/folders-all-view.tsx"), "FoldersAllView");
const SessionPage = lazyRouteComponent(() => import("../../session/session-page.tsx"), "SessionPage");
const PopoutPage = lazyRouteComponent(() => import("../../session/popout/index.ts"), "PopoutPage");
const ProfilePage = lazyRouteComponent(() => import("../profile/profile-page.tsx"), "ProfilePage");
const ScreenRecordPage = lazyRouteComponent(() => import("../../recording/screen-page/screen-record-page.tsx"), "ScreenRecordPage");
const NoteTakerDashboardPage = lazyRouteComponent(() => import("../../library/note-taker/note-taker-dashboard-page.tsx"), "NoteTakerDashboardPage");
const RecordPage = lazyRouteComponent(() => import("../../recording/audio-page/record-page.tsx"), "RecordPage");
const RecoveryPage = lazyRouteComponent(() => import("../../upload/page/recovery-page.tsx"), "RecoveryPage");
const UploadPage = lazyRouteComponent(() => import("../../upload/page/upload-page.tsx"), "UploadPage");
const CaptionerPage = lazyRouteComponent(() => import("../../captioning/pages/index.ts"), "CaptionerPage");
const CaptionerReviewPage = lazyRouteComponent(() => import("../../captioning/pages/index.ts"), "CaptionerReviewPage");
const GuestCaptionPage = lazyRouteComponent(() => import("../../captioning/pages/index.ts"), "GuestCaptionPage");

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
