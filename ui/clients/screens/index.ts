export { ClientPickerDialog, type ClientPickerDialogProps, type PickedClient } from "./ClientPickerDialog";
export { ClientsPage, type ClientsPageProps } from "./ClientsPage";
