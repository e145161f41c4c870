import { useEffect, useState } from "react";
import { ChevronDown, ChevronRight, Lock, LockOpen, type LucideIcon } from "lucide-react";
import { mergeClassNames } from "../kit/classNames";
import { useAccess } from "../access";
import {
  FOOTER_ENTRY,
  INITIAL_OPEN_GROUPS,
  MENU,
  groupHolds,
  groupsToOpen,
  type Group,
  type GroupKey,
  type SubGroup,
  type ViewEntry,
} from "./sidebarMenu";
import type { ViewId } from "./views";

export interface SidebarProps {
  currentView: ViewId;
  onViewChange: (view: ViewId) => void;
  onOpenAccessModal: () => void;
}

type RowSize = "top" | "inner" | "statement";

const ROW: Record<RowSize, string> = {
  top: "gap-3 rounded-xl px-4 py-3 font-medium",
  inner: "gap-2 rounded-lg px-3 py-2 text-sm",
  statement: "gap-2 rounded-md px-3 py-1.5 text-xs",
};

const ICON: Record<RowSize, string> = { top: "h-5 w-5", inner: "h-4 w-4 opacity-80", statement: "h-4 w-4 opacity-80" };

function rowClass(size: RowSize, active: boolean, header = false): string {
  return mergeClassNames(
    "flex w-full items-center text-left transition-colors",
    ROW[size],
    active
      ? "bg-[#3b5bcc] text-white shadow-sm"
      : mergeClassNames(header ? "text-[#a5b4fc]" : "text-[#c7d2fe]", "hover:bg-[#2f4aa0] hover:text-white"),
  );
}

function EntryIcon({ icon: Icon, size }: { icon?: LucideIcon; size: RowSize }) {
  return Icon ? <Icon className={ICON[size]} aria-hidden="true" /> : null;
}

// The application's only navigation: every view grouped as the business is organised, the current
// one marked, and the two access entries of the modification protection.
export function Sidebar({ currentView, onViewChange, onOpenAccessModal }: SidebarProps) {
  const { isAccessGranted, accessPasswordEnabled, revokeAccess } = useAccess();
  const [open, setOpen] = useState<Record<GroupKey, boolean>>(INITIAL_OPEN_GROUPS);

  // A view that lies inside a closed group opens that group when it becomes current.
  useEffect(() => {
    const keys = groupsToOpen(currentView);
    if (keys.length === 0) return;
    setOpen((flags) => (keys.every((key) => flags[key]) ? flags : { ...flags, ...Object.fromEntries(keys.map((key) => [key, true])) }));
  }, [currentView]);

  const toggle = (key: GroupKey) => setOpen((flags) => ({ ...flags, [key]: !flags[key] }));

  const viewButton = (entry: ViewEntry, size: RowSize) => {
    const active = entry.view === currentView;
    return (
      <li key={entry.view}>
        <button
          type="button"
          className={rowClass(size, active)}
          aria-current={active ? "page" : undefined}
          onClick={() => onViewChange(entry.view)}
        >
          <EntryIcon icon={entry.icon} size={size} />
          <span>{entry.label}</span>
        </button>
      </li>
    );
  };

  const header = (group: Group | SubGroup, size: RowSize, active: boolean) => {
    const isOpen = open[group.key];
    const Chevron = isOpen ? ChevronDown : ChevronRight;
    return (
      <button
        type="button"
        className={rowClass(size, active, !active)}
        aria-expanded={isOpen}
        onClick={() => toggle(group.key)}
      >
        <EntryIcon icon={group.icon} size={size} />
        <span className="flex-1">{group.label}</span>
        <Chevron className={size === "top" ? "h-4 w-4" : "h-3.5 w-3.5"} aria-hidden="true" />
      </button>
    );
  };

  const subGroup = (group: SubGroup) => (
    <li key={group.key}>
      {header(group, "inner", groupHolds(group, currentView))}
      {open[group.key] && (
        <ul className="ml-4 mt-1 space-y-1 border-l border-white/10 pl-2">
          {group.entries.map((entry) => viewButton(entry, "statement"))}
        </ul>
      )}
    </li>
  );

  const accessEntries = () => (
    <>
      <li>
        <button type="button" className={rowClass("inner", false)} onClick={onOpenAccessModal}>
          <LockOpen className={ICON.inner} aria-hidden="true" />
          <span className="flex-1">Accès</span>
          {isAccessGranted && (
            <span data-testid="access-granted-dot" className="h-2 w-2 rounded-full bg-emerald-400" aria-hidden="true" />
          )}
        </button>
      </li>
      {isAccessGranted && accessPasswordEnabled && (
        <li>
          <button type="button" className={rowClass("inner", false)} onClick={revokeAccess}>
            <Lock className={ICON.inner} aria-hidden="true" />
            <span>Fermer accès</span>
          </button>
        </li>
      )}
    </>
  );

  const group = (item: Group) => {
    const isOpen = open[item.key];
    return (
      <li key={item.key}>
        {header(item, "top", false)}
        {!isOpen && item.marksCurrent && groupHolds(item, currentView) && (
          <div data-testid="closed-group-marker" className="ml-12 mt-0.5 h-0.5 w-6 rounded-full bg-[#3b5bcc]" />
        )}
        {isOpen && (
          <ul className="ml-4 mt-1 space-y-1">
            {item.entries.map((entry) => (entry.kind === "view" ? viewButton(entry, "inner") : subGroup(entry)))}
            {item.key === "utilitaires" && accessEntries()}
          </ul>
        )}
      </li>
    );
  };

  return (
    <aside className="flex h-screen w-64 shrink-0 flex-col bg-[#253B80]">
      <div className="border-b border-white/10 px-6 py-5">
        <h2 className="text-2xl font-semibold text-white">Velmora</h2>
      </div>
      <nav className="flex-1 overflow-y-auto overflow-x-hidden px-3 py-4">
        <ul className="space-y-1">
          {MENU.map((item) => (item.kind === "view" ? viewButton(item, "top") : group(item)))}
        </ul>
      </nav>
      <div className="border-t border-white/10 px-3 py-3">
        <ul>{viewButton(FOOTER_ENTRY, "top")}</ul>
      </div>
    </aside>
  );
}
