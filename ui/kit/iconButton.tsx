// A button that shows only an icon: ghost look, square, and its label as both tooltip and
// accessible name, so tests and screen readers find it by that label.
import type { ReactNode } from "react";
import { Button } from "./button";

export interface IconButtonProps {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
}

export function IconButton({ label, onClick, disabled, children }: IconButtonProps) {
  return (
    <Button variant="ghost" size="icon" title={label} aria-label={label} disabled={disabled} onClick={onClick}>
      {children}
    </Button>
  );
}
