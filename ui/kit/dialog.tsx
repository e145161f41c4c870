import { useLayoutEffect, useRef, type ComponentProps, type HTMLAttributes, type RefObject } from "react";
import * as DialogPrimitive from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { mergeClassNames } from "./classNames";
import { holdFocusOrigin, recordFocusOrigin, returnFocus, type FocusOrigin } from "./focusReturn";

export const Dialog = DialogPrimitive.Root;
export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogPortal = DialogPrimitive.Portal;
export const DialogClose = DialogPrimitive.Close;

export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return (
    <DialogPrimitive.Overlay
      className={mergeClassNames(
        "fixed inset-0 z-50 bg-black/80",
        className,
      )}
      {...props}
    />
  );
}

// Records what had the focus as the dialog opens, before anything inside takes it. Kept across a
// development remount, whose second mount finds the focus already inside.
function FocusOriginRecorder({ into }: { into: RefObject<FocusOrigin | null> }) {
  const recorded = useRef<FocusOrigin | null>(null);
  useLayoutEffect(() => {
    const origin = (recorded.current ??= recordFocusOrigin());
    into.current = origin;
    return holdFocusOrigin(origin);
  }, [into]);
  return null;
}

// Every dialog stays inside the window: at most its height less a margin, its content scrolling
// within, so that its first field and its buttons can always be reached. As it closes, the focus
// goes back to the control that opened it, or to the nearest one still there (./focusReturn.ts).
// `hideClose` leaves out the corner close button, for a dialog that only its own buttons may end.
export function DialogContent({
  className,
  children,
  hideClose = false,
  overlayProps,
  onCloseAutoFocus,
  ...props
}: ComponentProps<typeof DialogPrimitive.Content> & {
  hideClose?: boolean;
  // For a dialog whose backdrop differs from the kit's.
  overlayProps?: ComponentProps<typeof DialogPrimitive.Overlay> & { [data: `data-${string}`]: string };
}) {
  const origin = useRef<FocusOrigin | null>(null);
  return (
    <DialogPortal>
      <DialogOverlay {...overlayProps} />
      <DialogPrimitive.Content
        className={mergeClassNames(
          "fixed left-[50%] top-[50%] z-50 grid max-h-[calc(100vh-2rem)] w-full max-w-lg translate-x-[-50%] translate-y-[-50%] gap-4 overflow-y-auto border bg-background p-6 shadow-lg sm:rounded-lg [&:has([data-sticky-footer])]:scroll-pb-32 sm:[&:has([data-sticky-footer])]:scroll-pb-20",
          className,
        )}
        onCloseAutoFocus={(event) => {
          onCloseAutoFocus?.(event);
          if (event.defaultPrevented) return;
          event.preventDefault();
          returnFocus(origin.current);
        }}
        {...props}
      >
        <FocusOriginRecorder into={origin} />
        {children}
        {!hideClose && (
          <DialogPrimitive.Close className="absolute right-4 top-4 rounded-sm opacity-70 ring-offset-background transition-opacity hover:opacity-100 focus:outline-none focus:ring-2 focus:ring-ring focus:ring-offset-2 disabled:pointer-events-none data-[state=open]:bg-accent data-[state=open]:text-muted-foreground">
            <X className="h-4 w-4" />
            <span className="sr-only">Fermer</span>
          </DialogPrimitive.Close>
        )}
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}

export function DialogHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div className={mergeClassNames("flex flex-col space-y-1.5 text-center sm:text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      className={mergeClassNames("flex flex-col-reverse sm:flex-row sm:justify-end sm:space-x-2", className)}
      {...props}
    />
  );
}

// The actions of a dialog whose content scrolls (an editor with many lines): pinned to the
// dialog's bottom edge, over the content that scrolls under it, so they stay in view on a small
// screen. It must be the dialog's last child; the negative margins span the dialog's padding. The
// dialog keeps what the focus or a scroll brings into view clear of it (see DialogContent).
export function StickyDialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <DialogFooter
      data-sticky-footer=""
      className={mergeClassNames("sticky -bottom-6 z-10 -mx-6 -mb-6 border-t bg-background px-6 py-4 sm:rounded-b-lg", className)}
      {...props}
    />
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return (
    <DialogPrimitive.Title
      className={mergeClassNames("text-lg font-semibold leading-none tracking-tight", className)}
      {...props}
    />
  );
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description className={mergeClassNames("text-sm text-muted-foreground", className)} {...props} />
  );
}
