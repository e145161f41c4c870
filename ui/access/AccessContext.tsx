import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { isAccessPasswordEnabled } from "./passwords";

export interface AccessContextValue {
  isAccessGranted: boolean;
  grantAccess: () => void;
  revokeAccess: () => void;
  accessPasswordEnabled: boolean;
  checkAndApplyAccessSetting: () => Promise<void>;
}

const AccessContext = createContext<AccessContextValue | null>(null);

// Holds the modification grant for the run (never stored) and the protection's switch.
export function AccessProvider({ children }: { children: ReactNode }) {
  const [isAccessGranted, setAccessGranted] = useState(false);
  const [accessPasswordEnabled, setAccessPasswordEnabled] = useState(true);

  const grantAccess = useCallback(() => setAccessGranted(true), []);
  const revokeAccess = useCallback(() => setAccessGranted(false), []);
  // Switching the protection back on keeps a grant already given; a failed read changes nothing.
  const checkAndApplyAccessSetting = useCallback(async () => {
    let enabled: boolean;
    try {
      enabled = await isAccessPasswordEnabled();
    } catch (error) {
      console.error("Failed to read the modification protection setting:", error);
      return;
    }
    setAccessPasswordEnabled(enabled);
    if (!enabled) setAccessGranted(true);
  }, []);

  const value = useMemo(
    () => ({ isAccessGranted, grantAccess, revokeAccess, accessPasswordEnabled, checkAndApplyAccessSetting }),
    [isAccessGranted, grantAccess, revokeAccess, accessPasswordEnabled, checkAndApplyAccessSetting],
  );
  return <AccessContext.Provider value={value}>{children}</AccessContext.Provider>;
}

export function useAccess(): AccessContextValue {
  const value = useContext(AccessContext);
  if (!value) throw new Error("useAccess must be used within an AccessProvider");
  return value;
}
