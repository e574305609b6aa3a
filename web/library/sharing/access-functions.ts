// What an access dialog calls: the grant, revoke, people search, access pages and, for viewers,
// invitations; one set for viewers and one for collaborators.
import type { GrantAnswer, InviteAnswer, StudentPage } from "../folders/access-records.ts";
import {
  grantFolderAccess,
  inviteStudents,
  listFolderAuthors,
  listFolderViewers,
  revokeFolderAccess,
  searchCollaborators,
  searchStudents,
  type AccessPageLoader,
  type PeopleSearch,
} from "../folders/folder-access-api.ts";

export type GrantFunction = (folderId: string, grants: { userId: string }[]) => Promise<GrantAnswer>;
export type RevokeFunction = (folderId: string, userId: string) => Promise<void>;
export type SearchFunction = (search: PeopleSearch) => Promise<StudentPage>;
export type InviteFunction = (input: { students: { email: string; firstName: string; lastName: string }[] }) => Promise<InviteAnswer>;

export interface AccessFunctions {
  grant: GrantFunction;
  revoke: RevokeFunction;
  search: SearchFunction;
  loadPage: AccessPageLoader;
}

export const viewerAccess: AccessFunctions & { invite: InviteFunction } = {
  grant: (folderId, grants) => grantFolderAccess(folderId, grants, "viewer"),
  revoke: revokeFolderAccess,
  search: searchStudents,
  loadPage: listFolderViewers,
  invite: inviteStudents,
};

export const collaboratorAccess: AccessFunctions = {
  grant: (folderId, grants) => grantFolderAccess(folderId, grants, "author"),
  revoke: revokeFolderAccess,
  search: searchCollaborators,
  loadPage: listFolderAuthors,
};
