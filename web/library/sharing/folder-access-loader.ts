// The access list of one folder as a dialog pages through it: the first page on opening, further
// pages on demand (at most 50 by themselves), and a pause while the dialog re-reads the whole
// list. Answers of loads that a reset, a new folder or an outside refresh overtook are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import type { FolderAccessGrant } from "../folders/access-records.ts";
import { ACCESS_PAGE_CAP, type AccessPageLoader } from "../folders/folder-access-api.ts";

export type AccessLoadKind = "initial" | "more";

export interface FolderAccessLoaderOptions {
  open: boolean;
  folderId: string;
  loadPage: AccessPageLoader;
  onPageLoaded: (grants: FolderAccessGrant[], kind: AccessLoadKind) => void;
  onError: (error: unknown, kind: AccessLoadKind) => void;
}

export interface FolderAccessLoader {
  grants: FolderAccessGrant[];
  setGrants: (grants: FolderAccessGrant[]) => void;
  nextCursor: string | null;
  setNextCursor: (cursor: string | null) => void;
  totalCount: number;
  setTotalCount: (count: number) => void;
  loading: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  autoLoad: boolean;
  loadMore: () => void;
  beginExternalRefresh: () => void;
  endExternalRefresh: () => void;
  stopAutoLoad: () => void;
  reset: () => void;
}

export function useFolderAccessLoader({ open, folderId, loadPage, onPageLoaded, onError }: FolderAccessLoaderOptions): FolderAccessLoader {
  const [grants, setGrants] = useState<FolderAccessGrant[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [totalCount, setTotalCount] = useState(0);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [moreFailed, setMoreFailed] = useState(false);
  const [pagesLoaded, setPagesLoaded] = useState(0);
  const generation = useRef(0);
  const refreshing = useRef(false);
  const loadingMoreRef = useRef(false);
  const loadedFolder = useRef<string | null>(null);
  // The callbacks change with every render of the dialog; the loads use the latest.
  const callbacks = useRef({ loadPage, onPageLoaded, onError });
  callbacks.current = { loadPage, onPageLoaded, onError };

  const clear = useCallback(() => {
    setGrants([]);
    setNextCursor(null);
    setTotalCount(0);
    setLoadingMore(false);
    loadingMoreRef.current = false;
    setMoreFailed(false);
    setPagesLoaded(0);
  }, []);

  const reset = useCallback(() => {
    generation.current += 1;
    refreshing.current = false;
    loadedFolder.current = null;
    clear();
    setLoading(false);
  }, [clear]);

  useEffect(() => {
    if (!open) {
      reset();
      return;
    }
    if (loadedFolder.current !== folderId) clear();
    loadedFolder.current = folderId;
    const mine = ++generation.current;
    setLoading(true);
    setMoreFailed(false);
    setPagesLoaded(0);
    callbacks.current.loadPage(folderId, null).then(
      (page) => {
        if (mine !== generation.current) return;
        setGrants(page.grants);
        setNextCursor(page.nextCursor);
        setTotalCount(page.totalCount);
        callbacks.current.onPageLoaded(page.grants, "initial");
        setLoading(false);
      },
      (error: unknown) => {
        if (mine !== generation.current) return;
        callbacks.current.onError(error, "initial");
        setLoading(false);
      },
    );
  }, [open, folderId, reset, clear]);

  const loadMore = useCallback(() => {
    if (nextCursor === null || loading || loadingMoreRef.current || refreshing.current) return;
    const mine = generation.current;
    loadingMoreRef.current = true;
    setLoadingMore(true);
    callbacks.current.loadPage(folderId, nextCursor).then(
      (page) => {
        if (mine !== generation.current) return;
        setGrants((current) => [...current, ...page.grants]);
        setNextCursor(page.nextCursor);
        setTotalCount(page.totalCount);
        setPagesLoaded((count) => count + 1);
        callbacks.current.onPageLoaded(page.grants, "more");
      },
      (error: unknown) => {
        if (mine !== generation.current) return;
        setMoreFailed(true);
        callbacks.current.onError(error, "more");
      },
    ).finally(() => {
      if (mine !== generation.current) return;
      loadingMoreRef.current = false;
      setLoadingMore(false);
    });
  }, [folderId, nextCursor, loading]);

  const beginExternalRefresh = useCallback(() => {
    generation.current += 1;
    refreshing.current = true;
    loadingMoreRef.current = false;
    setLoadingMore(false);
    setLoading(false);
  }, []);
  const endExternalRefresh = useCallback(() => {
    refreshing.current = false;
  }, []);
  const stopAutoLoad = useCallback(() => setPagesLoaded(ACCESS_PAGE_CAP), []);

  const hasMore = nextCursor !== null;
  return {
    grants,
    setGrants,
    nextCursor,
    setNextCursor,
    totalCount,
    setTotalCount,
    loading,
    loadingMore,
    hasMore,
    autoLoad: hasMore && !moreFailed && pagesLoaded < ACCESS_PAGE_CAP,
    loadMore,
    beginExternalRefresh,
    endExternalRefresh,
    stopAutoLoad,
    reset,
  };
}
