export { InstructorPodiumPage } from "./instructor-podium-page.tsx";
