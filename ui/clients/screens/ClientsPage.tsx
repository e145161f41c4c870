// The page of the view "clients".
import type { ClientRecord } from "../services/clients";
import { ClientsContainer } from "./ClientsContainer";

export interface ClientsPageProps {
  // Opens the client's statement; without it the rows have no statement button.
  onViewFiche?: (client: ClientRecord) => void;
}

export function ClientsPage({ onViewFiche }: ClientsPageProps) {
  return <ClientsContainer onViewFiche={onViewFiche} />;
}
