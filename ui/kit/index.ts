export { Badge, badgeVariants, type BadgeProps } from "./badge";
export { Button, buttonVariants, type ButtonProps } from "./button";
export { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "./card";
export { DecimalInput, type DecimalInputProps } from "./decimalInput";
export { FieldRefusal } from "./fieldRefusal";
export {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogOverlay,
  DialogPortal,
  DialogTitle,
  DialogTrigger,
  StickyDialogFooter,
} from "./dialog";
export { IconButton, type IconButtonProps } from "./iconButton";
export { Input } from "./input";
export { Label } from "./label";
export { Popover, PopoverContent, PopoverTrigger } from "./popover";
export { NativeSelect } from "./select";
export {
  Table,
  TableBody,
  TableCaption,
  TableActionsCell,
  TableActionsHead,
  TableCell,
  TableFooter,
  TableHead,
  TableHeader,
  RowSelectCell,
  TableRow,
  TableSpacerRow,
  TruncatedText,
  CodeText,
} from "./table";
