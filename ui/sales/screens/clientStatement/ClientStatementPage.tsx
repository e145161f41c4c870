// The page of the view "fiche-client": loads one client's statement and advances, then shows them.
// A failed read of either says why where its figures and lines would be, with "Réessayer".
import { useCallback } from "react";
import { useRead } from "../../../kit/useRead";
import { getAvailableAdvanceBalance, listOpenAdvances, type OpenAdvance } from "../../../treasury/payments/advances";
import { EMPTY_STATEMENT, loadClientStatement } from "../../services/clientStatement";
import type { ClientRecord } from "../../../clients/services/clients";
import { ClientStatementView } from "./ClientStatementView";

export interface ClientStatementPageProps {
  client: Partial<ClientRecord>;
  onBack: () => void;
}

const NO_ADVANCES = { available: 0, open: [] as OpenAdvance[] };

export function ClientStatementPage({ client, onBack }: ClientStatementPageProps) {
  const clientId = client.id;
  // Read again when the client's id changes; the other fields only name it.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const readStatement = useCallback(() => loadClientStatement(client), [clientId]);
  const statement = useRead(readStatement, EMPTY_STATEMENT, "transactions");
  const readAdvances = useCallback(async () => {
    if (!clientId) return NO_ADVANCES;
    const [available, open] = await Promise.all([getAvailableAdvanceBalance(clientId), listOpenAdvances(clientId)]);
    return { available, open };
  }, [clientId]);
  const advances = useRead(readAdvances, NO_ADVANCES, "advances");

  const firstRead = (statement.loading && statement.value === EMPTY_STATEMENT) || (advances.loading && advances.value === NO_ADVANCES);
  if (clientId && firstRead) return <p className="p-6">Chargement...</p>;
  return (
    <ClientStatementView
      client={client}
      statement={statement.value}
      statementFailure={statement.failure}
      onRetryStatement={statement.reload}
      availableAdvance={advances.value.available}
      openAdvances={advances.value.open}
      advancesFailure={advances.failure}
      onRetryAdvances={advances.reload}
      onBack={onBack}
    />
  );
}
