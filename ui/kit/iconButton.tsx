// A button that shows only an icon: ghost look, square, and its label as both tooltip and
// accessible name, so tests and screen readers find it by that label.
import type { ReactNode } from "react";
import { Button } from "./button";

export interface IconButtonProps {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  // The tooltip when it says more than the name (a refusal's reason on a disabled button).
  title?: string;
  className?: string;
  children: ReactNode;
}

export function IconButton({ label, onClick, disabled, title, className, children }: IconButtonProps) {
  return (
    <Button
      variant="ghost"
      size="rowIcon"
      title={title ?? label}
      aria-label={label}
      disabled={disabled}
      className={className}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}
