// The stored state of the sender address: whether a password is stored and its SMTP settings. The
// reads wait until the address has stopped changing for a moment, and only the answers for the
// address still current are applied.
import { useEffect, useRef } from "react";
import { emailGetConfig, emailHasPassword, type SmtpConfig } from "../../services/emailAccount";

export const ADDRESS_SETTLE_MS = 300;

export interface SenderAccountHandlers {
  onPasswordStored: (stored: boolean) => void;
  onConfig: (config: SmtpConfig) => void;
}

export function useSenderAccount(address: string, enabled: boolean, handlers: SenderAccountHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const current = useRef(address);
  current.current = address;

  useEffect(() => {
    if (!enabled) return;
    if (address === "") {
      latest.current.onPasswordStored(false);
      return;
    }
    const isCurrent = () => current.current === address;
    const timer = setTimeout(() => {
      emailHasPassword(address).then(
        (stored) => isCurrent() && latest.current.onPasswordStored(stored === true),
        () => isCurrent() && latest.current.onPasswordStored(false),
      );
      emailGetConfig(address).then(
        (config) => isCurrent() && latest.current.onConfig(config),
        () => undefined,
      );
    }, ADDRESS_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [address, enabled]);
}
